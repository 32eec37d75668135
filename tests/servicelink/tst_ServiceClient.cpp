// The one-request-per-connection exchange, against a scripted peer on a private path.
#include "ConsoleUser.h"
#include "ForeignPeer.h"
#include "LogCapture.h"
#include "ServiceClient.h"
#include "TestPeer.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

// Registers ServiceOutcome with the meta-type system so it can be a test column and be read by
// QFETCH.
Q_DECLARE_METATYPE(ServiceOutcome)

class TestServiceClient : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void socketPaths_data();
    void socketPaths();
    void sendsExactBytesAndReadsToTheEnd_data();
    void sendsExactBytesAndReadsToTheEnd();
    void failuresGiveEmptyReplyAndTheirLine_data();
    void failuresGiveEmptyReplyAndTheirLine();
    void replyCutShortIsAFailure();
    void tricklingPeerEndsAtTheWait();
    void nobodyListening();
    void refusesListenerOfAnotherUser();

private:
    QTemporaryDir *m_dir = nullptr;
    TestPeer *m_peer = nullptr;
    QString m_path;
};

void TestServiceClient::init()
{
    // Each test gets a fresh directory and a started peer at its "peer" path, which the exchange
    // tests connect to.
    m_dir = new QTemporaryDir;
    m_path = m_dir->filePath(QStringLiteral("peer"));
    m_peer = new TestPeer(m_path.toStdString());
    QVERIFY(m_peer->start());
}

void TestServiceClient::cleanup()
{
    // The peer is deleted before the directory that holds its socket.
    delete m_peer;
    m_peer = nullptr;
    delete m_dir;
    m_dir = nullptr;
}

void TestServiceClient::socketPaths_data()
{
    int uid = -1;
    // Only the uid is wanted from the console user.
    getConsoleUser(nullptr, &uid, nullptr);
    // The uid is printed as unsigned and appended to the per-user paths.
    const QString id = QString::number(static_cast<unsigned int>(uid));

    QTest::addColumn<QString>("peer");
    QTest::addColumn<QString>("path");
    QTest::newRow("service") << "service" << "/tmp/orv-zc239fd3";
    QTest::newRow("settings-console") << "settings-console" << "/tmp/orv-zc23.s" + id;
    QTest::newRow("notifier") << "notifier" << "/tmp/orv-zc23.n" + id;
    // "Service" differs from "service" only in case, and it falls back to the notifier path like
    // any other name.
    QTest::newRow("any other name") << "Service" << "/tmp/orv-zc23.n" + id;
}

void TestServiceClient::socketPaths()
{
    QFETCH(QString, peer);
    QFETCH(QString, path);
    QCOMPARE(ServiceClient::socketPath(peer), path);
    // The path stored by a client built from a wide string must match the one from socketPath.
    QCOMPARE(ServiceClient(peer.toStdWString()).path(), path);
}

void TestServiceClient::sendsExactBytesAndReadsToTheEnd_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<QStringList>("parts");
    QTest::addColumn<int>("gapMs");

    // Each row gives the request, the parts of the reply in order, and the pause between parts.
    QTest::newRow("simple") << "GET:LISTALL" << QStringList{"OK"} << 0;
    QTest::newRow("non-ASCII both ways") << "PUT:DESCRIPTION:3:Stick für Ärzte"
                                         << QStringList{"Ünïcødé ✓"} << 0;
    // Gaps of 200 ms between three parts: the client must keep reading until the peer closes.
    QTest::newRow("reply in three parts") << "GET:RIGHTS:" << QStringList{"1\t0", "\t0\t\t0", "\t0\t\t1\n"}
                                          << 200;
    const QString big(3 * 1024 * 1024, QLatin1Char('x'));
    // Two parts of 3 MiB each make a reply of 6 MiB.
    QTest::newRow("reply of several MB") << "GET:LOG:FILTER:0:35:" << QStringList{big, big} << 50;
}

