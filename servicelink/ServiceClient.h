#pragma once

#include "LocalExchange.h"

#include <QString>

#include <string>

// One text request to a local peer per call: "service" (the device-control service),
// "settings-console" (the settings application) or "notifier". Holds only the peer's
// socket path, worked out when it is built; make one per request.
class ServiceClient
{
public:
    explicit ServiceClient(const std::wstring &peerName);

    // A client for an explicit socket path (tests, tools).
    static ServiceClient forPath(const QString &path);

    static QString socketPath(const QString &peerName);

    // The reply as UTF-8 text; empty on any failure, a reply cut short included (its callers
    // would take part of a list for the whole). Blocks for at most 1000 ms in all.
    QString sendRequest(const QString &request) const;
    // The same, and how the exchange ended, so callers can tell "answered with nothing"
    // from "failed".
    QString sendRequest(const QString &request, ServiceOutcome *outcome) const;

    const QString &path() const { return m_path; }

private:
    ServiceClient() = default;

    QString m_path;
};
