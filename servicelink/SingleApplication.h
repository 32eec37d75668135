#pragma once

#include "InstanceLock.h"

#include <QApplication>

// An application object that knows whether another instance with the same id already runs
// for this user. Both programs derive from it.
class SingleApplication : public QApplication
{
    Q_OBJECT

public:
    SingleApplication(const QString &id, int &argc, char **argv);
    ~SingleApplication() override;

    bool isRunning() const { return !m_lock.isLocked(); }
    const QString &id() const { return m_id; }

private:
    QString m_id;
    InstanceLock m_lock;
};
