#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A device as the kernel extension names it: its data line "type, vendor id, product id,
// serial number, vendor name, product name, right" (tab-separated, numbers hexadecimal),
// carried by the events of its queue and by its enumeration of attached devices.
struct DeviceEvent
{
    enum Kind
    {
        Attached = 1,
        Detached = 2,
        Stop = 0xff // the stop record: the reader stops listening
    };

    Kind kind = Attached;
    std::string dataString; // as the kernel sent it (cut short when it was too long)
    uint32_t type = 0;
    uint32_t vendorId = 0;
    uint32_t productId = 0;
    std::string serialNumber;
    std::string vendorName;
    std::string productName;
    std::optional<uint32_t> right; // none when the line was cut before it

    // Class, ids and serial: what tells one device from another.
    bool sameDevice(const DeviceEvent &other) const
    {
        return type == other.type && vendorId == other.vendorId && productId == other.productId &&
               serialNumber == other.serialNumber;
    }

    // One record of the event queue; nothing for a record that is no event.
    static std::optional<DeviceEvent> fromRecord(const std::vector<uint8_t> &record);
    // One data line; nothing when it does not even hold the class, ids and serial. A line
    // that was cut short (cut) carries no right.
    static std::optional<DeviceEvent> fromDataString(const std::string &line, Kind kind,
                                                     bool cut = false);
    // The lines of one enumeration answer ("line\n" each).
    static std::vector<DeviceEvent> fromEnumeration(const std::string &text);
};
