#pragma once

#include "IOStorage.h"

class IOMedia;
namespace iokitsim {
class SimBlockDevice;
}

// The driver between a block device and its whole medium. In the simulation it serves a
// SimBlockDevice and publishes the medium that a fixture gives it.
class IOBlockStorageDriver : public IOStorage
{
    KSIM_DECLARE_CLASS(IOBlockStorageDriver)

    // Serves `device` (retained).
    virtual bool initWithDevice(iokitsim::SimBlockDevice *device);
    // Attaches the medium as this driver's client, keeps it and registers it.
    bool publishMedia(IOMedia *media);
    IOMedia *getMediaObject() const { return m_media; }
    iokitsim::SimBlockDevice *getDevice() const { return m_device; }

    // Takes the medium away from the system (a disc is ejected): on success the medium is
    // terminated. Takes no argument and gives an IOReturn.
    virtual IOReturn withdrawMedia();
    // For tests: what withdrawMedia() answers, and how often it was asked.
    void setWithdrawResult(IOReturn result);
    unsigned int getWithdrawCount() const;

    void read(IOService *client, UInt64 byteStart, IOMemoryDescriptor *buffer,
              IOStorageAttributes *attributes, IOStorageCompletion *completion) override;
    void write(IOService *client, UInt64 byteStart, IOMemoryDescriptor *buffer,
               IOStorageAttributes *attributes, IOStorageCompletion *completion) override;
    IOReturn synchronizeCache(IOService *client) override;

protected:
    void free() override;

private:
    iokitsim::SimBlockDevice *m_device = nullptr;
    IOMedia *m_media = nullptr;
    IOReturn m_withdrawResult = kIOReturnSuccess;
    unsigned int m_withdrawCount = 0;
};
