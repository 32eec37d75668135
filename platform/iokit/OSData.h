/*
 * Declares a byte buffer filled once at init. Readers get its pointer without a copy, and the
 * object frees the memory in free.
 */
#pragma once

#include "OSObject.h"

// An immutable byte buffer.
class OSData : public OSObject
{
    KSIM_DECLARE_CLASS(OSData)

    static OSData *withBytes(const void *bytes, unsigned int length);

    virtual bool initWithBytes(const void *bytes, unsigned int length);
    const void *getBytesNoCopy() const { return m_bytes; }
    unsigned int getLength() const { return m_length; }
    bool isEqualTo(const OSObject *other) const override;

protected:
    void free() override;

private:
    void *m_bytes = nullptr;
    unsigned int m_length = 0;
};
