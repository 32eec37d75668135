#pragma once

#include "OSObject.h"

enum IODirection
{
    kIODirectionNone = 0,
    kIODirectionIn = 1,  // data comes in (a read fills the memory)
    kIODirectionOut = 2, // data goes out (a write takes it from the memory)
    kIODirectionInOut = 3,
};

class IOMemoryMap;

// A range of memory: an I/O buffer, or memory shared with a user task (then an owner object
// keeps the memory alive as long as any descriptor or mapping refers to it).
class IOMemoryDescriptor : public OSObject
{
    KSIM_DECLARE_CLASS(IOMemoryDescriptor)

    static IOMemoryDescriptor *withAddress(void *address, IOByteCount length,
                                           IODirection direction);
    // Memory kept alive by `owner` (retained while the descriptor lives).
    static IOMemoryDescriptor *withOwnedAddress(void *address, IOByteCount length,
                                                IODirection direction, OSObject *owner);

    virtual bool initWithAddress(void *address, IOByteCount length, IODirection direction,
                                 OSObject *owner = nullptr);
    IOByteCount getLength() const { return m_length; }
    IODirection getDirection() const { return m_direction; }
    // Copies out of / into the memory; the number of bytes copied.
    IOByteCount readBytes(IOByteCount offset, void *bytes, IOByteCount length) const;
    IOByteCount writeBytes(IOByteCount offset, const void *bytes, IOByteCount length);
    // A mapping of the memory into the caller, retained for the caller.
    IOMemoryMap *map();

protected:
    void free() override;

private:
    void *m_address = nullptr;
    IOByteCount m_length = 0;
    IODirection m_direction = kIODirectionNone;
    OSObject *m_owner = nullptr;
};

// A mapping of a descriptor's memory; keeps the descriptor alive.
class IOMemoryMap : public OSObject
{
    KSIM_DECLARE_CLASS(IOMemoryMap)

    virtual bool initWithDescriptor(IOMemoryDescriptor *descriptor, void *address,
                                    IOByteCount length);
    void *getVirtualAddress() const { return m_address; }
    IOByteCount getLength() const { return m_length; }
    IOMemoryDescriptor *getMemoryDescriptor() const { return m_descriptor; }

protected:
    void free() override;

private:
    IOMemoryDescriptor *m_descriptor = nullptr;
    void *m_address = nullptr;
    IOByteCount m_length = 0;
};
