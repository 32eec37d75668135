#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

struct LogRecord;

// One sort order of the activity log: the column list the application sends (as its
// ORDER text before the direction words), the stored columns it maps to, and the index
// that serves it. The entry id always comes last, so paging is stable across ties.
class LogOrder
{
public:
    enum Kind
    {
        Time,
        Description,
        UserDescription,
        Vendor,
        Product,
        Serial,
        UserName,
        EventType,
        FileName,
        KindCount
    };

    struct Column
    {
        const char *name; // column of the dl table
        bool isText;
    };

    // One value per sort column, then the entry id.
    using KeyPart = std::variant<int64_t, std::string>;
    using Key = std::vector<KeyPart>;

    static const LogOrder &get(Kind kind);

    Kind kind() const { return m_kind; }
    // The application's column list, e.g. "d.description, dl.product_name, dl.vendor_name".
    const std::string &listText() const { return m_listText; }
    // The ORDER text the application builds from the list for one direction.
    std::string orderText(bool descending) const;
    const std::string &indexName() const { return m_indexName; }
    const std::vector<Column> &columns() const { return m_columns; }

    // "c1, c2, id" with each name followed by the direction word.
    std::string orderByClause(bool descending) const;
    // "c1, c2, id" without direction words.
    std::string columnList() const;

    Key keyOf(const LogRecord &record) const;

private:
    LogOrder(Kind kind, std::string listText, std::string indexName, std::vector<Column> columns);

    Kind m_kind;
    std::string m_listText;
    std::string m_indexName;
    std::vector<Column> m_columns;
};
