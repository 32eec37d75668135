/*
 * Tests the CSmtp mail client against a scripted local SMTP server. Each test fills a client the
 * way the support mail does, sends it, and then checks the error code and text, the exact bytes
 * the server received and, where it matters, the messages the server parsed. The fixture shrinks
 * every client wait with the static SetWaitScale in SetUp and restores it in TearDown, so silent
 * or endless servers fail within about a second. Parameterised suites vary header fields, body
 * lines and server scripts, and the dialogue suite also counts open descriptors to show that no
 * socket outlasts Send(). Further tests cover SIGPIPE, an abort pipe, port 0, message-line storage
 * and the fixed error-text table.
 */
#include "CSmtp.h"
#include "SmtpTestServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <ctime>
#include <functional>
#include <future>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

using Step = SmtpTestServer::Step;

namespace {

// Waits of 10 s become 1 s: long enough for a loaded machine to answer, short enough for
// the silent server to be given up on quickly.
constexpr double WaitScale = 0.1;

// The credentials and the exact encoded lines AUTH LOGIN must put on the wire. Several dialogue
// cases expect PasswordBase64 followed by CR LF as the last thing the client sent before it
// stopped.
const char *const Login = "user@example.test";
const char *const LoginBase64 = "dXNlckBleGFtcGxlLnRlc3Q=";
const char *const Password = "s3cret-Pa55";
const char *const PasswordBase64 = "czBwynU3SFGbURL=";
const char *const Sender = "from@example.test";
const char *const To = "support@example.test";

// The expected transcript starts with "EHLO " plus this name. The buffer is zeroed and gethostname
// is given one byte less than its size, so the name stays NUL-terminated even when cut. An empty
// result becomes "localhost".
std::string hostName()
{
    char name[256] = {};
    gethostname(name, 255);
    return name[0] ? name : "localhost";
}

// The count includes ".", ".." and the descriptor opendir itself holds. Those are the same in
// every call, so only a difference between two calls means anything. Where /proc is missing the
// count is 0 both times, and the comparison passes without proving anything.
int openDescriptors()
{
    int count = 0;
    if (DIR *dir = opendir("/proc/self/fd")) {
        while (readdir(dir))
            ++count;
        closedir(dir);
    }
    return count;
}

// Binding to port 0 makes the kernel pick a free loopback port, which getsockname reads back.
// Closing the socket leaves nothing listening there, so a later connect to that port is refused;
// RefusedConnection relies on this.
unsigned short unusedPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in where = {};
    where.sin_family = AF_INET;
    where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(where);
    bind(fd, reinterpret_cast<sockaddr *>(&where), sizeof(where));
    getsockname(fd, reinterpret_cast<sockaddr *>(&where), &length);
    close(fd);
    return ntohs(where.sin_port);
}

