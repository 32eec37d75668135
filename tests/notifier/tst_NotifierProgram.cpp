// The notifier program itself, with the service stand-in and its companion command: one
// instance per user, the warnings of a plugged device, the settings it reads at start, and
// its local server after a crash.
#include "NotifierTestUtil.h"
#include "PeerMessageReceiver.h"
#include "Program.h"
#include "ServiceClient.h"
#include "ServiceSettings.h"
#include "TestPeer.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

// Runs the real notifier and service programs as child processes through Program and drives them
// with the companion command, so each check waits for a line in a child's output rather than
// looking at its state.
class TestNotifierProgram : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void secondStartEndsWith255();
    void pluggedDeviceRaisesTheWarning();
    void readsTheServiceSettings();
    void takesOverAStaleSocketFile();
    void leavesAFileThatAnswersAlone();

private:
    Program *startNotifier();
    void startService();
    int control(const QStringList &arguments);
    bool waitUntilListening();
    QString notifierPath() const { return ServiceClient::socketPath(QStringLiteral("notifier")); }

    // Holds the runtime folder, the service database and each child's working directory; it is
    // reset last in cleanup, after the children that use it have been released.
    std::unique_ptr<QTemporaryDir> m_work;
    std::unique_ptr<Program> m_service;
    // Keeps every notifier a test starts, including a second instance that has already exited, so
    // cleanup releases all of them together.
    std::vector<std::unique_ptr<Program>> m_notifiers;
};

void TestNotifierProgram::init()
{
    m_work.reset(new QTemporaryDir);
    QVERIFY(m_work->isValid());
    // The runtime folder is limited to owner read, write and execute, the mode expected of an XDG
    // runtime folder.
    QVERIFY(QDir(m_work->path()).mkdir(QStringLiteral("runtime")));
    QVERIFY(QFile::setPermissions(m_work->filePath(QStringLiteral("runtime")),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // The socket path comes from ServiceClient::socketPath and is not under the test's runtime
    // folder, so a file from an earlier crashed run has to go before any notifier starts.
    PeerMessageReceiver::removeStaleSocket(notifierPath()); // left by an earlier run that crashed
    // Once stale files are removed, a file that is still there is treated, as the message says, as
    // a notifier already listening; the test stops rather than talk to that one.
    QVERIFY2(!QFile::exists(notifierPath()), "a notifier is already listening for this user");
}

void TestNotifierProgram::cleanup()
{
    // Notifiers and then the service are released before their socket file is removed and the
    // folder they run in is deleted.
    m_notifiers.clear();
    m_service.reset();
    // A notifier ended by a signal leaves its socket file behind.
    PeerMessageReceiver::removeStaleSocket(notifierPath());
    m_work.reset();
}

// The pointer stays owned by m_notifiers and is valid until cleanup clears that list.
Program *TestNotifierProgram::startNotifier()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The instance lock lives here: a notifier running for this user does not count.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_work->filePath(QStringLiteral("runtime")));
    // The offscreen platform lets the notifier build its window and tray without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    m_notifiers.emplace_back(
        new Program(QStringLiteral(ORV_NOTIFIER_BIN), {}, env, m_work->path()));
    return m_notifiers.back().get();
}

void TestNotifierProgram::startService()
{
    // The service gets the same database path that control passes with --db, so settings written
    // by the command are the ones the service reads.
    m_service.reset(
        new Program(QStringLiteral(ORV_SERVICE_BIN),
                    {QStringLiteral("--db"), m_work->filePath(QStringLiteral("service.db"))},
                    QProcessEnvironment::systemEnvironment(), m_work->path()));
    // Fails the test with the service's own output when it never answers.
    QVERIFY2(waitUntilServiceAnswers(*m_service), qPrintable(m_service->output()));
}

// orv-servicectl on the test's database; pushes to the settings application go nowhere.
int TestNotifierProgram::control(const QStringList &arguments)
{
    QProcess ctl;
    ctl.setProcessChannelMode(QProcess::ForwardedChannels);
    ctl.start(QStringLiteral(ORV_SERVICECTL_BIN),
              QStringList{QStringLiteral("--db"), m_work->filePath(QStringLiteral("service.db")),
                          QStringLiteral("--settings-console-path"),
                          m_work->filePath(QStringLiteral("nobody-listens"))} +
                  arguments);
    if (!ctl.waitForFinished(15000))
        return -1;
    return ctl.exitStatus() == QProcess::NormalExit ? ctl.exitCode() : -1;
}

// Until the server listens, a push fails to connect and nothing is delivered; a message
// the notifier does not know is safe to repeat.
bool TestNotifierProgram::waitUntilListening()
{
    // Pushes "hello" every 50 ms until a push succeeds. The deadline is checked only after a
    // failed push, so a push that succeeds after 15 s still returns true.
    QDeadlineTimer deadline(15000);
    while (control({QStringLiteral("push"), QStringLiteral("notifier"), QStringLiteral("hello")}) !=
           0) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(50);
    }
    return true;
}

