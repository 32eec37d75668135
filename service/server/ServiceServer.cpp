#include "ServiceServer.h"

#include "PeerCredentials.h"

#include <dirent.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <iostream>

namespace {

// epoll tags of the two descriptors that are not connections; connections count from here.
const uint64_t ListenTag = 0;
const uint64_t WakeTag = 1;
const uint64_t FirstConnectionId = 2;

// New clients taken in one turn of the loop, so the connections already held (a client that
// connected a moment ago and is sending its request) get their turn between batches.
const int AcceptsPerTurn = 64;

// What one send() of a reply takes at most.
const size_t WritePiece = 16 * 1024;

// Out of descriptors with nothing to make room: how soon to try again when no connection of
// ours ends first (the descriptors may be freed elsewhere in the process).
const std::chrono::milliseconds AcceptRetry(1000);

// Connections held by every server of the process: they share its descriptors.
std::atomic<size_t> g_heldInProcess{0};

// The servers of the process, and how many of them wait for a descriptor to be freed.
std::mutex g_serversMutex;
std::vector<ServiceServer *> g_servers;
std::atomic<int> g_waitingServers{0};

// Whether the client has closed its connection (or shut down both sides): it reads no
// reply. A client that only shut down its sending side, as ours do to end a request, is
// still there: that sets no hang-up.
bool clientGone(int fd)
{
    pollfd state = {fd, 0, 0};
    return ::poll(&state, 1, 0) > 0 && (state.revents & (POLLHUP | POLLERR));
}

bool fillAddress(const std::string &path, sockaddr_un *address)
{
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
    const bool answered =
        ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0 ||
        (errno != ECONNREFUSED && errno != ENOENT);
    ::close(fd);
    return answered;
}

size_t descriptorLimit()
{
    rlimit limit = {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return SIZE_MAX;
    return static_cast<size_t>(limit.rlim_cur);
}

// Descriptors the process has open now.
size_t openDescriptors()
{
    DIR *dir = ::opendir("/proc/self/fd");
    if (!dir)
        return 16;
    size_t count = 0;
    while (const dirent *entry = ::readdir(dir))
        if (entry->d_name[0] != '.')
            ++count;
    ::closedir(dir);
    return count > 0 ? count - 1 : 0; // not the one reading the folder
}

std::string mebibytes(size_t bytes)
{
    return std::to_string(bytes / (1024 * 1024)) + " MiB";
}

} // namespace

const char ServiceServer::DefaultPath[] = "/tmp/orv-zc239fd3";

struct ServiceServer::Connection : ServerPolicy::Member
{
    enum Phase
    {
        Reading,  // the request is coming in
        Handling, // a worker has it
        Writing   // the reply is going out
    };

    Connection(ServiceServer &server, uint64_t id, int fd) : server(server), id(id), fd(fd)
    {
        ++server.m_held;
        ++g_heldInProcess;
    }
    // With part of the request still unread, the client sees a reset.
    ~Connection() override
    {
        server.m_pendingBytes -= counted;
        ::close(fd);
        --g_heldInProcess;
        --server.m_held;
        server.connectionEnded();
    }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // The reply is whole: take what is left of the request, so the close reads as the end
    // of the reply.
    void takeRest()
    {
        char scratch[64 * 1024];
        while (left > 0) {
            const ssize_t n = ::recv(fd, scratch, std::min(left, sizeof(scratch)), MSG_DONTWAIT);
            if (n <= 0 && !(n < 0 && errno == EINTR))
                break;
            left -= static_cast<size_t>(std::max<ssize_t>(n, 0));
        }
        left = 0;
    }

    // What the request holds of the budget of pending requests, now: the bytes it has, not
    // the room reserved for more (pages never written take no memory).
    void count()
    {
        const size_t now = data.size();
        server.m_pendingBytes += now - counted;
        counted = now;
    }
    void uncount()
    {
        server.m_pendingBytes -= counted;
        counted = 0;
    }

