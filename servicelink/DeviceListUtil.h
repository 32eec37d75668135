#pragma once

#include "LocalExchange.h"
#include "OrvTypes.h"

#include <QList>
#include <QPair>
#include <QString>

class UsbDevice;

// Loads the two lists the service keeps: the devices ever seen and the class rules of the
// rights list. Stateless.
class DeviceListUtil
{
public:
    DeviceListUtil() {}

    // New records in reply order; the caller owns and deletes them.
    QList<UsbDevice *> listDevices();
    // The class rules in reply order; rightsText receives the whole reply (empty on failure).
    QList<QPair<OrvDevice, OrvRight>> getClassRights(QString &rightsText);

    // The parsing halves, apart from the requests.
    static QList<UsbDevice *> parseDeviceList(const QString &reply);
    static QList<QPair<OrvDevice, OrvRight>> parseClassRights(const QString &rightsText);

    static const int DeviceListColumns = 23;
};