void TestNotifierProgram::secondStartEndsWith255()
{
    Program *first = startNotifier();
    // Waiting for the first server makes sure the first notifier already holds the instance lock
    // when the second one starts.
    QVERIFY(waitUntilListening());

    Program *second = startNotifier();
    QVERIFY(second->waitForExit());
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 255);
    QVERIFY2(second->output().contains(QStringLiteral("Application already running: EXITING")),
             qPrintable(second->output()));
    // With no "Start pipes server" line, the second instance has quit before it created any
    // server.
    QVERIFY(!second->output().contains(QStringLiteral("Start pipes server")));

    // The first one carries on and still takes messages.
    QVERIFY(first->isRunning());
    // "need-reboot:1" gets a reply that can be told apart in the first notifier's output.
    QCOMPARE(control({"push", "notifier", "need-reboot:1"}), 0);
    QVERIFY2(first->waitForOutput(QStringLiteral("\"Restart needed\"")),
             qPrintable(first->output()));
}

void TestNotifierProgram::pluggedDeviceRaisesTheWarning()
{
    startService();
    Program *notifier = startNotifier();
    QVERIFY(waitUntilListening());

    // A denied stick is plugged in: the companion command pushes what the service would.
    QCOMPARE(control({"add-device", "type=1", "vendor-id=4660", "product-id=22136",
                      "product-name=Stick", "right=0", "connected=1"}),
             0);
    // The message is expected first with fields 1:0, and the warning balloon after it.
    QVERIFY2(
        notifier->waitForOutput(QStringLiteral("Message received:  \"kvt_device_changed:1:0\"")),
        qPrintable(notifier->output()));
    QVERIFY2(notifier->waitForOutput(
                 QStringLiteral("showMessage:  \"Security Warning - Orvane Velmo\"")),
             qPrintable(notifier->output()));

    // Allowed, or unplugged: nothing more to warn of.
    QCOMPARE(control({"set-device", "1", "right=1"}), 0);
    // Allowing the device turns the pushed fields into 1:1, and removing it at 157 turns them into
    // 0:1.
    QVERIFY(notifier->waitForOutput(QStringLiteral("\"kvt_device_changed:1:1\"")));
    QCOMPARE(control({"remove-device", "1"}), 0);
    QVERIFY(notifier->waitForOutput(QStringLiteral("\"kvt_device_changed:0:1\"")));
    // Exactly one warning over the three pushes, so only the 1:0 state raised one.
    QCOMPARE(notifier->output().count(QStringLiteral("Security Warning")), 1);
}

void TestNotifierProgram::readsTheServiceSettings()
{
    // Both settings are written through the command before the service starts, so the service
    // finds them in the shared database.
    QCOMPARE(control({"request", "PUT:SETTING:mode.tray:3:0"}), 0);
    QCOMPARE(control({"request", "PUT:SETTING:language:10:de"}), 0);
    startService();
    Program *notifier = startNotifier();
    QVERIFY(waitUntilListening());
    QVERIFY2(notifier->waitForOutput(
                 QStringLiteral("icon not shown because mode is NOTIFIER_MODE_HIDE")),
             qPrintable(notifier->output()));

    QCOMPARE(control({"push", "notifier", "need-reboot:1"}), 0);
    QVERIFY2(notifier->waitForOutput(QStringLiteral("\"Neustart erforderlich\"")),
             qPrintable(notifier->output()));

    // The settings application stores the language, then tells the notifier.
    ServiceSettings().setValue(QStringLiteral("language"), QStringLiteral("fr"));
    // Only the push tells the notifier that the setting it must read again has changed.
    QCOMPARE(control({"push", "notifier", "language:fr"}), 0);
    QVERIFY(notifier->waitForOutput(QStringLiteral("setting language to:  \"fr\"")));
    QCOMPARE(control({"push", "notifier", "need-reboot:1"}), 0);
    QVERIFY2(notifier->waitForOutput(QString::fromUtf8("\"Redémarrage nécessaire\"")),
             qPrintable(notifier->output()));
}

void TestNotifierProgram::takesOverAStaleSocketFile()
{
    // A socket file with nothing behind it is left at the notifier's path before the notifier
    // starts.
    QVERIFY(leaveStaleSocket(notifierPath()));
    Program *notifier = startNotifier();
    QVERIFY(waitUntilListening());
    QVERIFY2(notifier->waitForOutput(QStringLiteral("removed stale socket file")),
             qPrintable(notifier->output()));

    QCOMPARE(control({"push", "notifier", "kvt_device_changed:1:0"}), 0);
    QVERIFY(notifier->waitForOutput(QStringLiteral("\"Security Warning - Orvane Velmo\"")));
    // The notifier took the path over without ever failing to listen.
    QVERIFY(!notifier->output().contains(QStringLiteral("failed to listen on")));
}

void TestNotifierProgram::leavesAFileThatAnswersAlone()
{
    // A peer already serves the notifier's path. It reads one request per connection and answers
    // every request with the same text.
    TestPeer other(notifierPath().toStdString());
    other.setReadOnce(true);
    other.setDefaultReply(TestPeer::Reply::text("still here"));
    QVERIFY(other.start());

    Program *notifier = startNotifier();
    // The notifier logs that it cannot listen and keeps running. The answering file is not
    // removed, so the ping at 210 still reaches the peer.
    QVERIFY2(notifier->waitForOutput(QStringLiteral("failed to listen on ")),
             qPrintable(notifier->output()));
    QVERIFY(!notifier->output().contains(QStringLiteral("removed stale socket file")));
    QVERIFY(notifier->isRunning());
    QCOMPARE(ServiceClient::forPath(notifierPath()).sendRequest(QStringLiteral("ping")),
             QStringLiteral("still here"));
    // The notifier is stopped before the peer whose socket it would otherwise try to use.
    notifier->stop();
    other.stop();
}

QTEST_GUILESS_MAIN(TestNotifierProgram)
#include "tst_NotifierProgram.moc"
