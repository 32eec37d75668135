// The service's socket: the exchange, many clients at once, the size cap, the peer check,
// the socket file's life, and pushes to the applications' servers.
#include "ForeignPeer.h"
#include "PeerMessageSender.h"
#include "RequestHandler.h"
#include "ServiceServer.h"
#include "ServiceStore.h"
#include "ServiceTestUtil.h"
#include "TestPeer.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>

using ServiceTestUtil::connectWithoutEnding;
using ServiceTestUtil::contains;
using ServiceTestUtil::exchange;
using ServiceTestUtil::stillHeld;
using ServiceTestUtil::TempDir;
using ServiceTestUtil::uniqueSocketPath;

namespace {

class ServiceServerTest : public testing::Test
{
protected:
    ServiceServerTest() : store(dir.file("service.db")), handler(store) {}

    std::unique_ptr<ServiceServer> makeServer(ServiceServer::Options options = {})
    {
        if (options.path == ServiceServer::DefaultPath)
            options.path = path;
        options.log = [this](const std::string &line) {
            std::lock_guard<std::mutex> lock(logMutex);
            logLines.push_back(line);
        };
        return std::make_unique<ServiceServer>(
            [this](const std::string &request) { return handler.handle(request); }, options);
    }

    bool logged(const std::string &text)
    {
        std::lock_guard<std::mutex> lock(logMutex);
        for (const std::string &line : logLines)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    std::string ask(const std::string &request)
    {
        std::string reply;
        EXPECT_TRUE(exchange(path, request, &reply)) << request;
        return reply;
    }

    TempDir dir;
    ServiceStore store;
    RequestHandler handler;
    std::string path = uniqueSocketPath("svc");
    std::mutex logMutex;
    std::vector<std::string> logLines;
};

TEST_F(ServiceServerTest, AnswersManyClientsAtOnce)
{
    auto server = makeServer();
    std::string error;
    ASSERT_TRUE(server->start(&error)) << error;

    EXPECT_EQ(ask("PUT:SETTING:language:10:de"), "OK");
    EXPECT_EQ(ask("GET:SETTING:language"), "10:de");
    // A reply far larger than one socket buffer arrives whole.
    const std::string rights(3 * 1024 * 1024, 'r');
    EXPECT_EQ(ask("PUT:RIGHTS:" + rights), "OK");
    EXPECT_EQ(ask("GET:RIGHTS:"), rights);

    std::vector<std::thread> clients;
    std::atomic<int> failures{0};
    for (int c = 0; c < 8; ++c) {
        clients.emplace_back([&, c] {
            for (int i = 0; i < 20; ++i) {
                const std::string key = "k" + std::to_string(c);
                const std::string value = std::to_string(i);
                std::string reply;
                if (!exchange(path, "PUT:SETTING:" + key + ":10:" + value, &reply) ||
                    reply != "OK" || !exchange(path, "GET:SETTING:" + key, &reply) ||
                    reply != "10:" + value)
                    ++failures;
            }
        });
    }
    for (std::thread &client : clients)
        client.join();
    EXPECT_EQ(failures, 0);
}

TEST_F(ServiceServerTest, ClientsThatNeverFinishHoldUpNobody)
{
    // Twice as many stuck clients as workers, each with half a request, plus one that says
    // nothing at all: the next client is answered while they are all still held.
    ServiceServer::Options options;
    options.workers = 2;
    options.ioTimeoutMs = 60000; // far longer than any wait of this test
    auto server = makeServer(options);
    ASSERT_TRUE(server->start(nullptr));

    std::vector<int> stuck;
    for (int i = 0; i < 2 * options.workers; ++i) {
        stuck.push_back(connectWithoutEnding(path, "GET:SETT"));
        ASSERT_GE(stuck.back(), 0);
    }
    stuck.push_back(connectWithoutEnding(path));
    ASSERT_GE(stuck.back(), 0);

    EXPECT_EQ(ask("GET:FILETRACING"), "NO");
    EXPECT_EQ(ask("PUT:SETTING:language:10:de"), "OK");
    for (const int fd : stuck) {
        EXPECT_TRUE(stillHeld(fd)) << "given up on before the others";
        close(fd);
    }
}

TEST_F(ServiceServerTest, ClientThatNeverFinishesIsCutOff)
{
    ServiceServer::Options options;
    options.ioTimeoutMs = 400;
    auto server = makeServer(options);
    ASSERT_TRUE(server->start(nullptr));

    // Given up on after the timeout: reset, without an answer. Twenty of them at once are
    // said once, and then once more with their number, not twenty times.
    std::vector<int> idle;
    for (int i = 0; i < 20; ++i) {
        idle.push_back(connectWithoutEnding(path, "GET:SETT"));
        ASSERT_GE(idle.back(), 0);
    }
    for (const int fd : idle) {
        char byte;
        EXPECT_EQ(recv(fd, &byte, 1, 0), -1);
        EXPECT_EQ(errno, ECONNRESET);
        close(fd);
    }
    server->stop(); // says what is left to say
    std::vector<std::string> lines;
    for (const std::string &line : logLines)
        if (contains(line, "did not finish its request in time"))
            lines.push_back(line);
    size_t told = 0;
    for (const std::string &line : lines) {
        const size_t more = line.find("(and ");
        told += more == std::string::npos ? 1 : std::stoul(line.substr(more + 5));
    }
    EXPECT_EQ(told, 20u);
    EXPECT_LE(lines.size(), 4u);
}

TEST_F(ServiceServerTest, UnfinishedRequestsStayWithinTheirBudget)
{
    // Clients send a request each and do not end it. Past the budget of pending requests,
    // the largest are dropped (reset) until the rest fit; within it, counted by what each
    // request holds (however much room its buffer keeps for more), none is. The others, and
    // a newcomer, are answered.
    struct Case
    {
        size_t clients;
        size_t each;
        size_t budget;
    };
    const Case cases[] = {
        {6, 300 * 1024, 1024 * 1024},  // 1.8 MiB for 1 MiB: some go
        {3, 1126 * 1024, 3584 * 1024}, // 3.3 MiB for 3.5 MiB: all stay
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.clients) + " requests of " + std::to_string(c.each));
        {
            std::lock_guard<std::mutex> lock(logMutex);
            logLines.clear();
        }
        ServiceServer::Options options;
        options.pendingRequestBudget = c.budget;
        options.ioTimeoutMs = 60000;
        auto server = makeServer(options);
        ASSERT_TRUE(server->start(nullptr));

