#pragma once

// Control of the simulated kernel, for hosts and tests (not for kernel code).
//
//   iokitsim::boot();                     // registry root, "IOResources", the stand-in drivers
//   ... load drivers (DriverCatalogue), plug devices (SimHardware.h) ...
//   iokitsim::waitIdle();                 // until matching and termination have settled
//   iokitsim::shutdown();                 // terminates everything and stops the threads
//
// Every timed wait of the framework (waitForMatchingService, waitQuiet) is multiplied by the
// time scale: ORV_IOKIT_TIME_SCALE in the environment, or setTimeScale(). Drivers keep their
// real timeouts; tests run them at a fraction.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace iokitsim {

void boot();
void shutdown();
bool isBooted();

// Waits until no matching or termination work is queued or running. False on timeout.
bool waitIdle(unsigned timeoutMs = 20000);

// The work that keeps the kernel from being idle, as waitIdle counts it.
struct WorkState
{
    long pending = 0;               // jobs queued or running
    size_t matchingQueued = 0;      // of those, waiting for a matching thread
    size_t terminationQueued = 0;   // of those, waiting for the termination thread
    size_t matchingThreads = 0;     // matching threads made so far
    size_t idleMatchingThreads = 0; // of those, waiting for a job
};
WorkState workState();

void setTimeScale(double scale);
double timeScale();

// After `skip` more allocations of the named class succeed, the next `count` fail (new gives
// null; for OSSymbol, the lookup fails too). "kernelAlloc" names kernel heap buffers.
// count 0 clears the class.
void failAllocations(const char *className, unsigned count, unsigned skip = 0);
void clearAllocationFailures();

// The next `count` wake-ups meant for an idle matching thread are lost, as a faulty C library
// may lose them. Cleared by shutdown.
void loseMatchingWakeups(unsigned count);

// The timeouts (nanoseconds, before scaling) that timed waits were asked for, oldest first.
std::vector<uint64_t> requestedWaits();
void clearRequestedWaits();

} // namespace iokitsim
