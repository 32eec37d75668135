/*
 * Runs the simulated kernel's background work and its test controls. One Runtime holds all shared
 * state. Matching jobs go through queueMatching to a pool of threads created on demand, up to 64,
 * and termination jobs go through queueTermination to a single thread. Both pair workQueued with
 * workDone, so waitIdle can block until the pending count reaches zero. deadlineAfter scales
 * timeouts by timeScale, which is read once from ORV_IOKIT_TIME_SCALE unless it has been set.
 * Tests can drop matching wake-ups, make named allocations fail after a skip count, and read the
 * waits drivers requested. stopThreads joins every thread and resets the stop flags so work can
 * start again.
 */
#include "SimRuntime.h"

#include "KernelSim.h"
#include "OSBoolean.h"
#include "OSDictionary.h"
#include "OSString.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace iokitsim {
namespace detail {
namespace {

// Matching threads are made as needed: a driver's start may wait (up to 15 s for a service,
// 10 s for a switch), and other matching must go on meanwhile.
constexpr size_t kMaxMatchingThreads = 64;
// How often an idle matching thread looks at the queue without being woken.
constexpr std::chrono::milliseconds kIdleLook(100);

struct Runtime
{
    std::mutex registry;
    std::condition_variable registryChanged;

    std::mutex workMutex;
    std::condition_variable workCv;
    // Jobs queued but not yet finished, across both queues; waitIdle waits for it to reach zero.
    long pendingWork = 0;

    std::mutex poolMutex;
    std::condition_variable poolCv;
    std::deque<std::function<void()>> matchQueue;
    std::vector<std::thread> workers;
    // Counted under poolMutex while a matching thread waits for a job, and read by queueMatching
    // to decide whether to add a thread.
    size_t idleWorkers = 0;
    bool poolStopping = false;
    unsigned lostWakeups = 0; // tests: wake-ups to drop

    std::mutex termMutex;
    std::condition_variable termCv;
    std::deque<std::function<void()>> termQueue;
    std::thread termThread;
    bool termStopping = false;

    // A negative value means it has not yet been read from the environment.
    std::atomic<double> timeScale{-1.0};

    std::mutex waitsMutex;
    std::vector<uint64_t> requestedWaits;

    std::mutex failMutex;
    // skip is how many matching allocations succeed first; count is how many fail after that.
    struct Failure
    {
        unsigned skip;
        unsigned count;
    };
    std::map<std::string, Failure> failures;
    // Lets shouldFailAllocation return without locking when no failure is armed.
    std::atomic<bool> anyFailures{false};
};

Runtime &rt()
{
    static Runtime *runtime = new Runtime; // outlives every static object that may use it
    return *runtime;
}

thread_local bool tlsTerminationThread = false;

void matchingWorker()
{
    Runtime &r = rt();
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock<std::mutex> lock(r.poolMutex);
            ++r.idleWorkers;
            // Each job wakes one idle thread, and idle threads look at the queue on their own
            // too: the C library's condition variable can lose a wake-up while several threads
            // wait on it (glibc bug 25847), and the job would then wait for the next one to
            // come, which a settled kernel never queues.
            while (!r.poolStopping && r.matchQueue.empty())
                r.poolCv.wait_for(lock, kIdleLook);
            --r.idleWorkers;
            // The queue is empty here only while stopping. A stopping pool still hands out queued
            // jobs first, so every queued job runs before the threads exit.
            if (r.matchQueue.empty())
                return; // stopping
            job = std::move(r.matchQueue.front());
            r.matchQueue.pop_front();
        }
        job();
        // Runs after the job, so any work the job queues is counted before this decrement, and the
        // pending count never reaches zero in between.
        workDone();
    }
}

void terminationWorker()
{
    Runtime &r = rt();
    // Lets onTerminationThread recognise this thread.
    tlsTerminationThread = true;
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock<std::mutex> lock(r.termMutex);
            r.termCv.wait(lock, [&] { return r.termStopping || !r.termQueue.empty(); });
            // As with matching, queued termination jobs run before the thread exits.
            if (r.termQueue.empty())
                return;
            job = std::move(r.termQueue.front());
            r.termQueue.pop_front();
        }
        job();
        workDone();
    }
}

} // namespace