    // Room in the request for take more bytes and the last one after them. Past the cap the
    // request is let go and the rest read into nothing, so the client still gets its answer.
    void makeRoom(size_t take, size_t maxBytes)
    {
        if (!tooLarge && data.size() + take + 1 > maxBytes) {
            tooLarge = true;
            std::string().swap(data);
            uncount();
        }
        if (!tooLarge && data.size() + take + 1 > data.capacity())
            data.reserve(
                std::min(std::max(data.size() + take + 1, 2 * data.capacity()), maxBytes + 1));
    }

    // Reads take bytes (there are that many); false when the client is gone.
    bool receive(size_t take)
    {
        while (take > 0) {
            char scratch[64 * 1024];
            char *into = scratch;
            size_t room = std::min(take, sizeof(scratch));
            const size_t had = data.size();
            if (!tooLarge) {
                data.resize(had + take);
                into = &data[had];
                room = take;
            }
            const ssize_t n = ::recv(fd, into, room, MSG_DONTWAIT);
            if (!tooLarge)
                data.resize(had + static_cast<size_t>(std::max<ssize_t>(n, 0)));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            take -= static_cast<size_t>(n);
        }
        return true;
    }

    // The request's last byte, which stays in the socket; false when the client is gone.
    bool peekLast()
    {
        char last;
        if (::recv(fd, &last, 1, MSG_PEEK | MSG_DONTWAIT) != 1)
            return false;
        if (!tooLarge) {
            data.push_back(last);
            count();
        }
        return true;
    }

