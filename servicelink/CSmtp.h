#pragma once

#include "ECSmtp.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// A small blocking SMTP client on plain sockets: it holds one message (envelope, header
// fields, body lines) and Send() runs one whole dialogue with the server: connect, greeting,
// EHLO, AUTH LOGIN, MAIL FROM, RCPT TO, DATA, the message, QUIT. Every failure is thrown as
// ECSmtp; the connection is closed on every road out of Send(). No TLS.
//
// Send() refuses, before connecting, an address holding CR, LF, NUL, '<' or '>' and a header
// value holding CR, LF or NUL: typed text must not add commands or header lines. The body
// is sent whole, every line break as CR LF, with the usual extra dot at the start of a line.
//
// Each wait for the server lasts 10 seconds. Every command and reply line is written to
// standard output ("Send: ", "Receive: "), except the line that carries the password.
class CSmtp
{
public:
    struct Recipient
    {
        std::string Name; // empty when none was given
        std::string Mail;
    };

    CSmtp();
    virtual ~CSmtp();

    CSmtp(const CSmtp &) = delete;
    CSmtp &operator=(const CSmtp &) = delete;

    // Port 0: the port of the "mail" service, or 25.
    void SetServer(const char *server, unsigned short port);
    void SetServer(const std::string &server, unsigned short port);
    void SetLogin(const char *login);
    void SetLogin(const std::string &login);
    void SetPassword(const char *password);
    void SetPassword(const std::string &password);
    void SetSenderName(const char *name);
    void SetSenderName(const std::string &name);
    void SetSenderMail(const char *mail);
    void SetSenderMail(const std::string &mail);
    void SetReplyTo(const char *replyTo);
    void SetReplyTo(const std::string &replyTo);
    void SetSubject(const char *subject);
    void SetSubject(const std::string &subject);
    void SetXMailer(const char *xMailer);
    void SetXMailer(const std::string &xMailer);
    // 2 high, 3 normal, 4 low.
    void SetPriority(int priority);

    // A missing or empty mail throws 206; a missing name gives an empty one.
    void AddRecipient(const char *mail, const char *name = nullptr);
    void AddRecipient(const std::string &mail, const std::string &name = std::string());
    void AddCcRecipient(const char *mail, const char *name = nullptr);
    void AddCcRecipient(const std::string &mail, const std::string &name = std::string());
    void AddBccRecipient(const char *mail, const char *name = nullptr);
    void AddBccRecipient(const std::string &mail, const std::string &name = std::string());
    void ClearRecipients();
    void ClearCcRecipients();
    void ClearBccRecipients();

    // A body line may itself hold line breaks (CR LF, CR or LF); each goes out as CR LF.
    void AddMessageLine(const char *text);
    void AddMessageLine(const std::string &text);
    void ClearMessageLines();
    unsigned int MessageLineCount() const;
    // Throws 412 for an index not below MessageLineCount().
    std::string MessageLine(unsigned int index) const;

    // The code at the start of the last reply line; 0 without one.
    int ReplyCode() const;

    // Returns only when the server accepted the message and answered QUIT.
    void Send();

    // Test builds shorten the 10-second waits by this factor (1 by default; values not above
    // 0 restore 1). The product never calls it.
    static void SetWaitScale(double scale);

    // A descriptor that, once readable, ends the dialogue at its next wait with 109, so the
    // owner can stop a send on another thread at once (the service stopping); -1 for none.
    void SetAbortFd(int fd);

    static constexpr int BufferSize = 10240;

private:
    void ConnectServer();
    const char *LocalHostName();
    // Sends SendBuf; a secret line is sent but never echoed.
    void SendBuffer(bool secret = false);
    void SendBytes(size_t length, bool secret);
    // A reply may take its 10 seconds in all, not per line: a server that goes on sending
    // continuation lines ends like a silent one.
    void ExpectReply();
    void ReceiveLine();
    // Reads one whole reply, continuation lines ("250-...") included.
    void ReceiveReply();
    void BuildHeader();

    void Dialogue();
    void CheckMessageFields() const;
    void FormatCommand(const char *format, const std::string &argument);
    void SendText(const std::string &text);
    void SendBody();
    // Waits until the socket is ready for events; false on time-out.
    bool WaitForSocket(short events, int timeoutMs);
    void CloseSocket();

    std::string m_localHostName;
    std::string m_senderName;
    std::string m_senderMail;
    std::string m_subject;
    std::string m_xMailer;
    std::string m_replyTo;
    std::string m_login;
    std::string m_password;
    std::string m_server;
    unsigned short m_port = 0;
    int m_priority = 3;
    std::unique_ptr<char[]> SendBuf;
    std::unique_ptr<char[]> RecvBuf;
    int m_socket = -1;
    int m_abortFd = -1;
    std::chrono::steady_clock::time_point m_replyDeadline;
    std::vector<Recipient> m_recipients;
    std::vector<Recipient> m_ccRecipients;
    std::vector<Recipient> m_bccRecipients;
    std::vector<std::string> m_messageLines;
};
