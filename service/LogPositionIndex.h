#pragma once

#include "LogOrder.h"
#include "SqliteDatabase.h"

#include <cstdint>
#include <functional>
#include <vector>

// Where an entry stands in one order of the activity log, without walking the log from its
// start: SQLite has no positional access, and an OFFSET of a million entries walks a
// million index entries. The index keeps the sort key of about every Spacing-th entry with
// its position, so a window at any offset is one index seek plus a short walk (at most twice
// the spacing).
//
// Built lazily by one walk of the order's index, then kept up to date entry by entry by
// the log's own changes (inserted/removed). Changes it is not told about (another process
// writing the database, bulk changes) must be followed by invalidate().
class LogPositionIndex
{
public:
    static constexpr int64_t DefaultSpacing = 1024;

    LogPositionIndex(SqliteDatabase &db, const LogOrder &order, int64_t spacing = DefaultSpacing);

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

    // Ascending position of the first entry whose first sort column is at least value
    // (the number of entries before it). Orders of one column only.
    int64_t lowerBound(const LogOrder::KeyPart &value);

    void inserted(const LogOrder::Key &key);
    void removed(const LogOrder::Key &key);

private:
    struct Checkpoint
    {
        LogOrder::Key key;
        int64_t position; // ascending, from 0
    };
    using Visitor = std::function<void(SqliteDatabase::Statement &row)>;

    void ensureBuilt();
    // Appends the entry spacing entries after from (the first entry when from is empty) as
    // the checkpoint at position; false when there is none. from must not point into
    // checkpoints.
    bool addCheckpoint(const LogOrder::Key &from, int64_t position,
                       std::vector<Checkpoint> *checkpoints);
    // Gap g: the entries strictly between checkpoint g-1 (or the start) and checkpoint g
    // (or the end).
    int64_t gapSize(size_t gap) const;
    // Adds checkpoints to a gap that has grown past twice the spacing; false when it had not.
    bool splitGap(size_t gap);
    // Walks the order from key (inclusive) or from its start, skipping and then visiting.
    // A negative limit means no limit.
    void scan(bool descending, const LogOrder::Key *from, int64_t skip, int64_t limit,
              const Visitor &visit);
    void bindKey(SqliteDatabase::Statement &statement, const LogOrder::Key &key,
                 size_t parts) const;
    LogOrder::Key readKey(SqliteDatabase::Statement &row) const;

    SqliteDatabase &m_db;
    const LogOrder &m_order;
    const int64_t m_spacing;
    bool m_built = false;
    int64_t m_total = 0;
    std::vector<Checkpoint> m_checkpoints;

    // Statement texts, made once from the order's fixed column names; [0] ascending.
    std::string m_fromStart[2];
    std::string m_samePrefix[2];
    std::string m_countSamePrefix[2];
    std::string m_afterPrefix[2];
    std::string m_countBelow;
    std::string m_countSameAfter;
    std::string m_countBetween;
};