    ServiceServer &server;
    const uint64_t id;
    const int fd;
    Phase phase = Reading;
    Clock::time_point deadline;
    std::string data; // the request while reading and handling, the reply while writing
    size_t written = 0;
    bool tooLarge = false;
    size_t left = 0;      // bytes of the request still in the socket (its last one at least)
    bool watched = false; // by the I/O thread's epoll
    bool unread = false;  // whole in the socket, for the worker to read
    ServerPolicy::Link<Connection> deadlineLink; // in m_byDeadline
};

ServiceServer::ServiceServer(Handler handler, Options options)
    : m_handler(std::move(handler)), m_options(std::move(options)),
      m_byDeadline(&Connection::deadlineLink),
      m_policy([this](const std::string &line) { log(line); })
{
    if (m_options.workers < 1)
        m_options.workers = 1;
}

ServiceServer::~ServiceServer()
{
    stop();
}

size_t ServiceServer::raiseDescriptorLimit()
{
    rlimit limit = {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    return descriptorLimit();
}

void ServiceServer::shareDescriptors()
{
    // What the process may open, less what it has open besides connections and what its
    // database, exports, mail and pushes need: split between the servers by the connections
    // each may hold, so that each always has room of its own whatever the other's clients do.
    const size_t limit = descriptorLimit();
    size_t reserve = 0;
    size_t wanted = 0;
    for (const ServiceServer *server : g_servers) {
        reserve = std::max(reserve, server->m_options.reservedDescriptors);
        wanted += server->m_options.maxConnections;
    }
    reserve = std::min(reserve, limit / 4);
    const size_t open = openDescriptors();
    const size_t connections = g_heldInProcess;
    const size_t others = open > connections ? open - connections : 0;
    const size_t room = limit > others + reserve ? limit - others - reserve : 0;
    for (ServiceServer *server : g_servers) {
        const size_t most = server->m_options.maxConnections;
        const size_t share =
            room >= wanted ? most
                           : std::max<size_t>(
                                 1, static_cast<size_t>(static_cast<double>(room) * most / wanted));
        // Said when a server starts with less than it may hold, or is left less.
        const size_t had = server->m_connectionRoom.exchange(share);
        if (share < most && (had == 0 || share < had))
            server->log("holding at most " + std::to_string(share) + " connection" +
                        (share == 1 ? "" : "s") + " at once on " + server->m_options.path +
                        ": the process may open " + std::to_string(limit) +
                        " descriptors, shared by its " + std::to_string(g_servers.size()) +
                        " socket" + (g_servers.size() == 1 ? "" : "s"));
    }
}

void ServiceServer::wakeWaitingServers()
{
    std::lock_guard<std::mutex> lock(g_serversMutex);
    for (ServiceServer *server : g_servers)
        if (server->m_acceptPaused)
            server->wake();
}

void ServiceServer::log(const std::string &line) const
{
    if (m_options.log)
        m_options.log(line);
    else // in one piece: workers say lines too
        std::cerr << ("orv-service: " + line + "\n") << std::flush;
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
    // The listen queue is as deep as the system allows (it clamps the number), so a burst
    // of clients waits there for its turn instead of failing.
    struct stat st = {};
    if (::chmod(path.c_str(), 0600) != 0 || ::lstat(path.c_str(), &st) != 0 ||
        ::listen(m_listenFd, INT_MAX) != 0) {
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
    m_epoll = ::epoll_create1(EPOLL_CLOEXEC);
    m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    epoll_event listen = {};
    listen.events = EPOLLIN;
    listen.data.u64 = ListenTag;
    epoll_event wake = {};
    wake.events = EPOLLIN;
    wake.data.u64 = WakeTag;
    if (m_epoll < 0 || m_wake < 0 ||
        ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_listenFd, &listen) != 0 ||
        ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_wake, &wake) != 0) {
        *error = std::string("epoll: ") + std::strerror(errno);
        for (int *fd : {&m_epoll, &m_wake, &m_listenFd}) {
            if (*fd >= 0)
                ::close(*fd);
            *fd = -1;
        }
        ::unlink(m_options.path.c_str());
        return false;
    }
    m_listening = true;
    m_acceptPaused = false;

    // Every connection is a descriptor; the rest of the process needs its own (SQLite's
    // files, exports, mail, pushes), so those stay free whatever the clients do.
    {
        std::lock_guard<std::mutex> lock(g_serversMutex);
        m_connectionRoom = 0;
        g_servers.push_back(this);
        shareDescriptors();
    }

    m_stopping = false;
    m_running = true;
    m_nextId = FirstConnectionId;
    for (int i = 0; i < m_options.workers; ++i)
        m_workers.emplace_back(&ServiceServer::workerLoop, this);
    m_ioThread = std::thread(&ServiceServer::ioLoop, this);
    return true;
}

void ServiceServer::stop()
{
    if (!m_running)
        return;
    m_stopping = true;
    wake();
    m_ioThread.join();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_running = false;
    }
    m_changed.notify_all();
    for (std::thread &worker : m_workers)
        worker.join();
    m_workers.clear();
    // The I/O thread ended once no worker handled a request any more, and no request was
    // taken after that: nothing is left here.
    m_done.clear();
    m_policy.tellRepeats(true);
    {
        // What it held goes to the process's other servers.
        std::lock_guard<std::mutex> lock(g_serversMutex);
        g_servers.erase(std::find(g_servers.begin(), g_servers.end(), this));
        shareDescriptors();
    }
    ::close(m_epoll);
    ::close(m_wake);
    m_epoll = m_wake = -1;
    // Remove the socket file only while it is still the one we bound.
    struct stat st = {};
    if (::lstat(m_options.path.c_str(), &st) == 0 && st.st_ino == m_inode)
        ::unlink(m_options.path.c_str());
}

void ServiceServer::wake()
{
    const uint64_t one = 1;
    (void)!::write(m_wake, &one, sizeof(one));
}

void ServiceServer::connectionEnded()
{
    // A server (this one or another: they share the process's descriptors) waits for a
    // descriptor to be free: tell it.
    if (g_waitingServers > 0)
        wakeWaitingServers();
}

int ServiceServer::waitMs() const
{
    Clock::time_point next = Clock::time_point::max();
    if (const Connection *first = m_byDeadline.front())
        next = first->deadline;
    if (!m_listening)
        next = std::min(next, m_retryAccept);
    next = std::min(next, m_policy.nextRepeat());
    if (next == Clock::time_point::max())
        return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now());
    return static_cast<int>(std::clamp<int64_t>(left.count(), 0, INT_MAX));
}

