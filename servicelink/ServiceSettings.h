#pragma once

#include "LocalExchange.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

// The value types a setting may have, numbered as Qt's metatype ids.
enum SettingValueType {
    vtDWord = 3,   // unsigned 32-bit, decimal on the wire
    vtQWord = 5,   // unsigned 64-bit, decimal on the wire
    vtStr = 10,    // text, UTF-8 on the wire
    vtBinary = 12  // bytes, unchanged on the wire
};

// Settings kept by the device-control service, with the shape of a settings object:
// groups, typed values with defaults, contains and remove. No cache: every call is one
// request to the service.
class ServiceSettings
{
public:
    ServiceSettings();

    void beginGroup(const QString &name);
    void endGroup();
    QString fullKey(const QString &key) const;

    QVariant value(const QString &key, const QVariant &defaultValue = QVariant()) const;
    // The same, and whether the service answered the read: false when the reply came late,
    // was cut short or is no setting at all. An absent setting is read (as the default); a
    // failed one gives the default too, and what the caller builds on it must not be written
    // back over the stored value.
    QVariant value(const QString &key, const QVariant &defaultValue, bool *read) const;
    void setValue(const QString &key, const QVariant &value);
    bool contains(const QString &key) const;
    bool contains(const QString &key, bool *read) const;
    void remove(const QString &key);

    bool binaryValue(const QString &key, QByteArray &value) const;
    bool binaryValue(const QString &key, QByteArray &value, bool *read) const;
    bool setBinaryValue(const QString &key, const QByteArray &value);

    static bool isValidValueType(int type);

    // One raw exchange with the service; empty bytes on any failure. The request is never
    // logged: it carries setting values.
    static QByteArray sendRaw(const QByteArray &request);
    static QByteArray sendRaw(const QByteArray &request, ServiceOutcome *outcome);

    // The wire forms, apart from the exchange.
    static QByteArray encodeValue(const QVariant &value);
    static QVariant decodeReply(const QByteArray &reply, const QString &key,
                                const QVariant &defaultValue);
    // Whether a whole reply to a read is a setting's: empty (absent), or a valid type number
    // and ":" with the value.
    static bool isSettingReply(const QByteArray &reply);

private:
    QString m_group;
};
