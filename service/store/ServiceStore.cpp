#include "ServiceStore.h"

#include "ActivityLog.h"
#include "LogSelection.h"
#include "SqliteDatabase.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <iostream>
#include <map>
#include <random>
#include <utility>

namespace {

const int SchemaVersion = 1;

// The log's recent times reach this far back: the logs page's longest time range, a calendar
// month, with room for its clock and time zone against ours. The horizon moves on once it
// lags this much more, and back when the clock goes back by more than a day.
const std::time_t RecentReach = 40 * 86400;
const std::time_t ClockSlack = 86400;

const char DeviceColumns[] =
    "id, column1, column2, column3, column4, column5, column6, fallback_description, "
    "description, vendor_id, product_id, serial_number, vendor_name, product_name, "
    "device_right, user_description, type, connected, capacity, mount_path, column20, column21, "
    "last_connected";

// The statements over every column, each written once.
const std::string SelectDevices = std::string("SELECT ") + DeviceColumns + " FROM d ORDER BY id";
const std::string SelectDevice = std::string("SELECT ") + DeviceColumns + " FROM d WHERE id = ?1";
const std::string SelectSameDevice =
    std::string("SELECT ") + DeviceColumns +
    " FROM d WHERE type = ?1 AND vendor_id = ?2 AND product_id = ?3 AND serial_number = ?4 "
    "ORDER BY id LIMIT 1";
const std::string InsertDevice =
    std::string("INSERT INTO d (") + DeviceColumns +
    ") VALUES (NULL, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, "
    "?18, ?19, ?20, ?21, ?22, ?23)";

// Fills d from the row, reusing the strings' storage when d is reused.
void readDevice(SqliteDatabase::Statement &row, DeviceRecord *d)
{
    d->id = row.int64(0);
    for (int i = 0; i < 6; ++i)
        row.text(1 + i, &d->columns1to6[static_cast<size_t>(i)]);
    row.text(7, &d->fallbackDescription);
    row.text(8, &d->description);
    d->vendorId = row.int64(9);
    d->productId = row.int64(10);
    row.text(11, &d->serialNumber);
    row.text(12, &d->vendorName);
    row.text(13, &d->productName);
    d->right = row.int64(14);
    row.text(15, &d->userDescription);
    d->type = row.int64(16);
    d->connected = row.int64(17) != 0;
    d->capacity = row.int64(18);
    row.text(19, &d->mountPath);
    d->column20 = row.int64(20);
    row.text(21, &d->column21);
    row.text(22, &d->lastConnected);
}

DeviceRecord readDevice(SqliteDatabase::Statement &row)
{
    DeviceRecord d;
    readDevice(row, &d);
    return d;
}

// Binds every column but the id, as parameters 2 to 23.
void bindDevice(SqliteDatabase::Statement &s, const DeviceRecord &d)
{
    for (int i = 0; i < 6; ++i)
        s.bindText(2 + i, d.columns1to6[static_cast<size_t>(i)]);
    s.bindText(8, d.fallbackDescription)
        .bindText(9, d.description)
        .bind(10, d.vendorId)
        .bind(11, d.productId)
        .bindText(12, d.serialNumber)
        .bindText(13, d.vendorName)
        .bindText(14, d.productName)
        .bind(15, d.right)
        .bindText(16, d.userDescription)
        .bind(17, d.type)
        .bind(18, d.connected ? 1 : 0)
        .bind(19, d.capacity)
        .bindText(20, d.mountPath)
        .bind(21, d.column20)
        .bindText(22, d.column21)
        .bindText(23, d.lastConnected);
}

// A new device with every column of d; its id.
int64_t insertDevice(SqliteDatabase &db, const DeviceRecord &device)
{
    auto &insert = db.statement(InsertDevice);
    bindDevice(insert, device);
    insert.run();
    return db.lastInsertRowId();
}

// Sets one column (parameter 2 of update, the id being parameter 1) of every device for which
// newValue gives a value; how many it set. Read whole first: the select is not left open
// under the updates.
int64_t rewriteDevices(SqliteDatabase &db, const char *update,
                       const std::function<std::optional<int64_t>(const DeviceRecord &)> &newValue)
{
    auto &select = db.statement(SelectDevices);
    std::vector<std::pair<int64_t, int64_t>> changed;
    DeviceRecord device;
    while (select.step()) {
        readDevice(select, &device);
        if (const std::optional<int64_t> value = newValue(device))
            changed.emplace_back(device.id, *value);
    }
    select.reset();
    auto &statement = db.statement(update);
    for (const auto &[id, value] : changed)
        statement.reset().bind(1, id).bind(2, value).run();
    return static_cast<int64_t>(changed.size());
}

uint32_t toUInt32(const std::string &text)
{
    uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

// The prune settings: type and value (0 for what is not set).
std::pair<uint32_t, uint32_t> pruneSettings(SqliteDatabase &db)
{
    auto &prune = db.statement("SELECT key, value FROM settings "
                               "WHERE key IN ('prune_type', 'prune_value')");
    uint32_t type = 0;
    uint32_t value = 0;
    while (prune.step())
        (prune.text(0) == "prune_type" ? type : value) = toUInt32(prune.text(1));
    prune.reset();
    return {type, value};
}

// The database holds the SMTP password and the application password's digest: it is for its
// owner only, whoever made its folder and whatever the file mode mask. SQLite gives its -wal
// and -shm files the database file's mode; files an earlier run left more open are closed up
// too (only files of ours, never through a link).
const std::string &forOwnerOnly(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0)
        ::close(fd);
    for (const char *suffix : {"", "-wal", "-shm", "-journal"}) {
        const int file = ::open((path + suffix).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (file < 0)
            continue;
        struct stat st = {};
        if (::fstat(file, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            (st.st_mode & 077) != 0)
            ::fchmod(file, st.st_mode & 0700);
        ::close(file);
    }
    return path;
}

} // namespace

ServiceStore::ServiceStore(const std::string &path, int64_t logIndexSpacing)
    : ServiceStore(path, [logIndexSpacing] {
          Options options;
          options.logIndexSpacing = logIndexSpacing;
          return options;
      }())
{
}

ServiceStore::ServiceStore(const std::string &path, const Options &options)
    : m_db(std::make_unique<SqliteDatabase>(forOwnerOnly(path))),
      m_clock([] { return std::time(nullptr); }), m_path(path), m_options(options)
{
    // WAL: readers never wait for the writer, and the companion command can write while the
    // service reads. NORMAL keeps every commit across a crash of the process.
    m_db->exec("PRAGMA journal_mode = WAL");
    m_db->exec("PRAGMA synchronous = NORMAL");
    // A write-ahead log that grew while a snapshot held it back is cut back once it starts
    // over; otherwise its file would keep its largest size for good.
    m_db->exec("PRAGMA journal_size_limit = " + std::to_string(options.walSizeLimit));
    // The log's indexes are large: a bigger page cache keeps inserts into them fast.
    m_db->exec("PRAGMA cache_size = -65536");
    createSchema();
    m_log = std::make_unique<ActivityLog>(*m_db, options.logIndexSpacing);
    if (m_options.pruneInBackground) {
        // Checkpoints copy megabytes and wait for the disk: on that thread, never while a
        // request waits for the store. The write-ahead log is checkpointed once it holds as
        // many frames as SQLite would let it.
        m_db->setCommitHook([this](int64_t frames) {
            m_walFrames = frames;
            if (frames < SqliteDatabase::AutoCheckpointFrames)
                return;
            {
                std::lock_guard<std::mutex> lock(m_pruneMutex);
                m_checkpointWanted = true;
            }
            m_pruneChanged.notify_all();
        });
        // Whatever a stop cut short goes on: a clear's removal, entries following their
        // device, a prune (a step finds out what is left).
        m_pruneWanted = true;
        m_pruner = std::thread(&ServiceStore::pruneLoop, this);
    }
}

ServiceStore::~ServiceStore()
{
    if (m_pruner.joinable()) {
        {
            std::lock_guard<std::mutex> lock(m_pruneMutex);
            m_pruneStop = true;
        }
        m_pruneChanged.notify_all();
        {
            std::lock_guard<std::mutex> lock(m_turnMutex);
        }
        m_turnChanged.notify_all();
        m_pruner.join();
        m_db->setCommitHook(nullptr);
    }
    stopWarming();
}

void ServiceStore::startWarming()
{
    std::lock_guard<std::mutex> lock(m_warmMutex);
    if (m_warmer.joinable())
        return;
    m_warmStop = false;
    m_warmWake = true;
    m_warmer = std::thread(&ServiceStore::warm, this);
}

void ServiceStore::stopWarming()
{
    {
        std::lock_guard<std::mutex> lock(m_warmMutex);
        if (!m_warmer.joinable())
            return;
        m_warmStop = true;
    }
    m_warmChanged.notify_all();
    m_warmer.join();
}

bool ServiceStore::waitUntilWarm(unsigned timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_warmMutex);
    return m_warmChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                  [this] { return m_allWarm && !m_warmWake; });
}

