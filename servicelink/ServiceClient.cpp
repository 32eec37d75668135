/*
 * Works out the socket path for a named peer and sends one request through LocalExchange. Whatever
 * way the exchange ends is turned into a reply string, which is empty on any failure and
 * optionally paired with the outcome.
 */
#include "ServiceClient.h"

#include "ConsoleUser.h"
#include "StringUtil.h"

#include <QDebug>

#include <cstdio>

namespace {

// The service path carries no uid, unlike the per-user paths built below.
const char SERVICE_SOCKET_PATH[] = "/tmp/orv-zc239fd3";

} // namespace

ServiceClient::ServiceClient(const std::wstring &peerName)
    : m_path(socketPath(StringUtil::toQString(peerName.c_str())))
{
}

ServiceClient ServiceClient::forPath(const QString &path)
{
    ServiceClient client;
    client.m_path = path;
    return client;
}

QString ServiceClient::socketPath(const QString &peerName)
{
    if (peerName == QLatin1String("service"))
        return QString::fromLatin1(SERVICE_SOCKET_PATH);

    // Per-user peers listen on paths that end in the console user's uid; for example, uid 501 with
    // "settings-console" gives /tmp/orv-zc23.s501, and any other name takes the .n form.
    int uid = 0;
    getConsoleUser(nullptr, &uid, nullptr);
    const char *pattern = peerName == QLatin1String("settings-console") ? "/tmp/orv-zc23.s%llu"
                                                                          : "/tmp/orv-zc23.n%llu";
    char path[64];
    // The cast through unsigned int turns a negative uid into its 32-bit value before widening, so
    // %llu never sees a sign-extended number, and 64 bytes hold the prefix plus every possible
    // digit.
    std::snprintf(path, sizeof(path), pattern,
                  static_cast<unsigned long long>(static_cast<unsigned int>(uid)));
    return QString::fromLatin1(path);
}

QString ServiceClient::sendRequest(const QString &request) const
{
    return sendRequest(request, nullptr);
}

QString ServiceClient::sendRequest(const QString &request, ServiceOutcome *outcome) const
{
    const LocalExchange::Result result = LocalExchange::run(m_path, request.toUtf8());
    if (outcome)
        *outcome = result.outcome;

    // Failures are logged with the request text and stop here, before the empty-reply check runs.
    if (LocalExchange::logFailure(result, m_path, &request))
        return QString();

    // An answered but empty reply also returns an empty string, so only the outcome separates it
    // from a failure.
    if (result.reply.isEmpty()) {
        qDebug() << "empty response from server " << m_path;
        return QString();
    }
    const QString reply = QString::fromUtf8(result.reply);
    qDebug() << "got response '" << reply << "'from server " << m_path;
    return reply;
}
