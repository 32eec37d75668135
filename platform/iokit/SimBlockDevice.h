#pragma once

// A simulated block device: bytes in memory, a write-protect switch and counters that show
// what reached the device. Not for kernel code.

#include "OSObject.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace iokitsim {

class SimBlockDevice : public OSObject
{
    KSIM_DECLARE_CLASS(SimBlockDevice)

    static SimBlockDevice *withSize(uint64_t size, uint32_t blockSize, bool writeProtected);

    uint64_t size() const { return m_size; }
    uint32_t blockSize() const { return m_blockSize; }
    bool isWriteProtected() const { return m_writeProtected; }

    IOReturn read(uint64_t offset, void *bytes, uint64_t length);
    // Refused with kIOReturnNotWritable when the device is write-protected.
    IOReturn write(uint64_t offset, const void *bytes, uint64_t length);
    IOReturn synchronize();

    // Counters: writes that reached the device (refused ones included), bytes written, cache
    // flushes.
    uint64_t writeRequests() const;
    uint64_t bytesWritten() const;
    uint64_t synchronizeCount() const;
    // Direct access for fixtures and checks, bypassing the counters.
    void fill(uint64_t offset, const std::string &bytes);
    std::string peek(uint64_t offset, uint64_t length) const;

private:
    mutable std::mutex m_mutex;
    std::vector<uint8_t> m_bytes;
    uint64_t m_size = 0;
    uint32_t m_blockSize = 512;
    bool m_writeProtected = false;
    uint64_t m_writeRequests = 0;
    uint64_t m_bytesWritten = 0;
    uint64_t m_syncs = 0;
};

} // namespace iokitsim
