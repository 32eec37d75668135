#pragma once

#include <charconv>
#include <string>
#include <vector>

// Reading the service's plain-text forms: lines and fields, and numbers as people write
// them on a command line.
namespace TextFields {

// The pieces between separators, empty ones included: "a\t\tb" gives three.
inline std::vector<std::string> split(const std::string &text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

// Decimal, or hexadecimal after "0x" (vendor and product ids are usually written so); no
// sign, nothing after the digits.
template <typename T> bool parseNumber(const std::string &text, T *value)
{
    int base = 10;
    const char *begin = text.data();
    const char *end = text.data() + text.size();
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        begin += 2;
    }
    if (begin == end || *begin == '-' || *begin == '+')
        return false;
    const auto [stop, error] = std::from_chars(begin, end, *value, base);
    return error == std::errc() && stop == end;
}

} // namespace TextFields
