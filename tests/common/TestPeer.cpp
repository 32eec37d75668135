/*
 * Runs a Unix-socket test peer. start() binds the path and starts an accept thread, which gives
 * each accepted connection an increasing sequence number and its own worker thread. A worker reads
 * the request until end of input, a byte limit, a single read, or 5 s of quiet. It then picks a
 * reply from the queue, the handler or the default, records the request in accept order, wakes
 * waiters, and writes or withholds the reply before closing. stop() writes one byte to a
 * self-pipe, which wakes the accept loop and ends worker pauses early so every thread can be
 * joined. One mutex guards all settings and records.
 */
#include "TestPeer.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

// Waits up to ms, ending early when the peer is stopped (wakeFd readable) or, when
// watchFd is given, when the client hangs up. False when it ended early.
bool pause(int ms, int wakeFd, int watchFd = -1)
{
    // A zero or negative wait returns true at once, so replies without a delay go straight to
    // writing.
    if (ms <= 0)
        return true;
    // The client socket asks for no events, but poll still reports a hang-up or error on it, which
    // ends a Silent hold early. Only a timeout (poll returning 0) counts as a full wait.
    pollfd fds[2] = {{wakeFd, POLLIN, 0}, {watchFd, 0, 0}};
    const int count = watchFd >= 0 ? 2 : 1;
    return ::poll(fds, count, ms) == 0;
}

