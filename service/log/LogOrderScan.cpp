/*
 * Builds, once per order, the SQL texts that walk the dl table along one index in either
 * direction, and runs them through the database's statement(), resetting each one when done.
 * Without a key, scan() uses LIMIT and OFFSET from the order's start. With a key, it runs the
 * level statements in turn, from the narrowest (same sort values, later ids) to the widest. It
 * carries the limit and offset left over from one level into the next. Rows reach the visitor as
 * the order's columns followed by the id, which readKey() and readId() decode.
 */
#include "LogOrderScan.h"

void LogOrderScan::bindPart(SqliteDatabase::Statement &statement, int index,
                            const LogOrder::KeyPart &part)
{
    // A key part holds either text or a 64-bit integer. Text is bound as text; any other part must
    // hold the integer alternative, or std::get throws bad_variant_access.
    if (const auto *text = std::get_if<std::string>(&part))
        statement.bindText(index, *text);
    else
        statement.bind(index, std::get<int64_t>(part));
}

LogOrderScan::LogOrderScan(SqliteDatabase &db, const LogOrder &order) : m_db(db), m_order(order)
{
    // Parameters: ?1 to ?N the key's sort values, ?N+1 its id, then the limit and the offset.
    // A statement that does not use some of them leaves them unbound.
    const std::string select =
        "SELECT " + order.columnList() + " FROM dl INDEXED BY " + order.indexName() + " ";
    const auto &columns = order.columns();
    const int parts = static_cast<int>(columns.size());
    const std::string idParam = "?" + std::to_string(parts + 1);
    const std::string limitParam = "?" + std::to_string(parts + 2);
    const std::string offsetParam = "?" + std::to_string(parts + 3);

    m_idsFromStart = "SELECT id FROM dl INDEXED BY " + order.indexName() + " ORDER BY " +
                     order.orderByClause(false) + " LIMIT ?1";
    m_keyOf = "SELECT " + order.columnList() + " FROM dl WHERE id = ?1";
    for (int d = 0; d < 2; ++d) {
        const bool descending = d == 1;
        const std::string orderBy = " ORDER BY " + order.orderByClause(descending);
        m_fromStart[d] = select + orderBy + " LIMIT ?1 OFFSET ?2";
        // Example with columns a, b (parts 2), ascending: level 0 is a = ?1 AND b = ?2 AND id >=
        // ?3, level 1 is a = ?1 AND b > ?2, and level 2 is a > ?1. Each level's entries follow the
        // previous level's in the order, so running the levels in sequence covers everything from
        // the key on. Descending flips each comparison.
        for (int level = 0; level <= parts; ++level) {
            std::string where;
            const int same = parts - level;
            for (int i = 0; i < same; ++i)
                where += std::string(columns[i].name) + " = ?" + std::to_string(i + 1) + " AND ";
            // Level 0 is the only level that compares the id, and it uses >= or <=, so the key's
            // own entry is included and scan() starts inclusively at from.
            if (level == 0)
                where += std::string("id ") + (descending ? "<= " : ">= ") + idParam;
            else
                where += std::string(columns[same].name) + (descending ? " < ?" : " > ?") +
                         std::to_string(same + 1);
            m_level[d].push_back(select + "WHERE " + where + orderBy + " LIMIT " + limitParam +
                                 " OFFSET " + offsetParam);
            // The count stops at the limit parameter, so it never counts more of a level than the
            // offset still to be skipped; scan() binds that offset there.
            m_countLevel[d].push_back("SELECT count(*) FROM (SELECT 1 FROM dl INDEXED BY " +
                                      order.indexName() + " WHERE " + where + " LIMIT " +
                                      limitParam + ")");
        }
    }
}

void LogOrderScan::bindKey(SqliteDatabase::Statement &statement, const LogOrder::Key &key) const
{
    const size_t parts = m_order.columns().size();
    for (size_t i = 0; i < parts; ++i)
        bindPart(statement, static_cast<int>(i) + 1, key[i]);
    // The id is the key's last element, after the sort values, and must hold the integer
    // alternative.
    statement.bind(static_cast<int>(parts) + 1, std::get<int64_t>(key.back()));
}

LogOrder::Key LogOrderScan::readKey(SqliteDatabase::Statement &row) const
{
    const auto &columns = m_order.columns();
    LogOrder::Key key;
    key.reserve(columns.size() + 1);
    for (size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].isText)
            key.emplace_back(row.text(static_cast<int>(i)));
        else
            key.emplace_back(row.int64(static_cast<int>(i)));
    }
    // The id follows the order's columns in the row, so the key has one more element than there
    // are columns.
    key.emplace_back(readId(row));
    return key;
}

int64_t LogOrderScan::readId(SqliteDatabase::Statement &row) const
{
    return row.int64(static_cast<int>(m_order.columns().size()));
}

void LogOrderScan::scanIds(int64_t limit, const Visitor &visit)
{
    auto &all = m_db.statement(m_idsFromStart);
    // SQLite treats a negative LIMIT as no limit, so every negative limit is passed as -1.
    all.bind(1, limit < 0 ? -1 : limit);
    while (all.step())
        if (!visit(all))
            break;
    // The reset runs whether the walk finished or was stopped, so the same statement can run again
    // on the next call.
    all.reset();
}

LogOrder::Key LogOrderScan::keyOf(int64_t id)
{
    auto &select = m_db.statement(m_keyOf);
    select.bind(1, id);
    // An id with no row yields an empty key rather than an error.
    LogOrder::Key key = select.step() ? readKey(select) : LogOrder::Key();
    select.reset();
    return key;
}

void LogOrderScan::scan(bool descending, const LogOrder::Key *from, int64_t skip, int64_t limit,
                        const Visitor &visit)
{
    const int d = descending ? 1 : 0;
    if (!from) {
        auto &all = m_db.statement(m_fromStart[d]);
        all.bind(1, limit < 0 ? -1 : limit).bind(2, skip);
        while (all.step())
            if (!visit(all))
                break;
        all.reset();
        return;
    }

    // For N columns, the limit is ?N+2 and the offset ?N+3, after the key's values and its id.
    const int limitIndex = static_cast<int>(m_order.columns().size()) + 2;
    int64_t skipLeft = skip;
    for (size_t level = 0; level < m_level[d].size(); ++level) {
        auto &walk = m_db.statement(m_level[d][level]);
        bindKey(walk, *from);
        walk.bind(limitIndex, limit < 0 ? -1 : limit).bind(limitIndex + 1, skipLeft);
        int64_t visited = 0;
        bool stopped = false;
        while (walk.step()) {
            ++visited;
            if (!visit(walk)) {
                stopped = true;
                break;
            }
        }
        walk.reset();
        if (stopped)
            return;
        // A negative limit stays negative through every level. A positive one shrinks by what each
        // level gave, and reaching 0 ends the walk without running the wider levels.
        if (limit >= 0) {
            limit -= visited;
            if (limit == 0)
                return;
        }
        if (visited > 0) {
            skipLeft = 0; // the offset ended inside this level
        } else if (skipLeft > 0) {
            // The level held no more entries than were to be skipped: how many it held.
            auto &count = m_db.statement(m_countLevel[d][level]);
            bindKey(count, *from);
            count.bind(limitIndex, skipLeft);
            count.step();
            // Example: skip 5 and a level of 3 entries. The walk at offset 5 visited none, the
            // count capped at 5 gives 3, and the next level starts at offset 2.
            skipLeft -= count.int64(0);
            count.reset();
        }
    }
}
