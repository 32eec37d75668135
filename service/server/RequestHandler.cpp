/*
 * Parses each request text from the applications, checks every part of it, then calls the store or
 * the wired test-mail and rights callbacks and formats the reply text. handle guards size and
 * turns thrown errors into "ERROR " replies; dispatch picks the request by exact text or by
 * prefix, in a fixed order, and hands the remainder to a member that validates it before anything
 * is changed. The log requests share parseWindow and parseLogTexts for the window and the
 * WHERE/ORDER texts, and logReply joins the records' lines. Device and log lines are tab-separated
 * fields built by appendFields.
 */
#include "RequestHandler.h"

#include "LogQuery.h"
#include "ServiceStore.h"
#include "SqliteDatabase.h"

#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

bool startsWith(const std::string &text, const char *prefix, std::string *rest = nullptr)
{
    const std::string p(prefix);
    // compare clamps to the text's length, so a text shorter than the prefix never matches; rest
    // is written only on a match.
    if (text.compare(0, p.size(), p) != 0)
        return false;
    if (rest)
        *rest = text.substr(p.size());
    return true;
}

// Decimal digits only: no sign, no blanks, no leading "+".
template <typename T> bool parseNumber(const std::string &text, T *value)
{
    // Twenty digits fit the largest 64-bit value; from_chars still rejects values too large for T,
    // e.g. "4294967296" for uint32_t gives result_out_of_range.
    if (text.empty() || text.size() > 20)
        return false;
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *value);
    // The end check makes the whole text count: no trailing characters are accepted.
    return error == std::errc() && end == text.data() + text.size();
}

bool isValidKey(const std::string &key)
{
    // A colon would break the "key:type:value" split in putSetting, so keys never hold one.
    return !key.empty() && key.size() <= RequestHandler::MaxKeyBytes &&
           key.find('\0') == std::string::npos && key.find(':') == std::string::npos;
}

bool isValidType(int type)
{
    // Only these four type codes are stored; putSetting also checks the values of 3 and 5 as
    // unsigned numbers.
    return type == 3 || type == 5 || type == 10 || type == 12;
}

// Appends one field. A tab or line break inside a value would shift the columns or split
// the line the applications read, so they are shown as blanks.
void appendField(std::string *line, std::string_view value, bool first = false)
{
    // A separator goes before every field but the first, so N fields give N-1 tabs.
    if (!first)
        *line += '\t';
    if (value.find_first_of("\t\n\r") == std::string_view::npos) {
        *line += value;
        return;
    }
    // E.g. "a\tb\r\n" becomes "a b  ": one blank per character, so the value keeps its length and
    // the line its columns.
    for (const char c : value)
        *line += (c == '\t' || c == '\n' || c == '\r') ? ' ' : c;
}

void appendFields(std::string *line, std::initializer_list<std::string_view> fields)
{
    bool first = true;
    for (const std::string_view field : fields) {
        appendField(line, field, first);
        first = false;
    }
}

std::string hex(int64_t value)
{
    char text[24];
    // At least four lowercase digits, e.g. 26 gives "001a"; through the unsigned cast, -1 prints
    // as sixteen "f"s, which the buffer holds.
    std::snprintf(text, sizeof(text), "%04" PRIx64, static_cast<uint64_t>(value));
    return text;
}

const char OK[] = "OK";

// ["WHERE:" condition ":"] ["ORDER:" order], in the forms the application builds; the
// reason when it is not.
std::string parseLogTexts(const std::string &tail, LogFilter *filter)
{
    // The condition itself holds colons (a time of day); the order text holds none.
    std::string where;
    std::string order;
    std::string afterWhere;
    if (startsWith(tail, "WHERE:", &afterWhere)) {
        // The last ":ORDER:" is taken, so colons inside the condition stay in it:
        // "WHERE:a:b:ORDER:x" gives where "a:b", order "x".
        const size_t orderAt = afterWhere.rfind(":ORDER:");
        if (orderAt != std::string::npos) {
            where = afterWhere.substr(0, orderAt);
            // Seven is the length of ":ORDER:".
            order = afterWhere.substr(orderAt + 7);
        } else if (!afterWhere.empty() && afterWhere.back() == ':') {
            where = afterWhere.substr(0, afterWhere.size() - 1);
        } else {
            // A condition must end in ":" when no order follows.
            return "ERROR malformed log filter";
        }
    } else if (startsWith(tail, "ORDER:", &order)) {
    } else if (!tail.empty()) {
        return "ERROR malformed log filter";
    }
    // Both are parsed even when empty, so a tail of "" or "ORDER:x" alone reaches the same checks.
    if (!LogQuery::parseWhere(where, filter))
        return "ERROR unsupported WHERE text";
    if (!LogQuery::parseOrder(order, filter))
        return "ERROR unsupported ORDER text";
    return std::string();
}

