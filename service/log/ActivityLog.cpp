#include "ActivityLog.h"

#include "SqliteDatabase.h"

#include <algorithm>

namespace {

const char SelectRecord[] =
    "SELECT id, device_id, event_time, event_type, device_type, device_right, vendor_id, "
    "product_id, serial_number, vendor_name, product_name, fallback_description, "
    "device_description, device_user_description, user_name, file_name, file_type FROM dl "
    "WHERE id = ?1";

LogRecord readRecord(SqliteDatabase::Statement &row)
{
    LogRecord r;
    r.id = row.int64(0);
    r.deviceId = row.int64(1);
    r.eventTime = row.text(2);
    r.eventType = row.int64(3);
    r.deviceType = row.int64(4);
    r.deviceRight = row.int64(5);
    r.vendorId = row.int64(6);
    r.productId = row.int64(7);
    r.serialNumber = row.text(8);
    r.vendorName = row.text(9);
    r.productName = row.text(10);
    r.fallbackDescription = row.text(11);
    r.description = row.text(12);
    r.userDescription = row.text(13);
    r.userName = row.text(14);
    r.fileName = row.text(15);
    r.fileType = row.text(16);
    return r;
}

// Days beyond this reach before any date the log can hold: nothing to prune.
const uint32_t MaxPruneDays = 1000000;

} // namespace

ActivityLog::ActivityLog(SqliteDatabase &db, int64_t indexSpacing)
    : m_db(db), m_indexSpacing(indexSpacing), m_recent(db)
{
    // A time range in the time order is a stretch of it; every other order keeps the
    // moments of its recent entries.
    for (int kind = 0; kind < LogOrder::KindCount; ++kind)
        m_indexes.push_back(std::make_unique<LogPositionIndex>(
            db, LogOrder::get(static_cast<LogOrder::Kind>(kind)), indexSpacing,
            kind == LogOrder::Time ? nullptr : &m_recent));
}

ActivityLog::~ActivityLog() = default;

void ActivityLog::createSchema(SqliteDatabase &db)
{
    // device_id is deliberately no foreign key: entries outlive the device they name.
    db.exec("CREATE TABLE IF NOT EXISTS dl ("
            " id INTEGER PRIMARY KEY,"
            " device_id INTEGER NOT NULL,"
            " event_time TEXT NOT NULL,"
            " event_type INTEGER NOT NULL,"
            " device_type INTEGER NOT NULL,"
            " device_right INTEGER NOT NULL,"
            " vendor_id INTEGER NOT NULL,"
            " product_id INTEGER NOT NULL,"
            " serial_number TEXT NOT NULL,"
            " vendor_name TEXT NOT NULL,"
            " product_name TEXT NOT NULL,"
            " fallback_description TEXT NOT NULL,"
            " device_description TEXT NOT NULL,"
            " device_user_description TEXT NOT NULL,"
            " user_name TEXT NOT NULL,"
            " file_name TEXT NOT NULL,"
            " file_type TEXT NOT NULL,"
            " record_size INTEGER NOT NULL) STRICT");
    for (int kind = 0; kind < LogOrder::KindCount; ++kind) {
        const LogOrder &order = LogOrder::get(static_cast<LogOrder::Kind>(kind));
        db.exec("CREATE INDEX IF NOT EXISTS " + order.indexName() + " ON dl (" +
                order.columnList() + ")");
    }
    db.exec("CREATE INDEX IF NOT EXISTS dl_by_device ON dl (device_id)");
}

LogPositionIndex &ActivityLog::index(LogOrder::Kind kind)
{
    return *m_indexes[static_cast<size_t>(kind)];
}

void ActivityLog::invalidateAll()
{
    m_recent.invalidate();
    for (auto &index : m_indexes)
        index->invalidate();
}

