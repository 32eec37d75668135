/*
 * Sends one text message over a Unix stream socket to a per-user peer server. socketPath builds
 * the path from the console user's uid, and send then connects within a single deadline, checks
 * the peer's credentials, writes the whole message and shuts down its sending side. The Socket
 * class owns the descriptor, and waitFor does all the timed waiting for both connecting and
 * writing.
 */
#include "PeerMessageSender.h"

#include "ConsoleUser.h"
#include "PeerCredentials.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

// Owns one non-blocking, close-on-exec stream socket; fd() is negative when socket() failed, and
// the destructor closes it only when it opened.
class Socket
{
public:
    Socket() : m_fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) {}
    ~Socket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int fd() const { return m_fd; }

private:
    int m_fd;
};

// Recomputes the milliseconds left on each pass, so a poll interrupted by EINTR does not lengthen
// the wait; false on timeout, on error, or when poll reports only other conditions such as
// POLLHUP.
bool waitFor(int fd, short events, std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0)
            return false;
        pollfd pfd = {fd, events, 0};
        const int n = ::poll(&pfd, 1, static_cast<int>(left));
        if (n > 0)
            return (pfd.revents & events) != 0;
        if (n < 0 && errno != EINTR)
            return false;
    }
}

} // namespace

std::string PeerMessageSender::socketPath(const std::string &peerName)
{
    int uid = 0;
    getConsoleUser(nullptr, &uid, nullptr);
    const char *pattern =
        peerName == "settings-console" ? "/tmp/orv-zc23.s%llu" : "/tmp/orv-zc23.n%llu";
    char path[64];
    // Going through unsigned int stops a negative uid from sign-extending: uid 501 gives the
    // suffix "501", and uid stays 0 when getConsoleUser does not set it.
    std::snprintf(path, sizeof(path), pattern,
                  static_cast<unsigned long long>(static_cast<unsigned int>(uid)));
    return path;
}

PeerMessageSender::Result PeerMessageSender::send(const std::string &path,
                                                  const std::string &message, int waitMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // sun_path must hold the path and its NUL, hence >= rather than >.
    if (path.empty() || path.size() >= sizeof(address.sun_path))
        return Result::ConnectFailed;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

    Socket socket;
    if (socket.fd() < 0)
        return Result::ConnectFailed;
    while (::connect(socket.fd(), reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0) {
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN) {
            // The listener's backlog is full: try again until the wait runs out.
            if (std::chrono::steady_clock::now() >= deadline)
                return Result::ConnectFailed;
            ::usleep(10000);
            continue;
        }
        // On a non-blocking socket, EINPROGRESS means the connect is pending: wait until it is
        // writable, then read its outcome from SO_ERROR.
        if (errno != EINPROGRESS)
            return Result::ConnectFailed;
        int error = 0;
        socklen_t length = sizeof(error);
        if (!waitFor(socket.fd(), POLLOUT, deadline) ||
            ::getsockopt(socket.fd(), SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
            return Result::ConnectFailed;
        break;
    }

    // The peer is checked before a single byte of the message leaves.
    if (!PeerCredentials::isTrustedPeer(socket.fd()))
        return Result::UntrustedPeer;

    size_t done = 0;
    while (done < message.size()) {
        // MSG_NOSIGNAL turns a peer that closed into a WriteFailed result instead of a SIGPIPE.
        const ssize_t n =
            ::send(socket.fd(), message.data() + done, message.size() - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            // A full send buffer waits for room within the same deadline that the connect used.
            if (!waitFor(socket.fd(), POLLOUT, deadline))
                return Result::WriteFailed;
        } else {
            return Result::WriteFailed;
        }
    }
    // The receivers read once and never answer: end of input is all that is left to say.
    ::shutdown(socket.fd(), SHUT_WR);
    return Result::Sent;
}

const char *PeerMessageSender::describe(Result result)
{
    switch (result) {
    case Result::Sent:
        return "sent";
    case Result::ConnectFailed:
        return "nobody listens";
    case Result::UntrustedPeer:
        return "refused: the listener is neither root nor this user";
    case Result::WriteFailed:
        return "write failed";
    }
    return "";
}
