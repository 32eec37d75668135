/*
 * Runs a scripted SMTP server for tests on one background thread. start binds and listens; run
 * then accepts connections one at a time, and serve drives each conversation. serve greets the
 * client and cuts the incoming bytes into lines, or in data mode into the whole message. It
 * answers each unit with the next scripted Step, and with defaultAnswer once the script is used
 * up. noteAnswer follows the protocol state from each answer and stores accepted messages.
 * Sessions, messages and settings are shared with the test thread under m_mutex, and m_changed
 * wakes waiters. A byte on the wake pipe makes every poll and pause return, so stop can join the
 * thread.
 */
#include "SmtpTestServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>

namespace {

bool startsWith(const std::string &text, const char *prefix)
{
    // rfind from position 0 can only match at the start, so this never scans the whole text.
    return text.rfind(prefix, 0) == 0;
}

std::string upper(std::string text)
{
    // Each char is cast to unsigned char first, because toupper of a negative char is undefined.
    for (char &c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string withoutLineEnd(std::string line)
{
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    return line;
}

std::string decodeBase64(const std::string &text)
{
    std::string out;
    unsigned value = 0;
    int bits = 0;
    for (char c : text) {
        int digit;
        if (c >= 'A' && c <= 'Z')
            digit = c - 'A';
        else if (c >= 'a' && c <= 'z')
            digit = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            digit = c - '0' + 52;
        else if (c == '+')
            digit = 62;
        else if (c == '/')
            digit = 63;
        else
            continue;
        // Each digit adds 6 bits, and once 8 are held the top byte is output. For example, "QQ=="
        // gives value 16, then 16<<6|16 = 1040 with 12 bits, and 1040>>4 = 65 is 'A'. Padding and
        // any other characters are skipped.
        value = (value << 6) | static_cast<unsigned>(digit);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((value >> bits) & 0xFF);
        }
    }
    return out;
}

std::string between(const std::string &text, char open, char close)
{
    const size_t from = text.find(open);
    // The close character is searched only after the open one, so "RCPT TO:<a@b>" gives "a@b".
    // With no open character the result is empty anyway.
    const size_t to = text.find(close, from == std::string::npos ? 0 : from + 1);
    if (from == std::string::npos || to == std::string::npos)
        return std::string();
    return text.substr(from + 1, to - from - 1);
}

// False when the client is gone.
bool writeAll(int fd, const std::string &data)
{
    size_t done = 0;
    while (done < data.size()) {
        // send may write only part of the data, so the loop goes on from where it stopped.
        // MSG_NOSIGNAL turns a write to a closed peer into an error instead of SIGPIPE.
        const ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Cuts the next unit off the front of pending: a line, or in data mode the message up to and
// including its end-of-data line. Empty when no whole unit has arrived yet.
std::string takeUnit(std::string &pending, bool dataMode)
{
    size_t end = std::string::npos;
    if (dataMode) {
        // An empty message ends with ".\r\n" right at the start. Otherwise the message ends at
        // CRLF dot CRLF. Either way the unit keeps its terminator.
        if (startsWith(pending, ".\r\n")) {
            end = 3;
        } else {
            const size_t at = pending.find("\r\n.\r\n");
            if (at != std::string::npos)
                end = at + 5;
        }
    } else {
        // Command lines end at LF, so a client that sends a bare LF is still answered.
        const size_t at = pending.find('\n');
        if (at != std::string::npos)
            end = at + 1;
    }
    if (end == std::string::npos)
        return std::string();
    std::string unit = pending.substr(0, end);
    pending.erase(0, end);
    return unit;
}

} // namespace

// What one connection has got to: decides how the next unit is read and answered.
struct SmtpTestServer::Conversation
{
    // The index of this connection's entry in m_sessions.
    size_t session = 0;
    bool greeted = false;
    bool dataMode = false;
    bool authLine = false; // the last answer was a 334: the next line is a credential
    int authStep = 0;      // 0 the login, 1 the password
    // Holds the envelope and the decoded credentials gathered so far; it is copied into m_messages
    // when the data is accepted.
    Message message;
};

SmtpTestServer::Step SmtpTestServer::Step::reply(const std::string &text)
{
    Step step;
    step.text = text;
    // A text that already ends in a newline is sent as it is; otherwise CRLF is added, so "250 Ok"
    // becomes "250 Ok\r\n" and an empty text becomes a bare CRLF.
    if (step.text.empty() || step.text.back() != '\n')
        step.text += "\r\n";
    return step;
}

SmtpTestServer::Step SmtpTestServer::Step::lines(std::initializer_list<std::string> lines)
{
    Step step;
    for (const std::string &line : lines)
        step.text += line + "\r\n";
    return step;
}

SmtpTestServer::Step SmtpTestServer::Step::raw(std::string bytes)
{
    Step step;
    // The bytes are sent untouched, with no line end added, which allows malformed answers.
    step.text = std::move(bytes);
    return step;
}

SmtpTestServer::Step SmtpTestServer::Step::silent()
{
    Step step;
    step.action = Silent;
    return step;
}

SmtpTestServer::Step SmtpTestServer::Step::trickle(const std::string &line, int gapMs)
{
    Step step;
    step.action = Trickle;
    step.text = line + "\r\n";
    step.gapMs = gapMs;
    return step;
}

SmtpTestServer::Step SmtpTestServer::Step::close()
{
    Step step;
    step.action = Close;
    return step;
}

SmtpTestServer::Step SmtpTestServer::Step::after(int ms) const
{
    Step step = *this;
    step.delayMs = ms;
    return step;
}

SmtpTestServer::Step SmtpTestServer::Step::thenClose() const
{
    Step step = *this;
    step.closeAfter = true;
    return step;
}

std::string SmtpTestServer::Message::header(const std::string &name) const
{
    const std::string wanted = upper(name) + ":";
    size_t at = 0;
    while (at < data.size()) {
        size_t end = data.find("\r\n", at);
        if (end == std::string::npos)
            end = data.size();
        const std::string line = data.substr(at, end - at);
        // An empty line ends the headers, so body lines are never matched.
        if (line.empty())
            break;
        // Names compare without regard to case: header("subject") finds "Subject: Hi" and gives
        // "Hi", with one leading space removed.
        if (startsWith(upper(line), wanted.c_str())) {
            std::string value = line.substr(wanted.size());
            if (!value.empty() && value[0] == ' ')
                value.erase(0, 1);
            return value;
        }
        at = end + 2;
    }
    return std::string();
}

std::string SmtpTestServer::Message::body() const
{
    // The data stored by noteAnswer still ends in the last line's CRLF. The loop undoes
    // dot-stuffing by dropping a dot at the start of each line, so "..x" becomes ".x".
    const size_t blank = data.find("\r\n\r\n");
    if (blank == std::string::npos)
        return std::string();
    const std::string stuffed = data.substr(blank + 4);
    std::string out;
    bool lineStart = true;
    for (size_t i = 0; i < stuffed.size(); ++i) {
        if (lineStart && stuffed[i] == '.') {
            lineStart = false;
            continue; // the added dot
        }
        out += stuffed[i];
        lineStart = stuffed[i] == '\n';
    }
    return out;
}

SmtpTestServer::SmtpTestServer() = default;

SmtpTestServer::~SmtpTestServer()
{
    stop();
}

bool SmtpTestServer::start(const std::string &address, unsigned short port)
{
    // A restart first joins any running thread and closes its descriptors.
    stop();
    sockaddr_in where = {};
    where.sin_family = AF_INET;
    where.sin_port = htons(port);
    // Only a numeric IPv4 address is accepted.
    if (inet_pton(AF_INET, address.c_str(), &where.sin_addr) != 1)
        return false;

    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    socklen_t length = sizeof(where);
    // getsockname reads back the port the system chose when port is 0.
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&where), sizeof(where)) != 0 ||
        ::listen(fd, 8) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&where), &length) != 0 ||
        ::pipe2(m_wakePipe, O_CLOEXEC) != 0) {
        ::close(fd);
        return false;
    }
    m_listenFd = fd;
    m_address = address;
    m_port = ntohs(where.sin_port);
    // The thread starts only once every descriptor and the port are set, because run reads them
    // without the mutex.
    m_thread = std::thread(&SmtpTestServer::run, this);
    return true;
}

