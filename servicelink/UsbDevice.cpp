/*
 * Formats ids as hex. For 0x781, formatId gives "0781" and formatNameAndId gives "Name (0781)", or
 * "781" without a name. An id of 0 gives "0", or the name, or "0000".
 */
#include "UsbDevice.h"

UsbDevice::UsbDevice() = default;

QString UsbDevice::formatId(int id)
{
    if (id == 0)
        return QStringLiteral("0");
    return QStringLiteral("%1").arg(static_cast<uint>(id), 4, 16, QLatin1Char('0'));
}

QString UsbDevice::formatNameAndId(const QString &name, int id)
{
    if (id == 0)
        return name.isEmpty() ? QStringLiteral("0000") : name;
    if (name.isEmpty())
        return QString::number(static_cast<uint>(id), 16);
    return name + QStringLiteral(" (") +
           QStringLiteral("%1").arg(static_cast<uint>(id), 4, 16, QLatin1Char('0')).toUpper() +
           QLatin1Char(')');
}