void ServiceServer::ioLoop()
{
    epoll_event events[256];
    while (!m_stopping) {
        const int n = ::epoll_wait(m_epoll, events, 256, waitMs());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            log(std::string("epoll_wait: ") + std::strerror(errno));
            break;
        }
        bool acceptNow = false;
        bool woken = false;
        for (int i = 0; i < n; ++i) {
            const uint64_t tag = events[i].data.u64;
            if (tag == ListenTag) {
                acceptNow = true;
                continue;
            }
            if (tag == WakeTag) {
                uint64_t count;
                (void)!::read(m_wake, &count, sizeof(count));
                woken = true;
                continue;
            }
            // A connection a worker has, or one dropped earlier in this turn, is not here.
            const auto found = m_connections.find(tag);
            if (found == m_connections.end())
                continue;
            Connection &connection = *found->second;
            const uint32_t what = events[i].events;
            if (connection.phase == Connection::Reading && (what & (EPOLLHUP | EPOLLERR)))
                abandoned(connection);
            else if (connection.phase == Connection::Reading && (what & (EPOLLIN | EPOLLRDHUP)))
                readFrom(connection, what & EPOLLRDHUP);
            else if (connection.phase == Connection::Writing)
                startWriting(connection);
        }
        if (woken)
            takeReplies();
        if (m_stopping)
            break;

        const Clock::time_point now = Clock::now();
        while (Connection *first = m_byDeadline.front()) {
            if (first->deadline > now)
                break;
            if (first->phase == Connection::Reading)
                m_policy.tellRepeated("request time",
                                      "a client did not finish its request in time");
            else
                m_policy.tellRepeated("reply time", "a client did not take its reply in time");
            drop(*first);
        }
        m_policy.tellRepeats(false);

        if (!m_listening && (m_held < m_heldAtPause || g_heldInProcess < m_heldInProcessAtPause ||
                             now >= m_retryAccept)) {
            watchListener(true);
            acceptNow = true;
        }
        if (acceptNow && m_listening)
            acceptClients();
        m_policy.forgetIdlePeers();
        startJobs();
        m_handedThisTurn = false;
    }
    stopServing();
}

void ServiceServer::stopServing()
{
    // No more clients: those still in the listen queue are reset with the listening socket.
    ::close(m_listenFd);
    m_listenFd = -1;
    m_listening = false;
    if (m_acceptPaused.exchange(false))
        --g_waitingServers;

    // Requests still coming in or waiting for a worker are never handled: reset.
    for (auto it = m_connections.begin(); it != m_connections.end();) {
        Connection &connection = *it->second;
        if (connection.phase == Connection::Reading) {
            m_byDeadline.remove(&connection);
            m_policy.stand(connection, Standing::None);
            it = m_connections.erase(it);
        } else {
            ++it;
        }
    }
    m_handing.clear();
    std::vector<ServerPolicy::MemberPtr> waiting;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        waiting = m_policy.takeAllJobs();
    }
    waiting.clear();

    // What the workers are handling is finished, and its reply goes out: a change is not
    // made without its answer. Replies going out get a short time to finish, each from when
    // it is there (the handler's own time is its own: a worker cannot be cut short).
    const Clock::time_point graceEnd =
        Clock::now() + std::chrono::milliseconds(m_options.stopGraceMs);
    for (Connection *c = m_byDeadline.front(); c; c = m_byDeadline.next(c))
        c->deadline = std::min(c->deadline, graceEnd);
    bool toldHandling = false;
    size_t cut = 0;
    epoll_event events[256];
    for (;;) {
        const bool handling = takeReplies();
        if (handling && !toldHandling) {
            toldHandling = true;
            log("stopping: waiting for the requests being handled, to send their replies");
        }
        while (Connection *first = m_byDeadline.front()) {
            if (first->deadline > Clock::now())
                break;
            ++cut;
            drop(*first);
        }
        if (!handling && m_connections.empty())
            break;
        // Woken by a worker that is done, or by a client taking its reply.
        int ms = -1;
        if (const Connection *first = m_byDeadline.front())
            ms = static_cast<int>(std::max<int64_t>(
                0, std::chrono::ceil<std::chrono::milliseconds>(first->deadline - Clock::now())
                       .count()));
        const int n = ::epoll_wait(m_epoll, events, 256, ms);
        for (int i = 0; i < n; ++i) {
            const uint64_t tag = events[i].data.u64;
            if (tag == WakeTag) {
                uint64_t count;
                (void)!::read(m_wake, &count, sizeof(count));
                continue;
            }
            const auto found = m_connections.find(tag);
            if (found != m_connections.end())
                startWriting(*found->second);
        }
    }
    if (cut > 0)
        log("stopping: " + std::to_string(cut) + " replies not taken in time are cut off");
    m_byDeadline.clear();
}