void ServiceStore::warm()
{
    // Changes by another process are noticed at the next request, or here at the latest.
    const auto recheck = std::chrono::seconds(2);
    // After a build that a change made useless, before the next try.
    const auto retry = std::chrono::milliseconds(100);
    std::unique_ptr<SqliteDatabase> db;
    // The recent times the orders are built with, kept from order to order while the log
    // stays as it was when they were read.
    std::unique_ptr<LogRecentTimes> recent;
    int64_t recentGeneration = -1;
    bool retrying = false;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_warmMutex);
            m_warmChanged.wait_for(lock, retrying ? retry : recheck,
                                   [this] { return m_warmStop || m_warmWake; });
            if (m_warmStop)
                return;
            m_warmWake = false;
        }
        closeIdleLogExports();
        try {
            if (!db) {
                db = std::make_unique<SqliteDatabase>(m_path);
                recent = std::make_unique<LogRecentTimes>(*db);
                recentGeneration = -1;
            }
            retrying = false;
            // One order at a time, checking for a stop in between.
            while (!retrying) {
                {
                    std::lock_guard<std::mutex> lock(m_warmMutex);
                    if (m_warmStop)
                        return;
                }
                int64_t before = 0;
                std::string horizon;
                LogOrder::Kind kind = LogOrder::KindCount;
                bool busy = false;
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_log->syncWithDatabase();
                    followClock();
                    before = m_log->generation();
                    horizon = m_log->recentHorizon();
                    // While a prune or a clear goes on, every step of it would make a
                    // build useless, and a build's read keeps the write-ahead log from
                    // starting over: they wait for it to end.
                    busy = m_log->isClearing() || m_pruning;
                    for (int k = 0; k < LogOrder::KindCount && !busy; ++k)
                        if (!m_log->isIndexBuilt(static_cast<LogOrder::Kind>(k))) {
                            kind = static_cast<LogOrder::Kind>(k);
                            break;
                        }
                }
                if (busy) {
                    retrying = true;
                    break;
                }
                if (kind == LogOrder::KindCount)
                    break;
                {
                    std::lock_guard<std::mutex> lock(m_warmMutex);
                    m_allWarm = false;
                }
                if (recentGeneration != before || recent->horizon() != horizon) {
                    recent->setHorizon(horizon);
                    recent->invalidate(); // read again with the order below
                    recentGeneration = before;
                }
                LogPositionIndex index(*db, LogOrder::get(kind), m_log->indexSpacing(),
                                       kind == LogOrder::Time ? nullptr : recent.get());
                {
                    SqliteDatabase::Transaction snapshot(*db, SqliteDatabase::Transaction::Read);
                    index.build();
                    snapshot.commit();
                }
                std::lock_guard<std::mutex> lock(m_mutex);
                m_log->syncWithDatabase();
                if (m_log->generation() == before && !m_log->isIndexBuilt(kind)) {
                    if (kind != LogOrder::Time && !m_log->areRecentTimesBuilt())
                        m_log->adoptRecentTimes(*recent);
                    m_log->adoptIndex(kind, std::move(index));
                } else if (!m_log->isIndexBuilt(kind)) {
                    retrying = true; // the log changed meanwhile: build again
                }
            }
        } catch (const std::exception &) {
            // A busy or failing database: the requests build what they need themselves.
            recent.reset();
            db.reset();
            retrying = true;
        }
        std::lock_guard<std::mutex> lock(m_warmMutex);
        m_allWarm = !retrying;
        m_warmChanged.notify_all();
    }
}

