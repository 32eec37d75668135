// The main window on a real X server under a window manager that frames it: the desktop tells
// a window's frame only once it has framed it, after the window was shown and fitted to the
// screen with a frame guessed, and the frame it draws may be thicker than the guess (openbox
// draws a bottom border of 5 pixels). Once framed, the frame lies within the screen.
#include "OrvVelmoDialog.h"
#include "SettingsServiceFake.h"
#include "SettingsTestMain.h"

#include <QScreen>

#include <csignal>
#include <cstdio>
#include <memory>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// A screen of a small netbook, where the window is as tall as the screen lets it be.
const char ScreenSize[] = "1024x600x24";

// Xvfb on a display of its own, and openbox on it; both ended with the object.
class Desktop
{
public:
    ~Desktop()
    {
        for (pid_t pid : {m_windowManager, m_server})
            if (pid > 0) {
                kill(pid, SIGTERM);
                waitpid(pid, nullptr, 0);
            }
    }

    // False, with a message, when either cannot be started.
    bool start()
    {
        int ready[2];
        if (pipe(ready) != 0)
            return false;
        m_server = fork();
        if (m_server == 0) {
            close(ready[0]);
            const std::string fd = std::to_string(ready[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
                   ScreenSize, "-dpi", "96", static_cast<char *>(nullptr));
            _exit(127);
        }
        close(ready[1]);
        // Xvfb writes its display number once it takes connections.
        std::string display;
        char c = 0;
        while (read(ready[0], &c, 1) == 1 && c != '\n')
            display += c;
        close(ready[0]);
        if (m_server < 0 || display.empty()) {
            std::fprintf(stderr, "Xvfb did not start\n");
            return false;
        }
        setenv("DISPLAY", (":" + display).c_str(), 1);
        // Openbox frames the windows there whenever it comes up, before or after they show.
        m_windowManager = fork();
        if (m_windowManager == 0) {
            execlp("openbox", "openbox", "--sm-disable", static_cast<char *>(nullptr));
            _exit(127);
        }
        if (m_windowManager < 0) {
            std::fprintf(stderr, "openbox did not start\n");
            return false;
        }
        return true;
    }

private:
    pid_t m_server = -1;
    pid_t m_windowManager = -1;
};

} // namespace

// The D-Bus library that the X platform loads keeps a buffer to the end; not ours to free.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}

class TestFramedWindow : public QObject
{
    Q_OBJECT

private slots:
    void frameOnTheScreenOnceFramed();
};

void TestFramedWindow::frameOnTheScreenOnceFramed()
{
    SettingsServiceFake service;
    service.setSetting("language", "10:de");
    QVERIFY(service.start());
    gApplication->setLanguage(QStringLiteral("de"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);

    OrvVelmoDialog window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY_WITH_TIMEOUT(window.frameGeometry() != window.geometry(), 30000); // framed
    const QRect area = window.screen()->availableGeometry();
    QCOMPARE(area.size(), QSize(1024, 600));
    QTRY_VERIFY2_WITH_TIMEOUT(area.contains(window.frameGeometry()),
                              qPrintable(QStringLiteral("frame %1,%2 %3x%4")
                                             .arg(window.frameGeometry().x())
                                             .arg(window.frameGeometry().y())
                                             .arg(window.frameGeometry().width())
                                             .arg(window.frameGeometry().height())),
                              10000);
}

int main(int argc, char **argv)
{
    Desktop desktop;
    if (!desktop.start())
        return 1;
    qputenv("QT_QPA_PLATFORM", "xcb");
    int result = 0;
    {
        OrvVelmoApplication app(
            QStringLiteral("Global\\Orvane Velmo Test ") + QString::number(getpid()), argc, argv);
        gApplication = &app;
        app.applyStyleSheet();
        TestFramedWindow test;
        QTEST_SET_MAIN_SOURCE_PATH
        result = QTest::qExec(&test, argc, argv);
    }
    return result; // the desktop goes after the application has let go of it
}

#include "tst_FramedWindow.moc"
