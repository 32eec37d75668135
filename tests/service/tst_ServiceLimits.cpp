// The service at its limits, as the applications' client sees it: a reply cut short (by a
// client too slow to take it, or by a stop) never passes for a whole one, and a flood of
// clients past what the service holds keeps nobody from an answer.
#include "LocalExchange.h"
#include "Program.h"
#include "ServiceServer.h"
#include "ServiceTestUtil.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <QtTest>

#include <sqlite3.h>

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

using ServiceTestUtil::connectWithoutWaiting;
using ServiceTestUtil::uniqueSocketPath;

namespace {

// The lines a server logs, and a wait for one of them.
class LogLines
{
public:
    ServiceServer::Logger logger()
    {
        return [this](const std::string &line) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_lines.push_back(line);
            m_changed.notify_all();
        };
    }

    bool waitFor(const std::string &text, int timeoutMs = 60000)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                  [&] { return countLocked(text) > 0; });
    }

    int count(const std::string &text)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return countLocked(text);
    }

private:
    int countLocked(const std::string &text) const
    {
        int n = 0;
        for (const std::string &line : m_lines)
            n += line.find(text) != std::string::npos;
        return n;
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_lines;
};

// Until orv-service answers on path.
bool waitUntilAnswering(const QString &path)
{
    QDeadlineTimer deadline(30000);
    while (!isAnswered(LocalExchange::run(path, "GET:FILETRACING").outcome)) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(20);
    }
    return true;
}

// Until each of fds has something to read (data, its end, or a reset); false when time ran
// out first.
bool waitUntilEachReadable(const std::vector<int> &fds, int timeoutMs)
{
    std::vector<pollfd> waiting;
    for (const int fd : fds)
        waiting.push_back({fd, POLLIN, 0});
    QDeadlineTimer deadline(timeoutMs);
    while (!waiting.empty()) {
        const int n = poll(waiting.data(), waiting.size(), int(deadline.remainingTime()));
        if (n == 0 || (n < 0 && errno != EINTR))
            return false;
        waiting.erase(std::remove_if(waiting.begin(), waiting.end(),
                                     [](const pollfd &entry) { return entry.revents != 0; }),
                      waiting.end());
    }
    return true;
}

// Whether the service has let go of the connection (closed it, answered or not).
bool letGo(int fd)
{
    pollfd state = {fd, POLLIN, 0};
    return poll(&state, 1, 0) > 0 && (state.revents & (POLLHUP | POLLERR));
}

// Until the service has let go of count of fds; false when time ran out first.
bool waitUntilLetGo(const std::vector<int> &fds, size_t count, int timeoutMs)
{
    std::vector<pollfd> held;
    for (const int fd : fds)
        held.push_back({fd, POLLIN, 0});
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        held.erase(std::remove_if(held.begin(), held.end(),
                                  [](const pollfd &entry) { return letGo(entry.fd); }),
                   held.end());
        if (fds.size() - held.size() >= count)
            return true;
        if (poll(held.data(), held.size(), int(deadline.remainingTime())) == 0)
            return false;
    }
}

// How many connections the flood has seen let go, by its last "let go N" line.
int floodLetGo(Program &flood)
{
    const QString output = flood.output();
    const int at = output.lastIndexOf(QStringLiteral("let go "));
    return at < 0 ? 0 : output.mid(at + 7).section(QLatin1Char('\n'), 0, 0).toInt();
}

// Until the flood has seen count connections let go in all (it says each hundred).
bool waitUntilFloodLetGo(Program &flood, int count)
{
    return flood.waitForOutput(QStringLiteral("let go %1\n").arg((count + 99) / 100 * 100), 60000);
}

// Reads the reply to its end within timeoutMs; false on a reset or when time ran out.
bool readReply(int fd, QByteArray *reply, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    char buffer[64 * 1024];
    for (;;) {
        pollfd state = {fd, POLLIN, 0};
        if (poll(&state, 1, int(deadline.remainingTime())) <= 0)
            return false;
        const ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
        if (n == 0)
            return true;
        if (n < 0)
            return false;
        reply->append(buffer, n);
    }
}

} // namespace

