#pragma once

#include "IOService.h"

class IOMemoryDescriptor;

enum IOStorageAccess
{
    kIOStorageAccessNone = 0x00,
    kIOStorageAccessReader = 0x01,
    kIOStorageAccessReaderWriter = 0x03,
};

struct IOStorageAttributes
{
    IOOptionBits options;
    UInt32 reserved0032;
    UInt64 reserved0064;
};

typedef void (*IOStorageCompletionAction)(void *target, void *parameter, IOReturn status,
                                          UInt64 actualByteCount);

struct IOStorageCompletion
{
    void *target;
    IOStorageCompletionAction action;
    void *parameter;
};

// An object that stores data: media, partition schemes, filters and block storage drivers.
// Requests travel from a medium to its provider with the medium as client; the simulated
// hardware completes them on the calling thread.
class IOStorage : public IOService
{
    KSIM_DECLARE_CLASS(IOStorage)

    using IOService::open;
    // Opens this storage for a client with an access level.
    bool open(IOService *client, IOOptionBits options, IOStorageAccess access);

    virtual void read(IOService *client, UInt64 byteStart, IOMemoryDescriptor *buffer,
                      IOStorageAttributes *attributes, IOStorageCompletion *completion);
    virtual void write(IOService *client, UInt64 byteStart, IOMemoryDescriptor *buffer,
                       IOStorageAttributes *attributes, IOStorageCompletion *completion);
    virtual IOReturn synchronizeCache(IOService *client);

    static void complete(IOStorageCompletion *completion, IOReturn status, UInt64 actualByteCount);

    // Synchronous forms for the simulation's own drivers and tests.
    IOReturn readSync(IOService *client, UInt64 byteStart, void *bytes, UInt64 length,
                      UInt64 *actualByteCount = nullptr);
    IOReturn writeSync(IOService *client, UInt64 byteStart, const void *bytes, UInt64 length,
                       UInt64 *actualByteCount = nullptr);
};
