/*
 * Places a ring of variable-sized records in anonymous shared memory, right after a
 * DataQueueSharedHeader, and signals a notification port each time a record lands. SimSharedMemory
 * owns the mapping. The queue and every descriptor from getMemoryDescriptor retain it, so the ring
 * stays mapped while any user-side mapping lives. The port helpers keep a reference count on the
 * port and count sends under its mutex.
 */
#include "IODataQueue.h"

#include "IOMemoryDescriptor.h"
#include "SimPort.h"

#include <cstring>
#include <sys/mman.h>

namespace iokitsim {
// Shared anonymous memory, unmapped when the last holder (queue, descriptor, mapping) goes.
class SimSharedMemory : public OSObject
{
    KSIM_DECLARE_CLASS(SimSharedMemory)

    bool initWithSize(size_t size)
    {
        if (m_address || !OSObject::init())
            return false;
        void *address =
            mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (address == MAP_FAILED)
            return false;
        m_address = address;
        m_size = size;
        return true;
    }
    void *address() const { return m_address; }
    size_t size() const { return m_size; }

protected:
    void free() override
    {
        if (m_address)
            munmap(m_address, m_size);
        m_address = nullptr;
        OSObject::free();
    }

private:
    void *m_address = nullptr;
    size_t m_size = 0;
};
KSIM_DEFINE_CLASS(SimSharedMemory, OSObject)

namespace detail {
void portRetain(ipc_port_t port)
{
    if (port)
        port->references.fetch_add(1, std::memory_order_relaxed);
}

void portRelease(ipc_port_t port)
{
    // Only the thread that takes the count from 1 to 0 deletes the port; acq_rel orders every
    // earlier use before the delete.
    if (port && port->references.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete port;
}

void portSend(ipc_port_t port)
{
    if (!port)
        return;
    {
        std::lock_guard<std::mutex> lock(port->mutex);
        ++port->pending;
        ++port->sent;
    }
    // Notified after the lock is released; pending and sent are already updated for any waiter
    // that wakes.
    port->cv.notify_all();
}
} // namespace detail
} // namespace iokitsim

KSIM_DEFINE_CLASS(IODataQueue, OSObject)

IODataQueue *IODataQueue::withCapacity(UInt32 size)
{
    IODataQueue *queue = new IODataQueue;
    if (queue && !queue->initWithCapacity(size)) {
        queue->release();
        return nullptr;
    }
    return queue;
}

bool IODataQueue::initWithCapacity(UInt32 size)
{
    if (size == 0 || m_memory || !OSObject::init())
        return false;
    iokitsim::SimSharedMemory *memory = new iokitsim::SimSharedMemory;
    if (!memory)
        return false;
    // The header and the ring share one mapping, and the ring starts right after the header.
    if (!memory->initWithSize(sizeof(DataQueueSharedHeader) + size)) {
        memory->release();
        return false;
    }
    m_memory = memory;
    m_header = static_cast<DataQueueSharedHeader *>(memory->address());
    m_ring = reinterpret_cast<UInt8 *>(m_header + 1);
    m_header->queueSize = size;
    return true;
}

UInt32 IODataQueue::getFreeSpace() const
{
    if (!m_header)
        return 0;
    const UInt32 head = __atomic_load_n(&m_header->head, __ATOMIC_ACQUIRE);
    const UInt32 tail = m_header->tail;
    // Unsigned subtraction stays right across wraparound: head 0xFFFFFFFE and tail 2 give 4 bytes
    // used.
    return m_header->queueSize - (tail - head);
}

bool IODataQueue::enqueue(void *data, UInt32 dataSize)
{
    if (!m_header || (!data && dataSize))
        return false;
    const UInt32 size = m_header->queueSize;
    // The first test keeps entrySize from overflowing: without it, dataSize 0xFFFFFFFE would give
    // an entry size of 2.
    if (dataSize > size || entrySize(dataSize) > getFreeSpace())
        return false;
    UInt32 tail = m_header->tail;
    auto put = [&](const void *bytes, UInt32 length) {
        if (length == 0)
            return;
        // With queueSize 16 and tail 14, the 4-byte size prefix goes as 2 bytes at 14 and 2 at 0,
        // and the record then starts at 2.
        const UInt32 at = tail % size;
        const UInt32 first = length < size - at ? length : size - at;
        std::memcpy(m_ring + at, bytes, first);
        std::memcpy(m_ring, static_cast<const UInt8 *>(bytes) + first, length - first);
        tail += length;
    };
    put(&dataSize, sizeof dataSize);
    put(data, dataSize);
    // Published only after both copies, with release ordering, so a consumer that sees the new
    // tail also sees the whole entry.
    __atomic_store_n(&m_header->tail, tail, __ATOMIC_RELEASE);
    iokitsim::detail::portSend(m_port);
    return true;
}

void IODataQueue::setNotificationPort(ipc_port_t port)
{
    // Retaining before releasing keeps the port alive when the same port is set again.
    iokitsim::detail::portRetain(port);
    iokitsim::detail::portRelease(m_port);
    m_port = port;
}

IOMemoryDescriptor *IODataQueue::getMemoryDescriptor()
{
    if (!m_memory)
        return nullptr;
    iokitsim::SimSharedMemory *memory = static_cast<iokitsim::SimSharedMemory *>(m_memory);
    return IOMemoryDescriptor::withOwnedAddress(memory->address(), memory->size(), kIODirectionOut,
                                                memory);
}

void IODataQueue::free()
{
    iokitsim::detail::portRelease(m_port);
    m_port = nullptr;
    if (m_memory)
        m_memory->release();
    m_memory = nullptr;
    OSObject::free();
}
