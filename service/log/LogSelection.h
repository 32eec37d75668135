#pragma once

#include "LogQuery.h"
#include "SqliteDatabase.h"

#include <cstdint>
#include <vector>

// The entries of the log a filter matches, in its order, as one read of the database finds
// them: what an export reads. Only the ids are kept (8 bytes an entry), and the read is over
// at once, so however long the export takes, no snapshot of the database is held for it
// and the write-ahead log starts over behind it as usual. The export reads each entry by
// its id when its window is asked for; an entry removed meanwhile is simply not there.
struct LogSelection
{
    std::vector<int64_t> ids;
    // The log's clear count at that moment: a clear since removed every one of them.
    int64_t clears = 0;

    // Reads the selection in one read transaction of its own on db (which must have none
    // open). Throws SqliteError.
    static LogSelection take(SqliteDatabase &db, const LogFilter &filter);
};
