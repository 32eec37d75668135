// The settings program itself, started as a process against a scripted service and against
// orv-service: the start-up sequence, its exit status on every path, the hand-over to a
// running instance, and what a run leaves in the service.
#include "PasswordStore.h"
#include "Program.h"
#include "ServiceClient.h"
#include "ServiceSettings.h"
#include "TestPeer.h"

#include <QTemporaryDir>
#include <QtTest>

#include <map>
#include <memory>

namespace {

const int StartTimeoutMs = 20000;

// One run of the program, with a lock folder of its own: only the runs of one test meet each
// other.
Program runProgram(const QString &runtimeDir, const QStringList &arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
    return Program(QStringLiteral(ORV_SETTINGS_BIN), arguments, environment,
                   QStringLiteral(ORV_BIN_DIR));
}

// The requests as text; the geometry's bytes are cut off. The Devices page's own header
// state (read on show, stored on hide) is left aside.
QStringList requestTexts(const TestPeer &peer)
{
    QStringList texts;
    for (const std::string &request : peer.requestTexts()) {
        const QByteArray bytes = QByteArray::fromStdString(request);
        if (bytes.contains(":devices.header"))
            continue;
        if (bytes.startsWith("PUT:SETTING:geometry:12:"))
            texts << QStringLiteral("PUT:SETTING:geometry:12:...");
        else
            texts << QString::fromUtf8(bytes);
    }
    return texts;
}

bool isSubsequence(const QStringList &wanted, const QStringList &all)
{
    qsizetype at = 0;
    for (const QString &request : all)
        if (at < wanted.size() && request == wanted.at(at))
            ++at;
    return at == wanted.size();
}

bool waitForRequest(const TestPeer &peer, const QString &request, int timeoutMs = StartTimeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!requestTexts(peer).contains(request)) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QTest::qWait(20);
    }
    return true;
}

const QString Language = QStringLiteral("GET:SETTING:language");
const QString Hash = QStringLiteral("GET:SETTING:Hash");
const QString Geometry = QStringLiteral("GET:SETTING:geometry");
const QString LogCount = QStringLiteral("GET:LOG:COUNT:*");

} // namespace

class TestSettingsProgram : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startUpPaths_data();
    void startUpPaths();
    void secondStartHandsOver();
    void firstRun();
    void againstTheService();

private:
    void startService(const std::map<std::string, std::string> &replies);

    std::unique_ptr<QTemporaryDir> m_runtimeDir;
    std::unique_ptr<TestPeer> m_service;
};

void TestSettingsProgram::init()
{
    m_runtimeDir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_runtimeDir->isValid());
}

void TestSettingsProgram::cleanup()
{
    m_service.reset();
    m_runtimeDir.reset();
}

void TestSettingsProgram::startService(const std::map<std::string, std::string> &replies)
{
    m_service = std::make_unique<TestPeer>(ServiceClient::socketPath("service").toStdString());
    m_service->setHandler([replies](const std::string &request) {
        const auto found = replies.find(request);
        return found == replies.end() ? TestPeer::Reply::closeAtOnce()
                                      : TestPeer::Reply::text(found->second);
    });
    QVERIFY(m_service->start());
}

void TestSettingsProgram::startUpPaths_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("password");
    // What the run shows: "window", "login" or nothing (it ends by itself).
    QTest::addColumn<QString>("shows");
    QTest::addColumn<QString>("line");

    const QString upgrade11 = QStringLiteral("12345678901");
    QTest::newRow("no switches") << QStringList{} << false << "window"
                                 << "Start pipes server";
    QTest::newRow("upgrade, 11 bytes") << QStringList{"-isUpgrade", upgrade11} << false << ""
                                       << "Is upgrade: return!";
    QTest::newRow("upgrade, 10 bytes is none")
        << QStringList{"-isUpgrade", "1234567890"} << false << "window"
        << "Start pipes server";
    QTest::newRow("upgrade as the last argument") << QStringList{"-isUpgrade"} << false << "window"
                                                  << "Start pipes server";
    QTest::newRow("first time and upgrade: upgrade wins")
        << QStringList{"-firstTime", "-isUpgrade", upgrade11} << false << ""
        << "Is upgrade: return!";
    QTest::newRow("upgrade with a password: no question")
        << QStringList{"-isUpgrade", upgrade11} << true << ""
        << "Is upgrade: return!";
    QTest::newRow("password, login closed") << QStringList{} << true << "login"
                                            << "Application password set";
    QTest::newRow("first time with a password, login closed")
        << QStringList{"-firstTime"} << true << "login"
        << "Application password set";
}

