#pragma once

// Small string utilities of the kernel extension (C names; kernel code).

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// The last occurrence of `c` in `text`, or null; the terminating NUL is never found.
char *orv_strrchr(const char *text, int c);
// The n-th occurrence (n from 1) of `c` in `text`, the first character counting; null when
// the text is null, n < 1 or there are fewer occurrences. The NUL is never found.
char *orv_find_nth(const char *text, int c, int n);
// 1 for 0-9, a-f, A-F; 0 otherwise.
int orv_isxdigit(int c);
// Compares at most n characters, folding A-Z onto a-z (ASCII only); 0 once a NUL has compared
// equal; otherwise the difference of the first differing folded characters as signed chars.
int orv_strncasecmp(const char *a, const char *b, size_t n);
// 1 when the optical media type names a writable disc ("CD-R", "CD-RW", "HD DVD-R",
// "HD DVD-RW", "DVD+R", "DVD+RW", "DVD-R", "DVD-RW", exactly); 0 otherwise and for null.
int orv_is_witeable_cd_dvd_media(const char *type);
// Reads a number the way strtoul(text, end, 16) does: leading white space skipped, optional
// sign and 0x prefix, ULONG_MAX on overflow, 0 with *end = text when there is no digit.
unsigned long orv_strtoul16(const char *text, const char **end);
// The value of each hexadecimal digit character, -1 for every other character.
extern const signed char *const orv_hex_values;
// Formats as snprintf does into `buffer` (`size` bytes) when the text fits; otherwise into a
// kernel heap buffer of exactly the needed size, which the caller frees with
// kernelFree(text, *heapSize). *heapSize is 0 when `buffer` holds the text. Null when the
// formatting fails or the heap buffer cannot be had.
char *orv_format(char *buffer, size_t size, size_t *heapSize, const char *format, ...)
    __attribute__((format(printf, 4, 5)));

#ifdef __cplusplus
}
#endif