void TestServiceClient::sendsExactBytesAndReadsToTheEnd()
{
    QFETCH(QString, request);
    QFETCH(QStringList, parts);
    QFETCH(int, gapMs);

    std::vector<std::string> bytes;
    for (const QString &part : parts)
        bytes.push_back(part.toUtf8().toStdString());
    m_peer->queueReply(TestPeer::Reply::inParts(bytes, gapMs));

    LogCapture log;
    // Starts at ConnectFailed, so the Answered checked below has to be written by sendRequest.
    ServiceOutcome outcome = ServiceOutcome::ConnectFailed;
    const QString reply = ServiceClient::forPath(m_path).sendRequest(request, &outcome);

    // The lengths are compared with QCOMPARE so a mismatch reports them. The content is checked
    // with QVERIFY, which does not print the multi-megabyte strings.
    QCOMPARE(reply.size(), parts.join(QString()).size());
    QVERIFY(reply == parts.join(QString()));
    QCOMPARE(outcome, ServiceOutcome::Answered);
    const auto requests = m_peer->requests();
    QCOMPARE(requests.size(), size_t(1));
    // The bytes the peer received must equal the UTF-8 of the request exactly.
    QCOMPARE(QByteArray::fromStdString(requests[0].bytes), request.toUtf8());
    QVERIFY2(requests[0].sawEndOfInput, "the sending side must be shut down");
    QVERIFY(log.contains(QStringLiteral("got response '")));
}

void TestServiceClient::failuresGiveEmptyReplyAndTheirLine_data()
{
    // Rows set how the peer behaves, its delay, how many request bytes it reads, the expected
    // outcome and the log line.
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<int>("readLimit");
    QTest::addColumn<ServiceOutcome>("outcome");
    QTest::addColumn<QString>("line");

    // The outcomes also show that no wait outlasts its 1000 ms: a client that waited for the
    // silent peer would see its close after 3 s, or the late answer after 1.6 s.
    QTest::newRow("never answers") << int(TestPeer::Reply::Silent) << 0 << 0
                                   << ServiceOutcome::NoResponse << "no response from server ";
    QTest::newRow("answers too late") << int(TestPeer::Reply::Answer) << 1600 << 0
                                      << ServiceOutcome::NoResponse << "no response from server ";
    // A close with no bytes counts as an answer, though an empty one.
    QTest::newRow("closes without answering")
        << int(TestPeer::Reply::CloseAtOnce) << 0 << 0 << ServiceOutcome::Answered
        << "empty response from server ";
    // A peer that dies with part of the request unread has not answered, not even "nothing".
    QTest::newRow("closes mid-request") << int(TestPeer::Reply::CloseAtOnce) << 0 << 4
                                        << ServiceOutcome::Reset << "no response from server ";
    QTest::newRow("takes one byte and closes")
        << int(TestPeer::Reply::CloseAtOnce) << 0 << 1 << ServiceOutcome::Reset
        << "no response from server ";
}

void TestServiceClient::failuresGiveEmptyReplyAndTheirLine()
{
    QFETCH(int, mode);
    QFETCH(int, delayMs);
    QFETCH(int, readLimit);
    QFETCH(ServiceOutcome, outcome);
    QFETCH(QString, line);

    // Each row replaces the mode and delay of a reply whose text is "late".
    TestPeer::Reply reply = TestPeer::Reply::text("late");
    reply.mode = static_cast<TestPeer::Reply::Mode>(mode);
    reply.delayMs = delayMs;
    m_peer->queueReply(reply);
    m_peer->setReadLimit(static_cast<size_t>(readLimit));

    LogCapture log;
    ServiceOutcome got = ServiceOutcome::Answered;
    const QString text = ServiceClient::forPath(m_path).sendRequest(QStringLiteral("GET:FILETRACING"), &got);

    // Every row, including the empty answer, gives an empty text.
    QVERIFY(text.isEmpty());
    QCOMPARE(got, outcome);
    // isAnswered must be true exactly when the outcome is Answered.
    QCOMPARE(isAnswered(got), outcome == ServiceOutcome::Answered);
    QVERIFY2(log.contains(line), qPrintable(log.joined()));
    // The log line must carry the socket path, so the failing peer can be told apart.
    QVERIFY2(log.contains(m_path), "the line names the path");
}