// first ":" count, the two decimal numbers of a window; the reason when they are not.
std::string parseWindow(const std::string &text, int64_t *first, int64_t *count,
                        std::string *tail = nullptr)
{
    const size_t firstEnd = text.find(':');
    // countEnd stays npos when there is no first colon, so both searches fail together.
    const size_t countEnd = firstEnd == std::string::npos ? firstEnd : text.find(':', firstEnd + 1);
    const std::string countText = firstEnd == std::string::npos
                                      ? std::string()
                                      : text.substr(firstEnd + 1, countEnd - firstEnd - 1);
    // With a tail wanted, the count must end in a colon ("0:35:" plus the rest); without one, a
    // second colon is an error, so "3:0:35" is rejected.
    if (firstEnd == std::string::npos ||
        (tail ? countEnd == std::string::npos : countEnd != std::string::npos))
        return "ERROR malformed log filter";
    // Digits only, so first and count are never negative; a count of 0 passes.
    if (!parseNumber(text.substr(0, firstEnd), first) || !parseNumber(countText, count))
        return "ERROR invalid window";
    if (*count > RequestHandler::MaxWindow)
        return "ERROR window larger than " + std::to_string(RequestHandler::MaxWindow);
    // E.g. "0:35:ORDER:x" gives first 0, count 35 and tail "ORDER:x".
    if (tail)
        *tail = text.substr(countEnd + 1);
    return std::string();
}

std::string logReply(const std::vector<LogRecord> &records)
{
    if (records.empty())
        return "EMPTY";
    std::string reply;
    for (const LogRecord &record : records) {
        if (!reply.empty())
            reply += '\n';
        reply += RequestHandler::logLine(record);
    }
    return reply;
}

} // namespace

RequestHandler::RequestHandler(ServiceStore &store) : m_store(store) {}

void RequestHandler::setTestMailSender(std::function<std::string()> sender)
{
    m_testMail = std::move(sender);
}

void RequestHandler::setRightsSetter(std::function<std::string(const std::string &list)> setter)
{
    m_putRights = std::move(setter);
}

std::string RequestHandler::tooLargeReply()
{
    return "ERROR request too large (more than " + std::to_string(MaxRequestBytes) + " bytes)";
}

std::string RequestHandler::handle(const std::string &request)
{
    // Both limits are checked before any parsing or store access.
    if (request.empty())
        return "ERROR empty request";
    if (request.size() > MaxRequestBytes)
        return tooLargeReply();
    try {
        // Exceptions of other types are not caught here and leave handle.
        return dispatch(request);
    } catch (const StoreError &error) {
        // A store error's own text follows "ERROR "; storage and other failures get their own
        // prefixes.
        return std::string("ERROR ") + error.what();
    } catch (const SqliteError &error) {
        return std::string("ERROR storage failure: ") + error.what();
    } catch (const std::exception &error) {
        return std::string("ERROR internal failure: ") + error.what();
    }
}

std::string RequestHandler::dispatch(const std::string &request)
{
    std::string rest;
    // Exact texts and prefixes are tried in this order; the first match answers.
    if (request == "GET:LISTALL")
        return listAll();
    if (request == "GET:RIGHTS:")
        return m_store.rights();
    if (startsWith(request, "PUT:RIGHTS:", &rest)) {
        // When wired, the setter alone stores and sets the list and its reply goes back unchanged.
        if (m_putRights)
            return m_putRights(rest);
        m_store.setRights(rest);
        return OK;
    }
    if (startsWith(request, "PUT:DELETE:", &rest))
        return deleteDevice(rest);
    if (startsWith(request, "PUT:DESCRIPTION:", &rest))
        return putDescription(rest);
    // The "*" form counts with an empty condition; it is tested before the "WHERE:" prefix.
    if (request == "GET:LOG:COUNT:*")
        return logCount(std::string());
    if (startsWith(request, "GET:LOG:COUNT:WHERE:", &rest))
        return logCount(rest);
    if (startsWith(request, "GET:LOG:FILTER:", &rest))
        return logFilter(rest);
    if (startsWith(request, "GET:LOG:EXPORT:", &rest))
        return logExport(rest);
    if (request == "GET:CLEARLOG") {
        m_store.clearLog();
        return OK;
    }
    if (request == "PUT:TESTMAIL")
        return m_testMail ? m_testMail() : std::string("ERROR mail is not configured");
    if (request == "GET:FILETRACING")
        return m_store.fileTracing() ? "YES" : "NO";
    if (startsWith(request, "PUT:FILETRACING:", &rest)) {
        // Only the exact texts "0" and "1" are accepted.
        if (rest != "0" && rest != "1")
            return "ERROR file tracing takes 0 or 1";
        m_store.setFileTracing(rest == "1");
        return OK;
    }
    if (startsWith(request, "GET:SETTING:", &rest))
        return getSetting(rest);
    // A value may be megabytes: it is copied once, into the setting.
    if (startsWith(request, "PUT:SETTING:"))
        return putSetting(std::string_view(request).substr(std::strlen("PUT:SETTING:")));
    if (startsWith(request, "HAS:SETTING:", &rest))
        return hasSetting(rest);
    if (startsWith(request, "REMOVE:SETTING:", &rest))
        return removeSetting(rest);
    return "ERROR unknown request";
}