class TestServiceLimits : public QObject
{
    Q_OBJECT

private slots:
    void replyNotTakenInTimeIsNoAnswer();
    void replyCutByAStopIsNoAnswer();
    void floodPastTheLimitKeepsNobodyFromAnAnswer();
    void unreadRepliesTakeNoPlaceNorMemoryPastTheirBudget_data();
    void unreadRepliesTakeNoPlaceNorMemoryPastTheirBudget();
    void bothSocketsAnswerAtASmallDescriptorLimit();
    void clientServedBesideOneProcessHoldingManyConnections_data();
    void clientServedBesideOneProcessHoldingManyConnections();
    void steadyReaderKeepsItsReplyBesideThoseThatTakeNothing();
    void limitLineSaidOncePerInterval();
    void changeUnderWayAtAStopIsAnsweredWhenMade_data();
    void changeUnderWayAtAStopIsAnsweredWhenMade();
};

void TestServiceLimits::replyNotTakenInTimeIsNoAnswer()
{
    // The client sends its request, then stops (as an application busy elsewhere would)
    // before it has taken a 1 MiB reply; the service gives up on it after its time.
    std::mutex mutex;
    std::condition_variable changed;
    bool handling = false;
    bool release = false;
    const std::string reply(1024 * 1024 + 3, 'r');
    LogLines lines;
    ServiceServer::Options options;
    options.path = uniqueSocketPath("slow");
    options.ioTimeoutMs = 2000;
    options.log = lines.logger();
    ServiceServer server(
        [&](const std::string &) {
            std::unique_lock<std::mutex> lock(mutex);
            handling = true;
            changed.notify_all();
            changed.wait(lock, [&] { return release; });
            return reply;
        },
        options);
    QVERIFY(server.start(nullptr));

    QProcess client;
    client.start(QStringLiteral(ORV_TEST_EXCHANGE_BIN),
                 {QString::fromStdString(options.path), QStringLiteral("GET:RIGHTS:"),
                  QStringLiteral("60000")});
    QVERIFY(client.waitForStarted(30000));
    {
        std::unique_lock<std::mutex> lock(mutex);
        QVERIFY(changed.wait_for(lock, std::chrono::seconds(60), [&] { return handling; }));
    }
    // Its request is whole; it waits for the reply. Now it takes nothing more.
    kill(static_cast<pid_t>(client.processId()), SIGSTOP);
    {
        std::lock_guard<std::mutex> lock(mutex);
        release = true;
    }
    changed.notify_all();
    QVERIFY(lines.waitFor("a client did not take its reply in time"));
    kill(static_cast<pid_t>(client.processId()), SIGCONT);
    QVERIFY(client.waitForFinished(60000));

    const QList<QByteArray> fields = client.readAllStandardOutput().trimmed().split(' ');
    QCOMPARE(fields.size(), 2);
    QCOMPARE(fields[0].toInt(), static_cast<int>(ServiceOutcome::Reset));
    QVERIFY(fields[1].toLongLong() < static_cast<qint64>(reply.size()));
}

