#pragma once

#include "DeviceRecord.h"
#include "LogQuery.h"
#include "LogRecord.h"

#include <chrono>
#include <condition_variable>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

class ActivityLog;
class LogSnapshot;
class SqliteDatabase;

// A change the store refuses (as opposed to a failing database, which throws SqliteError).
class StoreError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Everything the service keeps, in one SQLite database: settings (type and raw bytes), the
// rights list, the device list (table d), the activity log (table dl) and the file-tracing
// flag. Every change is one transaction, so nothing half-written is ever visible, even to
// the companion command working on the same file. Safe to call from several threads:
// calls are serialised on one connection.
class ServiceStore
{
public:
    struct Setting
    {
        int type = 0; // 3, 5, 10 or 12
        std::string value;
    };

    struct Options
    {
        // Tunes the log's position indexes (tests make it small).
        int64_t logIndexSpacing = 1024;
        // An export nobody has read from for this long is closed. The logs page asks for one
        // window right after the other.
        std::chrono::milliseconds logExportIdleLimit = std::chrono::seconds(30);
        // While an export is open, the database's write-ahead log cannot be checkpointed past
        // its snapshot: once this many bytes of it were written after the snapshot, the
        // export is ended.
        int64_t logExportWalLimit = 64 * 1024 * 1024;
        // After a checkpoint the write-ahead log file is cut back to this size.
        int64_t walSizeLimit = 4 * 1024 * 1024;
    };

    // Opens or creates the database. Throws SqliteError, or StoreError for a database of a
    // newer layout.
    ServiceStore(const std::string &path, const Options &options);
    explicit ServiceStore(const std::string &path, int64_t logIndexSpacing = 1024);
    ~ServiceStore();
    ServiceStore(const ServiceStore &) = delete;
    ServiceStore &operator=(const ServiceStore &) = delete;

    // Settings.
    std::optional<Setting> setting(const std::string &key);
    void setSetting(const std::string &key, const Setting &setting);
    bool removeSetting(const std::string &key);

    // The rights list, verbatim.
    std::string rights();
    void setRights(const std::string &list);

    bool fileTracing();
    void setFileTracing(bool on);

    // Devices, in id order.
    std::vector<DeviceRecord> devices();
    // The same, one at a time (the store is locked meanwhile: keep the visitor short).
    void forEachDevice(const std::function<void(const DeviceRecord &)> &visit);
    std::optional<DeviceRecord> device(int64_t id);
    int64_t addDevice(const DeviceRecord &device);
    // Replaces every column of the device with device.id; false when there is none.
    bool updateDevice(const DeviceRecord &device);
    bool deleteDevice(int64_t id);
    bool setUserDescription(int64_t id, const std::string &text);

    // What the kernel tells of a device, recorded in one transaction: the device with the
    // same class, ids and serial number (the first of them; a new one when there is none)
    // takes seen's names and connected flag, its right when seen's is not negative (a new
    // device without one gets 0), its capacity when seen's is not 0 and
    // its last connection when seen's is not empty; a new device, or one without a fallback
    // description, also takes seen's fallback description. With a log event type (not 0),
    // an entry of that type by userName follows, telling logRight when that is not negative
    // (the device's right otherwise) and stamped at logTime when that is not 0 (now
    // otherwise). Gives the device as stored now.
    DeviceRecord noteDevice(const DeviceRecord &seen, int64_t logEventType,
                            const std::string &userName, int64_t logRight = -1,
                            std::time_t logTime = 0);
    // Gives every device the right that rightOf says; the number of devices that changed.
    int64_t setDeviceRights(const std::function<int64_t(const DeviceRecord &)> &rightOf);
    // Marks every device connected or not as isConnected says.
    void setDevicesConnected(const std::function<bool(const DeviceRecord &)> &isConnected);

    // The activity log. Entries take the device's names, ids and descriptions from the
    // device with entry.deviceId (StoreError when there is none) and an empty event time
    // becomes the current local time. The prune settings are applied afterwards, in the
    // same transaction.
    int64_t addLogRecord(const LogRecord &entry);
    std::vector<int64_t> addLogRecords(const std::vector<LogRecord> &entries);
    int64_t logCount(const LogFilter &filter);
    std::vector<LogRecord> logWindow(const LogFilter &filter, int64_t offset, int64_t limit);
    void clearLog();

    // Exports of the log: each reads the entries that matched its filter when it began, in
    // its order, whatever is added, pruned or changed meanwhile (a snapshot of the database
    // kept open for it). A clear of the log ends every export begun before it, and so does
    // its snapshot holding back more than the options' limit of the write-ahead log: its
    // next window throws StoreError, as windows do for an export that is not open. At most
    // MaxLogExports at once; one left alone for the options' idle limit is closed.
    static constexpr size_t MaxLogExports = 4;
    // Its id; count becomes the number of its entries.
    int64_t openLogExport(const LogFilter &filter, int64_t *count);
    std::vector<LogRecord> logExportWindow(int64_t id, int64_t first, int64_t limit);
    // False when there was no such export.
    bool closeLogExport(int64_t id);

    // Builds the position index of every order of the log in the background, on a
    // connection of its own, and again whenever the indexes have been dropped (a clear, a
    // large prune, another process writing): so the first window of any order is quick.
    // Requests are answered meanwhile; one for an order not yet warm builds it itself.
    void startWarming();
    void stopWarming();
    // Whether every order's index is built now; waits up to timeoutMs for it.
    bool waitUntilWarm(unsigned timeoutMs);

    // The clock used for event times and pruning by age; tests set their own.
    void setClock(std::function<std::time_t()> clock);
    std::string localTime(std::time_t time) const;

private:
    template <typename F> auto change(F &&f);
    template <typename F> auto read(F &&f);

    void createSchema();
    void warm();
    void wakeWarmer();
    // Under m_mutex: the log keeps recent times from a horizon that follows the clock.
    void followClock();
    void closeIdleLogExports();
    // After each commit: ends the exports whose snapshots hold back too much of the log.
    void noteWalFrames(int64_t frames);
    // Inside a change: adds the entries and applies the prune settings. Each entry tells its
    // device's right, or with ownRights its own.
    std::vector<int64_t> insertLogRecords(const std::vector<LogRecord> &entries,
                                          bool ownRights = false);

    std::mutex m_mutex;
    std::unique_ptr<SqliteDatabase> m_db;
    std::unique_ptr<ActivityLog> m_log;
    std::function<std::time_t()> m_clock;
    std::time_t m_recentHorizon = 0;

    const std::string m_path;
    std::mutex m_warmMutex;
    std::condition_variable m_warmChanged;
    bool m_warmStop = false;
    bool m_warmWake = false;
    bool m_allWarm = false;
    std::thread m_warmer;

    // A snapshot is read by one window at a time; it lives on until the window reading it
    // ends, even when its export is ended meanwhile.
    struct ExportSnapshot
    {
        std::mutex reading;
        std::unique_ptr<LogSnapshot> snapshot;
    };
    struct LogExport
    {
        std::shared_ptr<ExportSnapshot> live; // null once ended
        std::string endedBecause;             // then: why, for its next window
        std::chrono::steady_clock::time_point used;
        int64_t walFramesHeld = 0; // frames written to the write-ahead log since it began
    };
    const Options m_options;
    int64_t m_walFrameBytes = 0;
    // m_exportMutex guards the table of exports only, never a window being read.
    std::mutex m_exportMutex;
    std::map<int64_t, LogExport> m_exports;
    int64_t m_lastExportId = 0;
    int64_t m_walFrames = 0;
};
