// The notifier's window: its icon and menu, the pushed messages and their warnings, the
// language, and the start of the settings application.
#include "ForeignPeer.h"
#include "LogCapture.h"
#include "NotifierTestUtil.h"
#include "OrvConstants.h"
#include "OrvNotifierApplication.h"
#include "OrvVelmoNotifier.h"
#include "RecordingTrayIcon.h"
#include "ServiceClient.h"

#include <QAction>
#include <QMenu>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <sys/stat.h>

#include <memory>

// Lets TestPeer::Reply be used as a QTest data column in languageStaysWhenItsReadFails_data.
Q_DECLARE_METATYPE(TestPeer::Reply)

using NotifierTestUtil::FakeSettingsService;
using NotifierTestUtil::LanguageChangeCounter;

namespace {

// Expected balloon titles and texts, compared in full in processMessage and in the pushed-message
// test.
const QString securityTitle = QStringLiteral("Security Warning - Orvane Velmo");
const QString securityText =
    QStringLiteral("An unauthorized device was connected to this PC. Remove the device now or "
                   "contact the PCs administrator for authorization.");
const QString restartTitle = QStringLiteral("Restart needed");
const QString restartText = QStringLiteral("Orvane Velmo detected that you need to restart your "
                                           "system for the latest device rights to be applied.");

} // namespace

// Builds the notifier window inside the test process, with a RecordingTrayIcon in place of a real
// tray icon and a FakeSettingsService answering its setting reads. Messages go either straight to
// processMessage or through the notifier's socket.
class TestOrvVelmoNotifier : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void buildsIconAndMenu();
    void trayModeAtStart_data();
    void trayModeAtStart();
    void processMessage_data();
    void processMessage();
    void languageFollowsTheSettingOnlyWhenItChanged();
    void languageStaysWhenItsReadFails_data();
    void languageStaysWhenItsReadFails();
    void warningClosesTheMenuFirst_data();
    void warningClosesTheMenuFirst();
    void startsSettingsApplication_data();
    void startsSettingsApplication();
    void failedStartIsLogged();
    void receivesPushedMessagesFromTrustedPeersOnly();

private:
    void makeNotifier();
    QString serverPath() const { return ServiceClient::socketPath(QStringLiteral("notifier")); }

    // Started once in initTestCase for the whole run; init clears its stored replies and recorded
    // requests before each test.
    FakeSettingsService m_service;
    std::unique_ptr<OrvVelmoNotifier> m_notifier;
    // Not owned by the test; set by the factory in makeNotifier and cleared in cleanup once the
    // notifier has been destroyed.
    RecordingTrayIcon *m_tray = nullptr;
    // The working directory at start. Tests that launch the settings program change into a
    // temporary folder, and cleanup returns here.
    QString m_startDir;
};

void TestOrvVelmoNotifier::initTestCase()
{
    QVERIFY(m_service.start());
    m_startDir = QDir::currentPath();
}

void TestOrvVelmoNotifier::init()
{
    m_service.clear();
    m_service.clearRequests();
    // The language belongs to the process-wide application object, so it is reset to English both
    // before and after each test.
    gNotifierApplication->setLanguage(LANGUAGE_EN);
}

void TestOrvVelmoNotifier::cleanup()
{
    m_notifier.reset();
    m_tray = nullptr;
    QDir::setCurrent(m_startDir);
    gNotifierApplication->setLanguage(LANGUAGE_EN);
}

void TestOrvVelmoNotifier::makeNotifier()
{
    // The factory both creates the icon and records it in m_tray; the check after it fails when
    // the notifier never called the factory.
    m_notifier.reset(new OrvVelmoNotifier(
        [this](QObject *parent) { return m_tray = new RecordingTrayIcon(parent); }, nullptr));
    QVERIFY(m_tray);
}

