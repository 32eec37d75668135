/*
 * Runs the user side of a kernel service connection on the caller's thread. UserTask owns the
 * kernel task record and keeps weak pointers to its connections, so die can reach each live one
 * without keeping it alive. Each UserConnection holds its task strongly, together with the user
 * client from newUserClient. Every call into the client runs inside a CurrentTaskScope for the
 * task and holds its own retain on the client for that call. NotificationPort waits on the kernel
 * port's pending count, and DataQueueReader reads records straight from a mapped ring.
 */
#include "UserClientApi.h"

#include "IODataQueue.h"
#include "IOMemoryDescriptor.h"
#include "IOUserClient.h"
#include "OSDictionary.h"
#include "SimPort.h"
#include "SimTask.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace iokitsim {

// ---- tasks ----------------------------------------------------------------------------------

std::shared_ptr<UserTask> UserTask::create(uid_t uid, const std::string &name)
{
    // The constructor is private, so new is used rather than make_shared; shared ownership is what
    // lets UserConnection::open call shared_from_this.
    std::shared_ptr<UserTask> task(new UserTask);
    task->m_task = new ::task{uid, name};
    return task;
}

UserTask::~UserTask()
{
    delete m_task;
}

uid_t UserTask::uid() const
{
    return m_task->uid;
}

bool UserTask::isAlive() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_alive;
}

void UserTask::die()
{
    // Live connections are gathered under the lock and told outside it, so clientDied runs without
    // the task mutex held; connections already destroyed are skipped. Afterwards open refuses the
    // task.
    std::vector<std::shared_ptr<UserConnection>> connections;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_alive = false;
        for (const auto &weak : m_connections) {
            if (auto connection = weak.lock())
                connections.push_back(connection);
        }
        m_connections.clear();
    }
    for (const auto &connection : connections)
        connection->taskDied();
}

// ---- notification ports ---------------------------------------------------------------------

NotificationPort::NotificationPort() : m_port(new ipc_port) {}

NotificationPort::~NotificationPort()
{
    detail::portRelease(m_port);
}

bool NotificationPort::wait(unsigned timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_port->mutex);
    // Returns at once if a message is already pending, otherwise wakes on a send or after the
    // real-time timeout.
    if (!m_port->cv.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [this] { return m_port->pending > 0; }))
        return false;
    // Resetting the count consumes every pending message, so three sends before one wait give a
    // single true.
    m_port->pending = 0;
    return true;
}

unsigned long NotificationPort::messagesSent() const
{
    std::lock_guard<std::mutex> lock(m_port->mutex);
    return m_port->sent;
}

// ---- mappings and queues --------------------------------------------------------------------

UserMapping::~UserMapping()
{
    m_map->release();
}

void *UserMapping::address() const
{
    return m_map->getVirtualAddress();
}

size_t UserMapping::length() const
{
    return static_cast<size_t>(m_map->getLength());
}

DataQueueReader::DataQueueReader(const UserMapping &mapping)
    : m_base(mapping.address()), m_length(mapping.length())
{
}

bool DataQueueReader::isDataAvailable() const
{
    if (m_length < sizeof(DataQueueSharedHeader))
        return false;
    auto *header = static_cast<DataQueueSharedHeader *>(m_base);
    return __atomic_load_n(&header->tail, __ATOMIC_ACQUIRE) != header->head;
}

std::optional<std::vector<uint8_t>> DataQueueReader::dequeue()
{
    if (m_length < sizeof(DataQueueSharedHeader))
        return std::nullopt;
    auto *header = static_cast<DataQueueSharedHeader *>(m_base);
    const UInt8 *ring = reinterpret_cast<const UInt8 *>(header + 1);
    const UInt32 size = header->queueSize;
    // A zero size would break the modulo below, and a size beyond the memory after the header
    // would read outside the mapping.
    if (size == 0 || size > m_length - sizeof(DataQueueSharedHeader))
        return std::nullopt;
    // head and tail are running byte counters: tail minus head is the number of unread bytes even
    // after a counter wraps, and a ring offset is the counter modulo size.
    UInt32 head = header->head;
    const UInt32 tail = __atomic_load_n(&header->tail, __ATOMIC_ACQUIRE);
    const UInt32 used = tail - head;
    // Fewer unread bytes than a length word, or more than the ring holds, yields no record.
    if (used < sizeof(UInt32) || used > size)
        return std::nullopt;
    // Copies from head and advances it, splitting at the ring's end: with size 64, head at 60 and
    // length 10, bytes 60 to 63 are copied first and then bytes 0 to 5.
    auto take = [&](void *bytes, UInt32 length) {
        if (length == 0)
            return;
        const UInt32 at = head % size;
        const UInt32 first = std::min(length, size - at);
        std::memcpy(bytes, ring + at, first);
        std::memcpy(static_cast<UInt8 *>(bytes) + first, ring, length - first);
        head += length;
    };
    UInt32 recordSize;
    take(&recordSize, sizeof recordSize);
    // On an oversized length the advanced local head is never stored, so the queue is left as it
    // was.
    if (recordSize > used - sizeof(UInt32))
        return std::nullopt;
    std::vector<uint8_t> record(recordSize);
    take(record.data(), recordSize);
    // Stored with release ordering only after both copies, so the space shows as free only once
    // its bytes have been read out.
    __atomic_store_n(&header->head, head, __ATOMIC_RELEASE);
    return record;
}

