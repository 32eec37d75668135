#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

// The service's listening socket. For each connection: check the peer (root or our own
// user), read to end of input (at most maxRequestBytes; more gets an "ERROR" reply), hand
// the request to the handler, write the reply and close.
//
// One thread watches every connection (epoll), reads what has arrived, each connection
// against its own deadline; only a complete request goes to the pool of workers, which run
// the handler and write the reply (a request already whole when its client is taken goes
// to them unread). A reply the client does not take at once goes back to the watching
// thread, which writes it as far as the client takes it. So a slow or stuck client never
// holds up the others, however many there are: at the limit of connections (maxConnections,
// or fewer when the process's descriptors do not allow as many), the one that has done the
// least for the longest (sent nothing, or took nothing of its reply) makes room for the
// newcomer; the requests not yet handled, and the replies not yet taken, each keep within
// a budget of memory.
//
// A request is whole only when its client ended it by shutting down its sending side and
// is still there to read the reply. A client that closed its connection instead (or went
// while its request waited for a worker) ended nothing: what it sent is never handled.
//
// The protocol has no framing: only the close tells a client that its reply is whole. So
// part of each request (its last byte at least) stays unread in the socket until the reply
// is written; a connection closed with it there reaches the client as a reset, never as an
// orderly close. Whatever cuts a reply short (a client too slow to take it, a connection
// dropped to make room, a stop, a crash) is then never mistaken for a whole one. (Unix
// sockets take no notice of SO_LINGER: unread data is their only way to a reset.)
class ServiceServer
{
public:
    using Handler = std::function<std::string(const std::string &request)>;
    using Logger = std::function<void(const std::string &line)>;

    static const char DefaultPath[];

    struct Options
    {
        std::string path = DefaultPath;
        // Threads that run the handler.
        int workers = 8;
        // How long a client may take to send its request, and to take the reply.
        int ioTimeoutMs = 5000;
        size_t maxRequestBytes = 16 * 1024 * 1024;
        // Connections held at once, at most.
        size_t maxConnections = 1024;
        // Descriptors every server of the process leaves to the rest of it (the database,
        // log exports, mail, pushes); at most a quarter of the process's limit.
        size_t reservedDescriptors = 64;
        // What the requests still being read or handled may hold together.
        size_t pendingRequestBudget = 64 * 1024 * 1024;
        // What the replies their clients have not taken yet may hold together.
        size_t pendingReplyBudget = 64 * 1024 * 1024;
        // At a stop, how long replies already going out may take to finish.
        int stopGraceMs = 1000;
        Logger log; // diagnostics; standard error when not set
    };

    ServiceServer(Handler handler, Options options);
    ~ServiceServer();
    ServiceServer(const ServiceServer &) = delete;
    ServiceServer &operator=(const ServiceServer &) = delete;

    // Binds the path (replacing a stale socket file of ours that nobody answers on) and
    // starts serving. False with a reason when the path is taken or cannot be bound.
    bool start(std::string *error);
    // Takes no more connections; replies going out get stopGraceMs to finish, every other
    // connection is reset.
    void stop();

    const std::string &path() const { return m_options.path; }

    // Raises the process's soft limit of open descriptors to its hard limit; the limit.
    static size_t raiseDescriptorLimit();

private:
    using Clock = std::chrono::steady_clock;
    struct Connection;
    using ConnectionPtr = std::unique_ptr<Connection>;
    class Chain;
    struct Link
    {
        Connection *prev = nullptr;
        Connection *next = nullptr;
        Chain *chain = nullptr; // the one it is in
    };
    // Connections in the order they were put at its end, linked through the connections
    // themselves: appending and taking out cost nothing. Chains that share a link are
    // exclusive: a connection is in one of them at most.
    class Chain
    {
    public:
        explicit Chain(Link Connection::*link) : m_link(link) {}
        Chain(const Chain &) = delete;
        Chain &operator=(const Chain &) = delete;
        // At the end (taken out of the chain it was in first).
        void append(Connection *connection);
        // Out of this chain, when it is in it.
        void remove(Connection *connection);
        // Forgets every connection (they are gone).
        void clear() { m_head = m_tail = nullptr; }
        Connection *front() const { return m_head; }
        bool single() const { return m_head && m_head == m_tail; }

    private:
        Link Connection::*m_link;
        Connection *m_head = nullptr;
        Connection *m_tail = nullptr;
    };

