/*
 * Serves export windows from a fixed view of the log: the constructor opens its own connection,
 * starts a read transaction and, when the filter has a start time, records which ids fall in that
 * time range. window() turns a position into a walk of the order's index through walk(), resuming
 * from a remembered sort key when the request starts where the previous window began or ended. All
 * reads go through the same connection, so every window sees the database as it was when the
 * snapshot was taken.
 */
#include "LogSnapshot.h"

#include "ActivityLog.h"

#include <algorithm>
#include <limits>

LogSnapshot::LogSnapshot(const std::string &path, const LogFilter &filter)
    : m_db(std::make_unique<SqliteDatabase>(path)), m_filter(filter)
{
    // Everything below reads the database as it is now, until the snapshot goes.
    m_snapshot =
        std::make_unique<SqliteDatabase::Transaction>(*m_db, SqliteDatabase::Transaction::Read);
    // The scan and the clear count are read after the transaction opens, so both belong to the
    // same view as the count below.
    m_scan = std::make_unique<LogOrderScan>(*m_db, LogOrder::get(filter.order));
    m_clears = ActivityLog::clearCount(*m_db);

    if (!filter.since) {
        auto &count = m_db->statement("SELECT count(*) FROM dl");
        count.step();
        m_count = count.int64(0);
        count.reset();
        return;
    }
    auto &range = m_db->statement("SELECT id FROM dl INDEXED BY dl_by_time WHERE event_time >= ?1");
    range.bindText(1, *filter.since);
    std::vector<int64_t> ids;
    while (range.step())
        ids.push_back(range.int64(0));
    range.reset();
    m_count = static_cast<int64_t>(ids.size());
    // The time order walks the range itself; any other order meets its entries anywhere.
    if (filter.order == LogOrder::Time || ids.empty())
        return;
    // The bitmap spans only the lowest to highest matching id; e.g. ids 105, 103, 110 give
    // m_firstId 103 and 8 slots, with slots 0, 2 and 7 set.
    const auto [lowest, highest] = std::minmax_element(ids.begin(), ids.end());
    m_firstId = *lowest;
    m_inRange.assign(static_cast<size_t>(*highest - m_firstId + 1), false);
    for (const int64_t id : ids)
        m_inRange[static_cast<size_t>(id - m_firstId)] = true;
}

// Members go in reverse order of declaration: the scan first, then the transaction, and the
// connection last, so the transaction ends before its connection closes.
LogSnapshot::~LogSnapshot() = default;

bool LogSnapshot::inRange(int64_t id) const
{
    const int64_t slot = id - m_firstId;
    return slot >= 0 && slot < static_cast<int64_t>(m_inRange.size()) &&
           m_inRange[static_cast<size_t>(slot)];
}

std::vector<int64_t> LogSnapshot::walk(const std::optional<LogOrder::Key> &after, int64_t skip,
                                       int64_t limit, std::optional<LogOrder::Key> *before,
                                       LogOrder::Key *last)
{
    std::vector<int64_t> ids;
    // Only orders other than time need the bitmap; a time walk is bounded by the start key below
    // or by the clamped limit.
    const bool filtered = m_filter.since && m_filter.order != LogOrder::Time;
    const LogOrderScan::Visitor take = [&](SqliteDatabase::Statement &row) {
        const int64_t id = m_scan->readId(row);
        // Entries outside the range are passed over without counting, so skip counts matching
        // entries only.
        if (filtered && !inRange(id))
            return true;
        if (skip > 0) {
            if (--skip == 0)
                *before = m_scan->readKey(row);
            return true;
        }
        ids.push_back(id);
        *last = m_scan->readKey(row);
        // Returning false ends the walk once limit ids are taken.
        return static_cast<int64_t>(ids.size()) < limit;
    };
    if (after) {
        // The entry itself is still there: the snapshot does not change.
        m_scan->scan(m_filter.descending, &*after, 1, -1, take);
    } else if (m_filter.since && m_filter.order == LogOrder::Time && !m_filter.descending) {
        // Oldest first, the range begins at its start time.
        const LogOrder::Key start = {*m_filter.since, std::numeric_limits<int64_t>::min()};
        // The id part of the start key is the smallest int64, so the walk begins at the first
        // entry whose time equals since or comes after it.
        m_scan->scan(false, &start, 0, -1, take);
    } else {
        // Newest first the range's entries come first; every other walk filters.
        m_scan->scan(m_filter.descending, nullptr, 0, -1, take);
    }
    return ids;
}

std::vector<LogRecord> LogSnapshot::window(int64_t first, int64_t limit)
{
    std::vector<LogRecord> records;
    // The clamp below keeps a walk inside the count; e.g. a count of 100, first 90 and limit 25
    // read 10 entries.
    if (first < 0 || limit <= 0 || first >= m_count)
        return records;
    limit = std::min(limit, m_count - first);

    std::optional<LogOrder::Key> after;
    int64_t skip = 0;
    // first == m_next continues right after the previous window; first == m_lastFirst repeats it
    // from the key before it; any other position skips first entries from the start.
    if (first == m_next)
        after = m_nextAfter;
    else if (first == m_lastFirst)
        after = m_lastAfter;
    else
        skip = first;
    // With no skip, before keeps the key the walk began after, so a repeat of this window starts
    // at the same place.
    std::optional<LogOrder::Key> before = after;
    LogOrder::Key last;
    const std::vector<int64_t> ids = walk(after, skip, limit, &before, &last);
    if (ids.empty())
        return records;
    m_lastFirst = first;
    m_lastAfter = std::move(before);
    m_next = first + static_cast<int64_t>(ids.size());
    m_nextAfter = std::move(last);

    records.reserve(ids.size());
    for (const int64_t id : ids)
        if (auto record = ActivityLog::record(*m_db, id))
            records.push_back(std::move(*record));
    return records;
}