void SmtpTestServer::stop()
{
    if (m_thread.joinable()) {
        const char wake = 'x';
        // The byte is never read, so the wake pipe stays readable: every poll in run and serve,
        // and any pauseMs, returns at once.
        [[maybe_unused]] const ssize_t n = ::write(m_wakePipe[1], &wake, 1);
        m_thread.join();
    }
    for (int *fd : {&m_listenFd, &m_wakePipe[0], &m_wakePipe[1]}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

void SmtpTestServer::setScript(std::vector<Step> steps)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // This script is used by every connection that finds no queued script.
    m_script = std::move(steps);
}

void SmtpTestServer::queueScript(std::vector<Step> steps)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Each queued script serves exactly one later connection, in order, ahead of m_script.
    m_queued.push_back(std::move(steps));
}

void SmtpTestServer::setCredentials(const std::string &login, const std::string &password)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_login = login;
    m_password = password;
    // Credentials are checked only from this call on; before it, any login passes.
    m_checkCredentials = true;
}

void SmtpTestServer::rejectRecipient(const std::string &address)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_rejected.insert(address);
}

std::vector<SmtpTestServer::Session> SmtpTestServer::sessions() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sessions;
}

size_t SmtpTestServer::connectionCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sessions.size();
}

std::string SmtpTestServer::transcript() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // This gives only the newest session's received bytes.
    return m_sessions.empty() ? std::string() : m_sessions.back().received;
}

