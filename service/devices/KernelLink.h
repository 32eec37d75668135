#pragma once

#include "DeviceEvent.h"

#include <IOKitTypes.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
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
    // What one look at the kernel finds: the records taken from the queue, in order, and,
    // when it could be taken in step with them, the devices the kernel holds once those
    // records have happened. The extension changes its attached devices and queues the record
    // in one step, so an enumeration taken while the queue stays empty holds exactly what the
    // records taken so far did, and what the queue dropped when it was full.
    struct Events
    {
        std::vector<DeviceEvent> records;
        std::optional<std::vector<DeviceEvent>> attached; // none: records kept coming
        bool settling = false; // a caller waits until they are handled (waitUntilHandled)
    };
    // Takes what a look found; false when part of it could not be taken in yet (the
    // database busy, say): the reader then looks again, with an enumeration, every 250 ms
    // and hands on what it finds, new records or none, until the handler has taken it all.
    using EventHandler = std::function<bool(const Events &events)>;

    KernelLink();
    ~KernelLink();
    KernelLink(const KernelLink &) = delete;
    KernelLink &operator=(const KernelLink &) = delete;

    // Finds the rights service and opens the user client: maps its queue (memory type 0) and
    // gives it our notification port. False with a reason on any failure.
    bool connect(std::string *error);
    bool isConnected() const;

    // The devices attached now, from the enumeration. Each of its answers is taken from a
    // snapshot of its own, so when it takes more than one answer it is taken again until two
    // in a row agree: a device that left between two answers would otherwise move the later
    // lines up, one of them missed. False when the kernel refused it, or when devices kept
    // leaving through every attempt.
    bool enumerate(std::vector<DeviceEvent> *devices);

    // Sets "rights-list": the kernel's lines as a set of strings. kIOReturnBadArgument when
    // the kernel refused a line.
    IOReturn setRightsList(const std::vector<std::string> &lines);
    // Sets "stop-listen-events" to the value; 255 queues the stop record.
    IOReturn setStopListenEvents(uint32_t value);

    // Reads the queue on a thread of its own, until the stop record comes, and hands what
    // each look finds to the handler. It looks when records arrive, and every 250 ms while
    // the kernel holds devices (a medium left to the system goes without a detach record)
    // or while the enumeration could not be taken in step with the records, or while the
    // handler has not taken in all it was given (from the start with `lookAgain`).
    void startListening(EventHandler handler, bool lookAgain = false);
    // Stops the reader by the stop record (and by a flag, should the record be lost in a
    // full queue); returns once the thread is gone.
    void stopListening();
    bool isListening() const;
    // Looks now, on the calling thread, until the enumeration is in step with every record
    // queued so far, and has the handler take them; false on timeout.
    bool waitUntilHandled(unsigned timeoutMs);
    // Before listening: takes the records queued since the user client opened and the
    // enumeration, in step with them when it can be, as one look of the listener would.
    // `attached` is none when records kept coming or the kernel refused the enumeration.
    Events firstLook();

    // Closes the user client and lets go of the rights service.
    void disconnect();

    // The size in bytes of the device this data line names: its largest filtered medium
    // (the whole one); 0 when no attached filter names it.
    static uint64_t capacityOf(const std::string &dataString);

private:
    void listen();
    // One look, under m_mutex: takes the queued records and, when asked to or when there is
    // reason to, the enumeration; hands on what it found. False once the stop record came.
    bool look(bool enumerate, bool settling = false);
    // What one look finds, under m_mutex; true when the stop record came.
    bool gather(bool enumerate, Events *events);
    // Takes the queued records into `records`; true when the stop record came (records
    // behind it stay queued).
    bool takeRecords(std::vector<DeviceEvent> *records);
    // One enumeration, answer after answer, as the kernel gives it: the joined text of its
    // answers and how many it took. False when the kernel refused it.
    bool enumerateOnce(std::string *text, int *answers);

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
    bool m_stopping = false;
    bool m_listening = false;
    bool m_inStepPending = false;      // the last look found no enumeration in step
    bool m_kernelHoldsDevices = false; // as the last enumeration in step said
    bool m_handlerPending = false;     // the handler has not taken in all it was given
};
