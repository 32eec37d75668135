// orv-service through its socket, as the applications use it.
// Targets: a "GET:LOG:FILTER:" window of 35 out of 1,000,000 log entries under 20 ms at
// offsets 0, 500,000 and 999,965, for the default order, dl.event_time ASC and the
// description order descending, also the first window of an order once the orders have
// warmed up after a drop; "GET:LISTALL" with 10,000 devices under 30 ms; one "GET:SETTING"
// while 64 clients hold their connections open without a word: under 5 ms, and under twice
// the time without them.
#include "RequestHandler.h"
#include "ServiceServer.h"
#include "ServiceStore.h"

#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>

namespace {

std::string askService(const std::string &path, const std::string &request)
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    std::string reply;
    if (connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0 &&
        send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
            static_cast<ssize_t>(request.size())) {
        shutdown(fd, SHUT_WR);
        char buffer[65536];
        ssize_t n;
        while ((n = recv(fd, buffer, sizeof(buffer), 0)) > 0)
            reply.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return reply;
}

// A running service over a database of its own, removed at exit.
class Service
{
public:
    explicit Service(const std::string &tag)
    {
        char pattern[] = "/tmp/orv-bench-XXXXXX";
        m_dir = mkdtemp(pattern);
        dbPath = m_dir + "/service.db";
        store = std::make_unique<ServiceStore>(dbPath);
        handler = std::make_unique<RequestHandler>(*store);
        ServiceServer::Options options;
        options.path = "/tmp/orv-bench-" + tag + "-" + std::to_string(getpid());
        path = options.path;
        server = std::make_unique<ServiceServer>(
            [this](const std::string &request) { return handler->handle(request); }, options);
    }
    ~Service()
    {
        server.reset();
        handler.reset();
        store.reset();
        std::filesystem::remove_all(m_dir);
    }
    void start()
    {
        std::string error;
        if (!server->start(&error)) {
            std::cerr << error << std::endl;
            std::abort();
        }
    }

    std::unique_ptr<ServiceStore> store;
    std::unique_ptr<RequestHandler> handler;
    std::unique_ptr<ServiceServer> server;
    std::string path;
    std::string dbPath;

private:
    std::string m_dir;
};

DeviceRecord device(int i)
{
    static const char *vendors[] = {"SanDisk", "Kingston", "LaCie", "Apple", "Verbatim", "Toshiba"};
    static const char *descriptions[] = {"USB Mass Storage", "FireWire disk", "Card reader",
                                         "CD/DVD drive", ""};
    DeviceRecord d;
    d.type = 1 + i % 28;
    d.vendorId = 0x0700 + i % 97;
    d.productId = 0x5500 + i % 1013;
    d.serialNumber = "4C53" + std::to_string(100000 + i);
    d.vendorName = vendors[i % 6];
    d.productName = "Model " + std::to_string(i % 211);
    d.description = descriptions[i % 5];
    d.fallbackDescription = "Mass Storage";
    d.userDescription = i % 3 ? "" : "stick " + std::to_string(i);
    d.right = i % 3 == 0 ? 0 : (i % 3 == 1 ? 1 : 10);
    d.connected = i % 2;
    d.capacity = 16008609792LL + i;
    d.mountPath = "/media/user/STICK" + std::to_string(i);
    d.lastConnected = "2026-03-01 10:20:30";
    return d;
}

void seedLog(Service *s)
{
    const auto started = std::chrono::steady_clock::now();
    std::vector<int64_t> ids;
    for (int i = 0; i < 200; ++i)
        ids.push_back(s->store->addDevice(device(i)));
    const std::time_t base = 1767225600; // 2026-01-01
    // ORV_BENCH_LOG: a smaller log, for a quick look.
    const int64_t total =
        std::getenv("ORV_BENCH_LOG") ? std::atoll(std::getenv("ORV_BENCH_LOG")) : 1000000;
    const int64_t batch = 100000;
    static const char *users[] = {"alice", "bob", "carol", "dave", "erin"};
    for (int64_t done = 0; done < total;) {
        std::vector<LogRecord> entries;
        entries.reserve(batch);
        for (int64_t i = 0; i < batch && done < total; ++i, ++done) {
            LogRecord e;
            e.deviceId = ids[static_cast<size_t>(done * 7919) % ids.size()];
            e.eventTime = s->store->localTime(base + done * 30);
            e.eventType = 1 + done % 9;
            e.userName = users[done % 5];
            if (e.eventType >= 5)
                e.fileName = "/media/user/STICK/docs/file" + std::to_string(done % 5000) + ".txt";
            entries.push_back(std::move(e));
        }
        s->store->addLogRecords(entries);
    }
    std::cerr << "seeded " << total << " log entries in "
              << std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() -
                                                                  started)
                     .count()
              << " s" << std::endl;
    s->start();
}