void TestOrvVelmoNotifier::buildsIconAndMenu()
{
    m_service.setReply(SETTING_LANGUAGE, "10:de");
    makeNotifier();

    // Building the notifier reads the language and then the tray mode, in that order, and nothing
    // else.
    QCOMPARE(m_service.requests(), QStringList({"GET:SETTING:language", "GET:SETTING:mode.tray"}));
    QCOMPARE(gNotifierApplication->language(), QStringLiteral("de"));
    // Only the tray icon is shown; the window itself never reaches the screen.
    QVERIFY(m_notifier->testAttribute(Qt::WA_DontShowOnScreen));
    QVERIFY(!m_tray->m_icon.availableSizes().isEmpty());
    QCOMPARE(m_tray->m_toolTip, QStringLiteral("Orvane Velmo"));
    QVERIFY(m_tray->m_visible);
    QVERIFY(m_tray->m_balloons.isEmpty());

    QVERIFY(m_tray->m_menu);
    const QList<QAction *> actions = m_tray->m_menu->actions();
    // The menu holds the open entry, a separator and the exit entry, and the open entry is its
    // default.
    QCOMPARE(actions.size(), 3);
    QCOMPARE(actions[0], m_notifier->openAction());
    QVERIFY(actions[1]->isSeparator());
    QCOMPARE(actions[2], m_notifier->quitAction());
    QCOMPARE(m_tray->m_menu->defaultAction(), m_notifier->openAction());
    QCOMPARE(m_notifier->openAction()->text(), QStringLiteral("Orvane Velmo"));
    QVERIFY(!m_notifier->openAction()->icon().availableSizes().isEmpty());
    // The exit entry is in German because the stored "de" was applied while the notifier was
    // built.
    QCOMPARE(m_notifier->quitAction()->text(), QStringLiteral("Beenden"));

    // Back to English: only the Exit entry follows; the others keep the text they were made with.
    gNotifierApplication->setLanguage(LANGUAGE_EN);
    // QTRY is used because the new text arrives through the event loop, not at once.
    QTRY_COMPARE(m_notifier->quitAction()->text(), QStringLiteral("Exit"));
    QCOMPARE(m_notifier->openAction()->text(), QStringLiteral("Orvane Velmo"));
}

void TestOrvVelmoNotifier::trayModeAtStart_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("visible");

    QTest::newRow("hidden") << QByteArray("3:0") << false;
    QTest::newRow("shown") << QByteArray("3:1") << true;
    // Only the reply "3:0" hides the icon; any other value, or no stored value, shows it.
    QTest::newRow("any other number shows") << QByteArray("3:2") << true;
    QTest::newRow("not set") << QByteArray() << true;
}

void TestOrvVelmoNotifier::trayModeAtStart()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, visible);

    m_service.setReply(SETTING_MODE_TRAY, reply);
    LogCapture log;
    makeNotifier();
    QCOMPARE(m_tray->m_visible, visible);
    QCOMPARE(log.contains(QStringLiteral("icon not shown because mode is NOTIFIER_MODE_HIDE")),
             !visible);
}

void TestOrvVelmoNotifier::processMessage_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("visibleBefore");
    QTest::addColumn<QString>("balloon"); // "security", "restart" or empty
    QTest::addColumn<bool>("visibleAfter");
    QTest::addColumn<bool>("languagePosted");

    // For example, "kvt_device_changed:1:0" warns whatever follows, but the message name must
    // match case. "need-reboot" needs a colon, even with an empty field. "kvt_show_notifier" shows
    // on 1, hides on 0, empty or non-numbers, and leaves other numbers alone. Only "language" with
    // a field posts the change event.
    QTest::newRow("connected, not authorized")
        << "kvt_device_changed:1:0" << true << "security" << true << false;
    QTest::newRow("more fields") << "kvt_device_changed:1:0:x" << true << "security" << true
                                 << false;
    QTest::newRow("connected, authorized")
        << "kvt_device_changed:1:1" << true << "" << true << false;
    QTest::newRow("disconnected") << "kvt_device_changed:0:0" << true << "" << true << false;
    QTest::newRow("two fields") << "kvt_device_changed:1" << true << "" << true << false;
    QTest::newRow("name only") << "kvt_device_changed" << true << "" << true << false;
    QTest::newRow("other case") << "KVT_DEVICE_CHANGED:1:0" << true << "" << true << false;
    QTest::newRow("reboot without field") << "need-reboot" << true << "" << true << false;
    QTest::newRow("reboot, empty field") << "need-reboot:" << true << "restart" << true << false;
    QTest::newRow("reboot") << "need-reboot:1" << true << "restart" << true << false;
    QTest::newRow("show") << "kvt_show_notifier:1" << false << "" << true << false;
    QTest::newRow("hide") << "kvt_show_notifier:0" << true << "" << false << false;
    QTest::newRow("empty number hides") << "kvt_show_notifier:" << true << "" << false << false;
    QTest::newRow("not a number hides") << "kvt_show_notifier:yes" << true << "" << false << false;
    QTest::newRow("other number: hidden stays")
        << "kvt_show_notifier:2" << false << "" << false << false;
    QTest::newRow("other number: shown stays")
        << "kvt_show_notifier:-1" << true << "" << true << false;
    QTest::newRow("show without field") << "kvt_show_notifier" << false << "" << false << false;
    QTest::newRow("language") << "language:de" << true << "" << true << true;
    QTest::newRow("language without code") << "language" << true << "" << true << false;
    QTest::newRow("unknown") << "activate" << true << "" << true << false;
}