void ServiceServer::pauseAccepting()
{
    m_heldAtPause = m_held;
    m_heldInProcessAtPause = g_heldInProcess;
    m_retryAccept = Clock::now() + AcceptRetry;
    watchListener(false);
}

void ServiceServer::watchListener(bool watch)
{
    epoll_event listen = {};
    listen.events = watch ? static_cast<uint32_t>(EPOLLIN) : 0u;
    listen.data.u64 = ListenTag;
    ::epoll_ctl(m_epoll, EPOLL_CTL_MOD, m_listenFd, &listen);
    m_listening = watch;
    if (m_acceptPaused.exchange(!watch) != !watch)
        g_waitingServers += watch ? -1 : 1;
}

bool ServiceServer::roomForAnother() const
{
    return m_held < m_options.maxConnections && m_held < m_connectionRoom;
}

void ServiceServer::acceptClients()
{
    // A stop takes no more clients, even one that came in this batch.
    for (int i = 0; i < AcceptsPerTurn && !m_stopping; ++i) {
        const bool full = !roomForAnother();
        if (full && !m_policy.anyChoosable()) {
            // Every connection is with the workers: new clients wait in the listen queue
            // until one of them ends.
            m_policy.tellRepeated("limit handling",
                                  "holding " + std::to_string(m_held) +
                                      " connections, as many as it may, each with its "
                                      "request in: new clients wait until one ends");
            pauseAccepting();
            return;
        }
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return; // nobody else waiting
            const int acceptError = errno;
            if ((acceptError == EMFILE || acceptError == ENFILE) && makeRoom(-1))
                continue;
            // Out of descriptors (or kernel memory) with nothing of ours to give up: stop
            // watching the listening socket until a connection ends or a while has passed.
            m_policy.tellRepeated("descriptors", std::string("cannot take more clients (") +
                                                     std::strerror(acceptError) + ") with " +
                                                     std::to_string(m_held) +
                                                     " connections held: new clients wait "
                                                     "until one ends");
            pauseAccepting();
            return;
        }
        // Most clients have sent their whole request by now: it goes to a worker at once,
        // which reads it (the less this thread does for each client, the sooner it gets to
        // the next), and the connection is watched only when its reply does not go out at
        // once. One that has closed already ended nothing, and takes no one's place (nor
        // this thread's time for a peer check).
        pollfd state = {fd, POLLIN | POLLRDHUP, 0};
        (void)::poll(&state, 1, 0);
        if (state.revents & (POLLHUP | POLLERR)) {
            if (state.revents & POLLIN)
                tellAbandoned();
            ::close(fd);
            continue;
        }
        // The peer's process as well as its user: clients are served by process.
        ucred peer = {};
        socklen_t length = sizeof(peer);
        const bool known = ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 &&
                           length == sizeof(peer);
        if (!known || !PeerCredentials::isTrustedUid(peer.uid)) {
            const std::string uid = known ? std::to_string(peer.uid) : std::string("-1");
            m_policy.tellRepeated("refused " + uid, "refusing connection from uid " + uid);
            ::close(fd);
            continue;
        }
        if (full) {
            // (When the workers took the last requests waiting meanwhile, it is one over.)
            m_policy.tellRepeated("limit", "holding " + std::to_string(m_held) +
                                               " connections, as many as it may: each new "
                                               "client takes the place of a connection of the "
                                               "process that holds the most");
            makeRoom(peer.pid);
        }
        const uint64_t id = m_nextId++;
        auto connection = std::make_unique<Connection>(*this, id, fd);
        m_policy.join(*connection, peer.pid);
        if (state.revents & POLLRDHUP) {
            connection->phase = Connection::Handling;
            connection->unread = true;
            queueJob(std::move(connection));
            continue;
        }
        // What a slower client has sent counts at once, before any other newcomer of this
        // batch looks for the connection that has done the least.
        const Clock::time_point now = Clock::now();
        connection->deadline = now + std::chrono::milliseconds(m_options.ioTimeoutMs);
        connection->lastActive = now;
        Connection &added = *connection;
        m_byDeadline.append(&added);
        m_policy.stand(added, Standing::Silent);
        m_connections.emplace(id, std::move(connection));
        if (!watch(added))
            drop(added);
        else if (state.revents & POLLIN)
            readFrom(added, false);
    }
}

