/*
 * Keeps a sparse list of checkpoints for one log order, each holding the sort key and ascending
 * position of about every spacing-th entry, and answers position queries by seeking to the nearest
 * checkpoint and walking a short way. ensureBuilt fills the list once by hopping spacing entries
 * at a time. inserted and removed shift the positions that follow a change. Before a query uses a
 * gap, splitGap refills it if it has grown past twice the spacing. Every walk goes through scan,
 * which turns a key, a skip and a limit into the statement texts the constructor prepared.
 */
#include "LogPositionIndex.h"

#include <algorithm>

namespace {

// Binds a key part by its alternative: text parts as text, every other part as a 64-bit integer.
void bindPart(SqliteDatabase::Statement &statement, int index, const LogOrder::KeyPart &part)
{
    if (const auto *text = std::get_if<std::string>(&part))
        statement.bindText(index, *text);
    else
        statement.bind(index, std::get<int64_t>(part));
}

} // namespace

// A spacing below 1 becomes 1, so the hops of ensureBuilt and splitGap always advance. The sort
// columns take ?1 to ?n, and the id, limit and offset take ?n+1 to ?n+3, so one bindKey call
// serves every statement.
LogPositionIndex::LogPositionIndex(SqliteDatabase &db, const LogOrder &order, int64_t spacing)
    : m_db(db), m_order(order), m_spacing(spacing < 1 ? 1 : spacing)
{
    const std::string select =
        "SELECT " + order.columnList() + " FROM dl INDEXED BY " + order.indexName() + " ";
    const auto &columns = order.columns();
    const int parts = static_cast<int>(columns.size());

    std::string same;
    std::string tuple;
    std::string params;
    // For sort columns a and b this yields same = "a = ?1 AND b = ?2 AND ", tuple = "a, b" and
    // params = "?1, ?2".
    for (int i = 0; i < parts; ++i) {
        same += std::string(columns[i].name) + " = ?" + std::to_string(i + 1) + " AND ";
        tuple += std::string(i ? ", " : "") + columns[i].name;
        params += std::string(i ? ", " : "") + "?" + std::to_string(i + 1);
    }
    // With several columns the tuple and the parameters become row values compared as a whole, (a,
    // b) > (?1, ?2); a single column stays a plain comparison.
    if (parts > 1) {
        tuple = "(" + tuple + ")";
        params = "(" + params + ")";
    }
    const std::string idParam = "?" + std::to_string(parts + 1);
    const std::string limitParam = "?" + std::to_string(parts + 2);
    const std::string offsetParam = "?" + std::to_string(parts + 3);

    for (int d = 0; d < 2; ++d) {
        const bool descending = d == 1;
        const std::string orderBy = " ORDER BY " + order.orderByClause(descending);
        m_fromStart[d] = select + orderBy + " LIMIT ?1 OFFSET ?2";
        // Entries that share every sort value with the key are walked by id from the key's own id,
        // upwards when ascending and downwards when descending.
        m_samePrefix[d] = select + "WHERE " + same + "id " + (descending ? "<= " : ">= ") +
                          idParam + orderBy + " LIMIT " + limitParam + " OFFSET " + offsetParam;
        // Counts the same rows as the statement above but stops at the limit, so counting what a
        // skip passes over never walks further than the skip.
        m_countSamePrefix[d] =
            "SELECT count(*) FROM (SELECT 1 FROM dl INDEXED BY " + order.indexName() + " WHERE " +
            same + "id " + (descending ? "<= " : ">= ") + idParam + " LIMIT " + limitParam + ")";
        // Same parameter numbers as above; the id one is simply not used.
        m_afterPrefix[d] = select + "WHERE " + tuple + (descending ? " < " : " > ") + params +
                           orderBy + " LIMIT " + limitParam + " OFFSET " + offsetParam;
    }
    // The three counts below use only the first sort column and the id, which is all that
    // lowerBound needs for one-column orders.
    const std::string first = columns[0].name;
    const std::string count = "SELECT count(*) FROM dl INDEXED BY " + order.indexName() + " ";
    m_countBelow = count + "WHERE " + first + " < ?1";
    m_countSameAfter = count + "WHERE " + first + " = ?1 AND id > ?2";
    m_countBetween = count + "WHERE " + first + " > ?1 AND " + first + " < ?2";
}

void LogPositionIndex::invalidate()
{
    m_built = false;
    m_total = 0;
    m_checkpoints.clear();
}

