/*
 * Gives the service's tests their helpers over POSIX calls: a folder made by mkdtemp and removed
 * with its contents, socket paths kept apart by process id and a shared counter, raw Unix-socket
 * clients, and a text dump of five tables. exchange sends the whole request, half-closes the
 * socket so the peer sees the request end, then reads until the peer closes or one deadline
 * passes. dumpDatabase opens a connection of its own on each call.
 */
#include "ServiceTestUtil.h"

#include "SqliteDatabase.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace ServiceTestUtil {

TempDir::TempDir()
{
    // mkdtemp rewrites the trailing XXXXXX in place, so the pattern must be a writable array.
    char pattern[] = "/tmp/orv-service-test-XXXXXX";
    if (!mkdtemp(pattern))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir()
{
    // The error_code overload keeps the destructor from throwing; a folder that cannot be removed
    // is left behind.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::string uniqueSocketPath(const std::string &tag)
{
    // The pid keeps processes apart and the atomic counter keeps threads of one process apart.
    static std::atomic<int> counter{0};
    return "/tmp/orv-t-" + tag + "-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
}

namespace {

int connectClient(const std::string &path, const std::string &part, int flags)
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // sun_path must also hold the terminating NUL, so a path of exactly sizeof(sun_path)
    // characters is refused.
    if (path.size() >= sizeof(address.sun_path))
        return -1;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | flags, 0);
    // MSG_NOSIGNAL turns a closed peer into an error, not SIGPIPE. An empty part sends 0 bytes,
    // which matches its size and counts as success.
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0 ||
        ::send(fd, part.data(), part.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(part.size())) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

int connectWithoutEnding(const std::string &path, const std::string &part)
{
    return connectClient(path, part, 0);
}

int connectWithoutWaiting(const std::string &path, const std::string &part)
{
    return connectClient(path, part, SOCK_NONBLOCK);
}

bool stillHeld(int fd)
{
    char byte;
    // Nothing to read yet (EAGAIN) means the peer still holds the connection; a close (0) or bytes
    // of a reply mean it does not.
    return ::recv(fd, &byte, 1, MSG_DONTWAIT) == -1 && (errno == EAGAIN || errno == EWOULDBLOCK);
}

bool exchange(const std::string &path, const std::string &request, std::string *reply,
              int timeoutMs)
{
    reply->clear();
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool ok = connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0;
    size_t done = 0;
    while (ok && done < request.size()) {
        const ssize_t n = send(fd, request.data() + done, request.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            done += static_cast<size_t>(n);
    }
    if (ok)
        shutdown(fd, SHUT_WR);
    // One deadline covers all reads, so a peer trickling bytes cannot stretch the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char buffer[65536];
    while (ok) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        pollfd pfd = {fd, POLLIN, 0};
        if (left <= 0 || poll(&pfd, 1, static_cast<int>(left)) <= 0) {
            ok = false;
            break;
        }
        const ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
        if (n == 0)
            break;
        if (n < 0) {
            // An interrupted recv is retried; any other error ends with false.
            ok = errno == EINTR;
            continue;
        }
        reply->append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return ok;
}

std::string dumpDatabase(const std::string &dbPath)
{
    SqliteDatabase db(dbPath);
    std::string dump;
    for (const char *table : {"settings", "rights", "service_state", "d", "dl"}) {
        auto &rows = db.statement(std::string("SELECT * FROM ") + table + " ORDER BY 1");
        const int columns = rows.columnCount();
        dump += std::string("[") + table + "]\n";
        while (rows.step()) {
            for (int i = 0; i < columns; ++i)
                dump += rows.text(i) + "|";
            dump += "\n";
        }
        rows.reset();
    }
    return dump;
}

} // namespace ServiceTestUtil