void ServiceStore::createSchema()
{
    SqliteDatabase::Transaction transaction(*m_db);
    auto &version = m_db->statement("PRAGMA user_version");
    version.step();
    const int64_t found = version.int64(0);
    version.reset();
    if (found > SchemaVersion)
        throw StoreError("the database was written by a newer version of orv-service");

    m_db->exec("CREATE TABLE IF NOT EXISTS settings ("
               " key TEXT PRIMARY KEY NOT NULL,"
               " type INTEGER NOT NULL,"
               " value BLOB NOT NULL) STRICT");
    m_db->exec("CREATE TABLE IF NOT EXISTS rights ("
               " id INTEGER PRIMARY KEY CHECK (id = 1),"
               " list BLOB NOT NULL) STRICT");
    m_db->exec("CREATE TABLE IF NOT EXISTS service_state ("
               " name TEXT PRIMARY KEY NOT NULL,"
               " value INTEGER NOT NULL) STRICT");
    m_db->exec("CREATE TABLE IF NOT EXISTS d ("
               " id INTEGER PRIMARY KEY,"
               " column1 TEXT NOT NULL DEFAULT '',"
               " column2 TEXT NOT NULL DEFAULT '',"
               " column3 TEXT NOT NULL DEFAULT '',"
               " column4 TEXT NOT NULL DEFAULT '',"
               " column5 TEXT NOT NULL DEFAULT '',"
               " column6 TEXT NOT NULL DEFAULT '',"
               " fallback_description TEXT NOT NULL DEFAULT '',"
               " description TEXT NOT NULL DEFAULT '',"
               " vendor_id INTEGER NOT NULL DEFAULT 0,"
               " product_id INTEGER NOT NULL DEFAULT 0,"
               " serial_number TEXT NOT NULL DEFAULT '',"
               " vendor_name TEXT NOT NULL DEFAULT '',"
               " product_name TEXT NOT NULL DEFAULT '',"
               " device_right INTEGER NOT NULL DEFAULT 0,"
               " user_description TEXT NOT NULL DEFAULT '',"
               " type INTEGER NOT NULL DEFAULT 0,"
               " connected INTEGER NOT NULL DEFAULT 0,"
               " capacity INTEGER NOT NULL DEFAULT 0,"
               " mount_path TEXT NOT NULL DEFAULT '',"
               " column20 INTEGER NOT NULL DEFAULT 0,"
               " column21 TEXT NOT NULL DEFAULT '',"
               " last_connected TEXT NOT NULL DEFAULT '') STRICT");
    ActivityLog::createSchema(*m_db);
    m_db->exec("PRAGMA user_version = " + std::to_string(SchemaVersion));
    transaction.commit();
}