int64_t ServiceServer::taken(const Connection &connection)
{
    // Written, less what is still in the socket (counted as the kernel holds it, a little
    // over the bytes: the same for each look).
    int queued = 0;
    if (::ioctl(connection.fd, SIOCOUTQ, &queued) != 0)
        queued = 0;
    return static_cast<int64_t>(connection.written) - queued;
}

bool ServiceServer::tookMeanwhile(Connection &connection)
{
    // A reader takes from its socket without waking us until most of it is free again.
    if (connection.standing != Standing::Stalled)
        return false;
    m_policy.replyTaken(connection, taken(connection), Clock::now());
    return connection.standing == Standing::Taking;
}

bool ServiceServer::makeRoom(pid_t pid)
{
    ServerPolicy::MemberPtr job;
    ServerPolicy::Member *chosen = m_policy.roomFor(pid, m_mutex, &job);
    while (chosen && tookMeanwhile(static_cast<Connection &>(*chosen)))
        chosen = m_policy.roomFor(pid, m_mutex, &job);
    if (chosen)
        drop(static_cast<Connection &>(*chosen));
    return chosen || job; // a request taken from the workers' queue goes with job
}

void ServiceServer::drop(Connection &connection)
{
    m_byDeadline.remove(&connection);
    m_policy.stand(connection, Standing::None);
    m_connections.erase(connection.id);
}

void ServiceServer::tellAbandoned()
{
    // Once for each client of a flood: nothing to make each time.
    static const std::string key = "abandoned";
    static const std::string line = "a client closed its connection before it ended its "
                                    "request, or before it was handled: it is not handled";
    m_policy.tellRepeated(key, line);
}

void ServiceServer::abandoned(Connection &connection)
{
    // Closed while sending: what came is part of a request at most, and nobody would read
    // the reply. It is dropped unread.
    int queued = 0;
    if (!connection.data.empty() || connection.tooLarge ||
        (::ioctl(connection.fd, FIONREAD, &queued) == 0 && queued > 0))
        tellAbandoned();
    drop(connection);
}

void ServiceServer::repliesWithinBudget()
{
    while (ServerPolicy::Member *chosen = m_policy.overReplyBudget(m_options.pendingReplyBudget)) {
        Connection &idlest = static_cast<Connection &>(*chosen);
        if (tookMeanwhile(idlest))
            continue;
        m_policy.tellRepeated("reply budget",
                              "dropping a client that takes the least of its reply (" +
                                  mebibytes(idlest.data.size()) + ", " +
                                  std::to_string(idlest.taken) +
                                  " bytes taken) of the process whose replies hold the most: "
                                  "replies not taken hold more than their " +
                                  mebibytes(m_options.pendingReplyBudget));
        drop(idlest);
    }
}

bool ServiceServer::withinBudget(Connection &reading)
{
    while (m_pendingBytes > m_options.pendingRequestBudget) {
        Connection *largest = static_cast<Connection *>(m_policy.largestReading());
        if (!largest || largest->counted == 0)
            return true; // what is over is with the workers, and leaves with them
        m_policy.tellRepeated("request budget",
                              "dropping a client whose request holds " +
                                  mebibytes(largest->counted) +
                                  " and goes on: requests pending hold more than their " +
                                  mebibytes(m_options.pendingRequestBudget));
        const bool itself = largest == &reading;
        drop(*largest);
        if (itself)
            return false;
    }
    return true;
}