// After taking the checkpoints, the total and the built flag, the source is left unbuilt, so its
// emptied list is never read as if it were current.
void LogPositionIndex::adopt(LogPositionIndex &&built)
{
    m_checkpoints = std::move(built.m_checkpoints);
    m_total = built.m_total;
    m_built = built.m_built;
    built.invalidate();
}

int64_t LogPositionIndex::total()
{
    ensureBuilt();
    return m_total;
}

void LogPositionIndex::ensureBuilt()
{
    if (m_built)
        return;
    m_checkpoints.clear();
    m_total = 0;
    std::vector<Checkpoint> checkpoints;
    // Hop from checkpoint to checkpoint: SQLite skips the entries in between itself.
    for (int64_t position = 0;; position += m_spacing) {
        // A copy: the vector the key would point into grows.
        const LogOrder::Key from = checkpoints.empty() ? LogOrder::Key() : checkpoints.back().key;
        // Each call skips spacing entries from the previous checkpoint, so with spacing 1024 the
        // checkpoints land at 0, 1024, 2048 and so on until a hop runs past the last entry.
        if (!addCheckpoint(from, position, &checkpoints))
            break;
    }
    // With 2500 entries and spacing 1024 the checkpoints are 0, 1024 and 2048; the tail walk skips
    // the checkpoint itself and counts 451, so the total is 2048 + 1 + 451 = 2500. No checkpoint
    // means an empty order and a total of 0.
    int64_t total = 0;
    if (!checkpoints.empty()) {
        // The entries after the last checkpoint: fewer than the spacing.
        int64_t tail = 0;
        scan(false, &checkpoints.back().key, 1, -1, [&](SqliteDatabase::Statement &) { ++tail; });
        total = checkpoints.back().position + 1 + tail;
    }
    m_checkpoints = std::move(checkpoints);
    m_total = total;
    m_built = true;
}

bool LogPositionIndex::addCheckpoint(const LogOrder::Key &from, int64_t position,
                                     std::vector<Checkpoint> *checkpoints)
{
    bool found = false;
    // The first checkpoint is the very first entry, with no skip. Each later one skips spacing
    // entries from the previous key, which scan counts inclusively, and a limit of 1 takes only
    // the entry landed on.
    scan(false, from.empty() ? nullptr : &from, from.empty() ? 0 : m_spacing, 1,
         [&](SqliteDatabase::Statement &row) {
             checkpoints->push_back({readKey(row), position});
             found = true;
         });
    return found;
}

int64_t LogPositionIndex::gapSize(size_t gap) const
{
    // With checkpoints at 0 and 1024 and a total of 2500, gap 1 holds 1024 - 0 - 1 = 1023 entries
    // and gap 2 holds 2500 - 1024 - 1 = 1475.
    const int64_t lower = gap == 0 ? -1 : m_checkpoints[gap - 1].position;
    const int64_t upper = gap == m_checkpoints.size() ? m_total : m_checkpoints[gap].position;
    return upper - lower - 1;
}

bool LogPositionIndex::splitGap(size_t gap)
{
    const int64_t size = gapSize(gap);
    // A gap of at most twice the spacing is left alone, which bounds the walk of any query that
    // starts in it.
    if (size <= 2 * m_spacing)
        return false;
    const int64_t lower = gap == 0 ? -1 : m_checkpoints[gap - 1].position;
    std::vector<Checkpoint> added;
    // New checkpoints every spacing entries from the one before the gap (or the start),
    // keeping clear of the one after it.
    LogOrder::Key from = gap == 0 ? LogOrder::Key() : m_checkpoints[gap - 1].key;
    // Positions stop at lower + size, the gap's last entry, so every new checkpoint stays below
    // the next existing one. A gap between checkpoints at 0 and 3000 with spacing 1024 gains
    // checkpoints at 1024 and 2048.
    for (int64_t position = gap == 0 ? 0 : lower + m_spacing; position <= lower + size;
         position += m_spacing) {
        // Stops when the database has no entry there. Whatever was added still goes in, and if
        // nothing was added the result is false, which ends the caller's loop.
        if (!addCheckpoint(from, position, &added))
            break;
        from = added.back().key;
    }
    // The new positions lie strictly between the neighbouring checkpoints, so inserting at the gap
    // index keeps the list sorted by position and by key.
    m_checkpoints.insert(m_checkpoints.begin() + static_cast<std::ptrdiff_t>(gap),
                         std::make_move_iterator(added.begin()),
                         std::make_move_iterator(added.end()));
    return !added.empty();
}

