#pragma once

#include "LogOrder.h"

#include <optional>
#include <string>

// What a log request asks for, once its WHERE and ORDER texts have been recognised.
struct LogFilter
{
    std::optional<std::string> since; // entries at or after this local time
    LogOrder::Kind order = LogOrder::Time;
    bool descending = true; // the default order: newest first
};

// Recognises the WHERE and ORDER texts the settings application builds, and nothing else.
// The texts are never used as SQL: each accepted form maps to fixed statements, and the
// time in a WHERE text is bound as a value.
class LogQuery
{
public:
    // Empty, or exactly "dl.event_time >= 'YYYY-MM-DD HH:MM:SS'".
    static bool parseWhere(const std::string &text, LogFilter *filter);
    // Empty (newest first), or one of the orders' texts with ASC or DESC.
    static bool parseOrder(const std::string &text, LogFilter *filter);
    // "YYYY-MM-DD HH:MM:SS" with plausible field ranges.
    static bool isTimestamp(const std::string &text);
};
