#pragma once

#include "LocalSockets.h"
#include "TestPeer.h"

#include <QByteArray>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <memory>

// Helpers of the notifier's tests.
namespace NotifierTestUtil {

// The service on its fixed path, answering settings reads from a table ("GET:SETTING:key"
// gets the reply set for key; an absent key gets the empty reply, as from the service).
class FakeSettingsService
{
public:
    FakeSettingsService();
    ~FakeSettingsService();

    bool start();
    void setReply(const QString &key, const QByteArray &reply);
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
