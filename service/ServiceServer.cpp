/*
 * Serves requests over a Unix stream socket with one I/O thread and a pool of worker threads.
 * start binds the path and launches the workers and ioLoop. The I/O thread polls a wake pipe, the
 * listening socket and every connection a worker does not hold, reads each request to end of
 * input, and queues it as a Job under m_mutex. A worker runs the handler, pushes a Done and writes
 * to the wake pipe; ioLoop then picks the reply up in takeReplies and writes it out. Only m_jobs
 * and m_done cross threads, and stop clears m_running, wakes and joins every thread, then removes
 * the socket file.
 */
#include "ServiceServer.h"

#include "PeerCredentials.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <iostream>

namespace {

// What one connection's read takes from the socket in one turn of the loop, so a client
// that sends fast cannot keep the others waiting.
const size_t ReadPerTurn = 1024 * 1024;

bool fillAddress(const std::string &path, sockaddr_un *address)
{
    // The address is zeroed first, and a path as long as sun_path is refused because the copy
    // below includes the terminating NUL, so sun_path always ends in a NUL.
    std::memset(address, 0, sizeof(*address));
    address->sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof(address->sun_path))
        return false;
    std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
    return true;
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
    // Any connect failure other than refused or missing file counts as an answer, so in a doubtful
    // case such as permission denied the caller leaves the file alone.
    const bool answered =
        ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0 ||
        (errno != ECONNREFUSED && errno != ENOENT);
    ::close(fd);
    return answered;
}

} // namespace

const char ServiceServer::DefaultPath[] = "/tmp/orv-zc239fd3";

// Owned by m_connections; destroying it closes the descriptor, which is why it cannot be copied.
struct ServiceServer::Connection
{
    enum Phase
    {
        Reading,  // the request is coming in
        Handling, // a worker has it; nothing to watch
        Writing   // the reply is going out
    };

    Connection(uint64_t id, int fd) : id(id), fd(fd) {}
    ~Connection() { ::close(fd); }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    const uint64_t id;
    const int fd;
    Phase phase = Reading;
    // Only checked in Reading and Writing; it is set at accept and set again when the reply
    // starts, so each phase gets its own ioTimeoutMs.
    Clock::time_point deadline;
    std::string data; // the request while reading, the reply while writing
    size_t written = 0;
    // Set once the request passes maxRequestBytes; from then on the rest of the input is discarded
    // and the reply is an ERROR.
    bool tooLarge = false;
};

ServiceServer::ServiceServer(Handler handler, Options options)
    : m_handler(std::move(handler)), m_options(std::move(options))
{
    // A count below one would leave jobs queued with nobody to take them.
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
    // There are at most two tries, and the second comes only after a stale file was unlinked; a
    // second EADDRINUSE is reported as an error.
    for (int attempt = 0; attempt < 2; ++attempt) {
        m_listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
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
        // lstat does not follow a symlink at the path, so a symlink is refused as not a socket.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) {
            *error = path + " exists and is not a socket";
            return false;
        }
        if (somebodyAnswers(path)) {
            *error = "another service is already listening on " + path;
            return false;
        }
        // Only a socket file owned by the effective user is unlinked.
        if (st.st_uid != ::geteuid() || ::unlink(path.c_str()) != 0) {
            *error = "stale socket " + path + " belongs to another user";
            return false;
        }
        log("removed stale socket file " + path);
    }

    // Only our own user (and root) may connect; the peer check below says the same again.
    // Before listen(), nobody can connect yet, so there is no window with a wider mode.
    struct stat st = {};
    // The inode recorded from this lstat lets stop remove the file only while it is still the one
    // bound here.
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
    // A null error pointer is accepted; messages then go to a local string.
    std::string ignored;
    if (!error)
        error = &ignored;
    // A second start succeeds without binding again.
    if (m_running)
        return true;
    if (!bindSocket(error))
        return false;
    // Both pipe ends are non-blocking, so ioLoop can drain it without blocking and a worker's
    // write never stalls when it is full.
    if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        *error = std::string("pipe: ") + std::strerror(errno);
        ::close(m_listenFd);
        m_listenFd = -1;
        ::unlink(m_options.path.c_str());
        return false;
    }
    // This is set before any thread starts, because workerLoop and ioLoop return as soon as they
    // find it false.
    m_running = true;
    for (int i = 0; i < m_options.workers; ++i)
        m_workers.emplace_back(&ServiceServer::workerLoop, this);
    m_ioThread = std::thread(&ServiceServer::ioLoop, this);
    return true;
}

