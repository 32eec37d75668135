#pragma once

#include "OSString.h"

// A unique string: equal texts give the same object. Used as dictionary keys.
// Symbols live as long as the process.
class OSSymbol : public OSString
{
    KSIM_DECLARE_CLASS(OSSymbol)

    // The symbol for the text, retained for the caller; null when it cannot be made.
    static const OSSymbol *withCString(const char *text);
    static const OSSymbol *withString(const OSString *string);
};
