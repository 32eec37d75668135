#pragma once

#include "OSObject.h"

// The two truth values; there is one object of each, never freed.
class OSBoolean : public OSObject
{
    KSIM_DECLARE_CLASS(OSBoolean)

    // The shared object for the value, retained for the caller.
    static OSBoolean *withBoolean(bool value);
    bool isTrue() const { return m_value; }
    bool isFalse() const { return !m_value; }
    bool getValue() const { return m_value; }

private:
    bool m_value = false;
};