// The size check comes first so that text.size() - end.size() cannot wrap around. For example, a
// transcript shorter than "QUIT\r\n" simply gives false.
bool endsWith(const std::string &text, const std::string &end)
{
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Both vectors are taken by value, so callers can pass braced lists and the results of
// acceptedLogin() directly.
std::vector<Step> plus(std::vector<Step> steps, std::vector<Step> more)
{
    steps.insert(steps.end(), more.begin(), more.end());
    return steps;
}

// The answers of a server that accepts everything up to the end of AUTH LOGIN.
std::vector<Step> acceptedLogin()
{
    // Five replies in order: the greeting, the EHLO answer, the two 334 prompts for login and
    // password, and 235 for a successful login.
    return {Step::reply("220 ready"), Step::reply("250 hello"), Step::reply("334 VXNlcm5hbWU6"),
            Step::reply("334 UGFzc3dvcmQ6"), Step::reply("235 welcome")};
}

// ... and on to the answer for the one RCPT.
std::vector<Step> acceptedUpToRcpt()
{
    // Seven replies. A script built on this has its next step answer DATA, given that fill() adds
    // only the one To recipient.
    return plus(acceptedLogin(), {Step::reply("250 sender ok"), Step::reply("250 recipient ok")});
}

class SmtpTest : public ::testing::Test
{
protected:
    // The scale is set before the server starts so every wait in the test is already short. An
    // ASSERT failing here ends the test before its body runs.
    void SetUp() override
    {
        CSmtp::SetWaitScale(WaitScale);
        ASSERT_TRUE(server.start());
    }
    // SetWaitScale is static and outlives the test, so it is put back to 1.0 for whatever runs
    // next.
    void TearDown() override { CSmtp::SetWaitScale(1.0); }

    // A message as the support mail builds it.
    void fill(CSmtp &smtp)
    {
        // A numeric address avoids a name lookup; the ServerByName case covers lookup separately.
        smtp.SetServer("127.0.0.1", server.port());
        smtp.SetLogin(Login);
        smtp.SetPassword(Password);
        smtp.SetSenderName("ORV_Velmo_Support");
        smtp.SetSenderMail(Sender);
        smtp.SetReplyTo(Sender);
        smtp.AddRecipient(To);
        smtp.SetPriority(3);
        smtp.SetXMailer("Mailer/0.1 (Windows;)");
        smtp.SetSubject("Help wanted");
        smtp.AddMessageLine("Hello");
    }

    // Sends and returns the error code, 0 on success.
    static int sendCode(CSmtp &smtp)
    {
        // Only ECSmtp is caught. Any other exception leaves the test and fails it.
        try {
            smtp.Send();
            return 0;
        } catch (const ECSmtp &e) {
            return e.ErrorCode();
        }
    }

    // The text between the header's blank line and the end of data.
    std::string sentBody() const
    {
        // The body is taken from after the blank line that ends the header up to the last CR LF
        // "." CR LF before QUIT. For example, "...7bit\r\n\r\nHello\r\n\r\n.\r\nQUIT\r\n" gives
        // "Hello\r\n". rfind picks the final terminator, so a dot-stuffed ".." line inside the
        // body is not mistaken for it.
        const std::string all = server.transcript();
        const std::string headerEnd = "Content-Transfer-Encoding: 7bit\r\n\r\n";
        const size_t from = all.find(headerEnd);
        const size_t to = all.rfind("\r\n.\r\nQUIT\r\n");
        if (from == std::string::npos || to == std::string::npos)
            return "<no body>";
        return all.substr(from + headerEnd.size(), to - from - headerEnd.size());
    }

    SmtpTestServer server;
};

// The Date line must carry the local time of the send, in the fixed form.
std::string checkedDateLine(const std::string &transcript, std::time_t before, std::time_t after)
{
    // First the Date line is found by its shape. Then each second from before to after is
    // formatted as local time and compared, because the send can cross a second boundary. The
    // matching line is returned so the caller can splice it into the expected transcript; a marker
    // text is returned otherwise, and that makes the whole-transcript comparison fail visibly.
    std::smatch match;
    static const std::regex dateLine(
        "Date: \\d\\d [A-Z][a-z][a-z] \\d{4} \\d\\d:\\d\\d:\\d\\d\r\n");
    if (!std::regex_search(transcript, match, dateLine))
        return "<no Date line>";
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Both ends are included. For example, before 1000 and after 1001 tries exactly two candidate
    // lines.
    for (std::time_t t = before; t <= after; ++t) {
        std::tm local = {};
        localtime_r(&t, &local);
        char expected[64];
        std::snprintf(expected, sizeof(expected), "Date: %02d %s %04d %02d:%02d:%02d\r\n",
                      local.tm_mday, months[local.tm_mon], local.tm_year + 1900, local.tm_hour,
                      local.tm_min, local.tm_sec);
        if (match.str() == expected)
            return expected;
    }
    return "<Date line not the time of sending: " + match.str() + ">";
}

TEST_F(SmtpTest, WholeDialogueIsSentByteForByteAndThePasswordNeverReachesStdout)
{
    CSmtp smtp;
    fill(smtp);
    // The To set by fill() is removed so that the named recipient comes first in both the RCPT
    // order and the To: header.
    smtp.ClearRecipients();
    smtp.AddRecipient(To, "Anna");
    smtp.AddRecipient("second@example.test");
    smtp.AddCcRecipient("cc@example.test", "Carl");
    smtp.AddBccRecipient("bcc@example.test", "Hidden");
    smtp.SetPriority(2);
    smtp.ClearMessageLines();
    smtp.AddMessageLine("First line");
    // This one added line holds three breaks of different kinds. It must go out as three CR LF
    // lines, each with its leading dot doubled.
    smtp.AddMessageLine(".starts with a dot\nthen\r\n.again");

    // before and after bracket the send so checkedDateLine knows which seconds the Date line may
    // show.
    const std::time_t before = std::time(nullptr);
    ::testing::internal::CaptureStdout();
    const int code = sendCode(smtp);
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::time_t after = std::time(nullptr);
    ASSERT_EQ(code, 0);

    const std::string transcript = server.transcript();
    const std::string date = checkedDateLine(transcript, before, after);
    // All four addresses get a RCPT TO line, but only To and Cc appear as header lines, so the Bcc
    // address shows up nowhere in the data. Priority 2 is written as "(High)", and the To: line
    // joins a named and an unnamed recipient with a comma.
    const std::string expected = "EHLO " + hostName() +
                                 "\r\n"
                                 "AUTH LOGIN\r\n" +
                                 LoginBase64 + "\r\n" + PasswordBase64 +
                                 "\r\n"
                                 "MAIL FROM:<from@example.test>\r\n"
                                 "RCPT TO:<support@example.test>\r\n"
                                 "RCPT TO:<second@example.test>\r\n"
                                 "RCPT TO:<cc@example.test>\r\n"
                                 "RCPT TO:<bcc@example.test>\r\n"
                                 "DATA\r\n" +
                                 date +
                                 "From: ORV_Velmo_Support <from@example.test>\r\n"
                                 "X-Mailer: Mailer/0.1 (Windows;)\r\n"
                                 "Reply-To: from@example.test\r\n"
                                 "X-Priority: 2 (High)\r\n"
                                 "To: Anna<support@example.test>,<second@example.test>\r\n"
                                 "Cc: Carl<cc@example.test>\r\n"
                                 "Subject: Help wanted\r\n"
                                 "MIME-Version: 1.0\r\n"
                                 "Content-type: text/plain; charset=US-ASCII\r\n"
                                 "Content-Transfer-Encoding: 7bit\r\n"
                                 "\r\n"
                                 "First line\r\n"
                                 "..starts with a dot\r\n"
                                 "then\r\n"
                                 "..again\r\n"
                                 "\r\n.\r\n"
                                 "QUIT\r\n";
    // A whole-transcript comparison, so any extra, missing or reordered byte fails the test.
    EXPECT_EQ(transcript, expected);

    // The server's reading of it: the multi-line EHLO answer was consumed before the 334.
    const std::vector<SmtpTestServer::Message> messages = server.messages();
    // The server's own parse must find one message with the plain credentials and four recipients.
    // That only happens if the client read the whole multi-line EHLO answer before AUTH LOGIN.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].login, Login);
    EXPECT_EQ(messages[0].password, Password);
    EXPECT_EQ(messages[0].recipients.size(), 4u);

    EXPECT_NE(out.find("Send: EHLO "), std::string::npos) << out;
    EXPECT_NE(out.find("Receive: 235"), std::string::npos) << out;
    EXPECT_NE(out.find("Send: QUIT"), std::string::npos) << out;
    // The dialogue echo must hide the password in both plain and encoded form, while still showing
    // the other sends and receives.
    EXPECT_EQ(out.find(Password), std::string::npos) << out;
    EXPECT_EQ(out.find(PasswordBase64), std::string::npos) << out;
}

// present holds whole lines that must appear between two CR LF pairs. absent holds line starts
// that must not follow any CR LF in the transcript.
struct HeaderCase
{
    const char *name;
    std::function<void(CSmtp &)> adjust;
    std::vector<std::string> present; // whole header lines
    std::vector<std::string> absent;  // line starts
};

// gtest prints a parameter with this function when a case fails; it shows the name instead of the
// raw bytes of the struct.
void PrintTo(const HeaderCase &c, std::ostream *os)
{
    *os << c.name;
}

class SmtpHeaderTest : public SmtpTest, public ::testing::WithParamInterface<HeaderCase>
{
};

TEST_P(SmtpHeaderTest, HeaderLines)
{
    CSmtp smtp;
    fill(smtp);
    // adjust changes the message that fill() built, so each case differs from the standard message
    // in exactly the fields it touches.
    GetParam().adjust(smtp);
    ASSERT_EQ(sendCode(smtp), 0);
    const std::string transcript = server.transcript();
    for (const std::string &line : GetParam().present)
        EXPECT_NE(transcript.find("\r\n" + line + "\r\n"), std::string::npos) << line;
    for (const std::string &start : GetParam().absent)
        EXPECT_EQ(transcript.find("\r\n" + start), std::string::npos) << start;
}

// An empty subject or an empty sender name still leaves the separating blanks. Priority 4 is
// written as "(Low)", and an unknown 7 falls back to "3 (Normal)". Empty X-Mailer and Reply-To
// values drop their lines altogether, and a Bcc recipient never gets a header line.
INSTANTIATE_TEST_SUITE_P(
    Header, SmtpHeaderTest,
    ::testing::Values(
        HeaderCase{
            "EmptySubjectHasTwoBlanks", [](CSmtp &s) { s.SetSubject(""); }, {"Subject:  "}, {}},
        HeaderCase{"LowPriority", [](CSmtp &s) { s.SetPriority(4); }, {"X-Priority: 4 (Low)"}, {}},
        HeaderCase{"OtherPriorityIsNormal",
                   [](CSmtp &s) { s.SetPriority(7); },
                   {"X-Priority: 3 (Normal)"},
                   {}},
        HeaderCase{"NoSenderName",
                   [](CSmtp &s) { s.SetSenderName(""); },
                   {"From:  <from@example.test>"},
                   {}},
        HeaderCase{"NoOptionalLines",
                   [](CSmtp &s) {
                       s.SetXMailer("");
                       s.SetReplyTo("");
                       // The Bcc recipient is added so the case also shows that "Bcc:" is left out
                       // even when one exists, while "Cc:" is left out because there is none.
                       s.AddBccRecipient("bcc@example.test");
                   },
                   {"To: <support@example.test>"},
                   {"X-Mailer:", "Reply-To:", "Cc:", "Bcc:"}}),
    [](const ::testing::TestParamInfo<HeaderCase> &info) { return std::string(info.param.name); });

// sent is the exact text sentBody() must return, which includes the CR LF that ends each message
// line.
struct BodyCase
{
    const char *name;
    std::vector<std::string> lines;
    std::string sent;
};

void PrintTo(const BodyCase &c, std::ostream *os)
{
    *os << c.name;
}

class SmtpBodyTest : public SmtpTest, public ::testing::WithParamInterface<BodyCase>
{
};

// Every line break goes out as CR LF and every line starting with "." gets one more.
TEST_P(SmtpBodyTest, BodyIsNormalisedAndDotStuffed)
{
    CSmtp smtp;
    fill(smtp);
    // Removes the "Hello" line from fill(), so the body consists only of the case's lines.
    smtp.ClearMessageLines();
    for (const std::string &line : GetParam().lines)
        smtp.AddMessageLine(line);
    ASSERT_EQ(sendCode(smtp), 0);
    EXPECT_EQ(sentBody(), GetParam().sent);
    ASSERT_EQ(server.messages().size(), 1u);
}

// A line of 30000 'x' characters, used by the LongLinesAreNotCut case.
const std::string LongLine(30000, 'x');

// Worked example for TrailingBreakAndLoneDot: "end\n" becomes "end\r\n" plus the line's own CR LF.
// Then "\n.\n" becomes "\r\n..\r\n" plus CR LF. Together that is "end\r\n\r\n\r\n..\r\n\r\n". With
// no lines at all the body is one space and CR LF. CR LF counts as one break, while a lone CR or a
// lone LF each count as one break too.
INSTANTIATE_TEST_SUITE_P(
    Body, SmtpBodyTest,
    ::testing::Values(
        BodyCase{"NoLinesSendsOneBlank", {}, " \r\n"}, BodyCase{"SingleDot", {"."}, "..\r\n"},
        BodyCase{"SeveralLines", {"one", "", "three"}, "one\r\n\r\nthree\r\n"},
        BodyCase{"EveryKindOfBreak", {"a\r\n.b\r.c\n..d"}, "a\r\n..b\r\n..c\r\n...d\r\n"},
        BodyCase{"CrLfIsOneBreak", {"x\r\n\r\ny"}, "x\r\n\r\ny\r\n"},
        BodyCase{"TrailingBreakAndLoneDot", {"end\n", "\n.\n"}, "end\r\n\r\n\r\n..\r\n\r\n"},
        BodyCase{"EndOfDataInsideTheText", {"a\r\n.\r\nQUIT"}, "a\r\n..\r\nQUIT\r\n"},
        // Longer than the send buffer: goes out whole, in pieces.
        BodyCase{"LongLinesAreNotCut",
                 {LongLine + "\n." + LongLine, LongLine},
                 LongLine + "\r\n.." + LongLine + "\r\n" + LongLine + "\r\n"}),
    [](const ::testing::TestParamInfo<BodyCase> &info) { return std::string(info.param.name); });

// text is compared with ErrorText() and must be empty on success. connects says whether the server
// should have seen one connection; it is false when the client fails before dialling or cannot
// reach the server.
struct DialogueCase
{
    const char *name;
    std::vector<Step> script;                              // empty: the accepting server
    std::function<void(CSmtp &, SmtpTestServer &)> adjust; // may be empty
    int code;                                              // 0: the send succeeds
    const char *text;
    // How the client's part of the dialogue ends; nullptr: not checked, "": nothing sent.
    const char *sentEnd;
    bool connects = true;
};

void PrintTo(const DialogueCase &c, std::ostream *os)
{
    *os << c.name;
}

class SmtpDialogueTest : public SmtpTest, public ::testing::WithParamInterface<DialogueCase>
{
};

TEST_P(SmtpDialogueTest, OutcomeAndNoDescriptorLeft)
{
    const DialogueCase &c = GetParam();
    // Counted before the client exists, so a socket left open by Send() shows up as a difference
    // below.
    const int descriptorsBefore = openDescriptors();
    // The script is set before the client is created; an empty script makes the server accept
    // everything.
    server.setScript(c.script);
    {
        CSmtp smtp;
        fill(smtp);
        if (c.adjust)
            c.adjust(smtp, server);
        int code = -1;
        std::string text;
        try {
            smtp.Send();
            code = 0;
        } catch (const ECSmtp &e) {
            code = e.ErrorCode();
            text = e.ErrorText();
        }
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(text, c.text);
        // Checked while the object still lives: the connection must not outlast Send().
        ASSERT_TRUE(server.waitForIdle(30000));
        EXPECT_EQ(openDescriptors(), descriptorsBefore);
    }
    // Checked after the client's scope ends, so every connection attempt has finished.
    EXPECT_EQ(server.connectionCount(), c.connects ? 1u : 0u);
    if (c.sentEnd) {
        const std::string transcript = server.transcript();
        // An empty sentEnd means the client sent nothing at all, for example when it fails on the
        // greeting before EHLO.
        if (*c.sentEnd)
            EXPECT_TRUE(endsWith(transcript, c.sentEnd)) << transcript;
        else
            EXPECT_EQ(transcript, "");
    }
}

// The line is 3 + 10235 + 1 = 10239 bytes and must be accepted. ReplyLineTooLong sends one byte
// more, 10240 bytes, and expects 408.
const std::string LongestReplyLine = "220" + std::string(10235, ' ') + "\n";

// EhloRefused checks only the final CR LF, because the EHLO line ends with the machine's host
// name. NoLoginAfter334 shows that an empty login is noticed only after AUTH LOGIN has gone out,
// while an empty password stops the dialogue after the login line. NoSender stops after
// authentication, before MAIL FROM. Cases with connects false are rejected before any connection
// is made.
INSTANTIATE_TEST_SUITE_P(
    Dialogue, SmtpDialogueTest,
    ::testing::Values(
        DialogueCase{"Greeting421",
                     {Step::reply("421 busy, try later")},
                     {},
                     401,
                     "Server is not ready",
                     ""},
        DialogueCase{"EhloRefused",
                     {Step::reply("220 ready"), Step::reply("502 not implemented")},
                     {},
                     301,
                     "Server returned error after sending EHLO",
                     "\r\n"},
        DialogueCase{"AuthLoginRefused",
                     {Step::reply("220 ready"), Step::reply("250-hello\r\n250 SIZE 1000"),
                      Step::reply("504 unknown mechanism")},
                     {},
                     302,
                     "Server returned error after sending AUTH LOGIN",
                     "AUTH LOGIN\r\n"},
        DialogueCase{"NoLoginAfter334",
                     {},
                     [](CSmtp &s, SmtpTestServer &) { s.SetLogin(""); },
                     204,
                     "Undefined user login",
                     "AUTH LOGIN\r\n"},
        DialogueCase{"NoPassword",
                     {},
                     [](CSmtp &s, SmtpTestServer &) { s.SetPassword(""); },
                     205,
                     "Undefined user password",
                     "dXNlckBleGFtcGxlLnRlc3Q=\r\n"},
        DialogueCase{"LoginAnswerUnexpected",
                     {Step::reply("220 ready"), Step::reply("250 hello"), Step::reply("334 x"),
                      Step::reply("500 what")},
                     {},
                     407,
                     "Undefined xyz SMTP response",
                     nullptr},
        DialogueCase{"BadPassword535",
                     {},
                     [](CSmtp &, SmtpTestServer &server) {
                         // The server expects a different password, so it answers the password
                         // line with 535, which the client reports as 406.
                         server.setCredentials("user@example.test", "another");
                     },
                     406,
                     "Bad login or password",
                     "czBwynU3SFGbURL=\r\n"},
        DialogueCase{"MailFromRefused",
                     plus(acceptedLogin(), {Step::reply("553 not you")}),
                     {},
                     300,
                     "Server returned error after sending MAIL FROM",
                     ">\r\n"},
        DialogueCase{"NoSender",
                     {},
                     [](CSmtp &s, SmtpTestServer &) { s.SetSenderMail(""); },
                     201,
                     "Undefined mail sender",
                     "czBwynU3SFGbURL=\r\n"},
        DialogueCase{"NoToRecipient",
                     {},
                     [](CSmtp &s, SmtpTestServer &) {
                         // Only a Cc recipient is left. The send fails with 203 right after MAIL
                         // FROM, so at least one To is required even when other recipients exist.
                         s.ClearRecipients();
                         s.AddCcRecipient("cc@example.test");
                     },
                     203,
                     "Undefined at least one reciepent",
                     "MAIL FROM:<from@example.test>\r\n"},
        DialogueCase{
            "OnlyRecipientRejected",
            {},
            [](CSmtp &, SmtpTestServer &server) { server.rejectRecipient("support@example.test"); },
            305,
            "Server returned error after sending RCPT TO",
            "RCPT TO:<support@example.test>\r\n"},
        DialogueCase{"NoRecipientAccepted",
                     {},
                     [](CSmtp &s, SmtpTestServer &server) {
                         // Every RCPT is refused. The error comes only after the last one, the
                         // Bcc, so refusals alone do not stop the loop early.
                         s.AddCcRecipient("cc@example.test");
                         s.AddBccRecipient("bcc@example.test");
                         server.rejectRecipient("support@example.test");
                         server.rejectRecipient("cc@example.test");
                         server.rejectRecipient("bcc@example.test");
                     },
                     305,
                     "Server returned error after sending RCPT TO",
                     "RCPT TO:<bcc@example.test>\r\n"},
        // A refused Cc is read as one reply and the mail goes on to the others.
        DialogueCase{
            "RejectedCcDoesNotHang",
            plus(acceptedUpToRcpt(), {Step::reply("550-no such user\r\n550 5.1.1 really not")}),
            [](CSmtp &s, SmtpTestServer &) { s.AddCcRecipient("cc@example.test"); }, 0, "",
            "QUIT\r\n"},
        DialogueCase{"RejectedToAcceptedBcc",
                     {},
                     [](CSmtp &s, SmtpTestServer &server) {
                         // A refused To is not fatal as long as another recipient is accepted.
                         // Likewise, 251 counts as acceptance in Recipient251Accepted.
                         s.AddBccRecipient("bcc@example.test");
                         server.rejectRecipient("support@example.test");
                     },
                     0,
                     "",
                     "QUIT\r\n"},
        DialogueCase{
            "Recipient251Accepted",
            plus(acceptedLogin(), {Step::reply("250 ok"), Step::reply("251 will forward")}),
            {},
            0,
            "",
            "QUIT\r\n"},
        DialogueCase{"DataRefused",
                     plus(acceptedUpToRcpt(), {Step::reply("554 no")}),
                     {},
                     303,
                     "Server returned error after sending DATA",
                     "DATA\r\n"},
        DialogueCase{"BodyRefused",
                     plus(acceptedUpToRcpt(),
                          {Step::reply("354 go on"), Step::reply("554 looks like spam")}),
                     {},
                     306,
                     "Error in message body",
                     "\r\n.\r\n"},
        DialogueCase{"QuitRefused",
                     plus(acceptedUpToRcpt(), {Step::reply("354 go on"), Step::reply("250 queued"),
                                               Step::reply("500 no quitting")}),
                     {},
                     304,
                     "Server returned error after sending QUIT",
                     "QUIT\r\n"},
        DialogueCase{"CloseInsteadOfGreeting",
                     {Step::close()},
                     {},
                     400,
                     "Server has closed the connection",
                     ""},
        DialogueCase{"CloseAfterEhlo",
                     {Step::reply("220 ready"), Step::close()},
                     {},
                     400,
                     "Server has closed the connection",
                     nullptr},
        DialogueCase{"CloseInTheMiddleOfALine",
                     {Step::reply("220 ready"), Step::raw("250 hel").thenClose()},
                     {},
                     400,
                     "Server has closed the connection",
                     nullptr},
        DialogueCase{"SilentGreeting", {Step::silent()}, {}, 402, "Server not responding", ""},
        DialogueCase{"SilentAfterData",
                     plus(acceptedUpToRcpt(), {Step::reply("354 go on"), Step::silent()}),
                     {},
                     402,
                     "Server not responding",
                     "\r\n.\r\n"},
        DialogueCase{"ReplyLineTooLong",
                     {Step::raw("220" + std::string(10236, ' ') + "\n")},
                     {},
                     408,
                     "Lack of memory",
                     ""},
        DialogueCase{"LongestReplyLineFits", {Step::raw(LongestReplyLine)}, {}, 0, "", "QUIT\r\n"},
        DialogueCase{
            "ServerByName",
            {},
            [](CSmtp &s, SmtpTestServer &server) { s.SetServer("localhost", server.port()); },
            0,
            "",
            "QUIT\r\n"},
        DialogueCase{"UnknownHost",
                     {},
                     [](CSmtp &s, SmtpTestServer &) { s.SetServer("no-such-host.invalid", 25); },
                     105,
                     "Unable to determine remote server",
                     "",
                     false},
        DialogueCase{"RefusedConnection",
                     {},
                     [](CSmtp &s, SmtpTestServer &) { s.SetServer("127.0.0.1", unusedPort()); },
                     109,
                     "Undefined error id",
                     "",
                     false},
        // Nothing that would change a command or add a header line is ever sent.
        DialogueCase{
            "SenderWithLineBreak",
            {},
            [](CSmtp &s,
               SmtpTestServer
                   &) { s.SetSenderMail("a@example.test>\r\nRCPT TO:<victim@example.test"); },
            201,
            "Undefined mail sender",
            "",
            false},
        DialogueCase{"SenderWithAngleBracket",
                     {},
                     [](CSmtp &s, SmtpTestServer &) { s.SetSenderMail("a@example.test> X"); },
                     201,
                     "Undefined mail sender",
                     "",
                     false},
        DialogueCase{"RecipientWithAngleBracket",
                     {},
                     [](CSmtp &s, SmtpTestServer &) { s.AddCcRecipient("<cc@example.test"); },
                     206,
                     "Undefined recipent mail",
                     "",
                     false},
        DialogueCase{
            "RecipientWithNul",
            {},
            [](CSmtp &s,
               SmtpTestServer &) { s.AddBccRecipient(std::string("b@example.test\0x", 16)); },
            206,
            "Undefined recipent mail",
            "",
            false},
        DialogueCase{"RecipientNameWithLineFeed",
                     {},
                     [](CSmtp &s,
                        SmtpTestServer
                            &) { s.AddRecipient("x@example.test", "X\nBcc: victim@example.test"); },
                     206,
                     "Undefined recipent mail",
                     "",
                     false},
        DialogueCase{
            "SubjectWithLineBreak",
            {},
            [](CSmtp &s, SmtpTestServer &) { s.SetSubject("Hi\r\nBcc: victim@example.test"); },
            202,
            "Undefined message subject",
            "",
            false},
        DialogueCase{"ReplyToWithCarriageReturn",
                     {},
                     [](CSmtp &s, SmtpTestServer &) { s.SetReplyTo("a@example.test\rX: y"); },
                     200,
                     "Undefined message header",
                     "",
                     false},
        DialogueCase{"SenderNameWithLineFeed",
                     {},
                     [](CSmtp &s, SmtpTestServer &) { s.SetSenderName("Name\n"); },
                     200,
                     "Undefined message header",
                     "",
                     false},
        DialogueCase{"XMailerWithNul",
                     {},
                     [](CSmtp &s, SmtpTestServer &) { s.SetXMailer(std::string("M\0", 2)); },
                     200,
                     "Undefined message header",
                     "",
                     false},
        // The header is refused whole rather than cut; the data is never ended, so the
        // server takes no message.
        DialogueCase{"HeaderTooBig",
                     {},
                     [](CSmtp &s, SmtpTestServer &) { s.SetSubject(std::string(10300, 's')); },
                     405,
                     "Message is too big",
                     "DATA\r\n"},
        DialogueCase{
            "CommandTooBig",
            {},
            [](CSmtp &s,
               SmtpTestServer &) { s.SetSenderMail(std::string(10300, 'a') + "@example.test"); },
            405,
            "Message is too big",
            "czBwynU3SFGbURL=\r\n"}),
    [](const ::testing::TestParamInfo<DialogueCase> &info) {
        // Case names become test names, so each must be a unique identifier.
        return std::string(info.param.name);
    });

// Writing to a server that has gone away ends in 102 instead of killing the program.
TEST_F(SmtpTest, ServerGoneWhileWritingIsAnErrorNotSigpipe)
{
    // Restores the default SIGPIPE action. A write to the closed socket would then end the whole
    // test process unless the client prevents the signal itself.
    std::signal(SIGPIPE, SIG_DFL);
    // The server closes right after inviting the data, so the client's body writes meet a closed
    // peer.
    server.setScript(plus(acceptedUpToRcpt(), {Step::reply("354 go on").thenClose()}));
    CSmtp smtp;
    fill(smtp);
    smtp.ClearMessageLines();
    // 20 lines of 20000 bytes, about 400 kB, which is far more than socket buffers take. A write
    // therefore fails instead of sitting unread in a buffer.
    for (int i = 0; i < 20; ++i)
        smtp.AddMessageLine(std::string(20000, 'b'));
    ::testing::internal::CaptureStdout(); // the echo of 400 kB of body
    const int code = sendCode(smtp);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, ECSmtp::SendFailed);
    EXPECT_TRUE(server.messages().empty());
}

