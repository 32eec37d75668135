/*
 * Sits between one SimBlockDevice and its whole medium. initWithDevice must come first; until it
 * does, read and write answer kIOReturnBadArgument and synchronizeCache answers
 * kIOReturnNotAttached, and after it they pass requests to the device. publishMedia attaches one
 * medium as this driver's client, and withdrawMedia terminates that medium. The withdraw result
 * and counter are shared with tests and guarded by the arbitration lock.
 */
#include "IOBlockStorageDriver.h"

#include "IOMedia.h"
#include "IOMemoryDescriptor.h"
#include "SimBlockDevice.h"

#include <vector>

KSIM_DEFINE_CLASS(IOBlockStorageDriver, IOStorage)

bool IOBlockStorageDriver::initWithDevice(iokitsim::SimBlockDevice *device)
{
    // A second call, or a call with no device, fails without touching the device already held.
    if (!device || m_device || !IOStorage::init())
        return false;
    device->retain();
    m_device = device;
    return true;
}

bool IOBlockStorageDriver::publishMedia(IOMedia *media)
{
    if (!media || m_media || !media->attach(this))
        return false;
    media->retain();
    m_media = media;
    media->registerService();
    return true;
}

// The medium is retained under the lock and terminated after unlocking, so terminate runs without
// the arbitration lock held and the medium cannot vanish meanwhile. Every call is counted, even
// one that fails.
IOReturn IOBlockStorageDriver::withdrawMedia()
{
    IOReturn result;
    IOMedia *media;
    lockForArbitration();
    ++m_withdrawCount;
    result = m_withdrawResult;
    media = m_media;
    if (media)
        media->retain();
    unlockForArbitration();
    if (result == kIOReturnSuccess && media)
        media->terminate(0);
    if (media)
        media->release();
    return result;
}

void IOBlockStorageDriver::setWithdrawResult(IOReturn result)
{
    lockForArbitration();
    m_withdrawResult = result;
    unlockForArbitration();
}

unsigned int IOBlockStorageDriver::getWithdrawCount() const
{
    IOBlockStorageDriver *self = const_cast<IOBlockStorageDriver *>(this);
    self->lockForArbitration();
    const unsigned int count = m_withdrawCount;
    self->unlockForArbitration();
    return count;
}

void IOBlockStorageDriver::read(IOService *, UInt64 byteStart, IOMemoryDescriptor *buffer,
                                IOStorageAttributes *, IOStorageCompletion *completion)
{
    if (!buffer || !m_device) {
        complete(completion, kIOReturnBadArgument, 0);
        return;
    }
    // Reads into a temporary of the descriptor's full length. On failure the descriptor is left
    // untouched and the completion reports 0 bytes.
    std::vector<char> bytes(static_cast<size_t>(buffer->getLength()));
    IOReturn status = m_device->read(byteStart, bytes.data(), bytes.size());
    if (status == kIOReturnSuccess)
        buffer->writeBytes(0, bytes.data(), bytes.size());
    complete(completion, status, status == kIOReturnSuccess ? bytes.size() : 0);
}

void IOBlockStorageDriver::write(IOService *, UInt64 byteStart, IOMemoryDescriptor *buffer,
                                 IOStorageAttributes *, IOStorageCompletion *completion)
{
    if (!buffer || !m_device) {
        complete(completion, kIOReturnBadArgument, 0);
        return;
    }
    std::vector<char> bytes(static_cast<size_t>(buffer->getLength()));
    buffer->readBytes(0, bytes.data(), bytes.size());
    const IOReturn status = m_device->write(byteStart, bytes.data(), bytes.size());
    complete(completion, status, status == kIOReturnSuccess ? bytes.size() : 0);
}

IOReturn IOBlockStorageDriver::synchronizeCache(IOService *)
{
    return m_device ? m_device->synchronize() : kIOReturnNotAttached;
}

// Releases the medium and the device retained by publishMedia and initWithDevice.
void IOBlockStorageDriver::free()
{
    if (m_media)
        m_media->release();
    m_media = nullptr;
    if (m_device)
        m_device->release();
    m_device = nullptr;
    IOStorage::free();
}