        std::vector<int> clients;
        for (size_t i = 0; i < c.clients; ++i) {
            clients.push_back(connectWithoutEnding(path));
            ASSERT_GE(clients.back(), 0);
        }
        // Each from a thread of its own: a client sends only as fast as the service reads. A
        // dropped client learns it from its send (reset, or a broken pipe when the reset came
        // in the middle of a send) or from the read after it.
        std::vector<int> sendErrors(clients.size(), 0);
        std::vector<std::thread> senders;
        for (size_t i = 0; i < c.clients; ++i)
            senders.emplace_back([&, i] {
                std::string part = "PUT:SETTING:k" + std::to_string(i) + ":10:";
                part.resize(c.each, 'v');
                for (size_t done = 0; done < part.size();) {
                    const ssize_t n =
                        send(clients[i], part.data() + done, part.size() - done, MSG_NOSIGNAL);
                    if (n <= 0) {
                        sendErrors[i] = errno;
                        return;
                    }
                    done += static_cast<size_t>(n);
                }
            });
        for (std::thread &sender : senders)
            sender.join();
        EXPECT_EQ(ask("GET:FILETRACING"), "NO");

        size_t answered = 0;
        for (size_t i = 0; i < clients.size(); ++i) {
            shutdown(clients[i], SHUT_WR);
            std::string reply;
            char buffer[256];
            ssize_t n;
            while ((n = recv(clients[i], buffer, sizeof(buffer), 0)) > 0)
                reply.append(buffer, static_cast<size_t>(n));
            if (n == 0 && reply == "OK")
                ++answered;
            else
                EXPECT_TRUE(sendErrors[i] != 0 || (n < 0 && errno == ECONNRESET))
                    << "dropped without an error: " << reply;
            close(clients[i]);
        }
        const bool over = c.clients * c.each > c.budget;
        EXPECT_GE(answered, over ? 1u : c.clients);
        EXPECT_LE(answered * c.each, c.budget);
        EXPECT_EQ(logged("dropping a client whose request holds"), over);
    }
}

