/*
 * Holds the disk as a zero-filled byte vector of the given size behind one mutex, which every
 * accessor takes. read and write fail whole requests that reach past the end, write counts each
 * request before checking write protection, and fill and peek clip to the end without touching the
 * counters.
 */
#include "SimBlockDevice.h"

#include <algorithm>
#include <cstring>

namespace iokitsim {

KSIM_DEFINE_CLASS(SimBlockDevice, OSObject)

SimBlockDevice *SimBlockDevice::withSize(uint64_t size, uint32_t blockSize, bool writeProtected)
{
    SimBlockDevice *device = new SimBlockDevice;
    if (!device)
        return nullptr;
    device->init();
    device->m_size = size;
    // A block size of 0 becomes 512.
    device->m_blockSize = blockSize ? blockSize : 512;
    device->m_writeProtected = writeProtected;
    device->m_bytes.assign(static_cast<size_t>(size), 0);
    return device;
}

IOReturn SimBlockDevice::read(uint64_t offset, void *bytes, uint64_t length)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Written as a subtraction so offset + length cannot wrap: with size 1024, offset 1000 and
    // length 100, 100 > 24 rejects it.
    if (offset > m_size || length > m_size - offset)
        return kIOReturnBadArgument;
    std::memcpy(bytes, m_bytes.data() + offset, static_cast<size_t>(length));
    return kIOReturnSuccess;
}

IOReturn SimBlockDevice::write(uint64_t offset, const void *bytes, uint64_t length)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Counted first, so refused writes show up in writeRequests but not in bytesWritten.
    ++m_writeRequests;
    if (m_writeProtected)
        return kIOReturnNotWritable;
    if (offset > m_size || length > m_size - offset)
        return kIOReturnBadArgument;
    std::memcpy(m_bytes.data() + offset, bytes, static_cast<size_t>(length));
    m_bytesWritten += length;
    return kIOReturnSuccess;
}

IOReturn SimBlockDevice::synchronize()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_syncs;
    return kIOReturnSuccess;
}

uint64_t SimBlockDevice::writeRequests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_writeRequests;
}

uint64_t SimBlockDevice::bytesWritten() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bytesWritten;
}

uint64_t SimBlockDevice::synchronizeCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_syncs;
}

void SimBlockDevice::fill(uint64_t offset, const std::string &bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (offset >= m_size)
        return;
    // Clips the copy: with size 1024, offset 1000 and 100 bytes, only 24 are written.
    const size_t count = static_cast<size_t>(std::min<uint64_t>(bytes.size(), m_size - offset));
    std::memcpy(m_bytes.data() + offset, bytes.data(), count);
}

std::string SimBlockDevice::peek(uint64_t offset, uint64_t length) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (offset >= m_size)
        return std::string();
    // Returns fewer bytes than asked when the range runs past the end, and an empty string at or
    // beyond the end.
    const size_t count = static_cast<size_t>(std::min<uint64_t>(length, m_size - offset));
    return std::string(reinterpret_cast<const char *>(m_bytes.data() + offset), count);
}

} // namespace iokitsim
