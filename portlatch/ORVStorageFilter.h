#pragma once

#include "DeviceInfo.h"
#include "portlatch.h"

#include <IOStorage.h>

class IOMedia;
class OSString;

// The storage filter: attached to every medium of an interesting device, it identifies the
// device and publishes the medium according to the device's right.
class com_tarnix_driver_ORVStorageFilter : public IOStorage
{
    KSIM_DECLARE_CLASS(com_tarnix_driver_ORVStorageFilter)

    bool init(OSDictionary *properties = nullptr) override;

    // The device's DeviceDataString, retained for the caller; built once, with the right
    // current at that moment. Null when it cannot be built.
    virtual OSString *getDeviceDataString();

    // The device class behind a medium, from a quick walk up its providers; 0 when the filter
    // has no business with it.
    DeviceType isDeviceInteresting(IOMedia *media) const;
    // Fills the record from the registry; true when the device was identified. The type
    // argument (the probe's answer) is not read.
    bool getDeviceInfo(IOMedia *media, DeviceType type, DeviceInfo &info);

protected:
    void free() override;

private:
    IOMedia *m_childMedia;
    DeviceInfo m_deviceInfo;
    DeviceRight m_currentRight;
    OSString *m_deviceDataString;
    bool m_quiet;

    friend class ORVStorageFilterTestAccess;
};
