#pragma once

#include "IOStorage.h"

typedef UInt32 IOMediaAttributeMask;
enum
{
    kIOMediaAttributeEjectableMask = 0x00000001,
    kIOMediaAttributeRemovableMask = 0x00000002,
};

// A storage medium: a whole disk, a partition, or a medium published by a filter.
// Its geometry and flags are fixed at init and also appear as properties ("Size",
// "Preferred Block Size", "Whole", "Writable", "Ejectable", "Removable", "Content Hint",
// "Content"). Writes to a medium that is not writable fail with kIOReturnNotWritable before
// they reach the provider; opening it for writing is refused.
class IOMedia : public IOStorage
{
    KSIM_DECLARE_CLASS(IOMedia)

    virtual bool init(UInt64 base, UInt64 size, UInt64 preferredBlockSize,
                      IOMediaAttributeMask attributes, bool isWhole, bool isWritable,
                      const char *contentHint = nullptr, OSDictionary *properties = nullptr);

    UInt64 getBase() const { return m_base; }
    UInt64 getSize() const { return m_size; }
    UInt64 getPreferredBlockSize() const { return m_preferredBlockSize; }
    IOMediaAttributeMask getAttributes() const { return m_attributes; }
    bool isEjectable() const { return m_attributes & kIOMediaAttributeEjectableMask; }
    bool isWhole() const { return m_isWhole; }
    bool isWritable() const { return m_isWritable; }
    // "" when there is none.
    const char *getContent() const;
    const char *getContentHint() const;

    void read(IOService *client, UInt64 byteStart, IOMemoryDescriptor *buffer,
              IOStorageAttributes *attributes, IOStorageCompletion *completion) override;
    void write(IOService *client, UInt64 byteStart, IOMemoryDescriptor *buffer,
               IOStorageAttributes *attributes, IOStorageCompletion *completion) override;
    IOReturn synchronizeCache(IOService *client) override;

    // Gives the medium a "BSD Name" (diskN) when it has none, then publishes it.
    void registerService(IOOptionBits options = 0) override;

    // Many readers, one writer; the combined access is passed on to the provider.
    bool handleOpen(IOService *client, IOOptionBits options, void *access) override;
    void handleClose(IOService *client, IOOptionBits options) override;
    bool handleIsOpen(const IOService *client) const override;

protected:
    void free() override;

private:
    IOStorage *providerStorage() const;
    // Whether a request for the buffer at byteStart may go to the provider: kIOReturnSuccess,
    // or the status it completes with.
    IOReturn checkRequest(IOStorage *provider, UInt64 byteStart, IOMemoryDescriptor *buffer) const;
    struct Openers;
    Openers *m_openers = nullptr;
    UInt64 m_base = 0;
    UInt64 m_size = 0;
    UInt64 m_preferredBlockSize = 0;
    IOMediaAttributeMask m_attributes = 0;
    bool m_isWhole = false;
    bool m_isWritable = false;
};