void ActivityLog::syncWithDatabase()
{
    auto &version = m_db.statement("PRAGMA data_version");
    version.step();
    const int64_t current = version.int64(0);
    version.reset();
    if (current != m_dataVersion) {
        invalidateAll();
        m_dataVersion = current;
        ++m_generation;
        m_clearedThrough = clearedThrough(m_db);
    }
}

void ActivityLog::setRecentHorizon(const std::string &horizon)
{
    if (horizon == m_recent.horizon())
        return;
    invalidateAll();
    m_recent.setHorizon(horizon);
    ++m_generation;
}

void ActivityLog::adoptIndex(LogOrder::Kind kind, LogPositionIndex &&built)
{
    index(kind).adopt(std::move(built));
}

void ActivityLog::beginChange()
{
    m_pendingBytes = 0;
    m_nextId = 0;
    m_pending.clear();
    m_pendingOverflow = false;
    m_pendingDescriptions = false;
}

void ActivityLog::endChange(bool committed)
{
    ++m_generation;
    if (!committed) {
        // Read again what a clear left to do, with everything else.
        m_dataVersion = -1;
        invalidateAll();
    } else if (m_pendingOverflow) {
        invalidateAll();
    } else {
        for (const Pending &change : m_pending) {
            const LogRecentTimes::Moment moment = m_recent.momentOf(change.record.eventTime);
            if (change.removed)
                m_recent.removed(change.record.id);
            else
                m_recent.added(change.record.id, moment);
            for (int kind = 0; kind < LogOrder::KindCount; ++kind) {
                LogPositionIndex &positions = index(static_cast<LogOrder::Kind>(kind));
                if (!positions.isBuilt())
                    continue;
                const LogOrder::Key key =
                    LogOrder::get(static_cast<LogOrder::Kind>(kind)).keyOf(change.record);
                if (change.removed)
                    positions.removed(key, moment);
                else
                    positions.inserted(key, moment);
            }
        }
        if (m_pendingDescriptions) {
            index(LogOrder::Description).invalidate();
            index(LogOrder::UserDescription).invalidate();
        }
    }
    m_pending.clear();
    m_pendingOverflow = false;
    m_pendingDescriptions = false;
}

void ActivityLog::track(bool removed, const LogRecord &record)
{
    if (m_pendingOverflow)
        return;
    if (m_pending.size() >= MaxTrackedChanges) {
        m_pending.clear();
        m_pendingOverflow = true;
        return;
    }
    m_pending.push_back({removed, record});
}

void ActivityLog::trackRemoval(const std::vector<int64_t> &ids)
{
    if (ids.size() > MaxTrackedChanges) {
        m_pending.clear();
        m_pendingOverflow = true;
        return;
    }
    for (const int64_t id : ids)
        if (const auto r = record(m_db, id))
            track(true, *r);
}

int64_t ActivityLog::recordSize(const LogRecord &r)
{
    // What the entry costs in the log: its texts plus a fixed share for the numbers and
    // the row itself.
    return static_cast<int64_t>(r.eventTime.size() + r.serialNumber.size() + r.vendorName.size() +
                                r.productName.size() + r.fallbackDescription.size() +
                                r.description.size() + r.userDescription.size() +
                                r.userName.size() + r.fileName.size() + r.fileType.size()) +
           64;
}

void ActivityLog::addBytes(int64_t delta)
{
    m_db.statement("INSERT INTO service_state (name, value) VALUES ('log_bytes', max(?1, 0)) "
                   "ON CONFLICT (name) DO UPDATE SET value = max(value + ?1, 0)")
        .bind(1, delta)
        .run();
}

int64_t ActivityLog::highestId()
{
    auto &highest = m_db.statement(
        "SELECT max(coalesce((SELECT max(id) FROM dl), 0), coalesce((SELECT value FROM "
        "service_state WHERE name = 'log_last_id'), 0))");
    highest.step();
    const int64_t id = highest.int64(0);
    highest.reset();
    return id;
}

