#include "ServiceServer.h"

#include "PeerCredentials.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <iostream>

namespace {

using Clock = std::chrono::steady_clock;

const size_t MaxQueued = 128;

bool fillAddress(const std::string &path, sockaddr_un *address)
{
    std::memset(address, 0, sizeof(*address));
    address->sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof(address->sun_path))
        return false;
    std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Waits until fd is ready for events or the deadline passes.
bool waitFor(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd pfd = {fd, events, 0};
        const int n = ::poll(&pfd, 1, static_cast<int>(left));
        if (n > 0)
            return true;
        if (n < 0 && errno != EINTR)
            return false;
    }
}

// Whether anybody accepts connections on path.
bool somebodyAnswers(const std::string &path)
{
    sockaddr_un address;
    if (!fillAddress(path, &address))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool answered =
        ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0 ||
        (errno != ECONNREFUSED && errno != ENOENT);
    ::close(fd);
    return answered;
}

} // namespace

const char ServiceServer::DefaultPath[] = "/tmp/orv-zc239fd3";

ServiceServer::ServiceServer(Handler handler, Options options)
    : m_handler(std::move(handler)), m_options(std::move(options))
{
    if (m_options.workers < 1)
        m_options.workers = 1;
}

ServiceServer::~ServiceServer()
{
    stop();
}

void ServiceServer::log(const std::string &line) const
{
    if (m_options.log)
        m_options.log(line);
    else
        std::cerr << "orv-service: " << line << std::endl;
}

bool ServiceServer::bindSocket(std::string *error)
{
    const std::string &path = m_options.path;
    sockaddr_un address;
    if (!fillAddress(path, &address)) {
        *error = "socket path too long: " + path;
        return false;
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
        m_listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_listenFd < 0) {
            *error = std::string("socket: ") + std::strerror(errno);
            return false;
        }
        if (::bind(m_listenFd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0)
            break;
        const int bindError = errno;
        ::close(m_listenFd);
        m_listenFd = -1;
        if (bindError != EADDRINUSE || attempt > 0) {
            *error = "cannot bind " + path + ": " + std::strerror(bindError);
            return false;
        }
        // Something is there already. Take the path over only when it is a socket file of
        // ours that nobody answers on: a service that crashed left it behind.
        struct stat st = {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) {
            *error = path + " exists and is not a socket";
            return false;
        }
        if (somebodyAnswers(path)) {
            *error = "another service is already listening on " + path;
            return false;
        }
        if (st.st_uid != ::geteuid() || ::unlink(path.c_str()) != 0) {
            *error = "stale socket " + path + " belongs to another user";
            return false;
        }
        log("removed stale socket file " + path);
    }

    // Only our own user (and root) may connect; the peer check below says the same again.
    // Before listen(), nobody can connect yet, so there is no window with a wider mode.
    struct stat st = {};
    if (::chmod(path.c_str(), 0600) != 0 || ::lstat(path.c_str(), &st) != 0 ||
        ::listen(m_listenFd, 64) != 0) {
        *error = "cannot listen on " + path + ": " + std::strerror(errno);
        ::close(m_listenFd);
        m_listenFd = -1;
        ::unlink(path.c_str());
        return false;
    }
    m_inode = st.st_ino;
    return true;
}

bool ServiceServer::start(std::string *error)
{
    std::string ignored;
    if (!error)
        error = &ignored;
    if (m_running)
        return true;
    if (!bindSocket(error))
        return false;
    if (::pipe2(m_wake, O_CLOEXEC) != 0) {
        *error = std::string("pipe: ") + std::strerror(errno);
        ::close(m_listenFd);
        m_listenFd = -1;
        ::unlink(m_options.path.c_str());
        return false;
    }
    m_running = true;
    for (int i = 0; i < m_options.workers; ++i)
        m_workers.emplace_back(&ServiceServer::workerLoop, this);
    m_acceptThread = std::thread(&ServiceServer::acceptLoop, this);
    return true;
}

void ServiceServer::stop()
{
    if (!m_running.exchange(false))
        return;
    (void)!::write(m_wake[1], "x", 1);
    m_changed.notify_all();
    m_acceptThread.join();
    for (std::thread &worker : m_workers)
        worker.join();
    m_workers.clear();
    for (const int fd : m_queue)
        ::close(fd);
    m_queue.clear();
    ::close(m_listenFd);
    m_listenFd = -1;
    ::close(m_wake[0]);
    ::close(m_wake[1]);
    m_wake[0] = m_wake[1] = -1;
    // Remove the socket file only while it is still the one we bound.
    struct stat st = {};
    if (::lstat(m_options.path.c_str(), &st) == 0 && st.st_ino == m_inode)
        ::unlink(m_options.path.c_str());
}

void ServiceServer::acceptLoop()
{
    while (m_running) {
        pollfd fds[2] = {{m_listenFd, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            log(std::string("poll: ") + std::strerror(errno));
            return;
        }
        if (fds[1].revents)
            return;
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;

        uid_t uid = static_cast<uid_t>(-1);
        if (!PeerCredentials::isTrustedPeer(fd, &uid)) {
            log("refusing connection from uid " + std::to_string(uid));
            ::close(fd);
            continue;
        }

        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_running || m_queue.size() < MaxQueued; });
        if (!m_running) {
            ::close(fd);
            return;
        }
        m_queue.push_back(fd);
        m_changed.notify_all();
    }
}

void ServiceServer::workerLoop()
{
    for (;;) {
        int fd = -1;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait(lock, [this] { return !m_running || !m_queue.empty(); });
            if (!m_running)
                return;
            fd = m_queue.front();
            m_queue.pop_front();
            m_changed.notify_all();
        }
        serve(fd);
        ::close(fd);
    }
}

void ServiceServer::serve(int fd)
{
    const auto readDeadline = Clock::now() + std::chrono::milliseconds(m_options.ioTimeoutMs);
    std::string request;
    bool tooLarge = false;
    char buffer[64 * 1024];
    for (;;) {
        if (!waitFor(fd, POLLIN, readDeadline)) {
            log("a client did not finish its request in time");
            return;
        }
        const ssize_t n = ::recv(fd, buffer, sizeof(buffer), MSG_DONTWAIT);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return;
        }
        // Past the cap the rest is read and dropped, so the client still gets its answer.
        if (!tooLarge && request.size() + static_cast<size_t>(n) > m_options.maxRequestBytes) {
            tooLarge = true;
            std::string().swap(request);
        }
        if (!tooLarge)
            request.append(buffer, static_cast<size_t>(n));
    }

    const std::string reply = tooLarge ? "ERROR request too large (more than " +
                                             std::to_string(m_options.maxRequestBytes) + " bytes)"
                                       : m_handler(request);

    const auto writeDeadline = Clock::now() + std::chrono::milliseconds(m_options.ioTimeoutMs);
    size_t done = 0;
    while (done < reply.size()) {
        const ssize_t n =
            ::send(fd, reply.data() + done, reply.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (!waitFor(fd, POLLOUT, writeDeadline))
                return;
        } else {
            return;
        }
    }
}
