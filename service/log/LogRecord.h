#pragma once

#include "LogOrder.h"

#include <cstdint>
#include <string>

// One entry of the activity log. The device's names, ids and descriptions are copied onto
// the entry when it is recorded, so an entry outlives its device; the two descriptions are
// kept in step with the device while it exists.
struct LogRecord
{
    int64_t id = 0;
    int64_t deviceId = 0;
    std::string eventTime; // local time, "YYYY-MM-DD HH:MM:SS"
    int64_t eventType = 0; // 1 connected, 2 disconnected, ... 10
    int64_t deviceType = 0;
    int64_t deviceRight = 0;
    int64_t vendorId = 0;
    int64_t productId = 0;
    std::string serialNumber;
    std::string vendorName;
    std::string productName;
    std::string fallbackDescription;
    std::string description;
    std::string userDescription;
    std::string userName;
    std::string fileName;
    std::string fileType;

    // The value of one sort column by its dl column name.
    LogOrder::KeyPart sortValue(const char *column) const;
};