std::vector<SmtpTestServer::Message> SmtpTestServer::messages() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_messages;
}

bool SmtpTestServer::waitForIdle(int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The wait is true at once when no connection is being served, and false when one is still
    // open after timeoutMs.
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [this] { return !m_serving; });
}

bool SmtpTestServer::waitForConnections(size_t count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [this, count] { return m_sessions.size() >= count; });
}

void SmtpTestServer::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sessions.clear();
    m_messages.clear();
}

void SmtpTestServer::run()
{
    for (;;) {
        pollfd fds[2] = {{m_listenFd, POLLIN, 0}, {m_wakePipe[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // The wake pipe wins over a pending connection, so stop ends the loop even with clients
        // waiting.
        if (fds[1].revents)
            return;
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // A second client waits in the listen backlog until serve returns.
        serve(fd);
        ::close(fd);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // ended and m_serving change only after the socket is closed, so a waiter sees the
            // connection fully over.
            if (!m_sessions.empty())
                m_sessions.back().ended = true;
            m_serving = false;
        }
        m_changed.notify_all();
    }
}

std::vector<SmtpTestServer::Step> SmtpTestServer::takeScript()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_queued.empty()) {
        std::vector<Step> steps = std::move(m_queued.front());
        m_queued.pop_front();
        return steps;
    }
    // The script is returned as a copy, so m_script stays for later connections.
    return m_script;
}

void SmtpTestServer::serve(int fd)
{
    Conversation conversation;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        conversation.session = m_sessions.size();
        m_sessions.emplace_back();
        m_serving = true;
    }
    // This wakes waitForConnections as soon as the session exists.
    m_changed.notify_all();

    const std::vector<Step> script = takeScript();
    size_t next = 0;
    bool silent = false;

    // Answers one unit (the greeting when unit is empty); false when the connection ends.
    auto answer = [&](const std::string &unit) {
        // One step is used per unit, the greeting first. A scripted Reply still goes through
        // noteAnswer, so a scripted "354" answer to DATA enters data mode.
        const Step step = next < script.size() ? script[next++] : defaultAnswer(conversation, unit);
        // A stop during the delay ends the connection without an answer.
        if (step.delayMs > 0 && !pauseMs(step.delayMs))
            return false;
        switch (step.action) {
        case Step::Close:
            return false;
        case Step::Silent:
            // From now on the bytes are still recorded, but nothing is answered.
            silent = true;
            return true;
        case Step::Trickle:
            // Until the client hangs up (or the server stops): nothing else is answered.
            do {
                appendSent(conversation.session, step.text);
                if (!writeAll(fd, step.text))
                    return false;
            } while (pauseMs(step.gapMs));
            return false;
        case Step::Reply:
            break;
        }
        // Noted before writing, so a client that has read the answer finds it recorded.
        noteAnswer(conversation, unit, step);
        appendSent(conversation.session, step.text);
        writeAll(fd, step.text);
        // thenClose, as after QUIT, ends the connection right after the answer.
        return !step.closeAfter;
    };

    if (!answer(std::string()))
        return;
    // greeted is set only after the greeting, so defaultAnswer gives 220 for the greeting and for
    // nothing else.
    conversation.greeted = true;

    std::string pending;
    char chunk[4096];
    for (;;) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {m_wakePipe[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents)
            return;
        const ssize_t n = ::recv(fd, chunk, sizeof(chunk), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        const std::string bytes(chunk, static_cast<size_t>(n));
        // Bytes are recorded before the silent check, so a silenced session still keeps everything
        // it got.
        appendReceived(conversation.session, bytes);
        if (silent)
            continue;
        pending += bytes;
        for (;;) {
            // dataMode is read again for each unit, so bytes after the DATA line in the same chunk
            // are cut as message data once the 354 answer is noted.
            const std::string unit = takeUnit(pending, conversation.dataMode);
            if (unit.empty())
                break;
            if (!answer(unit))
                return;
            // After a Silent step the rest of pending is left unanswered.
            if (silent)
                break;
        }
    }
}