bool shouldFailAllocation(const char *className)
{
    Runtime &r = rt();
    if (!r.anyFailures.load(std::memory_order_acquire) || !className)
        return false;
    std::lock_guard<std::mutex> lock(r.failMutex);
    auto found = r.failures.find(className);
    if (found == r.failures.end())
        return false;
    // Example with count 2 and skip 1: the first call returns false and skip drops to 0; the
    // second returns true and count drops to 1; the third returns true, erases the entry and
    // clears anyFailures.
    if (found->second.skip) {
        --found->second.skip;
        return false;
    }
    if (--found->second.count == 0)
        r.failures.erase(found);
    if (r.failures.empty())
        r.anyFailures.store(false, std::memory_order_release);
    return true;
}

std::chrono::steady_clock::time_point deadlineAfter(uint64_t timeoutNs)
{
    const auto now = std::chrono::steady_clock::now();
    // Example: a 15 s timeout with scale 0.01 gives a deadline 150 ms from now.
    const double scaled = static_cast<double>(timeoutNs) * timeScale();
    // Clamps very long or scaled-up timeouts to 24 hours, so the nanosecond count stays within
    // int64 range.
    const double limit = 24.0 * 3600.0 * 1e9; // "forever" within what the clock can add
    const auto ns = static_cast<int64_t>(scaled < limit ? scaled : limit);
    return now + std::chrono::nanoseconds(ns);
}

void recordRequestedWait(uint64_t timeoutNs)
{
    Runtime &r = rt();
    std::lock_guard<std::mutex> lock(r.waitsMutex);
    r.requestedWaits.push_back(timeoutNs);
}

void workQueued()
{
    Runtime &r = rt();
    std::lock_guard<std::mutex> lock(r.workMutex);
    ++r.pendingWork;
}

void workDone()
{
    Runtime &r = rt();
    std::lock_guard<std::mutex> lock(r.workMutex);
    if (--r.pendingWork == 0)
        r.workCv.notify_all();
}

void queueMatching(std::function<void()> job)
{
    Runtime &r = rt();
    // Counted before the job is queued, so waitIdle cannot see zero while a job sits in the queue.
    workQueued();
    std::lock_guard<std::mutex> lock(r.poolMutex);
    r.matchQueue.push_back(std::move(job));
    // Adds a thread when idle threads are fewer than queued jobs; for example, 2 idle threads and
    // 3 queued jobs make a third. At 64 threads, jobs wait for a free one. Threads are only
    // removed by stopThreads.
    if (r.idleWorkers < r.matchQueue.size() && r.workers.size() < kMaxMatchingThreads)
        r.workers.emplace_back(matchingWorker);
    // Each lost wake-up skips one notify. The job is still taken by an idle thread's timed look
    // within 100 ms, or by a thread just created.
    if (r.lostWakeups > 0)
        --r.lostWakeups;
    else
        r.poolCv.notify_one();
}

void queueTermination(std::function<void()> job)
{
    Runtime &r = rt();
    workQueued();
    std::lock_guard<std::mutex> lock(r.termMutex);
    // Started on first use, and again after stopThreads has joined it.
    if (!r.termThread.joinable())
        r.termThread = std::thread(terminationWorker);
    r.termQueue.push_back(std::move(job));
    r.termCv.notify_one();
}

bool onTerminationThread()
{
    return tlsTerminationThread;
}

std::mutex &registryMutex()
{
    return rt().registry;
}

std::condition_variable &registryChanged()
{
    return rt().registryChanged;
}