void TestOrvVelmoNotifier::processMessage()
{
    QFETCH(QString, message);
    QFETCH(bool, visibleBefore);
    QFETCH(QString, balloon);
    QFETCH(bool, visibleAfter);
    QFETCH(bool, languagePosted);

    // The tray-mode reply is chosen so the icon starts with the visibility the row expects.
    m_service.setReply(SETTING_MODE_TRAY, visibleBefore ? "3:1" : "3:0");
    makeNotifier();
    QCOMPARE(m_tray->m_visible, visibleBefore);

    LogCapture log;
    m_notifier->processMessage(message);
    QVERIFY(log.contains(QStringLiteral("Message received: ")));
    QCOMPARE(m_tray->m_visible, visibleAfter);
    QCOMPARE(
        log.contains(QStringLiteral("Got MESSAGE_LANGUAGE_CHANGE; posting changeLanguageEvent")),
        languagePosted);

    if (balloon.isEmpty()) {
        QCOMPARE(m_tray->m_balloons.size(), 0);
        return;
    }
    QCOMPARE(m_tray->m_balloons.size(), 1);
    const RecordingTrayIcon::Balloon &shown = m_tray->m_balloons.first();
    QCOMPARE(shown.title, balloon == "security" ? securityTitle : restartTitle);
    QCOMPARE(shown.text, balloon == "security" ? securityText : restartText);
    QCOMPARE(shown.icon, QSystemTrayIcon::Critical);
    // Both warnings use the critical icon and a 5000 ms timeout.
    QCOMPARE(shown.msecs, 5000);

    // Once per message.
    m_notifier->processMessage(message);
    QCOMPARE(m_tray->m_balloons.size(), 2);
}

void TestOrvVelmoNotifier::languageFollowsTheSettingOnlyWhenItChanged()
{
    makeNotifier();
    // With nothing stored, the language is an empty string and the exit entry stays English.
    QCOMPARE(gNotifierApplication->language(), QString()); // nothing stored
    QCOMPARE(m_notifier->quitAction()->text(), QStringLiteral("Exit"));

    // The code in the message is not used: the notifier reads the setting itself, later.
    m_service.setReply(SETTING_LANGUAGE, "10:fr");
    // Requests are cleared so the check at 609 sees only what processMessage itself asks for.
    m_service.clearRequests();
    LogCapture log;
    m_notifier->processMessage(QStringLiteral("language:de"));
    // processMessage only posts an event: the language is unchanged and nothing has been read yet.
    QCOMPARE(gNotifierApplication->language(), QString());
    QVERIFY(m_service.requests().isEmpty());
    // When the event is handled, the notifier reads the setting and takes "fr", not the "de" from
    // the message.
    QTRY_COMPARE(gNotifierApplication->language(), QStringLiteral("fr"));
    QVERIFY(log.contains(QStringLiteral("event->type() == m_changeLanguageEvent")));
    QCOMPARE(m_service.requests(), QStringList{"GET:SETTING:language"});
    QTRY_COMPARE(m_notifier->quitAction()->text(), QStringLiteral("Quitter"));
    QCOMPARE(m_notifier->openAction()->text(), QStringLiteral("Orvane Velmo"));

    // The same language again: read, but nothing is reloaded.
    log.clear();
    LanguageChangeCounter changes;
    // The same language again: the event is handled and the setting read, but setLanguage is not
    // called and no language-change events follow.
    m_notifier->processMessage(QStringLiteral("language:fr"));
    QTRY_VERIFY(log.contains(QStringLiteral("event->type() == m_changeLanguageEvent")));
    QVERIFY(!log.contains(QStringLiteral("setting language to")));
    QCOMPARE(changes.count, 0);
    QCOMPARE(gNotifierApplication->language(), QStringLiteral("fr"));
}

