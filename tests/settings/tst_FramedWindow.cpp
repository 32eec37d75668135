// The main window on a real X server under a window manager that frames it: the desktop tells
// a window's frame only once it has framed it, after the window was shown and fitted to the
// screen with a frame guessed, and the frame it draws may be thicker than the guess (openbox
// draws a bottom border of 5 pixels). Once framed, the frame lies within the screen.
#include "OrvVelmoDialog.h"
#include "SettingsServiceFake.h"
#include "SettingsTestMain.h"
#include "WidgetTestUtil.h"

#include <QScreen>
#include <QStackedWidget>

#include <xcb/xcb.h>

#include <cstring>

#include <csignal>
#include <cstdio>
#include <memory>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// A screen of a small netbook, where the window is as tall as the screen lets it be, unless
// ORV_TEST_SCREEN ("1366x768") names another.
std::string screenSize()
{
    const QByteArray asked = qgetenv("ORV_TEST_SCREEN");
    return (asked.isEmpty() ? std::string("1024x600") : asked.toStdString()) + "x24";
}

// The language of the window: ORV_TEST_LANGUAGE, else German, whose texts are long.
QString testLanguage()
{
    const QString asked = qEnvironmentVariable("ORV_TEST_LANGUAGE");
    return asked.isEmpty() ? QStringLiteral("de") : asked;
}

QString describe(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

xcb_connection_t *xConnection()
{
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

xcb_atom_t atom(const char *name)
{
    xcb_connection_t *connection = xConnection();
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return value;
}

// The window's frame as the X server has it, in the screen's own pixels: the window's place
// on the root window and the frame the window manager says it draws around it. Empty while
// the window manager has said nothing.
QRect nativeFrame(QWidget *window)
{
    xcb_connection_t *connection = xConnection();
    const xcb_window_t id = xcb_window_t(window->winId());
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_get_property_reply_t *extents = xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, id, atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 0, 4),
        nullptr);
    xcb_get_geometry_reply_t *geometry =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr);
    xcb_translate_coordinates_reply_t *place = xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, id, root, 0, 0), nullptr);
    QRect frame;
    if (extents && geometry && place && xcb_get_property_value_length(extents) == 16) {
        const auto *sides = static_cast<const uint32_t *>(xcb_get_property_value(extents));
        frame = QRect(place->dst_x - int(sides[0]), place->dst_y - int(sides[2]),
                      geometry->width + int(sides[0] + sides[1]),
                      geometry->height + int(sides[2] + sides[3]));
    }
    free(extents);
    free(geometry);
    free(place);
    return frame;
}

// The screen in its own pixels.
QRect nativeScreen()
{
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(xConnection())).data;
    return QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels);
}

// Asks the window manager to maximize the window or to give it back its size, as a pager
// does and as a double click on the title bar has the window manager do: Qt itself does not
// take part, so it learns of both as the user's doing.
void askWindowManager(QWidget *window, bool maximize)
{
    xcb_connection_t *connection = xConnection();
    xcb_client_message_event_t event = {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(window->winId());
    event.type = atom("_NET_WM_STATE");
    event.data.data32[0] = maximize ? 1 : 0; // add, remove
    event.data.data32[1] = atom("_NET_WM_STATE_MAXIMIZED_VERT");
    event.data.data32[2] = atom("_NET_WM_STATE_MAXIMIZED_HORZ");
    event.data.data32[3] = 1; // from an application
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    xcb_send_event(connection, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event));
    xcb_flush(connection);
}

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
            const std::string size = screenSize();
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
                   size.c_str(), "-dpi", "96", static_cast<char *>(nullptr));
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
    void init();
    void cleanup();
    void frameOnTheScreenOnceFramed();
    void maximizeThenRestoreGivesTheSizeBack();

private:
    SettingsServiceFake m_service;
};

void TestFramedWindow::init()
{
    m_service.setSettings({{"language", "10:" + testLanguage().toStdString()}});
    QVERIFY(m_service.start());
    gApplication->setLanguage(testLanguage());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
}

void TestFramedWindow::cleanup()
{
    m_service.stop();
}

void TestFramedWindow::frameOnTheScreenOnceFramed()
{
    OrvVelmoDialog window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY_WITH_TIMEOUT(window.frameGeometry() != window.geometry(), 30000); // framed
    const QRect area = window.screen()->availableGeometry();
    // However late the frame comes and however the scale rounds it: in Qt's pixels, and in
    // the screen's own, where the frame is drawn.
    QTRY_VERIFY2_WITH_TIMEOUT(
        area.contains(window.frameGeometry()),
        qPrintable(
            QStringLiteral("frame %1 on %2").arg(describe(window.frameGeometry()), describe(area))),
        10000);
    QTRY_VERIFY2_WITH_TIMEOUT(
        nativeScreen().contains(nativeFrame(&window)),
        qPrintable(QStringLiteral("frame %1 on %2 in the screen's pixels; "
                                  "in Qt's, frame %3, least %4 x %5")
                       .arg(describe(nativeFrame(&window)), describe(nativeScreen()),
                            describe(window.frameGeometry()))
                       .arg(window.minimumWidth())
                       .arg(window.minimumHeight())),
        10000);
}

void TestFramedWindow::maximizeThenRestoreGivesTheSizeBack()
{
    QRect normal;
    {
        OrvVelmoDialog window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY_WITH_TIMEOUT(window.frameGeometry() != window.geometry(), 30000);
        const QRect area = window.screen()->availableGeometry();
        QTRY_VERIFY_WITH_TIMEOUT(area.contains(window.frameGeometry()), 10000);
        // The General Settings page, a tall one.
        child<QStackedWidget>(&window, "mainStackedWidget")
            ->setCurrentIndex(OrvVelmoDialog::ComputerSettingsPageIndex);
        normal = window.geometry();

        askWindowManager(&window, true);
        QTRY_VERIFY_WITH_TIMEOUT(window.isMaximized(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(window.size() != normal.size(), 10000);
        askWindowManager(&window, false);
        QTRY_VERIFY_WITH_TIMEOUT(!window.isMaximized(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(window.size(), normal.size(), 10000);

        // Closed maximized, as a user leaves it.
        askWindowManager(&window, true);
        QTRY_VERIFY_WITH_TIMEOUT(window.isMaximized(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(window.size() != normal.size(), 10000);
        window.close();
    }

    // The next start opens maximized, and restoring gives the size from before.
    OrvVelmoDialog window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY_WITH_TIMEOUT(window.isMaximized(), 10000);
    askWindowManager(&window, false);
    QTRY_VERIFY_WITH_TIMEOUT(!window.isMaximized(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(window.size(), normal.size(), 10000);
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
