/*
 * Checks the two request texts against fixed shapes and, when one matches, records the time or the
 * order in a LogFilter. On a mismatch the functions return false and leave the filter unchanged.
 */
#include "LogQuery.h"

#include <cctype>

namespace {

const char WherePrefix[] = "dl.event_time >= '";

int number(const std::string &text, size_t from, size_t length)
{
    int value = 0;
    for (size_t i = from; i < from + length; ++i)
        value = value * 10 + (text[i] - '0');
    return value;
}

} // namespace

bool LogQuery::isTimestamp(const std::string &text)
{
    static const char pattern[] = "dddd-dd-dd dd:dd:dd";
    // The pattern's length less its terminating null: 19 characters.
    if (text.size() != sizeof(pattern) - 1)
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
        if (pattern[i] == 'd' ? !digit : text[i] != pattern[i])
            return false;
    }
    const int month = number(text, 5, 2);
    const int day = number(text, 8, 2);
    // The day is only checked against 31, whatever the month. Hours stop at 23, and minutes and
    // seconds at 59.
    return month >= 1 && month <= 12 && day >= 1 && day <= 31 && number(text, 11, 2) <= 23 &&
           number(text, 14, 2) <= 59 && number(text, 17, 2) <= 59;
}

bool LogQuery::parseWhere(const std::string &text, LogFilter *filter)
{
    if (text.empty()) {
        filter->since.reset();
        return true;
    }
    const std::string prefix = WherePrefix;
    // The prefix is followed by 19 timestamp characters and the closing quote, 20 in all.
    if (text.size() != prefix.size() + 20 || text.compare(0, prefix.size(), prefix) != 0 ||
        text.back() != '\'')
        return false;
    const std::string time = text.substr(prefix.size(), 19);
    if (!isTimestamp(time))
        return false;
    filter->since = time;
    return true;
}

bool LogQuery::parseOrder(const std::string &text, LogFilter *filter)
{
    if (text.empty()) {
        filter->order = LogOrder::Time;
        filter->descending = true;
        return true;
    }
    // Every kind is tried in both directions; the first whose text equals the input wins.
    for (int kind = 0; kind < LogOrder::KindCount; ++kind) {
        const LogOrder &order = LogOrder::get(static_cast<LogOrder::Kind>(kind));
        for (const bool descending : {false, true}) {
            if (text == order.orderText(descending)) {
                filter->order = order.kind();
                filter->descending = descending;
                return true;
            }
        }
    }
    return false;
}
