/*
 * Provides the string helpers the kernel extension uses in place of the C library: searching,
 * ASCII case folding, hexadecimal parsing, and formatting into a caller's buffer with a heap
 * fallback. The hexadecimal digit table is built at compile time and shared through
 * orv_hex_values. The rights parsing reads that table directly, so its fast path and orv_strtoul16
 * agree on what a digit is.
 */
#include "MacKernelUtil.h"

#include <IOKitTypes.h>

#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

char *orv_strrchr(const char *text, int c)
{
    // Returning at once for c == 0 keeps the terminator from ever being reported.
    if (!text || c == 0)
        return nullptr;
    const char *last = nullptr;
    for (const char *p = text; *p; ++p) {
        if (*p == static_cast<char>(c))
            last = p;
    }
    return const_cast<char *>(last);
}

char *orv_find_nth(const char *text, int c, int n)
{
    if (!text || n < 1)
        return nullptr;
    for (const char *p = text; *p; ++p) {
        // A count of n stops at the n-th match; the NUL ends the scan before it could match.
        if (*p == static_cast<char>(c) && --n == 0)
            return const_cast<char *>(p);
    }
    return nullptr;
}

int orv_isxdigit(int c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

static inline signed char fold(char c)
{
    // Only A-Z fold. The signed result makes bytes above 0x7F compare as negative.
    return static_cast<signed char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
}

int orv_strncasecmp(const char *a, const char *b, size_t n)
{
    for (; n; --n, ++a, ++b) {
        const signed char ca = fold(*a);
        const signed char cb = fold(*b);
        if (ca != cb)
            return ca - cb;
        if (ca == 0)
            return 0;
    }
    return 0;
}

int orv_is_witeable_cd_dvd_media(const char *type)
{
    static const char *const writable[] = {"CD-R",  "CD-RW",  "HD DVD-R", "HD DVD-RW",
                                           "DVD+R", "DVD+RW", "DVD-R",    "DVD-RW"};
    if (!type)
        return 0;
    for (const char *name : writable) {
        if (strcmp(type, name) == 0)
            return 1;
    }
    return 0;
}

namespace {
// Digit values of the hexadecimal digits, -1 for every other character.
struct HexTable
{
    signed char value[256];
    // Being constexpr, the table is filled at compile time and needs no initializer to run before
    // its first use.
    constexpr HexTable() : value()
    {
        for (int c = 0; c < 256; ++c)
            value[c] = -1;
        for (int c = '0'; c <= '9'; ++c)
            value[c] = static_cast<signed char>(c - '0');
        for (int c = 'a'; c <= 'f'; ++c)
            value[c] = static_cast<signed char>(c - 'a' + 10);
        for (int c = 'A'; c <= 'F'; ++c)
            value[c] = static_cast<signed char>(c - 'A' + 10);
    }
};
constexpr HexTable kHex;
} // namespace

const signed char *const orv_hex_values = kHex.value;

static inline int hexValue(char c)
{
    return kHex.value[static_cast<unsigned char>(c)];
}

// Rights lookups parse every line of the list for every device, so this is the hot path;
// it reads exactly what strtoul would, without locale handling.
unsigned long orv_strtoul16(const char *text, const char **end)
{
    const char *p = text;
    bool negative = false;
    // White space, a sign and a 0x prefix are possible only when the first character is no digit
    // or begins 0x; a plain field skips this block entirely.
    if (hexValue(*p) < 0 || (p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))) {
        while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
            ++p;
        if (*p == '-') {
            negative = true;
            ++p;
        } else if (*p == '+') {
            ++p;
        }
        // The prefix is skipped only when a digit follows it, so "0xg" reads as 0 and stops at the
        // x, as strtoul does.
        if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && hexValue(p[2]) >= 0)
            p += 2;
    }
    const char *digits = p;
    unsigned long value = 0;
    int d;
    // Up to 15 digits cannot overflow 64 bits; only longer numbers need the check.
    while ((d = hexValue(*p)) >= 0 && p - digits < 15) {
        value = value * 16 + static_cast<unsigned long>(d);
        ++p;
    }
    bool overflow = false;
    // Past 15 digits every further digit is checked. On overflow the scan still runs to the last
    // digit so that *end lands after the whole number.
    for (; (d = hexValue(*p)) >= 0; ++p) {
        if (value > (ULONG_MAX - static_cast<unsigned long>(d)) / 16)
            overflow = true;
        else
            value = value * 16 + static_cast<unsigned long>(d);
    }
    // With no digits, *end goes back to text even when white space or a sign was passed.
    if (p == digits) {
        if (end)
            *end = text;
        return 0;
    }
    if (end)
        *end = p;
    if (overflow)
        return ULONG_MAX;
    // Negation is unsigned, so "-1" gives ULONG_MAX, as strtoul does.
    return negative ? -value : value;
}

char *orv_format(char *buffer, size_t size, size_t *heapSize, const char *format, ...)
{
    *heapSize = 0;
    va_list args;
    va_start(args, format);
    const int length = vsnprintf(buffer, size, format, args);
    va_end(args);
    if (length < 0)
        return nullptr;
    if (static_cast<size_t>(length) < size)
        return buffer;
    const size_t needed = static_cast<size_t>(length) + 1;
    char *heap = static_cast<char *>(kernelAlloc(needed));
    if (!heap)
        return nullptr;
    // The first pass used up the arguments, so they are started again. Example: size 90 and a
    // 100-character text give a 101-byte heap buffer.
    va_start(args, format);
    vsnprintf(heap, needed, format, args);
    va_end(args);
    *heapSize = needed;
    return heap;
}
