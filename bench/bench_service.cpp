// orv-service through its socket, as the applications use it.
// Targets: a "GET:LOG:FILTER:" window of 35 out of 1,000,000 log entries, for every order
// the logs page sends (each column both ways), with and without each of its time ranges, at
// the first, middle and last window: median under 5 ms and worst under 20 ms per case (the
// same SQL straight in SQLite beside it, for comparison); the first window of an order once
// the orders have warmed up after a drop under 20 ms; the opening of an export of the
// million entries, in any order and time range, well under the applications' 1000 ms; a
// prune of most of the million entries (to 20 MB) set off by one entry added, removing at
// least as many entries a second as a clear of them (answered at once) does, with every
// other request meanwhile answered well under 1000 ms and the -wal within 16 MB, also while
// exports are opened meanwhile; a device with over 100,000 entries described anew holding no
// request past 250 ms; "GET:LISTALL" with 10,000 devices under 30 ms; one
// "GET:SETTING" while 64 clients hold their connections open without a word: under 5 ms,
// and under twice the time without them.
#include "LogOrder.h"
#include "RequestHandler.h"
#include "ServiceServer.h"
#include "ServiceStore.h"
#include "SqliteDatabase.h"

#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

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

// A running service over a database of its own, removed at exit; a copy of another one's
// when given, with the store's options.
class Service
{
public:
    explicit Service(const std::string &tag, const std::string &copyOf = std::string(),
                     const ServiceStore::Options &storeOptions = ServiceStore::Options())
    {
        char pattern[] = "/tmp/orv-bench-XXXXXX";
        m_dir = mkdtemp(pattern);
        dbPath = m_dir + "/service.db";
        if (!copyOf.empty()) {
            SqliteDatabase(copyOf).exec("PRAGMA wal_checkpoint(TRUNCATE)");
            std::filesystem::copy_file(copyOf, dbPath);
        }
        store = std::make_unique<ServiceStore>(dbPath, storeOptions);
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

// ORV_BENCH_LOG: a smaller log than 1,000,000, for a quick look.
int64_t logSize()
{
    return std::getenv("ORV_BENCH_LOG") ? std::atoll(std::getenv("ORV_BENCH_LOG")) : 1000000;
}

// The moment the benchmark's log ends and its time ranges are counted from.
const std::time_t LogEnd = std::time(nullptr);

// A few devices, as on one desk, so every order has long runs of equal values; entries 30 s
// apart up to now: the last day holds 2,880 of them, the last month about 89,000.
void seedLog(Service *s)
{
    const auto started = std::chrono::steady_clock::now();
    std::vector<int64_t> ids;
    for (int i = 0; i < 8; ++i)
        ids.push_back(s->store->addDevice(device(i)));
    const int64_t total = logSize();
    const int64_t batch = 100000;
    static const char *users[] = {"alice", "bob", "carol", "dave", "erin"};
    for (int64_t done = 0; done < total;) {
        std::vector<LogRecord> entries;
        entries.reserve(batch);
        for (int64_t i = 0; i < batch && done < total; ++i, ++done) {
            LogRecord e;
            e.deviceId = ids[static_cast<size_t>(done * 7919) % ids.size()];
            e.eventTime = s->store->localTime(LogEnd - (total - 1 - done) * 30);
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

// The time ranges of the logs page, as it writes them: none, then since a day, three days,
// a week and a calendar month before now.
const char *const RangeNames[] = {"all", "day", "3days", "week", "month"};

std::string rangeStart(int range)
{
    std::tm parts = {};
    localtime_r(&LogEnd, &parts);
    if (range == 4) {
        // The same day of the month before, or its last day when that month is shorter.
        const int day = parts.tm_mday;
        parts.tm_mday = 1;
        parts.tm_mon -= 1;
        parts.tm_isdst = -1;
        std::mktime(&parts);
        std::tm probe = parts;
        probe.tm_mon += 1;
        probe.tm_mday = 0;
        probe.tm_isdst = -1;
        std::mktime(&probe);
        parts.tm_mday = std::min(day, probe.tm_mday);
    } else {
        parts.tm_mday -= range == 1 ? 1 : range == 2 ? 3 : 7;
    }
    parts.tm_isdst = -1;
    const std::time_t since = std::mktime(&parts);
    std::tm local = {};
    localtime_r(&since, &local);
    char text[32];
    std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// One case: an order and direction, a time range and where in the matching entries.
struct WindowCase
{
    LogOrder::Kind kind;
    bool descending;
    int range; // index into RangeNames
    int at;    // 0 the first window, 1 the middle, 2 the last
};

const char *const AtNames[] = {"first", "middle", "last"};

std::string caseName(const WindowCase &c)
{
    const LogOrder &order = LogOrder::get(c.kind);
    std::string name = order.columns().front().name;
    return name + (c.descending ? " DESC" : " ASC") + "/" + RangeNames[c.range] + "/" +
           AtNames[c.at];
}

// Medians and worst times per case, for the summary at the end.
struct CaseTimes
{
    double median = 0;
    double worst = 0;
};
std::map<std::string, CaseTimes> socketTimes;
std::map<std::string, CaseTimes> sqliteTimes;

int64_t matchingEntries(Service &service, int range)
{
    const std::string reply =
        askService(service.path,
                   range == 0 ? std::string("GET:LOG:COUNT:*")
                              : "GET:LOG:COUNT:WHERE:dl.event_time >= '" + rangeStart(range) + "'");
    return std::atoll(reply.c_str());
}

int64_t caseOffset(const WindowCase &c, int64_t matching)
{
    if (c.at == 0)
        return 0;
    if (c.at == 1)
        return matching / 2;
    return std::max<int64_t>(0, matching - 35);
}

void recordTimes(benchmark::State &state, std::vector<double> times, CaseTimes *into)
{
    if (times.empty())
        return;
    std::sort(times.begin(), times.end());
    into->median = times[times.size() / 2];
    into->worst = times.back();
    state.counters["median_ms"] = into->median;
    state.counters["worst_ms"] = into->worst;
}

// A window of 35 as the logs page asks for it, through the service's socket. Every request
// is timed, the first of each case included: nothing is set up for a case beforehand.
void logWindowThroughSocket(benchmark::State &state, WindowCase c)
{
    Service &service = logService();
    // As orv-service does after its start: every order warmed up in the background.
    static const bool warm = [&service] {
        service.store->startWarming();
        const bool done = service.store->waitUntilWarm(600000);
        service.store->stopWarming();
        return done;
    }();
    if (!warm) {
        state.SkipWithError("the orders did not warm up");
        return;
    }
    const int64_t matching = matchingEntries(service, c.range);
    const int64_t offset = caseOffset(c, matching);
    std::string request = "GET:LOG:FILTER:" + std::to_string(offset) + ":35:";
    if (c.range != 0)
        request += "WHERE:dl.event_time >= '" + rangeStart(c.range) + "':";
    request += "ORDER:" + LogOrder::get(c.kind).orderText(c.descending);
    const int64_t lines = std::min<int64_t>(35, matching - offset);
    std::vector<double> times;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        const std::string reply = askService(service.path, request);
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
                .count());
        if (std::count(reply.begin(), reply.end(), '\n') + 1 != lines)
            state.SkipWithError(("short window: " + reply.substr(0, 100)).c_str());
    }
    state.counters["offset"] = double(offset);
    recordTimes(state, times, &socketTimes[caseName(c)]);
}

// The same window straight from SQLite, by the SQL the texts read as (LIMIT and OFFSET),
// on a connection of its own to the same file.
void logWindowInSqlite(benchmark::State &state, WindowCase c)
{
    Service &service = logService();
    static SqliteDatabase db(service.dbPath);
    static const bool configured = (db.exec("PRAGMA cache_size = -65536"), true);
    (void)configured;
    const int64_t matching = matchingEntries(service, c.range);
    const int64_t offset = caseOffset(c, matching);
    std::string sql =
        "SELECT id, device_id, event_time, event_type, device_type, device_right, vendor_id, "
        "product_id, serial_number, vendor_name, product_name, fallback_description, "
        "device_description, device_user_description, user_name, file_name, file_type FROM dl ";
    if (c.range != 0)
        sql += "WHERE event_time >= ?1 ";
    sql += "ORDER BY " + LogOrder::get(c.kind).orderByClause(c.descending) + " LIMIT 35 OFFSET ?2";
    const int64_t lines = std::min<int64_t>(35, matching - offset);
    std::vector<double> times;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        auto &select = db.statement(sql);
        if (c.range != 0)
            select.bindText(1, rangeStart(c.range));
        select.bind(2, offset);
        int64_t rows = 0;
        while (select.step())
            ++rows;
        select.reset();
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
                .count());
        if (rows != lines)
            state.SkipWithError("short window");
    }
    state.counters["offset"] = double(offset);
    recordTimes(state, times, &sqliteTimes[caseName(c)]);
}

// Every order the logs page can send, each column both ways, with and without each time
// range, at the first, middle and last window. ORV_BENCH_WINDOW_ROUNDS: requests per case
// through the socket (21 unless set); SQLite gets 3, its OFFSET walks being slow.
void registerWindowCases()
{
    const char *rounds = std::getenv("ORV_BENCH_WINDOW_ROUNDS");
    const int socketRounds = rounds ? std::max(1, std::atoi(rounds)) : 21;
    for (int kind = 0; kind < LogOrder::KindCount; ++kind)
        for (const bool descending : {true, false})
            for (int range = 0; range < 5; ++range)
                for (int at = 0; at < 3; ++at) {
                    const WindowCase c{static_cast<LogOrder::Kind>(kind), descending, range, at};
                    benchmark::RegisterBenchmark(("LogWindow/socket/" + caseName(c)).c_str(),
                                                 logWindowThroughSocket, c)
                        ->Iterations(socketRounds)
                        ->Unit(benchmark::kMillisecond)
                        ->UseRealTime();
                    benchmark::RegisterBenchmark(("LogWindow/sqlite/" + caseName(c)).c_str(),
                                                 logWindowInSqlite, c)
                        ->Iterations(3)
                        ->Unit(benchmark::kMillisecond)
                        ->UseRealTime();
                }
}

// Per order and direction, the worst case of each time range over its three windows:
// "median/worst" in ms, through the socket and straight in SQLite.
void printWindowSummary()
{
    if (socketTimes.empty() && sqliteTimes.empty())
        return;
    std::printf("\nWindows of 35, median/worst ms over the first, middle and last window\n");
    std::printf("%-32s", "order");
    for (const char *range : RangeNames)
        std::printf(" %14s", range);
    std::printf("\n");
    for (int kind = 0; kind < LogOrder::KindCount; ++kind)
        for (const bool descending : {true, false}) {
            for (const auto *times : {&socketTimes, &sqliteTimes}) {
                std::string cells;
                bool any = false;
                for (int range = 0; range < 5; ++range) {
                    CaseTimes worst;
                    bool found = false;
                    for (int at = 0; at < 3; ++at) {
                        const auto each = times->find(
                            caseName({static_cast<LogOrder::Kind>(kind), descending, range, at}));
                        if (each == times->end())
                            continue;
                        found = true;
                        worst.median = std::max(worst.median, each->second.median);
                        worst.worst = std::max(worst.worst, each->second.worst);
                    }
                    char cell[48] = "-";
                    if (found)
                        std::snprintf(cell, sizeof(cell), "%.2f/%.2f", worst.median, worst.worst);
                    char column[64];
                    std::snprintf(column, sizeof(column), " %14s", cell);
                    cells += column;
                    any = any || found;
                }
                if (!any)
                    continue;
                std::string label = caseName({static_cast<LogOrder::Kind>(kind), descending, 0, 0});
                label = label.substr(0, label.find('/')) +
                        (times == &socketTimes ? " socket" : " sqlite");
                std::printf("%-32s%s\n", label.c_str(), cells.c_str());
            }
        }
}

// The first window after another process changed the log: the position index of that
// order is rebuilt by one walk of its index.
void BM_LogWindowAfterExternalChange(benchmark::State &state)
{
    Service &service = logService();
    const std::string request =
        "GET:LOG:FILTER:" + std::to_string(logSize() / 2) + ":35:" + orders[state.range(0)];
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
    const std::string request =
        "GET:LOG:FILTER:" + std::to_string(logSize() / 2) + ":35:" + orders[state.range(0)];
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

// The opening of an export of the million entries through the socket: the service reads
// the ids of every matching entry at once (then closes it again).
void BM_LogExportOpen(benchmark::State &state)
{
    Service &service = logService();
    std::string request = "GET:LOG:EXPORT:OPEN:";
    if (state.range(1) != 0)
        request += "WHERE:dl.event_time >= '" + rangeStart(int(state.range(1))) + "':";
    request += orders[state.range(0)];
    int64_t count = 0;
    for (auto _ : state) {
        const std::string reply = askService(service.path, request);
        const size_t colon = reply.find(':');
        if (colon == std::string::npos) {
            state.SkipWithError(("not opened: " + reply).c_str());
            return;
        }
        count = std::atoll(reply.c_str() + colon + 1);
        state.PauseTiming();
        askService(service.path, "GET:LOG:EXPORT:CLOSE:" + reply.substr(0, colon));
        state.ResumeTiming();
    }
    state.counters["entries"] = double(count);
}
BENCHMARK(BM_LogExportOpen)
    ->ArgNames({"order", "range"})
    ->ArgsProduct({{0, 1, 2}, {0, 4}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

// A client asking for the count over and over, as the applications might while the service
// works through a large change, until finished() says the work is done (after started):
// every wait, the largest -wal seen and when it was done.
struct Asked
{
    std::vector<double> waits;
    int64_t largestWal = 0;
    double doneAfter = 0;

    void report(benchmark::State &state) const
    {
        std::vector<double> sorted = waits;
        std::sort(sorted.begin(), sorted.end());
        state.counters["requests"] = double(sorted.size());
        state.counters["p99_wait_ms"] = sorted[size_t(double(sorted.size() - 1) * 0.99)];
        state.counters["worst_wait_ms"] = sorted.back();
        state.counters["wal_MB"] = double(largestWal) / (1024.0 * 1024.0);
        state.counters["done_s"] = doneAfter;
    }
};

Asked askUntil(Service &service, std::chrono::steady_clock::time_point started,
               const std::function<bool(int64_t count)> &finished)
{
    Asked asked;
    for (;;) {
        const auto sent = std::chrono::steady_clock::now();
        const int64_t count = std::atoll(askService(service.path, "GET:LOG:COUNT:*").c_str());
        const auto now = std::chrono::steady_clock::now();
        asked.waits.push_back(std::chrono::duration<double, std::milli>(now - sent).count());
        std::error_code error;
        const auto wal = std::filesystem::file_size(service.dbPath + "-wal", error);
        asked.largestWal = std::max<int64_t>(asked.largestWal, error ? 0 : int64_t(wal));
        if (finished(count)) {
            asked.doneAfter = std::chrono::duration<double>(now - started).count();
            return asked;
        }
    }
}

// orv-service's store on a copy of the million-entry log, as it runs after its start:
// pruning and the removal of cleared entries in the background, every order warmed.
std::unique_ptr<Service> copyOfTheLog(const std::string &tag)
{
    ServiceStore::Options options;
    options.pruneInBackground = true;
    auto copy = std::make_unique<Service>(tag, logService().dbPath, options);
    copy->store->startWarming();
    if (!copy->store->waitUntilWarm(600000))
        std::cerr << "the copy's orders did not warm up" << std::endl;
    copy->start();
    return copy;
}

// A prune of most of the million entries, as orv-service runs it, on a copy of the log: the
// log limited to 20 MB, then one entry added (a device plugged). Meanwhile a client asks
// for the count over and over until the log is within its limit; with exporting, an export
// of the whole log is also opened every 3 s (and closed again), as a user exporting
// meanwhile does: each opening reads the ids of a million entries, a read the -wal cannot
// start over behind. Reported: how long the entry's own change took, the seconds until the
// prune was done and the entries removed a second, the longest and 99th-percentile wait of
// the client's requests, and the largest -wal seen (by the client and the exports).
void BM_LogPruneMostOfTheLog(benchmark::State &state)
{
    const bool exporting = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<Service> copy = copyOfTheLog("prune");
        copy->store->setSetting("prune_type", {3, "1"});
        copy->store->setSetting("prune_value", {3, "20"});
        const int64_t before = copy->store->logCount(LogFilter());
        const int64_t deviceId = copy->store->devices().front().id;
        SqliteDatabase watch(copy->dbPath);
        state.ResumeTiming();

        std::atomic<bool> added{false};
        std::atomic<bool> done{false};
        Asked asked;
        int exports = 0;
        int64_t exportWal = 0;
        const auto started = std::chrono::steady_clock::now();
        std::thread exporter([&] {
            while (exporting && !done) {
                const std::string reply = askService(copy->path, "GET:LOG:EXPORT:OPEN:");
                const size_t colon = reply.find(':');
                if (colon != std::string::npos) {
                    ++exports;
                    askService(copy->path, "GET:LOG:EXPORT:CLOSE:" + reply.substr(0, colon));
                }
                for (int i = 0; i < 300 && !done; ++i) {
                    std::error_code error;
                    const auto wal = std::filesystem::file_size(copy->dbPath + "-wal", error);
                    exportWal = std::max<int64_t>(exportWal, error ? 0 : int64_t(wal));
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
            }
        });
        std::thread client([&] {
            // Done once the log is within its 20 MB.
            asked = askUntil(*copy, started, [&](int64_t) {
                auto &bytes =
                    watch.statement("SELECT value FROM service_state WHERE name = 'log_bytes'");
                const bool within = bytes.step() && bytes.int64(0) <= 20 * 1024 * 1024;
                bytes.reset();
                return added && within;
            });
        });
        LogRecord entry;
        entry.deviceId = deviceId;
        entry.eventType = 1;
        copy->store->addLogRecord(entry);
        state.counters["add_ms"] =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
                .count();
        added = true;
        client.join();
        done = true;
        exporter.join();
        state.counters["removed"] = double(before + 1 - copy->store->logCount(LogFilter()));
        asked.largestWal = std::max(asked.largestWal, exportWal);
        asked.report(state);
        state.counters["removed_per_s"] = state.counters["removed"] / asked.doneAfter;
        if (exporting)
            state.counters["exports"] = exports;
    }
}
BENCHMARK(BM_LogPruneMostOfTheLog)
    ->ArgName("exporting")
    ->DenseRange(0, 1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// "GET:CLEARLOG" of the million entries on a copy of the log: the time of its reply, then
// the client's waits until the cleared entries have left the table (in the background).
void BM_LogClear(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<Service> copy = copyOfTheLog("clear");
        SqliteDatabase watch(copy->dbPath);
        state.ResumeTiming();
        const auto started = std::chrono::steady_clock::now();
        const std::string reply = askService(copy->path, "GET:CLEARLOG");
        state.counters["clear_ms"] =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
                .count();
        if (reply != "OK") {
            state.SkipWithError(("not cleared: " + reply).c_str());
            return;
        }
        // The entries go in id order, the oldest first: the moment the same share of the log
        // as the prune above removes (the rest goes quicker, its indexes being small by then)
        // is when the lowest id left passes it.
        const int64_t share = logSize() * 866019 / 1000000;
        double shareAfter = 0;
        const Asked asked = askUntil(*copy, started, [&](int64_t count) {
            if (shareAfter == 0) {
                auto &lowest = watch.statement("SELECT min(id) FROM dl");
                if (lowest.step() && (lowest.int64(0) > share || lowest.int64(0) == 0))
                    shareAfter =
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - started)
                            .count();
                lowest.reset();
            }
            auto &left = watch.statement(
                "SELECT value FROM service_state WHERE name = 'log_cleared_through'");
            const bool done = !left.step() || left.int64(0) == 0;
            left.reset();
            return count == 0 && done;
        });
        asked.report(state);
        state.counters["removed_per_s"] = double(logSize()) / asked.doneAfter;
        state.counters["prunes_share_per_s"] = double(share) / shareAfter;
    }
}
BENCHMARK(BM_LogClear)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// A device of the million-entry log (one of 8: some 125,000 entries) described anew through
// the socket, as the Devices page does. Meanwhile a client asks what the pages ask (the
// count, the newest window, a window in the description order, the device list) until every
// entry of the device shows the new description. Reported: the reply's time, the client's
// waits, when the entries had all followed, the largest -wal seen.
void BM_LogDescribeDeviceAnew(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<Service> copy = copyOfTheLog("describe");
        const int64_t deviceId = copy->store->devices().front().id;
        SqliteDatabase watch(copy->dbPath);
        auto &count = watch.statement("SELECT count(*) FROM dl WHERE device_id = ?1");
        count.bind(1, deviceId);
        count.step();
        const int64_t entries = count.int64(0);
        count.reset();
        state.ResumeTiming();

        std::atomic<bool> answered{false};
        Asked asked;
        const auto started = std::chrono::steady_clock::now();
        std::thread client([&] {
            const std::string requests[] = {"GET:LOG:COUNT:*", "GET:LOG:FILTER:0:35:",
                                            "GET:LOG:FILTER:500000:35:ORDER:d.user_description ASC",
                                            "GET:LISTALL"};
            size_t next = 0;
            for (;;) {
                const auto sent = std::chrono::steady_clock::now();
                askService(copy->path, requests[next++ % 4]);
                const auto now = std::chrono::steady_clock::now();
                asked.waits.push_back(
                    std::chrono::duration<double, std::milli>(now - sent).count());
                std::error_code error;
                const auto wal = std::filesystem::file_size(copy->dbPath + "-wal", error);
                asked.largestWal = std::max<int64_t>(asked.largestWal, error ? 0 : int64_t(wal));
                if (!answered || next % 16)
                    continue;
                auto &left = watch.statement("SELECT count(*) FROM dl WHERE device_id = ?1 AND "
                                             "device_user_description <> 'renamed stick'");
                left.bind(1, deviceId);
                left.step();
                const bool all = left.int64(0) == 0;
                left.reset();
                if (all) {
                    asked.doneAfter = std::chrono::duration<double>(now - started).count();
                    return;
                }
            }
        });
        const std::string reply = askService(
            copy->path, "PUT:DESCRIPTION:" + std::to_string(deviceId) + ":renamed stick");
        state.counters["reply_ms"] =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
                .count();
        answered = true;
        client.join();
        if (reply != "OK") {
            state.SkipWithError(("not described: " + reply).c_str());
            return;
        }
        state.counters["entries"] = double(entries);
        asked.report(state);
    }
}
BENCHMARK(BM_LogDescribeDeviceAnew)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

long residentKilobytes()
{
    std::FILE *status = std::fopen("/proc/self/status", "r");
    long kilobytes = 0;
    char line[256];
    while (status && std::fgets(line, sizeof(line), status))
        if (std::sscanf(line, "VmRSS: %ld kB", &kilobytes) == 1)
            break;
    if (status)
        std::fclose(status);
    return kilobytes;
}

// What orv-service does at its start on the million-entry log: open the database, count the
// log (the time order, before it listens), then warm every other order in the background.
// Reported: the seconds to the count and to warm, and the memory the store took meanwhile.
void BM_LogStartUp(benchmark::State &state)
{
    Service &service = logService();
    for (auto _ : state) {
        const long before = residentKilobytes();
        const auto started = std::chrono::steady_clock::now();
        ServiceStore store(service.dbPath);
        const int64_t entries = store.logCount(LogFilter());
        const auto counted = std::chrono::steady_clock::now();
        store.startWarming();
        if (!store.waitUntilWarm(600000))
            state.SkipWithError("the orders did not warm up");
        const auto warm = std::chrono::steady_clock::now();
        const long warmKilobytes = residentKilobytes();
        // One window of every order with each time range, as a user clicking through them.
        for (int kind = 0; kind < LogOrder::KindCount; ++kind)
            for (int range = 0; range < 5; ++range) {
                LogFilter filter;
                filter.order = static_cast<LogOrder::Kind>(kind);
                if (range != 0)
                    filter.since = rangeStart(range);
                store.logWindow(filter, store.logCount(filter) / 2, 35);
            }
        state.counters["entries"] = double(entries);
        state.counters["count_s"] = std::chrono::duration<double>(counted - started).count();
        state.counters["warm_s"] = std::chrono::duration<double>(warm - started).count();
        state.counters["warm_MB"] = double(warmKilobytes - before) / 1024.0;
        state.counters["store_MB"] = double(residentKilobytes() - before) / 1024.0;
        store.stopWarming();
    }
}
BENCHMARK(BM_LogStartUp)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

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

int main(int argc, char **argv)
{
    registerWindowCases();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printWindowSummary();
    return 0;
}
