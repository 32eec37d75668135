#pragma once

#include "OSObject.h"

// An immutable C string.
class OSString : public OSObject
{
    KSIM_DECLARE_CLASS(OSString)

    static OSString *withCString(const char *text);

    virtual bool initWithCString(const char *text);
    const char *getCStringNoCopy() const { return m_text ? m_text : ""; }
    unsigned int getLength() const;
    bool isEqualTo(const char *text) const;
    // Equal text when the other object is a string.
    bool isEqualTo(const OSObject *other) const override;

protected:
    void free() override;

private:
    // Short texts live inside the object: rights lookups walk many strings, and one memory
    // access per string instead of two matters there.
    enum
    {
        kInlineSize = 56
    };
    char *m_text = nullptr;
    unsigned int m_length = 0;
    char m_inline[kInlineSize];
};