void stopThreads()
{
    Runtime &r = rt();
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> lock(r.poolMutex);
        r.poolStopping = true;
        // Cleared so the notify_all below is not swallowed and every worker wakes to exit.
        r.lostWakeups = 0;
        workers.swap(r.workers);
    }
    r.poolCv.notify_all();
    for (std::thread &worker : workers)
        worker.join();
    {
        std::lock_guard<std::mutex> lock(r.poolMutex);
        // The workers list is now empty and every idle count has been undone, so the next
        // queueMatching creates fresh threads.
        r.poolStopping = false;
    }
    std::thread termThread;
    {
        std::lock_guard<std::mutex> lock(r.termMutex);
        r.termStopping = true;
        termThread.swap(r.termThread);
    }
    r.termCv.notify_all();
    if (termThread.joinable())
        termThread.join();
    std::lock_guard<std::mutex> lock(r.termMutex);
    r.termStopping = false;
}

} // namespace detail

void setTimeScale(double scale)
{
    // Non-positive values become 1.0. Any stored value stops timeScale from reading the
    // environment.
    detail::rt().timeScale.store(scale > 0 ? scale : 1.0, std::memory_order_relaxed);
}

double timeScale()
{
    detail::Runtime &r = detail::rt();
    double scale = r.timeScale.load(std::memory_order_relaxed);
    if (scale < 0) {
        const char *env = std::getenv("ORV_IOKIT_TIME_SCALE");
        // strtod gives 0 for text it cannot parse, so unparsable, zero or negative values all fall
        // back to 1.0.
        scale = env ? std::strtod(env, nullptr) : 1.0;
        if (!(scale > 0))
            scale = 1.0;
        r.timeScale.store(scale, std::memory_order_relaxed);
    }
    return scale;
}

bool waitIdle(unsigned timeoutMs)
{
    detail::Runtime &r = detail::rt();
    std::unique_lock<std::mutex> lock(r.workMutex);
    // Returns false if work is still pending when the timeout ends.
    return r.workCv.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return r.pendingWork == 0; });
}

// Each counter is read under its own lock, one after another, so the snapshot need not be
// consistent across fields.
WorkState workState()
{
    detail::Runtime &r = detail::rt();
    WorkState state;
    {
        std::lock_guard<std::mutex> lock(r.workMutex);
        state.pending = r.pendingWork;
    }
    {
        std::lock_guard<std::mutex> lock(r.poolMutex);
        state.matchingQueued = r.matchQueue.size();
        state.matchingThreads = r.workers.size();
        state.idleMatchingThreads = r.idleWorkers;
    }
    std::lock_guard<std::mutex> lock(r.termMutex);
    state.terminationQueued = r.termQueue.size();
    return state;
}

void loseMatchingWakeups(unsigned count)
{
    detail::Runtime &r = detail::rt();
    std::lock_guard<std::mutex> lock(r.poolMutex);
    r.lostWakeups = count;
}

void failAllocations(const char *className, unsigned count, unsigned skip)
{
    detail::Runtime &r = detail::rt();
    std::lock_guard<std::mutex> lock(r.failMutex);
    // A count of zero disarms failures for that class name.
    if (count == 0)
        r.failures.erase(className);
    else
        r.failures[className] = {skip, count};
    r.anyFailures.store(!r.failures.empty(), std::memory_order_release);
}

void clearAllocationFailures()
{
    detail::Runtime &r = detail::rt();
    std::lock_guard<std::mutex> lock(r.failMutex);
    r.failures.clear();
    r.anyFailures.store(false, std::memory_order_release);
}

std::vector<uint64_t> requestedWaits()
{
    detail::Runtime &r = detail::rt();
    std::lock_guard<std::mutex> lock(r.waitsMutex);
    return r.requestedWaits;
}

void clearRequestedWaits()
{
    detail::Runtime &r = detail::rt();
    std::lock_guard<std::mutex> lock(r.waitsMutex);
    r.requestedWaits.clear();
}

} // namespace iokitsim

void *kernelAlloc(size_t size)
{
    if (iokitsim::detail::shouldFailAllocation("kernelAlloc"))
        return nullptr;
    // A zero-byte request gets one byte, because malloc(0) may return null, which callers would
    // read as failure.
    return std::malloc(size ? size : 1);
}

void kernelFree(void *address, size_t)
{
    std::free(address);
}
