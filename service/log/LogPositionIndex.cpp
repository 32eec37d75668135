/*
 * Keeps a sorted list of checkpoints about every m_spacing entries of one order, each an entry's
 * key with its ascending position. With recent times, it also keeps the sorted moments of the
 * entries in each gap between checkpoints. ensureBuilt() lays them lazily. ids(), idsSince() and
 * lowerBound() find the nearest checkpoint, split any gap grown past twice the spacing, then walk
 * or count from there through LogOrderScan. inserted() and removed() shift positions and moments
 * as entries come and go. With recent times, m_gapMoments holds one vector per gap, one more than
 * there are checkpoints.
 */
#include "LogPositionIndex.h"

#include <algorithm>

// A spacing below 1 becomes 1, so each hop and each new checkpoint in ensureBuilt() advances.
LogPositionIndex::LogPositionIndex(SqliteDatabase &db, const LogOrder &order, int64_t spacing,
                                   LogRecentTimes *recent)
    : m_scan(db, order), m_spacing(spacing < 1 ? 1 : spacing), m_recent(recent)
{
    // These counts use only the first sort column and the id, which is all lowerBound() needs for
    // an order of one column.
    const std::string first = order.columns()[0].name;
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
    m_gapMoments.clear();
}

// Only the built state moves; this index keeps its own scan, spacing and recent times, and the
// source is left unbuilt.
void LogPositionIndex::adopt(LogPositionIndex &&built)
{
    m_checkpoints = std::move(built.m_checkpoints);
    m_gapMoments = std::move(built.m_gapMoments);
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
    // Clears whatever a dropped build left, so the vectors start empty.
    invalidate();
    std::vector<Checkpoint> checkpoints;
    if (m_recent) {
        // Every entry's moment is wanted: one walk of them all.
        m_recent->build();
        std::vector<std::vector<Moment>> moments;
        // Starting at position -1 with next 0 makes the first entry a checkpoint at 0, then every
        // spacing-th one, e.g. 0, 1024, 2048 with the default spacing.
        m_total = walkLaying(nullptr, -1, -1, 0, &checkpoints, &moments);
        m_gapMoments = std::move(moments);
    } else {
        // Hop from checkpoint to checkpoint: SQLite skips the entries in between itself.
        for (int64_t position = 0;; position += m_spacing) {
            // A copy: the vector the key would point into grows.
            const LogOrder::Key from =
                checkpoints.empty() ? LogOrder::Key() : checkpoints.back().key;
            bool found = false;
            // scan() includes from itself, so skipping spacing entries from the last checkpoint at
            // position p lands on p + spacing. The first hop, with no key and skip 0, takes the
            // order's first entry.
            m_scan.scan(false, from.empty() ? nullptr : &from, from.empty() ? 0 : m_spacing, 1,
                        [&](SqliteDatabase::Statement &row) {
                            checkpoints.push_back({m_scan.readKey(row), position});
                            found = true;
                            return true;
                        });
            if (!found)
                break;
        }
        if (!checkpoints.empty()) {
            // The entries after the last checkpoint: fewer than the spacing.
            int64_t tail = 0;
            // Skip 1 leaves out the checkpoint itself. Example: spacing 1024 and 3000 entries give
            // checkpoints at 0, 1024 and 2048; the tail walk counts 951, and the total is 2048 + 1
            // + 951 = 3000.
            m_scan.scan(false, &checkpoints.back().key, 1, -1, [&](SqliteDatabase::Statement &) {
                ++tail;
                return true;
            });
            m_total = checkpoints.back().position + 1 + tail;
        }
    }
    // Without recent times m_gapMoments stays empty and every checkpoint keeps moment 0.
    m_checkpoints = std::move(checkpoints);
    m_built = true;
}

int64_t LogPositionIndex::walkLaying(const LogOrder::Key *after, int64_t count, int64_t position,
                                     int64_t next, std::vector<Checkpoint> *checkpoints,
                                     std::vector<std::vector<Moment>> *moments)
{
    const int64_t first = position;
    // One list for the stretch before the first new checkpoint; each checkpoint laid opens the
    // next one.
    moments->assign(1, {});
    // keyOfEntry is called only for entries that become checkpoints, so a walk from the start
    // reads one key per spacing entries. A checkpoint's own moment is kept on the checkpoint, not
    // in a gap's list, which idsSince() and removed() rely on.
    const auto lay = [&](int64_t id, const auto &keyOfEntry) {
        ++position;
        const Moment moment = m_recent ? m_recent->moment(id) : 0;
        if (position == next) {
            checkpoints->push_back({keyOfEntry(), position, moment});
            moments->emplace_back();
            next += m_spacing;
        } else if (moment) {
            moments->back().push_back(moment);
        }
        return true;
    };
    if (after) {
        // Skip 1 leaves out the entry at after, which already sits at position.
        m_scan.scan(false, after, 1, count, [&](SqliteDatabase::Statement &row) {
            return lay(m_scan.readId(row), [&] { return m_scan.readKey(row); });
        });
    } else {
        // From the start every entry is visited: the ids alone, the few keys looked up.
        m_scan.scanIds(count, [&](SqliteDatabase::Statement &row) {
            const int64_t id = row.int64(0);
            return lay(id, [&] { return m_scan.keyOf(id); });
        });
    }
    // Moments arrive in the order's sequence, not by time, so each list is sorted for the binary
    // searches in gapCountSince(), inserted() and removed().
    for (auto &each : *moments)
        std::sort(each.begin(), each.end());
    return position - first;
}

