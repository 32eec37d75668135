/*
 * Builds tab-separated log records and answers the service's log and settings requests on a
 * TestPeer at the service socket path. The peer's handler and the fake's setters share one State
 * through a shared_ptr and guard it with one mutex. The test thread can therefore change the log,
 * counts or settings between requests. A hook, checked first, can replace any answer. Recorded
 * requests are read back from the peer, whole or filtered to the log or settings ones.
 */
#pragma once

#include "ServiceClient.h"
#include "TestPeer.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// One line of the service's log reply, built field by field (19 fields, tab-separated).
class LogLine
{
public:
    // Starts with 19 empty fields, then fills fields 0, 1, 4 and 5, so a bare LogLine already has
    // both IDs, a time and event code "1".
    LogLine()
    {
        m_fields.fill(QString(), 19);
        m_fields[0] = QStringLiteral("5567");
        m_fields[1] = QStringLiteral("0781");
        m_fields[4] = QStringLiteral("2026-03-04 05:06:07");
        m_fields[5] = QStringLiteral("1");
    }
    // A plain record numbered i, distinct in serial and time.
    static LogLine numbered(int i)
    {
        // The time of day is taken from i as hours, minutes and seconds, each with two digits: i =
        // 3725 gives 01:02:05, so records stay distinct up to a day's worth.
        return LogLine()
            .serial(QStringLiteral("SER%1").arg(i))
            .time(QStringLiteral("2026-03-04 %1:%2:%3")
                      .arg(i / 3600 % 24, 2, 10, QLatin1Char('0'))
                      .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
                      .arg(i % 60, 2, 10, QLatin1Char('0')))
            .vendor(QStringLiteral("SanDisk"))
            .product(QStringLiteral("Cruzer"));
    }
    // The field must be an index from 0 to 18; the named setters below cover some of them, and the
    // rest are reached through this one.
    LogLine &set(int field, const QString &value)
    {
        m_fields[field] = value;
        return *this;
    }
    LogLine &productId(const QString &hex) { return set(0, hex); }
    LogLine &vendorId(const QString &hex) { return set(1, hex); }
    LogLine &serial(const QString &text) { return set(2, text); }
    LogLine &time(const QString &text) { return set(4, text); }
    LogLine &event(const QString &code) { return set(5, code); }
    LogLine &fallback(const QString &text) { return set(6, text); }
    LogLine &description(const QString &text) { return set(7, text); }
    LogLine &product(const QString &name) { return set(8, name); }
    LogLine &vendor(const QString &name) { return set(9, name); }
    LogLine &user(const QString &text) { return set(11, text); }
    LogLine &file(const QString &text) { return set(13, text); }
    LogLine &userDescription(const QString &text) { return set(16, text); }
    LogLine &fileType(const QString &text) { return set(18, text); }
    // Empty fields still leave their tabs, so every field keeps its position in the joined line.
    QString text() const { return m_fields.join(QLatin1Char('\t')); }

private:
    QStringList m_fields;
};

// The service's log side on a TestPeer at the service's path: a log of lines in the order
// the service would send them, counts, windows, exports (each keeps the lines it began
// with; a clear ends them), "GET:CLEARLOG" and plain settings. Every request is recorded;
// any answer can be taken over by a hook.
class LogServiceFake
{
public:
    // Returns an answer to take over a request, or nothing to let the fake answer.
    using Hook = std::function<std::optional<TestPeer::Reply>(const std::string &request)>;

    LogServiceFake()
        : m_state(std::make_shared<State>()),
          m_peer(ServiceClient::socketPath(QStringLiteral("service")).toStdString())
    {
        // The handler holds its own copy of the shared pointer, not this, so it reaches State
        // without going through the LogServiceFake object.
        auto state = m_state;
        m_peer.setHandler([state](const std::string &request) { return state->answer(request); });
    }

    bool start() { return m_peer.start(); }
    void stop() { m_peer.stop(); }

    void setLog(const QStringList &lines)
    {
        // Takes the same mutex that answer() holds while it builds a reply.
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->lines.clear();
        for (const QString &line : lines)
            m_state->lines.push_back(line.toStdString());
    }
    // A log of n numbered records.
    void setNumberedLog(int n)
    {
        QStringList lines;
        for (int i = 0; i < n; ++i)
            lines << LogLine::numbered(i).text();
        setLog(lines);
    }
    // The count to answer for every "GET:LOG:COUNT:WHERE:" request.
    void setFilteredCount(int count)
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        // The default of -1 means WHERE counts and WHERE exports use the whole log.
        m_state->filteredCount = count;
    }
    void setClearReply(const std::string &reply)
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->clearReply = reply;
    }
    void setHook(Hook hook)
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->hook = std::move(hook);
    }
    // A stored setting, as "type:value".
    void setSetting(const std::string &key, const std::string &stored)
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->settings[key] = stored;
    }
    std::string setting(const std::string &key) const
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        const auto found = m_state->settings.find(key);
        // An unknown key gives an empty string.
        return found == m_state->settings.end() ? std::string() : found->second;
    }

    QStringList requests() const
    {
        QStringList texts;
        for (const std::string &request : m_peer.requestTexts())
            texts << QString::fromStdString(request);
        return texts;
    }
    // The log's requests alone: counts, windows and the clear.
    QStringList logRequests() const
    {
        QStringList texts;
        // The "GET:LOG:" prefix also takes in export requests.
        for (const QString &request : requests())
            if (request.startsWith(QLatin1String("GET:LOG:")) ||
                request == QLatin1String("GET:CLEARLOG"))
                texts << request;
        return texts;
    }
    // The settings requests but the tables' header states.
    QStringList settingRequests() const
    {
        QStringList texts;
        // Keys containing ".header" are left out.
        for (const QString &request : requests())
            if (request.contains(QLatin1String(":SETTING:")) &&
                !request.contains(QLatin1String(".header")))
                texts << request;
        return texts;
    }
    void clearRequests() { m_peer.clearRequests(); }

