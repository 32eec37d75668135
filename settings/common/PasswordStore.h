#pragma once

#include "ServiceSettings.h"

#include <QByteArray>
#include <QString>

// The one way to the application password's digest ("Hash") and its hint ("Hint"), both
// kept by the service. The password itself is never stored.
class PasswordStore
{
public:
    static PasswordStore &instance();

    // MD5 over the password's UTF-16 code units, low byte first. Kept as it is so that
    // digests stored by earlier versions keep unlocking.
    static QByteArray hashPassword(const QString &password);

    // An empty password removes the digest; an empty hint removes the hint. The service's
    // answer is not read, so both return true.
    bool setPassword(const QString &password);
    bool setHint(const QString &hint);

    QByteArray storedHash() const;
    // With read, whether the service answered: an empty digest after a failed read says
    // nothing about whether a password is set.
    QByteArray storedHash(bool *read) const;
    bool checkPassword(const QString &password) const;
    bool isPasswordEmpty() const;
    QString hint(bool *read = nullptr) const;

private:
    PasswordStore() = default;
    PasswordStore(const PasswordStore &) = delete;
    PasswordStore &operator=(const PasswordStore &) = delete;

    ServiceSettings m_settings;
};
