// The service's socket under load, beside the server of c21ac8f (built from that commit at
// configure time under the name BaselineServiceServer; without it only today's runs).
// Clients and service share two cores: the process pins itself to two of those it may use.
// Each client connects, sends "GET:SETTING:language", ends its input and reads to the close,
// as the applications do, giving up after their 1,000 ms.
// Targets: requests per second and the 99th percentile at 1, 8 and 64 clients at least
// those of c21ac8f; beside 2,000 idle connections (more than the service holds: newcomers
// take the place of the idlest), every request answered, the 99th percentile under 5 ms.
#include "RequestHandler.h"
#include "ServiceServer.h"
#include "ServiceStore.h"
#ifdef ORV_BASELINE_SERVER
#include "BaselineServiceServer.h"
#endif

#include <benchmark/benchmark.h>

#include <poll.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const char Request[] = "GET:SETTING:language";
const char Reply[] = "10:de";
const int ClientWaitMs = 1000;

sockaddr_un addressOf(const std::string &path)
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    return address;
}

// One exchange as the applications make it; false when it failed or took longer than they
// wait.
bool exchange(const sockaddr_un &address)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const timeval wait = {ClientWaitMs / 1000, (ClientWaitMs % 1000) * 1000};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof(wait)); // connect, too
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
    std::string reply;
    bool ok = connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0 &&
              send(fd, Request, sizeof(Request) - 1, MSG_NOSIGNAL) ==
                  static_cast<ssize_t>(sizeof(Request) - 1) &&
              shutdown(fd, SHUT_WR) == 0;
    char buffer[256];
    while (ok) {
        const ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
        if (n == 0)
            break;
        if (n < 0)
            ok = false;
        else
            reply.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return ok && reply == Reply;
}

// A store with the setting, its handler and a server of either kind on a path of its own.
class Service
{
public:
    template <class Server> static std::unique_ptr<Service> make(const std::string &tag)
    {
        auto service = std::unique_ptr<Service>(new Service(tag));
        typename Server::Options options;
        options.path = service->path;
        options.log = [](const std::string &) {}; // dropped idle clients are expected
        RequestHandler *handler = service->m_handler.get();
        auto server = std::make_shared<Server>(
            [handler](const std::string &request) { return handler->handle(request); }, options);
        std::string error;
        if (!server->start(&error)) {
            std::cerr << error << std::endl;
            std::abort();
        }
        service->m_stop = [server] { server->stop(); };
        return service;
    }

    ~Service()
    {
        m_stop();
        m_handler.reset();
        m_store.reset();
        std::filesystem::remove_all(m_dir);
    }

    std::string path;

private:
    explicit Service(const std::string &tag)
    {
        char pattern[] = "/tmp/orv-bench-server-XXXXXX";
        m_dir = mkdtemp(pattern);
        m_store = std::make_unique<ServiceStore>(m_dir + "/service.db");
        m_store->setSetting("language", {10, "de"});
        m_handler = std::make_unique<RequestHandler>(*m_store);
        path = "/tmp/orv-bench-" + tag + "-" + std::to_string(getpid());
    }

    std::string m_dir;
    std::unique_ptr<ServiceStore> m_store;
    std::unique_ptr<RequestHandler> m_handler;
    std::function<void()> m_stop;
};

enum Kind
{
    Today,
    Baseline
};

Service &service(Kind kind)
{
    static std::unique_ptr<Service> today;
    if (kind == Today) {
        if (!today)
            today = Service::make<ServiceServer>("today");
        return *today;
    }
#ifdef ORV_BASELINE_SERVER
    static std::unique_ptr<Service> baseline;
    if (!baseline)
        baseline = Service::make<BaselineServiceServer>("c21ac8f");
    return *baseline;
#else
    std::abort();
#endif
}

// Connections that say nothing, kept up to their number before each round (the service
// drops some to make room, and gives up on the rest after 5 s).
class IdleClients
{
public:
    IdleClients() = default;
    IdleClients(const IdleClients &) = delete;
    IdleClients &operator=(const IdleClients &) = delete;

    void topUp(const std::string &path, size_t count)
    {
        const sockaddr_un address = addressOf(path);
        std::vector<int> kept;
        for (const int fd : m_fds) {
            char byte;
            const ssize_t n = recv(fd, &byte, 1, MSG_DONTWAIT);
            if (n < 0 && errno == EAGAIN)
                kept.push_back(fd);
            else
                close(fd);
        }
        m_fds.swap(kept);
        while (m_fds.size() < count) {
            const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0) {
                close(fd); // the listen queue is full: what the service holds is all there is
                break;
            }
            m_fds.push_back(fd);
        }
    }

    size_t size() const { return m_fds.size(); }

    ~IdleClients()
    {
        for (const int fd : m_fds)
            close(fd);
    }

private:
    std::vector<int> m_fds;
};

struct Round
{
    size_t answered = 0;
    size_t failed = 0;
    double seconds = 0;
    std::vector<float> latencyMs; // failures count as the whole wait
};

