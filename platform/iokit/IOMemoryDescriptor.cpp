/*
 * Describes a range of memory that kernel code copies into and out of, with each copy clamped to
 * the range's length; an owner object may keep the memory alive. A mapping from map() points at
 * the same address and retains the descriptor, which retains the owner. The memory therefore lives
 * as long as any link of that chain.
 */
#include "IOMemoryDescriptor.h"

#include <cstring>

KSIM_DEFINE_CLASS(IOMemoryDescriptor, OSObject)
KSIM_DEFINE_CLASS(IOMemoryMap, OSObject)

IOMemoryDescriptor *IOMemoryDescriptor::withAddress(void *address, IOByteCount length,
                                                    IODirection direction)
{
    return withOwnedAddress(address, length, direction, nullptr);
}

IOMemoryDescriptor *IOMemoryDescriptor::withOwnedAddress(void *address, IOByteCount length,
                                                         IODirection direction, OSObject *owner)
{
    IOMemoryDescriptor *descriptor = new IOMemoryDescriptor;
    if (descriptor && !descriptor->initWithAddress(address, length, direction, owner)) {
        descriptor->release();
        return nullptr;
    }
    return descriptor;
}

bool IOMemoryDescriptor::initWithAddress(void *address, IOByteCount length, IODirection direction,
                                         OSObject *owner)
{
    // A null address is accepted only with length 0, and a descriptor cannot be initialised twice.
    if ((!address && length) || m_address || !OSObject::init())
        return false;
    m_address = address;
    m_length = length;
    m_direction = direction;
    if (owner) {
        owner->retain();
        m_owner = owner;
    }
    return true;
}

IOByteCount IOMemoryDescriptor::readBytes(IOByteCount offset, void *bytes, IOByteCount length) const
{
    if (!bytes || offset >= m_length)
        return 0;
    // Copies are clamped: offset 6 and length 10 on an 8-byte range copy 2 bytes, and an offset at
    // or past the end copies none.
    const IOByteCount count = length < m_length - offset ? length : m_length - offset;
    std::memcpy(bytes, static_cast<const char *>(m_address) + offset, count);
    return count;
}

IOByteCount IOMemoryDescriptor::writeBytes(IOByteCount offset, const void *bytes,
                                           IOByteCount length)
{
    if (!bytes || offset >= m_length)
        return 0;
    const IOByteCount count = length < m_length - offset ? length : m_length - offset;
    std::memcpy(static_cast<char *>(m_address) + offset, bytes, count);
    return count;
}

IOMemoryMap *IOMemoryDescriptor::map()
{
    IOMemoryMap *mapping = new IOMemoryMap;
    // No new memory is mapped: the mapping reuses the descriptor's own address and length.
    if (mapping && !mapping->initWithDescriptor(this, m_address, m_length)) {
        mapping->release();
        return nullptr;
    }
    return mapping;
}

void IOMemoryDescriptor::free()
{
    if (m_owner)
        m_owner->release();
    m_owner = nullptr;
    OSObject::free();
}

bool IOMemoryMap::initWithDescriptor(IOMemoryDescriptor *descriptor, void *address,
                                     IOByteCount length)
{
    if (!descriptor || m_descriptor || !OSObject::init())
        return false;
    descriptor->retain();
    m_descriptor = descriptor;
    m_address = address;
    m_length = length;
    return true;
}

void IOMemoryMap::free()
{
    // Releasing the descriptor may in turn release its owner and free the shared memory.
    if (m_descriptor)
        m_descriptor->release();
    m_descriptor = nullptr;
    OSObject::free();
}
