/*
 * Turns newline-separated, tab-separated replies from the "service" endpoint into device objects
 * and class-right pairs. listDevices and getClassRights send one request through a fresh
 * ServiceClient and hand the reply text to the matching parser. Both parsers split lines into
 * fields as string views without copying, read numbers with readUnsigned so malformed digits
 * become 0 rather than errors, and skip lines that do not have enough fields. parseDeviceList
 * creates each UsbDevice with new and returns the raw pointers.
 */
#include "DeviceListUtil.h"

#include "ServiceClient.h"
#include "UsbDevice.h"

#include <QStringTokenizer>
#include <QVarLengthArray>

#include <climits>

namespace {

// Unsigned decimal digits; anything else (a sign, other characters, a value too large for
// the target) reads as 0. Hand-rolled: the list can hold tens of thousands of lines.
template <typename T>
T readUnsigned(QStringView text, T max)
{
    if (text.isEmpty())
        return 0;
    T value = 0;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < u'0' || u > u'9')
            return 0;
        const T digit = T(u - u'0');
        // Overflow check before multiplying: with max INT_MAX, 214748364 followed by 8 gives
        // 214748364 > 214748363 and so 0, while followed by 7 it gives 2147483647.
        if (value > (max - digit) / 10)
            return 0;
        value = value * 10 + digit;
    }
    return value;
}

int readNumber(QStringView text)
{
    // The cap of INT_MAX keeps the cast to int from ever turning negative.
    return int(readUnsigned<uint>(text, uint(INT_MAX)));
}

using Fields = QVarLengthArray<QStringView, 32>;

void splitFields(QStringView line, Fields *fields)
{
    fields->clear();
    // Empty fields between adjacent tabs are kept, so every column stays at its fixed index.
    for (QStringView field : QStringTokenizer(line, u'\t'))
        fields->append(field);
}

} // namespace

QList<UsbDevice *> DeviceListUtil::listDevices()
{
    return parseDeviceList(ServiceClient(L"service").sendRequest(QStringLiteral("GET:LISTALL")));
}

QList<QPair<OrvDevice, OrvRight>> DeviceListUtil::getClassRights(QString &rightsText)
{
    // The raw reply is also handed back through rightsText.
    rightsText = ServiceClient(L"service").sendRequest(QStringLiteral("GET:RIGHTS:"));
    return parseClassRights(rightsText);
}

QList<UsbDevice *> DeviceListUtil::parseDeviceList(const QString &reply)
{
    QList<UsbDevice *> devices;
    Fields f;
    for (QStringView line : QStringTokenizer(reply, u'\n')) {
        splitFields(line, &f);
        if (f.size() < DeviceListColumns)
            continue;

        auto *device = new UsbDevice;
        device->setId(readNumber(f[0]));
        device->setColumn1(f[1].toString());
        device->setColumn2(f[2].toString());
        device->setColumn3(f[3].toString());
        device->setColumn4(f[4].toString());
        device->setColumn5(f[5].toString());
        device->setColumn6(f[6].toString());
        device->setFallbackDescription(f[7].toString());
        device->setDescription(f[8].toString());
        device->setVendorId(readNumber(f[9]));
        device->setProductId(readNumber(f[10]));
        device->setSerialNumber(f[11].toString());
        device->setVendorName(f[12].toString());
        device->setProductName(f[13].toString());
        const int right = readNumber(f[14]);
        // A right of 0 means no access; any other value grants it.
        device->setHasAccess(right != 0);
        device->setRight(right);
        device->setUserDescription(f[15].toString());
        device->setType(readNumber(f[16]));
        // Connected only for a non-empty field that does not start with '0': "1" is true, "0" and
        // "" are false.
        device->setConnected(!f[17].isEmpty() && !f[17].startsWith(u'0'));
        // Capacity uses the full 64-bit range instead of the INT_MAX cap.
        device->setCapacity(readUnsigned<quint64>(f[18], ~quint64(0)));
        device->setMountPath(f[19].toString());
        device->setColumn20(readNumber(f[20]));
        device->setLastConnected(f[22].toString());
        devices.append(device);
    }
    return devices;
}

QList<QPair<OrvDevice, OrvRight>> DeviceListUtil::parseClassRights(const QString &rightsText)
{
    QList<QPair<OrvDevice, OrvRight>> rights;
    Fields f;
    for (QStringView line : QStringTokenizer(rightsText, u'\n')) {
        splitFields(line, &f);
        // Only lines with at least 8 fields, "0" in fields 1 and 2 and an empty field 3 count;
        // field 0 gives the device class and field 4 the right.
        if (f.size() < 8 || f[1] != u"0" || f[2] != u"0" || !f[3].isEmpty())
            continue;
        rights.append(qMakePair(static_cast<OrvDevice>(readNumber(f[0])),
                                static_cast<OrvRight>(readNumber(f[4]))));
    }
    return rights;
}
