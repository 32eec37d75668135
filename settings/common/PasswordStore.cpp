/*
 * A process-wide store for the password hash and its hint, both held through m_settings. The
 * password is hashed over its UTF-16 code units in little-endian byte order. An empty password or
 * hint removes its setting. checkPassword compares a fresh hash against the stored one. With no
 * stored hash every check fails and isPasswordEmpty is true.
 */
#include "PasswordStore.h"

#include "OrvConstants.h"

#include <QCryptographicHash>

PasswordStore &PasswordStore::instance()
{
    // A function-local static, created on the first call.
    static PasswordStore store;
    return store;
}

QByteArray PasswordStore::hashPassword(const QString &password)
{
    // Byte order fixed here rather than taken from the processor.
    QByteArray bytes;
    bytes.reserve(password.size() * 2);
    // Low byte first. For example, "A" (0x0041) gives the bytes 0x41 0x00 on any processor.
    for (const QChar unit : password) {
        bytes.append(char(unit.unicode() & 0xff));
        bytes.append(char(unit.unicode() >> 8));
    }
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
}

bool PasswordStore::setPassword(const QString &password)
{
    if (password.isEmpty())
        m_settings.remove(SETTING_HASH);
    else
        m_settings.setBinaryValue(SETTING_HASH, hashPassword(password));
    // Reports true whatever the settings write did.
    return true;
}

bool PasswordStore::setHint(const QString &hint)
{
    if (hint.isEmpty())
        m_settings.remove(SETTING_HINT);
    else
        m_settings.setValue(SETTING_HINT, hint);
    return true;
}

QByteArray PasswordStore::storedHash() const
{
    return storedHash(nullptr);
}

QByteArray PasswordStore::storedHash(bool *read) const
{
    QByteArray hash;
    // A missing hash or a failed read gives an empty hash, which the callers take as no password.
    if (!m_settings.binaryValue(SETTING_HASH, hash, read))
        return QByteArray();
    return hash;
}

bool PasswordStore::checkPassword(const QString &password) const
{
    const QByteArray stored = storedHash();
    // With no stored hash, every password fails, the empty one included.
    if (stored.isEmpty())
        return false;
    const QByteArray typed = hashPassword(password);
    return stored.size() == typed.size() && stored == typed;
}

bool PasswordStore::isPasswordEmpty() const
{
    return storedHash().isEmpty();
}

QString PasswordStore::hint(bool *read) const
{
    return m_settings.value(SETTING_HINT, QVariant(), read).toString();
}