// ---- connections ----------------------------------------------------------------------------

IOReturn UserConnection::open(UserTask &task, IOService *service, UInt32 type,
                              std::shared_ptr<UserConnection> *connection, OSDictionary *properties)
{
    if (!service || !connection)
        return kIOReturnBadArgument;
    // The out parameter stays null on every failure.
    connection->reset();
    if (!task.isAlive())
        return kIOReturnNotAttached;
    IOUserClient *client = nullptr;
    IOReturn result;
    {
        // The task is current during newUserClient and is passed both as owning task and as
        // security token.
        detail::CurrentTaskScope scope(task.kernelTask());
        result =
            service->newUserClient(task.kernelTask(), task.kernelTask(), type, properties, &client);
    }
    if (result != kIOReturnSuccess)
        return result;
    std::shared_ptr<UserConnection> made(new UserConnection);
    // The connection holds its task strongly and the task lists it weakly, so the two never keep
    // each other alive.
    made->m_task = task.shared_from_this();
    made->m_client = client;
    {
        std::lock_guard<std::mutex> lock(task.m_mutex);
        task.m_connections.push_back(made);
    }
    *connection = made;
    return kIOReturnSuccess;
}

UserConnection::~UserConnection()
{
    close();
}

bool UserConnection::isOpen() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_client != nullptr;
}

IOUserClient *UserConnection::kernelClient() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_client;
}

// Taking the pointer under the lock means only one of close and taskDied gets the client and its
// reference; the other sees null.
IOUserClient *UserConnection::takeClient()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    IOUserClient *client = m_client;
    m_client = nullptr;
    return client;
}

IOReturn UserConnection::close()
{
    IOUserClient *client = takeClient();
    if (!client)
        return kIOReturnNotOpen;
    IOReturn result;
    {
        detail::CurrentTaskScope scope(m_task->kernelTask());
        // clientClose runs as the task, whereas taskDied calls clientDied with no task scope.
        result = client->clientClose();
    }
    client->release();
    return result;
}

void UserConnection::taskDied()
{
    IOUserClient *client = takeClient();
    if (!client)
        return;
    client->clientDied(); // the kernel's own notification, not a call by the task
    client->release();
}

namespace {
// Holds the connection's client for the duration of one call.
class ClientCall
{
public:
    // The pointer is read through the reference and retained under the connection's mutex, so a
    // close on another thread drops only the connection's reference, not this call's.
    ClientCall(std::mutex &mutex, IOUserClient *const &client)
    {
        std::lock_guard<std::mutex> lock(mutex);
        m_client = client;
        if (m_client)
            m_client->retain();
    }
    ~ClientCall()
    {
        if (m_client)
            m_client->release();
    }
    IOUserClient *get() const { return m_client; }

private:
    IOUserClient *m_client;
};
} // namespace