void TestServiceLimits::replyCutByAStopIsNoAnswer()
{
    // Clients read a 1 MiB setting, and one writes a counter, over and over while the
    // service is stopped: whatever reads as answered is whole, and the last write the
    // service acknowledged is stored.
    ServiceTestUtil::TempDir dir;
    const QString db = QString::fromStdString(dir.file("service.db"));
    const QString path = QString::fromStdString(uniqueSocketPath("stop"));
    const QStringList arguments = {QStringLiteral("--db"), db, QStringLiteral("--socket"), path};
    auto service = std::make_unique<Program>(QStringLiteral(ORV_SERVICE_BIN), arguments);
    QVERIFY(service->started());
    QVERIFY(waitUntilAnswering(path));
    const QByteArray big(1024 * 1024, 'b');
    const LocalExchange::Result stored =
        LocalExchange::run(path, "PUT:SETTING:big:10:" + big, 30000);
    QCOMPARE(stored.reply, QByteArray("OK"));

    // Long enough that no exchange runs out of time before the stop: each one the service
    // took is either answered or cut by the stop.
    const int WaitMs = 30000;
    std::atomic<bool> stopped{false};
    std::atomic<int> exchanges{0};
    std::atomic<int> falseAnswers{0};
    std::atomic<int> lastAcknowledged{0};
    std::vector<std::unique_ptr<QThread>> clients;
    for (int i = 0; i < 4; ++i)
        clients.emplace_back(QThread::create([&] {
            while (!stopped) {
                const LocalExchange::Result result =
                    LocalExchange::run(path, "GET:SETTING:big", WaitMs);
                if (result.outcome == ServiceOutcome::Answered && result.reply != "10:" + big)
                    ++falseAnswers;
                ++exchanges;
            }
        }));
    clients.emplace_back(QThread::create([&] {
        for (int n = 1; !stopped; ++n) {
            const LocalExchange::Result result =
                LocalExchange::run(path, "PUT:SETTING:counter:10:" + QByteArray::number(n), WaitMs);
            if (result.outcome == ServiceOutcome::Answered && result.reply == "OK")
                lastAcknowledged = n;
            else if (result.outcome == ServiceOutcome::Answered)
                ++falseAnswers;
            ++exchanges;
        }
    }));
    for (const auto &client : clients)
        client->start();
    QTRY_VERIFY_WITH_TIMEOUT(exchanges >= 40, 60000);

    QCOMPARE(service->stop(), 0);
    stopped = true;
    for (const auto &client : clients)
        QVERIFY(client->wait(60000));
    QCOMPARE(falseAnswers.load(), 0);

    service = std::make_unique<Program>(QStringLiteral(ORV_SERVICE_BIN), arguments);
    QVERIFY(waitUntilAnswering(path));
    // The write under way at the stop is finished and acknowledged, or never made.
    const int counter = LocalExchange::run(path, "GET:SETTING:counter").reply.mid(3).toInt();
    QVERIFY2(counter == lastAcknowledged, qPrintable(QStringLiteral("stored %1, acknowledged %2")
                                                         .arg(counter)
                                                         .arg(lastAcknowledged.load())));
}

void TestServiceLimits::floodPastTheLimitKeepsNobodyFromAnAnswer()
{
    // A service that holds 16 connections, and 200 clients that connect and say nothing
    // (or half a request): the application's request is answered at once all the same.
    LogLines lines;
    ServiceServer::Options options;
    options.path = uniqueSocketPath("flood");
    options.maxConnections = 16;
    options.ioTimeoutMs = 60000; // no idle client runs out of time during the test
    options.log = lines.logger();
    ServiceServer server([](const std::string &) { return std::string("OK"); }, options);
    QVERIFY(server.start(nullptr));

    struct Flooder
    {
        int fd;
        bool sent;
    };
    std::vector<Flooder> flood;
    for (int i = 0; i < 200; ++i) {
        const std::string part = i % 2 ? "GET:SETT" : "";
        flood.push_back({connectWithoutWaiting(options.path, part), !part.empty()});
    }

    const LocalExchange::Result result =
        LocalExchange::run(QString::fromStdString(options.path), "GET:FILETRACING");
    QCOMPARE(result.outcome, ServiceOutcome::Answered);
    QCOMPARE(result.reply, QByteArray("OK"));

    // Those dropped to make room: a reset for each that had sent part of its request.
    int held = 0;
    for (const Flooder &flooder : flood) {
        QVERIFY(flooder.fd >= 0);
        char byte;
        const ssize_t n = recv(flooder.fd, &byte, 1, MSG_DONTWAIT);
        if (n < 0 && errno == EAGAIN)
            ++held;
        else if (flooder.sent)
            QVERIFY(n < 0 && errno == ECONNRESET);
        close(flooder.fd);
    }
    QVERIFY(held <= 16);
    QCOMPARE(lines.count("connections, as many as it may"), 1);
}