void ActivityLog::noteLastId(int64_t id)
{
    m_db.statement("INSERT INTO service_state (name, value) VALUES ('log_last_id', ?1) "
                   "ON CONFLICT (name) DO UPDATE SET value = max(value, ?1)")
        .bind(1, id)
        .run();
}

int64_t ActivityLog::insert(LogRecord r)
{
    const int64_t size = recordSize(r);
    // SQLite would give the highest id plus one, which a clear or a prune of the newest
    // entries gives out again.
    if (m_nextId == 0)
        m_nextId = highestId() + 1;
    r.id = m_nextId++;
    auto &insert = m_db.statement(
        "INSERT INTO dl (device_id, event_time, event_type, device_type, device_right, vendor_id, "
        "product_id, serial_number, vendor_name, product_name, fallback_description, "
        "device_description, device_user_description, user_name, file_name, file_type, "
        "record_size, id) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, "
        "?15, ?16, ?17, ?18)");
    insert.bind(1, r.deviceId)
        .bindText(2, r.eventTime)
        .bind(3, r.eventType)
        .bind(4, r.deviceType)
        .bind(5, r.deviceRight)
        .bind(6, r.vendorId)
        .bind(7, r.productId)
        .bindText(8, r.serialNumber)
        .bindText(9, r.vendorName)
        .bindText(10, r.productName)
        .bindText(11, r.fallbackDescription)
        .bindText(12, r.description)
        .bindText(13, r.userDescription)
        .bindText(14, r.userName)
        .bindText(15, r.fileName)
        .bindText(16, r.fileType)
        .bind(17, size)
        .bind(18, r.id)
        .run();
    m_pendingBytes += size;
    track(false, r);
    return r.id;
}

std::optional<LogRecord> ActivityLog::record(SqliteDatabase &db, int64_t id)
{
    auto &select = db.statement(SelectRecord);
    select.bind(1, id);
    std::optional<LogRecord> found;
    if (select.step())
        found = readRecord(select);
    select.reset();
    return found;
}

void ActivityLog::remove(const std::vector<std::pair<int64_t, int64_t>> &entries)
{
    if (entries.empty())
        return;
    std::vector<int64_t> ids;
    int64_t freed = 0;
    for (const auto &[id, size] : entries) {
        ids.push_back(id);
        freed += size;
    }
    trackRemoval(ids);
    auto &remove = m_db.statement("DELETE FROM dl WHERE id = ?1");
    for (const int64_t id : ids)
        remove.reset().bind(1, id).run();
    addBytes(-freed);
}

bool ActivityLog::removeOldest(int64_t bytesToFree, int64_t maxEntries)
{
    auto &walk = m_db.statement(
        "SELECT id, record_size FROM dl INDEXED BY dl_by_time ORDER BY event_time, id LIMIT ?1");
    walk.bind(1, maxEntries);
    std::vector<std::pair<int64_t, int64_t>> entries;
    int64_t freed = 0;
    while (freed < bytesToFree && walk.step()) {
        entries.emplace_back(walk.int64(0), walk.int64(1));
        freed += walk.int64(1);
    }
    walk.reset();
    remove(entries);
    return freed < bytesToFree && static_cast<int64_t>(entries.size()) == maxEntries;
}

bool ActivityLog::removeOlderThan(const std::string &cutoff, int64_t maxEntries)
{
    auto &oldest =
        m_db.statement("SELECT id, record_size FROM dl INDEXED BY dl_by_time WHERE event_time < ?1 "
                       "ORDER BY event_time, id LIMIT ?2");
    oldest.bindText(1, cutoff).bind(2, maxEntries + 1);
    std::vector<std::pair<int64_t, int64_t>> entries;
    while (oldest.step())
        entries.emplace_back(oldest.int64(0), oldest.int64(1));
    oldest.reset();
    const bool more = static_cast<int64_t>(entries.size()) > maxEntries;
    if (more)
        entries.pop_back();
    remove(entries);
    return more;
}

