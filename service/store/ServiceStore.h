#pragma once

#include "DeviceRecord.h"
#include "LogQuery.h"
#include "LogRecord.h"

#include <atomic>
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
        // An export nobody has read from for this long is closed. It costs the database
        // nothing meanwhile (it holds only the ids of its entries): this only frees what a
        // client that went away left behind.
        std::chrono::milliseconds logExportIdleLimit = std::chrono::minutes(10);
        // The clock of that limit (tests set their own).
        std::function<std::chrono::steady_clock::time_point()> steadyClock;
        // After a checkpoint the write-ahead log file is cut back to this size.
        int64_t walSizeLimit = 4 * 1024 * 1024;
        // Where the log's upkeep goes on (pruning, the removal of cleared entries, entries
        // following their device's new descriptions): on a thread of the store's own (the
        // service), which also checkpoints the write-ahead log, or in the caller's thread
        // right after the change that called for it (the companion command, which leaves a
        // clear it did not start to the service). Either way in small transactions of their
        // own, never in that of a device's event, that let other work in.
        bool pruneInBackground = false;
        // A step of the upkeep that failed (a busy database, a full disk) is tried again
        // after this pause, doubling up to 32 times it while it keeps failing.
        std::chrono::milliseconds upkeepRetry = std::chrono::seconds(1);
        // The upkeep lets the write-ahead log grow this far at most: past it, it waits until
        // a checkpoint could let the log start over (no reader holds it back any more).
        int64_t walUpkeepLimit = 12 * 1024 * 1024;
        // Where the store says what went wrong in the background (standard error by default).
        std::function<void(const std::string &line)> log;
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
    // The same, and every device takes the right that rightOf says, in one transaction: the
    // device list shows the list that is stored. The number of devices whose right changed.
    int64_t setRights(const std::string &list,
                      const std::function<int64_t(const DeviceRecord &)> &rightOf);

    bool fileTracing();
    void setFileTracing(bool on);

    // Devices, in id order.
    std::vector<DeviceRecord> devices();
    // The same, one at a time (the store is locked meanwhile: keep the visitor short).
    void forEachDevice(const std::function<void(const DeviceRecord &)> &visit);
    std::optional<DeviceRecord> device(int64_t id);
    // The first device with this class, ids and serial number.
    std::optional<DeviceRecord> device(int64_t type, int64_t vendorId, int64_t productId,
                                       const std::string &serialNumber);
    int64_t addDevice(const DeviceRecord &device);
    // Replaces every column of the device with device.id; false when there is none.
    bool updateDevice(const DeviceRecord &device);
    bool deleteDevice(int64_t id);
    // The device's entries in the log take the new descriptions afterwards, a few at a time
    // (see Options::pruneInBackground); so do they after updateDevice and noteDevice.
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
    // becomes the current local time. The prune settings are applied afterwards, in
    // transactions of their own of PruneBatch entries each (see Options::pruneInBackground):
    // an entry is stored even when the disk has no room left for a prune.
    int64_t addLogRecord(const LogRecord &entry);
    std::vector<int64_t> addLogRecords(const std::vector<LogRecord> &entries);
    int64_t logCount(const LogFilter &filter);
    std::vector<LogRecord> logWindow(const LogFilter &filter, int64_t offset, int64_t limit);
    // Empties the log at once, as far as anyone reading it sees; the cleared entries leave
    // the table afterwards, as a prune's do.
    void clearLog();

    // Exports of the log: each reads the entries that matched its filter when it began, in
    // the order they had then, less those a prune removes meanwhile; what is added
    // meanwhile is not in it. It holds only their ids, so a slow or paused export costs the
    // database nothing. A clear of the log ends every export begun before it: its next
    // window throws StoreError, as windows do for an export that is not open. At most
    // MaxLogExports at once; one left alone for the options' idle limit is closed. Ids are
    // drawn at random, so one from before a restart, or another client's, is not guessed.
    static constexpr size_t MaxLogExports = 4;
    // Its id; count becomes the number of its entries.
    int64_t openLogExport(const LogFilter &filter, int64_t *count);
    // The entries at positions [first, first + limit) of the export that are still in the
    // log: fewer, or none, where a prune removed some.
    std::vector<LogRecord> logExportWindow(int64_t id, int64_t first, int64_t limit);
    // False when there was no such export.
    bool closeLogExport(int64_t id);

    // At most this many entries go in one transaction of a prune.
    static constexpr int64_t PruneBatch = 256;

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
    // The lock of the connection. Requests and device events go first: between two steps
    // of a prune, whoever waits for the lock gets it (a few of them at most, then the prune
    // goes on).
    class ForegroundLock;
    enum class Turn
    {
        Foreground,
        Background
    };
    template <typename F> auto change(F &&f, Turn turn = Turn::Foreground);
    template <typename F> auto read(F &&f);

    void createSchema();
    // Inside a change.
    void writeRights(const std::string &list);
    int64_t writeDeviceRights(const std::function<int64_t(const DeviceRecord &)> &rightOf);
    void warm();
    void wakeWarmer();
    // Under m_mutex: the log keeps recent times from a horizon that follows the clock.
    void followClock();
    void closeIdleLogExports();
    std::chrono::steady_clock::time_point steadyNow() const;
    // Inside a change: adds the entries, and notes whether the log's upkeep is due. Each
    // entry tells its device's right, or with ownRights its own.
    std::vector<int64_t> insertLogRecords(const std::vector<LogRecord> &entries,
                                          bool ownRights = false);
    // Inside a change: the device's descriptions changed; its entries follow in the upkeep.
    void describeLater(int64_t deviceId);
    // Inside a change: one step of the upkeep (the removal of cleared entries only with
    // removeCleared); true when more may be left.
    bool upkeepStep(bool removeCleared);
    // After a change that called for upkeep: goes on with it, in the background or here.
    void continuePruning();
    // Background upkeep: waits for work, then goes step by step, each after the waiting
    // requests and once the write-ahead log has room for it; a failed step is said and
    // tried again after a pause.
    void pruneLoop();
    // False when stopping.
    bool waitForTurn();
    // Waits up to the time given for a stop; false when stopping.
    bool pauseUnlessStopping(std::chrono::milliseconds time);
    void say(const std::string &line) const;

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

    struct LogExport
    {
        std::vector<int64_t> ids;
        int64_t clears = 0; // the log's clear count when it began
        std::chrono::steady_clock::time_point used;
    };
    const Options m_options;
    // m_exportMutex guards the table of exports only, never a window being read.
    std::mutex m_exportMutex;
    std::map<int64_t, LogExport> m_exports;

    // Who waits for m_mutex, and how many got it: guarded by m_turnMutex.
    std::mutex m_turnMutex;
    std::condition_variable m_turnChanged;
    int m_waiting = 0;
    uint64_t m_served = 0;

    // Set by a change that left upkeep to do.
    std::atomic<bool> m_pruneLeft{false};
    // A clear this store started: it removes the cleared entries itself (guarded by m_mutex).
    bool m_clearStartedHere = false;
    // Frames in the write-ahead log after the last commit, as the commit hook tells.
    std::atomic<int64_t> m_walFrames{0};
    std::mutex m_pruneMutex;
    std::condition_variable m_pruneChanged;
    bool m_pruneWanted = false;
    bool m_checkpointWanted = false;
    std::atomic<bool> m_pruneStop{false};
    std::atomic<bool> m_pruning{false}; // the background thread is at it
    std::thread m_pruner;
};
