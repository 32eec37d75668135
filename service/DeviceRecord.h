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
