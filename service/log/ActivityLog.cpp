/*
 * Keeps the activity log as rows of the SQLite table dl. Running totals live in service_state
 * rows: booked bytes, the last id given out, the id a clear hides through, a clear count, and one
 * row per device awaiting new descriptions. Writes run between beginChange and endChange. Inserts,
 * removals and redescriptions record the entries they change, and endChange applies them to the
 * built position index of each order and to the recent times, or invalidates everything. A clear
 * hides entries by id at once and removeCleared deletes them in batches; meanwhile count and
 * window query the table, not the indexes.
 */
#include "ActivityLog.h"

#include "SqliteDatabase.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace {

// The column order here is the one readRecord reads by position. oldestFirst and describe reuse
// this statement's text, so a column added or moved must change all of them together.
const char SelectRecord[] =
    "SELECT id, device_id, event_time, event_type, device_type, device_right, vendor_id, "
    "product_id, serial_number, vendor_name, product_name, fallback_description, "
    "device_description, device_user_description, user_name, file_name, file_type FROM dl "
    "WHERE id = ?1";

// Reads columns 0 to 16 by position. Any statement passed in must begin with SelectRecord's
// columns in the same order.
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

// Builds one position index for each order kind, in kind order, so that m_indexes[kind] is the
// index that index(kind) returns.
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

// A statement with INDEXED BY fails in SQLite when the named index does not exist. The queries
// below name dl_by_device and dl_by_time, so the indexes must be created before those queries are
// first prepared.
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
    // Looks up the index by kind, relying on the constructor having pushed one index per kind in
    // order.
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
    // SQLite's data_version on a connection changes only when another connection has committed. A
    // change therefore means this process's in-memory indexes and cleared-through value may be out
    // of date.
    auto &version = m_db.statement("PRAGMA data_version");
    version.step();
    const int64_t current = version.int64(0);
    version.reset();
    if (current != m_dataVersion) {
        invalidateAll();
        m_dataVersion = current;
        // The generation is bumped on every change of the in-memory state, here as well as in
        // setRecentHorizon and endChange.
        ++m_generation;
        m_clearedThrough = clearedThrough(m_db);
    }
}

void ActivityLog::setRecentHorizon(const std::string &horizon)
{
    // Setting the same horizon again keeps everything built. A new horizon invalidates all
    // indexes, because the orders other than time store moments relative to the recent times.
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
    // Resets the state of one change. A zero m_nextId makes the first insert read the highest id
    // again.
    m_pendingBytes = 0;
    m_nextId = 0;
    m_pending.clear();
    m_pendingOverflow = false;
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
    } else if (!m_pending.empty()) {
        // The removals go first, all of an order's at once: one pass over its checkpoints
        // rather than one an entry. An entry described anew is removed and inserted again.
        std::vector<LogRecentTimes::Moment> moments;
        moments.reserve(m_pending.size());
        // Each change's moment is computed once and then used both for the recent times and for
        // every order's index.
        for (const Pending &change : m_pending)
            moments.push_back(m_recent.momentOf(change.record.eventTime));
        // Removals run before additions, so an entry that was removed and added again ends up
        // present.
        for (size_t i = 0; i < m_pending.size(); ++i)
            if (m_pending[i].removed)
                m_recent.removed(m_pending[i].record.id);
        for (size_t i = 0; i < m_pending.size(); ++i)
            if (!m_pending[i].removed)
                m_recent.added(m_pending[i].record.id, moments[i]);
        for (int kind = 0; kind < LogOrder::KindCount; ++kind) {
            LogPositionIndex &positions = index(static_cast<LogOrder::Kind>(kind));
            if (!positions.isBuilt())
                continue;
            const LogOrder &order = LogOrder::get(static_cast<LogOrder::Kind>(kind));
            using Entry = std::pair<LogOrder::Key, LogRecentTimes::Moment>;
            std::vector<Entry> removed;
            std::vector<Entry> added;
            for (size_t i = 0; i < m_pending.size(); ++i)
                (m_pending[i].removed ? removed : added)
                    .emplace_back(order.keyOf(m_pending[i].record), moments[i]);
            // set_difference needs sorted input and cancels equal pairs one for one. A redescribed
            // entry whose key in this order did not change drops out of both lists, so this index
            // is not touched.
            if (!removed.empty() && !added.empty()) {
                // An entry described anew keeps its place in the orders whose columns it
                // kept: its removal and insertion there cancel out.
                std::sort(removed.begin(), removed.end());
                std::sort(added.begin(), added.end());
                std::vector<Entry> onlyRemoved;
                std::vector<Entry> onlyAdded;
                std::set_difference(removed.begin(), removed.end(), added.begin(), added.end(),
                                    std::back_inserter(onlyRemoved));
                std::set_difference(added.begin(), added.end(), removed.begin(), removed.end(),
                                    std::back_inserter(onlyAdded));
                removed.swap(onlyRemoved);
                added.swap(onlyAdded);
            }
            // The removals go as one batch, and the insertions one at a time.
            positions.removed(std::move(removed));
            for (const Entry &entry : added)
                positions.inserted(entry.first, entry.second);
        }
    }
    m_pending.clear();
    m_pendingOverflow = false;
}

