/*
 * Maps a dl column name to the matching field of one log entry, so an entry held in memory can
 * give the same key parts a sort by that column uses. Each name is looked up by a linear string
 * comparison through two fixed tables of member pointers, text fields first, then number fields. A
 * name in neither table gives the number 0.
 */
#include "LogRecord.h"

#include <cstring>

LogOrder::KeyPart LogRecord::sortValue(const char *column) const
{
    struct Text
    {
        const char *name;
        const std::string LogRecord::*member;
    };
    struct Number
    {
        const char *name;
        const int64_t LogRecord::*member;
    };
    // Built once on first call; each pair ties a column name to the string member read for it.
    static const Text texts[] = {
        {"event_time", &LogRecord::eventTime},
        {"device_description", &LogRecord::description},
        {"device_user_description", &LogRecord::userDescription},
        {"product_name", &LogRecord::productName},
        {"vendor_name", &LogRecord::vendorName},
        {"serial_number", &LogRecord::serialNumber},
        {"user_name", &LogRecord::userName},
        {"file_name", &LogRecord::fileName},
    };
    static const Number numbers[] = {
        {"vendor_id", &LogRecord::vendorId},
        {"product_id", &LogRecord::productId},
        {"event_type", &LogRecord::eventType},
    };
    for (const Text &text : texts)
        if (std::strcmp(text.name, column) == 0)
            return this->*text.member;
    for (const Number &number : numbers)
        if (std::strcmp(number.name, column) == 0)
            return this->*number.member;
    // An unknown column yields the number 0, so it still gives a key part rather than failing.
    return int64_t(0);
}