IOReturn UserConnection::callMethod(UInt32 selector, const std::vector<uint64_t> &scalarInput,
                                    const void *structureInput, size_t structureInputSize,
                                    std::vector<uint64_t> *scalarOutput, void *structureOutput,
                                    size_t *structureOutputSize)
{
    ClientCall call(m_mutex, m_client);
    if (!call.get())
        return kIOReturnNotOpen;
    // A null buffer with a non-zero size is refused on either side; a null output size means no
    // structure output at all.
    if ((!structureInput && structureInputSize) ||
        (structureOutputSize && *structureOutputSize && !structureOutput))
        return kIOReturnBadArgument;
    // Kernel copies of everything the task passes.
    std::vector<uint64_t> scalarsIn(scalarInput);
    std::vector<uint8_t> structIn(static_cast<const uint8_t *>(structureInput),
                                  static_cast<const uint8_t *>(structureInput) +
                                      (structureInput ? structureInputSize : 0));
    std::vector<uint64_t> scalarsOut(scalarOutput ? scalarOutput->size() : 0);
    const size_t outSize = structureOutputSize ? *structureOutputSize : 0;
    // The kernel's output buffer starts as a copy of the caller's, so bytes the method leaves
    // alone come back unchanged.
    std::vector<uint8_t> structOut(outSize);
    if (outSize)
        std::memcpy(structOut.data(), structureOutput, outSize);

    IOExternalMethodArguments arguments = {};
    arguments.version = 1;
    arguments.selector = selector;
    arguments.scalarInput = scalarsIn.data();
    arguments.scalarInputCount = static_cast<UInt32>(scalarsIn.size());
    arguments.structureInput = structIn.empty() ? nullptr : structIn.data();
    arguments.structureInputSize = static_cast<UInt32>(structIn.size());
    arguments.scalarOutput = scalarsOut.data();
    arguments.scalarOutputCount = static_cast<UInt32>(scalarsOut.size());
    arguments.structureOutput = structOut.empty() ? nullptr : structOut.data();
    arguments.structureOutputSize = static_cast<UInt32>(outSize);
    IOReturn result;
    {
        detail::CurrentTaskScope scope(m_task->kernelTask());
        result = call.get()->externalMethod(selector, &arguments);
    }
    if (scalarOutput) {
        // Trimmed to the count the method reports, capped at the count asked for: asking for 4
        // when the method reports 2 returns 2 scalars.
        scalarsOut.resize(std::min<size_t>(scalarsOut.size(), arguments.scalarOutputCount));
        *scalarOutput = scalarsOut;
    }
    if (structureOutputSize) {
        // Copies back what the method reports, capped at the buffer: with a 64-byte buffer, a
        // report of 16 gives 16 bytes and a report of 100 gives 64.
        const size_t given = std::min<size_t>(outSize, arguments.structureOutputSize);
        if (given)
            std::memcpy(structureOutput, structOut.data(), given);
        *structureOutputSize = given;
    }
    return result;
}

IOReturn UserConnection::mapMemory(UInt32 type, std::unique_ptr<UserMapping> *mapping)
{
    if (!mapping)
        return kIOReturnBadArgument;
    mapping->reset();
    ClientCall call(m_mutex, m_client);
    if (!call.get())
        return kIOReturnNotOpen;
    IOOptionBits options = 0;
    IOMemoryDescriptor *memory = nullptr;
    IOReturn result;
    {
        detail::CurrentTaskScope scope(m_task->kernelTask());
        result = call.get()->clientMemoryForType(type, &options, &memory);
    }
    if (result != kIOReturnSuccess)
        return result;
    // A success that supplies no descriptor is still treated as no memory.
    if (!memory)
        return kIOReturnNoMemory;
    IOMemoryMap *map = memory->map();
    // The reference returned by clientMemoryForType is dropped once the map exists; the map itself
    // is released in ~UserMapping.
    memory->release();
    if (!map)
        return kIOReturnNoMemory;
    mapping->reset(new UserMapping(map));
    return kIOReturnSuccess;
}

IOReturn UserConnection::setNotificationPort(NotificationPort &port, UInt32 type, UInt32 refCon)
{
    ClientCall call(m_mutex, m_client);
    if (!call.get())
        return kIOReturnNotOpen;
    detail::CurrentTaskScope scope(m_task->kernelTask());
    return call.get()->registerNotificationPort(port.kernelPort(), type, refCon);
}

IOReturn setServiceProperties(UserTask &task, IOService *service, OSObject *properties)
{
    if (!service)
        return kIOReturnBadArgument;
    // The task is current during setProperties, so the service can judge the caller by it.
    detail::CurrentTaskScope scope(task.kernelTask());
    return service->setProperties(properties);
}

IOService *findService(const char *name, uint64_t timeoutNs)
{
    OSDictionary *matching = IOService::nameMatching(name);
    if (!matching)
        return nullptr;
    IOService *service = IOService::waitForMatchingService(matching, timeoutNs);
    matching->release();
    return service;
}

} // namespace iokitsim
