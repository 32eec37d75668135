// One instance per user and id, and recovery from a crashed run's lock.
#include "InstanceLock.h"

#include <QFile>
#include <QUuid>
#include <QtTest>

#include <sys/wait.h>
#include <unistd.h>

// Each test takes locks on ids that no other run shares.
class TestInstanceLock : public QObject
{
    Q_OBJECT

private slots:
    void secondInstanceIsRefused();
    void crashedRunsLockIsTakenOver();

private:
    // A new UUID on each call keeps locks from this run, earlier runs and other tests apart.
    static QString freshId() { return QStringLiteral("Global\\Test ") + QUuid::createUuid().toString(); }
};

void TestInstanceLock::secondInstanceIsRefused()
{
    // Locks taken inside the braces are released as they go out of scope, before afterExit is
    // made.
    const QString id = freshId();
    {
        InstanceLock first(id);
        QVERIFY(first.isLocked());
        InstanceLock second(id);
        QVERIFY(!second.isLocked());
        InstanceLock other(freshId());
        QVERIFY2(other.isLocked(), "another id is another instance");
    }
    InstanceLock afterExit(id);
    QVERIFY2(afterExit.isLocked(), "a normal exit releases the lock");
}

void TestInstanceLock::crashedRunsLockIsTakenOver()
{
    const QString id = freshId();
    // The child takes the lock and exits with _exit, which runs no destructors. This leaves the
    // same on-disk state as a crash.
    const pid_t child = fork();
    if (child == 0) {
        InstanceLock crashing(id);
        _exit(crashing.isLocked() ? 0 : 1); // no destructor: the lock file stays behind
    }
    int status = 0;
    // The exit status tells the parent whether the child really held the lock.
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    QVERIFY(QFile::exists(InstanceLock::lockFilePath(id)));

    // The lock file's holder is gone, so a new instance must get the lock anyway.
    InstanceLock next(id);
    QVERIFY(next.isLocked());
}

QTEST_GUILESS_MAIN(TestInstanceLock)
#include "tst_InstanceLock.moc"
