/*
 * Builds alert mails from the "Notifications" settings and sends them from a worker thread.
 * unauthorizedDeviceConnected reads the settings, composes the body and appends the mail to a
 * queue under the mutex; run takes mails one at a time and calls the sender with the lock
 * released, setting m_busy so waitUntilSent does not report done while a mail is still being sent.
 * The destructor sets m_stopping, writes to the abort pipe so a send in progress can end, and
 * joins the thread, which drops what is still queued.
 */
#include "AlertMailer.h"

#include "ServiceStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <iostream>

namespace {

const char Group[] = "Notifications/";
const char DefaultSubject[] = "Orvane Velmo: an unauthorized device was connected";

std::string text(ServiceStore &store, const std::string &key)
{
    const auto setting = store.setting(Group + key);
    // The alerts page stores a lone blank for a field it means to leave empty.
    if (!setting || setting->value == " ")
        return std::string();
    return setting->value;
}

bool number(ServiceStore &store, const std::string &key)
{
    const auto setting = store.setting(Group + key);
    if (!setting || setting->value.empty())
        return false;
    // Only plain decimal digits count; "1x" or "-1" read as off.
    for (const char c : setting->value)
        if (c < '0' || c > '9')
            return false;
    // At least one non-zero digit: "0" and "000" are off, "1" and "007" are on.
    return setting->value.find_first_not_of('0') != std::string::npos;
}

// Standard Base64 with padding, as the alerts page stores the password; stops at the
// first character that does not belong.
std::string fromBase64(const std::string &encoded)
{
    std::string out;
    // Each character adds 6 bits; whenever 8 or more are pending, the top 8 become one output
    // byte, so four characters give three bytes.
    uint32_t bits = 0;
    int count = 0;
    for (const char c : encoded) {
        int value;
        if (c >= 'A' && c <= 'Z')
            value = c - 'A';
        else if (c >= 'a' && c <= 'z')
            value = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            value = c - '0' + 52;
        else if (c == '+')
            value = 62;
        else if (c == '/')
            value = 63;
        else
            break;
        bits = (bits << 6) | static_cast<uint32_t>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>((bits >> count) & 0xff);
        }
    }
    return out;
}

std::string hexId(int64_t id)
{
    char text[16];
    // At least four upper-case hex digits, zero-padded; e.g. 1133 becomes "046D".
    std::snprintf(text, sizeof text, "%04llX", static_cast<unsigned long long>(id));
    return text;
}

} // namespace

AlertMailer::AlertMailer(ServiceStore &store, Logger log) : m_store(store), m_log(std::move(log))
{
    // The read end goes to the sender as its abort descriptor; non-blocking lets a sender test it
    // without waiting.
    if (::pipe2(m_abort, O_CLOEXEC | O_NONBLOCK) != 0)
        m_abort[0] = m_abort[1] = -1; // then a send in progress is waited for
    // The thread starts last, once the pipe and every member it uses are set.
    m_thread = std::thread(&AlertMailer::run, this);
}

AlertMailer::~AlertMailer()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the lock so run sees it when the notify below wakes it.
        m_stopping = true;
    }
    if (m_abort[1] >= 0)
        (void)!::write(m_abort[1], "x", 1);
    m_changed.notify_all();
    m_thread.join();
    // Closed only after the join, since the thread may still be passing m_abort[0] to a sender
    // until then.
    for (const int fd : m_abort)
        if (fd >= 0)
            ::close(fd);
}

void AlertMailer::log(const std::string &line) const
{
    if (m_log)
        m_log(line);
    else
        std::cerr << "orv-service: " << line << std::endl;
}

void AlertMailer::setSender(Sender sender)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sender = std::move(sender);
}

bool AlertMailer::readSettings(AlertMail *mail)
{
    return readSettings(m_store, mail);
}

