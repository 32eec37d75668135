/*
 * Sends a test alert e-mail on request and answers within m_replyWithinMs. request reads the alert
 * settings, starts run on its own thread with the shared State and waits for done; a finished mail
 * gives SentReply or ERROR with the sender's outcome, a slower one gives LateReply while run logs
 * the outcome later. State is held through a shared_ptr, so a thread still running can outlive the
 * TestMail, and the destructor then detaches it. While running is set, a further request gets
 * BusyReply.
 */
#include "TestMail.h"

#include <chrono>
#include <iostream>

const char TestMail::Subject[] = "Orvane Velmo: test e-mail";
const char TestMail::SentReply[] = "OK test e-mail sent";
const char TestMail::LateReply[] =
    "ERROR the mail server did not finish in time; the outcome will be in the service's log";
const char TestMail::BusyReply[] = "ERROR the previous test e-mail is still being sent";
const char TestMail::AlertsOffReply[] = "ERROR e-mail alerts are off";

TestMail::TestMail(ServiceStore &store, Sender sender, Logger log, unsigned replyWithinMs)
    : m_store(store), m_sender(std::move(sender)), m_replyWithinMs(replyWithinMs),
      m_state(std::make_shared<State>())
{
    // Without a logger, lines go to standard error with the service's prefix.
    m_state->log = log ? std::move(log) : [](const std::string &line) {
        std::cerr << "orv-service: " << line << std::endl;
    };
}

TestMail::~TestMail()
{
    std::unique_lock<std::mutex> lock(m_state->mutex);
    if (!m_thread.joinable())
        return;
    if (m_state->running) {
        // Its dialogue may wait on the server for many seconds; stopping the service must
        // not. The thread holds everything it touches.
        m_thread.detach();
        return;
    }
    lock.unlock();
    m_thread.join();
}

std::string TestMail::body(const std::string &computer)
{
    return "This is a test e-mail from Orvane Velmo on " + computer +
           ".\n\nThe e-mail alert settings work: when an unauthorized device is connected to "
           "this computer, an alert is sent to the same recipients.\n";
}

std::string TestMail::request()
{
    AlertMail mail;
    // With the alert settings unreadable or off, no thread is started.
    if (!AlertMailer::readSettings(m_store, &mail))
        return AlertsOffReply;
    mail.subject = Subject;
    mail.body = body(AlertMailer::computerName());

    std::unique_lock<std::mutex> lock(m_state->mutex);
    if (m_state->running)
        return BusyReply;
    if (m_thread.joinable())
        m_thread.join(); // the last one has ended; it only had to leave its function
    m_state->running = true;
    m_state->done = false;
    m_state->late = false;
    m_state->outcome.clear();
    // run gets its own copies of the State pointer, the sender and the mail, so it needs nothing
    // from this object.
    m_thread = std::thread(&TestMail::run, m_state, m_sender, std::move(mail));

    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(m_replyWithinMs);
    // For example, with 3000 ms to reply and a server that takes 10 s, the wait times out and late
    // is set, so run logs with the late prefix.
    if (!m_state->changed.wait_until(lock, deadline, [this] { return m_state->done; })) {
        m_state->late = true;
        // Under the lock, so this line comes before the outcome's.
        m_state->log("test mail: the mail server did not finish within " +
                     std::to_string(m_replyWithinMs) +
                     " ms; answered ERROR, the outcome follows when it comes");
        return LateReply;
    }
    return m_state->outcome.empty() ? std::string(SentReply) : "ERROR " + m_state->outcome;
}

void TestMail::run(std::shared_ptr<State> state, Sender sender, AlertMail mail)
{
    // An empty outcome means the mail was sent; any other text is the reason it was not.
    std::string outcome = sender ? sender(mail) : std::string("no mail client is wired in");
    bool late;
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->outcome = outcome;
        state->done = true;
        late = state->late;
    }
    state->changed.notify_all();
    // The outcome names the failure only: never the password or the login exchange.
    const std::string prefix = late ? "late outcome of the test mail: " : "test mail ";
    state->log(prefix + (outcome.empty() ? "sent" : "not sent: " + outcome));
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        // running is cleared only after the log line, so requests stay busy, and waitUntilIdle
        // keeps waiting, until the outcome is logged.
        state->running = false;
    }
    state->changed.notify_all();
}

// True once no mail is running; false when timeoutMs passes first.
bool TestMail::waitUntilIdle(unsigned timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_state->mutex);
    return m_state->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                     [this] { return !m_state->running; });
}