void TestOrvVelmoNotifier::languageStaysWhenItsReadFails_data()
{
    QTest::addColumn<TestPeer::Reply>("reply");
    // One row makes the language reply arrive late, the other in pieces; the test expects both to
    // count as a failed read.
    TestPeer::Reply late = TestPeer::Reply::text("10:de");
    late.delayMs = 1500;
    QTest::newRow("late") << late;
    QTest::newRow("cut short") << TestPeer::Reply::inParts({"10:", "de"}, 1500);
}

void TestOrvVelmoNotifier::languageStaysWhenItsReadFails()
{
    QFETCH(TestPeer::Reply, reply);
    m_service.setReply(SETTING_LANGUAGE, "10:fr");
    makeNotifier();
    QCOMPARE(gNotifierApplication->language(), QStringLiteral("fr"));

    LogCapture log;
    // The queued reply answers the read that the following message sets off.
    m_service.queueReply(reply);
    m_notifier->processMessage(QStringLiteral("language:de"));
    QTRY_VERIFY(log.contains(QStringLiteral("language could not be read; keeping ")));
    QCOMPARE(gNotifierApplication->language(), QStringLiteral("fr"));
    // A failed read keeps both the language and the menu texts as they were.
    QCOMPARE(m_notifier->quitAction()->text(), QStringLiteral("Quitter"));
}

void TestOrvVelmoNotifier::warningClosesTheMenuFirst_data()
{
    QTest::addColumn<QString>("message");
    QTest::newRow("unauthorized device") << QStringLiteral("kvt_device_changed:1:0");
    QTest::newRow("restart needed") << QStringLiteral("need-reboot:1");
}

void TestOrvVelmoNotifier::warningClosesTheMenuFirst()
{
    QFETCH(QString, message);
    makeNotifier();
    QMenu *menu = m_tray->m_menu;
    // The menu is really popped up, so the close done by the warning can be seen.
    menu->popup(QPoint(100, 100));
    QTRY_VERIFY(menu->isVisible());

    // A click on the balloon would otherwise land on the entry beneath it.
    m_notifier->processMessage(message);
    QCOMPARE(m_tray->m_balloons.size(), 1);
    // The recording shows the menu was already closed when the balloon was shown, not only
    // afterwards.
    QVERIFY(!m_tray->m_balloons.first().menuOpen);
    QVERIFY(!menu->isVisible());
}

void TestOrvVelmoNotifier::startsSettingsApplication_data()
{
    QTest::addColumn<QString>("how");
    // As the rows show, the record holds the argument count and then each argument on a line of
    // its own.
    QTest::addColumn<QString>("record"); // what the program was started with; empty: not started

    QTest::newRow("open entry") << "open"
                                << "0\n";
    QTest::newRow("double click") << "double"
                                  << "0\n";
    // A single click or a context click leaves the settings program unstarted.
    QTest::newRow("single click") << "single"
                                  << "";
    QTest::newRow("context click") << "context"
                                   << "";
    QTest::newRow("with a parameter") << "param"
                                      << "1\n-firstTime\n";
}

