#pragma once

// The kernel's side of a notification port (internal to the layer).

#include "IOKitTypes.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

struct ipc_port
{
    std::atomic<int> references{1};
    std::mutex mutex;
    std::condition_variable cv;
    unsigned pending = 0;   // messages not yet received
    unsigned long sent = 0; // all messages ever sent
};

namespace iokitsim {
namespace detail {
void portRetain(ipc_port_t port);
void portRelease(ipc_port_t port);
// A message "data has arrived" to the port's receiver.
void portSend(ipc_port_t port);
} // namespace detail
} // namespace iokitsim
