/*
 * Implements the blocking SMTP client: setters fill strings, recipient lists and body lines, and
 * Send() runs Dialogue(), closing the socket on any exception. Dialogue() checks the fields,
 * connects, then goes through greeting, EHLO, AUTH LOGIN, MAIL FROM, RCPT TO, DATA, header, body
 * and QUIT in that order. Each command is written into SendBuf by FormatCommand or BuildHeader and
 * sent by SendBuffer, which also restarts the reply deadline that ReceiveLine counts down.
 * ReplyCode reads the first three digits of the line ReceiveLine last left in RecvBuf. Every
 * socket wait goes through WaitForSocket, which also watches the optional abort descriptor, and
 * its length comes from one atomic scale factor shared by all instances.
 */
#include "CSmtp.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>

namespace {

// Base length of one socket wait in milliseconds; every wait uses it through scaledWaitMs.
constexpr int WaitMs = 10000;
// The longest text SendBuf takes: the rest is room for the terminator.
constexpr size_t MaxSendText = CSmtp::BufferSize - 2;

// Shared by every instance in the process and settable from any thread through the static
// SetWaitScale; relaxed ordering, since no other data is ordered against it.
std::atomic<double> g_waitScale{1.0};

int scaledWaitMs()
{
    const double ms = std::round(WaitMs * g_waitScale.load(std::memory_order_relaxed));
    // A scale of 0.001 gives round(10) = 10 ms, but 0.00001 gives round(0.1) = 0, which is raised
    // to 1 so a wait never becomes an immediate poll.
    return ms < 1 ? 1 : static_cast<int>(ms);
}

std::string fromNullable(const char *text)
{
    // Because of this, every char* setter treats nullptr as an empty string.
    return text ? std::string(text) : std::string();
}

// Stdout is shared with the rest of the process: one write per echoed line keeps lines whole.
void echo(const char *prefix, const char *text, size_t length, const char *suffix)
{
    std::string line(prefix);
    line.append(text, length);
    line.append(suffix);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

std::string base64(const std::string &in)
{
    static const char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Each group of three input bytes, or a shorter last group, becomes four characters: 4 bytes
    // reserve (6 / 3) * 4 = 8.
    out.reserve((in.size() + 2) / 3 * 4);
    size_t i = 0;
    // Writing i + 2 < size rather than i < size - 2 avoids unsigned wrap-around for inputs shorter
    // than two bytes.
    for (; i + 2 < in.size(); i += 3) {
        const unsigned v = (static_cast<unsigned char>(in[i]) << 16) |
                           (static_cast<unsigned char>(in[i + 1]) << 8) |
                           static_cast<unsigned char>(in[i + 2]);
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        out += alphabet[v & 63];
    }
    // Example: "ab" skips the loop, takes the two-byte branch with v = 0x616200, and yields
    // "YWI=".
    if (i + 1 == in.size()) {
        const unsigned v = static_cast<unsigned char>(in[i]) << 16;
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == in.size()) {
        const unsigned v = (static_cast<unsigned char>(in[i]) << 16) |
                           (static_cast<unsigned char>(in[i + 1]) << 8);
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

void wipe(std::string &secret)
{
    // explicit_bzero overwrites the characters in place, and the compiler may not drop it as a
    // dead store, unlike a plain memset before clear.
    if (!secret.empty())
        explicit_bzero(&secret[0], secret.size());
    secret.clear();
}

// A line break in a value would start a new header line or a new command.
bool holdsLineBreakOrNul(const std::string &value)
{
    // The explicit length 3 is needed: the plain literal would end at its NUL, which would then
    // never be searched for.
    return value.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

bool isUnsafeAddress(const std::string &address)
{
    // Angle brackets are also refused because each address is placed inside <...> in MAIL FROM,
    // RCPT TO and the header.
    return holdsLineBreakOrNul(address) || address.find_first_of("<>") != std::string::npos;
}

const char *const MonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Builds entries with no space before the bracket, joined by bare commas: ("Ann", "a@x") and ("",
// "b@y") give "Ann<a@x>,<b@y>".
void appendRecipients(std::string &out, const std::vector<CSmtp::Recipient> &list)
{
    for (size_t i = 0; i < list.size(); ++i) {
        if (i > 0)
            out += ',';
        out += list[i].Name;
        out += '<';
        out += list[i].Mail;
        out += '>';
    }
}

} // namespace

CSmtp::CSmtp()
{
    // Nothrow new plus the check below turns an allocation failure into ECSmtp LackOfMemory; both
    // buffers start empty, so ReplyCode gives 0 before any reply.
    SendBuf.reset(new (std::nothrow) char[BufferSize]);
    RecvBuf.reset(new (std::nothrow) char[BufferSize]);
    if (!SendBuf || !RecvBuf)
        throw ECSmtp(ECSmtp::LackOfMemory);
    SendBuf[0] = '\0';
    RecvBuf[0] = '\0';
}

CSmtp::~CSmtp()
{
    CloseSocket();
    wipe(m_password);
}

void CSmtp::SetServer(const char *server, unsigned short port)
{
    m_server = fromNullable(server);
    m_port = port;
}

void CSmtp::SetServer(const std::string &server, unsigned short port)
{
    m_server = server;
    m_port = port;
}

void CSmtp::SetLogin(const char *login)
{
    m_login = fromNullable(login);
}

void CSmtp::SetLogin(const std::string &login)
{
    m_login = login;
}

void CSmtp::SetPassword(const char *password)
{
    // The old password is overwritten before the new value replaces it.
    wipe(m_password);
    m_password = fromNullable(password);
}

void CSmtp::SetPassword(const std::string &password)
{
    wipe(m_password);
    m_password = password;
}

void CSmtp::SetSenderName(const char *name)
{
    m_senderName = fromNullable(name);
}

void CSmtp::SetSenderName(const std::string &name)
{
    m_senderName = name;
}

void CSmtp::SetSenderMail(const char *mail)
{
    m_senderMail = fromNullable(mail);
}

void CSmtp::SetSenderMail(const std::string &mail)
{
    m_senderMail = mail;
}

void CSmtp::SetReplyTo(const char *replyTo)
{
    m_replyTo = fromNullable(replyTo);
}

void CSmtp::SetReplyTo(const std::string &replyTo)
{
    m_replyTo = replyTo;
}

void CSmtp::SetSubject(const char *subject)
{
    m_subject = fromNullable(subject);
}

void CSmtp::SetSubject(const std::string &subject)
{
    m_subject = subject;
}

void CSmtp::SetXMailer(const char *xMailer)
{
    m_xMailer = fromNullable(xMailer);
}

void CSmtp::SetXMailer(const std::string &xMailer)
{
    m_xMailer = xMailer;
}

void CSmtp::SetPriority(int priority)
{
    m_priority = priority;
}

void CSmtp::AddRecipient(const char *mail, const char *name)
{
    if (!mail)
        throw ECSmtp(ECSmtp::UndefinedRecipientMail);
    // A null mail throws here; the string overload then also refuses an empty one.
    AddRecipient(std::string(mail), fromNullable(name));
}

void CSmtp::AddRecipient(const std::string &mail, const std::string &name)
{
    if (mail.empty())
        throw ECSmtp(ECSmtp::UndefinedRecipientMail);
    m_recipients.push_back({name, mail});
}

void CSmtp::AddCcRecipient(const char *mail, const char *name)
{
    if (!mail)
        throw ECSmtp(ECSmtp::UndefinedRecipientMail);
    AddCcRecipient(std::string(mail), fromNullable(name));
}

void CSmtp::AddCcRecipient(const std::string &mail, const std::string &name)
{
    if (mail.empty())
        throw ECSmtp(ECSmtp::UndefinedRecipientMail);
    m_ccRecipients.push_back({name, mail});
}

void CSmtp::AddBccRecipient(const char *mail, const char *name)
{
    if (!mail)
        throw ECSmtp(ECSmtp::UndefinedRecipientMail);
    AddBccRecipient(std::string(mail), fromNullable(name));
}

void CSmtp::AddBccRecipient(const std::string &mail, const std::string &name)
{
    if (mail.empty())
        throw ECSmtp(ECSmtp::UndefinedRecipientMail);
    m_bccRecipients.push_back({name, mail});
}

void CSmtp::ClearRecipients()
{
    m_recipients.clear();
}

void CSmtp::ClearCcRecipients()
{
    m_ccRecipients.clear();
}

void CSmtp::ClearBccRecipients()
{
    m_bccRecipients.clear();
}

void CSmtp::AddMessageLine(const char *text)
{
    m_messageLines.push_back(fromNullable(text));
}

void CSmtp::AddMessageLine(const std::string &text)
{
    m_messageLines.push_back(text);
}

void CSmtp::ClearMessageLines()
{
    m_messageLines.clear();
}

unsigned int CSmtp::MessageLineCount() const
{
    return static_cast<unsigned int>(m_messageLines.size());
}

std::string CSmtp::MessageLine(unsigned int index) const
{
    // Returns a copy of the line.
    if (index >= m_messageLines.size())
        throw ECSmtp(ECSmtp::LineOutOfRange);
    return m_messageLines[index];
}

int CSmtp::ReplyCode() const
{
    if (!RecvBuf)
        return 0;
    // Stops at the first non-digit, the terminator included: "250-SIZE" gives 250, "25" or an
    // empty buffer gives 0.
    int code = 0;
    for (int i = 0; i < 3; ++i) {
        const char c = RecvBuf[i];
        if (c < '0' || c > '9')
            return 0;
        code = code * 10 + (c - '0');
    }
    return code;
}

void CSmtp::SetWaitScale(double scale)
{
    // A NaN scale also fails scale > 0 and so restores 1.0.
    g_waitScale.store(scale > 0 ? scale : 1.0, std::memory_order_relaxed);
}

void CSmtp::Send()
{
    try {
        Dialogue();
    } catch (const std::bad_alloc &) {
        // bad_alloc from any string or vector growth in the dialogue is reported as LackOfMemory;
        // every other exception is rethrown unchanged after the socket is closed.
        CloseSocket();
        throw ECSmtp(ECSmtp::LackOfMemory);
    } catch (...) {
        CloseSocket();
        throw;
    }
}

void CSmtp::Dialogue()
{
    // Refuse what would change the commands or the header before talking to anyone.
    CheckMessageFields();

    ConnectServer();
    // No command precedes the greeting, so its deadline is started here instead of by SendBuffer.
    ExpectReply();

    ReceiveLine();
    if (ReplyCode() != 220)
        throw ECSmtp(ECSmtp::ServerNotReady);

    // LocalHostName stores the name in m_localHostName, and FormatCommand copies it into SendBuf.
    FormatCommand("EHLO %s\r\n", LocalHostName());
    SendBuffer();
    ReceiveLine();
    if (ReplyCode() != 250)
        throw ECSmtp(ECSmtp::EhloRefused);

    // The rest of a multi-line EHLO answer is read here, before the answer to AUTH LOGIN.
    FormatCommand("AUTH LOGIN\r\n", std::string());
    SendBuffer();
    do {
        ReceiveLine();
    } while (ReplyCode() == 250);
    if (ReplyCode() != 334)
        throw ECSmtp(ECSmtp::AuthLoginRefused);

    if (m_login.empty())
        throw ECSmtp(ECSmtp::UndefinedLogin);
    FormatCommand("%s\r\n", base64(m_login));
    SendBuffer();
    ReceiveLine();
    if (ReplyCode() != 334)
        throw ECSmtp(ECSmtp::UnexpectedResponse);

    if (m_password.empty())
        throw ECSmtp(ECSmtp::UndefinedPassword);
    {
        // On both the normal and the failing path the encoded password and SendBuf are zeroed, and
        // SendBuffer(true) keeps the line off standard output.
        std::string encoded = base64(m_password);
        try {
            FormatCommand("%s\r\n", encoded);
            SendBuffer(true);
        } catch (...) {
            wipe(encoded);
            explicit_bzero(SendBuf.get(), BufferSize);
            throw;
        }
        wipe(encoded);
        explicit_bzero(SendBuf.get(), BufferSize);
    }
    // Further 334 lines are skipped; 235 ends authentication and 535 is reported as a bad login or
    // password.
    for (;;) {
        ReceiveLine();
        const int code = ReplyCode();
        if (code == 334)
            continue;
        if (code == 235)
            break;
        if (code == 535)
            throw ECSmtp(ECSmtp::BadLoginOrPassword);
        throw ECSmtp(ECSmtp::UnexpectedResponse);
    }

    if (m_senderMail.empty())
        throw ECSmtp(ECSmtp::UndefinedSender);
    FormatCommand("MAIL FROM:<%s>\r\n", m_senderMail);
    SendBuffer();
    ReceiveLine();
    if (ReplyCode() != 250)
        throw ECSmtp(ECSmtp::MailFromRefused);

    // One whole reply per recipient, so a refusal never leaves a line unread; the mail goes
    // on as long as the server took at least one recipient.
    if (m_recipients.empty())
        throw ECSmtp(ECSmtp::NoRecipient);
    int accepted = 0;
    // Cc and Bcc addresses get the same RCPT TO as the main list; Bcc addresses appear nowhere in
    // the header.
    for (const std::vector<Recipient> *list : {&m_recipients, &m_ccRecipients, &m_bccRecipients}) {
        for (const Recipient &recipient : *list) {
            FormatCommand("RCPT TO:<%s>\r\n", recipient.Mail);
            SendBuffer();
            // ReceiveReply consumes continuation lines, so the next command never reads an earlier
            // multi-line answer.
            ReceiveReply();
            const int code = ReplyCode();
            // Example: three recipients answered 250, 550 and 251 give accepted = 2, and the mail
            // goes on.
            if (code == 250 || code == 251)
                ++accepted;
        }
    }
    if (accepted == 0)
        throw ECSmtp(ECSmtp::RcptToRefused);

    FormatCommand("DATA\r\n", std::string());
    SendBuffer();
    // Lines with 250 left before the 354 are skipped.
    do {
        ReceiveLine();
    } while (ReplyCode() == 250);
    if (ReplyCode() != 354)
        throw ECSmtp(ECSmtp::DataRefused);

    BuildHeader();
    // The whole header goes out as a single buffer; BuildHeader refuses one that does not fit.
    SendBuffer();
    SendBody();

    // The body already ends in CR LF, so this adds one empty line before the terminating dot.
    FormatCommand("\r\n.\r\n", std::string());
    SendBuffer();
    ReceiveLine();
    if (ReplyCode() != 250)
        throw ECSmtp(ECSmtp::MessageBodyRefused);

    FormatCommand("QUIT\r\n", std::string());
    SendBuffer();
    ReceiveLine();
    if (ReplyCode() != 221)
        throw ECSmtp(ECSmtp::QuitRefused);

    CloseSocket();
}

void CSmtp::CheckMessageFields() const
{
    // Each field maps to its own error code; empty fields pass here and are caught later in
    // Dialogue or BuildHeader.
    if (isUnsafeAddress(m_senderMail))
        throw ECSmtp(ECSmtp::UndefinedSender);
    for (const std::vector<Recipient> *list : {&m_recipients, &m_ccRecipients, &m_bccRecipients}) {
        for (const Recipient &recipient : *list) {
            if (isUnsafeAddress(recipient.Mail) || holdsLineBreakOrNul(recipient.Name))
                throw ECSmtp(ECSmtp::UndefinedRecipientMail);
        }
    }
    if (holdsLineBreakOrNul(m_subject))
        throw ECSmtp(ECSmtp::UndefinedSubject);
    if (holdsLineBreakOrNul(m_senderName) || holdsLineBreakOrNul(m_replyTo) ||
        holdsLineBreakOrNul(m_xMailer))
        throw ECSmtp(ECSmtp::UndefinedHeader);
}

void CSmtp::FormatCommand(const char *format, const std::string &argument)
{
    // The formats hold at most one "%s"; anything else in them is literal.
    std::string text(format);
    const size_t at = text.find("%s");
    // Only the first "%s" is replaced, and the argument is inserted verbatim, so a "%s" inside it
    // stays as text: "RCPT TO:<%s>\r\n" with "a@x" gives the 15-character "RCPT TO:<a@x>\r\n".
    if (at != std::string::npos)
        text.replace(at, 2, argument);
    if (!SendBuf)
        throw ECSmtp(ECSmtp::SendBufMissing);
    // Cutting a command short would send a different address or name; refuse instead.
    if (text.size() > MaxSendText)
        throw ECSmtp(ECSmtp::MessageTooBig);
    // MaxSendText is 10238, so the text plus its terminator always fits the 10240-byte buffer.
    std::memcpy(SendBuf.get(), text.c_str(), text.size() + 1);
}

void CSmtp::ConnectServer()
{
    // IPv4 only; the descriptor is closed on exec.
    m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_socket < 0)
        throw ECSmtp(ECSmtp::SocketFailed);

    sockaddr_in address = {};
    address.sin_family = AF_INET;
    if (m_port != 0) {
        address.sin_port = htons(m_port);
    } else {
        servent entry = {};
        servent *found = nullptr;
        char scratch[1024];
        // s_port is already in network byte order, so unlike the explicit port it needs no htons.
        if (getservbyname_r("mail", "tcp", &entry, scratch, sizeof(scratch), &found) == 0 && found)
            address.sin_port = static_cast<in_port_t>(found->s_port);
        else
            address.sin_port = htons(25);
    }

    // A dotted numeric address is used directly; otherwise the first IPv4 result of getaddrinfo is
    // taken, and an empty name is refused without a lookup.
    if (inet_aton(m_server.c_str(), &address.sin_addr) == 0) {
        addrinfo hints = {};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo *result = nullptr;
        if (m_server.empty() || getaddrinfo(m_server.c_str(), nullptr, &hints, &result) != 0 ||
            !result) {
            if (result)
                freeaddrinfo(result);
            CloseSocket();
            throw ECSmtp(ECSmtp::UnknownServer);
        }
        address.sin_addr = reinterpret_cast<const sockaddr_in *>(result->ai_addr)->sin_addr;
        freeaddrinfo(result);
    }

    int on = 1;
    // The socket is made non-blocking so that connect and every send can be bounded by poll.
    if (::ioctl(m_socket, FIONBIO, &on) != 0) {
        CloseSocket();
        throw ECSmtp(ECSmtp::NonBlockingFailed);
    }

    if (::connect(m_socket, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0)
        return;
    // EINPROGRESS is the normal answer of a non-blocking connect; the outcome is known only once
    // the socket becomes writable.
    if (errno != EINPROGRESS && errno != EINTR) {
        CloseSocket();
        throw ECSmtp(ECSmtp::ConnectFailed);
    }
    // WaitForSocket throws 109 itself when poll fails; Send closes the socket then.
    if (!WaitForSocket(POLLOUT, scaledWaitMs())) {
        CloseSocket();
        throw ECSmtp(ECSmtp::ConnectTimedOut);
    }
    int error = 0;
    socklen_t length = sizeof(error);
    // A writable socket may still carry a failed connect, which SO_ERROR reports.
    if (::getsockopt(m_socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
        CloseSocket();
        throw ECSmtp(ECSmtp::WaitFailed);
    }
}

const char *CSmtp::LocalHostName()
{
    char name[256] = {};
    // At most 255 bytes are requested and byte 255 is forced to NUL, so the name is terminated
    // even when gethostname truncates it.
    if (::gethostname(name, 255) != 0)
        throw ECSmtp(ECSmtp::HostNameFailed);
    name[255] = '\0';
    // The name is kept in the member so the returned pointer stays valid after the call; an empty
    // name becomes "localhost".
    m_localHostName = name[0] ? name : "localhost";
    return m_localHostName.c_str();
}

void CSmtp::SendBuffer(bool secret)
{
    if (!SendBuf)
        throw ECSmtp(ECSmtp::SendBufMissing);
    // The length comes from strlen, so SendBuf must hold a terminated string; ExpectReply then
    // starts the deadline for the answer to this command.
    SendBytes(std::strlen(SendBuf.get()), secret);
    ExpectReply();
}

void CSmtp::ExpectReply()
{
    m_replyDeadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(scaledWaitMs());
}

void CSmtp::SetAbortFd(int fd)
{
    m_abortFd = fd;
}

void CSmtp::SendBytes(size_t length, bool secret)
{
    const char *data = SendBuf.get();
    if (!secret)
        echo("Send: ", data, length, "\n");

    size_t sent = 0;
    // Partial sends loop until every byte is out; each wait gets the full scaled time, and EINTR,
    // EAGAIN and EWOULDBLOCK retry.
    while (sent < length) {
        if (!WaitForSocket(POLLOUT, scaledWaitMs()))
            throw ECSmtp(ECSmtp::ServerNotResponding);
        // A server that has gone away must not take the whole program down with SIGPIPE.
        const ssize_t n = ::send(m_socket, data + sent, length - sent, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
                continue;
            throw ECSmtp(ECSmtp::SendFailed);
        }
        if (n == 0)
            return;
        sent += static_cast<size_t>(n);
    }
}

void CSmtp::ReceiveLine()
{
    if (!RecvBuf)
        throw ECSmtp(ECSmtp::RecvBufMissing);
    char *line = RecvBuf.get();
    line[0] = '\0';
    size_t length = 0;
    for (;;) {
        // The deadline spans every line of one reply; ceil turns 0.4 ms left into 1 ms rather than
        // into a zero-length wait.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                              m_replyDeadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0 || !WaitForSocket(POLLIN, static_cast<int>(left)))
            throw ECSmtp(ECSmtp::ServerNotResponding);
        char c = 0;
        // Reading one byte at a time never consumes anything past the line end, so the next line
        // stays in the socket for the next call.
        const ssize_t n = ::recv(m_socket, &c, 1, 0);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
                continue;
            throw ECSmtp(ECSmtp::RecvFailed);
        }
        if (n == 0)
            throw ECSmtp(ECSmtp::ConnectionClosed);
        line[length++] = c;
        line[length] = '\0';
        if (c == '\n') {
            echo("Receive: ", line, length, "");
            return;
        }
        // The line feed and the terminator must still fit.
        if (length >= static_cast<size_t>(BufferSize) - 1) {
            // After 10239 bytes without a line feed the line is dropped, so ReplyCode then gives
            // 0.
            line[0] = '\0';
            throw ECSmtp(ECSmtp::LackOfMemory);
        }
    }
}

void CSmtp::ReceiveReply()
{
    do {
        // Continues while the fourth character is '-', as in "250-SIZE"; "250 OK" or a line
        // shorter than four characters ends the reply.
        ReceiveLine();
    } while (std::strlen(RecvBuf.get()) >= 4 && RecvBuf[3] == '-');
}

void CSmtp::BuildHeader()
{
    const std::time_t now = std::time(nullptr);
    // Recipients and sender are checked again here, so BuildHeader fails on its own when they are
    // missing.
    if (now <= 0)
        throw ECSmtp(ECSmtp::ClockFailed);
    std::tm local = {};
    if (!localtime_r(&now, &local))
        throw ECSmtp(ECSmtp::ClockFailed);
    if (m_recipients.empty())
        throw ECSmtp(ECSmtp::NoRecipient);

    char date[64];
    // tm_mon % 12 keeps the index inside MonthNames.
    std::snprintf(date, sizeof(date), "Date: %02d %s %04d %02d:%02d:%02d\r\n", local.tm_mday,
                  MonthNames[local.tm_mon % 12], local.tm_year + 1900, local.tm_hour, local.tm_min,
                  local.tm_sec);
    std::string header(date);

    if (m_senderMail.empty())
        throw ECSmtp(ECSmtp::UndefinedSender);
    header += "From: " + m_senderName + " <" + m_senderMail + ">\r\n";
    if (!m_xMailer.empty())
        header += "X-Mailer: " + m_xMailer + "\r\n";
    if (!m_replyTo.empty())
        header += "Reply-To: " + m_replyTo + "\r\n";

    // Any value other than 2 or 4 is sent as priority 3.
    switch (m_priority) {
    case 2:
        header += "X-Priority: 2 (High)\r\n";
        break;
    case 4:
        header += "X-Priority: 4 (Low)\r\n";
        break;
    default:
        header += "X-Priority: 3 (Normal)\r\n";
        break;
    }

    header += "To: ";
    appendRecipients(header, m_recipients);
    header += "\r\n";
    if (!m_ccRecipients.empty()) {
        header += "Cc: ";
        appendRecipients(header, m_ccRecipients);
        header += "\r\n";
    }

    // An empty subject still yields a Subject line, "Subject:  " with two spaces.
    header += m_subject.empty() ? std::string("Subject:  ") : "Subject: " + m_subject;
    header += "\r\n";
    header += "MIME-Version: 1.0\r\n";
    header += "Content-type: text/plain; charset=US-ASCII\r\n";
    header += "Content-Transfer-Encoding: 7bit\r\n";
    header += "\r\n";

    if (!SendBuf)
        throw ECSmtp(ECSmtp::SendBufMissing);
    // The header must fit one buffer; unlike the body it is never split.
    if (header.size() > MaxSendText)
        throw ECSmtp(ECSmtp::MessageTooBig);
    std::memcpy(SendBuf.get(), header.c_str(), header.size() + 1);
}

void CSmtp::SendBody()
{
    // Every line break becomes CR LF and every line that starts with "." gets one more, so
    // no part of the text can end the data early.
    std::string body;
    // With no lines the body is a single space line. Otherwise "a\rb" and "a\nb" each give
    // "a\r\nb\r\n", "a\r\nb" gives a single CR LF, and ".x" becomes "..x".
    if (m_messageLines.empty()) {
        body = " \r\n";
    } else {
        for (const std::string &line : m_messageLines) {
            bool lineStart = true;
            for (size_t i = 0; i < line.size(); ++i) {
                const char c = line[i];
                if (c == '\r' || c == '\n') {
                    if (c == '\r' && i + 1 < line.size() && line[i + 1] == '\n')
                        ++i;
                    body += "\r\n";
                    lineStart = true;
                    continue;
                }
                if (lineStart && c == '.')
                    body += '.';
                body += c;
                lineStart = false;
            }
            body += "\r\n";
        }
    }

    if (!SendBuf)
        throw ECSmtp(ECSmtp::SendBufMissing);
    // Long text goes out in buffer-sized pieces rather than being cut.
    for (size_t at = 0; at < body.size(); at += MaxSendText) {
        const size_t piece = std::min(MaxSendText, body.size() - at);
        std::memcpy(SendBuf.get(), body.data() + at, piece);
        SendBuf[piece] = '\0';
        SendBytes(piece, false);
    }
}

bool CSmtp::WaitForSocket(short events, int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    // Its own deadline makes an EINTR retry wait only the time that is left, not a fresh full
    // wait.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd entries[2] = {{m_socket, events, 0}, {m_abortFd, POLLIN, 0}};
        // The abort entry is passed to poll only when m_abortFd is not negative; otherwise only
        // the socket entry is polled.
        const int rc = ::poll(entries, m_abortFd >= 0 ? 2 : 1, left > 0 ? static_cast<int>(left) : 0);
        // When both are ready at once the abort wins, and the wait throws instead of returning
        // true.
        if (rc > 0 && entries[1].revents)
            throw ECSmtp(ECSmtp::WaitFailed); // our owner is going away
        if (rc > 0)
            return true;
        if (rc == 0)
            return false;
        if (errno != EINTR)
            throw ECSmtp(ECSmtp::WaitFailed);
    }
}

void CSmtp::CloseSocket()
{
    // Setting -1 makes repeated calls harmless, as from Send's handlers after Dialogue already
    // closed.
    if (m_socket >= 0) {
        ::close(m_socket);
        m_socket = -1;
    }
}
