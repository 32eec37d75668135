#pragma once

#include "DeviceEvent.h"

#include <IOKitTypes.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class IOService;

namespace iokitsim {
class UserTask;
class UserConnection;
class UserMapping;
class DataQueueReader;
class NotificationPort;
} // namespace iokitsim

// The kernel this process hosts: the simulated driver framework, booted in-process, with the
// kernel extension's personalities loaded. There is one per process.
class SimulatedKernel
{
public:
    // Boots the framework and loads the extension (once; later calls do nothing); false with
    // a reason when the rights service does not come up within 15 s (scaled by the
    // framework's time scale).
    static bool start(std::string *error);
    // Unloads the extension (its filters first) and shuts the framework down.
    static void stop();
};

// The device-control service's side of the kernel extension, as a root task of the
// simulated kernel: the user client with its event queue and notification port, the
// enumeration of attached devices, the "rights-list" and "stop-listen-events" commands, and
// a thread that reads the event queue.
class KernelLink
{
public:
    using EventHandler = std::function<void(const DeviceEvent &event)>;

    KernelLink();
    ~KernelLink();
    KernelLink(const KernelLink &) = delete;
    KernelLink &operator=(const KernelLink &) = delete;

    // Finds the rights service and opens the user client: maps its queue (memory type 0) and
    // gives it our notification port. False with a reason on any failure.
    bool connect(std::string *error);
    bool isConnected() const;

    // The devices attached now, from the enumeration (as many calls as the answer needs).
    // False when the kernel refused it.
    bool enumerate(std::vector<DeviceEvent> *devices);

    // Sets "rights-list": the kernel's lines as a set of strings. kIOReturnBadArgument when
    // the kernel refused a line.
    IOReturn setRightsList(const std::vector<std::string> &lines);
    // Sets "stop-listen-events" to the value; 255 queues the stop record.
    IOReturn setStopListenEvents(uint32_t value);

    // Reads the queue on a thread of its own and hands each event to the handler, until the
    // stop record comes.
    void startListening(EventHandler handler);
    // Stops the reader by the stop record (and by a flag, should the record be lost in a
    // full queue); returns once the thread is gone.
    void stopListening();
    bool isListening() const;
    // Waits until every record queued so far has been handled; false on timeout.
    bool waitUntilHandled(unsigned timeoutMs);

    // Closes the user client and lets go of the rights service.
    void disconnect();

    // The size in bytes of the device this data line names: its largest filtered medium
    // (the whole one); 0 when no attached filter names it.
    static uint64_t capacityOf(const std::string &dataString);

private:
    void listen();

    std::shared_ptr<iokitsim::UserTask> m_task;
    IOService *m_rights = nullptr;
    std::shared_ptr<iokitsim::UserConnection> m_connection;
    std::unique_ptr<iokitsim::UserMapping> m_memory;
    std::unique_ptr<iokitsim::DataQueueReader> m_reader;
    std::unique_ptr<iokitsim::NotificationPort> m_port;

    EventHandler m_handler;
    std::thread m_listener;
    // Held while records are taken from the queue and handled.
    mutable std::mutex m_mutex;
    std::condition_variable m_handled;
    bool m_stopping = false;
    bool m_listening = false;
};
