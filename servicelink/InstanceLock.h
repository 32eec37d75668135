#pragma once

#include <QString>

#include <memory>

class QLockFile;

// One running instance per user and id: a lock file in the user's private runtime folder.
// A lock left behind by a run that crashed is taken over.
class InstanceLock
{
public:
    explicit InstanceLock(const QString &id);
    ~InstanceLock();

    // True when this object holds the lock; false when another live instance does.
    bool isLocked() const { return m_locked; }

    static QString lockFilePath(const QString &id);

private:
    std::unique_ptr<QLockFile> m_lock;
    bool m_locked = false;
};