// Changes are recorded only up to MaxTrackedChanges. One more discards the list and sets the
// overflow flag, and endChange then invalidates every index instead of applying the changes.
void ActivityLog::track(bool removed, LogRecord record)
{
    if (m_pendingOverflow)
        return;
    if (m_pending.size() >= MaxTrackedChanges) {
        m_pending.clear();
        m_pendingOverflow = true;
        return;
    }
    m_pending.push_back({removed, std::move(record)});
}

// Changes only need recording while some index or the recent times are built and no overflow has
// happened; describe skips the work otherwise.
bool ActivityLog::isTracking()
{
    if (m_pendingOverflow)
        return false;
    for (int kind = 0; kind < LogOrder::KindCount; ++kind)
        if (index(static_cast<LogOrder::Kind>(kind)).isBuilt())
            return true;
    return m_recent.isBuilt();
}

// For example, texts totalling 136 bytes count as 200 bytes. The same size is stored in
// record_size, so a prune frees exactly what the insert booked.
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
    // Upserts the byte total, clamped at zero: a stored 100 with delta -150 becomes 0, and a
    // missing row given a negative delta starts at 0.
    m_db.statement("INSERT INTO service_state (name, value) VALUES ('log_bytes', max(?1, 0)) "
                   "ON CONFLICT (name) DO UPDATE SET value = max(value + ?1, 0)")
        .bind(1, delta)
        .run();
}

int64_t ActivityLog::highestId()
{
    // The larger of the table's highest id and the noted last id, with 0 for an empty table with
    // nothing noted.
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
    // max(value, ?1) means the noted last id never decreases.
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
    // With a highest id of 41, a change's inserts get 42, 43 and so on without querying again.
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
    // The bytes are only added up here; bookInserts writes them to log_bytes together with the
    // last id.
    m_pendingBytes += size;
    track(false, r);
    return r.id;
}

// Empty when no row has this id.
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

int64_t ActivityLog::removeWalked(SqliteDatabase::Statement &walk, Reading reading,
                                  int64_t maxEntries, int64_t bytesToFree, int64_t *freedBytes)
{
    // The walk reads each entry once, as much of it as the built indexes need for its keys.
    const int size = reading == Reading::Records ? 17 : reading == Reading::Times ? 2 : 1;
    std::vector<int64_t> ids;
    int64_t freed = 0;
    // Stops at maxEntries, at the end of the rows, or once freed reaches bytesToFree. The last
    // entry can overshoot: with 100 bytes to free and entries of 60 and 70, both go and 130 are
    // freed.
    while (static_cast<int64_t>(ids.size()) < maxEntries && freed < bytesToFree && walk.step()) {
        ids.push_back(walk.int64(0));
        freed += walk.int64(size);
        if (reading == Reading::Records) {
            track(true, readRecord(walk));
        } else if (reading == Reading::Times) {
            LogRecord removed;
            removed.id = ids.back();
            removed.eventTime = walk.text(1);
            track(true, std::move(removed));
        }
    }
    // All ids are collected and the walk is reset before any row is deleted, so the deletes never
    // run under the open select.
    walk.reset();
    auto &remove = m_db.statement("DELETE FROM dl WHERE id = ?1");
    for (const int64_t id : ids)
        remove.reset().bind(1, id).run();
    // log_bytes drops by exactly the record sizes freed.
    if (!ids.empty())
        addBytes(-freed);
    if (freedBytes)
        *freedBytes = freed;
    return static_cast<int64_t>(ids.size());
}