bool AlertMailer::readSettings(ServiceStore &store, AlertMail *mail)
{
    if (!number(store, "Enabled"))
        return false;
    mail->from = text(store, "From");
    mail->to = text(store, "To");
    mail->cc = text(store, "Cc");
    mail->bcc = text(store, "Bcc");
    mail->subject = text(store, "Subject");
    if (mail->subject.empty())
        mail->subject = DefaultSubject;
    mail->smtpServer = text(store, "SmtpServer");
    mail->smtpAuthRequired = number(store, "SmtpAuthRequired");
    mail->smtpUsername = text(store, "SmtpUsername");
    mail->smtpPassword = fromBase64(text(store, "SmtpPassword"));
    return true;
}

std::string AlertMailer::body(const DeviceRecord &device, const std::string &when,
                              const std::string &user, const std::string &computer)
{
    std::string name = device.description;
    // Name fallback: the description, else vendor and product joined by a blank (only the vendor
    // when the product is empty), else the fallback description.
    if (name.empty() && !device.vendorName.empty())
        name = device.vendorName + (device.productName.empty() ? "" : " " + device.productName);
    if (name.empty())
        name = device.fallbackDescription;
    std::string text = "An unauthorized device was connected to " + computer + ".\n\n";
    text += "Time: " + when + "\n";
    text += "Device: " + name + "\n";
    text += std::string("Device type: ") + deviceClassName(device.type) + "\n";
    text += "Vendor: " + device.vendorName + " (" + hexId(device.vendorId) + ")\n";
    text += "Product: " + device.productName + " (" + hexId(device.productId) + ")\n";
    text += "Serial number: " + device.serialNumber + "\n";
    if (!user.empty())
        text += "Users logged in: " + user + "\n";
    text += "\nThe device is blocked. Allow it in Orvane Velmo's Devices page if it may be "
            "used.\n";
    return text;
}

std::string AlertMailer::computerName()
{
    char host[256] = {};
    // One byte is held back so the name stays null-terminated even if gethostname truncates it.
    if (::gethostname(host, sizeof host - 1) != 0)
        host[0] = '\0';
    return host[0] ? host : "this computer";
}

bool AlertMailer::unauthorizedDeviceConnected(const DeviceRecord &device, const std::string &when,
                                              const std::string &user)
{
    AlertMail mail;
    // Settings are read now, so a mail keeps what they said when the device connected, even if
    // they change before it is sent.
    if (!readSettings(&mail))
        return false;
    if (mail.to.empty() && mail.cc.empty() && mail.bcc.empty()) {
        log("alert mail not sent: no recipient is set");
        return false;
    }
    // The host name is read for each mail.
    mail.body = body(device, when, user, computerName());
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back(std::move(mail));
    }
    m_changed.notify_all();
    return true;
}

bool AlertMailer::waitUntilSent(unsigned timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [this] { return m_queue.empty() && !m_busy; });
}

void AlertMailer::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        // The predicate keeps the thread asleep through spurious wakeups while the queue is empty.
        m_changed.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        if (m_stopping) {
            for (const AlertMail &dropped : m_queue)
                log("alert mail not sent: the service is stopping (to " + dropped.to + ")");
            m_queue.clear();
            return;
        }
        AlertMail mail = std::move(m_queue.front());
        m_queue.pop_front();
        // The sender is copied under the lock so a setSender during the send does not change the
        // function being called.
        const Sender sender = m_sender;
        m_busy = true;
        lock.unlock();
        // The call runs unlocked, so new mails can be queued and waitUntilSent can wait meanwhile.
        const std::string error = sender ? sender(mail, m_abort[0]) : "no mail client is wired in";
        lock.lock();
        // A send that failed after stopping began is reported as stopped by the service, not by
        // the server's reason.
        if (!error.empty() && m_stopping)
            log("alert mail not sent: the service is stopping (to " + mail.to + ")");
        else
            log(error.empty() ? "alert mail sent to " + mail.to : "alert mail not sent: " + error);
        m_busy = false;
        // Wakes waitUntilSent, which checks for an empty queue and m_busy false.
        m_changed.notify_all();
    }
}
