/*
 * Listens on a local socket path and takes one pushed message per connection after checking the
 * peer's uid. listen() calls removeStaleSocket() only after an address-in-use failure, then tries
 * once more. receive() reads once, and every path through it ends by aborting and deleting the
 * connection, whether or not a message came.
 */
#include "PeerMessageReceiver.h"

#include "PeerCredentials.h"

#include <QDebug>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>

#include <sys/stat.h>
#include <unistd.h>

bool PeerMessageReceiver::removeStaleSocket(const QString &path)
{
    const QByteArray nativePath = QFile::encodeName(path);
    struct stat st = {};
    // lstat judges the path itself, so a symlink is never treated as a socket and never unlinked.
    if (lstat(nativePath.constData(), &st) != 0)
        return false;
    // Only our own socket files: anything else at the path is not ours to remove.
    if (!S_ISSOCK(st.st_mode) || st.st_uid != geteuid())
        return false;

    // A live listener accepts this probe, which proves the file is in use and must stay.
    QLocalSocket probe;
    probe.connectToServer(path, QIODevice::WriteOnly);
    if (probe.waitForConnected(ReadWaitMs)) {
        probe.abort();
        return false;
    }
    const QLocalSocket::LocalSocketError error = probe.error();
    // Only refused or not-found errors mean that nobody listens; a timeout or any other error
    // leaves the file in place.
    if (error != QLocalSocket::ConnectionRefusedError && error != QLocalSocket::ServerNotFoundError)
        return false;

    if (unlink(nativePath.constData()) != 0)
        return false;
    qDebug() << "removed stale socket file " << path;
    return true;
}

bool PeerMessageReceiver::listen(QLocalServer *server, const QString &path)
{
    if (server->listen(path))
        return true;
    // The retry happens just once, and only after the stale file was actually removed.
    if (server->serverError() == QAbstractSocket::AddressInUseError && removeStaleSocket(path))
        return server->listen(path);
    return false;
}

bool PeerMessageReceiver::receive(QLocalServer *server, QString *message)
{
    QLocalSocket *socket = server->nextPendingConnection();
    if (!socket)
        return false;

    const QString serverName = server->serverName();
    bool received = false;
    uid_t uid = static_cast<uid_t>(-1);
    if (!PeerCredentials::isTrustedPeer(static_cast<int>(socket->socketDescriptor()), &uid)) {
        qDebug() << "dropping message from untrusted peer on " << serverName << "\npeer uid: "
                 << uid;
    } else if (socket->bytesAvailable() > 0 || socket->waitForReadyRead(ReadWaitMs)) {
        const QByteArray data = socket->readAll();
        if (data.isEmpty()) {
            qDebug() << "empty message received from service " << serverName;
        } else {
            *message = QString::fromUtf8(data);
            qDebug() << "received message '" << *message << "'from service " << serverName;
            received = true;
        }
    } else {
        qDebug() << "nothing to read from service " << serverName << "\nerr code: "
                 << socket->error() << "\nerr msg: " << socket->errorString();
    }

    // abort() drops any unread bytes and closes at once; the server is the socket's parent, and
    // deleting it here frees it now instead of when the server goes.
    socket->abort();
    delete socket;
    return received;
}
