/*
 * Holds one rights rule as its own text and answers each question by parsing that text in place.
 * init either builds the text from values or checks a given text. getDeviceType and getRight read
 * the first and fifth fields. matchDevice walks the fields in order, scoring a device against the
 * rule. Hexadecimal fields go through readHex, which handles plain digit runs itself and hands
 * everything else to orv_strtoul16.
 */
#include "DeviceRightItem.h"

#include "MacKernelUtil.h"

#include <string.h>

KSIM_DEFINE_CLASS(com_tarnix_driver_DeviceRightItem, OSString)

namespace {
inline int hexDigit(char c)
{
    // The cast to unsigned char keeps bytes above 0x7F inside the 256-entry table.
    return orv_hex_values[static_cast<unsigned char>(c)];
}

// orv_strtoul16 with the common case inline: a field that starts with a digit, is no "0x"
// prefix and has at most 15 digits (matching scans every line for every device).
inline unsigned long readHex(const char *text, const char **end)
{
    int d = hexDigit(text[0]);
    // Leading white space, a sign or a 0x prefix is left to orv_strtoul16.
    if (d < 0 || (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')))
        return orv_strtoul16(text, end);
    unsigned long value = static_cast<unsigned long>(d);
    const char *p = text + 1;
    while ((d = hexDigit(*p)) >= 0) {
        // Sixteen or more digits could overflow, so orv_strtoul16 reads the whole field again with
        // its saturation to ULONG_MAX.
        if (p - text >= 15)
            return orv_strtoul16(text, end);
        value = value * 16 + static_cast<unsigned long>(d);
        ++p;
    }
    *end = p;
    return value;
}
} // namespace

void com_tarnix_driver_DeviceRightItem::release() const
{
    OSString::release();
}

void com_tarnix_driver_DeviceRightItem::free()
{
    OSString::free();
}

bool com_tarnix_driver_DeviceRightItem::init(DeviceType type, unsigned int vendorId,
                                             unsigned int productId, const char *serial,
                                             DeviceRight right)
{
    if (!serial)
        serial = "";
    char buffer[90] = {0};
    size_t heapSize;
    // The 90-byte stack buffer holds the usual text; a long serial makes orv_format allocate, and
    // that buffer is freed here with the size it reported. Example: type 1, vendor 0x5ac, product
    // 0x12 and serial "AB" give "1\t5ac\t12\tAB\t" followed by the right in hex.
    char *text = orv_format(buffer, sizeof buffer, &heapSize, "%x\t%x\t%x\t%s\t%x",
                            static_cast<unsigned int>(type), vendorId, productId, serial,
                            static_cast<unsigned int>(right));
    if (!text)
        return false;
    const bool done = initWithCString(text);
    if (heapSize)
        kernelFree(text, heapSize);
    return done;
}

bool com_tarnix_driver_DeviceRightItem::init(const char *text)
{
    if (!validateRightString(text))
        return false;
    return initWithCString(text);
}

const char *com_tarnix_driver_DeviceRightItem::toString() const
{
    return getCStringNoCopy();
}

DeviceType com_tarnix_driver_DeviceRightItem::getDeviceType() const
{
    // The type is the first field, read up to its TAB.
    return static_cast<DeviceType>(
        static_cast<unsigned int>(orv_strtoul16(getCStringNoCopy(), nullptr)));
}

DeviceRight com_tarnix_driver_DeviceRightItem::getRight() const
{
    // The fourth TAB ends the serial, so the right is the fifth field. A missing field or an
    // unknown value reads as drDeny.
    const char *tab = orv_find_nth(getCStringNoCopy(), '\t', 4);
    if (!tab)
        return drDeny;
    switch (static_cast<unsigned int>(orv_strtoul16(tab + 1, nullptr))) {
    case drAllow:
        return drAllow;
    case drReadOnly:
        return drReadOnly;
    case drDeny101:
        return drDeny101;
    case drDeny201:
        return drDeny201;
    case drDeny301:
        return drDeny301;
    case drDeny401:
        return drDeny401;
    case drRight500:
        return drRight500;
    default:
        return drDeny;
    }
}

bool com_tarnix_driver_DeviceRightItem::validateRightString(const char *text)
{
    if (!text)
        return false;
    const char *p = text;
    // Each numeric field must end at a TAB. The serial may then hold anything but a TAB, and the
    // right must begin with a hex digit.
    for (int field = 0; field < 3; ++field) {
        const char *end;
        orv_strtoul16(p, &end);
        if (*end != '\t')
            return false;
        p = end + 1;
    }
    const char *tab = strchr(p, '\t');
    return tab && orv_isxdigit(static_cast<unsigned char>(tab[1]));
}

unsigned int com_tarnix_driver_DeviceRightItem::matchDevice(DeviceType type, unsigned int vendorId,
                                                            unsigned int productId,
                                                            const char *serial) const
{
    const char *p = getCStringNoCopy();
    const char *end;
    // A type mismatch rejects the rule outright; the type is the one field that can never mean
    // any.
    if (static_cast<unsigned int>(readHex(p, &end)) != static_cast<unsigned int>(type))
        return 0;
    unsigned int score = 1;
    // Each numeric field is followed by its TAB in a valid item; the checks keep a text that
    // ends early from being read past its end.
    if (!*end)
        return score;
    unsigned long value = readHex(end + 1, &end);
    if (value != 0) {
        if (value != vendorId)
            return 0;
        ++score;
    }
    if (!*end)
        return score;
    value = readHex(end + 1, &end);
    if (value != 0) {
        if (value != productId)
            return 0;
        ++score;
    }
    if (!*end)
        return score;
    const char *field = end + 1;
    const char *tab = strchr(field, '\t');
    if (!tab)
        return score;
    const size_t length = static_cast<size_t>(tab - field);
    // Only the rule's length is compared, so the rule's serial must be a prefix of the device's. A
    // shorter device serial meets its NUL and fails.
    if (length != 0 && !(length == 1 && field[0] == '0')) {
        if (orv_strncasecmp(field, serial ? serial : "", length) != 0)
            return 0;
        ++score;
    }
    // The serial's TAB counts as the first, so the second is the TAB after the right field.
    // Example: rule "1\t5ac\t0\tAB\t0\t1" against type 1, vendor 0x5ac, serial "ab12" scores 1 + 1
    // + 1 = 3, times four = 12.
    const char *flagTab = orv_find_nth(tab, '\t', 2);
    if (flagTab && flagTab[1] == '1')
        score <<= 2;
    return score;
}
