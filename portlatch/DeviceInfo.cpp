#include "DeviceInfo.h"

namespace {
bool isContinuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Where the UTF-8 character that the byte at `end` continues begins, when the bytes before
// `end` are its lead and continuation bytes; `end` itself otherwise (not UTF-8: left as is).
int characterStart(const char *text, int end)
{
    int start = end;
    while (start > 0 && end - start < 3 && isContinuation(text[start - 1]))
        --start;
    if (start == 0)
        return end;
    const unsigned char lead = static_cast<unsigned char>(text[start - 1]);
    const int length = lead >= 0xF0 && lead <= 0xF7   ? 4
                       : lead >= 0xE0 && lead <= 0xEF ? 3
                       : lead >= 0xC2 && lead <= 0xDF ? 2
                                                      : 0;
    // Only a character that really runs on past the cut.
    return length > end - (start - 1) ? start - 1 : end;
}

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
    // A cut inside a UTF-8 character would leave half of it, which no reader can take back
    // as the device names it: the cut goes before that character instead.
    if (n == limit && isContinuation(text[n]))
        n = characterStart(field, n);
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
