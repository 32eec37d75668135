#pragma once

#include <string>

// Pushes a message to one of the applications' servers the way the service does: one
// connection, the text written whole, the sending side shut down, no answer awaited.
// The listener must be root or the user we run as: the paths lie in world-writable /tmp.
class PeerMessageSender
{
public:
    enum class Result
    {
        Sent,
        ConnectFailed,
        UntrustedPeer,
        WriteFailed
    };

    static const int DefaultWaitMs = 1000;

    // "settings-console" or any other name (the system uses "notifier"), for the console
    // user of the moment.
    static std::string socketPath(const std::string &peerName);

    static Result send(const std::string &path, const std::string &message,
                       int waitMs = DefaultWaitMs);

    static const char *describe(Result result);
};
