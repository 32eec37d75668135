/*
 * Fakes the service for the notifier's tests. A TestPeer listens on the service's socket path and
 * answers GET:SETTING: requests from a key table, and any other request gets an error. The mutex
 * guards the table between the peer's handler and the setters. Queued replies and the request log
 * are passed straight to the peer. start() must succeed before the notifier connects, and the
 * destructor stops the peer. Also writes a shell script posing as the settings program, which
 * records its arguments.
 */
#include "NotifierTestUtil.h"

#include "ServiceClient.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace NotifierTestUtil {

FakeSettingsService::FakeSettingsService()
    : m_peer(new TestPeer(ServiceClient::socketPath(QStringLiteral("service")).toStdString()))
{
    m_peer->setHandler([this](const std::string &request) {
        const QString text = QString::fromStdString(request);
        const QString prefix = QStringLiteral("GET:SETTING:");
        QMutexLocker lock(&m_mutex);
        if (!text.startsWith(prefix))
            return TestPeer::Reply::text("ERROR unknown request");
        // A missing key gives an empty reply, because value() returns an empty QByteArray. For
        // example, "GET:SETTING:lang" looks up "lang".
        return TestPeer::Reply::text(m_replies.value(text.mid(prefix.size())).toStdString());
    });
}

FakeSettingsService::~FakeSettingsService()
{
    m_peer->stop();
}

bool FakeSettingsService::start()
{
    return m_peer->start();
}

void FakeSettingsService::setReply(const QString &key, const QByteArray &reply)
{
    QMutexLocker lock(&m_mutex);
    m_replies.insert(key, reply);
}

void FakeSettingsService::queueReply(TestPeer::Reply reply)
{
    m_peer->queueReply(std::move(reply));
}

void FakeSettingsService::clear()
{
    QMutexLocker lock(&m_mutex);
    m_replies.clear();
}

QStringList FakeSettingsService::requests() const
{
    QStringList texts;
    for (const std::string &request : m_peer->requestTexts())
        texts.append(QString::fromStdString(request));
    return texts;
}

void FakeSettingsService::clearRequests()
{
    m_peer->clearRequests();
}

bool writeFakeSettingsProgram(const QString &dir)
{
    // The bundle path puts the script three folders below dir, so its "../../../started.txt" is
    // the same file that startedRecordPath(dir) names.
    const QString folder = dir + QStringLiteral("/OrvaneVelmo.app/Contents/MacOS");
    if (!QDir().mkpath(folder))
        return false;
    QFile script(folder + QStringLiteral("/OrvaneVelmo"));
    if (!script.open(QIODevice::WriteOnly))
        return false;
    // Written aside and renamed, so a reader never sees half a record.
    script.write("#!/bin/sh\n"
                 "record=\"$(dirname \"$0\")/../../../started.txt\"\n"
                 "{ echo \"$#\"; for arg in \"$@\"; do echo \"$arg\"; done; } > \"$record.tmp\"\n"
                 "mv \"$record.tmp\" \"$record\"\n");
    script.close();
    // The owner's execute bit lets the notifier start it as a program.
    return script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QString startedRecordPath(const QString &dir)
{
    return dir + QStringLiteral("/started.txt");
}

} // namespace NotifierTestUtil