void TestOrvVelmoNotifier::startsSettingsApplication()
{
    QFETCH(QString, how);
    QFETCH(QString, record);

    QTemporaryDir work;
    QVERIFY(NotifierTestUtil::writeFakeSettingsProgram(work.path()));
    // The notifier starts the settings program by a relative path, so the current folder must be
    // the one the fake program was written into.
    QVERIFY(QDir::setCurrent(work.path()));
    makeNotifier();

    LogCapture log;
    if (how == "open")
        m_notifier->openAction()->trigger();
    else if (how == "double")
        m_tray->click(QSystemTrayIcon::DoubleClick);
    else if (how == "single")
        m_tray->click(QSystemTrayIcon::Trigger);
    else if (how == "context")
        m_tray->click(QSystemTrayIcon::Context);
    else
        m_notifier->startOrvVelmo(QStringLiteral("-firstTime"));

    if (record.isEmpty()) {
        QVERIFY(!log.contains(QStringLiteral("Start OrvVelmo with param")));
        return;
    }
    QVERIFY2(log.contains(QStringLiteral("Start ORVVelmo with param cmd: ")),
             qPrintable(log.joined()));
    QVERIFY(log.contains(QStringLiteral("./OrvaneVelmo.app/Contents/MacOS/OrvaneVelmo")));
    QVERIFY(!log.contains(QStringLiteral("Failed to start ORVVelmo")));
    QFile started(NotifierTestUtil::startedRecordPath(work.path()));
    // QTRY is used because the started program writes its record after the notifier has moved on.
    QTRY_VERIFY(started.exists());
    QVERIFY(started.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(started.readAll()), record);
}

void TestOrvVelmoNotifier::failedStartIsLogged()
{
    QTemporaryDir work; // no settings program here
    QVERIFY(QDir::setCurrent(work.path()));
    makeNotifier();

    LogCapture log;
    m_notifier->openAction()->trigger();
    QVERIFY2(log.contains(QStringLiteral("Failed to start ORVVelmo")), qPrintable(log.joined()));
    // A failed start is only logged; it raises no balloon.
    QVERIFY(m_tray->m_balloons.isEmpty());
}

void TestOrvVelmoNotifier::receivesPushedMessagesFromTrustedPeersOnly()
{
    LogCapture log;
    makeNotifier();
    QVERIFY(log.contains(QStringLiteral("Start pipes server: ")));
    QVERIFY(!log.contains(QStringLiteral("failed to listen on ")));

    // A push from this process, which runs as the same user as the notifier, is accepted.
    QVERIFY(pushMessage(serverPath(), "kvt_device_changed:1:0"));
    QTRY_COMPARE(m_tray->m_balloons.size(), 1);
    QCOMPARE(m_tray->m_balloons.first().title, securityTitle);

    if (!ForeignPeer::canRunAsOtherUser())
        QSKIP("needs root to push as another user");
    // As if the socket had been made under a lax file mode mask: anyone could connect.
    QVERIFY(chmod(QFile::encodeName(serverPath()).constData(), 0777) == 0);
    // Pushes from a forked child running as nobody; exitStatus at 756 waits for that child.
    const pid_t child = ForeignPeer::sendAs(ForeignPeer::NobodyUid, serverPath().toStdString(),
                                            "kvt_device_changed:1:0");
    QTRY_VERIFY2(log.contains(QStringLiteral("dropping message from untrusted peer")),
                 qPrintable(log.joined()));
    ForeignPeer::exitStatus(child);
    // That connection has been dealt with: dropped, and nothing shown for it.
    QCOMPARE(m_tray->m_balloons.size(), 1);

    // A trusted peer still gets through afterwards.
    QVERIFY(pushMessage(serverPath(), "need-reboot:1"));
    QTRY_COMPARE(m_tray->m_balloons.size(), 2);
    QCOMPARE(m_tray->m_balloons.last().title, restartTitle);
}

int main(int argc, char **argv)
{
    // An id of its own: a notifier running for this user does not stop the test.
    OrvNotifierApplication app(QStringLiteral("Global\\Orvane Velmo Notifier Test ") +
                                   QUuid::createUuid().toString(),
                               argc, argv);
    TestOrvVelmoNotifier test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_OrvVelmoNotifier.moc"