TEST_F(ServiceServerTest, RequestsOfClientsThatWentAreNeverHandled)
{
    // Our clients end a request by shutting down their sending side and then wait for the
    // reply. A client that closed instead ended nothing (what came may be part of a
    // request), and one that went before a worker took its request reads no reply: neither
    // is handled. The one worker is held while they come and go, so each waits for it.
    struct Gone
    {
        std::string sent;
        bool ended; // shut down its sending side before it closed
    };
    const std::vector<Gone> cases = {
        {"PUT:SETTING:cut:10:12", false},        // the first part of "...:12345"
        {"PUT:SETTING:unended:10:12345", false}, // all of it, but never ended
        {"PUT:SETTING:gone:10:1", true},         // ended, then gone before it was handled
    };
    std::mutex mutex;
    std::condition_variable changed;
    bool holding = false;
    bool release = false;
    std::vector<std::string> handled;
    ServiceServer::Options options;
    options.path = path;
    options.workers = 1;
    options.log = [](const std::string &) {};
    ServiceServer server(
        [&](const std::string &request) {
            std::unique_lock<std::mutex> lock(mutex);
            if (request == "HOLD") {
                holding = true;
                changed.notify_all();
                changed.wait(lock, [&] { return release; });
                return std::string("OK");
            }
            handled.push_back(request);
            lock.unlock();
            return handler.handle(request);
        },
        options);
    ASSERT_TRUE(server.start(nullptr));

    std::string held;
    std::thread holder([&] { exchange(path, "HOLD", &held, 60000); });
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(60), [&] { return holding; }));
    }
    for (int round = 0; round < 20; ++round)
        for (const Gone &gone : cases) {
            const int fd = connectWithoutEnding(path, gone.sent);
            ASSERT_GE(fd, 0);
            if (gone.ended)
                shutdown(fd, SHUT_WR);
            close(fd);
        }
    {
        std::lock_guard<std::mutex> lock(mutex);
        release = true;
    }
    changed.notify_all();
    holder.join();
    EXPECT_EQ(held, "OK");

    // Taken after all of them, by the same worker: whatever of theirs it would handle, it
    // has handled by then.
    EXPECT_EQ(ask("PUT:SETTING:after:10:1"), "OK");
    for (const char *key : {"cut", "unended", "gone"})
        EXPECT_EQ(ask(std::string("GET:SETTING:") + key), "") << key;
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<std::string> forTheGone;
    for (const std::string &request : handled)
        if (request != "PUT:SETTING:after:10:1" && request.rfind("GET:SETTING:", 0) != 0)
            forTheGone.push_back(request);
    EXPECT_TRUE(forTheGone.empty()) << forTheGone.size() << " handled for clients that had gone, "
                                    << "the first: " << forTheGone.front();
}

TEST_F(ServiceServerTest, StopAnswersWhatIsBeingHandledAndHandlesNothingElse)
{
    // The one worker is making a change when the stop comes (as a write waits for a busy
    // database), and another change waits for it. The first is made and its reply (more
    // than a socket takes at once) goes out whole; the second is neither made nor
    // answered: a change is made only when its reply goes out.
    std::mutex mutex;
    std::condition_variable changed;
    bool handling = false;
    bool release = false;
    std::vector<std::string> made;
    const std::string reply(3 * 1024 * 1024, 'r');
    ServiceServer::Options options;
    options.path = path;
    options.workers = 1;
    options.ioTimeoutMs = 60000; // nobody runs out of time during the test
    options.log = [](const std::string &) {};
    ServiceServer server(
        [&](const std::string &request) {
            std::unique_lock<std::mutex> lock(mutex);
            if (!handling) {
                handling = true;
                changed.notify_all();
                changed.wait(lock, [&] { return release; });
            }
            made.push_back(request);
            return reply;
        },
        options);
    ASSERT_TRUE(server.start(nullptr));

    std::string first;
    bool firstAnswered = false;
    std::thread client([&] { firstAnswered = exchange(path, "PUT:first", &first, 60000); });
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(60), [&] { return handling; }));
    }
    const int second = connectWithoutEnding(path, "PUT:second");
    ASSERT_GE(second, 0);
    shutdown(second, SHUT_WR);

    std::thread stopper([&] { server.stop(); });
    // The stop lets go of the waiting one first: it has begun.
    pollfd state = {second, 0, 0};
    EXPECT_EQ(poll(&state, 1, 60000), 1);
    char byte;
    EXPECT_LE(recv(second, &byte, 1, MSG_DONTWAIT), 0) << "the waiting change was answered";
    close(second);
    {
        std::lock_guard<std::mutex> lock(mutex);
        release = true;
    }
    changed.notify_all();
    stopper.join();
    client.join();

    EXPECT_TRUE(firstAnswered) << "the change made was reset";
    EXPECT_EQ(first.size(), reply.size());
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(made, std::vector<std::string>{"PUT:first"});
}

