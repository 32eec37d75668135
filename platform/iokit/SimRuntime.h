#pragma once

// Internal state of the simulation shared by the layer's sources (not for kernel code).

#include "IOKitTypes.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

class IOService;

namespace iokitsim {
namespace detail {

// Allocation failures requested by tests, per class name ("kernelAlloc" for heap buffers).
bool shouldFailAllocation(const char *className);

// Scaled wait: the deadline for a timeout in nanoseconds, after the time scale.
std::chrono::steady_clock::time_point deadlineAfter(uint64_t timeoutNs);
void recordRequestedWait(uint64_t timeoutNs);

// Work accounting for waitIdle(): every queued job is counted until it has run.
void workQueued();
void workDone();

// The matching pool and the termination thread.
void queueMatching(std::function<void()> job);
void queueTermination(std::function<void()> job);
bool onTerminationThread();

// One lock and condition for registry-wide state changes (registration, busy, life-cycle).
std::mutex &registryMutex();
std::condition_variable &registryChanged();

} // namespace detail
} // namespace iokitsim
