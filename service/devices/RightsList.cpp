#include "RightsList.h"

#include "TextFields.h"

#include <DeviceRightItem.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

using TextFields::split;

bool decimal32(const std::string &text, uint32_t *value)
{
    if (text.empty() || text.size() > 10)
        return false;
    uint64_t number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        number = number * 10 + static_cast<uint64_t>(c - '0');
    }
    if (number > 0xffffffffULL)
        return false;
    *value = static_cast<uint32_t>(number);
    return true;
}

std::string hex(uint32_t value)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    do {
        text.insert(text.begin(), digits[value & 0xf]);
        value >>= 4;
    } while (value);
    return text;
}

// A number as the kernel reads it: base 16, leading white space, sign and "0x" allowed.
unsigned long long readHex(const char *text, const char **end)
{
    char *stop = nullptr;
    const unsigned long long value = std::strtoull(text, &stop, 16);
    *end = stop;
    return value;
}

// Nothing but the white space the kernel's number reader skips, the TAB included.
bool isBlank(const std::string &field)
{
    for (const char c : field)
        if (!std::isspace(static_cast<unsigned char>(c)))
            return false;
    return true;
}

char fold(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether the kernel extension takes the line as a rule: it is read by the extension's own
// rights item, exactly as "rights-list" reads each of its strings, so the service and the
// extension cannot disagree on it. An item that cannot even be made takes nothing.
bool kernelReads(const std::string &line)
{
    auto *item = new com_tarnix_driver_DeviceRightItem;
    if (!item)
        return false;
    const bool read = item->init(line.c_str());
    item->release();
    return read;
}

} // namespace

bool RightsList::toKernelLines(const std::string &list, std::vector<std::string> *lines,
                               std::string *error)
{
    lines->clear();
    std::vector<std::string> converted;
    const std::vector<std::string> texts = split(list, '\n');
    for (size_t i = 0; i < texts.size(); ++i) {
        if (texts[i].empty())
            continue;
        const std::string number = "rights line " + std::to_string(i + 1);
        // The kernel takes C strings: a NUL would cut the rule short.
        if (texts[i].find('\0') != std::string::npos) {
            *error = number + " holds a NUL character";
            return false;
        }
        std::vector<std::string> fields = split(texts[i], '\t');
        if (fields.size() < 5) {
            *error = number + " has no right field";
            return false;
        }
        uint32_t type = 0;
        uint32_t right = 0;
        if (!decimal32(fields[0], &type)) {
            *error = number + ": the device class \"" + fields[0] + "\" is not a decimal number";
            return false;
        }
        if (!decimal32(fields[4], &right)) {
            *error = number + ": the right \"" + fields[4] + "\" is not a decimal number";
            return false;
        }
        fields[0] = hex(type);
        fields[4] = hex(right);
        std::string line = fields[0];
        for (size_t f = 1; f < fields.size(); ++f)
            line += '\t' + fields[f];
        // The kernel would keep the lines it reads and drop this one: a list in force for a
        // moment that nobody asked for. Refused here, nothing reaches the kernel. An id of
        // blanks or nothing at all it would read from the next field on, every field after
        // it shifted: a rule for another device.
        if (isBlank(fields[1]) || isBlank(fields[2]) || !kernelReads(line)) {
            *error = number + ": the kernel extension cannot read it as a rule (the vendor id \"" +
                     fields[1] + "\" and the product id \"" + fields[2] +
                     "\" must be hexadecimal numbers)";
            return false;
        }
        converted.push_back(std::move(line));
    }
    *lines = std::move(converted);
    return true;
}

unsigned RightsList::score(const std::string &kernelLine, uint32_t type, uint32_t vendorId,
                           uint32_t productId, const std::string &serial)
{
    const char *p = kernelLine.c_str();
    const char *end = p;
    if (static_cast<uint32_t>(readHex(p, &end)) != type)
        return 0;
    unsigned score = 1;
    // Vendor and product: 0 is any; a value above 32 bits never equals a device's id.
    const uint32_t ids[] = {vendorId, productId};
    for (const uint32_t id : ids) {
        if (!*end)
            return score;
        const unsigned long long value = readHex(end + 1, &end);
        if (value != 0) {
            if (value != id)
                return 0;
            ++score;
        }
    }
    if (!*end)
        return score;
    const char *field = end + 1;
    const char *tab = std::strchr(field, '\t');
    if (!tab)
        return score;
    const size_t length = static_cast<size_t>(tab - field);
    if (length != 0 && !(length == 1 && field[0] == '0')) {
        // The rule's serial is a prefix of the device's, letters in either case.
        if (serial.size() < length)
            return 0;
        for (size_t i = 0; i < length; ++i)
            if (fold(field[i]) != fold(serial[i]))
                return 0;
        ++score;
    }
    // The field after the right: a leading "1" weighs the rule four times.
    const char *afterRight = std::strchr(tab + 1, '\t');
    if (afterRight && afterRight[1] == '1')
        score <<= 2;
    return score;
}

int64_t RightsList::rightOf(const std::string &kernelLine)
{
    size_t at = std::string::npos;
    for (int i = 0; i < 4; ++i) {
        at = kernelLine.find('\t', at == std::string::npos ? 0 : at + 1);
        if (at == std::string::npos)
            return 0;
    }
    const char *end = nullptr;
    const unsigned long long value = readHex(kernelLine.c_str() + at + 1, &end);
    switch (static_cast<uint32_t>(value)) {
    case 1:
    case 10:
    case 101:
    case 201:
    case 301:
    case 401:
    case 500:
        return static_cast<uint32_t>(value);
    default:
        return 0;
    }
}

int64_t RightsList::rightFor(const std::vector<std::string> &kernelLines, uint32_t type,
                             uint32_t vendorId, uint32_t productId, const std::string &serial)
{
    unsigned best = 0;
    int64_t right = 0;
    for (const std::string &line : kernelLines) {
        const unsigned s = score(line, type, vendorId, productId, serial);
        if (s > best) {
            best = s;
            right = rightOf(line);
        }
    }
    return right;
}
