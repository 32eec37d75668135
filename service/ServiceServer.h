#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The service's listening socket. For each connection: check the peer (root or our own
// user), read to end of input (at most maxRequestBytes; more gets an "ERROR" reply), hand
// the request to the handler, write the reply and close.
//
// One thread watches every connection (poll), reads what has arrived and writes replies as
// far as each client takes them, each connection against its own deadline; only a complete
// request goes to the pool of workers that run the handler. So a slow or stuck client never
// holds up the others, however many there are.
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
        // Connections held at once; beyond it the rest wait in the listen queue.
        size_t maxConnections = 1024;
        Logger log; // diagnostics; standard error when not set
    };

    ServiceServer(Handler handler, Options options);
    ~ServiceServer();
    ServiceServer(const ServiceServer &) = delete;
    ServiceServer &operator=(const ServiceServer &) = delete;

    // Binds the path (replacing a stale socket file of ours that nobody answers on) and
    // starts serving. False with a reason when the path is taken or cannot be bound.
    bool start(std::string *error);
    void stop();

    const std::string &path() const { return m_options.path; }

private:
    using Clock = std::chrono::steady_clock;
    struct Connection;
    struct Job
    {
        uint64_t id;
        std::string request;
    };
    struct Done
    {
        uint64_t id;
        std::string reply;
    };

    bool bindSocket(std::string *error);
    void ioLoop();
    void workerLoop();
    void acceptClients();
    // False when the connection is finished with (answered, gone or given up on).
    bool readFrom(Connection &connection);
    bool writeTo(Connection &connection);
    // Sets the connection to writing the reply, against a new deadline, and writes what the
    // client takes now; false as writeTo.
    bool startReply(Connection &connection, std::string reply);
    void takeReplies();
    Clock::time_point deadlineFromNow() const;
    void log(const std::string &line) const;

    Handler m_handler;
    Options m_options;
    int m_listenFd = -1;
    int m_wake[2] = {-1, -1};
    ino_t m_inode = 0;
    std::atomic<bool> m_running{false};
    std::thread m_ioThread;
    std::vector<std::thread> m_workers;
    std::map<uint64_t, std::unique_ptr<Connection>> m_connections; // the I/O thread's own
    uint64_t m_nextId = 0;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Job> m_jobs;
    std::deque<Done> m_done;
};