// clients threads, each making exchanges until together they made total, or time ran out.
Round runClients(const std::string &path, int clients, size_t total, double maxSeconds)
{
    const sockaddr_un address = addressOf(path);
    std::atomic<size_t> next{0};
    std::atomic<size_t> failed{0};
    std::vector<std::vector<float>> latencies(static_cast<size_t>(clients));
    const Clock::time_point start = Clock::now();
    const Clock::time_point end = start + std::chrono::duration_cast<Clock::duration>(
                                              std::chrono::duration<double>(maxSeconds));
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&, c] {
            while (next++ < total && Clock::now() < end) {
                const Clock::time_point before = Clock::now();
                const bool ok = exchange(address);
                const std::chrono::duration<float, std::milli> took = Clock::now() - before;
                latencies[static_cast<size_t>(c)].push_back(
                    ok ? took.count() : std::max<float>(took.count(), ClientWaitMs));
                if (!ok)
                    ++failed;
            }
        });
    for (std::thread &thread : threads)
        thread.join();
    Round round;
    round.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    for (const auto &own : latencies)
        round.latencyMs.insert(round.latencyMs.end(), own.begin(), own.end());
    round.failed = failed;
    round.answered = round.latencyMs.size() - round.failed;
    return round;
}

double percentile(std::vector<float> values, double p)
{
    if (values.empty())
        return 0;
    const size_t at = std::min(values.size() - 1, static_cast<size_t>(p * values.size()));
    std::nth_element(values.begin(), values.begin() + static_cast<long>(at), values.end());
    return values[at];
}

struct Side
{
    explicit Side(Kind kind) : kind(kind) {}
    const Kind kind;
    Round total;
    IdleClients idle;
};

std::vector<Kind> kinds()
{
#ifdef ORV_BASELINE_SERVER
    return {Baseline, Today};
#else
    return {Today};
#endif
}

const char *nameOf(Kind kind)
{
    return kind == Today ? "today" : "c21ac8f";
}

// Both servers take turns, a chunk of requests each, so that whatever else the machine does
// weighs on both alike. Beside idle clients, 2,000 idle connections are opened (as far as
// the listen queue takes them) before each chunk, and the service has taken them all from
// its queue (a request after them is answered) before the chunk is timed.
void compare(benchmark::State &state, int clients, int turns, size_t perTurn, double maxSeconds,
             bool besideIdle)
{
    std::vector<std::unique_ptr<Side>> sides;
    for (const Kind kind : kinds())
        sides.push_back(std::make_unique<Side>(kind));
    double seconds = 0;
    for (auto _ : state) {
        for (int turn = 0; turn < turns; ++turn) {
            for (auto &side : sides) {
                const std::string &path = service(side->kind).path;
                if (besideIdle) {
                    side->idle.topUp(path, 2000);
                    exchange(addressOf(path));
                }
                const Round round = runClients(path, clients, perTurn, maxSeconds);
                side->total.answered += round.answered;
                side->total.failed += round.failed;
                side->total.seconds += round.seconds;
                side->total.latencyMs.insert(side->total.latencyMs.end(), round.latencyMs.begin(),
                                             round.latencyMs.end());
                seconds += round.seconds;
            }
        }
    }
    state.SetIterationTime(seconds);
    for (const auto &side : sides) {
        const std::string name = nameOf(side->kind);
        const double rate = side->total.answered / side->total.seconds;
        state.counters[name + " req/s"] = rate;
        state.counters[name + " p99 ms"] = percentile(side->total.latencyMs, 0.99);
        state.counters[name + " failed"] = static_cast<double>(side->total.failed);
        if (besideIdle)
            state.counters[name + " idle"] = static_cast<double>(side->idle.size());
    }
    if (sides.size() == 2)
        state.counters["rate today/c21ac8f"] =
            (sides[1]->total.answered / sides[1]->total.seconds) /
            (sides[0]->total.answered / sides[0]->total.seconds);
}

// 1, 8 and 64 clients; one run of both servers by turns.
void clientCounts(benchmark::internal::Benchmark *bench)
{
    bench->Arg(1)->Arg(8)->Arg(64)->ArgName("clients")->Iterations(1)->UseManualTime()->Unit(
        benchmark::kSecond);
}

void BM_Requests(benchmark::State &state)
{
    compare(state, static_cast<int>(state.range(0)), 10, 2000, 10.0, false);
}
BENCHMARK(BM_Requests)->Apply(clientCounts);

// Each chunk stays below the connections the service holds, so the idle ones it holds are
// there throughout (each newcomer takes the place of one).
void BM_RequestsBesideIdleClients(benchmark::State &state)
{
    compare(state, static_cast<int>(state.range(0)), 4, 500, 3.0, true);
}
BENCHMARK(BM_RequestsBesideIdleClients)->Apply(clientCounts);

// Clients and service on the same two cores, as on a small machine.
void pinToTwoCores()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0)
        return;
    cpu_set_t two;
    CPU_ZERO(&two);
    std::string which;
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &two);
            which += (taken++ ? "," : "") + std::to_string(cpu);
        }
    }
    if (sched_setaffinity(0, sizeof(two), &two) == 0)
        std::cerr << "bench_server: clients and service on CPUs " << which << "\n";
}

} // namespace

int main(int argc, char **argv)
{
    // 2,000 idle connections and 64 clients, besides what the service holds itself.
    rlimit limit = {};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    pinToTwoCores();
#ifndef ORV_BASELINE_SERVER
    std::cerr << "bench_server: c21ac8f's server was not available at configure time; today's "
                 "runs alone\n";
#endif
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
