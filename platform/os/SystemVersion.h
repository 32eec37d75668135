#pragma once

#include <cstdint>

// Stand-in for the system version query: answers one selector at a time, as the real
// query does. It reports 10.6.8 unless ORV_FAKE_OS_VERSION says otherwise:
//   ORV_FAKE_OS_VERSION=10.4.11     another version
//   ORV_FAKE_OS_VERSION=fail:sys2   the query fails at that selector (sys1, sys2 or sys3)
namespace SystemVersion {

constexpr std::uint32_t fourCharCode(const char (&code)[5])
{
    return (std::uint32_t(std::uint8_t(code[0])) << 24) |
           (std::uint32_t(std::uint8_t(code[1])) << 16) |
           (std::uint32_t(std::uint8_t(code[2])) << 8) | std::uint32_t(std::uint8_t(code[3]));
}

constexpr std::uint32_t SelectorMajor = fourCharCode("sys1");
constexpr std::uint32_t SelectorMinor = fourCharCode("sys2");
constexpr std::uint32_t SelectorFix = fourCharCode("sys3");

constexpr int NoErr = 0;
constexpr int UndefinedSelectorErr = -5551;

// NoErr and the value, or an error code with the output untouched.
int query(std::uint32_t selector, std::int32_t *response);

} // namespace SystemVersion
