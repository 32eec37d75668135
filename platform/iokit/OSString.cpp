/*
 * Stores a copy of the C string, inline when short and in kernelAlloc memory otherwise; free()
 * gives back only the latter.
 */
#include "OSString.h"

#include <cstdlib>
#include <cstring>

KSIM_DEFINE_CLASS(OSString, OSObject)

OSString *OSString::withCString(const char *text)
{
    OSString *string = new OSString;
    if (string && !string->initWithCString(text)) {
        string->release();
        return nullptr;
    }
    return string;
}

bool OSString::initWithCString(const char *text)
{
    // A set m_text refuses a second init.
    if (!text || m_text || !OSObject::init())
        return false;
    const size_t length = std::strlen(text);
    // Texts up to 55 characters fit inline with their terminator; a 56-character text takes
    // kernelAlloc(57).
    char *copy = length < kInlineSize ? m_inline : static_cast<char *>(kernelAlloc(length + 1));
    if (!copy)
        return false;
    std::memcpy(copy, text, length + 1);
    m_text = copy;
    m_length = static_cast<unsigned int>(length);
    return true;
}

unsigned int OSString::getLength() const
{
    return m_length;
}

bool OSString::isEqualTo(const char *text) const
{
    return text && std::strcmp(getCStringNoCopy(), text) == 0;
}

bool OSString::isEqualTo(const OSObject *other) const
{
    const OSString *string = ioCast<OSString>(other);
    // Comparing with itself skips strcmp; any OSString subclass is compared by its text.
    return string && (string == this || isEqualTo(string->getCStringNoCopy()));
}

void OSString::free()
{
    // Frees with the same length + 1 size that was allocated.
    if (m_text && m_text != m_inline)
        kernelFree(m_text, m_length + 1);
    m_text = nullptr;
    OSObject::free();
}