// Reads only as much of each pruned entry as the built indexes need for their keys. Orders other
// than time need whole records, and the time index or recent times need times. After an overflow,
// ids alone suffice because recorded changes would be discarded anyway.
ActivityLog::Reading ActivityLog::prunedReading()
{
    if (m_pendingOverflow)
        return Reading::Ids;
    for (int kind = 0; kind < LogOrder::KindCount; ++kind)
        if (kind != LogOrder::Time && index(static_cast<LogOrder::Kind>(kind)).isBuilt())
            return Reading::Records;
    return index(LogOrder::Time).isBuilt() || m_recent.isBuilt() ? Reading::Times : Reading::Ids;
}

namespace {

// The oldest entries first, with their sizes last: as much of each as reading says.
std::string oldestFirst(ActivityLog::Reading reading, const char *where)
{
    const std::string record(SelectRecord);
    // substr(7, ...) drops "SELECT " and keeps the column list up to " FROM".
    const std::string columns = reading == ActivityLog::Reading::Records
                                    ? record.substr(7, record.find(" FROM") - 7)
                                : reading == ActivityLog::Reading::Times ? "id, event_time"
                                                                         : "id";
    return "SELECT " + columns + ", record_size FROM dl INDEXED BY dl_by_time " + where +
           " ORDER BY event_time, id LIMIT ?2";
}

} // namespace

bool ActivityLog::removeOldest(int64_t bytesToFree, int64_t maxEntries)
{
    const Reading reading = prunedReading();
    // "?1 IS NOT NULL" with 1 bound always holds. It only keeps the ?1 slot filled so LIMIT can
    // stay ?2 in both callers.
    auto &walk = m_db.statement(oldestFirst(reading, "WHERE ?1 IS NOT NULL"));
    walk.bind(1, 1).bind(2, maxEntries);
    int64_t freed = 0;
    const int64_t removed = removeWalked(walk, reading, maxEntries, bytesToFree, &freed);
    // More may remain only if the batch was full and still freed too little. With maxEntries 500,
    // a full batch of 500 that freed too little returns true, while 300 removed means the table
    // ran out.
    return freed < bytesToFree && removed == maxEntries;
}

bool ActivityLog::removeOlderThan(const std::string &cutoff, int64_t maxEntries)
{
    const Reading reading = prunedReading();
    auto &walk = m_db.statement(oldestFirst(reading, "WHERE event_time < ?1"));
    walk.bindText(1, cutoff).bind(2, maxEntries);
    // The cutoff is compared to event_time as text, so both must use a format that sorts in time
    // order.
    return removeWalked(walk, reading, maxEntries, INT64_MAX, nullptr) == maxEntries;
}

// Zeroing the pending bytes keeps a second call from booking them twice. m_nextId - 1 is the last
// id this change gave out.
void ActivityLog::bookInserts()
{
    if (m_pendingBytes != 0)
        addBytes(m_pendingBytes);
    m_pendingBytes = 0;
    if (m_nextId != 0)
        noteLastId(m_nextId - 1);
}

bool ActivityLog::isPruneDue(uint32_t type, uint32_t value, std::time_t now,
                             const std::function<std::string(std::time_t)> &localTime)
{
    // A value of 0 turns pruning off, and nothing is pruned while a clear is still being removed.
    if (value == 0 || isClearing())
        return false;
    if (type == 1) {
        auto &bytes = m_db.statement("SELECT value FROM service_state WHERE name = 'log_bytes'");
        const int64_t used = bytes.step() ? bytes.int64(0) : 0;
        bytes.reset();
        // Type 1 limits size in MiB: a value of 10 is due once more than 10485760 bytes are
        // booked.
        return used > static_cast<int64_t>(value) * 1024 * 1024;
    }
    // Type 2 limits age in days. For a value of 30 the cutoff is now minus 2592000 seconds,
    // formatted by localTime, and the prune is due once any entry is older.
    if (type == 2 && value <= MaxPruneDays) {
        auto &older = m_db.statement("SELECT 1 FROM dl INDEXED BY dl_by_time WHERE event_time < "
                                     "?1 ORDER BY event_time LIMIT 1");
        older.bindText(1, localTime(now - static_cast<std::time_t>(value) * 86400));
        const bool due = older.step();
        older.reset();
        return due;
    }
    return false;
}

