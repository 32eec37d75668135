#pragma once

#include "LocalSockets.h"
#include "TestPeer.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <memory>

// Helpers of the notifier's tests.
namespace NotifierTestUtil {

// Counts the language changes the application object is told of: one per reload.
class LanguageChangeCounter : public QObject
{
public:
    LanguageChangeCounter() { qApp->installEventFilter(this); }
    ~LanguageChangeCounter() override { qApp->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == qApp && event->type() == QEvent::LanguageChange)
            ++count;
        return false;
    }
};

// The service on its fixed path, answering settings reads from a table ("GET:SETTING:key"
// gets the reply set for key; an absent key gets the empty reply, as from the service).
class FakeSettingsService
{
public:
    FakeSettingsService();
    ~FakeSettingsService();

    bool start();
    void setReply(const QString &key, const QByteArray &reply);
    // The reply to the next request, whatever it asks (a late one, one cut short).
    void queueReply(TestPeer::Reply reply);
    void clear();
    QStringList requests() const;
    void clearRequests();

private:
    QMutex m_mutex;
    QMap<QString, QByteArray> m_replies;
    std::unique_ptr<TestPeer> m_peer;
};

// Puts a stand-in for the settings program at ./OrvaneVelmo.app/Contents/MacOS/OrvaneVelmo
// under dir. Each start writes its argument count and arguments, one per line, to
// startedRecordPath(dir).
bool writeFakeSettingsProgram(const QString &dir);
QString startedRecordPath(const QString &dir);

} // namespace NotifierTestUtil