std::string RequestHandler::getSetting(const std::string &key)
{
    if (!isValidKey(key))
        return "ERROR invalid key";
    const auto setting = m_store.setting(key);
    if (!setting)
        return std::string();
    // E.g. type 3 with value "42" reads "3:42".
    return std::to_string(setting->type) + ":" + setting->value;
}

std::string RequestHandler::putSetting(std::string_view rest)
{
    // key ":" type ":" value; keys hold no ":", the value may hold anything.
    const size_t keyEnd = rest.find(':');
    if (keyEnd == std::string::npos)
        return "ERROR malformed setting";
    const std::string key(rest.substr(0, keyEnd));
    if (!isValidKey(key))
        return "ERROR invalid key";
    const size_t typeEnd = rest.find(':', keyEnd + 1);
    if (typeEnd == std::string::npos)
        return "ERROR malformed setting";
    int type = 0;
    // E.g. "Port:3:25" gives key "Port", type 3, value "25"; only the first two colons split, so
    // the value may hold more.
    if (!parseNumber(std::string(rest.substr(keyEnd + 1, typeEnd - keyEnd - 1)), &type) ||
        !isValidType(type))
        return "ERROR invalid value type";
    std::string value(rest.substr(typeEnd + 1));
    if (type == 3) {
        uint32_t number = 0;
        // Types 3 and 5 must hold a decimal number fitting 32 or 64 bits; an empty value fails.
        // Types 10 and 12 are stored as given, empty included.
        if (!parseNumber(value, &number))
            return "ERROR invalid vtDWord value";
    } else if (type == 5) {
        uint64_t number = 0;
        if (!parseNumber(value, &number))
            return "ERROR invalid vtQWord value";
    }
    m_store.setSetting(key, {type, std::move(value)});
    return OK;
}

std::string RequestHandler::hasSetting(const std::string &key)
{
    // Any non-empty reply reads as "the key exists", errors included: so nothing else is.
    if (!isValidKey(key) || !m_store.setting(key))
        return std::string();
    return "YES";
}

std::string RequestHandler::removeSetting(const std::string &key)
{
    if (!isValidKey(key))
        return "ERROR invalid key";
    m_store.removeSetting(key);
    // The reply is OK whatever the key's state was, as long as nothing threw.
    return OK;
}

std::string RequestHandler::deleteDevice(const std::string &rest)
{
    int64_t id = 0;
    if (!parseNumber(rest, &id))
        return "ERROR invalid device id";
    // A false result from the store means no device has this id.
    if (!m_store.deleteDevice(id))
        return "ERROR no device with id " + std::to_string(id);
    return OK;
}

std::string RequestHandler::putDescription(const std::string &rest)
{
    const size_t idEnd = rest.find(':');
    if (idEnd == std::string::npos)
        return "ERROR malformed description";
    int64_t id = 0;
    if (!parseNumber(rest.substr(0, idEnd), &id))
        return "ERROR invalid device id";
    // Only the first colon splits: "7:My: stick" sets device 7's description to "My: stick"; an
    // empty description is passed on as well.
    if (!m_store.setUserDescription(id, rest.substr(idEnd + 1)))
        return "ERROR no device with id " + std::to_string(id);
    return OK;
}

std::string RequestHandler::logCount(const std::string &where)
{
    LogFilter filter;
    // The text arrives without its "WHERE:" prefix, which dispatch has already removed.
    if (!LogQuery::parseWhere(where, &filter))
        return "ERROR unsupported WHERE text";
    return std::to_string(m_store.logCount(filter));
}