int64_t LogPositionIndex::gapSize(size_t gap) const
{
    // Example: checkpoints at 0 and 1024 with 1500 entries. Gap 0 holds 0 entries, gap 1 holds
    // 1023, and gap 2 holds 1500 - 1024 - 1 = 475.
    const int64_t lower = gap == 0 ? -1 : m_checkpoints[gap - 1].position;
    const int64_t upper = gap == m_checkpoints.size() ? m_total : m_checkpoints[gap].position;
    return upper - lower - 1;
}

bool LogPositionIndex::splitGap(size_t gap)
{
    const int64_t size = gapSize(gap);
    // Gaps up to twice the spacing are left alone, which bounds every walk that starts from a
    // checkpoint.
    if (size <= 2 * m_spacing)
        return false;
    // New checkpoints every spacing entries from the one before the gap (or the start),
    // keeping clear of the one after it; each new gap takes the moments of its entries.
    const int64_t lower = gap == 0 ? -1 : m_checkpoints[gap - 1].position;
    std::vector<Checkpoint> added;
    std::vector<std::vector<Moment>> moments;
    // Walking exactly size entries after the preceding checkpoint stops before the following one.
    // Example: spacing 1024 and checkpoints at 0 and 3001 lay new ones at 1024 and 2048, leaving
    // gaps of 1023, 1023 and 952. For gap 0, next is 0, so its first entry becomes a checkpoint.
    walkLaying(gap == 0 ? nullptr : &m_checkpoints[gap - 1].key, size, lower,
               gap == 0 ? 0 : lower + m_spacing, &added, &moments);
    if (added.empty())
        return false;
    // The new checkpoints all lie before checkpoint gap, so inserting them at that index keeps the
    // list sorted by position.
    m_checkpoints.insert(m_checkpoints.begin() + static_cast<std::ptrdiff_t>(gap),
                         std::make_move_iterator(added.begin()),
                         std::make_move_iterator(added.end()));
    if (m_recent) {
        const auto at = m_gapMoments.begin() + static_cast<std::ptrdiff_t>(gap);
        *at = std::move(moments.front());
        m_gapMoments.insert(at + 1, std::make_move_iterator(moments.begin() + 1),
                            std::make_move_iterator(moments.end()));
    }
    return true;
}

std::vector<int64_t> LogPositionIndex::ids(bool descending, int64_t offset, int64_t limit)
{
    ensureBuilt();
    std::vector<int64_t> result;
    // Windows out of range, including any window on an empty log, give no ids.
    if (offset < 0 || limit <= 0 || offset >= m_total)
        return result;
    limit = std::min(limit, m_total - offset);
    result.reserve(static_cast<size_t>(limit));
    const LogOrderScan::Visitor collect = [&](SqliteDatabase::Statement &row) {
        result.push_back(m_scan.readId(row));
        return true;
    };
    const auto byPosition = [](const Checkpoint &c, int64_t p) { return c.position < p; };

    if (!descending) {
        // The last checkpoint at or before the offset, then a short walk.
        size_t gap;
        // A split adds checkpoints inside the found gap, so the search repeats until the gap
        // holding offset is short.
        do {
            gap = static_cast<size_t>(
                std::upper_bound(m_checkpoints.begin(), m_checkpoints.end(), offset,
                                 [](int64_t p, const Checkpoint &c) { return p < c.position; }) -
                m_checkpoints.begin());
        } while (splitGap(gap));
        // No checkpoint lies at or before offset, so the walk starts at the order's beginning.
        if (gap == 0)
            m_scan.scan(false, nullptr, offset, limit, collect);
        else
            m_scan.scan(false, &m_checkpoints[gap - 1].key,
                        offset - m_checkpoints[gap - 1].position, limit, collect);
        return result;
    }

    // Descending: the window starts at ascending position first and walks downwards from
    // the nearest checkpoint at or above it.
    const int64_t first = m_total - 1 - offset;
    size_t gap;
    do {
        gap = static_cast<size_t>(
            std::lower_bound(m_checkpoints.begin(), m_checkpoints.end(), first, byPosition) -
            m_checkpoints.begin());
    } while (splitGap(gap));
    // No checkpoint lies at or above first, so the walk runs down from the order's end through the
    // trailing gap, which the split has kept short.
    if (gap == m_checkpoints.size())
        m_scan.scan(true, nullptr, offset, limit, collect);
    else
        m_scan.scan(true, &m_checkpoints[gap].key, m_checkpoints[gap].position - first, limit,
                    collect);
    return result;
}

