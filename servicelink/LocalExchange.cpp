#include "LocalExchange.h"

#include "PeerCredentials.h"

#include <QDeadlineTimer>
#include <QDebug>

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace {

void takeError(const QLocalSocket &socket, LocalExchange::Result *result)
{
    result->errorKind = socket.error();
    result->errorText = socket.errorString();
}

// Until fd has something to read (data, end of input or an error); false when the deadline
// has passed.
bool waitReadable(int fd, const QDeadlineTimer &deadline)
{
    for (;;) {
        pollfd entry = {fd, POLLIN, 0};
        const int rc = ::poll(&entry, 1, static_cast<int>(deadline.remainingTime()));
        if (rc > 0)
            return true;
        if (rc == 0 || errno != EINTR)
            return false;
    }
}

} // namespace

LocalExchange::Result LocalExchange::run(const QString &path, const QByteArray &request,
                                         int waitMs)
{
    // One wait for the whole exchange: a peer that trickles its reply a byte at a time must
    // not hold the caller (often the application's main thread) any longer than a silent one.
    const QDeadlineTimer deadline(waitMs);
    const auto remaining = [&deadline] { return int(deadline.remainingTime()); };
    Result result;
    QLocalSocket socket;

    socket.connectToServer(path, QIODevice::ReadWrite);
    if (!socket.waitForConnected(remaining())) {
        result.outcome = ServiceOutcome::ConnectFailed;
        takeError(socket, &result);
        return result;
    }

    // The path sits in world-writable /tmp: whoever bound it first would get our request.
    if (!PeerCredentials::isTrustedPeer(static_cast<int>(socket.socketDescriptor()),
                                        &result.peerUid)) {
        result.outcome = ServiceOutcome::UntrustedPeer;
        return result;
    }

    if (socket.write(request) != request.size()) {
        result.outcome = ServiceOutcome::WriteFailed;
        takeError(socket, &result);
        return result;
    }
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(remaining())) {
            result.outcome = ServiceOutcome::WriteFailed;
            takeError(socket, &result);
            return result;
        }
    }

    // End of input tells the peer the request is complete.
    ::shutdown(static_cast<int>(socket.socketDescriptor()), SHUT_WR);

    // Replies (a large rights list, a log window) arrive in several parts: read to the end.
    // From the descriptor itself: the socket class reads a reset connection as an orderly
    // close, and a peer that died with part of our request unread would then pass for one
    // that answered with nothing.
    result.reply += socket.readAll();
    const int fd = static_cast<int>(socket.socketDescriptor());
    char buffer[64 * 1024];
    const auto timedOut = [&result] {
        result.errorKind = QLocalSocket::SocketTimeoutError;
        result.errorText = QStringLiteral("Socket operation timed out");
        result.outcome =
            result.reply.isEmpty() ? ServiceOutcome::NoResponse : ServiceOutcome::Incomplete;
        return result;
    };
    for (;;) {
        if (!waitReadable(fd, deadline))
            return timedOut();
        const ssize_t n = ::recv(fd, buffer, sizeof(buffer), MSG_DONTWAIT);
        if (n > 0) {
            result.reply.append(buffer, static_cast<qsizetype>(n));
            // A peer that never stops sending is always readable: the deadline still holds.
            if (deadline.hasExpired())
                return timedOut();
        } else if (n == 0) {
            result.outcome = ServiceOutcome::Answered;
            return result;
        } else if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
            result.errorKind = errno == ECONNRESET ? QLocalSocket::PeerClosedError
                                                   : QLocalSocket::UnknownSocketError;
            result.errorText = QString::fromLocal8Bit(std::strerror(errno));
            result.outcome = ServiceOutcome::Reset;
            return result;
        }
    }
}

bool LocalExchange::logFailure(const Result &result, const QString &path, const QString *request)
{
    switch (result.outcome) {
    case ServiceOutcome::Answered:
        return false;
    case ServiceOutcome::ConnectFailed:
        qDebug() << "failed to connect to server " << path << "\nerr code: " << result.errorKind
                 << "\nerr msg: " << result.errorText;
        break;
    case ServiceOutcome::UntrustedPeer:
        qDebug() << "refusing untrusted server " << path << "\npeer uid: " << result.peerUid;
        break;
    case ServiceOutcome::WriteFailed:
        if (request)
            qDebug() << "failed to write '" << *request << "' to server " << path
                     << "\nerr code: " << result.errorKind << "\nerr msg: " << result.errorText;
        else
            qDebug() << "failed to write to server " << path << "\nerr code: " << result.errorKind
                     << "\nerr msg: " << result.errorText;
        break;
    case ServiceOutcome::NoResponse:
    case ServiceOutcome::Reset:
        qDebug() << "no response from server " << path << "\nerr code: " << result.errorKind
                 << "\nerr msg: " << result.errorText;
        break;
    case ServiceOutcome::Incomplete:
        qDebug() << "incomplete response from server " << path << "\nerr code: "
                 << result.errorKind << "\nerr msg: " << result.errorText;
        break;
    }
    return true;
}