bool ActivityLog::prune(uint32_t type, uint32_t value, std::time_t now,
                        const std::function<std::string(std::time_t)> &localTime,
                        int64_t maxEntries)
{
    if (m_pendingBytes != 0)
        addBytes(m_pendingBytes);
    m_pendingBytes = 0;
    if (m_nextId != 0)
        noteLastId(m_nextId - 1);
    if (value == 0 || maxEntries <= 0 || isClearing())
        return false;
    if (type == 1) {
        const int64_t limit = static_cast<int64_t>(value) * 1024 * 1024;
        auto &bytes = m_db.statement("SELECT value FROM service_state WHERE name = 'log_bytes'");
        const int64_t used = bytes.step() ? bytes.int64(0) : 0;
        bytes.reset();
        return used > limit && removeOldest(used - limit, maxEntries);
    }
    if (type == 2 && value <= MaxPruneDays)
        return removeOlderThan(localTime(now - static_cast<std::time_t>(value) * 86400),
                               maxEntries);
    return false;
}

void ActivityLog::clear()
{
    // Freeing the pages of a large log takes seconds: the entries are hidden now and removed
    // in small steps afterwards.
    const int64_t through = highestId();
    noteLastId(through);
    m_db.statement("INSERT INTO service_state (name, value) VALUES ('log_cleared_through', ?1) "
                   "ON CONFLICT (name) DO UPDATE SET value = ?1")
        .bind(1, through)
        .run();
    m_db.statement("UPDATE service_state SET value = 0 WHERE name = 'log_bytes'").run();
    m_db.statement("INSERT INTO service_state (name, value) VALUES ('log_clears', 1) "
                   "ON CONFLICT (name) DO UPDATE SET value = value + 1")
        .run();
    m_clearedThrough = through;
    m_pendingOverflow = true;
}

bool ActivityLog::removeCleared(int64_t maxEntries)
{
    if (!isClearing())
        return false;
    auto &cleared = m_db.statement("SELECT id FROM dl WHERE id <= ?1 ORDER BY id LIMIT ?2");
    cleared.bind(1, m_clearedThrough).bind(2, maxEntries + 1);
    std::vector<int64_t> ids;
    while (cleared.step())
        ids.push_back(cleared.int64(0));
    cleared.reset();
    const bool more = static_cast<int64_t>(ids.size()) > maxEntries;
    if (more)
        ids.pop_back();
    auto &remove = m_db.statement("DELETE FROM dl WHERE id = ?1");
    for (const int64_t id : ids)
        remove.reset().bind(1, id).run();
    if (!more) {
        m_db.statement("UPDATE service_state SET value = 0 WHERE name = 'log_cleared_through'")
            .run();
        m_clearedThrough = 0;
        // The indexes are built anew over what is left.
        m_pendingOverflow = true;
    }
    return more;
}

int64_t ActivityLog::clearedThrough(SqliteDatabase &db)
{
    auto &select =
        db.statement("SELECT value FROM service_state WHERE name = 'log_cleared_through'");
    const int64_t through = select.step() ? select.int64(0) : 0;
    select.reset();
    return through;
}

std::vector<int64_t> ActivityLog::idsSinceClear(SqliteDatabase &db, int64_t clearedThrough,
                                                const LogFilter &filter, bool descending,
                                                int64_t offset, int64_t limit)
{
    // The indexes still hold the cleared entries: the few added since are sorted as they are.
    auto &select =
        db.statement(std::string("SELECT id FROM dl NOT INDEXED WHERE id > ?1") +
                     (filter.since ? " AND event_time >= ?4" : "") + " ORDER BY " +
                     LogOrder::get(filter.order).orderByClause(descending) + " LIMIT ?2 OFFSET ?3");
    select.bind(1, clearedThrough).bind(2, limit).bind(3, offset);
    if (filter.since)
        select.bindText(4, *filter.since);
    std::vector<int64_t> ids;
    while (select.step())
        ids.push_back(select.int64(0));
    select.reset();
    return ids;
}