void TestServiceLimits::unreadRepliesTakeNoPlaceNorMemoryPastTheirBudget_data()
{
    QTest::addColumn<int>("maxConnections");
    QTest::addColumn<int>("budgetMiB");

    // More of them than the service holds: each newcomer takes the place of the reply that
    // has been taken the least for the longest.
    QTest::newRow("places") << 16 << 64;
    // Their replies past their budget: the one taken the least for the longest goes.
    QTest::newRow("memory") << 1024 << 4;
}

void TestServiceLimits::unreadRepliesTakeNoPlaceNorMemoryPastTheirBudget()
{
    // 40 clients ask for a 2 MiB reply and never read it (more than a socket takes at once,
    // so the service holds the rest): the application's request is answered at once all
    // the same, and the replies the service still holds fit their budget.
    QFETCH(int, maxConnections);
    QFETCH(int, budgetMiB);
    const std::string big(2 * 1024 * 1024, 'b');
    LogLines lines;
    ServiceServer::Options options;
    options.path = uniqueSocketPath("unread");
    options.maxConnections = size_t(maxConnections);
    options.pendingReplyBudget = size_t(budgetMiB) * 1024 * 1024;
    options.ioTimeoutMs = 60000; // nobody runs out of time during the test
    options.log = lines.logger();
    ServiceServer server(
        [&big](const std::string &request) { return request == "big" ? big : std::string("OK"); },
        options);
    QVERIFY(server.start(nullptr));

    std::vector<int> readers;
    for (int i = 0; i < 40; ++i) {
        const int fd = connectWithoutWaiting(options.path, "big");
        QVERIFY(fd >= 0);
        shutdown(fd, SHUT_WR);
        readers.push_back(fd);
    }
    // Each was taken: its reply began, or it was let go to make room.
    QVERIFY2(waitUntilEachReadable(readers, 60000), "clients left waiting to be taken");

    const LocalExchange::Result result =
        LocalExchange::run(QString::fromStdString(options.path), "GET:FILETRACING");
    QCOMPARE(result.outcome, ServiceOutcome::Answered);
    QCOMPARE(result.reply, QByteArray("OK"));

    // A reply a worker is still handing back is counted once it is back; so wait until
    // those held fit, however long the service takes to get to them.
    const size_t fit = std::min(options.maxConnections, options.pendingReplyBudget / big.size());
    const bool fitted = waitUntilLetGo(readers, readers.size() - fit, 60000);
    size_t held = 0;
    for (const int fd : readers) {
        held += !letGo(fd);
        close(fd);
    }
    QVERIFY2(
        fitted,
        qPrintable(QStringLiteral("%1 replies of 2 MiB held, room for %2").arg(held).arg(fit)));
}

void TestServiceLimits::bothSocketsAnswerAtASmallDescriptorLimit()
{
    // The whole service within 32 descriptors, and 300 clients that say nothing on its
    // control socket: the applications' socket and the control socket both answer.
    ServiceTestUtil::TempDir dir;
    const QString path = QString::fromStdString(uniqueSocketPath("fds"));
    const std::string control = uniqueSocketPath("fdsim");
    Program service(QStringLiteral("prlimit"),
                    {QStringLiteral("--nofile=32:32"), QStringLiteral(ORV_SERVICE_BIN),
                     QStringLiteral("--db"), QString::fromStdString(dir.file("service.db")),
                     QStringLiteral("--socket"), path, QStringLiteral("--sim-socket"),
                     QString::fromStdString(control)});
    QVERIFY(service.started());
    QVERIFY2(waitUntilAnswering(path), qPrintable(service.output()));

    std::vector<int> silent;
    for (int i = 0; i < 300; ++i) {
        silent.push_back(connectWithoutWaiting(control));
        QVERIFY(silent.back() >= 0);
    }
    // The control socket has gone through them: it holds no more than its 64 of them.
    QVERIFY(waitUntilLetGo(silent, 300 - 64, 60000));

    const LocalExchange::Result answer = LocalExchange::run(path, "GET:FILETRACING");
    QCOMPARE(answer.outcome, ServiceOutcome::Answered);
    QCOMPARE(answer.reply, QByteArray("NO"));
    const LocalExchange::Result devices =
        LocalExchange::run(QString::fromStdString(control), "devices");
    QCOMPARE(devices.outcome, ServiceOutcome::Answered);
    QVERIFY2(!devices.reply.isEmpty() && !devices.reply.startsWith("ERROR"),
             devices.reply.constData());
    for (const int fd : silent)
        close(fd);
}

