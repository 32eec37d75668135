/*
 * Parses the kernel extension's device lines into DeviceEvent values. A queue record is one kind
 * byte followed by a data line, or a lone stop byte. fromRecord strips the kind byte and any
 * NUL-ended cut, then fromDataString splits the tab-separated fields. fromEnumeration runs the
 * same parser over each newline-separated line and drops the lines that do not parse.
 */
#include "DeviceEvent.h"

#include "TextFields.h"

namespace {

bool readHex32(const std::string &text, uint32_t *value)
{
    // At most eight hex digits, so the value always fits in 32 bits without an overflow check; an
    // empty field fails. For example, "05ac" gives 1452.
    if (text.empty() || text.size() > 8)
        return false;
    uint32_t number = 0;
    for (const char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        number = number * 16 + static_cast<uint32_t>(digit);
    }
    *value = number;
    return true;
}

} // namespace

std::optional<DeviceEvent> DeviceEvent::fromRecord(const std::vector<uint8_t> &record)
{
    if (record.empty())
        return std::nullopt;
    // Only a one-byte record is a stop; a longer record that starts with the stop byte is rejected
    // below.
    if (record.size() == 1 && record[0] == Stop) {
        DeviceEvent stop;
        stop.kind = Stop;
        return stop;
    }
    if (record[0] != Attached && record[0] != Detached)
        return std::nullopt;
    // A long line arrives cut short and ended by a NUL.
    std::string text(record.begin() + 1, record.end());
    const size_t nul = text.find('\0');
    const bool cut = nul != std::string::npos;
    if (cut)
        text.resize(nul);
    return fromDataString(text, static_cast<Kind>(record[0]), cut);
}

std::optional<DeviceEvent> DeviceEvent::fromDataString(const std::string &line, Kind kind, bool cut)
{
    const std::vector<std::string> fields = TextFields::split(line, '\t');
    DeviceEvent event;
    event.kind = kind;
    event.dataString = line;
    // Fewer than four fields, or any id that is not hex, rejects the whole line; the serial is
    // kept as it stands.
    if (fields.size() < 4 || !readHex32(fields[0], &event.type) ||
        !readHex32(fields[1], &event.vendorId) || !readHex32(fields[2], &event.productId))
        return std::nullopt;
    event.serialNumber = fields[3];
    // The names are written as they stand; a tab inside one would add fields, so the right
    // is always the last field and the product name takes whatever lies between. A line cut
    // short has lost its right.
    const bool hasRight = !cut && fields.size() >= 7;
    if (fields.size() >= 5)
        event.vendorName = fields[4];
    if (fields.size() >= 6) {
        // With seven fields and no cut, the product name is fields[5] alone; with nine, it is
        // fields 5 to 7 joined by tabs, and fields[8] is the right.
        const size_t last = hasRight ? fields.size() - 1 : fields.size();
        for (size_t i = 5; i < last; ++i)
            event.productName += (i > 5 ? "\t" : "") + fields[i];
    }
    uint32_t right = 0;
    // A right field that is not hex leaves right empty rather than rejecting the event.
    if (hasRight && readHex32(fields.back(), &right))
        event.right = right;
    return event;
}

std::vector<DeviceEvent> DeviceEvent::fromEnumeration(const std::string &text)
{
    std::vector<DeviceEvent> devices;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        if (auto device = fromDataString(text.substr(start, end - start), Attached))
            devices.push_back(std::move(*device));
        // A trailing newline ends the loop without an extra empty line; an empty line in between
        // cannot hold four fields and is skipped.
        start = end + 1;
    }
    return devices;
}