// Function-local statics: built on first use, removed (folder and socket) at exit.
Service &logService()
{
    static Service service("log");
    static const bool seeded = (seedLog(&service), true);
    (void)seeded;
    return service;
}

const char *orders[] = {"", "ORDER:dl.event_time ASC",
                        "ORDER:d.description DESC, dl.product_name DESC, dl.vendor_name DESC"};

void BM_LogWindow(benchmark::State &state)
{
    Service &service = logService();
    const std::string request =
        "GET:LOG:FILTER:" + std::to_string(state.range(1)) + ":35:" + orders[state.range(0)];
    // The first window of an order walks its index once; that cost is measured apart below.
    askService(service.path, request);
    for (auto _ : state) {
        const std::string reply = askService(service.path, request);
        if (std::count(reply.begin(), reply.end(), '\n') != 34)
            state.SkipWithError(("short window: " + reply.substr(0, 100)).c_str());
    }
}
BENCHMARK(BM_LogWindow)
    ->ArgNames({"order", "offset"})
    ->ArgsProduct({{0, 1, 2}, {0, 500000, 999965}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The first window after another process changed the log: the position index of that
// order is rebuilt by one walk of its index.
void BM_LogWindowAfterExternalChange(benchmark::State &state)
{
    Service &service = logService();
    const std::string request = std::string("GET:LOG:FILTER:500000:35:") + orders[state.range(0)];
    ServiceStore other(service.dbPath);
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Another connection commits, as the companion command would.
        other.setSetting("bench", {3, std::to_string(++n)});
        state.ResumeTiming();
        const std::string reply = askService(service.path, request);
        if (std::count(reply.begin(), reply.end(), '\n') != 34)
            state.SkipWithError(("short window: " + reply.substr(0, 100)).c_str());
    }
}
BENCHMARK(BM_LogWindowAfterExternalChange)
    ->ArgName("order")
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

// The same first window once the service has warmed its orders again in the background,
// as orv-service does after a drop: the request finds its order set up.
void BM_LogWindowAfterWarmUp(benchmark::State &state)
{
    Service &service = logService();
    const std::string request = std::string("GET:LOG:FILTER:500000:35:") + orders[state.range(0)];
    ServiceStore other(service.dbPath);
    service.store->startWarming();
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        other.setSetting("bench", {3, std::to_string(++n)});
        service.store->fileTracing(); // the service notices the other writer
        if (!service.store->waitUntilWarm(60000))
            state.SkipWithError("the orders did not warm up");
        state.ResumeTiming();
        const std::string reply = askService(service.path, request);
        if (std::count(reply.begin(), reply.end(), '\n') != 34)
            state.SkipWithError(("short window: " + reply.substr(0, 100)).c_str());
    }
    service.store->stopWarming();
}
BENCHMARK(BM_LogWindowAfterWarmUp)
    ->ArgName("order")
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

Service &listService()
{
    static Service service("list");
    static const bool filled = [] {
        for (int i = 0; i < 10000; ++i)
            service.store->addDevice(device(i));
        service.start();
        return true;
    }();
    (void)filled;
    return service;
}

void BM_ListAll(benchmark::State &state)
{
    Service &service = listService();
    for (auto _ : state) {
        const std::string reply = askService(service.path, "GET:LISTALL");
        if (std::count(reply.begin(), reply.end(), '\n') != 9999)
            state.SkipWithError("short list");
    }
}
BENCHMARK(BM_ListAll)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The same without the socket: the service's own share.
void BM_ListAllHandler(benchmark::State &state)
{
    Service &service = listService();
    for (auto _ : state)
        benchmark::DoNotOptimize(service.handler->handle("GET:LISTALL").size());
}
BENCHMARK(BM_ListAllHandler)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

// One "GET:SETTING", with none or 64 other clients connected that never say a word (half of
// them half a request): each is read without holding up anyone else.
void BM_GetSettingBesideSilentClients(benchmark::State &state)
{
    static Service service("conn");
    static bool started = false;
    if (!started) {
        service.store->setSetting("language", {10, "de"});
        service.start();
        started = true;
    }
    std::vector<int> silent;
    for (int i = 0; i < state.range(0); ++i) {
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, service.path.c_str());
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        if (connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0) {
            state.SkipWithError("cannot connect");
            return;
        }
        if (i % 2)
            (void)!send(fd, "GET:SETT", 8, MSG_NOSIGNAL);
        silent.push_back(fd);
    }
    for (auto _ : state) {
        const std::string reply = askService(service.path, "GET:SETTING:language");
        if (reply != "10:de")
            state.SkipWithError("wrong reply");
    }
    for (const int fd : silent)
        close(fd);
}
BENCHMARK(BM_GetSettingBesideSilentClients)
    ->Arg(0)
    ->Arg(64)
    ->ArgName("silent")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
