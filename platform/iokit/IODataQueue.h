#pragma once

#include "OSObject.h"

class IOMemoryDescriptor;

// The layout of a data queue's shared memory: this header, then `queueSize` bytes of ring.
// Each entry is a 32-bit size followed by that many bytes; entries wrap around the ring end
// byte by byte. head and tail count bytes from the start, modulo 2^32: the producer (the
// kernel) advances tail, the consumer (the user task) advances head; each reads the other's
// with acquire ordering and publishes its own with release ordering.
struct DataQueueSharedHeader
{
    UInt32 head;
    UInt32 tail;
    UInt32 queueSize;
    UInt32 reserved;
};

// A queue of variable-sized records in memory shared with a user task. One producer at a time
// (callers serialise enqueue); the consumer reads from its mapping without any kernel lock.
class IODataQueue : public OSObject
{
    KSIM_DECLARE_CLASS(IODataQueue)

    static IODataQueue *withCapacity(UInt32 size);

    virtual bool initWithCapacity(UInt32 size);
    // False when the entry does not fit; the port is told of every record that is added.
    virtual bool enqueue(void *data, UInt32 dataSize);
    void setNotificationPort(ipc_port_t port);
    // The queue's memory, retained for the caller; it outlives the queue while mapped.
    IOMemoryDescriptor *getMemoryDescriptor();

    // Bytes that entries may still take, and what an entry of `dataSize` bytes takes.
    UInt32 getFreeSpace() const;
    static UInt32 entrySize(UInt32 dataSize)
    {
        return static_cast<UInt32>(sizeof(UInt32)) + dataSize;
    }

protected:
    void free() override;

private:
    OSObject *m_memory = nullptr; // owns the mapping
    DataQueueSharedHeader *m_header = nullptr;
    UInt8 *m_ring = nullptr;
    ipc_port_t m_port = nullptr;
};
