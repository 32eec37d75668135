#pragma once

#include "LogOrder.h"
#include "SqliteDatabase.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Walks one order of the activity log from a sort key, either way, by statements SQLite
// answers with an index seek. A row value such as (a, b, c) > (?, ?, ?) is not one: SQLite
// seeks on its first column only and filters the rest, which in an order of long ties walks
// a whole run of equal first values. So the entries after a key are taken level by level:
// the same sort values with a later id, then the same values but the last with a later
// last one, and so on up to a later first value.
class LogOrderScan
{
public:
    // Gets each row: the order's columns, then the entry id. False stops the walk.
    using Visitor = std::function<bool(SqliteDatabase::Statement &row)>;

    LogOrderScan(SqliteDatabase &db, const LogOrder &order);

    // Walks from key (inclusive) or from the order's start, skipping skip entries, then
    // visiting up to limit of them (all when negative).
    void scan(bool descending, const LogOrder::Key *from, int64_t skip, int64_t limit,
              const Visitor &visit);

    // Walks up to limit entries (all when negative) from the order's start reading their ids
    // alone, in column 0: quicker than scan() where every entry is visited.
    void scanIds(int64_t limit, const Visitor &visit);

    // Binds one sort value, text or number, as parameter index.
    static void bindPart(SqliteDatabase::Statement &statement, int index,
                         const LogOrder::KeyPart &part);

    LogOrder::Key readKey(SqliteDatabase::Statement &row) const;
    int64_t readId(SqliteDatabase::Statement &row) const;
    // The key of the entry with the id, read from the table.
    LogOrder::Key keyOf(int64_t id);

    SqliteDatabase &db() const { return m_db; }
    const LogOrder &order() const { return m_order; }

private:
    void bindKey(SqliteDatabase::Statement &statement, const LogOrder::Key &key) const;

    SqliteDatabase &m_db;
    const LogOrder &m_order;
    // Statement texts, made once from the order's fixed column names; [0] ascending.
    std::string m_fromStart[2];
    std::string m_idsFromStart;
    std::string m_keyOf;
    // Level 0: the key's sort values, from its id on. Level k: the first (columns - k)
    // values the same, the next one beyond the key's.
    std::vector<std::string> m_level[2];
    std::vector<std::string> m_countLevel[2];
};