// A reply that never ends ("250-" lines for ever) runs out like a silent server: the whole
// reply has the wait, not each of its lines.
class SmtpEndlessReplyTest : public SmtpTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(SmtpEndlessReplyTest, RunsOutLikeASilentServer)
{
    // false puts the endless reply at EHLO, and true puts it at the RCPT answer after login and
    // MAIL FROM.
    const bool atRcpt = GetParam();
    const Step endless = Step::trickle("250-and more", 20);
    server.setScript(atRcpt ? plus(acceptedLogin(), {Step::reply("250 sender ok"), endless})
                            : std::vector<Step>{Step::reply("220 ready"), endless});
    CSmtp smtp;
    fill(smtp);
    ::testing::internal::CaptureStdout(); // the echo of every line received
    // Runs the send on another thread so this thread can bound how long it waits.
    auto sending = std::async(std::launch::async, [&smtp] { return sendCode(smtp); });
    // Never hang on a client that listens for ever: take the server away instead.
    if (sending.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        ADD_FAILURE() << "the client was still reading the endless reply";
        // Stopping the server closes the connection, so the client returns and get() below cannot
        // block for ever.
        server.stop();
    }
    const int code = sending.get();
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, ECSmtp::ServerNotResponding);
    EXPECT_TRUE(server.messages().empty());
}

