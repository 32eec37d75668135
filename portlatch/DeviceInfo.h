#pragma once

#include "portlatch.h"

// The identity of the device behind a filtered medium, filled once when the filter starts.
// Texts are NUL-terminated fields of 64 bytes.
class DeviceInfo
{
public:
    enum
    {
        kTextSize = 64
    };

    DeviceInfo();

    DeviceType getDeviceType() const { return m_deviceType; }
    void setDeviceType(DeviceType type) { m_deviceType = type; }
    unsigned int getVendorId() const { return m_vendorId; }
    void setVendorId(unsigned int id) { m_vendorId = id; }
    unsigned int getProductId() const { return m_productId; }
    void setProductId(unsigned int id) { m_productId = id; }

    // The text setters take the text's first `length` characters when 1 <= length <= 64,
    // the whole text otherwise, never past its NUL, cut to 63. A null text changes nothing.
    // TAB, CR and LF become spaces: the texts end up in tab-separated, line-based output.
    // A cut never splits a UTF-8 character: it goes before one that would not fit whole.
    const char *getSerialNumber() const { return m_serialNumber; }
    void setSerialNumber(const char *text, int length);
    const char *getVendorName() const { return m_vendorName; }
    void setVendorName(const char *text, int length);
    const char *getProductName() const { return m_productName; }
    void setProductName(const char *text, int length);

    unsigned long long getDeviceSize() const { return m_deviceSize; }
    void setDeviceSize(unsigned long long size) { m_deviceSize = size; }
    bool isBurnable() const { return m_burnable; }
    void setBurnable(bool burnable) { m_burnable = burnable; }
    bool doNotAttachIfAllowed() const { return m_doNotAttachIfAllowed; }
    void setDoNotAttachIfAllowed(bool value) { m_doNotAttachIfAllowed = value; }

private:
    DeviceType m_deviceType;
    unsigned int m_vendorId;
    unsigned int m_productId;
    char m_serialNumber[kTextSize];
    char m_vendorName[kTextSize];
    char m_productName[kTextSize];
    unsigned long long m_deviceSize;
    bool m_burnable;
    bool m_doNotAttachIfAllowed;
};
