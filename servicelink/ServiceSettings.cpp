/*
 * Reads and writes named settings held by the device-control service; each call builds one text
 * request, sends it over the local socket through sendRaw and, for reads, turns the reply into a
 * typed value. Keys carry the group path kept in m_group, which beginGroup and endGroup grow and
 * shrink in pairs. A write sends "PUT:SETTING:key:type:" plus encodeValue's bytes. A read sends
 * "GET:SETTING:key" and expects "type:data", which decodeReply parses, falling back to the
 * caller's default on anything unusable. The optional read flags let callers tell an absent
 * setting from a failed exchange.
 */
#include "ServiceSettings.h"

#include "OrvConstants.h"
#include "ServiceClient.h"

#include <QDebug>

#include <optional>

namespace {

// Written once before main runs and only read afterwards.
const QString rawPath = ServiceClient::socketPath(QStringLiteral("service"));

bool isSecretKey(const QString &fullKey)
{
    // With no slash lastIndexOf gives -1, so mid(0) compares the whole key; for "a/b" only "b" is
    // compared.
    const qsizetype slash = fullKey.lastIndexOf(QLatin1Char('/'));
    return fullKey.mid(slash + 1) == SETTING_SMTP_PASSWORD;
}

} // namespace

ServiceSettings::ServiceSettings() = default;

void ServiceSettings::beginGroup(const QString &name)
{
    // Groups nest: beginGroup("a") then beginGroup("b") gives "a/b"; the first segment gets no
    // slash, so keys never start with one.
    if (!m_group.isEmpty())
        m_group += QLatin1Char('/');
    m_group += name;
}

void ServiceSettings::endGroup()
{
    // Drops only the last segment: "a/b" becomes "a" and "a" becomes empty; an empty group stays
    // empty.
    const qsizetype slash = m_group.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        m_group.clear();
    else
        m_group.truncate(slash);
}

QString ServiceSettings::fullKey(const QString &key) const
{
    if (m_group.isEmpty())
        return key;
    return m_group + QLatin1Char('/') + key;
}

bool ServiceSettings::isValidValueType(int type)
{
    switch (type) {
    case vtDWord:
    case vtQWord:
    case vtStr:
    case vtBinary:
        return true;
    default:
        qDebug() << "invalid value type: " << type;
        return false;
    }
}

namespace {

// The type number before a reply's first colon; none when it has no such number.
std::optional<int> replyType(const QByteArray &reply)
{
    const qsizetype colon = reply.indexOf(':');
    // Also rejects a reply that starts with ":", whose type part would be empty.
    if (colon <= 0)
        return std::nullopt;
    bool ok = false;
    const int type = reply.left(colon).toInt(&ok, 10);
    return ok ? std::optional<int>(type) : std::nullopt;
}

} // namespace

QVariant ServiceSettings::decodeReply(const QByteArray &reply, const QString &key,
                                      const QVariant &defaultValue)
{
    if (reply.isEmpty()) {
        qDebug() << "Empty response from client";
        return defaultValue;
    }
    const std::optional<int> header = replyType(reply);
    // A well-formed reply with an unknown type number, such as "7:x", is logged by
    // isValidValueType and yields the default.
    if (!header || !isValidValueType(*header))
        return defaultValue;
    const int type = *header;

    // Takes everything after the first colon, so a string value may itself contain colons.
    const QByteArray data = reply.mid(reply.indexOf(':') + 1);
    if (data.isEmpty()) {
        qDebug() << "got empty data from orvclient";
        return defaultValue;
    }

    bool ok = false;
    switch (type) {
    case vtDWord: {
        const uint number = data.toUInt(&ok, 10);
        // An unparsable number becomes 0 rather than the default: "3:abc" decodes to uint 0.
        const uint value = ok ? number : 0;
        qDebug() << "got vtDWord: " << value;
        return QVariant::fromValue<uint>(value);
    }
    case vtQWord: {
        const qulonglong number = data.toULongLong(&ok, 10);
        const qulonglong value = ok ? number : 0;
        qDebug() << "got vtQWord: " << value;
        return QVariant::fromValue<qulonglong>(value);
    }
    case vtStr: {
        // Text ends at the first NUL, so "10:ab\0cd" gives "ab".
        const qsizetype nul = data.indexOf('\0');
        const QString text = QString::fromUtf8(nul < 0 ? data : data.left(nul));
        // The password setting's text is never logged.
        if (isSecretKey(key))
            qDebug() << "got vtStr: ";
        else
            qDebug() << "got vtStr: " << text;
        return QVariant(text);
    }
    // Only vtBinary can reach here because the type was checked above; its bytes come back as they
    // arrived.
    default:
        qDebug() << "got vtBinary";
        return QVariant(data);
    }
}