int64_t LogPositionIndex::gapCountSince(size_t gap, Moment since) const
{
    const std::vector<Moment> &moments = m_gapMoments[gap];
    // Moments of 0 are never stored in the lists, so entries before the horizon are never counted
    // for a since of 1 or more.
    return moments.end() - std::lower_bound(moments.begin(), moments.end(), since);
}

void LogPositionIndex::walkSince(bool descending, const LogOrder::Key *from, int64_t count,
                                 Moment since, int64_t skip, int64_t limit,
                                 std::vector<int64_t> *ids)
{
    // Skip 0 with an inclusive from makes the walk cover the checkpoint's own entry, which
    // entries() counts.
    m_scan.scan(descending, from, 0, count, [&](SqliteDatabase::Statement &row) {
        const int64_t id = m_scan.readId(row);
        // Entries older than since are passed over without counting against skip or limit.
        if (m_recent->moment(id) < since)
            return true;
        if (skip > 0) {
            --skip;
            return true;
        }
        ids->push_back(id);
        // idsSince() always passes a limit of at least 1; the walk ends once it is used up.
        return --limit > 0;
    });
}

std::vector<int64_t> LogPositionIndex::idsSince(Moment since, bool descending, int64_t offset,
                                                int64_t limit)
{
    ensureBuilt();
    std::vector<int64_t> result;
    if (offset < 0 || limit <= 0)
        return result;
    // Stretches stay short: each walk below covers one at most.
    for (size_t gap = 0; gap < m_gapMoments.size(); ++gap)
        splitGap(gap);

    // Stretch s: checkpoint s-1 and gap s upwards (ascending), or gap s and checkpoint s
    // downwards (descending); the first (or last) one has no checkpoint.
    const size_t last = m_checkpoints.size();
    const auto checkpoint = [&](size_t s) -> const LogOrder::Key * {
        if (descending)
            return s < last ? &m_checkpoints[s].key : nullptr;
        return s > 0 ? &m_checkpoints[s - 1].key : nullptr;
    };
    const auto entries = [&](size_t s) { return gapSize(s) + (checkpoint(s) ? 1 : 0); };
    const auto matching = [&](size_t s) {
        const Checkpoint *c = descending ? (s < last ? &m_checkpoints[s] : nullptr)
                                         : (s > 0 ? &m_checkpoints[s - 1] : nullptr);
        // The checkpoint's moment lives on the checkpoint, not in the gap's list, so it is added
        // here.
        return gapCountSince(s, since) + (c && c->moment >= since ? 1 : 0);
    };

    int64_t skip = offset;
    for (size_t step = 0; step <= last && static_cast<int64_t>(result.size()) < limit; ++step) {
        const size_t s = descending ? last - step : step;
        const int64_t n = matching(s);
        // A stretch with no more matches than remain to skip is passed over by count alone,
        // without touching the table. Example: offset 5 with stretches matching 3 and then 4. The
        // first is skipped, leaving 2, and the second is walked with skip 2 for up to 2 ids.
        if (n <= skip) {
            skip -= n;
            continue;
        }
        walkSince(descending, checkpoint(s), entries(s), since, skip,
                  std::min(limit - static_cast<int64_t>(result.size()), n - skip), &result);
        // After the first stretch walked, the offset is used up.
        skip = 0;
    }
    return result;
}