INSTANTIATE_TEST_SUITE_P(Replies, SmtpEndlessReplyTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "Rcpt" : "Ehlo");
                         });

// The owner can end a send from another thread: at the next wait, without waiting it out.
TEST_F(SmtpTest, AnAbortEndsTheDialogueAtItsNextWait)
{
    CSmtp::SetWaitScale(1.0); // a silent server would hold the client 10 s
    server.setScript({Step::reply("220 ready"), Step::silent()});
    // The read end goes to the client and the write end stays here. One byte written makes the
    // read end readable, which is the abort signal.
    int abort[2];
    ASSERT_EQ(pipe(abort), 0);
    CSmtp smtp;
    fill(smtp);
    smtp.SetAbortFd(abort[0]);
    auto sending = std::async(std::launch::async, [&smtp] { return sendCode(smtp); });
    // Waiting for the connection makes the abort arrive during the dialogue, while the client
    // waits for the answer to EHLO, and not before Send() has started.
    ASSERT_TRUE(server.waitForConnections(1, 30000));
    ASSERT_EQ(write(abort[1], "x", 1), 1);
    // The client reports an abort as WaitFailed, not as the 402 of a wait that ran out.
    EXPECT_EQ(sending.get(), ECSmtp::WaitFailed);
    EXPECT_TRUE(server.waitForIdle(30000)) << "the connection is closed";
    // Both ends are closed only after the send has returned, because the client holds the read
    // end's descriptor number until then.
    close(abort[0]);
    close(abort[1]);
}

