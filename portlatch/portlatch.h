#pragma once

// What the kernel extension shares with the device-control service: device classes and
// rights, the event and enumeration formats, the user-client selectors and the names of its
// services and properties. Kernel code: C headers only.

#include <stdint.h>

// Device class of the device behind a medium (the shared device-class codes). Any 32-bit
// value may appear in a rule, so the enumerations carry a fixed width.
enum DeviceType : uint32_t
{
    dtNone = 0, // not filtered
    dtUsbStorage = 1,
    dtInternalCardReader = 6,
    dtFireWire = 8,
    dtCdDvd = 10,
    dtThunderbolt = 28,
};

// Right of a device. 101, 201, 301 and 401 act as deny; 500 is accepted without behaviour.
enum DeviceRight : uint32_t
{
    drDeny = 0,
    drAllow = 1,
    drReadOnly = 10,
    drDeny101 = 101,
    drDeny201 = 201,
    drDeny301 = 301,
    drDeny401 = 401,
    drRight500 = 500,
};

enum DeviceEventMessages : uint32_t
{
    DeviceAttached = 1,
    DeviceDetached = 2,
};

// The stop record of the event queue: one byte no event uses.
#define ORV_EVENT_STOP_RECORD 0xFF
// Event records carry at most this many characters of the device data string.
#define ORV_EVENT_TEXT_MAX 254
// Capacity of the event queue, in bytes.
#define ORV_EVENT_QUEUE_CAPACITY 4100

// Input of the enumeration of attached devices (user-client selector 2), 8 bytes.
struct DevEnumKey
{
    uint32_t reserved;  // not read
    int32_t startIndex; // first entry to return, counted from 0
};

enum DevEnumStatus
{
    desComplete = 0, // every entry from the start index on is in this answer
    desMore = 1,     // an entry did not fit; ask again from startIndex + count
    desNone = 2,     // no entry at or after the start index
};

#define ORV_DEV_ENUM_TEXT_SIZE 2048

// Output of the enumeration, 2,060 bytes: lines "DeviceDataString\n", NUL-terminated at
// byte length - 1.
struct DevEnumData
{
    uint32_t status;
    uint32_t count;
    uint32_t length; // bytes of the lines plus one for the NUL
    char text[ORV_DEV_ENUM_TEXT_SIZE];
};

static_assert(sizeof(DevEnumKey) == 8, "DevEnumKey is 8 bytes");
static_assert(sizeof(DevEnumData) == 2060, "DevEnumData is 2,060 bytes");

// User-client selectors.
enum OrvUserClientSelector
{
    kOrvOpenUserClient = 0,
    kOrvCloseUserClient = 1,
    kOrvEnumerateDevices = 2,
    kOrvUserClientMethodCount = 3,
};

// Registered names of the services.
#define ORV_RIGHTS_SERVICE_NAME "com_tarnix_driver_ORVDeviceRights"
#define ORV_STORAGE_FILTER_NAME "com_tarnix_driver_ORVStorageFilter"
#define ORV_USER_CLIENT_CLASS "com_tarnix_driver_ORVDeviceRightsUserClient"

// Commands set as properties of the rights service.
#define ORV_RIGHTS_LIST_KEY "rights-list"
#define ORV_STOP_LISTEN_EVENTS_KEY "stop-listen-events"
#define ORV_STOP_LISTEN_EVENTS_VALUE 255

// The medium a filter publishes: its name and location formats and its match property.
#define ORV_CHILD_NAME_FORMAT "ORV_Controlled_%d"
#define ORV_CHILD_LOCATION_FORMAT "%d"
#define ORV_MATCH_KEY "ORVMatch"