bool ServiceServer::readFrom(Connection &connection, bool endOfInput)
{
    // Everything but the last byte that has arrived: that one stays in the socket until the
    // reply is whole, so a connection closed before then reaches the client as a reset.
    int queued = 0;
    if (::ioctl(connection.fd, FIONREAD, &queued) != 0 || queued < 0) {
        drop(connection);
        return false;
    }
    const bool arrived = static_cast<size_t>(queued) > connection.left;
    if (queued > 0) {
        const size_t take = static_cast<size_t>(queued) - 1;
        connection.makeRoom(take, m_options.maxRequestBytes);
        if (!connection.receive(take)) {
            drop(connection); // the client is gone
            return false;
        }
        connection.left = 1;
        connection.count();
        if (!withinBudget(connection))
            return false;
    }

    if (!endOfInput) {
        if (arrived)
            m_policy.sent(connection, Clock::now());
        return true;
    }

    // End of input: the request is whole, its last byte included.
    if (connection.left > 0 && !connection.peekLast()) {
        drop(connection);
        return false;
    }
    m_policy.stand(connection, Standing::None);
    m_byDeadline.remove(&connection);
    if (connection.tooLarge) {
        connection.data = tooLargeReply();
        return startWriting(connection);
    }
    handOver(connection);
    return false;
}

bool ServiceServer::readWhole(Connection &connection) const
{
    // A request of a few bytes (nearly all of them) is only looked at: it stays in the
    // socket until the reply is written.
    char buffer[64 * 1024];
    const ssize_t n = ::recv(connection.fd, buffer, sizeof(buffer), MSG_PEEK | MSG_DONTWAIT);
    if (n < 0)
        return false;
    connection.left = static_cast<size_t>(n);
    if (connection.left < sizeof(buffer)) {
        if (connection.left > m_options.maxRequestBytes) {
            connection.tooLarge = true;
            return true;
        }
        connection.data.assign(buffer, connection.left);
        connection.count();
        return true;
    }
    // A larger one is read as the I/O thread reads, all but its last byte.
    connection.left = 0;
    int queued = 0;
    if (::ioctl(connection.fd, FIONREAD, &queued) != 0 || queued <= 0)
        return false;
    const size_t take = static_cast<size_t>(queued) - 1;
    connection.makeRoom(take, m_options.maxRequestBytes);
    connection.left = 1;
    if (!connection.receive(take) || !connection.peekLast())
        return false;
    connection.count();
    return true;
}

std::string ServiceServer::tooLargeReply() const
{
    return "ERROR request too large (more than " + std::to_string(m_options.maxRequestBytes) +
           " bytes)";
}

void ServiceServer::handOver(Connection &connection)
{
    connection.phase = Connection::Handling;
    const auto found = m_connections.find(connection.id);
    ConnectionPtr job = std::move(found->second);
    m_connections.erase(found);
    queueJob(std::move(job));
}

void ServiceServer::queueJob(ConnectionPtr job)
{
    m_handing.push_back(std::move(job));
    // The first of a turn starts at once; the others wait for the end of the turn.
    if (!m_handedThisTurn) {
        m_handedThisTurn = true;
        startJobs();
    }
}

void ServiceServer::startJobs()
{
    if (m_handing.empty())
        return;
    const size_t count = m_handing.size();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (ConnectionPtr &job : m_handing)
            m_policy.queue(std::move(job));
    }
    m_handing.clear();
    // Once for the whole turn: a worker woken for each request would take the processor
    // from this thread before it has taken the next clients.
    for (size_t i = 0; i < std::min(count, static_cast<size_t>(m_options.workers)); ++i)
        m_changed.notify_one();
}

