/*
 * Maps entry ids to moments: a time at or after the horizon becomes its distance past the horizon
 * plus one, and an older time becomes 0. build() fills a dense vector, indexed by id minus the
 * lowest recent id, from one walk of the time index. added() and removed() keep that vector
 * current. rangeStart() turns a since time into a moment only when no time at or after the horizon
 * failed to give one.
 */
#include "LogRecentTimes.h"

#include "LogQuery.h"

#include <algorithm>
#include <limits>
#include <utility>

LogRecentTimes::LogRecentTimes(SqliteDatabase &db) : m_db(db) {}

std::optional<uint64_t> LogRecentTimes::ordinal(const std::string &time)
{
    if (!LogQuery::isTimestamp(time))
        return std::nullopt;
    const auto field = [&time](size_t from, size_t length) {
        uint64_t value = 0;
        for (size_t i = from; i < from + length; ++i)
            value = value * 10 + static_cast<uint64_t>(time[i] - '0');
        return value;
    };
    // Mixed radix over the fields' own ranges: dense enough for a 32-bit moment to reach a
    // century past the horizon, and ordered as the texts are.
    uint64_t value = field(0, 4);
    // Each field stays below its radix (month under 13, day under 32, hour under 24, minute and
    // second under 60). So for valid timestamps a later time always gives a larger number, though
    // the steps are uneven across month ends.
    value = value * 13 + field(5, 2);
    value = value * 32 + field(8, 2);
    value = value * 24 + field(11, 2);
    value = value * 60 + field(14, 2);
    return value * 60 + field(17, 2);
}

void LogRecentTimes::setHorizon(const std::string &horizon)
{
    // An unchanged horizon keeps what was built; a new one drops it, since every moment is
    // measured from the horizon.
    if (horizon == m_horizon)
        return;
    invalidate();
    m_horizon = horizon;
    // A horizon that is not a timestamp, the empty one included, gives ordinal 0.
    m_horizonOrdinal = ordinal(horizon).value_or(0);
}

void LogRecentTimes::invalidate()
{
    m_built = false;
    m_irregular = false;
    m_firstId = 0;
    m_moments.clear();
    // shrink_to_fit gives back the vector's memory, which spans every id from the lowest recent
    // one to the highest.
    m_moments.shrink_to_fit();
}

void LogRecentTimes::adopt(const LogRecentTimes &built)
{
    // A state built for another horizon measures its moments from a different point, so it is
    // ignored.
    if (built.m_horizon != m_horizon || !built.m_built)
        return;
    m_built = true;
    m_irregular = built.m_irregular;
    m_firstId = built.m_firstId;
    m_moments = built.m_moments;
}

LogRecentTimes::Moment LogRecentTimes::momentOf(const std::string &eventTime)
{
    // A plain text comparison decides whether a time lies before the horizon.
    if (m_horizon.empty() || eventTime < m_horizon)
        return 0;
    const std::optional<uint64_t> value = ordinal(eventTime);
    if (!value || *value < m_horizonOrdinal) {
        // A time the text comparison puts at or after the horizon but that yields no moment marks
        // the state irregular, and rangeStart() then gives no answer.
        m_irregular = true;
        return 0;
    }
    // The plus one keeps 0 for times before the horizon: an entry exactly at the horizon gets
    // moment 1.
    const uint64_t moment = *value - m_horizonOrdinal + 1;
    // All later times share the largest moment.
    return static_cast<Moment>(std::min<uint64_t>(moment, std::numeric_limits<Moment>::max()));
}

std::optional<LogRecentTimes::Moment> LogRecentTimes::rangeStart(const std::string &since) const
{
    if (!m_built || m_irregular || m_horizon.empty() || since < m_horizon)
        return std::nullopt;
    const std::optional<uint64_t> value = ordinal(since);
    if (!value || *value < m_horizonOrdinal)
        return std::nullopt;
    const uint64_t moment = *value - m_horizonOrdinal + 1;
    // At the cap, entries of different times share the moment.
    if (moment >= std::numeric_limits<Moment>::max())
        return std::nullopt;
    return static_cast<Moment>(moment);
}

void LogRecentTimes::build()
{
    if (m_built)
        return;
    invalidate();
    std::vector<std::pair<int64_t, Moment>> recent;
    if (!m_horizon.empty()) {
        auto &walk = m_db.statement(
            "SELECT id, event_time FROM dl INDEXED BY dl_by_time WHERE event_time >= ?1");
        walk.bindText(1, m_horizon);
        std::string time;
        while (walk.step()) {
            walk.text(1, &time);
            recent.emplace_back(walk.int64(0), momentOf(time));
        }
        walk.reset();
    }
    if (!recent.empty()) {
        const auto [lowest, highest] =
            std::minmax_element(recent.begin(), recent.end(),
                                [](const auto &a, const auto &b) { return a.first < b.first; });
        m_firstId = lowest->first;
        // One slot per id from the lowest to the highest; ids the walk did not return stay 0.
        // Example: recent ids 100, 103 and 105 give firstId 100 and 6 slots.
        m_moments.assign(static_cast<size_t>(highest->first - m_firstId + 1), 0);
        for (const auto &[id, moment] : recent)
            m_moments[static_cast<size_t>(id - m_firstId)] = moment;
    }
    m_built = true;
}

void LogRecentTimes::added(int64_t id, Moment moment)
{
    if (!m_built)
        return;
    if (moment == 0) {
        // An id can come again once the entry that had it is gone.
        removed(id);
        return;
    }
    if (m_moments.empty()) {
        m_firstId = id;
    } else if (id < m_firstId) {
        // Example: firstId 100 and a new id 98 put two zero slots in front, and firstId becomes
        // 98.
        m_moments.insert(m_moments.begin(), static_cast<size_t>(m_firstId - id), 0);
        m_firstId = id;
    }
    const size_t slot = static_cast<size_t>(id - m_firstId);
    // An id past the end grows the vector, filling the slots in between with 0.
    if (slot >= m_moments.size())
        m_moments.resize(slot + 1, 0);
    m_moments[slot] = moment;
}

void LogRecentTimes::removed(int64_t id)
{
    const int64_t slot = id - m_firstId;
    // Ids outside the span have no slot to clear.
    if (m_built && slot >= 0 && slot < static_cast<int64_t>(m_moments.size()))
        m_moments[static_cast<size_t>(slot)] = 0;
}
