#include "LocalExchange.h"

#include "PeerCredentials.h"

#include <QDebug>

#include <sys/socket.h>

namespace {

void takeError(const QLocalSocket &socket, LocalExchange::Result *result)
{
    result->errorKind = socket.error();
    result->errorText = socket.errorString();
}

} // namespace

LocalExchange::Result LocalExchange::run(const QString &path, const QByteArray &request,
                                         int waitMs)
{
    Result result;
    QLocalSocket socket;

    socket.connectToServer(path, QIODevice::ReadWrite);
    if (!socket.waitForConnected(waitMs)) {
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
        if (!socket.waitForBytesWritten(waitMs)) {
            result.outcome = ServiceOutcome::WriteFailed;
            takeError(socket, &result);
            return result;
        }
    }

    // End of input tells the peer the request is complete.
    ::shutdown(static_cast<int>(socket.socketDescriptor()), SHUT_WR);

    // Replies (a large rights list, a log window) arrive in several parts: read to the end.
    for (;;) {
        result.reply += socket.readAll();
        if (socket.state() != QLocalSocket::ConnectedState) {
            result.reply += socket.readAll();
            result.outcome = ServiceOutcome::Answered;
            return result;
        }
        if (!socket.waitForReadyRead(waitMs)) {
            result.reply += socket.readAll();
            if (socket.state() != QLocalSocket::ConnectedState ||
                socket.error() == QLocalSocket::PeerClosedError) {
                result.outcome = ServiceOutcome::Answered;
                return result;
            }
            takeError(socket, &result);
            result.outcome =
                result.reply.isEmpty() ? ServiceOutcome::NoResponse : ServiceOutcome::Incomplete;
            return result;
        }
    }
}

bool LocalExchange::logFailure(const Result &result, const QString &path, const QString *request)
{
    switch (result.outcome) {
    case ServiceOutcome::Answered:
    case ServiceOutcome::Incomplete:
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
        qDebug() << "no response from server " << path << "\nerr code: " << result.errorKind
                 << "\nerr msg: " << result.errorText;
        break;
    }
    return true;
}
