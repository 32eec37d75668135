#include "LogSelection.h"

#include "ActivityLog.h"
#include "LogOrderScan.h"

#include <algorithm>

LogSelection LogSelection::take(SqliteDatabase &db, const LogFilter &filter)
{
    LogSelection selection;
    SqliteDatabase::Transaction snapshot(db, SqliteDatabase::Transaction::Read);
    selection.clears = ActivityLog::clearCount(db);
    std::vector<int64_t> &ids = selection.ids;

    // Each order's index holds the entry ids in order, so one walk of it reads them all.
    // Keys are unique (the id comes last), so newest first is the same walk reversed.
    LogOrderScan scan(db, LogOrder::get(filter.order));
    if (const int64_t cleared = ActivityLog::clearedThrough(db)) {
        ids = ActivityLog::idsSinceClear(db, cleared, filter, false);
    } else if (!filter.since) {
        scan.scanIds(-1, [&](SqliteDatabase::Statement &row) {
            ids.push_back(row.int64(0));
            return true;
        });
    } else {
        auto &range = db.statement("SELECT id FROM dl INDEXED BY dl_by_time "
                                   "WHERE event_time >= ?1 ORDER BY event_time, id");
        range.bindText(1, *filter.since);
        std::vector<int64_t> matching;
        while (range.step())
            matching.push_back(range.int64(0));
        range.reset();
        if (filter.order == LogOrder::Time || matching.empty()) {
            ids = std::move(matching);
        } else {
            // Another order meets the range's entries anywhere: walk it, keeping those.
            const auto [lowest, highest] = std::minmax_element(matching.begin(), matching.end());
            const int64_t firstId = *lowest;
            std::vector<bool> inRange(static_cast<size_t>(*highest - firstId + 1), false);
            for (const int64_t id : matching)
                inRange[static_cast<size_t>(id - firstId)] = true;
            ids.reserve(matching.size());
            scan.scanIds(-1, [&](SqliteDatabase::Statement &row) {
                const int64_t slot = row.int64(0) - firstId;
                if (slot >= 0 && slot < static_cast<int64_t>(inRange.size()) &&
                    inRange[static_cast<size_t>(slot)])
                    ids.push_back(row.int64(0));
                return static_cast<size_t>(ids.size()) < matching.size();
            });
        }
    }
    if (filter.descending)
        std::reverse(ids.begin(), ids.end());
    snapshot.commit();
    return selection;
}