std::vector<int64_t> LogPositionIndex::ids(bool descending, int64_t offset, int64_t limit)
{
    ensureBuilt();
    std::vector<int64_t> result;
    // A negative offset, an empty limit or an offset past the end gives an empty result; otherwise
    // the limit is clamped to the entries that are left.
    if (offset < 0 || limit <= 0 || offset >= m_total)
        return result;
    limit = std::min(limit, m_total - offset);
    result.reserve(static_cast<size_t>(limit));
    const Visitor collect = [&](SqliteDatabase::Statement &row) {
        // The id is the result column right after the sort columns, the same column that readKey
        // puts last in a key.
        result.push_back(row.int64(static_cast<int>(m_order.columns().size())));
    };
    const auto byPosition = [](const Checkpoint &c, int64_t p) { return c.position < p; };

    if (!descending) {
        // The last checkpoint at or before the offset, then a short walk.
        size_t gap;
        // Splitting changes the list, so the search repeats until it lands in a short gap. With
        // checkpoints at 0, 1024 and 2048, offset 1500 gives gap 2 and a walk that skips 476
        // entries from the checkpoint at 1024.
        do {
            gap = static_cast<size_t>(
                std::upper_bound(m_checkpoints.begin(), m_checkpoints.end(), offset,
                                 [](int64_t p, const Checkpoint &c) { return p < c.position; }) -
                m_checkpoints.begin());
        } while (splitGap(gap));
        // Gap 0 means no checkpoint is at or before the offset; the walk from the start stays
        // short because that gap was split as well.
        if (gap == 0)
            scan(false, nullptr, offset, limit, collect);
        else
            scan(false, &m_checkpoints[gap - 1].key, offset - m_checkpoints[gap - 1].position,
                 limit, collect);
        return result;
    }

    // Descending: the window starts at ascending position first and walks downwards from
    // the nearest checkpoint at or above it.
    const int64_t first = m_total - 1 - offset;
    size_t gap;
    // With a total of 2500, offset 500 gives first = 1999; the first checkpoint at or above it is
    // 2048, and the walk goes downwards with a skip of 49. Offset 0 gives 2499, which is above
    // every checkpoint, so the walk starts from the end and skips the offset itself.
    do {
        gap = static_cast<size_t>(
            std::lower_bound(m_checkpoints.begin(), m_checkpoints.end(), first, byPosition) -
            m_checkpoints.begin());
    } while (splitGap(gap));
    if (gap == m_checkpoints.size())
        scan(true, nullptr, offset, limit, collect);
    else
        scan(true, &m_checkpoints[gap].key, m_checkpoints[gap].position - first, limit, collect);
    return result;
}

int64_t LogPositionIndex::lowerBound(const LogOrder::KeyPart &value)
{
    ensureBuilt();
    // Checkpoints are in key order, so those whose first sort value is below value form a prefix,
    // and the length of that prefix is the gap.
    const auto below = [&](const Checkpoint &c) { return c.key.front() < value; };
    size_t gap;
    do {
        gap = static_cast<size_t>(
            std::partition_point(m_checkpoints.begin(), m_checkpoints.end(), below) -
            m_checkpoints.begin());
    } while (splitGap(gap));

    // Every entry counted below lies in the gap, so each count is a short walk.
    if (gap == 0) {
        // When no checkpoint is below value, every entry before the answer lies in gap 0, so a
        // plain count of first values below value is the position.
        auto &count = m_db.statement(m_countBelow);
        bindPart(count, 1, value);
        count.step();
        const int64_t n = count.int64(0);
        count.reset();
        return n;
    }
    // The position is the checkpoint's position, plus 1 for the checkpoint itself, plus the
    // entries with its first value and a larger id, plus the entries strictly between its first
    // value and value. For a checkpoint at 1024 with key (100, id 7) and value 105, that is 1025
    // plus the entries at 100 with an id above 7 plus those above 100 and below 105.
    const Checkpoint &checkpoint = m_checkpoints[gap - 1];
    auto &same = m_db.statement(m_countSameAfter);
    bindPart(same, 1, checkpoint.key.front());
    same.bind(2, std::get<int64_t>(checkpoint.key.back()));
    same.step();
    const int64_t sameAfter = same.int64(0);
    same.reset();
    auto &between = m_db.statement(m_countBetween);
    bindPart(between, 1, checkpoint.key.front());
    bindPart(between, 2, value);
    between.step();
    const int64_t inBetween = between.int64(0);
    between.reset();
    return checkpoint.position + 1 + sameAfter + inBetween;
}

