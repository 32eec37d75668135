// orv-service pruning most of a large log, set off by a device plugged: meanwhile a client
// asking over and over, as the applications do, gets every answer within the service link's
// own wait (the 1000 ms the applications give the service), devices plugged meanwhile still
// get their entries, and the -wal stays small.
#include "Program.h"
#include "ServiceClient.h"
#include "ServiceTestUtil.h"

#include <QFileInfo>
#include <QProcess>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>

namespace {

// Entries of the seeded log are about 100 bytes as the log books them, and at least 83: a
// megabyte holds no more than this many.
const int MostWithinOneMegabyte = 1024 * 1024 / 83;

// The service link writes a line per request: thousands here. Warnings still show.
void quiet(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

} // namespace

class TestLogPruneWhileServing : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { qInstallMessageHandler(quiet); }
    void everyRequestIsAnsweredWhileMostOfTheLogIsPruned();
};

void TestLogPruneWhileServing::everyRequestIsAnsweredWhileMostOfTheLogIsPruned()
{
    ServiceTestUtil::TempDir dir;
    const QString db = QString::fromStdString(dir.file("service.db"));
    const auto servicectl = [&db](const QStringList &args) {
        QProcess ctl;
        ctl.start(QStringLiteral(ORV_SERVICECTL_BIN),
                  QStringList{QStringLiteral("--db"), db, QStringLiteral("--no-push")} + args);
        ctl.waitForFinished(120000);
        return QString::fromUtf8(ctl.readAllStandardOutput()).trimmed();
    };
    QCOMPARE(servicectl({"add-device", "vendor-name=SanDisk", "serial=SN-1"}), QStringLiteral("1"));
    QCOMPARE(servicectl({"seed-log", "120000", "step=30"}), QStringLiteral("120000"));
    // By size, one megabyte: nine in ten entries are to go once the next one is added.
    QCOMPARE(servicectl({"request", "PUT:SETTING:prune_type:3:1"}), QStringLiteral("OK"));
    QCOMPARE(servicectl({"request", "PUT:SETTING:prune_value:3:1"}), QStringLiteral("OK"));

    const QString socket = QString::fromStdString(ServiceTestUtil::uniqueSocketPath("prune"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ORV_IOKIT_TIME_SCALE"), QStringLiteral("0.01"));
    Program service(QStringLiteral(ORV_SERVICE_BIN),
                    {QStringLiteral("--db"), db, QStringLiteral("--socket"), socket,
                     QStringLiteral("--settings-console-path"),
                     QString::fromStdString(dir.file("console")), QStringLiteral("--notifier-path"),
                     QString::fromStdString(dir.file("notifier"))},
                    env);
    QVERIFY(service.started());
    const ServiceClient link = ServiceClient::forPath(socket);
    QDeadlineTimer up(30000);
    for (ServiceOutcome outcome = ServiceOutcome::ConnectFailed; !isAnswered(outcome);) {
        QVERIFY2(!up.hasExpired() && service.isRunning(), qPrintable(service.output()));
        link.sendRequest(QStringLiteral("GET:FILETRACING"), &outcome);
    }

    // The client: the requests of the logs page and the device list, one after the other,
    // until the log is within its limit after both plugs.
    std::atomic<bool> plugsDone{false};
    std::mutex mutex;
    QStringList unanswered;
    int answered = 0;
    bool pruned = false;
    qint64 largestWal = 0;
    std::thread client([&] {
        const QString requests[] = {
            QStringLiteral("GET:LOG:COUNT:*"), QStringLiteral("GET:LOG:FILTER:0:35:"),
            QStringLiteral("GET:LISTALL"), QStringLiteral("GET:SETTING:prune_value")};
        QDeadlineTimer giveUp(240000);
        for (int i = 0; !giveUp.hasExpired(); ++i) {
            const QString &request = requests[i % 4];
            ServiceOutcome outcome = ServiceOutcome::ConnectFailed;
            const QString reply = link.sendRequest(request, &outcome);
            std::lock_guard<std::mutex> lock(mutex);
            largestWal = std::max(largestWal, QFileInfo(db + QStringLiteral("-wal")).size());
            if (!isAnswered(outcome)) {
                unanswered << request;
                continue;
            }
            ++answered;
            if (i % 4 == 0 && plugsDone && reply.toInt() <= MostWithinOneMegabyte) {
                pruned = true;
                return;
            }
        }
    });
    // The first stick sets the prune off; the second comes while it goes on.
    const QString first = servicectl({"plug", "usb-stick", "serial=PRUNE-A"});
    const QString second = servicectl({"plug", "usb-stick", "serial=PRUNE-B"});
    plugsDone = true;
    client.join();

    QVERIFY2(first.startsWith(QLatin1String("usb-")), qPrintable(first));
    QVERIFY2(second.startsWith(QLatin1String("usb-")), qPrintable(second));
    QVERIFY2(unanswered.isEmpty(),
             qPrintable(QStringLiteral("%1 of %2 requests went unanswered: %3")
                            .arg(unanswered.size())
                            .arg(unanswered.size() + answered)
                            .arg(unanswered.join(QStringLiteral(", ")))));
    QVERIFY(pruned);
    // Each step's share goes into the database before the next: the -wal stays a few steps
    // long (it used to take the whole prune).
    QVERIFY2(largestWal < 16 * 1024 * 1024, qPrintable(QString::number(largestWal)));
    // Both sticks' connections are in the log, among its newest entries.
    const QString newest = link.sendRequest(QStringLiteral("GET:LOG:FILTER:0:35:"));
    QVERIFY2(newest.contains(QLatin1String("PRUNE-A")) && newest.contains(QLatin1String("PRUNE-B")),
             qPrintable(newest));
    QCOMPARE(service.stop(), 0);
}

QTEST_GUILESS_MAIN(TestLogPruneWhileServing)
#include "tst_LogPruneWhileServing.moc"
