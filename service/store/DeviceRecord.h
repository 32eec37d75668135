#pragma once

#include <array>
#include <cstdint>
#include <string>

// One device of the service's device list: every column of a "GET:LISTALL" line.
struct DeviceRecord
{
    int64_t id = 0;
    std::array<std::string, 6> columns1to6; // columns 1 to 6; the applications do not read them
    std::string fallbackDescription;
    std::string description;
    int64_t vendorId = 0;
    int64_t productId = 0;
    std::string serialNumber;
    std::string vendorName;
    std::string productName;
    int64_t right = 0; // OrvRight
    std::string userDescription;
    int64_t type = 0; // OrvDevice
    bool connected = false;
    int64_t capacity = 0; // bytes
    std::string mountPath;
    int64_t column20 = 0;
    std::string column21;
    std::string lastConnected; // UTC, "YYYY-MM-DD HH:MM:SS"

    // Allowed or read-only: what the notifier is told as the second field of
    // "kvt_device_changed".
    bool isAuthorized() const { return right == 1 || right == 10; }
};

// The name of a device class as the Devices page shows it, for the classes the kernel
// extension reports.
inline const char *deviceClassName(int64_t type)
{
    switch (type) {
    case 1:
        return "USB Storage Device";
    case 6:
        return "Internal Card Reader";
    case 8:
        return "Firewire Bus";
    case 10:
        return "Internal CD or DVD RW";
    case 28:
        return "Thunderbolt";
    default:
        return "Unknown Device";
    }
}