// Port 0 means the "mail" service's port, 25: reached on a loopback address of its own where
// nothing else listens. Needs the right to bind port 25.
TEST_F(SmtpTest, PortZeroIsTheMailPort)
{
    // A second server on its own loopback address, so port 25 is free there. The test is skipped
    // when binding fails, for lack of rights or because the port is taken.
    SmtpTestServer port25;
    if (!port25.start("127.42.105.1", 25))
        GTEST_SKIP() << "cannot listen on 127.42.105.1:25 here";
    CSmtp smtp;
    fill(smtp);
    smtp.SetServer("127.42.105.1", 0);
    EXPECT_EQ(sendCode(smtp), 0);
    EXPECT_EQ(port25.messages().size(), 1u);
}

TEST(SmtpMessage, LinesRecipientsAndReplyCode)
{
    // A fresh client reports reply code 0 and holds no lines. A null line is stored as an empty
    // one, and reading past the last line throws 412.
    CSmtp smtp;
    EXPECT_EQ(smtp.ReplyCode(), 0);
    EXPECT_EQ(smtp.MessageLineCount(), 0u);
    smtp.AddMessageLine("one");
    smtp.AddMessageLine(static_cast<const char *>(nullptr));
    ASSERT_EQ(smtp.MessageLineCount(), 2u);
    EXPECT_EQ(smtp.MessageLine(0), "one");
    EXPECT_EQ(smtp.MessageLine(1), "");
    try {
        smtp.MessageLine(2);
        ADD_FAILURE() << "no error for a line past the end";
    } catch (const ECSmtp &e) {
        EXPECT_EQ(e.ErrorCode(), 412);
        EXPECT_EQ(e.ErrorText(), "Specified line number is out of message size");
    }
    smtp.ClearMessageLines();
    EXPECT_EQ(smtp.MessageLineCount(), 0u);

    // A null or empty address is refused at the moment it is added, with 206, for To, Cc and Bcc
    // alike, and even when a name is given.
    for (const std::function<void()> &add : std::vector<std::function<void()>>{
             [&] { smtp.AddRecipient(static_cast<const char *>(nullptr)); },
             [&] { smtp.AddCcRecipient(""); },
             [&] { smtp.AddBccRecipient(static_cast<const char *>(nullptr), "Name"); }}) {
        try {
            add();
            ADD_FAILURE() << "a recipient without an address was taken";
        } catch (const ECSmtp &e) {
            EXPECT_EQ(e.ErrorCode(), 206);
        }
    }
}