void TestSettingsProgram::startUpPaths()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, password);
    QFETCH(QString, shows);
    QFETCH(QString, line);

    std::map<std::string, std::string> replies{{"GET:LOG:COUNT:*", "3"}};
    if (password)
        replies["GET:SETTING:Hash"] =
            "12:" + PasswordStore::hashPassword(QStringLiteral("secret")).toStdString();
    startService(replies);

    Program run = runProgram(m_runtimeDir->path(), arguments);
    QVERIFY(run.started());
    QVERIFY2(run.waitForOutput(line, StartTimeoutMs), qPrintable(run.output()));
    if (shows == QLatin1String("window"))
        QVERIFY2(waitForRequest(*m_service, Geometry), qPrintable(run.output()));
    if (!shows.isEmpty()) {
        QVERIFY2(run.isRunning(), "a window waits for the user");
        run.terminate();
    }
    QVERIFY(run.waitForExit(StartTimeoutMs));
    QVERIFY2(run.exitedWith(255), qPrintable(run.output()));

    const QStringList requests = requestTexts(*m_service);
    QVERIFY(!requests.isEmpty());
    QCOMPARE(requests.first(), Language);
    if (line == QLatin1String("Is upgrade: return!")) {
        QCOMPARE(requests, QStringList{Language}); // no password question, no window
        return;
    }
    QCOMPARE(requests.at(1), Hash);
    if (shows == QLatin1String("window")) {
        QVERIFY2(isSubsequence({Language, Hash, LogCount, Geometry, LogCount}, requests),
                 qPrintable(requests.join(QLatin1Char('\n'))));
        QCOMPARE(requests.mid(requests.size() - 2),
                 (QStringList{"PUT:SETTING:geometry:12:...", "PUT:SETTING:language:10:en"}));
    } else {
        // A refused login: no window, no device loading, no assistant.
        QCOMPARE(requests, (QStringList{Language, Hash}));
        QVERIFY(!run.output().contains(QStringLiteral("TipsDialog::runFirstTimeSequence")));
    }
}

void TestSettingsProgram::secondStartHandsOver()
{
    startService({{"GET:SETTING:Hash", ""}});
    Program first = runProgram(m_runtimeDir->path(), {});
    QVERIFY(first.started());
    QVERIFY(waitForRequest(*m_service, Geometry));
    QVERIFY(first.waitForOutput(QStringLiteral("CustomToolBox::showEvent"), StartTimeoutMs));

    m_service->clearRequests();
    Program second = runProgram(m_runtimeDir->path(), {});
    QVERIFY(second.started());
    QVERIFY(second.waitForExit(StartTimeoutMs));
    QVERIFY2(second.exitedWith(255), qPrintable(second.output()));
    QVERIFY(second.output().contains(QStringLiteral("Application already running: EXITING")));
    // The second start reads the language only: no password question, no window.
    QCOMPARE(requestTexts(*m_service), QStringList{Language});

    QVERIFY2(first.waitForOutput(QStringLiteral("\"activate\" 'from service"), StartTimeoutMs),
             qPrintable(first.output()));
    QVERIFY(first.isRunning());
    first.terminate();
    QVERIFY(first.waitForExit(StartTimeoutMs));
    QVERIFY(first.exitedWith(255));
}