SmtpTestServer::Step SmtpTestServer::defaultAnswer(Conversation &conversation,
                                                   const std::string &unit)
{
    if (!conversation.greeted)
        return Step::reply("220 smtp.test ESMTP ready");
    if (conversation.dataMode)
        return Step::reply("250 2.0.0 Ok: queued");
    if (conversation.authLine) {
        // The first credential line is the login, answered with a prompt for the password; the
        // second line is checked.
        if (conversation.authStep == 0)
            return Step::reply("334 UGFzc3dvcmQ6");
        std::lock_guard<std::mutex> lock(m_mutex);
        // The login was decoded by noteAnswer for the earlier line. The password is decoded here
        // because noteAnswer has not run yet for this line.
        const bool good = !m_checkCredentials || (conversation.message.login == m_login &&
                                                  decodeBase64(withoutLineEnd(unit)) == m_password);
        return Step::reply(good ? "235 2.7.0 Authentication successful"
                                : "535 5.7.8 Authentication credentials invalid");
    }

    const std::string line = upper(withoutLineEnd(unit));
    if (startsWith(line, "EHLO"))
        return Step::lines({"250-smtp.test", "250-AUTH LOGIN PLAIN", "250 8BITMIME"});
    if (startsWith(line, "HELO"))
        return Step::reply("250 smtp.test");
    if (startsWith(line, "AUTH LOGIN"))
        return Step::reply("334 VXNlcm5hbWU6");
    if (startsWith(line, "MAIL FROM:"))
        return Step::reply("250 2.1.0 Ok");
    if (startsWith(line, "RCPT TO:")) {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The address between the angle brackets must match a rejected one exactly, case included.
        if (m_rejected.count(between(withoutLineEnd(unit), '<', '>')))
            return Step::reply("550 5.1.1 Mailbox unavailable");
        return Step::reply("250 2.1.5 Ok");
    }
    if (line == "DATA")
        return Step::reply("354 End data with <CR><LF>.<CR><LF>");
    // Commands with arguments match by prefix, but DATA, QUIT, RSET and NOOP must be the whole
    // line.
    if (line == "QUIT")
        return Step::reply("221 2.0.0 Bye").thenClose();
    if (line == "RSET" || line == "NOOP")
        return Step::reply("250 2.0.0 Ok");
    return Step::reply("502 5.5.2 Command not recognised");
}

void SmtpTestServer::noteAnswer(Conversation &conversation, const std::string &unit,
                                const Step &step)
{
    if (unit.empty())
        return; // the greeting
    // Any 25x answer counts as accepted for a recipient.
    const bool accepted = startsWith(step.text, "25");
    if (conversation.dataMode) {
        conversation.dataMode = false;
        // Only a 250 answer stores the message. The envelope is reset either way, and the login
        // stays.
        if (startsWith(step.text, "250")) {
            Message message = conversation.message;
            // The unit ends with "\r\n.\r\n". Dropping 3 bytes removes the dot line and keeps the
            // last line's CRLF.
            message.data = unit.substr(0, unit.size() - 3);
            std::lock_guard<std::mutex> lock(m_mutex);
            m_messages.push_back(std::move(message));
        }
        conversation.message.mailFrom.clear();
        conversation.message.recipients.clear();
        return;
    }

    const std::string line = withoutLineEnd(unit);
    const std::string verb = upper(line);
    if (conversation.authLine) {
        if (conversation.authStep == 0)
            conversation.message.login = decodeBase64(line);
        else
            conversation.message.password = decodeBase64(line);
        ++conversation.authStep;
    } else if (startsWith(verb, "AUTH")) {
        // AUTH restarts the credential steps; authLine then depends on whether the answer was 334.
        conversation.authStep = 0;
    } else if (startsWith(verb, "MAIL FROM:")) {
        conversation.message.mailFrom = between(line, '<', '>');
        // A new MAIL FROM drops the recipients of an earlier transaction.
        conversation.message.recipients.clear();
    } else if (startsWith(verb, "RCPT TO:") && accepted) {
        conversation.message.recipients.push_back(between(line, '<', '>'));
    } else if (verb == "DATA" && startsWith(step.text, "354")) {
        conversation.dataMode = true;
    }
    // authLine is set after every non-data answer, so any answer other than 334 ends the
    // credential exchange.
    conversation.authLine = startsWith(step.text, "334");
}

bool SmtpTestServer::pauseMs(int ms) const
{
    pollfd wake = {m_wakePipe[0], POLLIN, 0};
    // The result is true only when the whole time passed; it is false when the wake pipe became
    // readable or poll failed.
    return ::poll(&wake, 1, ms) == 0;
}

void SmtpTestServer::appendReceived(size_t session, const std::string &bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The bound check keeps a write away from m_sessions after clear has emptied it while a
    // connection was still served.
    if (session < m_sessions.size())
        m_sessions[session].received += bytes;
}

void SmtpTestServer::appendSent(size_t session, const std::string &bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (session < m_sessions.size())
        m_sessions[session].sent += bytes;
}