void LogPositionIndex::inserted(const LogOrder::Key &key)
{
    // Before the first build nothing is tracked, and the build will count the entry anyway.
    if (!m_built)
        return;
    // Every checkpoint that sorts after the new key moves one position up.
    auto it =
        std::upper_bound(m_checkpoints.begin(), m_checkpoints.end(), key,
                         [](const LogOrder::Key &k, const Checkpoint &c) { return k < c.key; });
    for (; it != m_checkpoints.end(); ++it)
        ++it->position;
    ++m_total;
}

void LogPositionIndex::removed(const LogOrder::Key &key)
{
    if (!m_built)
        return;
    auto it =
        std::lower_bound(m_checkpoints.begin(), m_checkpoints.end(), key,
                         [](const Checkpoint &c, const LogOrder::Key &k) { return c.key < k; });
    // A removed entry that was itself a checkpoint is dropped along with it; the wider gap this
    // leaves is split again when a query lands in it.
    if (it != m_checkpoints.end() && it->key == key)
        it = m_checkpoints.erase(it);
    for (; it != m_checkpoints.end(); ++it)
        --it->position;
    --m_total;
}

void LogPositionIndex::bindKey(SqliteDatabase::Statement &statement, const LogOrder::Key &key,
                               size_t parts) const
{
    // Binds only the sort parts, as ?1 onward; where a statement needs the id at the key's end,
    // the caller binds it.
    for (size_t i = 0; i < parts; ++i)
        bindPart(statement, static_cast<int>(i) + 1, key[i]);
}

LogOrder::Key LogPositionIndex::readKey(SqliteDatabase::Statement &row) const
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
    // The id goes last, so every key has one part more than the order has columns.
    key.emplace_back(row.int64(static_cast<int>(columns.size())));
    return key;
}

void LogPositionIndex::scan(bool descending, const LogOrder::Key *from, int64_t skip, int64_t limit,
                            const Visitor &visit)
{
    const int d = descending ? 1 : 0;
    const size_t parts = m_order.columns().size();
    const int idIndex = static_cast<int>(parts) + 1;

    if (!from) {
        auto &all = m_db.statement(m_fromStart[d]);
        // SQLite treats a negative LIMIT as no limit.
        all.bind(1, limit < 0 ? -1 : limit).bind(2, skip);
        while (all.step())
            visit(all);
        all.reset();
        return;
    }

    // Entries with the same sort values as the key: SQLite seeks row values on the sort
    // columns only, so the id part of the key is walked separately.
    const int64_t rowLimit = limit < 0 ? -1 : limit;
    auto &same = m_db.statement(m_samePrefix[d]);
    bindKey(same, *from, parts);
    // The key's id bounds the walk within the run of equal sort values, so the walk starts at the
    // key itself.
    same.bind(idIndex, std::get<int64_t>(from->back()));
    same.bind(idIndex + 1, rowLimit).bind(idIndex + 2, skip);
    int64_t visited = 0;
    while (same.step()) {
        visit(same);
        ++visited;
    }
    same.reset();
    // Done when the limit is met inside the run of equal sort values.
    if (limit >= 0 && visited >= limit)
        return;

    // How many of the skipped entries the first walk held, when it found none to visit.
    int64_t skipLeft = 0;
    // A first walk that visited rows has used up the whole skip. If it visited none, the run was
    // shorter than the skip, and this count, capped at skip, says how much of the skip the run
    // took: with a skip of 1024 and a run of 3, the next walk skips 1021.
    if (visited == 0 && skip > 0) {
        auto &count = m_db.statement(m_countSamePrefix[d]);
        bindKey(count, *from, parts);
        count.bind(idIndex, std::get<int64_t>(from->back()));
        count.bind(idIndex + 1, skip);
        count.step();
        skipLeft = skip - count.int64(0);
        count.reset();
    }

    // Takes the entries strictly past the key's sort values, leaving the id parameter unbound, and
    // lowers the limit by what the first walk already visited.
    auto &after = m_db.statement(m_afterPrefix[d]);
    bindKey(after, *from, parts);
    after.bind(idIndex + 1, limit < 0 ? -1 : limit - visited);
    after.bind(idIndex + 2, skipLeft);
    while (after.step())
        visit(after);
    after.reset();
}