// The texts are what the pages and the service show; they stay exactly as they are.
TEST(SmtpErrorText, EveryCode)
{
    // Codes outside the table's known ones, such as 999 and -1, and the unassigned 109 and 403 all
    // give "Undefined error id". Code 0 gives an empty text.
    const std::vector<std::pair<int, const char *>> table = {
        {0, ""},
        {100, "Unable to initialise winsock2"},
        {101, "Wrong version of the winsock2"},
        {102, "Function send() failed"},
        {103, "Function recv() failed"},
        {104, "Function connect failed"},
        {105, "Unable to determine remote server"},
        {106, "Invalid winsock2 socket"},
        {107, "Function hostname() failed"},
        {108, "Function ioctlsocket() failed"},
        {109, "Undefined error id"},
        {110, "Improper IPv4 address"},
        {200, "Undefined message header"},
        {201, "Undefined mail sender"},
        {202, "Undefined message subject"},
        {203, "Undefined at least one reciepent"},
        {204, "Undefined user login"},
        {205, "Undefined user password"},
        {206, "Undefined recipent mail"},
        {300, "Server returned error after sending MAIL FROM"},
        {301, "Server returned error after sending EHLO"},
        {302, "Server returned error after sending AUTH LOGIN"},
        {303, "Server returned error after sending DATA"},
        {304, "Server returned error after sending QUIT"},
        {305, "Server returned error after sending RCPT TO"},
        {306, "Error in message body"},
        {400, "Server has closed the connection"},
        {401, "Server is not ready"},
        {402, "Server not responding"},
        {403, "Undefined error id"},
        {404, "File not exist"},
        {405, "Message is too big"},
        {406, "Bad login or password"},
        {407, "Undefined xyz SMTP response"},
        {408, "Lack of memory"},
        {409, "time() error"},
        {410, "RecvBuf is empty"},
        {411, "SendBuf is empty"},
        {412, "Specified line number is out of message size"},
        {999, "Undefined error id"},
        {-1, "Undefined error id"}};
    // ErrorText() and what() must give the same text for every code.
    for (const auto &[code, text] : table) {
        EXPECT_EQ(ECSmtp(code).ErrorText(), text) << code;
        EXPECT_STREQ(ECSmtp(code).what(), text) << code;
    }
}

} // namespace