std::string RequestHandler::logFilter(const std::string &rest)
{
    // first ":" count ":" ["WHERE:" condition ":"] ["ORDER:" order]
    int64_t first = 0;
    int64_t count = 0;
    std::string tail;
    // The window must be followed by a colon, even when no condition or order comes after it.
    std::string error = parseWindow(rest, &first, &count, &tail);
    if (!error.empty())
        return error;
    LogFilter filter;
    error = parseLogTexts(tail, &filter);
    if (!error.empty())
        return error;
    return logReply(m_store.logWindow(filter, first, count));
}

std::string RequestHandler::logExport(const std::string &rest)
{
    // "OPEN:" ["WHERE:" condition ":"] ["ORDER:" order]: id ":" count of the entries;
    // id ":" first ":" count: a window of them; "CLOSE:" id.
    std::string tail;
    if (startsWith(rest, "OPEN:", &tail)) {
        LogFilter filter;
        const std::string error = parseLogTexts(tail, &filter);
        if (!error.empty())
            return error;
        int64_t count = 0;
        const int64_t id = m_store.openLogExport(filter, &count);
        // The reply is the new export's id and the number of entries it holds, e.g. "4:1200".
        return std::to_string(id) + ":" + std::to_string(count);
    }
    int64_t id = 0;
    if (startsWith(rest, "CLOSE:", &tail)) {
        if (!parseNumber(tail, &id))
            return "ERROR invalid log export";
        if (!m_store.closeLogExport(id))
            return "ERROR no log export " + std::to_string(id);
        return OK;
    }
    const size_t idEnd = rest.find(':');
    // Any other form is "id:first:count", with nothing after the count, since parseWindow is
    // called without a tail.
    if (idEnd == std::string::npos || !parseNumber(rest.substr(0, idEnd), &id))
        return "ERROR invalid log export";
    int64_t first = 0;
    int64_t count = 0;
    const std::string error = parseWindow(rest.substr(idEnd + 1), &first, &count);
    if (!error.empty())
        return error;
    // The rows come from the export opened earlier, not from a fresh query.
    return logReply(m_store.logExportWindow(id, first, count));
}

std::string RequestHandler::listAll()
{
    std::string reply;
    // The list is about as long as last time: grow the reply once, not bit by bit.
    reply.reserve(m_listSizeHint.load() + m_listSizeHint.load() / 8);
    bool first = true;
    m_store.forEachDevice([&](const DeviceRecord &device) {
        if (!first)
            reply += '\n';
        first = false;
        appendDeviceLine(&reply, device);
    });
    // No devices give an empty reply, and the next call then reserves nothing.
    m_listSizeHint = reply.size();
    return reply;
}

std::string RequestHandler::deviceLine(const DeviceRecord &device)
{
    std::string line;
    appendDeviceLine(&line, device);
    return line;
}

void RequestHandler::appendDeviceLine(std::string *reply, const DeviceRecord &d)
{
    using std::to_string;
    const auto &c = d.columns1to6;
    // Twenty-three fields in the order the applications read them; the line starts without a tab,
    // and listAll adds the "\n" between lines.
    appendFields(reply, {to_string(d.id),
                         c[0],
                         c[1],
                         c[2],
                         c[3],
                         c[4],
                         c[5],
                         d.fallbackDescription,
                         d.description,
                         to_string(d.vendorId),
                         to_string(d.productId),
                         d.serialNumber,
                         d.vendorName,
                         d.productName,
                         to_string(d.right),
                         d.userDescription,
                         to_string(d.type),
                         d.connected ? "1" : "0",
                         to_string(d.capacity),
                         d.mountPath,
                         to_string(d.column20),
                         d.column21,
                         d.lastConnected});
}

std::string RequestHandler::logLine(const LogRecord &r)
{
    // The application reads every field but 3, 10, 12, 14, 15 and 17; those carry the
    // device id, its class, its right at the time and the entry id.
    using std::to_string;
    std::string line;
    // Nineteen fields; product and vendor ids go out in hex, the rest in decimal, and the two
    // empty views keep the later fields in their columns.
    appendFields(&line, {hex(r.productId), hex(r.vendorId), r.serialNumber, to_string(r.deviceId),
                         r.eventTime, to_string(r.eventType), r.fallbackDescription, r.description,
                         r.productName, r.vendorName, to_string(r.deviceType), r.userName,
                         to_string(r.deviceRight), r.fileName, to_string(r.id), std::string_view(),
                         r.userDescription, std::string_view(), r.fileType});
    return line;
}
