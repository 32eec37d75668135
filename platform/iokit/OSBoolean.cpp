/*
 * Hands out one of two shared objects, built on first use and chosen by the value, retained on
 * each call so callers release it as usual.
 */
#include "OSBoolean.h"

KSIM_DEFINE_CLASS(OSBoolean, OSObject)

OSBoolean *OSBoolean::withBoolean(bool value)
{
    static OSBoolean *const values[2] = {
        [] {
            OSBoolean *b = new OSBoolean;
            b->m_value = false;
            return b;
        }(),
        [] {
            OSBoolean *b = new OSBoolean;
            b->m_value = true;
            return b;
        }(),
    };
    OSBoolean *result = values[value ? 1 : 0];
    result->retain();
    return result;
}
