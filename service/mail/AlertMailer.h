#pragma once

#include "DeviceRecord.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class ServiceStore;

// One alert mail, with what the "Notifications" settings said when it was made.
struct AlertMail
{
    std::string from;
    std::string to;
    std::string cc;
    std::string bcc;
    std::string subject;
    std::string smtpServer;
    bool smtpAuthRequired = false;
    std::string smtpUsername;
    std::string smtpPassword; // decoded; never written to a log
    std::string body;
};

// Alert mails for unauthorized devices: when "Notifications/Enabled" is on, each such
// connection queues a mail, and a thread of its own hands the mails to the sender one by
// one, so a slow mail server never holds up the device events. Going away ends the mail
// being sent at its next wait and drops those still queued, so a mail server that stalls
// cannot hold up the service's stop.
class AlertMailer
{
public:
    // Sends one mail; the empty text when it went out, else the reason it did not. The send
    // should end soon once abortFd (-1: none) is readable.
    using Sender = std::function<std::string(const AlertMail &mail, int abortFd)>;
    using Logger = std::function<void(const std::string &line)>;

    explicit AlertMailer(ServiceStore &store, Logger log = Logger());
    ~AlertMailer();
    AlertMailer(const AlertMailer &) = delete;
    AlertMailer &operator=(const AlertMailer &) = delete;

    // Until a sender is set, mails are made and dropped with a diagnostic line.
    void setSender(Sender sender);

    // An unauthorized device was connected (at the local time `when`, with `user` logged
    // in): queues its mail when alerts are on. True when a mail was queued.
    bool unauthorizedDeviceConnected(const DeviceRecord &device, const std::string &when,
                                     const std::string &user);

    // Waits until every queued mail has been handed to the sender; false on timeout.
    bool waitUntilSent(unsigned timeoutMs);

    // The mail settings as they are stored now; false when alerts are off. The test mail
    // reads them the same way.
    bool readSettings(AlertMail *mail);
    static bool readSettings(ServiceStore &store, AlertMail *mail);
    static std::string body(const DeviceRecord &device, const std::string &when,
                            const std::string &user, const std::string &computer);
    // This computer's host name as the mails name it; "this computer" when there is none.
    static std::string computerName();

private:
    void run();
    void log(const std::string &line) const;

    ServiceStore &m_store;
    Logger m_log;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<AlertMail> m_queue;
    Sender m_sender;
    bool m_busy = false;
    bool m_stopping = false;
    int m_abort[2] = {-1, -1}; // written when we go away
    std::thread m_thread;
};
