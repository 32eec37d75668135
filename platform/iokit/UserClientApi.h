#pragma once

// The user side of the kernel's services, as a user task (the device-control service) uses
// it. Not for kernel code. Everything runs on the caller's thread, like a system call; while a
// call is in the kernel, the kernel sees the calling task as currentTask().
//
//   auto task = iokitsim::UserTask::create(0, "orv-service");   // uid 0: a root daemon
//   IOService *rights = iokitsim::findService("com_tarnix_driver_ORVDeviceRights",
//                                             15 * kNanosecondsPerSecond);
//   std::shared_ptr<iokitsim::UserConnection> connection;
//   iokitsim::UserConnection::open(*task, rights, 0, &connection);    // the user client
//   std::unique_ptr<iokitsim::UserMapping> memory;
//   connection->mapMemory(0, &memory);                                // the event queue
//   iokitsim::NotificationPort port;
//   connection->setNotificationPort(port);
//   iokitsim::DataQueueReader events(*memory);
//   while (port.wait(1000)) while (auto record = events.dequeue()) { ... }
//   connection->callMethod(selector, {}, &in, sizeof in, nullptr, &out, &outSize);
//   iokitsim::setServiceProperties(*task, rights, dictionary);        // "rights-list", ...
//   connection->close();          // or task->die(): the kernel is told the task died
//   rights->release();
//
// Properties are passed as the framework's objects (OSDictionary, OSSet, OSString, OSNumber),
// which stands in for the serialised form a real task would send.

#include "IOKitTypes.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

class IOService;
class IOUserClient;
class IOMemoryMap;
class OSObject;
class OSDictionary;

namespace iokitsim {

class UserConnection;

// A simulated user process. Its uid decides its privileges (0 is root).
class UserTask : public std::enable_shared_from_this<UserTask>
{
public:
    static std::shared_ptr<UserTask> create(uid_t uid, const std::string &name);
    ~UserTask();

    uid_t uid() const;
    task_t kernelTask() const { return m_task; }
    bool isAlive() const;
    // The process ends: each open connection's user client is told (clientDied).
    void die();

private:
    UserTask() = default;
    friend class UserConnection;
    task_t m_task = nullptr;
    mutable std::mutex m_mutex;
    bool m_alive = true;
    std::vector<std::weak_ptr<UserConnection>> m_connections;
};

// A port on which the kernel signals that queued data has arrived.
class NotificationPort
{
public:
    NotificationPort();
    ~NotificationPort();
    NotificationPort(const NotificationPort &) = delete;
    NotificationPort &operator=(const NotificationPort &) = delete;

    ipc_port_t kernelPort() const { return m_port; }
    // Waits until at least one message is pending (real milliseconds, not scaled) and takes
    // all pending messages; false on timeout.
    bool wait(unsigned timeoutMs);
    // Messages sent to the port so far.
    unsigned long messagesSent() const;

private:
    ipc_port_t m_port;
};

// Memory of a user client mapped into the task.
class UserMapping
{
public:
    ~UserMapping();
    UserMapping(const UserMapping &) = delete;
    UserMapping &operator=(const UserMapping &) = delete;
    void *address() const;
    size_t length() const;

private:
    explicit UserMapping(IOMemoryMap *map) : m_map(map) {}
    friend class UserConnection;
    IOMemoryMap *m_map;
};

// Reads the records of a data queue from its mapping (one reader at a time).
class DataQueueReader
{
public:
    explicit DataQueueReader(const UserMapping &mapping);
    bool isDataAvailable() const;
    // The next record, or nothing when the queue is empty (or its memory is inconsistent).
    std::optional<std::vector<uint8_t>> dequeue();

private:
    void *m_base;
    size_t m_length;
};

// A connection of a task to a service: the user client the service made for it.
class UserConnection : public std::enable_shared_from_this<UserConnection>
{
public:
    // Asks the service for a user client (newUserClient with the task as security token).
    static IOReturn open(UserTask &task, IOService *service, UInt32 type,
                         std::shared_ptr<UserConnection> *connection,
                         OSDictionary *properties = nullptr);
    ~UserConnection();

    // Calls a method: scalars and structures are copied in and out as the kernel would.
    // *structureOutputSize is the buffer's size on the way in and what the kernel gave back
    // on the way out; scalarOutput's size is the number of scalars asked for.
    IOReturn callMethod(UInt32 selector, const std::vector<uint64_t> &scalarInput,
                        const void *structureInput, size_t structureInputSize,
                        std::vector<uint64_t> *scalarOutput, void *structureOutput,
                        size_t *structureOutputSize);
    IOReturn mapMemory(UInt32 type, std::unique_ptr<UserMapping> *mapping);
    IOReturn setNotificationPort(NotificationPort &port, UInt32 type = 0, UInt32 refCon = 0);
    // Closes the connection (clientClose); later calls answer kIOReturnNotOpen.
    IOReturn close();
    bool isOpen() const;
    // The kernel object, for tests (not retained; null once closed).
    IOUserClient *kernelClient() const;

private:
    UserConnection() = default;
    friend class UserTask;
    void taskDied();
    IOUserClient *takeClient();

    std::shared_ptr<UserTask> m_task;
    mutable std::mutex m_mutex;
    IOUserClient *m_client = nullptr;
};

// Sets properties on a service as the task (the service's setProperties).
IOReturn setServiceProperties(UserTask &task, IOService *service, OSObject *properties);

// The registered service with this name, retained; waits up to timeoutNs (scaled).
IOService *findService(const char *name, uint64_t timeoutNs);

} // namespace iokitsim
