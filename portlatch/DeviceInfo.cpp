#include "DeviceInfo.h"

namespace {
void copyText(char (&field)[DeviceInfo::kTextSize], const char *text, int length)
{
    if (!text)
        return;
    int limit = (length >= 1 && length <= DeviceInfo::kTextSize) ? length : DeviceInfo::kTextSize;
    if (limit > DeviceInfo::kTextSize - 1)
        limit = DeviceInfo::kTextSize - 1;
    int n = 0;
    for (; n < limit && text[n]; ++n) {
        const char c = text[n];
        field[n] = (c == '\t' || c == '\r' || c == '\n') ? ' ' : c;
    }
    field[n] = '\0';
}
} // namespace

DeviceInfo::DeviceInfo()
    : m_deviceType(dtNone), m_vendorId(0), m_productId(0), m_deviceSize(0), m_burnable(false),
      m_doNotAttachIfAllowed(false)
{
    m_serialNumber[0] = '\0';
    m_vendorName[0] = '\0';
    m_productName[0] = '\0';
}

void DeviceInfo::setSerialNumber(const char *text, int length)
{
    copyText(m_serialNumber, text, length);
}

void DeviceInfo::setVendorName(const char *text, int length)
{
    copyText(m_vendorName, text, length);
}

void DeviceInfo::setProductName(const char *text, int length)
{
    copyText(m_productName, text, length);
}
