#pragma once

#include "ServiceClient.h"
#include "TestPeer.h"

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <mutex>
#include <string>

// The service's settings side on a TestPeer at the service's path: it keeps settings as
// "type:value" ("GET:SETTING:", "PUT:SETTING:", "HAS:SETTING:", "REMOVE:SETTING:") and
// answers any other request with a fixed reply, or by closing when it has none.
class SettingsServiceFake
{
public:
    SettingsServiceFake()
        : m_state(std::make_shared<State>()),
          m_peer(ServiceClient::socketPath(QStringLiteral("service")).toStdString())
    {
        auto state = m_state;
        m_peer.setHandler([state](const std::string &request) { return state->answer(request); });
    }

    bool start() { return m_peer.start(); }
    void stop() { m_peer.stop(); }
    TestPeer &peer() { return m_peer; }

    void setSetting(const std::string &key, const std::string &stored)
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->settings[key] = stored;
    }
    bool hasSetting(const std::string &key) const
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        return m_state->settings.count(key) != 0;
    }
    std::string setting(const std::string &key) const
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        const auto found = m_state->settings.find(key);
        return found == m_state->settings.end() ? std::string() : found->second;
    }
    // The reply to a request other than the settings ones; an empty reply closes at once.
    void setReply(const std::string &request, const std::string &reply)
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->replies[request] = reply;
    }

    // The reply to every request that starts with the prefix and has no reply of its own.
    void setReplyForPrefix(const std::string &prefix, const std::string &reply)
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->prefixReplies[prefix] = reply;
    }

    QStringList requests() const
    {
        QStringList texts;
        for (const std::string &request : m_peer.requestTexts())
            texts << QString::fromStdString(request);
        return texts;
    }
    // The requests but the Devices and logs pages' own header states.
    QStringList requestsWithoutHeaders() const
    {
        QStringList texts;
        for (const QString &request : requests())
            if (!request.contains(QLatin1String(".header")))
                texts << request;
        return texts;
    }
    void clearRequests() { m_peer.clearRequests(); }

    // Every setting as stored: key and "type:value".
    std::map<std::string, std::string> settings() const
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        return m_state->settings;
    }
    void setSettings(std::map<std::string, std::string> settings)
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->settings = std::move(settings);
    }

    // Answers the n-th read of a setting from now on ("GET:SETTING:" or "HAS:SETTING:",
    // counted from 1) with the failure instead; 0 fails none. The reads are counted anyway.
    void failRead(int n, TestPeer::Reply failure)
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->reads = 0;
        m_state->failAt = n;
        m_state->failure = std::move(failure);
        m_state->failed.clear();
    }
    int reads() const
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        return m_state->reads;
    }
    // The read that was failed; empty while none was.
    std::string failedRead() const
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        return m_state->failed;
    }

private:
    struct State
    {
        std::mutex mutex;
        std::map<std::string, std::string> settings;
        std::map<std::string, std::string> replies;
        std::map<std::string, std::string> prefixReplies;
        int reads = 0;
        int failAt = 0;
        TestPeer::Reply failure;
        std::string failed;

        static bool take(const std::string &request, const char *prefix, std::string *rest)
        {
            const std::string p(prefix);
            if (request.compare(0, p.size(), p) != 0)
                return false;
            *rest = request.substr(p.size());
            return true;
        }

        TestPeer::Reply answer(const std::string &request)
        {
            std::lock_guard<std::mutex> lock(mutex);
            std::string rest;
            if ((take(request, "GET:SETTING:", &rest) || take(request, "HAS:SETTING:", &rest)) &&
                ++reads == failAt) {
                failed = request;
                return failure;
            }
            if (take(request, "GET:SETTING:", &rest)) {
                const auto found = settings.find(rest);
                return found == settings.end() ? TestPeer::Reply::closeAtOnce()
                                               : TestPeer::Reply::text(found->second);
            }
            if (take(request, "HAS:SETTING:", &rest))
                return settings.count(rest) ? TestPeer::Reply::text("YES")
                                            : TestPeer::Reply::closeAtOnce();
            if (take(request, "PUT:SETTING:", &rest)) {
                const size_t colon = rest.find(':');
                settings[rest.substr(0, colon)] = rest.substr(colon + 1);
                return TestPeer::Reply::text("OK");
            }
            if (take(request, "REMOVE:SETTING:", &rest)) {
                settings.erase(rest);
                return TestPeer::Reply::text("OK");
            }
            std::string reply;
            if (const auto found = replies.find(request); found != replies.end())
                reply = found->second;
            else
                for (const auto &[prefix, text] : prefixReplies)
                    if (request.compare(0, prefix.size(), prefix) == 0)
                        reply = text;
            if (reply.empty())
                return TestPeer::Reply::closeAtOnce();
            return TestPeer::Reply::text(reply);
        }
    };
    std::shared_ptr<State> m_state;
    TestPeer m_peer;
};