bool ActivityLog::prune(uint32_t type, uint32_t value, std::time_t now,
                        const std::function<std::string(std::time_t)> &localTime,
                        int64_t maxEntries)
{
    // Returns whether another batch is needed, so callers repeat it in steps of at most
    // maxEntries.
    if (value == 0 || maxEntries <= 0 || isClearing())
        return false;
    bool more = false;
    if (type == 1) {
        const int64_t limit = static_cast<int64_t>(value) * 1024 * 1024;
        auto &bytes = m_db.statement("SELECT value FROM service_state WHERE name = 'log_bytes'");
        const int64_t used = bytes.step() ? bytes.int64(0) : 0;
        bytes.reset();
        // With 12 MiB used and a 10 MiB limit, the oldest entries go until 2097152 bytes are freed
        // or the batch is full.
        more = used > limit && removeOldest(used - limit, maxEntries);
    } else if (type == 2 && value <= MaxPruneDays) {
        more =
            removeOlderThan(localTime(now - static_cast<std::time_t>(value) * 86400), maxEntries);
    }
    if (more && !m_largePrune) {
        // A prune of many steps: keeping every order's index in step with it would cost
        // it a fifth of its speed. The time order, from whose start the entries go, keeps
        // up cheaply; the others are built again when a request asks for one, or by the
        // warm-up once the prune is done.
        m_largePrune = true;
        for (int kind = 0; kind < LogOrder::KindCount; ++kind)
            if (kind != LogOrder::Time)
                index(static_cast<LogOrder::Kind>(kind)).invalidate();
    } else if (!more) {
        // A step that finishes the prune ends the large prune, so the next one starts by keeping
        // every index up to date again.
        m_largePrune = false;
    }
    return more;
}

void ActivityLog::clear()
{
    // Freeing the pages of a large log takes seconds: the entries are hidden now and removed
    // in small steps afterwards.
    const int64_t through = highestId();
    // Noting the last id keeps ids given out after the clear above all hidden ones, even once
    // their rows are deleted.
    noteLastId(through);
    m_db.statement("INSERT INTO service_state (name, value) VALUES ('log_cleared_through', ?1) "
                   "ON CONFLICT (name) DO UPDATE SET value = ?1")
        .bind(1, through)
        .run();
    // The hidden entries stop counting towards the size limit at once; removeCleared later deletes
    // them without booking their bytes again.
    m_db.statement("UPDATE service_state SET value = 0 WHERE name = 'log_bytes'").run();
    m_db.statement("INSERT INTO service_state (name, value) VALUES ('log_clears', 1) "
                   "ON CONFLICT (name) DO UPDATE SET value = value + 1")
        .run();
    m_clearedThrough = through;
    // The flag makes endChange invalidate every index, since the indexes still count the hidden
    // entries.
    m_pendingOverflow = true;
}

