/*
 * Makes width-masked unsigned numbers; a failed init releases the new instance, and equality
 * compares stored values only.
 */
#include "OSNumber.h"

KSIM_DEFINE_CLASS(OSNumber, OSObject)

OSNumber *OSNumber::withNumber(unsigned long long value, unsigned int numberOfBits)
{
    OSNumber *number = new OSNumber;
    if (number && !number->init(value, numberOfBits)) {
        number->release();
        return nullptr;
    }
    return number;
}

bool OSNumber::init(unsigned long long value, unsigned int numberOfBits)
{
    if (numberOfBits == 0 || numberOfBits > 64 || !OSObject::init())
        return false;
    m_bits = numberOfBits;
    // Shifting 1ULL by 64 is undefined, hence the special case; with 8 bits, 0x1FF is masked by
    // 0xFF to 0xFF.
    m_value = numberOfBits == 64 ? value : (value & ((1ULL << numberOfBits) - 1));
    return true;
}

bool OSNumber::isEqualTo(const OSObject *other) const
{
    const OSNumber *number = ioCast<OSNumber>(other);
    return number && number->m_value == m_value;
}