void ServiceServer::stop()
{
    // Only the first call after start tears down, so the destructor's call after an explicit stop
    // does nothing.
    if (!m_running.exchange(false))
        return;
    (void)!::write(m_wake[1], "x", 1);
    // The pipe byte wakes ioLoop out of poll and the notify wakes waiting workers; both see
    // m_running false and return.
    m_changed.notify_all();
    m_ioThread.join();
    for (std::thread &worker : m_workers)
        worker.join();
    m_workers.clear();
    // Queued jobs and undelivered replies are dropped here; ioLoop already cleared every
    // connection before it returned.
    m_jobs.clear();
    m_done.clear();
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

void ServiceServer::ioLoop()
{
    std::vector<pollfd> fds;
    std::vector<Connection *> watched; // parallel to fds from index 2 on
    while (m_running) {
        // Replies are taken first, so a connection that has just switched to Writing is watched
        // for POLLOUT in this same turn.
        takeReplies();

        fds.clear();
        watched.clear();
        fds.push_back({m_wake[0], POLLIN, 0});
        // At the limit, new clients wait in the listen queue until a connection ends.
        const bool accepting = m_connections.size() < m_options.maxConnections;
        // poll ignores a negative fd, so at the limit the listening socket is not watched but
        // still keeps index 1.
        fds.push_back({accepting ? m_listenFd : -1, POLLIN, 0});
        Clock::time_point next = Clock::time_point::max();
        for (auto &entry : m_connections) {
            Connection &connection = *entry.second;
            // A connection held by a worker has neither an fd to watch nor a deadline; it returns
            // through takeReplies.
            if (connection.phase == Connection::Handling)
                continue;
            fds.push_back(
                {connection.fd, static_cast<short>(connection.phase == Connection::Reading ? POLLIN : POLLOUT), 0});
            watched.push_back(&connection);
            next = std::min(next, connection.deadline);
        }
        // With no connection watched, poll waits without a timeout until the wake pipe or the
        // listening socket fires.
        int timeoutMs = -1;
        if (next != Clock::time_point::max()) {
            // Rounding up keeps poll from waking just before the deadline: a deadline 2.3 ms ahead
            // waits 3 ms, and one already past gives 0.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now());
            timeoutMs = static_cast<int>(std::max<int64_t>(0, left.count()));
        }

        if (::poll(fds.data(), fds.size(), timeoutMs) < 0) {
            if (errno == EINTR)
                continue;
            log(std::string("poll: ") + std::strerror(errno));
            break;
        }
        // A single wake-up may stand for several bytes, so the pipe is read until it is empty.
        if (fds[0].revents) {
            char drained[64];
            while (::read(m_wake[0], drained, sizeof(drained)) > 0) {
            }
        }
        if (!m_running)
            break;

        std::vector<uint64_t> finished;
        for (size_t i = 0; i < watched.size(); ++i) {
            Connection &connection = *watched[i];
            // The offset of 2 skips the wake pipe and the listening socket.
            const short revents = fds[i + 2].revents;
            bool keep = true;
            if (revents)
                keep = connection.phase == Connection::Reading ? readFrom(connection)
                                                               : writeTo(connection);
            // The deadline is checked even when there are no events, so a silent client is dropped
            // once its time is up; a connection that has just moved to Handling is exempt.
            if (keep && connection.phase != Connection::Handling &&
                Clock::now() >= connection.deadline) {
                log(connection.phase == Connection::Reading
                        ? "a client did not finish its request in time"
                        : "a client did not take its reply in time");
                keep = false;
            }
            if (!keep)
                finished.push_back(connection.id);
        }
        // Erasing after the loop keeps the pointers in watched valid while it runs; erasing also
        // closes the socket.
        for (const uint64_t id : finished)
            m_connections.erase(id);
        // New connections are first polled in the next turn.
        if (fds[1].revents)
            acceptClients();
    }
    m_connections.clear();
}

void ServiceServer::acceptClients()
{
    while (m_connections.size() < m_options.maxConnections) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return; // nobody else waiting (or a client that left before we took it)
        uid_t uid = static_cast<uid_t>(-1);
        // A rejected peer is closed and logged with the uid the check reported, and accepting goes
        // on with the next client in the queue.
        if (!PeerCredentials::isTrustedPeer(fd, &uid)) {
            log("refusing connection from uid " + std::to_string(uid));
            ::close(fd);
            continue;
        }
        const uint64_t id = m_nextId++;
        auto connection = std::make_unique<Connection>(id, fd);
        connection->deadline = deadlineFromNow();
        m_connections.emplace(id, std::move(connection));
    }
}