bool ActivityLog::removeCleared(int64_t maxEntries)
{
    if (!isClearing())
        return false;
    auto &cleared = m_db.statement("SELECT id FROM dl WHERE id <= ?1 ORDER BY id LIMIT ?2");
    // Asking for one row more than the batch tells whether more remain without a second query.
    // With maxEntries 100, getting 101 rows deletes 100 and reports more.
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
    // The last batch resets log_cleared_through to 0, in memory and in the database.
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

// NOT INDEXED makes SQLite scan the table without using an index. The ?4 placeholder only appears
// in the query when a since time is set.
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

namespace {

// A device whose entries are still to follow its descriptions: a row of service_state named
// by this and the device's id, its value the id of the last entry that follows already.
const char DescribingPrefix[] = "log_describe:";

} // namespace

void ActivityLog::describeLater(int64_t deviceId)
{
    // From the first entry on (or the first a clear does not hide), also when an earlier
    // change of the device is still under way.
    auto &any = m_db.statement(
        "SELECT 1 FROM dl INDEXED BY dl_by_device WHERE device_id = ?1 AND id > ?2 LIMIT 1");
    any.bind(1, deviceId).bind(2, m_clearedThrough);
    const bool hasEntries = any.step();
    any.reset();
    if (!hasEntries)
        return;
    // An existing row is overwritten with the cleared-through value, restarting its walk from the
    // device's first visible entry.
    m_db.statement("INSERT INTO service_state (name, value) VALUES (?1, ?2) "
                   "ON CONFLICT (name) DO UPDATE SET value = ?2")
        .bindText(1, DescribingPrefix + std::to_string(deviceId))
        .bind(2, m_clearedThrough)
        .run();
}

std::optional<ActivityLog::Describing> ActivityLog::nextDescribing()
{
    auto &next = m_db.statement("SELECT name, value FROM service_state WHERE name > ?1 AND "
                                "name < ?2 ORDER BY name LIMIT 1");
    const std::string prefix = DescribingPrefix;
    // ';' is the character after ':', so the range between "log_describe:" and "log_describe;"
    // holds exactly the device rows. Names sort as text, so "log_describe:10" comes before
    // "log_describe:9".
    next.bindText(1, prefix).bindText(2, prefix.substr(0, prefix.size() - 1) + ';');
    std::optional<Describing> found;
    if (next.step()) {
        // atoll reads the device id after the prefix; a name with no number there gives 0 and is
        // removed.
        found = Describing{std::atoll(next.text(0).c_str() + prefix.size()), next.int64(1)};
        // A row another version left without a device id is done with.
        if (found->deviceId <= 0)
            m_db.statement("DELETE FROM service_state WHERE name = ?1")
                .bindText(1, next.text(0))
                .run();
    }
    next.reset();
    // Only a row with a positive device id is returned; one just deleted comes back as empty.
    return found && found->deviceId > 0 ? found : std::nullopt;
}

bool ActivityLog::describe(const Describing &describing, const std::string *fallbackDescription,
                           const std::string *description, const std::string *userDescription,
                           int64_t maxEntries)
{
    const std::string name = DescribingPrefix + std::to_string(describing.deviceId);
    std::vector<LogRecord> entries;
    // If any description is missing no entries are read, so the row below is deleted and the
    // device's walk ends.
    if (fallbackDescription && description && userDescription) {
        // In id order from where the last step ended: each entry is read once, whatever
        // the number of steps.
        auto &walk = m_db.statement(
            std::string(SelectRecord).substr(0, std::string(SelectRecord).find(" WHERE")) +
            " INDEXED BY dl_by_device WHERE device_id = ?1 AND id > ?2 ORDER BY id LIMIT ?3");
        walk.bind(1, describing.deviceId)
            .bind(2, std::max(describing.after, m_clearedThrough))
            .bind(3, maxEntries);
        while (walk.step())
            entries.push_back(readRecord(walk));
        walk.reset();
    }
    const bool tracking = isTracking();
    auto &update = m_db.statement("UPDATE dl SET fallback_description = ?2, device_description = "
                                  "?3, device_user_description = ?4 WHERE id = ?1");
    // Unchanged entries are not rewritten, but they still count towards the batch and move the
    // walk's resume point on.
    for (LogRecord &entry : entries) {
        if (entry.fallbackDescription == *fallbackDescription &&
            entry.description == *description && entry.userDescription == *userDescription)
            continue;
        // A redescription is recorded as a removal and an addition, which endChange cancels in
        // every order whose key did not change.
        if (tracking)
            track(true, entry);
        entry.fallbackDescription = *fallbackDescription;
        entry.description = *description;
        entry.userDescription = *userDescription;
        update.reset()
            .bind(1, entry.id)
            .bindText(2, entry.fallbackDescription)
            .bindText(3, entry.description)
            .bindText(4, entry.userDescription)
            .run();
        if (tracking)
            track(false, std::move(entry));
    }
    // A full batch stores its last id as the point to resume from; a shorter one means the device
    // is done and its row is deleted.
    const bool more = static_cast<int64_t>(entries.size()) == maxEntries;
    if (more)
        m_db.statement("UPDATE service_state SET value = ?2 WHERE name = ?1")
            .bindText(1, name)
            .bind(2, entries.back().id)
            .run();
    else
        m_db.statement("DELETE FROM service_state WHERE name = ?1").bindText(1, name).run();
    return more;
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
    // For example, 1000 entries of which the first 700 are older than since gives 300.
    return time.total() - time.lowerBound(*filter.since);
}

std::vector<LogRecord> ActivityLog::window(const LogFilter &filter, int64_t offset, int64_t limit)
{
    std::vector<LogRecord> records;
    // A negative offset or a limit of zero or less returns no records.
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
        // Descending, the newest come first, so positions counted from the end are all inside the
        // range. Ascending starts at the first matching position. With 1000 entries, first 700,
        // offset 250 and limit 100, the limit is cut to 50.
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

    // Each id is read again from the table, and an id whose row is gone is skipped, so fewer than
    // limit records may come back.
    records.reserve(ids.size());
    for (const int64_t id : ids)
        if (auto r = record(m_db, id))
            records.push_back(std::move(*r));
    return records;
}
