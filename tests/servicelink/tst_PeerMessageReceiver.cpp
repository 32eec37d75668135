// The receiving rule shared by our local servers, and their recovery from stale files.
#include "ForeignPeer.h"
#include "LocalSockets.h"
#include "LogCapture.h"
#include "PeerMessageReceiver.h"
#include "ServiceClient.h"
#include "TestPeer.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

} // namespace

// Each test gets its own directory, so socket paths never clash between tests.
class TestPeerMessageReceiver : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void readsOneMessage_data();
    void readsOneMessage();
    void dropsMessagesFromOtherUsers();
    void replacesStaleSocketFile();
    void neverRemovesAFileThatAnswers();
    void leavesOtherFilesAlone();

private:
    QTemporaryDir *m_dir = nullptr;
    QString m_path;
};

void TestPeerMessageReceiver::init()
{
    // The directory is created per test and removed in cleanup, together with anything bound
    // inside it.
    m_dir = new QTemporaryDir;
    m_path = m_dir->filePath(QStringLiteral("server"));
}

void TestPeerMessageReceiver::cleanup()
{
    delete m_dir;
    m_dir = nullptr;
}

void TestPeerMessageReceiver::readsOneMessage_data()
{
    // Columns are the bytes the client sends, whether it disconnects afterwards, whether receive
    // should succeed, and the log line expected.
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<bool>("closeAfterSending");
    QTest::addColumn<bool>("received");
    QTest::addColumn<QString>("line");

    QTest::newRow("message") << QByteArray("kvt_device_changed:1:0") << true << true
                             << "received message '";
    // The bytes are UTF-8, and the message must match QString::fromUtf8 of them.
    QTest::newRow("non-ASCII") << QByteArray("language:h\xc3\xbc") << true << true << "received message '";
    QTest::newRow("closed without a message") << QByteArray() << true << false << "nothing to read from service ";
    // The client stays connected and sends nothing, so receive has to stop waiting by itself.
    QTest::newRow("silent for too long") << QByteArray() << false << false << "nothing to read from service ";
}

void TestPeerMessageReceiver::readsOneMessage()
{
    QFETCH(QByteArray, sent);
    QFETCH(bool, closeAfterSending);
    QFETCH(bool, received);
    QFETCH(QString, line);

    QLocalServer server;
    QVERIFY(PeerMessageReceiver::listen(&server, m_path));

    QLocalSocket client;
    // The client connects, writes and maybe disconnects before the server accepts. receive
    // therefore finds everything already queued.
    client.connectToServer(m_path);
    QVERIFY(client.waitForConnected(30000));
    if (!sent.isEmpty()) {
        client.write(sent);
        QVERIFY(client.waitForBytesWritten(30000));
    }
    if (closeAfterSending)
        client.disconnectFromServer();
    // receive works on a pending connection, so one must be queued before it is called.
    QVERIFY(server.waitForNewConnection(30000));

    LogCapture log;
    QString message;
    QCOMPARE(PeerMessageReceiver::receive(&server, &message), received);
    if (received)
        QCOMPARE(message, QString::fromUtf8(sent));
    QVERIFY2(log.contains(line), qPrintable(log.joined()));
    // A second call with no pending connection returns false.
    QVERIFY(!PeerMessageReceiver::receive(&server, &message)); // nothing pending: nothing happens
}

void TestPeerMessageReceiver::dropsMessagesFromOtherUsers()
{
    if (!ForeignPeer::canRunAsOtherUser())
        QSKIP("needs root to connect as another user");
    // 0755 lets the other user reach the socket inside the temporary directory.
    QVERIFY(chmod(QFile::encodeName(m_dir->path()).constData(), 0755) == 0);

    QLocalServer server;
    // World access on the socket file itself, so only the receiver's own check can turn the peer
    // away.
    server.setSocketOptions(QLocalServer::WorldAccessOption);
    QVERIFY(PeerMessageReceiver::listen(&server, m_path));

    const pid_t child = ForeignPeer::sendAs(ForeignPeer::NobodyUid, m_path.toStdString(),
                                            "kvt_device_changed:1:0");
    QVERIFY(server.waitForNewConnection(30000));
    LogCapture log;
    QString message;
    // The message is left empty, and its text never reaches the log.
    QVERIFY(!PeerMessageReceiver::receive(&server, &message));
    QVERIFY(message.isEmpty());
    QVERIFY2(log.contains(QStringLiteral("dropping message from untrusted peer")), qPrintable(log.joined()));
    QVERIFY(!log.contains(QStringLiteral("kvt_device_changed")));
    ForeignPeer::exitStatus(child); // it may have been cut off before it wrote: either way nothing got through
}

void TestPeerMessageReceiver::replacesStaleSocketFile()
{
    // Leaves a socket file at the path with nothing listening on it.
    QVERIFY(leaveStaleSocket(m_path));
    LogCapture log;
    QLocalServer server;
    QVERIFY(PeerMessageReceiver::listen(&server, m_path));
    QVERIFY(log.contains(QStringLiteral("removed stale socket file ")));

    // A request from a client proves the new server is really bound at the reused path.
    ServiceClient::forPath(m_path).sendRequest(QStringLiteral("activate"));
    // The connection may already be queued before the wait starts, so both cases pass.
    QVERIFY(server.hasPendingConnections() || server.waitForNewConnection(30000));
}

void TestPeerMessageReceiver::neverRemovesAFileThatAnswers()
{
    // A live peer answers on the path, so the path is in use rather than stale.
    TestPeer live(m_path.toStdString());
    live.setDefaultReply(TestPeer::Reply::text("still here"));
    QVERIFY(live.start());

    QLocalServer server;
    // listen fails and keeps the file, and the peer still answers afterwards.
    QVERIFY(!PeerMessageReceiver::listen(&server, m_path));
    QVERIFY(QFile::exists(m_path));

    QCOMPARE(ServiceClient::forPath(m_path).sendRequest(QStringLiteral("ping")), QStringLiteral("still here"));
}

void TestPeerMessageReceiver::leavesOtherFilesAlone()
{
    // A regular file, not a socket, sits at the path.
    QFile file(m_path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a socket");
    file.close();

    QLocalServer server;
    QVERIFY(!PeerMessageReceiver::listen(&server, m_path));
    QVERIFY(file.exists());
    // 12 is the length of "not a socket", so the file's contents were left as written.
    QCOMPARE(file.size(), qint64(12));
}

QTEST_GUILESS_MAIN(TestPeerMessageReceiver)
#include "tst_PeerMessageReceiver.moc"
