// The service's mails against the scripted SMTP server: the address fields as the alerts page
// stores them, "PUT:TESTMAIL" byte for byte, every failure answered with the client's error
// text, a server slower than the applications' wait, and the password kept out of the log.
#include "AlertMailer.h"
#include "MailSender.h"
#include "RequestHandler.h"
#include "ServiceStore.h"
#include "ServiceTestUtil.h"
#include "SmtpTestServer.h"
#include "TestMail.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <regex>

using ServiceTestUtil::contains;
using ServiceTestUtil::TempDir;
using Step = SmtpTestServer::Step;

namespace {

// The client's 10-second waits become 1 s: quick for the silent server, ample for a loaded
// machine.
constexpr double WaitScale = 0.1;

const char Password[] = "p\xc3\xa4ss w\xc3\xb6rt";
const char PasswordBase64[] = "cMOkc3Mgd8O2cnQ=";

std::string hostName()
{
    char name[256] = {};
    gethostname(name, 255);
    return name[0] ? name : "localhost";
}

// "Name|mail" per address.
std::vector<std::string> parsed(const std::string &field)
{
    std::vector<std::string> out;
    for (const CSmtp::Recipient &r : MailSender::addresses(field))
        out.push_back(r.Name + "|" + r.Mail);
    return out;
}

TEST(MailAddresses, FieldsAsTyped)
{
    using List = std::vector<std::string>;
    const struct
    {
        const char *field;
        List expected;
    } cases[] = {
        {"admin@example.org", {"|admin@example.org"}},
        {"  admin@example.org  ", {"|admin@example.org"}},
        {"a@example.org, b@example.org;c@example.org",
         {"|a@example.org", "|b@example.org", "|c@example.org"}},
        {"a@example.org b@example.org\tc@example.org",
         {"|a@example.org", "|b@example.org", "|c@example.org"}},
        {"Anna Berg <a@example.org>, \"Lee, Bo\" <b@example.org>",
         {"Anna Berg|a@example.org", "Lee, Bo|b@example.org"}},
        {"<a@example.org>;", {"|a@example.org"}},
        {"", {}},
        {" ,; ", {}},
        {"Nobody <>", {}},
        // Text after the address is not guessed at: the client refuses the whole piece.
        {"Anna <a@example.org> x", {"|Anna <a@example.org> x"}},
        {"a@example.org>\r\nRCPT TO:<b@example.org", {"|a@example.org>\r\nRCPT TO:<b@example.org"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parsed(c.field), c.expected) << c.field;
}

class ServiceMailTest : public testing::Test
{
protected:
    void SetUp() override
    {
        CSmtp::SetWaitScale(WaitScale);
        ASSERT_TRUE(server.start());
        set("Enabled", 3, "1");
        set("From", 10, "Guard <guard@example.org>");
        set("To", 10, "admin@example.org");
        set("Subject", 10, "Device alert");
        set("SmtpServer", 10, "127.0.0.1");
        set("SmtpAuthRequired", 3, "1");
        set("SmtpUsername", 10, "mailer");
        set("SmtpPassword", 10, PasswordBase64);
    }

    void TearDown() override
    {
        if (testMail) {
            EXPECT_TRUE(testMail->waitUntilIdle(10000));
        }
        testMail.reset();
        // Whatever happened, the password stayed out of the service's log.
        for (const std::string &line : logged()) {
            EXPECT_FALSE(contains(line, "w\xc3\xb6rt")) << line;
            EXPECT_FALSE(contains(line, PasswordBase64)) << line;
        }
        CSmtp::SetWaitScale(1.0);
    }

public:
    void set(const std::string &key, int type, const std::string &value)
    {
        store.setSetting("Notifications/" + key, {type, value});
    }

protected:
    // "PUT:TESTMAIL" as the applications send it, through the request handler.
    std::string putTestMail(unsigned replyWithinMs = 10000)
    {
        if (!testMail)
            testMail = std::make_unique<TestMail>(
                store, MailSender(server.port()),
                [log = log](const std::string &line) {
                    std::lock_guard<std::mutex> lock(log->mutex);
                    log->lines.push_back(line);
                },
                replyWithinMs);
        RequestHandler handler(store);
        handler.setTestMailSender([this] { return testMail->request(); });
        return handler.handle("PUT:TESTMAIL");
    }

    std::vector<std::string> logged() const
    {
        std::lock_guard<std::mutex> lock(log->mutex);
        return log->lines;
    }

    bool loggedLine(const std::string &line) const
    {
        for (const std::string &l : logged())
            if (l == line)
                return true;
        return false;
    }

    // Shared with the test mail's thread, which may log after a test has given up on it.
    struct Log
    {
        std::mutex mutex;
        std::vector<std::string> lines;
    };
    std::shared_ptr<Log> log = std::make_shared<Log>();
    TempDir dir;
    ServiceStore store{dir.file("service.db")};
    SmtpTestServer server;
    std::unique_ptr<TestMail> testMail;
};

TEST_F(ServiceMailTest, TestMailGoesOutByteForByteWithTheStoredSettings)
{
    set("To", 10, "a@example.org, Bea <b@example.org>");
    set("Cc", 10, "c@example.org");
    set("Bcc", 10, " d@example.org ");

    testing::internal::CaptureStdout();
    const std::string reply = putTestMail();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(reply, "OK test e-mail sent");

    // The Date line is the client's business; the rest is ours.
    const std::string transcript = std::regex_replace(
        server.transcript(),
        std::regex("\r\nDate: \\d\\d [A-Z][a-z][a-z] \\d{4} \\d\\d:\\d\\d:\\d\\d\r\n"),
        "\r\n<date>\r\n");
    const std::string host = hostName();
    EXPECT_EQ(transcript, "EHLO " + host +
                              "\r\n"
                              "AUTH LOGIN\r\n"
                              "bWFpbGVy\r\n" +
                              PasswordBase64 +
                              "\r\n"
                              "MAIL FROM:<guard@example.org>\r\n"
                              "RCPT TO:<a@example.org>\r\n"
                              "RCPT TO:<b@example.org>\r\n"
                              "RCPT TO:<c@example.org>\r\n"
                              "RCPT TO:<d@example.org>\r\n"
                              "DATA\r\n"
                              "<date>\r\n"
                              "From: Guard <guard@example.org>\r\n"
                              "X-Priority: 3 (Normal)\r\n"
                              "To: <a@example.org>,Bea<b@example.org>\r\n"
                              "Cc: <c@example.org>\r\n"
                              "Subject: Orvane Velmo: test e-mail\r\n"
                              "MIME-Version: 1.0\r\n"
                              "Content-type: text/plain; charset=US-ASCII\r\n"
                              "Content-Transfer-Encoding: 7bit\r\n"
                              "\r\n"
                              "This is a test e-mail from Orvane Velmo on " +
                              host +
                              ".\r\n"
                              "\r\n"
                              "The e-mail alert settings work: when an unauthorized device is "
                              "connected to this computer, an alert is sent to the same "
                              "recipients.\r\n"
                              "\r\n.\r\n"
                              "QUIT\r\n");
    const std::vector<SmtpTestServer::Message> messages = server.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].login, "mailer");
    EXPECT_EQ(messages[0].password, Password);
    EXPECT_TRUE(loggedLine("test mail sent"));
    // The client's own trace on standard output leaves out the password's line.
    EXPECT_TRUE(contains(out, "Send: QUIT")) << out;
    EXPECT_FALSE(contains(out, PasswordBase64)) << out;
    EXPECT_FALSE(contains(out, "w\xc3\xb6rt")) << out;
}

struct FailureCase
{
    const char *name;
    std::function<void(ServiceMailTest *test, SmtpTestServer &server)> arrange;
    std::string reply;
    bool connects; // false: refused before any connection
};

void PrintTo(const FailureCase &c, std::ostream *os)
{
    *os << c.name;
}

class TestMailFailure : public ServiceMailTest, public testing::WithParamInterface<FailureCase>
{
};

// The answers up to the end of a successful login.
std::vector<Step> loggedIn(std::vector<Step> more)
{
    std::vector<Step> steps = {Step::reply("220 ready"), Step::reply("250 hello"),
                               Step::reply("334 VXNlcm5hbWU6"), Step::reply("334 UGFzc3dvcmQ6"),
                               Step::reply("235 welcome")};
    steps.insert(steps.end(), more.begin(), more.end());
    return steps;
}

TEST_P(TestMailFailure, AnswersErrorWithTheReason)
{
    const FailureCase &c = GetParam();
    c.arrange(this, server);
    EXPECT_EQ(putTestMail(), c.reply);
    ASSERT_TRUE(testMail->waitUntilIdle(10000));
    EXPECT_TRUE(server.messages().empty());
    EXPECT_EQ(server.connectionCount(), c.connects ? 1u : 0u);
    // The outcome is logged too, with the same reason.
    if (c.reply != "ERROR e-mail alerts are off") {
        EXPECT_TRUE(loggedLine("test mail not sent: " + c.reply.substr(6)));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Classes, TestMailFailure,
    testing::Values(
        FailureCase{"greeting 421",
                    [](ServiceMailTest *, SmtpTestServer &s) {
                        s.setScript({Step::reply("421 too busy").thenClose()});
                    },
                    "ERROR Server is not ready", true},
        FailureCase{"EHLO refused",
                    [](ServiceMailTest *, SmtpTestServer &s) {
                        s.setScript({Step::reply("220 ready"), Step::reply("502 not here")});
                    },
                    "ERROR Server returned error after sending EHLO", true},
        FailureCase{"bad password",
                    [](ServiceMailTest *, SmtpTestServer &s) {
                        s.setCredentials("mailer", "something else");
                    },
                    "ERROR Bad login or password", true},
        FailureCase{"every recipient refused",
                    [](ServiceMailTest *t, SmtpTestServer &s) {
                        t->set("Cc", 10, "c@example.org");
                        s.rejectRecipient("admin@example.org");
                        s.rejectRecipient("c@example.org");
                    },
                    "ERROR Server returned error after sending RCPT TO", true},
        FailureCase{"DATA refused",
                    [](ServiceMailTest *, SmtpTestServer &s) {
                        s.setScript(
                            loggedIn({Step::reply("250 sender ok"), Step::reply("250 recipient ok"),
                                      Step::reply("554 no data today")}));
                    },
                    "ERROR Server returned error after sending DATA", true},
        FailureCase{"message refused",
                    [](ServiceMailTest *, SmtpTestServer &s) {
                        s.setScript(
                            loggedIn({Step::reply("250 sender ok"), Step::reply("250 recipient ok"),
                                      Step::reply("354 go on"), Step::reply("552 too much")}));
                    },
                    "ERROR Error in message body", true},
        FailureCase{"closed early",
                    [](ServiceMailTest *, SmtpTestServer &s) {
                        s.setScript({Step::reply("220 ready"), Step::close()});
                    },
                    "ERROR Server has closed the connection", true},
        FailureCase{"silent",
                    [](ServiceMailTest *, SmtpTestServer &s) {
                        s.setScript({Step::reply("220 ready"), Step::silent()});
                    },
                    "ERROR Server not responding", true},
        FailureCase{"connection refused", [](ServiceMailTest *, SmtpTestServer &s) { s.stop(); },
                    "ERROR Undefined error id", false},
        // AUTH LOGIN is always sent; without a login there is nothing to answer it with.
        FailureCase{
            "login off",
            [](ServiceMailTest *t, SmtpTestServer &) { t->set("SmtpAuthRequired", 3, "0"); },
            "ERROR Undefined user login", true},
        FailureCase{"no To recipient",
                    [](ServiceMailTest *t, SmtpTestServer &) {
                        t->set("To", 10, " ");
                        t->set("Cc", 10, "c@example.org");
                    },
                    "ERROR Undefined at least one reciepent", true},
        FailureCase{"no sender",
                    [](ServiceMailTest *t, SmtpTestServer &) { t->set("From", 10, ""); },
                    "ERROR Undefined mail sender", true},
        FailureCase{"command in an address",
                    [](ServiceMailTest *t, SmtpTestServer &) {
                        t->set("To", 10, "admin@example.org>\r\nRCPT TO:<thief@example.org");
                    },
                    "ERROR Undefined recipent mail", false},
        FailureCase{"no server",
                    [](ServiceMailTest *t, SmtpTestServer &) { t->set("SmtpServer", 10, " "); },
                    "ERROR no SMTP server is set", false},
        FailureCase{"alerts off",
                    [](ServiceMailTest *t, SmtpTestServer &) { t->set("Enabled", 3, "0"); },
                    "ERROR e-mail alerts are off", false}),
    [](const testing::TestParamInfo<FailureCase> &info) {
        std::string name;
        for (const char *c = info.param.name; *c; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

TEST_F(ServiceMailTest, SlowServerGetsNoVerdictInTimeAndTheOutcomeIsLoggedLater)
{
    // The greeting comes long after the reply is due, well inside the client's own wait.
    CSmtp::SetWaitScale(0.5);
    server.setScript({Step::reply("220 ready").after(2000)});
    // No outcome yet, so nothing is claimed: the reply is empty, as from a service that
    // answered too late, and the page shows nothing new.
    EXPECT_EQ(putTestMail(150), "");
    // One test mail at a time.
    EXPECT_EQ(putTestMail(150), "ERROR the previous test e-mail is still being sent");

    ASSERT_TRUE(testMail->waitUntilIdle(30000));
    // The server did take it in the end, and the log says so.
    EXPECT_EQ(server.messages().size(), 1u);
    const std::vector<std::string> lines = logged();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "test mail: the mail server did not finish within 150 ms; answered "
                        "nothing, the outcome follows when it comes");
    EXPECT_EQ(lines[1], "late outcome of the test mail: sent");
}

TEST_F(ServiceMailTest, StoppingEndsTheAlertMailInProgressAndDropsTheRest)
{
    // The server answers EHLO with lines that never end. Told nothing, the mailer would sit
    // in that dialogue for the reply's whole wait, then go on to the next mail the same way,
    // and the service's stop would wait for all of it.
    CSmtp::SetWaitScale(1.0);
    server.setScript({Step::reply("220 ready"), Step::trickle("250-and more", 20)});
    {
        AlertMailer mailer(store, [log = log](const std::string &line) {
            std::lock_guard<std::mutex> lock(log->mutex);
            log->lines.push_back(line);
        });
        mailer.setSender(MailSender(server.port()));
        DeviceRecord device;
        device.description = "Stick";
        testing::internal::CaptureStdout(); // the echo of every line received
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(mailer.unauthorizedDeviceConnected(device, "2026-03-01 10:00:00", "alice"));
        ASSERT_TRUE(server.waitForConnections(1, 30000));
    } // the service stops
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(server.waitForIdle(30000));
    EXPECT_EQ(server.connectionCount(), 1u);
    EXPECT_TRUE(server.messages().empty());
    const std::vector<std::string> lines = logged();
    ASSERT_EQ(lines.size(), 3u);
    for (const std::string &line : lines)
        EXPECT_EQ(line, "alert mail not sent: the service is stopping (to admin@example.org)");
}

TEST_F(ServiceMailTest, AMailThatHasItsOutcomeDoesNotHoldUpTheNext)
{
    // The first mail's thread is held while it writes its outcome's log line, as a loaded
    // machine may hold it: the server has answered, so the next request is no longer busy.
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    std::vector<std::string> lines;
    TestMail mail(
        store, MailSender(server.port()),
        [&](const std::string &line) {
            std::unique_lock<std::mutex> lock(mutex);
            lines.push_back(line);
            if (lines.size() == 1) // never for ever: a broken mend fails, it does not hang
                released.wait_for(lock, std::chrono::seconds(30), [&] { return release; });
        },
        10000);
    EXPECT_EQ(mail.request(), "OK test e-mail sent");
    EXPECT_EQ(mail.request(), "OK test e-mail sent");
    {
        std::lock_guard<std::mutex> lock(mutex);
        release = true;
    }
    released.notify_all();
    ASSERT_TRUE(mail.waitUntilIdle(10000));
    EXPECT_EQ(server.messages().size(), 2u);
}

} // namespace
