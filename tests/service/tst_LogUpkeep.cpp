// The activity log's upkeep (pruning, the removal of a clear's entries, entries following
// their device's new descriptions) beside the device events and requests it must not hold
// up: on a disk with little room left, when a step of it fails, when a device with many
// entries is described anew, and when the companion command meets a clear the service began.
#include "ActivityLog.h"
#include "LimitedDisk.h"
#include "ServiceControl.h"
#include "ServiceStore.h"
#include "ServiceTestUtil.h"
#include "SqliteDatabase.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <thread>

using ServiceTestUtil::TempDir;

namespace {

// Entries fat enough that one step of the upkeep needs megabytes of the -wal.
const std::string FatName(1000, 'f');

int64_t scalar(const std::string &path, const std::string &sql)
{
    SqliteDatabase db(path);
    auto &select = db.statement(sql);
    const int64_t value = select.step() ? select.int64(0) : 0;
    select.reset();
    return value;
}

// Polls what it checks until it holds; the deadline only ends a test that would hang.
bool eventually(const std::function<bool()> &holds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!holds()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class LogUpkeep : public testing::Test
{
protected:
    // What the store says, for the test to wait on.
    struct Said
    {
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<std::string> lines;

        bool waitFor(const std::string &part)
        {
            std::unique_lock<std::mutex> lock(mutex);
            return changed.wait_for(lock, std::chrono::minutes(2), [&] {
                for (const std::string &line : lines)
                    if (line.find(part) != std::string::npos)
                        return true;
                return false;
            });
        }
    };

    // The store as orv-service runs it, its upkeep on a thread of its own.
    std::unique_ptr<ServiceStore> serviceStore()
    {
        ServiceStore::Options options;
        options.pruneInBackground = true;
        options.upkeepRetry = std::chrono::milliseconds(10);
        options.log = [this](const std::string &line) {
            {
                std::lock_guard<std::mutex> lock(said.mutex);
                said.lines.push_back(line);
            }
            said.changed.notify_all();
        };
        return std::make_unique<ServiceStore>(path, options);
    }

    // No database, all the room of the real disk.
    void startAfresh()
    {
        disk.setRoom(-1);
        for (const char *suffix : {"", "-wal", "-shm"})
            std::filesystem::remove(path + suffix);
    }

    // Through a store of the companion command's kind: a device and count fat entries.
    int64_t seed(int count)
    {
        ServiceStore store(path);
        DeviceRecord device;
        device.vendorName = "SanDisk";
        device.serialNumber = "SEED";
        device.type = 1;
        const int64_t id = store.addDevice(device);
        LogRecord entry;
        entry.deviceId = id;
        entry.eventType = 6;
        entry.eventTime = "2026-03-01 10:00:00";
        entry.fileName = FatName;
        store.addLogRecords(std::vector<LogRecord>(static_cast<size_t>(count), entry));
        return id;
    }

    // A clear answered and its entries still all in the table, as a stop right after it
    // leaves them.
    void clearWithoutRemoving()
    {
        SqliteDatabase db(path);
        ActivityLog log(db);
        SqliteDatabase::Transaction transaction(db);
        log.beginChange();
        log.clear();
        transaction.commit();
        log.endChange(true);
    }

    int64_t rows() { return scalar(path, "SELECT count(*) FROM dl"); }
    int64_t logBytes()
    {
        return scalar(path, "SELECT value FROM service_state WHERE name = 'log_bytes'");
    }

    static DeviceRecord plugged(int i)
    {
        DeviceRecord seen;
        seen.type = 1;
        seen.vendorName = "Kingston";
        seen.serialNumber = "PLUG-" + std::to_string(i);
        seen.connected = true;
        return seen;
    }

    LimitedDisk disk; // before any database is opened
    TempDir dir;
    const std::string path = dir.file("service.db");
    Said said;
};

// A plug on a disk with a megabyte left, while the log is over its prune size or a clear's
// entries are still to go: its entry is recorded (it used to share its transaction with a
// step of the upkeep, which the disk had no room for, so it was lost). The upkeep waits for
// room and goes on once there is.
TEST_F(LogUpkeep, APlugIsRecordedWhenTheDiskHasNoRoomForTheUpkeep)
{
    for (const bool clearing : {false, true}) {
        SCOPED_TRACE(clearing ? "clearing" : "pruning");
        startAfresh();
        seed(3000);
        auto store = serviceStore();
        disk.setRoom(1024 * 1024);
        if (clearing) {
            store->clearLog();
        } else {
            store->setSetting("prune_type", {3, "1"});
            store->setSetting("prune_value", {3, "1"}); // megabytes
        }
        for (int i = 0; i < 10; ++i)
            ASSERT_NO_THROW(store->noteDevice(plugged(i), 1, "alice")) << i;
        EXPECT_EQ(scalar(path, "SELECT count(*) FROM dl WHERE serial_number LIKE 'PLUG-%'"), 10);
        ASSERT_TRUE(said.waitFor("failed"));

        disk.setRoom(-1);
        ASSERT_TRUE(eventually([&] { return clearing ? rows() == 10 : logBytes() <= 1024 * 1024; }))
            << rows() << " entries, " << logBytes() << " bytes";
        EXPECT_EQ(store->logCount(LogFilter()), clearing ? 10 : rows());
    }
}

// A step that fails (here: no room on the disk) is said and tried again on its own, with no
// entry added nor anything else asked: a clear's removal and a prune both go on to the end.
TEST_F(LogUpkeep, AFailedStepIsSaidAndTriedAgainOnItsOwn)
{
    for (const bool clearing : {false, true}) {
        SCOPED_TRACE(clearing ? "clearing" : "pruning");
        startAfresh();
        seed(3000);
        if (clearing) {
            clearWithoutRemoving();
        } else {
            ServiceStore command(path);
            command.setSetting("prune_type", {3, "1"});
            command.setSetting("prune_value", {3, "1"});
        }
        disk.setRoom(256 * 1024);
        {
            std::lock_guard<std::mutex> lock(said.mutex);
            said.lines.clear();
        }
        auto store = serviceStore(); // takes up what is left at its start
        ASSERT_TRUE(said.waitFor("failed"));
        const int64_t stuck = rows();
        EXPECT_GT(stuck, 0);

        disk.setRoom(-1);
        ASSERT_TRUE(eventually([&] { return clearing ? rows() == 0 : logBytes() <= 1024 * 1024; }))
            << rows() << " entries of " << stuck << " left";
        EXPECT_TRUE(said.waitFor("goes on"));
    }
}

// A device with thousands of entries described anew: the reply comes at once and its entries
// follow a few at a time, so the -wal never holds them all (one change used to rewrite them
// all, and held every request and plug meanwhile). In the end every entry shows the new
// description, in every order.
TEST_F(LogUpkeep, ADeviceDescribedAnewHasItsEntriesFollowInSteps)
{
    const int64_t device = seed(0);
    const std::string before(1000, 'a');
    const std::string after(1000, 'b');
    {
        ServiceStore command(path);
        ASSERT_TRUE(command.setUserDescription(device, before));
        LogRecord entry;
        entry.deviceId = device;
        entry.eventType = 1;
        entry.eventTime = "2026-03-01 10:00:00";
        command.addLogRecords(std::vector<LogRecord>(8000, entry));
        SqliteDatabase(path).exec("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    auto store = serviceStore();
    LogFilter byUserDescription;
    byUserDescription.order = LogOrder::UserDescription;
    ASSERT_EQ(store->logWindow(byUserDescription, 0, 1).front().userDescription, before);
    disk.forgetLargestWal();

    ASSERT_TRUE(store->setUserDescription(device, after));
    ASSERT_TRUE(eventually([&] {
        return scalar(path, "SELECT count(*) FROM dl WHERE device_user_description = '" +
                                std::string(1000, 'b') + "'") == 8000;
    }));
    EXPECT_LT(disk.largestWal(), 16 * 1024 * 1024);
    for (const bool descending : {false, true}) {
        byUserDescription.descending = descending;
        for (const int64_t offset : {0, 4000, 7999}) {
            const std::vector<LogRecord> window = store->logWindow(byUserDescription, offset, 35);
            ASSERT_FALSE(window.empty()) << offset;
            for (const LogRecord &r : window)
                ASSERT_EQ(r.userDescription, after) << offset;
        }
    }
    EXPECT_EQ(store->logCount(LogFilter()), 8000);
}

// The companion command adding an entry while the service removes a clear's entries leaves
// that removal to the service (it used to do all of it itself, for minutes); a clear it
// begins itself it finishes.
TEST_F(LogUpkeep, TheCommandLeavesAClearItDidNotBeginToTheService)
{
    struct Case
    {
        std::vector<std::string> command;
        int64_t rowsAfter;
        int64_t countAfter;
    };
    for (const Case &c :
         {Case{{"add-log", "1", "1"}, 3001, 1}, Case{{"request", "GET:CLEARLOG"}, 0, 0}}) {
        SCOPED_TRACE(c.command.front());
        startAfresh();
        ASSERT_EQ(seed(3000), 1);
        clearWithoutRemoving();
        std::vector<std::string> args = {"--db", path, "--no-push"};
        args.insert(args.end(), c.command.begin(), c.command.end());
        std::ostringstream out;
        std::ostringstream err;
        ASSERT_EQ(ServiceControl::run(args, out, err), 0) << err.str();
        EXPECT_EQ(rows(), c.rowsAfter);
        EXPECT_EQ(ServiceStore(path).logCount(LogFilter()), c.countAfter);
        // What is left, the service takes up.
        auto service = serviceStore();
        EXPECT_TRUE(eventually([&] { return rows() == c.countAfter; })) << rows();
    }
}

} // namespace