int64_t LogPositionIndex::lowerBound(const LogOrder::KeyPart &value)
{
    ensureBuilt();
    // Checkpoints are in key order, so those whose first value is below value come first and
    // partition_point finds the boundary.
    const auto below = [&](const Checkpoint &c) { return c.key.front() < value; };
    size_t gap;
    do {
        gap = static_cast<size_t>(
            std::partition_point(m_checkpoints.begin(), m_checkpoints.end(), below) -
            m_checkpoints.begin());
    } while (splitGap(gap));

    SqliteDatabase &db = m_scan.db();
    // Every entry counted below lies in the gap, so each count is a short walk.
    if (gap == 0) {
        auto &count = db.statement(m_countBelow);
        LogOrderScan::bindPart(count, 1, value);
        count.step();
        const int64_t n = count.int64(0);
        count.reset();
        return n;
    }
    // Checkpoint gap-1 is the last whose first value is below value. The entries before the answer
    // are that checkpoint, the later entries sharing its first value (ties run by id), and those
    // whose first value lies in between.
    const Checkpoint &checkpoint = m_checkpoints[gap - 1];
    auto &same = db.statement(m_countSameAfter);
    LogOrderScan::bindPart(same, 1, checkpoint.key.front());
    same.bind(2, std::get<int64_t>(checkpoint.key.back()));
    same.step();
    const int64_t sameAfter = same.int64(0);
    same.reset();
    auto &between = db.statement(m_countBetween);
    LogOrderScan::bindPart(between, 1, checkpoint.key.front());
    LogOrderScan::bindPart(between, 2, value);
    between.step();
    const int64_t inBetween = between.int64(0);
    between.reset();
    // Example: a checkpoint at position 1024, 3 later entries with its first value and 10 entries
    // between give 1024 + 1 + 3 + 10 = 1038.
    return checkpoint.position + 1 + sameAfter + inBetween;
}

void LogPositionIndex::inserted(const LogOrder::Key &key, Moment moment)
{
    if (!m_built)
        return;
    // The first checkpoint above the new key: its index is the gap the entry joins, and it and
    // every later checkpoint move up one position.
    auto it =
        std::upper_bound(m_checkpoints.begin(), m_checkpoints.end(), key,
                         [](const LogOrder::Key &k, const Checkpoint &c) { return k < c.key; });
    // A moment of 0 is not kept, as in walkLaying().
    if (m_recent && moment) {
        std::vector<Moment> &gap = m_gapMoments[static_cast<size_t>(it - m_checkpoints.begin())];
        gap.insert(std::upper_bound(gap.begin(), gap.end(), moment), moment);
    }
    for (; it != m_checkpoints.end(); ++it)
        ++it->position;
    ++m_total;
}

void LogPositionIndex::removed(std::vector<std::pair<LogOrder::Key, Moment>> entries)
{
    if (!m_built || entries.empty())
        return;
    // Sorting by key lets one pass match the entries to gaps in checkpoint order.
    std::sort(entries.begin(), entries.end());
    // One pass over the checkpoints: each moves back by the entries removed before it, one
    // that is removed itself joins the gaps on either side of it, and each gap loses the
    // moments of its removed entries.
    std::vector<Checkpoint> kept;
    kept.reserve(m_checkpoints.size());
    std::vector<std::vector<Moment>> gaps;
    std::vector<Moment> gap;
    if (m_recent)
        gap = std::move(m_gapMoments[0]);
    size_t next = 0;
    int64_t removedBefore = 0;
    // The extra round, with last true, takes every entry after the final checkpoint into the
    // trailing gap.
    for (size_t c = 0;; ++c) {
        const bool last = c == m_checkpoints.size();
        for (; next < entries.size() && (last || entries[next].first < m_checkpoints[c].key);
             ++next, ++removedBefore) {
            const Moment moment = entries[next].second;
            if (!m_recent || !moment)
                continue;
            const auto found = std::lower_bound(gap.begin(), gap.end(), moment);
            if (found == gap.end() || *found != moment) {
                // Not where it should be: what the index knows cannot be trusted.
                invalidate();
                return;
            }
            gap.erase(found);
        }
        if (last)
            break;
        Checkpoint &checkpoint = m_checkpoints[c];
        // A removed checkpoint's moment is on the checkpoint, so nothing leaves the gap. The
        // following gap's sorted moments are merged in, and the loop goes on filling the same gap.
        if (next < entries.size() && entries[next].first == checkpoint.key) {
            ++next;
            ++removedBefore;
            if (m_recent) {
                std::vector<Moment> &after = m_gapMoments[c + 1];
                const auto middle = gap.insert(gap.end(), after.begin(), after.end());
                std::inplace_merge(gap.begin(), middle, gap.end());
            }
            continue;
        }
        // removedBefore counts every removed entry with a smaller key, removed checkpoints
        // included.
        checkpoint.position -= removedBefore;
        kept.push_back(std::move(checkpoint));
        if (m_recent) {
            gaps.push_back(std::move(gap));
            gap = std::move(m_gapMoments[c + 1]);
        }
    }
    m_checkpoints = std::move(kept);
    if (m_recent) {
        gaps.push_back(std::move(gap));
        m_gapMoments = std::move(gaps);
    }
    // By the end, every removed entry has been counted, whether it sat in a gap or was a
    // checkpoint.
    m_total -= removedBefore;
}