void TestServiceLimits::clientServedBesideOneProcessHoldingManyConnections_data()
{
    QTest::addColumn<QString>("mode");
    // Each asks for a 1 MiB setting and never reads it.
    QTest::newRow("never reading") << QStringLiteral("hold");
    // Each sends a byte every 200 ms and never ends; the client is slow to send its request
    // after its connect (the applications' client checks the service's credentials then).
    QTest::newRow("trickling") << QStringLiteral("trickle");
}

void TestServiceLimits::clientServedBesideOneProcessHoldingManyConnections()
{
    // One process holds 1,100 connections, more than the service holds, opening another
    // whenever one is let go: the applications' client is answered within its time all the
    // same, each time.
    QFETCH(QString, mode);
    ServiceTestUtil::TempDir dir;
    const QString path = QString::fromStdString(uniqueSocketPath("peers"));
    Program service(QStringLiteral(ORV_SERVICE_BIN),
                    {QStringLiteral("--db"), QString::fromStdString(dir.file("service.db")),
                     QStringLiteral("--socket"), path});
    QVERIFY(service.started());
    QVERIFY2(waitUntilAnswering(path), qPrintable(service.output()));
    QCOMPARE(
        LocalExchange::run(path, "PUT:SETTING:big:10:" + QByteArray(1024 * 1024, 'b'), 30000).reply,
        QByteArray("OK"));
    QCOMPARE(LocalExchange::run(path, "PUT:SETTING:language:10:de").reply, QByteArray("OK"));

    Program flood(QStringLiteral(ORV_TEST_FLOOD_BIN),
                  {path, QStringLiteral("1100"), mode, QStringLiteral("GET:SETTING:big")});
    QVERIFY(flood.waitForOutput(QStringLiteral("ready"), 60000));
    // The service is at its limit: it lets go of the flood's connections to make room.
    QVERIFY2(waitUntilFloodLetGo(flood, 200), qPrintable(service.output()));

    for (int i = 0; i < 4; ++i) {
        if (mode == QLatin1String("hold")) {
            const LocalExchange::Result result = LocalExchange::run(path, "GET:SETTING:language");
            QCOMPARE(result.outcome, ServiceOutcome::Answered);
            QCOMPARE(result.reply, QByteArray("10:de"));
            continue;
        }
        const int fd = ServiceTestUtil::connectWithoutEnding(path.toStdString());
        QVERIFY(fd >= 0);
        // Silent while the service makes room for a hundred newcomers.
        QVERIFY(waitUntilFloodLetGo(flood, floodLetGo(flood) + 100));
        const QByteArray request("GET:SETTING:language");
        QByteArray reply;
        const bool sent =
            send(fd, request.constData(), request.size(), MSG_NOSIGNAL) == request.size();
        shutdown(fd, SHUT_WR);
        const bool answered = sent && readReply(fd, &reply, 1000);
        close(fd);
        QVERIFY2(answered, "the client was let go, or not answered within its 1000 ms");
        QCOMPARE(reply, QByteArray("10:de"));
    }
}

