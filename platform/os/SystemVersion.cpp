/*
 * Answers the system version query from the environment instead of the system. Each query reads
 * ORV_FAKE_OS_VERSION afresh, so a change to it applies to the next selector asked. A reading
 * holds the three parts, 10.6.8 by default, and the one selector, if any, at which to fail.
 */
#include "SystemVersion.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace SystemVersion {

namespace {

struct Reading {
    std::int32_t parts[3] = {10, 6, 8};
    // Zero means no failure; none of the three selectors packs to zero, so zero fails none of
    // them.
    std::uint32_t failAt = 0;
};

Reading readEnvironment()
{
    Reading reading;
    const char *text = std::getenv("ORV_FAKE_OS_VERSION");
    if (!text || !*text)
        return reading;
    if (std::strncmp(text, "fail:", 5) == 0) {
        const char *code = text + 5;
        // A code that is not four characters long leaves failAt at zero and the default version in
        // place.
        if (std::strlen(code) == 4)
            reading.failAt = (std::uint32_t(std::uint8_t(code[0])) << 24) |
                             (std::uint32_t(std::uint8_t(code[1])) << 16) |
                             (std::uint32_t(std::uint8_t(code[2])) << 8) |
                             std::uint32_t(std::uint8_t(code[3]));
        return reading;
    }
    int major = 0, minor = 0, fix = 0;
    // Two parts are enough, so "10.4" reads as 10.4.0; with fewer, the default stays.
    if (std::sscanf(text, "%d.%d.%d", &major, &minor, &fix) >= 2) {
        reading.parts[0] = major;
        reading.parts[1] = minor;
        reading.parts[2] = fix;
    }
    return reading;
}

} // namespace

int query(std::uint32_t selector, std::int32_t *response)
{
    const Reading reading = readEnvironment();
    if (selector == reading.failAt)
        return UndefinedSelectorErr;
    if (selector == SelectorMajor)
        *response = reading.parts[0];
    else if (selector == SelectorMinor)
        *response = reading.parts[1];
    else if (selector == SelectorFix)
        *response = reading.parts[2];
    else
        return UndefinedSelectorErr;
    return NoErr;
}

} // namespace SystemVersion