TEST_F(ServiceServerTest, OversizedRequestGetsErrorAndChangesNothing)
{
    auto server = makeServer();
    ASSERT_TRUE(server->start(nullptr));
    ASSERT_EQ(ask("PUT:RIGHTS:before"), "OK");

    std::string request = "PUT:RIGHTS:";
    request.resize(RequestHandler::MaxRequestBytes + 1, 'x');
    const std::string reply = ask(request);
    EXPECT_EQ(reply.compare(0, 23, "ERROR request too large"), 0) << reply.substr(0, 80);
    EXPECT_EQ(ask("GET:RIGHTS:"), "before");

    // Exactly at the cap is still a request.
    request.resize(RequestHandler::MaxRequestBytes);
    EXPECT_EQ(ask(request), "OK");
}

TEST_F(ServiceServerTest, RefusesPeersOfAnotherUser)
{
    auto server = makeServer();
    ASSERT_TRUE(server->start(nullptr));
    struct stat st = {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    if (!ForeignPeer::canRunAsOtherUser())
        GTEST_SKIP() << "needs root to connect as another user";
    // Let the other user reach the socket at all, so the peer check is what stops it.
    ASSERT_EQ(chmod(path.c_str(), 0666), 0);
    ForeignPeer::exitStatus(
        ForeignPeer::sendAs(ForeignPeer::NobodyUid, path, "PUT:SETTING:intruder:10:x"));
    EXPECT_EQ(ask("GET:SETTING:intruder"), "");
    EXPECT_TRUE(logged("refusing connection from uid 65534"));
}

TEST_F(ServiceServerTest, SocketFileLifecycle)
{
    // A socket file nobody answers on (a crashed service) is taken over.
    {
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, path.c_str());
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
        close(fd);
    }
    auto server = makeServer();
    std::string error;
    ASSERT_TRUE(server->start(&error)) << error;
    EXPECT_TRUE(logged("removed stale socket file"));
    EXPECT_EQ(ask("GET:FILETRACING"), "NO");

    // One that answers is not.
    auto second = makeServer();
    EXPECT_FALSE(second->start(&error));
    EXPECT_NE(error.find("already listening"), std::string::npos) << error;
    EXPECT_EQ(ask("GET:FILETRACING"), "NO");

    server->stop();
    EXPECT_NE(access(path.c_str(), F_OK), 0);

    // Nor is anything that is not a socket.
    {
        std::ofstream(path) << "keep me";
    }
    auto third = makeServer();
    EXPECT_FALSE(third->start(&error));
    EXPECT_NE(error.find("not a socket"), std::string::npos) << error;
    std::ifstream kept(path);
    std::string content;
    std::getline(kept, content);
    EXPECT_EQ(content, "keep me");
    unlink(path.c_str());
}

TEST(PeerMessageSenderTest, PushesLikeTheService)
{
    const std::string path = uniqueSocketPath("push");
    TestPeer peer(path);
    peer.setReadOnce(true);
    peer.setDefaultReply(TestPeer::Reply::silent(200));
    ASSERT_TRUE(peer.start());
    EXPECT_EQ(PeerMessageSender::send(path, "kvt_device_changed:1:0"),
              PeerMessageSender::Result::Sent);
    ASSERT_TRUE(peer.waitForRequests(1, 30000));
    EXPECT_EQ(peer.requests()[0].bytes, "kvt_device_changed:1:0");
    peer.stop();

    EXPECT_EQ(PeerMessageSender::send(path, "x"), PeerMessageSender::Result::ConnectFailed);

    if (!ForeignPeer::canRunAsOtherUser())
        GTEST_SKIP() << "needs root to listen as another user";
    const pid_t foreign = ForeignPeer::listenAs(ForeignPeer::NobodyUid, path, "", 3000);
    ASSERT_GT(foreign, 0);
    EXPECT_EQ(PeerMessageSender::send(path, "kvt_device_changed:1:0"),
              PeerMessageSender::Result::UntrustedPeer);
    ForeignPeer::finish(foreign);
}

TEST(PeerMessageSenderTest, PathsFollowTheConsoleUser)
{
    struct stat st = {};
    stat("/dev/console", &st);
    const std::string uid = std::to_string(static_cast<unsigned int>(st.st_uid));
    EXPECT_EQ(PeerMessageSender::socketPath("settings-console"), "/tmp/orv-zc23.s" + uid);
    EXPECT_EQ(PeerMessageSender::socketPath("notifier"), "/tmp/orv-zc23.n" + uid);
}

} // namespace
