/*
 * Two socket chores for tests. leaveStaleSocket binds a Unix socket at path without listening.
 * pushMessage sends one message over a fresh QLocalSocket connection, allowing 30 s each for
 * connecting and for writing.
 */
#include "LocalSockets.h"

#include <QFile>
#include <QLocalSocket>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

bool leaveStaleSocket(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    sockaddr_un address = {};
    if (size_t(native.size()) >= sizeof(address.sun_path))
        return false;
    ::unlink(native.constData());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()) + 1);
    // Closing leaves the file behind with nobody listening on it, so connections to it are
    // refused.
    const bool ok = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0;
    ::close(fd);
    return ok;
}

bool pushMessage(const QString &path, const QByteArray &message)
{
    QLocalSocket socket;
    socket.connectToServer(path, QIODevice::WriteOnly);
    if (!socket.waitForConnected(30000))
        return false;
    socket.write(message);
    const bool written = socket.waitForBytesWritten(30000);
    socket.disconnectFromServer();
    return written;
}