void TestServiceLimits::steadyReaderKeepsItsReplyBesideThoseThatTakeNothing()
{
    // 100 clients ask for 1 MiB and never read it, asking again whenever they are let go: more
    // than the replies' budget holds. Beside them one reads a 2 MiB reply 16 KiB every 10 ms:
    // it takes its reply whole, while those that take nothing make the room.
    const std::string big(1024 * 1024, 'b');
    const std::string steady(2 * 1024 * 1024, 's');
    ServiceServer::Options options;
    options.path = uniqueSocketPath("steady");
    options.ioTimeoutMs = 60000; // nobody runs out of time during the test
    options.log = [](const std::string &) {};
    ServiceServer server(
        [&](const std::string &request) { return request == "steady" ? steady : big; }, options);
    QVERIFY(server.start(nullptr));

    auto ask = [&options](const std::string &request) {
        const int fd = connectWithoutWaiting(options.path, request);
        if (fd >= 0)
            shutdown(fd, SHUT_WR);
        return fd;
    };
    std::vector<pollfd> idle;
    for (int i = 0; i < 100; ++i) {
        idle.push_back({ask("big"), 0, 0});
        QVERIFY(idle.back().fd >= 0);
    }
    std::atomic<bool> done{false};
    std::atomic<int> letGo{0};
    std::unique_ptr<QThread> churn(QThread::create([&] {
        while (!done) {
            if (poll(idle.data(), idle.size(), 50) <= 0)
                continue;
            for (pollfd &entry : idle)
                if (entry.revents & (POLLHUP | POLLERR)) {
                    close(entry.fd);
                    entry.fd = ask("big");
                    ++letGo;
                }
        }
    }));
    churn->start();
    // The budget is at work.
    QTRY_VERIFY_WITH_TIMEOUT(letGo >= 50, 60000);

    const int reader = ask("steady");
    QVERIFY(reader >= 0);
    size_t received = 0;
    bool whole = false;
    char chunk[16 * 1024];
    for (;;) {
        pollfd state = {reader, POLLIN, 0};
        if (poll(&state, 1, 60000) <= 0)
            break;
        const ssize_t n = recv(reader, chunk, sizeof(chunk), 0);
        if (n <= 0) {
            whole = n == 0;
            break;
        }
        received += size_t(n);
        poll(nullptr, 0, 10); // the reader's own pace
    }
    close(reader);
    done = true;
    churn->wait();
    for (const pollfd &entry : idle)
        close(entry.fd);
    QVERIFY2(whole && received == steady.size(),
             qPrintable(QStringLiteral("reset after %1 bytes").arg(received)));
}

void TestServiceLimits::limitLineSaidOncePerInterval()
{
    // The whole service within 24 descriptors and a flood at its socket that never stops:
    // each line that says it is at its limit comes at most once in 5 s (the one at the end of
    // an interval says how many more came), however often the service lets go of all it held.
    QElapsedTimer elapsed; // from before the service's start: never less than it ran
    elapsed.start();
    ServiceTestUtil::TempDir dir;
    const QString path = QString::fromStdString(uniqueSocketPath("fds24"));
    Program service(QStringLiteral("prlimit"),
                    {QStringLiteral("--nofile=24:24"), QStringLiteral(ORV_SERVICE_BIN),
                     QStringLiteral("--db"), QString::fromStdString(dir.file("service.db")),
                     QStringLiteral("--socket"), path});
    QVERIFY(service.started());
    QVERIFY2(waitUntilAnswering(path), qPrintable(service.output()));
    Program flood(QStringLiteral(ORV_TEST_FLOOD_BIN),
                  {path, QStringLiteral("50"), QStringLiteral("hold"),
                   QStringLiteral("GET:SETTING:language")});
    QVERIFY(flood.waitForOutput(QStringLiteral("ready"), 60000));
    // An interval has ended.
    QVERIFY2(service.waitForOutput(QStringLiteral("more like it in 5 s"), 60000),
             qPrintable(service.output()));
    const QStringList lines = service.output().split(QLatin1Char('\n'));
    const qint64 intervals = elapsed.elapsed() / 5000 + 1;
    for (const QString &text :
         {QStringLiteral("each with its request in"), QStringLiteral("takes the place of"),
          QStringLiteral("cannot take more clients")}) {
        const qint64 said = std::count_if(lines.begin(), lines.end(),
                                          [&](const QString &line) { return line.contains(text); });
        QVERIFY2(said <= intervals, qPrintable(QStringLiteral("\"%1\" said %2 times in %3 ms")
                                                   .arg(text)
                                                   .arg(said)
                                                   .arg(elapsed.elapsed())));
    }
}

