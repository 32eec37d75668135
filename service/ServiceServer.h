#pragma once

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The service's listening socket. For each connection: check the peer (root or our own
// user), read to end of input (at most maxRequestBytes; more gets an "ERROR" reply), hand
// the request to the handler, write the reply and close. Connections are served by a small
// pool of threads, so a slow client never holds up the others.
class ServiceServer
{
public:
    using Handler = std::function<std::string(const std::string &request)>;
    using Logger = std::function<void(const std::string &line)>;

    static const char DefaultPath[];

    struct Options
    {
        std::string path = DefaultPath;
        int workers = 8;
        // How long a client may take to send its request, and to take the reply.
        int ioTimeoutMs = 5000;
        size_t maxRequestBytes = 16 * 1024 * 1024;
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
    bool bindSocket(std::string *error);
    void acceptLoop();
    void workerLoop();
    void serve(int fd);
    void log(const std::string &line) const;

    Handler m_handler;
    Options m_options;
    int m_listenFd = -1;
    int m_wake[2] = {-1, -1};
    ino_t m_inode = 0;
    std::atomic<bool> m_running{false};
    std::thread m_acceptThread;
    std::vector<std::thread> m_workers;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<int> m_queue;
};
