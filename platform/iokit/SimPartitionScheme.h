#pragma once

// Stand-in for the partition schemes: it matches media whose content hint is the simulated
// partition map, reads the map from the medium's first block and publishes one partition
// medium per entry, as real schemes would. Not for kernel code.
//
// Map block: "ORVSIM-PARTITIONS\n" then one line "<offset> <size> <content>\n" per partition
// (decimal bytes). A partition whose content is a file system carries, in its first block,
// "ORVSIM-FS <content> <label>\n".

#include "IOStorage.h"

namespace iokitsim {

extern const char kPartitionMapContent[]; // "Partition_Map"
extern const char kPartitionMapMagic[];   // "ORVSIM-PARTITIONS"
extern const char kFileSystemMagic[];     // "ORVSIM-FS"

class SimPartitionScheme : public IOStorage
{
    KSIM_DECLARE_CLASS(SimPartitionScheme)

    IOService *probe(IOService *provider, SInt32 *score) override;
    bool start(IOService *provider) override;
    void stop(IOService *provider) override;

    void read(IOService *client, UInt64 byteStart, IOMemoryDescriptor *buffer,
              IOStorageAttributes *attributes, IOStorageCompletion *completion) override;
    void write(IOService *client, UInt64 byteStart, IOMemoryDescriptor *buffer,
               IOStorageAttributes *attributes, IOStorageCompletion *completion) override;
    IOReturn synchronizeCache(IOService *client) override;

    bool handleOpen(IOService *client, IOOptionBits options, void *access) override;
    void handleClose(IOService *client, IOOptionBits options) override;
    bool handleIsOpen(const IOService *client) const override;

protected:
    void free() override;

private:
    struct State;
    State *m_state = nullptr;
};

} // namespace iokitsim