bool ServiceServer::writeTo(Connection &connection, bool *failed)
{
    *failed = false;
    while (connection.written < connection.data.size()) {
        // In pieces about the size of a client's read: each one it takes leaves the socket
        // at once, so a reader that takes its reply slowly is seen to take it (taken()).
        const ssize_t n = ::send(connection.fd, connection.data.data() + connection.written,
                                 std::min(connection.data.size() - connection.written, WritePiece),
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            connection.written += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            *failed = !(n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
            return !*failed;
        }
    }
    connection.takeRest();
    return false;
}

bool ServiceServer::startWriting(Connection &connection)
{
    if (connection.phase != Connection::Writing) {
        connection.phase = Connection::Writing;
        // At a stop, a reply a worker has just finished gets the stop's grace.
        const int ms = m_stopping ? std::min(m_options.ioTimeoutMs, m_options.stopGraceMs)
                                  : m_options.ioTimeoutMs;
        connection.deadline = Clock::now() + std::chrono::milliseconds(ms);
        m_byDeadline.append(&connection);
    }
    bool failed = false;
    const size_t before = connection.written;
    if (!writeTo(connection, &failed) || !watch(connection)) {
        drop(connection); // written whole (an orderly close), or the client is gone
        return false;
    }
    // Held until the client takes it, against the budget of replies: those that take
    // nothing, then those that take least, make room first.
    if (connection.replyHeld == 0) {
        m_policy.replyHeld(connection, std::max<size_t>(connection.data.size(), 1),
                           taken(connection), Clock::now());
        const uint64_t id = connection.id;
        repliesWithinBudget(); // this one too, when its process holds the most
        return m_connections.count(id) > 0;
    }
    if (connection.written != before)
        m_policy.replyTaken(connection, taken(connection), Clock::now());
    return true;
}

bool ServiceServer::watch(Connection &connection)
{
    if (connection.watched)
        return true;
    // Edge-triggered: the last byte of a request stays unread, and must not wake us again
    // and again; each arrival, the end of input and room to write do. Whatever is the case
    // already is reported at once.
    epoll_event event = {};
    event.events = EPOLLIN | EPOLLOUT | EPOLLRDHUP | EPOLLET;
    event.data.u64 = connection.id;
    if (::epoll_ctl(m_epoll, EPOLL_CTL_ADD, connection.fd, &event) != 0) {
        log(std::string("epoll_ctl: ") + std::strerror(errno));
        return false;
    }
    connection.watched = true;
    return true;
}

bool ServiceServer::takeReplies()
{
    // Looked at first: a worker hands its reply back before it counts itself done, so none
    // is missed when none is handling any more.
    const bool handling = m_handling > 0;
    std::deque<ConnectionPtr> done;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        done.swap(m_done);
    }
    for (ConnectionPtr &reply : done) {
        Connection &connection = *reply;
        m_connections.emplace(connection.id, std::move(reply));
        // Whatever the client took meanwhile woke nobody: write on now.
        startWriting(connection);
    }
    return handling;
}

void ServiceServer::workerLoop()
{
    for (;;) {
        ConnectionPtr connection;
        bool counted = false;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait(lock, [this] { return !m_running || m_policy.hasJobs(); });
            if (!m_policy.hasJobs())
                return;
            connection.reset(static_cast<Connection *>(m_policy.nextJob().release()));
            // Once a stop has begun, a request not yet handled never will be: its reply
            // would be cut, and a change made without its answer. One taken before is
            // finished, and the stop waits for its reply.
            counted = !m_stopping;
            m_handling += counted ? 1 : 0;
        }
        if (!counted)
            continue;
        if (clientGone(connection->fd)) {
            // A client that went while its request waited is not answered, nor its request
            // handled: it may have ended nothing.
            tellAbandoned();
            connection.reset();
        } else if (connection->unread && !readWhole(*connection)) {
            connection.reset(); // the client is gone
        } else {
            std::string reply =
                connection->tooLarge ? tooLargeReply() : m_handler(connection->data);
            connection->data = std::move(reply);
            connection->uncount();
            // Most replies fit in the socket at once: written here, without a turn of the
            // I/O thread. The rest goes back to it.
            bool failed = false;
            if (!writeTo(*connection, &failed))
                connection.reset();
        }
        const bool handedBack = connection != nullptr;
        if (handedBack) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done.push_back(std::move(connection));
        }
        --m_handling;
        // At a stop, the I/O thread waits for the last of them.
        if (handedBack || m_stopping)
            wake();
    }
}