    bool bindSocket(std::string *error);
    void ioLoop();
    void workerLoop();
    void acceptClients();
    // False when the connection is finished with (handed on, answered, gone or given up on).
    bool readFrom(Connection &connection, bool endOfInput);
    // In a worker: the request of a client that had sent it whole when it was taken; false
    // when the client is gone.
    bool readWhole(Connection &connection) const;
    std::string tooLargeReply() const;
    // Writes what the client takes now: true when it takes no more for the moment; false
    // when the reply is all written (what is left of the request is taken then, so the close
    // is an orderly one) or the client is gone (failed).
    static bool writeTo(Connection &connection, bool *failed);
    bool startWriting(Connection &connection);
    // Has the I/O thread's epoll watch the connection; false when it cannot.
    bool watch(Connection &connection);
    // To the workers, with the other requests of this turn of the I/O thread (startJobs).
    void handOver(Connection &connection);
    void queueJob(ConnectionPtr job);
    void startJobs();
    void takeReplies();
    void drop(Connection &connection);
    // A client closed its connection while sending: dropped unread.
    void abandoned(Connection &connection);
    void tellAbandoned();
    // Drops the connection that has done the least for the longest: one that has sent
    // nothing first, then whichever has sent or taken nothing for longer; false when every
    // connection is with the workers.
    bool dropIdlest();
    bool withinBudget(Connection &reading);
    // Drops the replies taken the least for the longest while those held are over their
    // budget (one alone may go over it).
    void repliesWithinBudget();
    bool roomForAnother() const;
    // The process's descriptors, split between its servers (under g_serversMutex).
    static void shareDescriptors();
    // A descriptor was freed: every server that waits for one looks again.
    static void wakeWaitingServers();
    void watchListener(bool watch);
    void pauseAccepting();
    void stopServing();
    void connectionEnded();
    void wake();
    int waitMs() const;
    void log(const std::string &line) const;
    // Logs the line unless told is set already (until the server holds no connection).
    void tellOnce(bool *told, const std::string &line) const;
    // A line one client at a time may cause (a flood of them says nothing new): said at
    // once, then at most once an interval, with the number that came meanwhile. Lines of
    // one key are alike.
    void tellRepeated(const std::string &key, const std::string &line);
    // Says what was left unsaid of the intervals that have ended (all, with everything).
    void tellRepeats(bool everything);
    Clock::time_point nextRepeat() const;

    Handler m_handler;
    Options m_options;
    int m_listenFd = -1;
    int m_epoll = -1;
    int m_wake = -1;
    ino_t m_inode = 0;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stopping{false};
    std::thread m_ioThread;
    std::vector<std::thread> m_workers;

    // The I/O thread's own.
    std::unordered_map<uint64_t, ConnectionPtr> m_connections;
    Chain m_byDeadline; // reading or writing, the soonest deadline first
    Chain m_silent;     // reading, nothing sent yet, the oldest first
    Chain m_sending;    // reading, the longest since its last bytes first
    Chain m_stalled;    // writing, the longest since its client took part of the reply first
    uint64_t m_nextId = 0;
    bool m_listening = false;
    // While the listening socket is not watched: when to look again, and what was held then.
    Clock::time_point m_retryAccept = Clock::time_point::max();
    size_t m_heldAtPause = 0;
    size_t m_heldInProcessAtPause = 0;
    bool m_toldLimit = false;
    bool m_toldDescriptors = false;
    std::vector<ConnectionPtr> m_handing; // requests of this turn, for the workers
    bool m_handedThisTurn = false;

    // Shared with the workers.
    std::atomic<size_t> m_held{0};         // connections open, wherever they are
    std::atomic<size_t> m_pendingBytes{0}; // what the requests not yet handled hold
    std::atomic<size_t> m_replyBytes{0};   // what the replies held for their clients hold
    std::atomic<bool> m_acceptPaused{false};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<ConnectionPtr> m_jobs;
    std::deque<ConnectionPtr> m_done; // replies the client did not take at once

    // Shared with the process's other servers.
    std::atomic<size_t> m_connectionRoom{0}; // what the process's descriptors allow this one

    struct Repeat
    {
        std::string line; // the last one
        Clock::time_point until;
        size_t more = 0; // since the one said
    };
    mutable std::mutex m_repeatMutex;
    std::unordered_map<std::string, Repeat> m_repeats;
};