int64_t ActivityLog::clearCount(SqliteDatabase &db)
{
    auto &select = db.statement("SELECT value FROM service_state WHERE name = 'log_clears'");
    const int64_t clears = select.step() ? select.int64(0) : 0;
    select.reset();
    return clears;
}

void ActivityLog::deviceDescriptionsChanged(int64_t deviceId,
                                            const std::string &fallbackDescription,
                                            const std::string &description,
                                            const std::string &userDescription)
{
    m_db.statement("UPDATE dl SET fallback_description = ?2, device_description = ?3, "
                   "device_user_description = ?4 WHERE device_id = ?1 AND id > ?5 AND "
                   "(fallback_description <> ?2 OR device_description <> ?3 OR "
                   "device_user_description <> ?4)")
        .bind(1, deviceId)
        .bindText(2, fallbackDescription)
        .bindText(3, description)
        .bindText(4, userDescription)
        .bind(5, m_clearedThrough)
        .run();
    if (m_db.changes() > 0)
        m_pendingDescriptions = true;
}

int64_t ActivityLog::count(const LogFilter &filter)
{
    if (isClearing()) {
        // Only the entries added since the clear count: a walk of the table's end.
        auto &count = m_db.statement(filter.since ? "SELECT count(*) FROM dl NOT INDEXED WHERE "
                                                    "id > ?1 AND event_time >= ?2"
                                                  : "SELECT count(*) FROM dl WHERE id > ?1");
        count.bind(1, m_clearedThrough);
        if (filter.since)
            count.bindText(2, *filter.since);
        count.step();
        const int64_t n = count.int64(0);
        count.reset();
        return n;
    }
    LogPositionIndex &time = index(LogOrder::Time);
    if (!filter.since)
        return time.total();
    return time.total() - time.lowerBound(*filter.since);
}

std::vector<LogRecord> ActivityLog::window(const LogFilter &filter, int64_t offset, int64_t limit)
{
    std::vector<LogRecord> records;
    if (offset < 0 || limit <= 0)
        return records;

    std::vector<int64_t> ids;
    if (isClearing()) {
        ids = idsSinceClear(m_db, m_clearedThrough, filter, filter.descending, offset, limit);
    } else if (!filter.since) {
        ids = index(filter.order).ids(filter.descending, offset, limit);
    } else if (filter.order == LogOrder::Time) {
        // The entries since a time are the newest ones: a stretch of positions in time order.
        LogPositionIndex &time = index(LogOrder::Time);
        const int64_t first = time.lowerBound(*filter.since);
        const int64_t matching = time.total() - first;
        if (offset >= matching)
            return records;
        limit = std::min(limit, matching - offset);
        ids = filter.descending ? time.ids(true, offset, limit)
                                : time.ids(false, first + offset, limit);
    } else {
        // A time range sorted another way: the order's index counts the range's entries
        // between its checkpoints by their recent times.
        m_recent.build();
        if (const auto since = m_recent.rangeStart(*filter.since)) {
            ids = index(filter.order).idsSince(*since, filter.descending, offset, limit);
        } else {
            // Reaching back before the horizon: no application asks for that; SQLite picks.
            const LogOrder &order = LogOrder::get(filter.order);
            auto &select =
                m_db.statement("SELECT id FROM dl WHERE event_time >= ?1 ORDER BY " +
                               order.orderByClause(filter.descending) + " LIMIT ?2 OFFSET ?3");
            select.bindText(1, *filter.since).bind(2, limit).bind(3, offset);
            while (select.step())
                ids.push_back(select.int64(0));
            select.reset();
        }
    }

    records.reserve(ids.size());
    for (const int64_t id : ids)
        if (auto r = record(m_db, id))
            records.push_back(std::move(*r));
    return records;
}
