#pragma once

#include "LogOrderScan.h"
#include "LogQuery.h"
#include "LogRecord.h"
#include "SqliteDatabase.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The entries of the log that matched a filter when an export began, in its order, as long
// as the export runs: a read transaction of its own on the database, so what is added,
// pruned or changed meanwhile does not reach it. Windows go on from where the last one
// ended by sort key, so reading it from top to bottom costs the same at every offset.
class LogSnapshot
{
public:
    // Opens a connection to the database and takes the snapshot. Throws SqliteError.
    LogSnapshot(const std::string &path, const LogFilter &filter);
    ~LogSnapshot();
    LogSnapshot(const LogSnapshot &) = delete;
    LogSnapshot &operator=(const LogSnapshot &) = delete;

    int64_t count() const { return m_count; }
    // The log's clear count when the snapshot was taken.
    int64_t clears() const { return m_clears; }

    // Entries [first, first + limit) of the snapshot; fewer at its end. Quick when first is
    // where the last window ended or began; anything else walks from the start.
    std::vector<LogRecord> window(int64_t first, int64_t limit);

private:
    bool inRange(int64_t id) const;
    // Walks on from the entry after (from the start when there is none), skipping skip
    // matching entries, then taking up to limit: their ids. before becomes the key of the
    // last entry skipped, last that of the last one taken.
    std::vector<int64_t> walk(const std::optional<LogOrder::Key> &after, int64_t skip,
                              int64_t limit, std::optional<LogOrder::Key> *before,
                              LogOrder::Key *last);

    std::unique_ptr<SqliteDatabase> m_db;
    std::unique_ptr<SqliteDatabase::Transaction> m_snapshot;
    LogFilter m_filter;
    std::unique_ptr<LogOrderScan> m_scan;
    int64_t m_count = 0;
    int64_t m_clears = 0;
    // In the time range, by id from m_firstId on: for the orders other than time, where the
    // range's entries lie anywhere.
    int64_t m_firstId = 0;
    std::vector<bool> m_inRange;

    // Where the last window began and where it ended, each with the key of the entry just
    // before it (none: the start).
    int64_t m_lastFirst = -1;
    std::optional<LogOrder::Key> m_lastAfter;
    int64_t m_next = 0;
    std::optional<LogOrder::Key> m_nextAfter;
};