private:
    struct State
    {
        std::mutex mutex;
        std::vector<std::string> lines;
        int filteredCount = -1;
        // A clear reply that contains "ERROR", or is empty, leaves the log and the exports as they
        // were.
        std::string clearReply = "OK";
        std::map<std::string, std::string> settings;
        // Exports are kept by id, each a copy of the lines taken when it was opened; lastExport is
        // pre-incremented, so the first id is 1.
        std::map<int, std::vector<std::string>> exports;
        int lastExport = 0;
        Hook hook;

        TestPeer::Reply answer(const std::string &request)
        {
            std::lock_guard<std::mutex> lock(mutex);
            // The hook runs while the mutex is held, so calling a setter of this fake from inside
            // the hook would try to lock the non-recursive std::mutex a second time on the same
            // thread.
            if (hook) {
                if (std::optional<TestPeer::Reply> reply = hook(request))
                    return *reply;
            }
            if (request == "GET:LOG:COUNT:*")
                return TestPeer::Reply::text(std::to_string(lines.size()));
            // rfind(prefix, 0) == 0 is a prefix test, so any WHERE text matches this branch.
            if (request.rfind("GET:LOG:COUNT:WHERE:", 0) == 0)
                return TestPeer::Reply::text(
                    std::to_string(filteredCount >= 0 ? size_t(filteredCount) : lines.size()));
            const std::string filter = "GET:LOG:FILTER:";
            if (request.rfind(filter, 0) == 0)
                return window(lines, request.substr(filter.size()));
            const std::string exportPrefix = "GET:LOG:EXPORT:";
            if (request.rfind(exportPrefix, 0) == 0)
                return logExport(request.substr(exportPrefix.size()));
            if (request == "GET:CLEARLOG") {
                if (clearReply.find("ERROR") == std::string::npos && !clearReply.empty()) {
                    lines.clear();
                    exports.clear();
                }
                return TestPeer::Reply::text(clearReply);
            }
            const std::string get = "GET:SETTING:";
            if (request.rfind(get, 0) == 0) {
                const auto found = settings.find(request.substr(get.size()));
                // An unknown key gets a close with no reply, the form that ServiceSettings reads
                // as an absent value.
                return found == settings.end() ? TestPeer::Reply::closeAtOnce()
                                               : TestPeer::Reply::text(found->second);
            }
            const std::string put = "PUT:SETTING:";
            if (request.rfind(put, 0) == 0) {
                // The key runs up to the first colon and the "type:value" rest is stored
                // unchanged, so a later GET returns exactly what was put.
                const std::string rest = request.substr(put.size());
                const size_t colon = rest.find(':');
                settings[rest.substr(0, colon)] = rest.substr(colon + 1);
                return TestPeer::Reply::text("OK");
            }
            // Any other request gets a close with no reply.
            return TestPeer::Reply::closeAtOnce();
        }

        TestPeer::Reply logExport(const std::string &rest)
        {
            // OPEN replies "<id>:<count>": with 5 lines, filteredCount 3 and a WHERE text, the
            // first export answers "1:3" and keeps the first three lines.
            if (rest.rfind("OPEN:", 0) == 0) {
                // As counted: a WHERE text keeps the first filteredCount lines.
                size_t count = lines.size();
                if (rest.find("WHERE:") != std::string::npos && filteredCount >= 0)
                    count = std::min(count, size_t(filteredCount));
                exports[++lastExport] =
                    std::vector<std::string>(lines.begin(), lines.begin() + long(count));
                return TestPeer::Reply::text(std::to_string(lastExport) + ":" +
                                             std::to_string(count));
            }
            // erase returns how many entries it removed, so an unknown id gives the error text.
            if (rest.rfind("CLOSE:", 0) == 0)
                return TestPeer::Reply::text(
                    exports.erase(std::stoi(rest.substr(6))) ? "OK" : "ERROR no log export");
            // Any other export request is "<id>:<start>:<number>..." and reads a window from that
            // export's copy of the lines.
            const size_t idEnd = rest.find(':');
            const auto found = exports.find(std::stoi(rest.substr(0, idEnd)));
            if (found == exports.end())
                return TestPeer::Reply::text("ERROR no log export");
            return window(found->second, rest.substr(idEnd + 1));
        }

        TestPeer::Reply window(const std::vector<std::string> &from, const std::string &rest)
        {
            const size_t first = rest.find(':');
            const size_t second = rest.find(':', first + 1);
            const size_t start = std::stoul(rest.substr(0, first));
            const size_t number = std::stoul(rest.substr(first + 1, second - first - 1));
            std::string reply;
            for (size_t i = start; i < start + number && i < from.size(); ++i) {
                if (!reply.empty())
                    reply += '\n';
                reply += from[i];
            }
            // A window with no lines in range is answered "EMPTY", never an empty reply.
            return TestPeer::Reply::text(reply.empty() ? std::string("EMPTY") : reply);
        }
    };

    // State is declared before the peer, so it is made first and already exists when the
    // constructor body installs the handler.
    std::shared_ptr<State> m_state;
    TestPeer m_peer;
};
