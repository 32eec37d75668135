#include "InstanceLock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

InstanceLock::InstanceLock(const QString &id) : m_lock(new QLockFile(lockFilePath(id)))
{
    // Only a dead owner makes a lock stale, however old it is.
    m_lock->setStaleLockTime(0);
    m_locked = m_lock->tryLock(0);
}

InstanceLock::~InstanceLock() = default;

QString InstanceLock::lockFilePath(const QString &id)
{
    // The runtime folder is the user's own (mode 0700), so nobody else can hold our lock.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    const QByteArray digest =
        QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return folder + QStringLiteral("/orv-instance-") + QString::fromLatin1(digest) +
           QStringLiteral(".lock");
}
