/*
 * Holds the fixed set of log sort orders and turns each into SQL text or a comparable key. get()
 * hands out one shared instance per kind. orderText() rebuilds the application's own ORDER text,
 * while orderByClause(), columnList() and keyOf() all follow the stored columns in the same
 * sequence with id last, so SQL ordering and in-memory keys line up.
 */
#include "LogOrder.h"

#include "LogRecord.h"

LogOrder::LogOrder(Kind kind, std::string listText, std::string indexName,
                   std::vector<Column> columns)
    : m_kind(kind), m_listText(std::move(listText)), m_indexName(std::move(indexName)),
      m_columns(std::move(columns))
{
}

const LogOrder &LogOrder::get(Kind kind)
{
    // d.description and d.user_description are kept on each entry as well
    // (device_description, device_user_description), so one index of dl serves every order.
    static const std::vector<LogOrder> orders = {
        LogOrder(Time, "dl.event_time", "dl_by_time", {{"event_time", true}}),
        LogOrder(Description, "d.description, dl.product_name, dl.vendor_name", "dl_by_description",
                 {{"device_description", true}, {"product_name", true}, {"vendor_name", true}}),
        LogOrder(UserDescription, "d.user_description", "dl_by_user_description",
                 {{"device_user_description", true}}),
        LogOrder(Vendor, "dl.vendor_name, dl.vendor_id", "dl_by_vendor",
                 {{"vendor_name", true}, {"vendor_id", false}}),
        LogOrder(Product, "dl.product_name, dl.product_id", "dl_by_product",
                 {{"product_name", true}, {"product_id", false}}),
        LogOrder(Serial, "dl.serial_number", "dl_by_serial", {{"serial_number", true}}),
        LogOrder(UserName, "dl.user_name", "dl_by_user_name", {{"user_name", true}}),
        LogOrder(EventType, "dl.event_type", "dl_by_event_type", {{"event_type", false}}),
        LogOrder(FileName, "dl.file_name", "dl_by_file_name", {{"file_name", true}}),
    };
    return orders[static_cast<size_t>(kind)];
}

std::string LogOrder::orderText(bool descending) const
{
    // As the application builds it: every ", " becomes " DIR, ", then " DIR" is appended.
    const std::string direction = descending ? "DESC" : "ASC";
    std::string text;
    size_t from = 0;
    for (;;) {
        const size_t comma = m_listText.find(", ", from);
        if (comma == std::string::npos) {
            text += m_listText.substr(from);
            break;
        }
        text += m_listText.substr(from, comma - from) + " " + direction + ", ";
        // Skip both characters of ", " so the next search starts at the following name.
        from = comma + 2;
    }
    return text + " " + direction;
}

// Example for Vendor ascending: "vendor_name ASC, vendor_id ASC, id ASC"; id takes the same
// direction, so ties break the same way the order runs.
std::string LogOrder::orderByClause(bool descending) const
{
    const char *direction = descending ? " DESC" : " ASC";
    std::string clause;
    for (const Column &column : m_columns)
        clause += std::string(column.name) + direction + ", ";
    return clause + "id" + direction;
}

std::string LogOrder::columnList() const
{
    std::string list;
    for (const Column &column : m_columns)
        list += std::string(column.name) + ", ";
    return list + "id";
}

// Parts follow columnList()'s order, each read by column name from the record, with the id
// appended last.
LogOrder::Key LogOrder::keyOf(const LogRecord &record) const
{
    Key key;
    key.reserve(m_columns.size() + 1);
    for (const Column &column : m_columns)
        key.push_back(record.sortValue(column.name));
    key.emplace_back(record.id);
    return key;
}
