#pragma once

#include <QString>

class QLocalServer;

// The one way our local servers ("settings-console", "notifier") listen and take in pushed
// messages: one message per connection, one read within 1000 ms, nothing written back.
// Only root and our own user may push; other peers are logged and dropped.
class PeerMessageReceiver
{
public:
    // Listens on path. A socket file of ours that nobody answers on (left by a run that
    // did not end normally) is removed first; a file that answers is never touched.
    static bool listen(QLocalServer *server, const QString &path);

    // Takes the next pending connection and reads its message. True with the message when
    // a trusted peer sent a non-empty one; every other case is logged and gives false.
    static bool receive(QLocalServer *server, QString *message);

    // Whether path holds a socket file of ours that nobody listens on; such a file is removed.
    static bool removeStaleSocket(const QString &path);

    static const int ReadWaitMs = 1000;
};
