#include "TestMail.h"

#include <chrono>
#include <iostream>

const char TestMail::Subject[] = "Orvane Velmo: test e-mail";
const char TestMail::SentReply[] = "OK test e-mail sent";
const char TestMail::BusyReply[] = "ERROR the previous test e-mail is still being sent";
const char TestMail::AlertsOffReply[] = "ERROR e-mail alerts are off";

TestMail::TestMail(ServiceStore &store, Sender sender, Logger log, unsigned replyWithinMs)
    : m_store(store), m_sender(std::move(sender)), m_replyWithinMs(replyWithinMs),
      m_log(log ? std::move(log) : [](const std::string &line) {
          std::cerr << "orv-service: " << line << std::endl;
      })
{
}

TestMail::~TestMail()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_ended.joinable())
        m_ended.join();
    if (!m_thread.joinable())
        return;
    std::unique_lock<std::mutex> lock(m_state->mutex);
    if (!m_state->done) {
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
    if (!AlertMailer::readSettings(m_store, &mail))
        return AlertsOffReply;
    mail.subject = Subject;
    mail.body = body(AlertMailer::computerName());

    std::shared_ptr<State> state = std::make_shared<State>();
    state->log = m_log;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        if (m_state) {
            std::lock_guard<std::mutex> last(m_state->mutex);
            if (!m_state->done)
                return BusyReply;
        }
        // The last mail's dialogue has ended; its thread may still be writing the outcome's
        // log line: it is joined with the next one, when it surely has finished.
        if (m_ended.joinable())
            m_ended.join();
        m_ended = std::move(m_thread);
        m_state = state;
        m_thread = std::thread(&TestMail::run, state, m_sender, std::move(mail));
    }

    std::unique_lock<std::mutex> lock(state->mutex);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(m_replyWithinMs);
    if (!state->changed.wait_until(lock, deadline, [&state] { return state->done; })) {
        state->late = true;
        // Under the lock, so this line comes before the outcome's.
        state->log("test mail: the mail server did not finish within " +
                   std::to_string(m_replyWithinMs) +
                   " ms; answered nothing, the outcome follows when it comes");
        return std::string();
    }
    return state->outcome.empty() ? std::string(SentReply) : "ERROR " + state->outcome;
}

void TestMail::run(std::shared_ptr<State> state, Sender sender, AlertMail mail)
{
    // Not cut short: a service that stops leaves this thread to finish on its own.
    std::string outcome = sender ? sender(mail, -1) : std::string("no mail client is wired in");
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
        state->running = false;
    }
    state->changed.notify_all();
}

bool TestMail::waitUntilIdle(unsigned timeoutMs)
{
    std::shared_ptr<State> state;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        state = m_state;
    }
    if (!state)
        return true;
    std::unique_lock<std::mutex> lock(state->mutex);
    return state->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                   [&state] { return !state->running; });
}
