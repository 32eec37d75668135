#pragma once

#include "ServerPolicy.h"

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
// holds up the others, however many there are: the workers take the requests of the
// client processes in turn, at the limit of connections (maxConnections, or fewer when the
// process's descriptors do not allow as many) a newcomer takes the place of a connection of
// the process that holds the most, and the requests not yet handled, and the replies not
// yet taken, each keep within a budget of memory (ServerPolicy chooses).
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
        // At a stop, how long replies going out may take to finish.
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
    // Takes no more connections and handles no more requests; the requests the workers are
    // handling are finished, and their replies, with those going out already, get
    // stopGraceMs to go out. Every other connection is reset: a change is made only when
    // its reply goes out.
    void stop();

    const std::string &path() const { return m_options.path; }

    // Raises the process's soft limit of open descriptors to its hard limit; the limit.
    static size_t raiseDescriptorLimit();

private:
    using Clock = std::chrono::steady_clock;
    struct Connection;
    using ConnectionPtr = std::unique_ptr<Connection>;
    using Standing = ServerPolicy::Standing;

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
    void drop(Connection &connection);
    // A client closed its connection while sending: dropped unread.
    void abandoned(Connection &connection);
    void tellAbandoned();
    // Drops a connection to make room for a newcomer of the process pid (-1: not known),
    // from the peer that holds the most (the policy's choice); false when every connection
    // is with the workers.
    bool makeRoom(pid_t pid);
    // What the client has taken of its reply.
    static int64_t taken(const Connection &connection);
    // Whether the client of a reply that took nothing has taken part of it meanwhile (it
    // takes it now, for the policy).
    bool tookMeanwhile(Connection &connection);
    bool withinBudget(Connection &reading);
    // Drops replies while those held are over their budget (one alone may go over it).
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
    // Takes the replies the workers handed back; whether a worker still handles a request.
    bool takeReplies();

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
    // Reading or writing, the soonest deadline first.
    ServerPolicy::Chain<Connection> m_byDeadline;
    uint64_t m_nextId = 0;
    bool m_listening = false;
    // While the listening socket is not watched: when to look again, and what was held then.
    Clock::time_point m_retryAccept = Clock::time_point::max();
    size_t m_heldAtPause = 0;
    size_t m_heldInProcessAtPause = 0;
    std::vector<ConnectionPtr> m_handing; // requests of this turn, for the workers
    bool m_handedThisTurn = false;

    // Shared with the workers.
    std::atomic<size_t> m_held{0};         // connections open, wherever they are
    std::atomic<size_t> m_pendingBytes{0}; // what the requests not yet handled hold
    std::atomic<bool> m_acceptPaused{false};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    ServerPolicy m_policy;             // its jobs under m_mutex
    std::atomic<size_t> m_handling{0}; // requests a worker has (taken under m_mutex)
    std::deque<ConnectionPtr> m_done;  // replies the client did not take at once

    // Shared with the process's other servers.
    std::atomic<size_t> m_connectionRoom{0}; // what the process's descriptors allow this one
};