bool ServiceServer::readFrom(Connection &connection)
{
    char buffer[64 * 1024];
    size_t taken = 0;
    // ReadPerTurn allows up to 16 full 64 KiB reads per turn; a larger request resumes on the next
    // turn because poll reports it still readable.
    while (taken < ReadPerTurn) {
        const ssize_t n = ::recv(connection.fd, buffer, sizeof(buffer), 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // EAGAIN means everything that has arrived so far was taken, and the connection stays
            // in Reading.
            return errno == EAGAIN || errno == EWOULDBLOCK; // else the client is gone
        }
        // Zero means the client shut down its sending side, which is what marks the request as
        // complete.
        if (n == 0)
            break; // end of input: the request is whole
        taken += static_cast<size_t>(n);
        // Past the cap the rest is read and dropped, so the client still gets its answer.
        if (!connection.tooLarge &&
            connection.data.size() + static_cast<size_t>(n) > m_options.maxRequestBytes) {
            connection.tooLarge = true;
            // Swapping with an empty string releases the buffer's memory, which clear would keep.
            std::string().swap(connection.data);
        }
        if (!connection.tooLarge)
            connection.data.append(buffer, static_cast<size_t>(n));
    }
    if (taken >= ReadPerTurn)
        return true; // more to come; the others get their turn first

    if (connection.tooLarge)
        return startReply(connection, "ERROR request too large (more than " +
                                          std::to_string(m_options.maxRequestBytes) + " bytes)");
    // From here the connection is left out of poll until its Done comes back.
    connection.phase = Connection::Handling;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_jobs.push_back({connection.id, std::move(connection.data)});
    }
    // The moved-from string is cleared so that its state is defined when Writing later reuses it.
    connection.data.clear();
    m_changed.notify_one();
    return true;
}

bool ServiceServer::startReply(Connection &connection, std::string reply)
{
    connection.data = std::move(reply);
    connection.written = 0;
    connection.phase = Connection::Writing;
    connection.deadline = deadlineFromNow();
    return writeTo(connection);
}

ServiceServer::Clock::time_point ServiceServer::deadlineFromNow() const
{
    return Clock::now() + std::chrono::milliseconds(m_options.ioTimeoutMs);
}

bool ServiceServer::writeTo(Connection &connection)
{
    while (connection.written < connection.data.size()) {
        const ssize_t n = ::send(connection.fd, connection.data.data() + connection.written,
                                 connection.data.size() - connection.written, MSG_NOSIGNAL);
        if (n > 0) {
            connection.written += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // A send of zero or a hard error ends the connection; EAGAIN keeps it waiting for the
            // next POLLOUT.
            return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        }
    }
    // Returning false once the whole reply is out makes the caller erase the connection, and that
    // closes it.
    return false; // all written: done with it
}

void ServiceServer::takeReplies()
{
    std::deque<Done> done;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Swapping under the lock keeps it brief; startReply then runs without holding it.
        done.swap(m_done);
    }
    for (Done &reply : done) {
        const auto found = m_connections.find(reply.id);
        // A reply whose connection is no longer in the map is dropped.
        if (found == m_connections.end())
            continue;
        if (!startReply(*found->second, std::move(reply.reply)))
            m_connections.erase(found);
    }
}

void ServiceServer::workerLoop()
{
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait(lock, [this] { return !m_running || !m_jobs.empty(); });
            // On stop a worker returns even while jobs are still queued.
            if (!m_running)
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        // The handler runs outside the lock, so workers run handlers in parallel.
        std::string reply = m_handler(job.request);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done.push_back({job.id, std::move(reply)});
        }
        // The pipe is non-blocking: when it is full, the loop is awake already.
        (void)!::write(m_wake[1], "x", 1);
    }
}