void TestServiceLimits::changeUnderWayAtAStopIsAnsweredWhenMade_data()
{
    QTest::addColumn<QByteArray>("change");
    QTest::addColumn<QByteArray>("read");
    QTest::addColumn<QByteArray>("stored");
    QTest::newRow("setting") << QByteArray("PUT:SETTING:language:10:fr")
                             << QByteArray("GET:SETTING:language") << QByteArray("10:fr");
    QTest::newRow("rights") << QByteArray("PUT:RIGHTS:1\t0\t0\t\t10\t0\t\t1\n")
                            << QByteArray("GET:RIGHTS:") << QByteArray("1\t0\t0\t\t10\t0\t\t1\n");
}

void TestServiceLimits::changeUnderWayAtAStopIsAnsweredWhenMade()
{
    // Another process holds the database's write lock while a change waits for it; the service
    // is told to stop, then the lock is let go. The change is made and answered, never one
    // without the other.
    QFETCH(QByteArray, change);
    QFETCH(QByteArray, read);
    QFETCH(QByteArray, stored);
    ServiceTestUtil::TempDir dir;
    const std::string db = dir.file("service.db");
    const QString path = QString::fromStdString(uniqueSocketPath("stopheld"));
    const QStringList arguments = {QStringLiteral("--db"), QString::fromStdString(db),
                                   QStringLiteral("--socket"), path};
    auto service = std::make_unique<Program>(QStringLiteral(ORV_SERVICE_BIN), arguments);
    QVERIFY(service->started());
    QVERIFY2(waitUntilAnswering(path), qPrintable(service->output()));

    sqlite3 *holder = nullptr;
    QCOMPARE(sqlite3_open(db.c_str(), &holder), SQLITE_OK);
    sqlite3_busy_timeout(holder, 30000);
    QCOMPARE(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    const int fd = ServiceTestUtil::connectWithoutEnding(path.toStdString(), change.toStdString());
    QVERIFY(fd >= 0);
    shutdown(fd, SHUT_WR);
    // A request of the same client after it is answered only once a worker has the change
    // (its requests are taken in order), and needs no database.
    QVERIFY(LocalExchange::run(path, "NOPE").reply.startsWith("ERROR"));
    service->terminate();
    QVERIFY(service->waitForOutput(QStringLiteral("stopping ("), 30000));
    QCOMPARE(sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(holder);

    QByteArray reply;
    const bool answered = readReply(fd, &reply, 60000);
    close(fd);
    QVERIFY(service->waitForExit(60000));
    service = std::make_unique<Program>(QStringLiteral(ORV_SERVICE_BIN), arguments);
    QVERIFY2(waitUntilAnswering(path), qPrintable(service->output()));
    const bool made = LocalExchange::run(path, read).reply == stored;
    QVERIFY2(answered, "the change under way was reset");
    QVERIFY2(made == (reply == "OK"), qPrintable(QStringLiteral("made: %1, answered: %2 '%3'")
                                                     .arg(made)
                                                     .arg(answered)
                                                     .arg(QString::fromUtf8(reply))));
}

QTEST_GUILESS_MAIN(TestServiceLimits)
#include "tst_ServiceLimits.moc"
