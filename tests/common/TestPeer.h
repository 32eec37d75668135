#pragma once

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A scripted stand-in for any of our local peers (the service or an application's server):
// a Unix-socket server on its own threads that records every request byte for byte and
// answers as told: at once, after a delay, in several parts, not at all, or by closing.
class TestPeer
{
public:
    struct Reply {
        enum Mode {
            Answer,       // write the parts, then close
            Silent,       // write nothing and keep the connection open for holdMs
            CloseAtOnce   // close without writing anything
        };
        Mode mode = Answer;
        std::vector<std::string> parts; // written in order
        int delayMs = 0;                // before the first part
        int gapMs = 0;                  // between parts
        int holdMs = 3000;              // Silent: how long to keep the connection

        static Reply text(std::string body);
        static Reply inParts(std::vector<std::string> parts, int gapMs);
        static Reply silent(int holdMs = 3000);
        static Reply closeAtOnce();
    };

    struct Request {
        std::string bytes;
        bool sawEndOfInput = false; // the client shut down its sending side
        uid_t peerUid = static_cast<uid_t>(-1);
        unsigned long long sequence = 0; // order of the connection's accept
    };

    using Handler = std::function<Reply(const std::string &request)>;

    explicit TestPeer(std::string path);
    ~TestPeer();

    TestPeer(const TestPeer &) = delete;
    TestPeer &operator=(const TestPeer &) = delete;

    // Binds the path (removing whatever file is there) and starts accepting.
    bool start();
    void stop();

    // Replies are taken from the queue first, then from the handler, then the default.
    void queueReply(Reply reply);
    void setHandler(Handler handler);
    void setDefaultReply(Reply reply);

    // Answer each request after its first read instead of waiting for end of input, as our
    // applications' servers do.
    void setReadOnce(bool readOnce);
    // Take at most this many bytes of each request, then reply (a peer that dies mid-read,
    // when the reply closes at once); 0 for no limit.
    void setReadLimit(size_t bytes);

    // In the order the connections were accepted, as our servers take them, whichever
    // connection's worker finished first.
    std::vector<Request> requests() const;
    std::vector<std::string> requestTexts() const;
    bool waitForRequests(size_t count, int timeoutMs) const;
    void clearRequests();

    const std::string &path() const { return m_path; }

private:
    void acceptLoop();
    void serve(int fd, unsigned long long sequence);
    Reply replyFor(const std::string &request);

    std::string m_path;
    int m_listenFd = -1;
    int m_wakePipe[2] = {-1, -1};
    std::atomic<bool> m_running{false};
    std::thread m_acceptThread;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<std::thread> m_workers;
    std::vector<Request> m_requests;
    unsigned long long m_accepted = 0;
    std::deque<Reply> m_queue;
    Handler m_handler;
    Reply m_defaultReply;
    bool m_readOnce = false;
    size_t m_readLimit = 0;
};
