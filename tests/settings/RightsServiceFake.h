#pragma once

#include "ServiceClient.h"
#include "TestPeer.h"

#include <QString>

#include <memory>
#include <mutex>
#include <string>

// The service's side of the rights road on a TestPeer at the service's path: it keeps the
// rights list ("GET:RIGHTS:" returns it, "PUT:RIGHTS:" replaces it), counts the log as 0 and
// has no devices. Answers to "GET:RIGHTS:" can be delayed, and the next one made to fail. It
// can hold a stored language; it keeps no other setting.
class RightsServiceFake
{
public:
    enum class RightsRead
    {
        Answer,
        Silent,
        CutShort,
        Error
    };

    RightsServiceFake()
        : m_state(std::make_shared<State>()),
          m_peer(ServiceClient::socketPath(QStringLiteral("service")).toStdString())
    {
        auto state = m_state;
        m_peer.setHandler([state](const std::string &request) {
            std::lock_guard<std::mutex> lock(state->mutex);
            if (request == "GET:RIGHTS:") {
                const RightsRead read = state->read;
                state->read = RightsRead::Answer;
                switch (read) {
                case RightsRead::Silent:
                    return TestPeer::Reply::silent(1500);
                case RightsRead::CutShort:
                    return TestPeer::Reply::inParts({"1\t0\t0", "\t\t1\t0\t\t1"}, 1500);
                case RightsRead::Error:
                    return TestPeer::Reply::text("ERROR storage failure: disk I/O error");
                case RightsRead::Answer:
                    break;
                }
                TestPeer::Reply reply = TestPeer::Reply::text(state->rights);
                reply.delayMs = state->readDelayMs;
                return reply;
            }
            const std::string put = "PUT:RIGHTS:";
            if (request.compare(0, put.size(), put) == 0) {
                state->rights = request.substr(put.size());
                return TestPeer::Reply::text("OK");
            }
            if (request == "GET:LOG:COUNT:*")
                return TestPeer::Reply::text("0");
            if (request == "GET:LISTALL" && !state->devices.empty())
                return TestPeer::Reply::text(state->devices);
            if (request == "GET:SETTING:language" && !state->language.empty())
                return TestPeer::Reply::text("10:" + state->language);
            return TestPeer::Reply::closeAtOnce();
        });
    }

    bool start() { return m_peer.start(); }
    TestPeer &peer() { return m_peer; }

    void setRights(const std::string &rights)
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->rights = rights;
    }
    std::string rights() const
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        return m_state->rights;
    }
    // The "GET:LISTALL" reply; empty answers nothing.
    void setDevices(const std::string &devices)
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->devices = devices;
    }
    // The setting "language" the windows start in; empty stores none.
    void setStoredLanguage(const std::string &code)
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->language = code;
    }
    // How the next "GET:RIGHTS:" goes; the ones after it are answered again.
    void failNextRightsRead(RightsRead read)
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->read = read;
    }
    void setRightsReadDelay(int delayMs)
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->readDelayMs = delayMs;
    }

private:
    struct State
    {
        std::mutex mutex;
        std::string rights;
        std::string devices;
        std::string language;
        RightsRead read = RightsRead::Answer;
        int readDelayMs = 0;
    };
    std::shared_ptr<State> m_state;
    TestPeer m_peer;
};
