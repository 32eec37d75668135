#pragma once

#include <QByteArray>
#include <QLocalSocket>
#include <QString>

#include <sys/types.h>

// How one request/reply exchange with a local peer ended.
enum class ServiceOutcome {
    Answered,      // the peer closed its side after its reply (which may be empty)
    ConnectFailed, // nobody listens on the path, or the connection timed out
    UntrustedPeer, // the listener is neither root nor us
    WriteFailed,   // the request could not be written whole
    NoResponse,    // nothing arrived before a wait ran out
    Incomplete,    // some bytes arrived, then a wait ran out before the peer closed
    Reset          // the peer reset the connection, or closed it before it took the whole
                   // request: whatever came is not its answer
};

// True when the peer answered (possibly with nothing): the reply text can be trusted whole.
inline bool isAnswered(ServiceOutcome outcome)
{
    return outcome == ServiceOutcome::Answered;
}

// One request on a fresh connection: connect, check who listens, write every byte, shut
// down our sending side, then read until the peer closes, all within waitMs: past it, the
// exchange ends without an answer (NoResponse, or Incomplete when part of a reply came).
class LocalExchange
{
public:
    struct Result {
        ServiceOutcome outcome = ServiceOutcome::ConnectFailed;
        QByteArray reply;
        QLocalSocket::LocalSocketError errorKind = QLocalSocket::UnknownSocketError;
        QString errorText;
        uid_t peerUid = static_cast<uid_t>(-1);
    };

    static const int DefaultWaitMs = 1000;

    static Result run(const QString &path, const QByteArray &request, int waitMs = DefaultWaitMs);

    // The diagnostic line of a failed exchange (a reply cut short included: only the close
    // tells that a reply is whole); returns false (and logs nothing) when the peer answered.
    // The request is quoted in the write failure only when given, so settings values never
    // reach the log.
    static bool logFailure(const Result &result, const QString &path,
                           const QString *request = nullptr);
};