bool writeAll(int fd, const std::string &data)
{
    size_t done = 0;
    while (done < data.size()) {
        // MSG_NOSIGNAL keeps a client that already left from raising SIGPIPE; the send fails
        // instead. The loop resends the rest after a partial send.
        const ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

TestPeer::Reply TestPeer::Reply::text(std::string body)
{
    Reply reply;
    reply.parts.push_back(std::move(body));
    return reply;
}

TestPeer::Reply TestPeer::Reply::inParts(std::vector<std::string> parts, int gapMs)
{
    Reply reply;
    reply.parts = std::move(parts);
    reply.gapMs = gapMs;
    return reply;
}

TestPeer::Reply TestPeer::Reply::silent(int holdMs)
{
    Reply reply;
    reply.mode = Silent;
    reply.holdMs = holdMs;
    return reply;
}

TestPeer::Reply TestPeer::Reply::closeAtOnce()
{
    Reply reply;
    reply.mode = CloseAtOnce;
    return reply;
}

TestPeer::TestPeer(std::string path) : m_path(std::move(path)) {}

TestPeer::~TestPeer()
{
    stop();
}

// Any file at the path is unlinked first, so a leftover socket file does not make bind fail.
bool TestPeer::start()
{
    ::unlink(m_path.c_str());
    m_listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0)
        return false;
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // sun_path is a fixed array that must also hold the terminating NUL.
    if (m_path.size() >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, m_path.c_str(), m_path.size() + 1);
    if (::bind(m_listenFd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0 ||
        ::listen(m_listenFd, 64) != 0 || ::pipe(m_wakePipe) != 0) {
        ::close(m_listenFd);
        m_listenFd = -1;
        return false;
    }
    m_running = true;
    m_acceptThread = std::thread([this] { acceptLoop(); });
    return true;
}

void TestPeer::stop()
{
    // exchange makes stop() idempotent: a second call, or a call without a successful start (the
    // destructor's), returns at once.
    if (!m_running.exchange(false))
        return;
    // The byte is never read, so the pipe stays readable, and every later pause in a worker also
    // returns early.
    const char wake = 1;
    (void)!::write(m_wakePipe[1], &wake, 1);
    // The accept thread is joined first, so no worker can be added after the swap below.
    m_acceptThread.join();
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Workers are joined outside the lock because serve() takes m_mutex itself.
        workers.swap(m_workers);
    }
    for (std::thread &worker : workers)
        worker.join();
    ::close(m_listenFd);
    ::close(m_wakePipe[0]);
    ::close(m_wakePipe[1]);
    m_listenFd = m_wakePipe[0] = m_wakePipe[1] = -1;
    ::unlink(m_path.c_str());
}

void TestPeer::acceptLoop()
{
    while (m_running) {
        pollfd fds[2] = {{m_listenFd, POLLIN, 0}, {m_wakePipe[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // The wake pipe is checked before the listening socket, so a connection pending at stop
        // time is not accepted.
        if (fds[1].revents)
            return;
        if (!(fds[0].revents & POLLIN))
            continue;
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        std::lock_guard<std::mutex> lock(m_mutex);
        // Sequences start at 1 and are fixed at accept time, so records follow accept order rather
        // than the order in which workers finish.
        const unsigned long long sequence = ++m_accepted;
        m_workers.emplace_back([this, fd, sequence] { serve(fd, sequence); });
    }
}

void TestPeer::serve(int fd, unsigned long long sequence)
{
    Request request;
    request.sequence = sequence;
    ucred cred = {};
    socklen_t len = sizeof(cred);
    // If the credentials cannot be read, peerUid keeps its default of -1.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0)
        request.peerUid = cred.uid;

    // Read to end of input (or, for an application's server, once), giving up after 5 s
    // so a client that never shuts down its side cannot wedge the test.
    char buffer[65536];
    size_t limit;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The limit is read once per connection, so later changes affect only new connections.
        limit = m_readLimit;
    }
    for (;;) {
        // With a limit of 10, the first recv asks for 10 bytes. If 4 arrive, the next asks for 6,
        // and at 10 the loop stops.
        if (limit && request.bytes.size() >= limit)
            break;
        pollfd pfd = {fd, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, 5000);
        if (ready <= 0)
            break;
        const size_t want = limit ? std::min(sizeof(buffer), limit - request.bytes.size())
                                  : sizeof(buffer);
        const ssize_t n = ::recv(fd, buffer, want, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0) {
            request.sawEndOfInput = true;
            break;
        }
        if (n < 0)
            break;
        request.bytes.append(buffer, static_cast<size_t>(n));
        std::lock_guard<std::mutex> lock(m_mutex);
        // With read-once set, the first chunk that arrives is the whole request.
        if (m_readOnce)
            break;
    }

    // The reply is chosen only after reading, so a handler sees the full request.
    const Reply reply = replyFor(request.bytes);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Inserting after the last smaller sequence keeps the list sorted. If 1 and 3 are
        // recorded, a late 2 goes between them.
        const auto at = std::upper_bound(
            m_requests.begin(), m_requests.end(), sequence,
            [](unsigned long long s, const Request &r) { return s < r.sequence; });
        m_requests.insert(at, request);
    }
    m_changed.notify_all();

    switch (reply.mode) {
    case Reply::CloseAtOnce:
        break;
    case Reply::Silent:
        pause(reply.holdMs, m_wakePipe[0], fd);
        break;
    case Reply::Answer:
        // A delay cut short by stop() skips writing altogether.
        if (!pause(reply.delayMs, m_wakePipe[0]))
            break;
        for (size_t i = 0; i < reply.parts.size(); ++i) {
            // A gap is waited only between parts. A failed write or a stop drops the remaining
            // parts.
            if (i > 0 && !pause(reply.gapMs, m_wakePipe[0]))
                break;
            if (!writeAll(fd, reply.parts[i]))
                break;
        }
        break;
    }
    ::close(fd);
}

TestPeer::Reply TestPeer::replyFor(const std::string &request)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_queue.empty()) {
        Reply reply = std::move(m_queue.front());
        m_queue.pop_front();
        return reply;
    }
    // The handler runs under m_mutex, so it must not call this peer's locking methods; that would
    // deadlock.
    if (m_handler)
        return m_handler(request);
    return m_defaultReply;
}

void TestPeer::queueReply(Reply reply)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.push_back(std::move(reply));
}

void TestPeer::setHandler(Handler handler)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_handler = std::move(handler);
}

void TestPeer::setDefaultReply(Reply reply)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_defaultReply = std::move(reply);
}

void TestPeer::setReadLimit(size_t bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_readLimit = bytes;
}

void TestPeer::setReadOnce(bool readOnce)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_readOnce = readOnce;
}

std::vector<TestPeer::Request> TestPeer::requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

std::vector<std::string> TestPeer::requestTexts() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> texts;
    for (const Request &request : m_requests)
        texts.push_back(request.bytes);
    return texts;
}

bool TestPeer::waitForRequests(size_t count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Returns false if fewer than count requests are recorded when the timeout expires.
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_requests.size() >= count; });
}

void TestPeer::clearRequests()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // m_accepted is not reset, so sequence numbers keep rising after a clear.
    m_requests.clear();
}
