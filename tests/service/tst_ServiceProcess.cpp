// The programs themselves: orv-service across clean stops and crashes, and orv-servicectl
// changing the database under a running service and pushing to the applications.
#include "ServiceTestUtil.h"
#include "SmtpTestServer.h"
#include "SqliteDatabase.h"
#include "TestPeer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <thread>

using ServiceTestUtil::connectWithoutEnding;
using ServiceTestUtil::connectWithoutWaiting;
using ServiceTestUtil::exchange;
using ServiceTestUtil::stillHeld;
using ServiceTestUtil::TempDir;
using ServiceTestUtil::uniqueSocketPath;

namespace {

// Runs a program with its output in files, with at most descriptorLimit open files when
// given; returns its pid.
pid_t spawn(const std::vector<std::string> &args, const std::string &out, const std::string &err,
            rlim_t descriptorLimit = 0)
{
    const pid_t pid = fork();
    if (pid == 0) {
        if (descriptorLimit) {
            const rlimit limit = {descriptorLimit, descriptorLimit};
            setrlimit(RLIMIT_NOFILE, &limit);
        }
        const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(o, 1);
        dup2(e, 2);
        std::vector<char *> argv;
        for (const std::string &arg : args)
            argv.push_back(const_cast<char *>(arg.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

int waitExit(pid_t pid)
{
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string readFile(const std::string &path)
{
    std::string text;
    FILE *file = fopen(path.c_str(), "r");
    if (!file)
        return text;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), file)) > 0)
        text.append(buffer, n);
    fclose(file);
    return text;
}

class ServiceProcessTest : public testing::Test
{
protected:
    ServiceProcessTest() { mkdir(dir.file("state").c_str(), 0700); }

    ~ServiceProcessTest() override
    {
        if (m_service > 0) {
            kill(m_service, SIGKILL);
            waitpid(m_service, nullptr, 0);
        }
        unlink(socket.c_str());
    }

    // Starts orv-service and waits until it answers.
    void startService(const std::vector<std::string> &extra = {}, rlim_t descriptorLimit = 0)
    {
        std::vector<std::string> args = {ORV_SERVICE_BIN, "--db", db, "--socket", socket};
        args.insert(args.end(), extra.begin(), extra.end());
        m_service = spawn(args, dir.file("service.out"), dir.file("service.err"), descriptorLimit);
        // Until it answers: a loaded machine may take its time to start it.
        std::string reply;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!exchange(socket, "GET:FILETRACING", &reply) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(reply == "NO" || reply == "YES") << readFile(dir.file("service.err"));
    }

    int stopService(int signal)
    {
        kill(m_service, signal);
        const int status = waitExit(m_service);
        m_service = -1;
        return status;
    }

    // The exit status, or -1 when it has not ended within the time (then it is killed).
    int stopServiceWithin(int signal, std::chrono::seconds limit)
    {
        kill(m_service, signal);
        const auto deadline = std::chrono::steady_clock::now() + limit;
        int status = 0;
        while (waitpid(m_service, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(m_service, SIGKILL);
                waitpid(m_service, nullptr, 0);
                m_service = -1;
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        m_service = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    std::string ask(const std::string &request)
    {
        std::string reply;
        EXPECT_TRUE(exchange(socket, request, &reply)) << request;
        return reply;
    }

    // The applications' servers, taking what they are sent and answering nothing.
    static bool startPeers(TestPeer &console, TestPeer &notifier)
    {
        for (TestPeer *peer : {&console, &notifier}) {
            peer->setDefaultReply(TestPeer::Reply::closeAtOnce());
            if (!peer->start())
                return false;
        }
        return true;
    }

    // Runs orv-servicectl on the database; returns its exit status.
    int control(std::vector<std::string> args, std::string *out = nullptr)
    {
        args.insert(args.begin(), {ORV_SERVICECTL_BIN, "--db", db, "--settings-console-path",
                                   consolePath, "--notifier-path", notifierPath});
        const int status = waitExit(spawn(args, dir.file("ctl.out"), dir.file("ctl.err")));
        if (out)
            *out = readFile(dir.file("ctl.out"));
        return status;
    }

    TempDir dir;
    std::string db = dir.file("state/service.db");
    std::string socket = uniqueSocketPath("proc");
    std::string consolePath = uniqueSocketPath("s");
    std::string notifierPath = uniqueSocketPath("n");

private:
    pid_t m_service = -1;
};

TEST_F(ServiceProcessTest, StateSurvivesStopsAndCrashes)
{
    startService();
    ASSERT_EQ(ask("PUT:SETTING:language:10:fr"), "OK");
    ASSERT_EQ(ask("PUT:RIGHTS:1\t0\t0\t\t10\t0\t\t1\n"), "OK");
    ASSERT_EQ(ask("PUT:FILETRACING:1"), "OK");
    ASSERT_EQ(control({"--no-push", "add-device", "type=1", "description=Stick", "right=1"}), 0);
    ASSERT_EQ(control({"add-log", "1", "1", "time=2026-03-01 10:00:00", "user=alice"}), 0);

    // A clean stop removes the socket file; everything is there after the restart.
    EXPECT_EQ(stopService(SIGTERM), 0);
    EXPECT_NE(access(socket.c_str(), F_OK), 0);
    startService();
    EXPECT_EQ(ask("GET:SETTING:language"), "10:fr");
    EXPECT_EQ(ask("GET:RIGHTS:"), "1\t0\t0\t\t10\t0\t\t1\n");
    EXPECT_EQ(ask("GET:FILETRACING"), "YES");
    EXPECT_EQ(ask("GET:LOG:COUNT:*"), "1");
    EXPECT_EQ(ask("GET:LISTALL").substr(0, 2), "1\t");

    // A killed service leaves its socket file behind; the next one takes it over.
    ASSERT_EQ(ask("PUT:SETTING:language:10:de"), "OK");
    EXPECT_EQ(stopService(SIGKILL), 128 + SIGKILL);
    EXPECT_EQ(access(socket.c_str(), F_OK), 0);
    startService();
    EXPECT_EQ(ask("GET:SETTING:language"), "10:de");
    EXPECT_NE(readFile(dir.file("service.err")).find("removed stale socket file"),
              std::string::npos);
}

TEST_F(ServiceProcessTest, CompanionChangesWhatTheServiceShowsAndPushes)
{
    TestPeer console(consolePath);
    TestPeer notifier(notifierPath);
    ASSERT_TRUE(startPeers(console, notifier));
    startService();

    std::string out;
    ASSERT_EQ(
        control({"add-device", "type=1", "vendor-id=0x781", "product-id=0x5567", "serial=AB12",
                 "vendor-name=SanDisk", "product-name=Cruzer", "right=0", "connected=1"},
                &out),
        0);
    EXPECT_EQ(out, "1\n");
    ASSERT_TRUE(console.waitForRequests(1, 30000));
    ASSERT_TRUE(notifier.waitForRequests(1, 30000));
    EXPECT_EQ(console.requestTexts()[0], "kvt_device_changed:1:0");
    EXPECT_EQ(notifier.requestTexts()[0], "kvt_device_changed:1:0");
    EXPECT_TRUE(notifier.requests()[0].sawEndOfInput);
    EXPECT_EQ(ask("GET:LISTALL"),
              "1\t\t\t\t\t\t\t\t\t1921\t21863\tAB12\tSanDisk\tCruzer\t0\t\t1\t1\t0\t\t0\t\t");

    // Allowing it: the second field says authorized.
    ASSERT_EQ(control({"set-device", "1", "right=1", "connected=0"}), 0);
    ASSERT_TRUE(notifier.waitForRequests(2, 30000));
    EXPECT_EQ(notifier.requestTexts()[1], "kvt_device_changed:0:1");

    // The service has walked its log before the companion adds to it; it notices.
    EXPECT_EQ(ask("GET:LOG:FILTER:0:35:"), "EMPTY");
    ASSERT_EQ(control({"seed-log", "2500"}), 0);
    EXPECT_EQ(ask("GET:LOG:COUNT:*"), "2500");
    const std::string tail = ask("GET:LOG:FILTER:2490:35:ORDER:dl.event_time ASC");
    EXPECT_EQ(std::count(tail.begin(), tail.end(), '\n'), 9);

    // The companion answers requests itself, too.
    ASSERT_EQ(control({"request", "GET:LOG:COUNT:*"}, &out), 0);
    EXPECT_EQ(out, "2500\n");

    // A push nobody receives is a failure of the push command.
    console.stop();
    EXPECT_EQ(control({"push", "settings-console", "activate"}), 1);
    EXPECT_EQ(control({"push", "notifier", "need-reboot:1"}), 0);
    ASSERT_TRUE(notifier.waitForRequests(3, 30000));
    EXPECT_EQ(notifier.requestTexts()[2], "need-reboot:1");
}

TEST_F(ServiceProcessTest, PlugsThroughTheControlSocketAndDrivesTheKernel)
{
    TestPeer console(consolePath);
    TestPeer notifier(notifierPath);
    ASSERT_TRUE(startPeers(console, notifier));
    // Without the service nobody answers on the control socket.
    EXPECT_EQ(control({"devices"}), 1);
    setenv("ORV_IOKIT_TIME_SCALE", "0.01", 1);
    startService({"--settings-console-path", consolePath, "--notifier-path", notifierPath});

    // The control socket sits next to the database, for our user only.
    struct stat st = {};
    ASSERT_EQ(stat((db + ".sim").c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    std::string out;
    ASSERT_EQ(control({"plug", "usb-stick", "serial=P1", "product-name=Stick"}, &out), 0);
    const std::string tag = out.substr(0, out.find('\n'));
    EXPECT_EQ(tag.compare(0, 4, "usb-"), 0) << out;
    ASSERT_TRUE(notifier.waitForRequests(1, 30000));
    EXPECT_EQ(notifier.requestTexts()[0], "kvt_device_changed:1:0");
    EXPECT_NE(ask("GET:LISTALL").find("\tP1\tKorvane\tStick\t0\t\t1\t1\t"), std::string::npos);

    EXPECT_EQ(ask("PUT:RIGHTS:1\t0\t0\t\t1\t0\t\t1\n"), "OK");
    ASSERT_EQ(control({"volumes", tag}, &out), 0);
    EXPECT_NE(out.find("\twritable"), std::string::npos) << out;
    ASSERT_EQ(control({"write-test", tag}, &out), 0);
    EXPECT_NE(out.find("the write reached the device"), std::string::npos) << out;
    EXPECT_EQ(ask("PUT:RIGHTS:1\t0\t0\t"), "ERROR rights line 1 has no right field");
    EXPECT_EQ(ask("GET:RIGHTS:"), "1\t0\t0\t\t1\t0\t\t1\n");

    ASSERT_EQ(control({"unplug", tag}), 0);
    ASSERT_TRUE(console.waitForRequests(2, 30000));
    EXPECT_EQ(console.requestTexts()[1], "kvt_device_changed:0:1");
    EXPECT_EQ(control({"unplug", tag}), 1);
    EXPECT_EQ(control({"plug", "floppy"}), 1);

    // A clean stop takes the control socket away too.
    EXPECT_EQ(stopService(SIGTERM), 0);
    EXPECT_NE(access((db + ".sim").c_str(), F_OK), 0);
    std::string reply;
    EXPECT_FALSE(exchange(socket, "GET:LOG:COUNT:*", &reply, 500));
    unsetenv("ORV_IOKIT_TIME_SCALE");
}

std::string localTime(std::time_t time)
{
    std::tm parts = {};
    char text[32] = {};
    localtime_r(&time, &parts);
    std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

// Device events the database does not take before a stop (another writer holds it) are kept
// beside it and recorded first at the next start: once, in order, at their moments; the
// denied sticks are in the device list. The plug command's answer says when the event was not
// recorded yet.
TEST_F(ServiceProcessTest, EventsKeptAtAStopAreRecordedAtTheNextStart)
{
    TestPeer console(consolePath);
    TestPeer notifier(notifierPath);
    ASSERT_TRUE(startPeers(console, notifier));
    setenv("ORV_IOKIT_TIME_SCALE", "0.01", 1);
    const std::vector<std::string> paths = {"--settings-console-path", consolePath,
                                            "--notifier-path", notifierPath};
    startService(paths);
    ASSERT_EQ(ask("PUT:RIGHTS:1\t0\t0\t\t0\t0\t\t1\n1\t0\t0\tALLOWED\t1\t0\t\t1\n"), "OK");
    std::string out;
    ASSERT_EQ(control({"plug", "usb-stick", "serial=ALLOWED"}, &out), 0);
    const std::string allowed = out.substr(0, out.find('\n'));

    const std::time_t heldFrom = std::time(nullptr);
    SqliteDatabase other(db);
    other.exec("BEGIN IMMEDIATE");
    ASSERT_EQ(control({"unplug", allowed}, &out), 0);
    EXPECT_NE(out.find("\n(the device's event is not recorded yet: "), std::string::npos) << out;
    ASSERT_EQ(control({"plug", "usb-stick", "serial=DENIED1"}, &out), 0);
    const std::string denied = out.substr(0, out.find('\n'));
    ASSERT_EQ(control({"plug", "usb-stick", "serial=DENIED2"}, &out), 0);
    ASSERT_EQ(control({"unplug", denied}, &out), 0);
    // Told at once, while the database is held.
    EXPECT_TRUE(notifier.waitForRequests(5, 30000));
    const std::time_t stoppedAt = std::time(nullptr);
    EXPECT_EQ(stopService(SIGTERM), 0);
    const std::string err = readFile(dir.file("service.err"));
    EXPECT_NE(err.find("4 device events not recorded ("), std::string::npos) << err;
    EXPECT_NE(err.find("are kept in " + db + ".kept-events"), std::string::npos) << err;
    other.exec("COMMIT");

    // The next start's own moments are later than the events'.
    while (std::time(nullptr) <= stoppedAt)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    startService(paths);
    SqliteDatabase check(db);
    auto &rows =
        check.statement("SELECT event_type, serial_number, event_time FROM dl ORDER BY id");
    std::vector<std::pair<int64_t, std::string>> entries;
    while (rows.step()) {
        entries.emplace_back(rows.int64(0), rows.text(1));
        if (entries.size() > 1) {
            EXPECT_GE(rows.text(2), localTime(heldFrom)) << rows.text(1);
            EXPECT_LE(rows.text(2), localTime(stoppedAt)) << rows.text(1);
        }
    }
    rows.reset();
    EXPECT_EQ(entries,
              (std::vector<std::pair<int64_t, std::string>>{
                  {1, "ALLOWED"}, {2, "ALLOWED"}, {1, "DENIED1"}, {1, "DENIED2"}, {2, "DENIED1"}}));
    const std::string list = ask("GET:LISTALL");
    EXPECT_NE(list.find("\tDENIED1\t"), std::string::npos) << list;
    EXPECT_NE(list.find("\tDENIED2\t"), std::string::npos) << list;
    EXPECT_NE(access((db + ".kept-events").c_str(), F_OK), 0);
    EXPECT_EQ(stopService(SIGTERM), 0);
    unsetenv("ORV_IOKIT_TIME_SCALE");
}

TEST_F(ServiceProcessTest, TestMailGoesToTheMailServerAndThePasswordStaysOutOfTheOutput)
{
    SmtpTestServer server;
    ASSERT_TRUE(server.start());
    server.setCredentials("mailer", "gr\xc3\xbcn-Secret");
    startService({"--smtp-port", std::to_string(server.port())});
    EXPECT_EQ(ask("PUT:TESTMAIL"), "ERROR e-mail alerts are off");
    for (const char *setting : {"Enabled:3:1", "From:10:pc@example.org", "To:10:admin@example.org",
                                "SmtpServer:10:127.0.0.1", "SmtpAuthRequired:3:1",
                                "SmtpUsername:10:mailer", "SmtpPassword:10:Z3LDvG4tU2VjcmV0"})
        ASSERT_EQ(ask(std::string("PUT:SETTING:Notifications/") + setting), "OK");

    EXPECT_EQ(ask("PUT:TESTMAIL"), "OK test e-mail sent");
    ASSERT_EQ(server.messages().size(), 1u);
    EXPECT_EQ(server.messages()[0].recipients, std::vector<std::string>{"admin@example.org"});
    server.setCredentials("mailer", "another");
    EXPECT_EQ(ask("PUT:TESTMAIL"), "ERROR Bad login or password");
    EXPECT_EQ(stopService(SIGTERM), 0);

    const std::string out = readFile(dir.file("service.out"));
    const std::string err = readFile(dir.file("service.err"));
    EXPECT_NE(out.find("Send: QUIT"), std::string::npos) << out;
    EXPECT_NE(err.find("test mail sent"), std::string::npos) << err;
    EXPECT_NE(err.find("test mail not sent: Bad login or password"), std::string::npos) << err;
    for (const std::string &secret : {std::string("Secret"), std::string("Z3LDvG4tU2VjcmV0")}) {
        EXPECT_EQ(out.find(secret), std::string::npos) << out;
        EXPECT_EQ(err.find(secret), std::string::npos) << err;
    }
}

TEST_F(ServiceProcessTest, AStallingMailServerDoesNotHoldUpTheStop)
{
    // An alert mail whose server answers EHLO with lines that never end: a stop must still
    // end the service, and the mails still queued are dropped with a line each.
    SmtpTestServer server;
    ASSERT_TRUE(server.start());
    server.setScript({SmtpTestServer::Step::reply("220 ready"),
                      SmtpTestServer::Step::trickle("250-and more", 20)});
    TestPeer console(consolePath);
    TestPeer notifier(notifierPath);
    ASSERT_TRUE(startPeers(console, notifier));
    setenv("ORV_IOKIT_TIME_SCALE", "0.01", 1);
    startService({"--smtp-port", std::to_string(server.port()), "--settings-console-path",
                  consolePath, "--notifier-path", notifierPath});
    unsetenv("ORV_IOKIT_TIME_SCALE");
    for (const char *setting : {"Enabled:3:1", "From:10:pc@example.org", "To:10:admin@example.org",
                                "SmtpServer:10:127.0.0.1", "SmtpAuthRequired:3:1",
                                "SmtpUsername:10:mailer", "SmtpPassword:10:c2VjcmV0"})
        ASSERT_EQ(ask(std::string("PUT:SETTING:Notifications/") + setting), "OK");
    // Nothing is allowed yet: both sticks are unauthorized, each one an alert mail.
    ASSERT_EQ(control({"plug", "usb-stick", "serial=FIRST"}), 0);
    ASSERT_EQ(control({"plug", "usb-stick", "serial=SECOND"}), 0);
    ASSERT_TRUE(server.waitForConnections(1, 30000));

    EXPECT_EQ(stopServiceWithin(SIGTERM, std::chrono::seconds(60)), 0);
    EXPECT_EQ(server.connectionCount(), 1u);
    const std::string err = readFile(dir.file("service.err"));
    size_t dropped = 0;
    for (size_t at = 0;
         (at = err.find("alert mail not sent: the service is stopping", at)) != std::string::npos;
         ++at)
        ++dropped;
    EXPECT_EQ(dropped, 2u) << err;
}

TEST_F(ServiceProcessTest, SilentClientsHoldUpNobody)
{
    // More silent clients than the service has workers, on its socket and on the control
    // socket: the others are answered while those are still held (the service gives up on
    // them after 5 s).
    startService();
    std::vector<int> silent;
    for (int i = 0; i < 20; ++i) {
        silent.push_back(connectWithoutEnding(i < 16 ? socket : db + ".sim"));
        ASSERT_GE(silent.back(), 0);
    }

    EXPECT_EQ(ask("GET:FILETRACING"), "NO");
    std::string out;
    EXPECT_EQ(control({"devices"}, &out), 0) << out;
    for (const int fd : silent) {
        EXPECT_TRUE(stillHeld(fd)) << "given up on before the others";
        close(fd);
    }
}

double processorSeconds(const rusage &usage)
{
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

size_t occurrences(const std::string &text, const std::string &part)
{
    size_t count = 0;
    for (size_t at = 0; (at = text.find(part, at)) != std::string::npos; at += part.size())
        ++count;
    return count;
}

TEST_F(ServiceProcessTest, AtItsDescriptorLimitItAnswersAndIdles)
{
    // Allowed 64 open files (it cannot raise that), with more idle clients than that: a
    // normal client is answered, the limit is told once, and while the idle clients run out
    // their time the service uses next to no processor time.
    rusage before = {};
    getrusage(RUSAGE_CHILDREN, &before);
    startService({}, 64);
    std::vector<int> idle;
    for (int i = 0; i < 100; ++i) {
        const int fd = connectWithoutWaiting(socket, i % 2 ? "GET:SETT" : "");
        if (fd >= 0)
            idle.push_back(fd);
    }
    EXPECT_EQ(ask("GET:FILETRACING"), "NO");

    // Until the service has let go of every one: made room for others, or out of time (5 s).
    for (const int fd : idle) {
        pollfd entry = {fd, POLLIN, 0};
        EXPECT_EQ(poll(&entry, 1, 60000), 1) << "still held after a minute";
        close(fd);
    }
    EXPECT_EQ(stopService(SIGTERM), 0);
    rusage after = {};
    getrusage(RUSAGE_CHILDREN, &after);

    // Its whole run, start and stop included: far less than the seconds it was held.
    EXPECT_LT(processorSeconds(after) - processorSeconds(before), 1.0);
    const std::string err = readFile(dir.file("service.err"));
    // Said at once, and what came after it in the same interval at its end (or the stop).
    EXPECT_EQ(occurrences(err, "connections, as many as it may"),
              1u + occurrences(err, "as many as it may: each new client takes the place of a "
                                    "connection of the process that holds the most (and "))
        << err;
}

TEST_F(ServiceProcessTest, TheDatabaseIsForItsOwnerOnly)
{
    // It holds the SMTP password and the password's digest: whoever made the folder, and
    // whatever the file mode mask, the database and SQLite's files beside it are 0600. A
    // database left readable by an earlier version is closed up too.
    const mode_t oldMask = umask(022);
    ASSERT_EQ(chmod(dir.file("state").c_str(), 0755), 0);
    startService();
    ASSERT_EQ(ask("PUT:SETTING:Notifications/SmtpPassword:10:c2VjcmV0"), "OK");
    for (const char *suffix : {"", "-wal", "-shm"}) {
        struct stat st = {};
        ASSERT_EQ(stat((db + suffix).c_str(), &st), 0) << suffix;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << db + suffix;
    }
    EXPECT_EQ(stopService(SIGTERM), 0);

    for (const char *suffix : {"", "-wal", "-shm"})
        chmod((db + suffix).c_str(), 0644);
    startService();
    ASSERT_EQ(ask("GET:SETTING:Notifications/SmtpPassword"), "10:c2VjcmV0");
    for (const char *suffix : {"", "-wal", "-shm"}) {
        struct stat st = {};
        if (stat((db + suffix).c_str(), &st) == 0) {
            EXPECT_EQ(st.st_mode & 0777, 0600u) << db + suffix;
        }
    }
    umask(oldMask);
}

TEST_F(ServiceProcessTest, BadCommandLinesAreRefused)
{
    EXPECT_EQ(waitExit(spawn({ORV_SERVICE_BIN}, dir.file("o"), dir.file("e"))), 2);
    EXPECT_EQ(
        waitExit(spawn({ORV_SERVICE_BIN, "--db", db, "--bogus"}, dir.file("o"), dir.file("e"))), 2);
    for (const char *port : {"0", "65536", "25x", ""})
        EXPECT_EQ(waitExit(spawn({ORV_SERVICE_BIN, "--db", db, "--smtp-port", port}, dir.file("o"),
                                 dir.file("e"))),
                  2)
            << port;
    EXPECT_EQ(control({"add-device", "colour=blue"}), 2);
    EXPECT_EQ(control({"set-device", "42", "right=1"}), 1);
    EXPECT_EQ(control({"add-log", "42", "1"}), 1);
    EXPECT_EQ(control({"add-log", "1", "1", "time=yesterday"}), 2);
}

} // namespace
