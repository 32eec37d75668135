#pragma once

#include "OSObject.h"

// An unsigned number of 8 to 64 bits.
class OSNumber : public OSObject
{
    KSIM_DECLARE_CLASS(OSNumber)

    static OSNumber *withNumber(unsigned long long value, unsigned int numberOfBits);

    virtual bool init(unsigned long long value, unsigned int numberOfBits);
    unsigned int numberOfBits() const { return m_bits; }
    UInt8 unsigned8BitValue() const { return static_cast<UInt8>(m_value); }
    UInt16 unsigned16BitValue() const { return static_cast<UInt16>(m_value); }
    UInt32 unsigned32BitValue() const { return static_cast<UInt32>(m_value); }
    UInt64 unsigned64BitValue() const { return m_value; }
    // Equal value when the other object is a number.
    bool isEqualTo(const OSObject *other) const override;

private:
    UInt64 m_value = 0;
    unsigned int m_bits = 0;
};