class ServiceStore::ForegroundLock
{
public:
    ForegroundLock(ServiceStore &store, Turn turn) : m_store(store)
    {
        if (turn == Turn::Background) {
            m_store.m_mutex.lock();
            return;
        }
        {
            std::lock_guard<std::mutex> lock(m_store.m_turnMutex);
            ++m_store.m_waiting;
        }
        m_store.m_mutex.lock();
        {
            std::lock_guard<std::mutex> lock(m_store.m_turnMutex);
            --m_store.m_waiting;
            ++m_store.m_served;
        }
        m_store.m_turnChanged.notify_all();
    }
    ~ForegroundLock() { m_store.m_mutex.unlock(); }
    ForegroundLock(const ForegroundLock &) = delete;
    ForegroundLock &operator=(const ForegroundLock &) = delete;

private:
    ServiceStore &m_store;
};

template <typename F> auto ServiceStore::change(F &&f, Turn turn)
{
    struct WakeWarmer
    {
        ServiceStore &store;
        ~WakeWarmer() { store.wakeWarmer(); }
    } wake{*this};
    // While another process writes, the wait for it is spent without the connection's lock,
    // so that reads and other requests go on meanwhile; as long in all as SQLite's own wait.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(SqliteDatabase::BusyTimeoutMs);
    std::chrono::milliseconds pause(1);
    for (;;) {
        {
            ForegroundLock lock(*this, turn);
            std::optional<SqliteDatabase::Transaction> transaction;
            try {
                transaction.emplace(*m_db, SqliteDatabase::Transaction::WriteAtOnce);
            } catch (const SqliteError &error) {
                if (!error.isBusy() || std::chrono::steady_clock::now() >= deadline)
                    throw;
            }
            if (transaction) {
                m_log->syncWithDatabase();
                followClock();
                m_log->beginChange();
                try {
                    auto result = f();
                    transaction->commit();
                    m_log->endChange(true);
                    return result;
                } catch (...) {
                    m_log->endChange(false);
                    throw;
                }
            }
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        std::this_thread::sleep_for(std::max(std::chrono::milliseconds(0), std::min(pause, left)));
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
}

void ServiceStore::followClock()
{
    const std::time_t horizon = m_clock() - RecentReach;
    if (m_recentHorizon != 0 && horizon >= m_recentHorizon - ClockSlack &&
        horizon < m_recentHorizon + RecentReach)
        return;
    m_recentHorizon = horizon;
    m_log->setRecentHorizon(localTime(horizon));
}

void ServiceStore::wakeWarmer()
{
    {
        std::lock_guard<std::mutex> lock(m_warmMutex);
        if (!m_warmer.joinable())
            return;
        m_warmWake = true;
        m_allWarm = false;
    }
    m_warmChanged.notify_all();
}

template <typename F> auto ServiceStore::read(F &&f)
{
    // Another process changed the database: what the indexes knew is gone; warm them again.
    struct WakeWarmerIfDropped
    {
        ServiceStore &store;
        bool dropped = false;
        ~WakeWarmerIfDropped()
        {
            if (dropped)
                store.wakeWarmer();
        }
    } wake{*this};
    ForegroundLock lock(*this, Turn::Foreground);
    SqliteDatabase::Transaction transaction(*m_db, SqliteDatabase::Transaction::Read);
    const int64_t generation = m_log->generation();
    m_log->syncWithDatabase();
    followClock();
    wake.dropped = m_log->generation() != generation;
    auto result = f();
    transaction.commit();
    return result;
}

std::optional<ServiceStore::Setting> ServiceStore::setting(const std::string &key)
{
    return read([&] {
        auto &select = m_db->statement("SELECT type, value FROM settings WHERE key = ?1");
        select.bindText(1, key);
        std::optional<Setting> found;
        if (select.step())
            found = Setting{static_cast<int>(select.int64(0)), select.text(1)};
        select.reset();
        return found;
    });
}

void ServiceStore::setSetting(const std::string &key, const Setting &setting)
{
    change([&] {
        m_db->statement("INSERT INTO settings (key, type, value) VALUES (?1, ?2, ?3) "
                        "ON CONFLICT (key) DO UPDATE SET type = ?2, value = ?3")
            .bindText(1, key)
            .bind(2, setting.type)
            .bindBlob(3, setting.value)
            .run();
        return true;
    });
}

bool ServiceStore::removeSetting(const std::string &key)
{
    return change([&] {
        m_db->statement("DELETE FROM settings WHERE key = ?1").bindText(1, key).run();
        return m_db->changes() > 0;
    });
}

std::string ServiceStore::rights()
{
    return read([&] {
        auto &select = m_db->statement("SELECT list FROM rights WHERE id = 1");
        std::string list = select.step() ? select.text(0) : std::string();
        select.reset();
        return list;
    });
}

void ServiceStore::setRights(const std::string &list)
{
    change([&] {
        writeRights(list);
        return true;
    });
}

int64_t ServiceStore::setRights(const std::string &list,
                                const std::function<int64_t(const DeviceRecord &)> &rightOf)
{
    return change([&] {
        writeRights(list);
        return writeDeviceRights(rightOf);
    });
}

void ServiceStore::writeRights(const std::string &list)
{
    m_db->statement("INSERT INTO rights (id, list) VALUES (1, ?1) "
                    "ON CONFLICT (id) DO UPDATE SET list = ?1")
        .bindBlob(1, list)
        .run();
}

bool ServiceStore::fileTracing()
{
    return read([&] {
        auto &select =
            m_db->statement("SELECT value FROM service_state WHERE name = 'file_tracing'");
        const bool on = select.step() && select.int64(0) != 0;
        select.reset();
        return on;
    });
}

void ServiceStore::setFileTracing(bool on)
{
    change([&] {
        m_db->statement("INSERT INTO service_state (name, value) VALUES ('file_tracing', ?1) "
                        "ON CONFLICT (name) DO UPDATE SET value = ?1")
            .bind(1, on ? 1 : 0)
            .run();
        return true;
    });
}

std::vector<DeviceRecord> ServiceStore::devices()
{
    return read([&] {
        auto &select = m_db->statement(SelectDevices);
        std::vector<DeviceRecord> list;
        while (select.step())
            list.push_back(readDevice(select));
        select.reset();
        return list;
    });
}

void ServiceStore::forEachDevice(const std::function<void(const DeviceRecord &)> &visit)
{
    read([&] {
        auto &select = m_db->statement(SelectDevices);
        DeviceRecord device;
        while (select.step()) {
            readDevice(select, &device);
            visit(device);
        }
        select.reset();
        return true;
    });
}

std::optional<DeviceRecord> ServiceStore::device(int64_t type, int64_t vendorId, int64_t productId,
                                                 const std::string &serialNumber)
{
    return read([&] {
        auto &find = m_db->statement(SelectSameDevice);
        find.bind(1, type).bind(2, vendorId).bind(3, productId).bindText(4, serialNumber);
        std::optional<DeviceRecord> found;
        if (find.step())
            found = readDevice(find);
        find.reset();
        return found;
    });
}

std::optional<DeviceRecord> ServiceStore::device(int64_t id)
{
    return read([&] {
        auto &select = m_db->statement(SelectDevice);
        select.bind(1, id);
        std::optional<DeviceRecord> found;
        if (select.step())
            found = readDevice(select);
        select.reset();
        return found;
    });
}

int64_t ServiceStore::addDevice(const DeviceRecord &device)
{
    return change([&] { return insertDevice(*m_db, device); });
}

bool ServiceStore::updateDevice(const DeviceRecord &device)
{
    const bool updated = change([&] {
        auto &update = m_db->statement(
            "UPDATE d SET column1 = ?2, column2 = ?3, column3 = ?4, column4 = ?5, column5 = ?6, "
            "column6 = ?7, fallback_description = ?8, description = ?9, vendor_id = ?10, "
            "product_id = ?11, serial_number = ?12, vendor_name = ?13, product_name = ?14, "
            "device_right = ?15, user_description = ?16, type = ?17, connected = ?18, "
            "capacity = ?19, mount_path = ?20, column20 = ?21, column21 = ?22, "
            "last_connected = ?23 WHERE id = ?1");
        update.bind(1, device.id);
        bindDevice(update, device);
        update.run();
        if (m_db->changes() == 0)
            return false;
        describeLater(device.id);
        return true;
    });
    continuePruning();
    return updated;
}

bool ServiceStore::deleteDevice(int64_t id)
{
    return change([&] {
        m_db->statement("DELETE FROM d WHERE id = ?1").bind(1, id).run();
        return m_db->changes() > 0;
    });
}

bool ServiceStore::setUserDescription(int64_t id, const std::string &text)
{
    const bool changed = change([&] {
        m_db->statement("UPDATE d SET user_description = ?2 WHERE id = ?1")
            .bind(1, id)
            .bindText(2, text)
            .run();
        if (m_db->changes() == 0)
            return false;
        describeLater(id);
        return true;
    });
    continuePruning();
    return changed;
}

void ServiceStore::describeLater(int64_t deviceId)
{
    m_log->describeLater(deviceId);
    m_pruneLeft = true;
}

DeviceRecord ServiceStore::noteDevice(const DeviceRecord &seen, int64_t logEventType,
                                      const std::string &userName, int64_t logRight,
                                      std::time_t logTime)
{
    DeviceRecord noted = change([&] {
        auto &find = m_db->statement(SelectSameDevice);
        find.bind(1, seen.type)
            .bind(2, seen.vendorId)
            .bind(3, seen.productId)
            .bindText(4, seen.serialNumber);
        std::optional<DeviceRecord> found;
        if (find.step())
            found = readDevice(find);
        find.reset();

        DeviceRecord device;
        if (found) {
            device = *found;
        } else {
            device.type = seen.type;
            device.vendorId = seen.vendorId;
            device.productId = seen.productId;
            device.serialNumber = seen.serialNumber;
        }
        device.vendorName = seen.vendorName;
        device.productName = seen.productName;
        if (seen.right >= 0)
            device.right = seen.right;
        else if (!found)
            device.right = 0;
        device.connected = seen.connected;
        if (seen.capacity != 0)
            device.capacity = seen.capacity;
        if (!seen.lastConnected.empty())
            device.lastConnected = seen.lastConnected;
        if (device.fallbackDescription.empty())
            device.fallbackDescription = seen.fallbackDescription;

        if (found) {
            auto &update = m_db->statement(
                "UPDATE d SET vendor_name = ?2, product_name = ?3, device_right = ?4, "
                "connected = ?5, capacity = ?6, last_connected = ?7, fallback_description = ?8 "
                "WHERE id = ?1");
            update.bind(1, device.id)
                .bindText(2, device.vendorName)
                .bindText(3, device.productName)
                .bind(4, device.right)
                .bind(5, device.connected ? 1 : 0)
                .bind(6, device.capacity)
                .bindText(7, device.lastConnected)
                .bindText(8, device.fallbackDescription)
                .run();
            if (device.fallbackDescription != found->fallbackDescription)
                describeLater(device.id);
        } else {
            device.id = insertDevice(*m_db, device);
        }

        if (logEventType != 0) {
            LogRecord entry;
            entry.deviceId = device.id;
            entry.eventType = logEventType;
            entry.userName = userName;
            entry.deviceRight = logRight >= 0 ? logRight : device.right;
            if (logTime != 0)
                entry.eventTime = localTime(logTime);
            insertLogRecords({entry}, true);
        }
        return device;
    });
    continuePruning();
    return noted;
}

int64_t ServiceStore::setDeviceRights(const std::function<int64_t(const DeviceRecord &)> &rightOf)
{
    return change([&] { return writeDeviceRights(rightOf); });
}

int64_t ServiceStore::writeDeviceRights(const std::function<int64_t(const DeviceRecord &)> &rightOf)
{
    return rewriteDevices(*m_db, "UPDATE d SET device_right = ?2 WHERE id = ?1",
                          [&](const DeviceRecord &device) -> std::optional<int64_t> {
                              const int64_t right = rightOf(device);
                              if (right == device.right)
                                  return std::nullopt;
                              return right;
                          });
}

void ServiceStore::setDevicesConnected(const std::function<bool(const DeviceRecord &)> &isConnected)
{
    change([&] {
        return rewriteDevices(*m_db, "UPDATE d SET connected = ?2 WHERE id = ?1",
                              [&](const DeviceRecord &device) -> std::optional<int64_t> {
                                  const bool connected = isConnected(device);
                                  if (connected == device.connected)
                                      return std::nullopt;
                                  return connected ? 1 : 0;
                              });
    });
}

int64_t ServiceStore::addLogRecord(const LogRecord &entry)
{
    return addLogRecords({entry}).front();
}

std::vector<int64_t> ServiceStore::addLogRecords(const std::vector<LogRecord> &entries)
{
    std::vector<int64_t> ids = change([&] { return insertLogRecords(entries); });
    continuePruning();
    return ids;
}

std::vector<int64_t> ServiceStore::insertLogRecords(const std::vector<LogRecord> &entries,
                                                    bool ownRights)
{
    const std::time_t now = m_clock();
    const std::string nowText = localTime(now);
    std::vector<int64_t> ids;
    ids.reserve(entries.size());
    auto &select = m_db->statement(SelectDevice);
    std::map<int64_t, DeviceRecord> devices;
    for (const LogRecord &entry : entries) {
        auto found = devices.find(entry.deviceId);
        if (found == devices.end()) {
            select.reset().bind(1, entry.deviceId);
            if (!select.step())
                throw StoreError("no device with id " + std::to_string(entry.deviceId));
            found = devices.emplace(entry.deviceId, readDevice(select)).first;
            select.reset();
        }
        const DeviceRecord &device = found->second;

        LogRecord record = entry;
        if (record.eventTime.empty())
            record.eventTime = nowText;
        record.deviceType = device.type;
        if (!ownRights)
            record.deviceRight = device.right;
        record.vendorId = device.vendorId;
        record.productId = device.productId;
        record.serialNumber = device.serialNumber;
        record.vendorName = device.vendorName;
        record.productName = device.productName;
        record.fallbackDescription = device.fallbackDescription;
        record.description = device.description;
        record.userDescription = device.userDescription;
        ids.push_back(m_log->insert(std::move(record)));
    }
    m_log->bookInserts();
    // Only a look here: the upkeep runs in transactions of its own, so an event is
    // recorded even when the disk has no room for a step of it.
    const auto [type, value] = pruneSettings(*m_db);
    if (m_log->isClearing() || m_log->nextDescribing() ||
        m_log->isPruneDue(type, value, m_clock(), [this](std::time_t t) { return localTime(t); }))
        m_pruneLeft = true;
    return ids;
}

bool ServiceStore::upkeepStep(bool removeCleared)
{
    // What a clear left goes first; the prune settings are looked at once it is done.
    if (m_log->isClearing() && removeCleared) {
        if (!m_log->removeCleared(PruneBatch))
            m_clearStartedHere = false;
        return true;
    }
    if (const auto describing = m_log->nextDescribing()) {
        auto &select = m_db->statement(
            "SELECT fallback_description, description, user_description FROM d WHERE id = ?1");
        select.bind(1, describing->deviceId);
        const bool found = select.step();
        const std::string fallback = found ? select.text(0) : std::string();
        const std::string description = found ? select.text(1) : std::string();
        const std::string user = found ? select.text(2) : std::string();
        select.reset();
        // A device removed meanwhile: its entries keep what they have.
        m_log->describe(*describing, found ? &fallback : nullptr, found ? &description : nullptr,
                        found ? &user : nullptr, PruneBatch);
        return true;
    }
    const auto [type, value] = pruneSettings(*m_db);
    return m_log->prune(
        type, value, m_clock(), [this](std::time_t t) { return localTime(t); }, PruneBatch);
}

void ServiceStore::continuePruning()
{
    if (!m_pruneLeft.exchange(false))
        return;
    if (m_pruner.joinable()) {
        {
            std::lock_guard<std::mutex> lock(m_pruneMutex);
            m_pruneWanted = true;
        }
        m_pruneChanged.notify_all();
        return;
    }
    // One transaction per step: whoever waits for the store gets in between. The change
    // that called for it is stored whatever becomes of its upkeep, which the next change
    // (or the service) takes up again.
    try {
        while (change([&] { return upkeepStep(m_clearStartedHere); })) {
        }
    } catch (const std::exception &error) {
        say(std::string("the log's upkeep stopped: ") + error.what());
    }
}

void ServiceStore::pruneLoop()
{
    std::unique_ptr<SqliteDatabase> checkpointer;
    const auto openCheckpointer = [&] {
        if (checkpointer)
            return;
        checkpointer = std::make_unique<SqliteDatabase>(m_path);
        // A connection learns that the database keeps a write-ahead log when it first
        // reads it; until then a checkpoint does nothing.
        checkpointer->exec("PRAGMA journal_mode = WAL");
        checkpointer->exec("PRAGMA journal_size_limit = " + std::to_string(m_options.walSizeLimit));
        // Its checkpoints never wait: the writers they would keep out meanwhile are the
        // requests and device events.
        checkpointer->exec("PRAGMA busy_timeout = 0");
    };
    const auto checkpointIfWanted = [&] {
        {
            std::lock_guard<std::mutex> lock(m_pruneMutex);
            if (!std::exchange(m_checkpointWanted, false))
                return;
        }
        try {
            openCheckpointer();
            checkpointer->checkpoint();
        } catch (const std::exception &) {
            // Tried again with the next one.
            checkpointer.reset();
        }
    };
    // Whether the write-ahead log has room for one more step as large as the last. When it
    // has not, it must start over first: a checkpoint that copies all of it into the
    // database while no reader still needs it. Without waiting for anyone: a reader (an
    // export being opened, another process) is waited for here, between the steps.
    const int64_t frameBytes = [&] {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto &size = m_db->statement("PRAGMA page_size");
        const int64_t page = size.step() ? size.int64(0) : 4096;
        size.reset();
        return page + 24;
    }();
    int64_t stepFrames = 0;
    const auto walHasRoom = [&] {
        if ((m_walFrames + stepFrames) * frameBytes <= m_options.walUpkeepLimit)
            return true;
        try {
            openCheckpointer();
            // First what keeps nobody out; then, with nothing left to copy, the moment of the
            // writers' lock that lets the log start over.
            int log = 0;
            int copied = 0;
            int rc = sqlite3_wal_checkpoint_v2(checkpointer->handle(), nullptr,
                                               SQLITE_CHECKPOINT_PASSIVE, &log, &copied);
            if (rc != SQLITE_OK || copied < log)
                return false;
            rc = sqlite3_wal_checkpoint_v2(checkpointer->handle(), nullptr,
                                           SQLITE_CHECKPOINT_RESTART, &log, &copied);
            if (rc != SQLITE_OK)
                return false;
            m_walFrames = 0; // the next commit starts it over
            return true;
        } catch (const std::exception &) {
            checkpointer.reset();
            return false;
        }
    };
    const auto roomWait = std::chrono::milliseconds(20);
    for (;;) {
        bool more = false;
        {
            std::unique_lock<std::mutex> lock(m_pruneMutex);
            m_pruneChanged.wait(
                lock, [this] { return m_pruneStop || m_pruneWanted || m_checkpointWanted; });
            if (m_pruneStop)
                return;
            more = std::exchange(m_pruneWanted, false);
        }
        checkpointIfWanted();
        m_pruning = more;
        auto pause = m_options.upkeepRetry;
        bool failing = false;
        while (more) {
            if (!walHasRoom()) {
                if (!pauseUnlessStopping(roomWait))
                    return;
                continue;
            }
            if (!waitForTurn())
                return;
            try {
                int64_t before = 0;
                more = change(
                    [&] {
                        before = m_walFrames;
                        return upkeepStep(true);
                    },
                    Turn::Background);
                const int64_t after = m_walFrames;
                stepFrames = after >= before ? after - before : after;
                if (failing)
                    say("the log's upkeep goes on");
                failing = false;
                pause = m_options.upkeepRetry;
            } catch (const std::exception &error) {
                // A busy database, a full disk: the step is tried again on its own, with
                // nothing else called for.
                say(std::string("a step of the log's upkeep failed (") + error.what() +
                    "); trying again in " + std::to_string(pause.count()) + " ms");
                failing = true;
                if (!pauseUnlessStopping(pause))
                    return;
                pause = std::min(pause * 2, m_options.upkeepRetry * 32);
            }
            checkpointIfWanted();
        }
        if (m_pruning.exchange(false))
            wakeWarmer();
    }
}

bool ServiceStore::pauseUnlessStopping(std::chrono::milliseconds time)
{
    std::unique_lock<std::mutex> lock(m_pruneMutex);
    return !m_pruneChanged.wait_for(lock, time, [this] { return bool(m_pruneStop); });
}

void ServiceStore::say(const std::string &line) const
{
    if (m_options.log)
        m_options.log(line);
    else
        std::cerr << "orv-service: " << line << std::endl;
}

bool ServiceStore::waitForTurn()
{
    // Those waiting for the store go first; a steady stream of them lets a few through,
    // then the prune takes its turn.
    const uint64_t lettingThrough = 8;
    std::unique_lock<std::mutex> lock(m_turnMutex);
    const uint64_t start = m_served;
    m_turnChanged.wait(
        lock, [&] { return m_pruneStop || m_waiting == 0 || m_served - start >= lettingThrough; });
    return !m_pruneStop;
}

int64_t ServiceStore::logCount(const LogFilter &filter)
{
    return read([&] { return m_log->count(filter); });
}

std::vector<LogRecord> ServiceStore::logWindow(const LogFilter &filter, int64_t offset,
                                               int64_t limit)
{
    return read([&] { return m_log->window(filter, offset, limit); });
}

void ServiceStore::clearLog()
{
    change([&] {
        m_log->clear();
        m_clearStartedHere = true;
        return true;
    });
    // The cleared entries are removed afterwards, as a prune's are.
    m_pruneLeft = true;
    continuePruning();
}

std::chrono::steady_clock::time_point ServiceStore::steadyNow() const
{
    return m_options.steadyClock ? m_options.steadyClock() : std::chrono::steady_clock::now();
}

int64_t ServiceStore::openLogExport(const LogFilter &filter, int64_t *count)
{
    closeIdleLogExports();
    const auto full = [this] { return m_exports.size() >= MaxLogExports; };
    {
        std::lock_guard<std::mutex> lock(m_exportMutex);
        if (full())
            throw StoreError("too many log exports at once");
    }
    // On a connection of its own, outside the locks: reading a large log's ids takes a
    // moment, and nothing of it is held once they are read.
    LogSelection selection;
    {
        SqliteDatabase db(m_path);
        selection = LogSelection::take(db, filter);
    }
    std::lock_guard<std::mutex> lock(m_exportMutex);
    if (full())
        throw StoreError("too many log exports at once");
    // Ids from a restart ago, or another client's, must not be guessed: 62 random bits.
    std::random_device random;
    int64_t id = 0;
    while (id == 0 || m_exports.count(id))
        id = static_cast<int64_t>(((static_cast<uint64_t>(random()) << 32) | random()) >> 2);
    LogExport &entry = m_exports[id];
    entry.ids = std::move(selection.ids);
    entry.clears = selection.clears;
    entry.used = steadyNow();
    *count = static_cast<int64_t>(entry.ids.size());
    return id;
}

std::vector<LogRecord> ServiceStore::logExportWindow(int64_t id, int64_t first, int64_t limit)
{
    std::vector<int64_t> ids;
    int64_t clears = 0;
    {
        std::lock_guard<std::mutex> lock(m_exportMutex);
        const auto found = m_exports.find(id);
        if (found == m_exports.end())
            throw StoreError("no log export " + std::to_string(id));
        LogExport &entry = found->second;
        entry.used = steadyNow();
        clears = entry.clears;
        const int64_t size = static_cast<int64_t>(entry.ids.size());
        if (first >= 0 && first < size && limit > 0)
            ids.assign(entry.ids.begin() + first,
                       entry.ids.begin() + std::min(size, first + std::min(limit, size)));
    }
    bool cleared = false;
    std::vector<LogRecord> records = read([&] {
        std::vector<LogRecord> found;
        if (ActivityLog::clearCount(*m_db) != clears) {
            cleared = true;
            return found;
        }
        found.reserve(ids.size());
        for (const int64_t each : ids)
            if (auto record = ActivityLog::record(*m_db, each))
                found.push_back(std::move(*record));
        return found;
    });
    if (cleared) {
        closeLogExport(id);
        throw StoreError("the log was cleared during the export");
    }
    return records;
}

bool ServiceStore::closeLogExport(int64_t id)
{
    std::vector<int64_t> dropped; // let go of after the lock
    std::lock_guard<std::mutex> lock(m_exportMutex);
    const auto found = m_exports.find(id);
    if (found == m_exports.end())
        return false;
    dropped.swap(found->second.ids);
    m_exports.erase(found);
    return true;
}

void ServiceStore::closeIdleLogExports()
{
    const auto now = steadyNow();
    std::vector<std::vector<int64_t>> dropped;
    std::lock_guard<std::mutex> lock(m_exportMutex);
    for (auto it = m_exports.begin(); it != m_exports.end();) {
        if (now - it->second.used < m_options.logExportIdleLimit) {
            ++it;
            continue;
        }
        dropped.push_back(std::move(it->second.ids));
        it = m_exports.erase(it);
    }
}

void ServiceStore::setClock(std::function<std::time_t()> clock)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_clock = std::move(clock);
}

std::string ServiceStore::localTime(std::time_t time) const
{
    std::tm parts = {};
    char text[32] = {};
    if (!localtime_r(&time, &parts) ||
        std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &parts) == 0)
        return std::string();
    return text;
}