void TestServiceClient::replyCutShortIsAFailure()
{
    // Half a reply, then silence past the wait: only the close says a reply is whole, so
    // the half is no answer (a caller would take half a device list for the whole).
    m_peer->queueReply(TestPeer::Reply::inParts({"first half", "second half"}, 1500));

    LogCapture log;
    ServiceOutcome outcome = ServiceOutcome::Answered;
    const QString text = ServiceClient::forPath(m_path).sendRequest(QStringLiteral("GET:RIGHTS:"), &outcome);
    QVERIFY2(text.isEmpty(), qPrintable(text));
    QCOMPARE(outcome, ServiceOutcome::Incomplete);
    QVERIFY(!isAnswered(outcome));
    QVERIFY2(log.contains(QStringLiteral("incomplete response from server ")), qPrintable(log.joined()));
    QVERIFY(!log.contains(QStringLiteral("got response '")));
}

void TestServiceClient::tricklingPeerEndsAtTheWait()
{
    // A byte every 0.9 s: each read alone would come in time, the whole reply takes 36 s.
    const int bytes = 40;
    // Forty one-byte parts with 900 ms between them.
    m_peer->queueReply(TestPeer::Reply::inParts(std::vector<std::string>(bytes, "x"), 900));

    // LocalExchange::run returns the outcome, the socket error kind and the raw bytes read.
    const LocalExchange::Result result =
        LocalExchange::run(m_path, QByteArrayLiteral("GET:LOG:FILTER:0:35:"));
    QVERIFY2(!isAnswered(result.outcome), "a reply still on its way was taken as whole");
    QVERIFY(result.outcome == ServiceOutcome::Incomplete ||
            result.outcome == ServiceOutcome::NoResponse);
    // A timeout error shows the client stopped on its own clock, not on a close from the peer.
    QCOMPARE(result.errorKind, QLocalSocket::SocketTimeoutError);
    // The peer was still sending when the client left.
    QVERIFY2(result.reply.size() < bytes, result.reply.constData());
    // The peer must have recorded the request before it is torn down.
    QVERIFY(m_peer->waitForRequests(1, 5000));
}

void TestServiceClient::nobodyListening()
{
    LogCapture log;
    ServiceOutcome outcome = ServiceOutcome::Answered;
    // No listener ever binds this path inside the private directory.
    const QString missing = m_dir->filePath(QStringLiteral("nobody"));
    QVERIFY(ServiceClient::forPath(missing).sendRequest(QStringLiteral("activate"), &outcome).isEmpty());
    QCOMPARE(outcome, ServiceOutcome::ConnectFailed);
    QVERIFY(log.contains(QStringLiteral("failed to connect to server ")));
    // The failure line must carry both an error code and the path it tried.
    QVERIFY(log.contains(QStringLiteral("err code: ")));
    QVERIFY(log.contains(missing));
}

void TestServiceClient::refusesListenerOfAnotherUser()
{
    if (!ForeignPeer::canRunAsOtherUser())
        QSKIP("needs root to run a listener as another user");

    QTemporaryDir shared;
    // 0777 lets the listener running as another user create its socket here.
    QVERIFY(chmod(QFile::encodeName(shared.path()).constData(), 0777) == 0);
    const QString path = shared.filePath(QStringLiteral("foreign"));
    // The foreign listener would answer "OK", so the empty reply below can only come from the
    // client refusing it.
    const pid_t child = ForeignPeer::listenAs(ForeignPeer::NobodyUid, path.toStdString(), "OK", 5000);
    QVERIFY(child > 0);

    LogCapture log;
    ServiceOutcome outcome = ServiceOutcome::Answered;
    const QString reply = ServiceClient::forPath(path).sendRequest(QStringLiteral("GET:SETTING:Hash"), &outcome);
    // The child is finished before any check, so a failed QVERIFY, which returns at once, cannot
    // leave it running.
    ForeignPeer::finish(child);

    QVERIFY(reply.isEmpty());
    // The refusal has its own outcome, apart from a connect failure or no response.
    QCOMPARE(outcome, ServiceOutcome::UntrustedPeer);
    QVERIFY2(log.contains(QStringLiteral("refusing untrusted server ")), qPrintable(log.joined()));
}

QTEST_GUILESS_MAIN(TestServiceClient)
#include "tst_ServiceClient.moc"
