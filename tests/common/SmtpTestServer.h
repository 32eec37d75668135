#pragma once

#include <condition_variable>
#include <deque>
#include <initializer_list>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

// A scripted SMTP server for tests of whatever sends mail (the SMTP client, the support mail,
// the service's alert and test mails). Plain POSIX, one thread of its own, no Qt.
//
// It listens on a loopback address (127.0.0.1 and an ephemeral port unless told otherwise)
// and serves one connection at a time. Everything a client writes is recorded byte for byte
// (transcript()).
//
// The client's input is taken in units: one command line (up to its line feed), or, after the
// server answered DATA with 354, the whole message up to and including the "\r\n.\r\n" that
// ends it. A connection runs a script of steps: the first step answers the connection itself
// (the greeting), each further step answers one unit. A step writes its reply, stays silent
// (answers nothing more and keeps the connection open until the client leaves), or closes.
//
// Once the script runs out (and with no script at all) a well-behaved server answers:
//   greeting 220, EHLO a multi-line 250 offering AUTH LOGIN, AUTH LOGIN 334 twice then 235
//   (535 when setCredentials() was given and they differ), MAIL 250, RCPT 250 (550 for an
//   address passed to rejectRecipient()), DATA 354, end of data 250, QUIT 221 and close,
//   RSET and NOOP 250, anything else 502.
// A script can thus spell out only the first few answers and leave the rest to it.
//
//     SmtpTestServer server;
//     ASSERT_TRUE(server.start());
//     server.setScript({Step::reply("220 ready"), Step::reply("550 go away")});
//     ... send to 127.0.0.1:server.port() ...
//     EXPECT_EQ(server.transcript(), "EHLO host\r\n");
class SmtpTestServer
{
public:
    struct Step
    {
        enum Action
        {
            Reply,  // write text
            Silent,  // answer nothing from here on; keep the connection until the client leaves
            Close,   // close the connection
            Trickle  // write the text again and again, every gapMs, until the client leaves
        };
        Action action = Reply;
        std::string text;
        int delayMs = 0;         // before acting
        int gapMs = 0;           // Trickle: between writes
        bool closeAfter = false; // Reply: close once written

        // One reply; CR LF is added unless the text already ends with a line feed, so
        // "250-a\r\n250 b" is a two-line reply.
        static Step reply(const std::string &text);
        // Several lines, each ended by CR LF.
        static Step lines(std::initializer_list<std::string> lines);
        // Exactly these bytes (a half line, a bare line feed, ...).
        static Step raw(std::string bytes);
        static Step silent();
        // One line (CR LF added) written every gapMs for as long as the client listens: a
        // reply that never ends, such as "250-" lines.
        static Step trickle(const std::string &line, int gapMs);
        static Step close();

        Step after(int ms) const;
        Step thenClose() const;
    };

    // A message the server took (its end of data answered with 250).
    struct Message
    {
        std::string login;                   // decoded from the AUTH LOGIN exchange
        std::string password;                // decoded
        std::string mailFrom;                // between the angle brackets
        std::vector<std::string> recipients; // accepted RCPT addresses, in order
        std::string data; // as transmitted, dot-stuffed, without the final ".\r\n"

        // The first header line of that name (case-insensitive), without "Name: " and CR LF.
        std::string header(const std::string &name) const;
        // The text after the blank line, with the dot-stuffing undone.
        std::string body() const;
    };

    struct Session
    {
        std::string received; // what the client wrote, byte for byte
        std::string sent;     // what the server wrote
        bool ended = false;   // the server is done with this connection
    };

    SmtpTestServer();
    ~SmtpTestServer();

    SmtpTestServer(const SmtpTestServer &) = delete;
    SmtpTestServer &operator=(const SmtpTestServer &) = delete;

    // Listens on address:port (port 0: an ephemeral port). False when it cannot bind, for
    // example a fixed port that is taken or needs root.
    bool start(const std::string &address = "127.0.0.1", unsigned short port = 0);
    void stop();

    const std::string &address() const { return m_address; }
    unsigned short port() const { return m_port; }

    // The script of every following connection.
    void setScript(std::vector<Step> steps);
    // The script of the next connection only; taken before setScript()'s.
    void queueScript(std::vector<Step> steps);

    // The well-behaved part's checks.
    void setCredentials(const std::string &login, const std::string &password);
    void rejectRecipient(const std::string &address);

    std::vector<Session> sessions() const;
    size_t connectionCount() const;
    // What the client wrote on the last connection; empty before any.
    std::string transcript() const;
    std::vector<Message> messages() const;

    // Until the server has ended every connection it accepted.
    bool waitForIdle(int timeoutMs) const;
    bool waitForConnections(size_t count, int timeoutMs) const;

    // Forget sessions and messages.
    void clear();

private:
    struct Conversation;

    void run();
    void serve(int fd);
    std::vector<Step> takeScript();
    Step defaultAnswer(Conversation &conversation, const std::string &unit);
    void noteAnswer(Conversation &conversation, const std::string &unit, const Step &step);
    bool pauseMs(int ms) const;
    void appendReceived(size_t session, const std::string &bytes);
    void appendSent(size_t session, const std::string &bytes);

    std::string m_address;
    unsigned short m_port = 0;
    int m_listenFd = -1;
    int m_wakePipe[2] = {-1, -1};
    std::thread m_thread;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<Step> m_script;
    std::deque<std::vector<Step>> m_queued;
    std::string m_login;
    std::string m_password;
    bool m_checkCredentials = false;
    std::set<std::string> m_rejected;
    std::vector<Session> m_sessions;
    std::vector<Message> m_messages;
    bool m_serving = false;
};