bool ServiceSettings::isSettingReply(const QByteArray &reply)
{
    if (reply.isEmpty())
        return true;
    const std::optional<int> type = replyType(reply);
    return type && (*type == vtDWord || *type == vtQWord || *type == vtStr || *type == vtBinary);
}

QVariant ServiceSettings::value(const QString &key, const QVariant &defaultValue) const
{
    return value(key, defaultValue, nullptr);
}

QVariant ServiceSettings::value(const QString &key, const QVariant &defaultValue, bool *read) const
{
    const QString full = fullKey(key);
    ServiceOutcome outcome = ServiceOutcome::ConnectFailed;
    const QByteArray reply = sendRaw((QStringLiteral("GET:SETTING:") + full).toUtf8(), &outcome);
    // Being answered is not enough: a non-empty reply that is not "type:..." also makes read
    // false.
    if (read)
        *read = isAnswered(outcome) && isSettingReply(reply);
    // The reply is decoded even on failure; sendRaw then returns empty bytes, so the default comes
    // back.
    return decodeReply(reply, full, defaultValue);
}

QByteArray ServiceSettings::encodeValue(const QVariant &value)
{
    // The metatype id doubles as the wire type because the enum uses the same numbers.
    switch (value.metaType().id()) {
    case vtDWord:
        return QByteArray::number(value.toUInt());
    case vtQWord:
        return QByteArray::number(value.toULongLong());
    case vtStr:
        return value.toString().toUtf8();
    case vtBinary:
        return value.toByteArray();
    default:
        return QByteArray();
    }
}

void ServiceSettings::setValue(const QString &key, const QVariant &value)
{
    const int type = value.metaType().id();
    // A value of any other type is dropped without sending a request.
    if (!isValidValueType(type))
        return;
    // For a uint 42 under key "k" with no group, the request is "PUT:SETTING:k:3:42".
    QByteArray request = (QStringLiteral("PUT:SETTING:") + fullKey(key) + QLatin1Char(':') +
                          QString::number(type) + QLatin1Char(':'))
                             .toUtf8();
    request += encodeValue(value);
    sendRaw(request);
}

bool ServiceSettings::contains(const QString &key) const
{
    return contains(key, nullptr);
}

bool ServiceSettings::contains(const QString &key, bool *read) const
{
    ServiceOutcome outcome = ServiceOutcome::ConnectFailed;
    const QByteArray reply =
        sendRaw((QStringLiteral("HAS:SETTING:") + fullKey(key)).toUtf8(), &outcome);
    if (read)
        *read = isAnswered(outcome);
    // Any non-empty reply means present; a failed exchange also gives false, and only read tells
    // the two apart.
    return !reply.isEmpty();
}

void ServiceSettings::remove(const QString &key)
{
    sendRaw((QStringLiteral("REMOVE:SETTING:") + fullKey(key)).toUtf8());
}

bool ServiceSettings::binaryValue(const QString &key, QByteArray &value) const
{
    return binaryValue(key, value, nullptr);
}

bool ServiceSettings::binaryValue(const QString &key, QByteArray &value, bool *read) const
{
    const QVariant stored = this->value(key, QVariant(), read);
    // An absent, failed or non-binary setting each return false and leave value untouched.
    if (stored.metaType().id() != vtBinary)
        return false;
    value = stored.toByteArray();
    return true;
}

bool ServiceSettings::setBinaryValue(const QString &key, const QByteArray &value)
{
    setValue(key, QVariant(value));
    // Always true, since setValue reports nothing back.
    return true;
}

QByteArray ServiceSettings::sendRaw(const QByteArray &request)
{
    return sendRaw(request, nullptr);
}

QByteArray ServiceSettings::sendRaw(const QByteArray &request, ServiceOutcome *outcome)
{
    const LocalExchange::Result result = LocalExchange::run(rawPath, request);
    if (outcome)
        *outcome = result.outcome;

    // When logFailure returns true the reply is replaced by empty bytes; outcome has already been
    // set either way.
    if (LocalExchange::logFailure(result, rawPath))
        return QByteArray();
    return result.reply;
}
