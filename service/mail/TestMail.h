#pragma once

#include "AlertMailer.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class ServiceStore;

// "PUT:TESTMAIL": a short message of our own, sent with the stored "Notifications" settings
// through the alert mails' sender. The applications wait 1000 ms for the reply, while a
// mail server may take far longer, so the mail goes out on a thread of its own: the reply is
// "OK ..." once the server has accepted the mail, "ERROR " and the reason when it failed.
// When the dialogue has not ended within replyWithinMs the reply is empty, as from a service
// that answered too late: we have no outcome to claim yet (the mail may still arrive), and
// the page then shows nothing new. The late outcome is logged when it comes. One test mail
// at a time.
class TestMail
{
public:
    using Sender = AlertMailer::Sender;
    using Logger = AlertMailer::Logger;

    // Leaves the reply time to travel within the applications' 1000 ms.
    static constexpr unsigned DefaultReplyWithinMs = 800;

    static const char Subject[];
    static const char SentReply[];
    static const char BusyReply[];
    static const char AlertsOffReply[];

    TestMail(ServiceStore &store, Sender sender, Logger log = Logger(),
             unsigned replyWithinMs = DefaultReplyWithinMs);
    // A mail still being sent goes on alone; the process's end cuts it short.
    ~TestMail();
    TestMail(const TestMail &) = delete;
    TestMail &operator=(const TestMail &) = delete;

    // Sends the test mail and gives the reply.
    std::string request();

    // Until no test mail is being sent; false on timeout.
    bool waitUntilIdle(unsigned timeoutMs);

    static std::string body(const std::string &computer);

private:
    // One per mail: a thread that has its outcome but is still writing its log line must not
    // hold up, or be confused with, the next mail.
    struct State
    {
        std::mutex mutex;
        std::condition_variable changed;
        bool running = true; // until the thread has logged its outcome
        bool done = false;   // the dialogue with the server has ended
        bool late = false;   // the reply has gone without the outcome
        std::string outcome;
        Logger log;
    };

    static void run(std::shared_ptr<State> state, Sender sender, AlertMail mail);

    ServiceStore &m_store;
    Sender m_sender;
    unsigned m_replyWithinMs;
    Logger m_log;
    std::mutex m_mutex;             // one request at a time
    std::shared_ptr<State> m_state; // the latest mail, null before the first
    std::thread m_thread;           // its thread
    std::thread m_ended;            // the mail before it: its dialogue is over, it may still log
};
