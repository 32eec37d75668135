#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

class ServiceStore;
struct DeviceRecord;
struct LogRecord;

// Turns one request into its reply, over the store. No sockets here: the server feeds it
// whole requests, and tests and the fuzzer call it directly.
//
// Every request the applications send has a reply form they rely on; anything else gets
// "ERROR " and a reason, and changes nothing. Setting reads are the exception the clients
// need: an absent key reads as the empty reply, and "HAS:SETTING:" answers only ever
// non-empty for a key that exists.
class RequestHandler
{
public:
    static constexpr size_t MaxRequestBytes = 16 * 1024 * 1024;
    // The most log entries one "GET:LOG:FILTER:" returns; the application asks for 35.
    static constexpr long long MaxWindow = 10000;
    static constexpr size_t MaxKeyBytes = 1024;

    explicit RequestHandler(ServiceStore &store);

    std::string handle(const std::string &request);

    // "PUT:TESTMAIL" goes here once mail is wired; until then it answers that mail is not
    // configured.
    void setTestMailSender(std::function<std::string()> sender);

    // "PUT:RIGHTS:" goes here when the service drives the kernel extension: the setter
    // stores and sets the list and gives the reply. Without one the list is only stored.
    void setRightsSetter(std::function<std::string(const std::string &list)> setter);

    static std::string tooLargeReply();
    // One "GET:LISTALL" line and one log line, as the applications read them.
    static std::string deviceLine(const DeviceRecord &device);
    static std::string logLine(const LogRecord &record);
    static void appendDeviceLine(std::string *reply, const DeviceRecord &device);

private:
    std::string dispatch(const std::string &request);
    std::string getSetting(const std::string &key);
    std::string putSetting(std::string_view rest);
    std::string hasSetting(const std::string &key);
    std::string removeSetting(const std::string &key);
    std::string deleteDevice(const std::string &rest);
    std::string putDescription(const std::string &rest);
    std::string logCount(const std::string &where);
    std::string logFilter(const std::string &rest);
    std::string logExport(const std::string &rest);
    std::string listAll();

    ServiceStore &m_store;
    std::atomic<size_t> m_listSizeHint{0};
    std::function<std::string()> m_testMail;
    std::function<std::string(const std::string &list)> m_putRights;
};
