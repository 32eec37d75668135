#pragma once

#include "LogOrder.h"
#include "LogOrderScan.h"
#include "LogRecentTimes.h"
#include "SqliteDatabase.h"

#include <cstdint>
#include <utility>
#include <vector>

// Where an entry stands in one order of the activity log, without walking the log from its
// start: SQLite has no positional access, and an OFFSET of a million entries walks a
// million index entries. The index keeps the sort key of about every Spacing-th entry with
// its position, so a window at any offset is one index seek plus a short walk (at most twice
// the spacing).
//
// Given the log's recent times, it also keeps the moments of the recent entries between each
// two checkpoints (sorted), so it knows how many entries of a time range lie in each stretch:
// a window of the range is found by counting, and only the stretches that hold its entries
// are walked.
//
// Built lazily by one walk of the order's index, then kept up to date entry by entry by the
// log's own changes (inserted/removed). Changes it is not told about (another process
// writing the database, bulk changes) must be followed by invalidate().
class LogPositionIndex
{
public:
    static constexpr int64_t DefaultSpacing = 1024;
    using Moment = LogRecentTimes::Moment;

    // recent: the log's recent times, on the same connection; none for an order whose time
    // ranges are stretches of the order itself (the time order).
    LogPositionIndex(SqliteDatabase &db, const LogOrder &order, int64_t spacing = DefaultSpacing,
                     LogRecentTimes *recent = nullptr);

    void invalidate();
    bool isBuilt() const { return m_built; }
    // Builds now, when not built yet.
    void build() { ensureBuilt(); }
    // Takes over what an index of the same order and spacing built on another connection
    // to the same database, in the state this one's database is in.
    void adopt(LogPositionIndex &&built);

    int64_t total();

    // Entry ids at positions [offset, offset + limit) in the given direction.
    std::vector<int64_t> ids(bool descending, int64_t offset, int64_t limit);
    // The same among the entries at or after the moment since (not 0). Only with recent
    // times, which must be built.
    std::vector<int64_t> idsSince(Moment since, bool descending, int64_t offset, int64_t limit);

    // Ascending position of the first entry whose first sort column is at least value
    // (the number of entries before it). Orders of one column only.
    int64_t lowerBound(const LogOrder::KeyPart &value);

    // moment: the entry's recent time (0 before the horizon).
    void inserted(const LogOrder::Key &key, Moment moment);
    // Removed entries, each with its moment, all at once.
    void removed(std::vector<std::pair<LogOrder::Key, Moment>> entries);

private:
    struct Checkpoint
    {
        LogOrder::Key key;
        int64_t position; // ascending, from 0
        Moment moment = 0;
    };

    void ensureBuilt();
    // Walks count entries (all when negative) after the key (from the start when there is
    // none), the first at position + 1, laying a checkpoint at position next and every
    // spacing entries on; moments gets the sorted moments of the gaps before, between and
    // after the new checkpoints. The number of entries walked.
    int64_t walkLaying(const LogOrder::Key *after, int64_t count, int64_t position, int64_t next,
                       std::vector<Checkpoint> *checkpoints,
                       std::vector<std::vector<Moment>> *moments);
    // Gap g: the entries strictly between checkpoint g-1 (or the start) and checkpoint g
    // (or the end).
    int64_t gapSize(size_t gap) const;
    // Adds checkpoints to a gap that has grown past twice the spacing; false when it had not.
    bool splitGap(size_t gap);
    // Entries of the gap at or after the moment.
    int64_t gapCountSince(size_t gap, Moment since) const;
    // Walks the entries after the checkpoint (the gap's, from the start when there is none)
    // up to count of them, gathering those at or after since: skip of them first, then up to
    // limit into ids.
    void walkSince(bool descending, const LogOrder::Key *from, int64_t count, Moment since,
                   int64_t skip, int64_t limit, std::vector<int64_t> *ids);

    LogOrderScan m_scan;
    const int64_t m_spacing;
    LogRecentTimes *m_recent;
    bool m_built = false;
    int64_t m_total = 0;
    std::vector<Checkpoint> m_checkpoints;
    // With recent times: for each gap, the moments of its recent entries, sorted.
    std::vector<std::vector<Moment>> m_gapMoments;

    std::string m_countBelow;
    std::string m_countSameAfter;
    std::string m_countBetween;
};
