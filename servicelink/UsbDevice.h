/*
 * Holds one device's fields as a plain value type. Each getter returns its field and each setter
 * overwrites it, with no checks, no signals and no link between fields. Strings are returned by
 * const reference, so a reference kept across a setter call on the same record sees the new value.
 * The two static helpers turn an id into the text forms used in rights lines and for display.
 */
#pragma once

#include <QString>

// One device of the service's device list: a plain record filled from one "GET:LISTALL" line.
class UsbDevice
{
public:
    UsbDevice();

    int id() const { return m_id; }
    void setId(int value) { m_id = value; }
    const QString &column1() const { return m_column1; }
    void setColumn1(const QString &value) { m_column1 = value; }
    const QString &column2() const { return m_column2; }
    void setColumn2(const QString &value) { m_column2 = value; }
    const QString &column3() const { return m_column3; }
    void setColumn3(const QString &value) { m_column3 = value; }
    const QString &column4() const { return m_column4; }
    void setColumn4(const QString &value) { m_column4 = value; }
    const QString &column5() const { return m_column5; }
    void setColumn5(const QString &value) { m_column5 = value; }
    const QString &column6() const { return m_column6; }
    void setColumn6(const QString &value) { m_column6 = value; }
    const QString &fallbackDescription() const { return m_fallbackDescription; }
    void setFallbackDescription(const QString &value) { m_fallbackDescription = value; }
    const QString &description() const { return m_description; }
    void setDescription(const QString &value) { m_description = value; }
    // Product and vendor ids are ints; formatId prints 0 as "0", the form for any id, and others
    // as four hex digits, e.g. 0x781 as "0781".
    int productId() const { return m_productId; }
    void setProductId(int value) { m_productId = value; }
    int vendorId() const { return m_vendorId; }
    void setVendorId(int value) { m_vendorId = value; }
    const QString &serialNumber() const { return m_serialNumber; }
    void setSerialNumber(const QString &value) { m_serialNumber = value; }
    const QString &vendorName() const { return m_vendorName; }
    void setVendorName(const QString &value) { m_vendorName = value; }
    const QString &productName() const { return m_productName; }
    void setProductName(const QString &value) { m_productName = value; }
    bool hasAccess() const { return m_hasAccess; }
    void setHasAccess(bool value) { m_hasAccess = value; }
    int right() const { return m_right; }
    void setRight(int value) { m_right = value; }
    const QString &userDescription() const { return m_userDescription; }
    void setUserDescription(const QString &value) { m_userDescription = value; }
    bool isConnected() const { return m_isConnected; }
    void setConnected(bool value) { m_isConnected = value; }
    int type() const { return m_type; }
    void setType(int value) { m_type = value; }
    quint64 capacity() const { return m_capacity; }
    void setCapacity(quint64 value) { m_capacity = value; }
    const QString &mountPath() const { return m_mountPath; }
    void setMountPath(const QString &value) { m_mountPath = value; }
    int column20() const { return m_column20; }
    void setColumn20(int value) { m_column20 = value; }
    const QString &lastConnected() const { return m_lastConnected; }
    void setLastConnected(const QString &value) { m_lastConnected = value; }

    // The form of an id inside rights lines: "%04x", or "0" for any.
    static QString formatId(int id);
    // The display form: "Name (0781)", "781" without a name, "0000" for neither.
    static QString formatNameAndId(const QString &name, int id);

private:
    // Numbers start at 0, flags at false and strings empty, so a field never set keeps these
    // values.
    int m_id = 0;
    QString m_column1;
    QString m_column2;
    QString m_column3;
    QString m_column4;
    QString m_column5;
    QString m_column6;
    QString m_fallbackDescription;
    QString m_description;
    int m_productId = 0;
    int m_vendorId = 0;
    QString m_serialNumber;
    QString m_vendorName;
    QString m_productName;
    // Starts false, as m_isConnected does, so a new record reads as having no access and as
    // disconnected until set.
    bool m_hasAccess = false;
    int m_right = 0;
    QString m_userDescription;
    bool m_isConnected = false;
    int m_type = 0;
    // The one 64-bit field; every other number here is an int.
    quint64 m_capacity = 0;
    QString m_mountPath;
    int m_column20 = 0;
    QString m_lastConnected;
};
