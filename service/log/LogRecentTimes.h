#pragma once

#include "SqliteDatabase.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The event times of the log's recent entries, those at or after a horizon, by entry id: the
// time ranges of the logs page reach at most a calendar month back, so the entries before
// the horizon are outside every one of them. A time is kept as a moment, a number that
// orders as its text does (1 for the horizon itself, 0 for anything before it), so a range
// is one comparison per entry instead of a read of the entry from the table.
//
// Built by one walk of the time order from the horizon; kept up to date by the log's own
// changes (added/removed). Changes it is not told about need invalidate().
class LogRecentTimes
{
public:
    using Moment = uint32_t;

    explicit LogRecentTimes(SqliteDatabase &db);

    // A new horizon ("YYYY-MM-DD HH:MM:SS") drops what is kept.
    void setHorizon(const std::string &horizon);
    const std::string &horizon() const { return m_horizon; }

    void invalidate();
    bool isBuilt() const { return m_built; }
    void build();
    // Takes over what another instance with the same horizon built on another connection to
    // the same database, in the state this one's database is in.
    void adopt(const LogRecentTimes &built);

    // The moment of an event time: 0 before the horizon.
    Moment momentOf(const std::string &eventTime);
    // The moment a time range starts at; none when the moments cannot answer the range
    // (it starts before the horizon, or an entry's time is not in the usual form).
    std::optional<Moment> rangeStart(const std::string &since) const;
    // The moment of an entry: 0 for entries before the horizon (and unknown ones).
    Moment moment(int64_t id) const
    {
        const int64_t slot = id - m_firstId;
        return slot >= 0 && slot < static_cast<int64_t>(m_moments.size())
                   ? m_moments[static_cast<size_t>(slot)]
                   : 0;
    }

    void added(int64_t id, Moment moment);
    void removed(int64_t id);

private:
    // The text as a number that orders as the text does; none when it is not a time.
    static std::optional<uint64_t> ordinal(const std::string &time);

    SqliteDatabase &m_db;
    std::string m_horizon;
    uint64_t m_horizonOrdinal = 0;
    bool m_built = false;
    // A recent entry's time is not in the usual form: ranges go to SQLite until rebuilt.
    bool m_irregular = false;
    // Moments by id, from m_firstId on (ids are handed out in order, so recent ones lie
    // together).
    int64_t m_firstId = 0;
    std::vector<Moment> m_moments;
};