void TestSettingsProgram::firstRun()
{
    startService({{"GET:SETTING:language", "10:de"}, {"GET:LOG:COUNT:*", "3"}});
    TestPeer notifier(ServiceClient::socketPath("notifier").toStdString());
    notifier.setReadOnce(true);
    QVERIFY(notifier.start());

    Program run = runProgram(m_runtimeDir->path(), {QStringLiteral("-firstTime")});
    QVERIFY(run.started());
    QVERIFY2(run.waitForOutput(QStringLiteral("TipsDialog::runFirstTimeSequence"), StartTimeoutMs),
             qPrintable(run.output()));
    // The language chooser applies, stores and announces the stored language as it opens.
    QVERIFY(waitForRequest(*m_service, QStringLiteral("PUT:SETTING:language:10:de")));
    QVERIFY(notifier.waitForRequests(1, StartTimeoutMs));
    QCOMPARE(notifier.requestTexts().front(), std::string("language:de"));

    // While the chooser is open nobody listens on "settings-console": a second start's
    // "activate" reaches no one, and the first run goes on.
    {
        Program second = runProgram(m_runtimeDir->path(), {QStringLiteral("-firstTime")});
        QVERIFY(second.started());
        QVERIFY(second.waitForExit(StartTimeoutMs));
        QVERIFY2(second.exitedWith(255), qPrintable(second.output()));
        QVERIFY(second.output().contains(QStringLiteral("Application already running: EXITING")));
    }
    QVERIFY(run.isRunning());
    QVERIFY(!run.output().contains(QStringLiteral("received message")));

    // A logout ends the whole sequence: no main window, exit status as on every path.
    run.terminate();
    QVERIFY(run.waitForExit(StartTimeoutMs));
    QVERIFY2(run.exitedWith(255), qPrintable(run.output()));
    QVERIFY(!run.output().contains(QStringLiteral("Start pipes server")));

    const QStringList requests = requestTexts(*m_service);
    // The assistant's Device Types page loads its rights when the assistant is built, before
    // the chooser shows.
    QVERIFY2(isSubsequence({Language, Hash, QStringLiteral("GET:RIGHTS:"), Language,
                            QStringLiteral("PUT:SETTING:language:10:de")},
                           requests),
             qPrintable(requests.join(QLatin1Char('\n'))));
    QVERIFY(!requests.contains(Geometry));
}

void TestSettingsProgram::againstTheService()
{
    QTemporaryDir data;
    Program service(QStringLiteral(ORV_SERVICE_BIN),
                    {QStringLiteral("--db"), data.filePath(QStringLiteral("service.db"))});
    QVERIFY(service.started());
    QVERIFY2(waitUntilServiceAnswers(service), qPrintable(service.output()));

    // A run stores the window's geometry and the language on close.
    {
        Program run = runProgram(m_runtimeDir->path(), {});
        QVERIFY(run.started());
        QVERIFY(run.waitForOutput(QStringLiteral("CustomToolBox::showEvent"), StartTimeoutMs));
        run.terminate();
        QVERIFY(run.waitForExit(StartTimeoutMs));
        QVERIFY2(run.exitedWith(255), qPrintable(run.output()));
    }
    ServiceSettings settings;
    QCOMPARE(settings.value(QStringLiteral("language")).toString(), QStringLiteral("en"));
    QByteArray geometry;
    QVERIFY(settings.binaryValue(QStringLiteral("geometry"), geometry));
    QVERIFY(!geometry.isEmpty());

    // A digest with a NUL and a colon among its bytes survives the round trip.
    const QString password = QStringLiteral("pw952");
    QVERIFY(PasswordStore::hashPassword(password).contains('\0'));
    PasswordStore::instance().setPassword(password);
    QVERIFY(PasswordStore::instance().checkPassword(password));
    {
        Program run = runProgram(m_runtimeDir->path(), {});
        QVERIFY(run.started());
        QVERIFY(run.waitForOutput(QStringLiteral("Application password set"), StartTimeoutMs));
        run.terminate();
        QVERIFY(run.waitForExit(StartTimeoutMs));
        QVERIFY(run.exitedWith(255));
        QVERIFY(!run.output().contains(QStringLiteral("Start pipes server")));
    }

    QCOMPARE(service.stop(), 0);
}

QTEST_GUILESS_MAIN(TestSettingsProgram)
#include "tst_SettingsProgram.moc"
