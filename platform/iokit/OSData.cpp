/*
 * Copies the caller's bytes into kernel heap memory at init and compares by length, then by
 * content. A length of 0 allocates nothing and leaves the pointer null.
 */
#include "OSData.h"

#include <cstring>

KSIM_DEFINE_CLASS(OSData, OSObject)

OSData *OSData::withBytes(const void *bytes, unsigned int length)
{
    OSData *data = new OSData;
    if (data && !data->initWithBytes(bytes, length)) {
        data->release();
        return nullptr;
    }
    return data;
}

bool OSData::initWithBytes(const void *bytes, unsigned int length)
{
    // Null bytes are accepted only with length 0, and a second init is refused.
    if ((!bytes && length) || m_bytes || !OSObject::init())
        return false;
    if (length) {
        m_bytes = kernelAlloc(length);
        if (!m_bytes)
            return false;
        std::memcpy(m_bytes, bytes, length);
    }
    m_length = length;
    return true;
}

bool OSData::isEqualTo(const OSObject *other) const
{
    const OSData *data = ioCast<OSData>(other);
    return data && data->m_length == m_length &&
           (m_length == 0 || std::memcmp(data->m_bytes, m_bytes, m_length) == 0);
}

void OSData::free()
{
    if (m_bytes)
        kernelFree(m_bytes, m_length);
    m_bytes = nullptr;
    OSObject::free();
}
