// The activity log: windows in every order at any offset (checked against a plain sort of
// the whole log), counts, pruning, and changes that are all-or-nothing.
#include "ActivityLog.h"
#include "LogQuery.h"
#include "ServiceStore.h"
#include "ServiceTestUtil.h"
#include "SqliteDatabase.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <set>
#include <thread>

using ServiceTestUtil::TempDir;

namespace {

std::time_t localMoment(int year, int month, int day, int hour)
{
    std::tm parts = {};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_isdst = -1;
    return std::mktime(&parts);
}

// Everything in dl, read over a connection of its own.
std::vector<LogRecord> allRecords(const std::string &dbPath)
{
    SqliteDatabase db(dbPath);
    auto &rows = db.statement(
        "SELECT id, event_time, event_type, vendor_id, product_id, serial_number, vendor_name, "
        "product_name, device_description, device_user_description, user_name, file_name FROM dl");
    std::vector<LogRecord> records;
    while (rows.step()) {
        LogRecord r;
        r.id = rows.int64(0);
        r.eventTime = rows.text(1);
        r.eventType = rows.int64(2);
        r.vendorId = rows.int64(3);
        r.productId = rows.int64(4);
        r.serialNumber = rows.text(5);
        r.vendorName = rows.text(6);
        r.productName = rows.text(7);
        r.description = rows.text(8);
        r.userDescription = rows.text(9);
        r.userName = rows.text(10);
        r.fileName = rows.text(11);
        records.push_back(r);
    }
    rows.reset();
    return records;
}

// The ids of the whole filtered log in one order, by sorting it.
std::vector<int64_t> referenceOrder(const std::vector<LogRecord> &records, const LogFilter &filter)
{
    const LogOrder &order = LogOrder::get(filter.order);
    std::vector<LogOrder::Key> keys;
    for (const LogRecord &r : records)
        if (!filter.since || r.eventTime >= *filter.since)
            keys.push_back(order.keyOf(r));
    std::sort(keys.begin(), keys.end());
    if (filter.descending)
        std::reverse(keys.begin(), keys.end());
    std::vector<int64_t> ids;
    for (const LogOrder::Key &key : keys)
        ids.push_back(std::get<int64_t>(key.back()));
    return ids;
}

class LogFixture
{
protected:
    explicit LogFixture(int64_t spacing, bool pruneInBackground = false)
        : spacing(spacing), store(dir.file("service.db"), [&] {
              ServiceStore::Options options;
              options.logIndexSpacing = spacing;
              options.pruneInBackground = pruneInBackground;
              return options;
          }())
    {
        store.setClock([this] { return now; });
        const char *names[][4] = {{"SanDisk", "Cruzer", "USB Mass Storage", ""},
                                  {"LaCie", "d2", "", "backup"},
                                  {"Kingston", "DataTraveler", "USB Mass Storage", "work"},
                                  {"Apple", "iPod", "Portable", ""},
                                  {"SanDisk", "Ultra", "USB Mass Storage", "work"}};
        for (int i = 0; i < 5; ++i) {
            DeviceRecord device;
            device.vendorName = names[i][0];
            device.productName = names[i][1];
            device.description = names[i][2];
            device.userDescription = names[i][3];
            device.vendorId = 0x700 + i % 3;
            device.productId = 0x10 + i;
            device.serialNumber = "S" + std::to_string(i % 2);
            device.type = 1;
            devices.push_back(store.addDevice(device));
        }
    }

    // Few distinct values per column, so every order has long runs of ties.
    LogRecord randomEntry()
    {
        static const char *users[] = {"alice", "bob", "carol"};
        static const char *files[] = {"", "/m/a.txt", "/m/b.doc", "/m/a.txt"};
        LogRecord entry;
        entry.deviceId = devices[random() % devices.size()];
        entry.eventTime = "2026-03-0" + std::to_string(1 + random() % 5) + " 1" +
                          std::to_string(random() % 3) + ":00:00";
        entry.eventType = 1 + static_cast<int64_t>(random() % 9);
        entry.userName = users[random() % 3];
        entry.fileName = files[random() % 4];
        return entry;
    }

    std::vector<LogRecord> randomEntries(int count)
    {
        std::vector<LogRecord> entries;
        for (int i = 0; i < count; ++i)
            entries.push_back(randomEntry());
        return entries;
    }

    // Every order and direction, with and without a time range, at offsets across the log
    // and at both ends. The ranges begin within the reach of the recent times but for the
    // last, which goes back further than the logs page ever does.
    // The entries there are, those of a clear still being removed (up to clearedThrough) left
    // out.
    void expectWindowsMatchReference(std::vector<std::string> ranges = {"", "2026-03-03 11:00:00",
                                                                        "2026-03-06 00:00:00",
                                                                        "2025-12-01 00:00:00"},
                                     int64_t clearedThrough = 0)
    {
        std::vector<LogRecord> records = allRecords(dir.file("service.db"));
        records.erase(std::remove_if(records.begin(), records.end(),
                                     [&](const LogRecord &r) { return r.id <= clearedThrough; }),
                      records.end());
        for (const std::string &since : ranges) {
            for (int kind = 0; kind < LogOrder::KindCount; ++kind) {
                for (const bool descending : {false, true}) {
                    LogFilter filter;
                    if (!since.empty())
                        filter.since = since;
                    filter.order = static_cast<LogOrder::Kind>(kind);
                    filter.descending = descending;
                    const std::vector<int64_t> expected = referenceOrder(records, filter);
                    const int64_t n = static_cast<int64_t>(expected.size());
                    ASSERT_EQ(store.logCount(filter), n) << since;
                    for (const int64_t offset : {int64_t(0), int64_t(1), int64_t(5), n / 3,
                                                 n / 2 + 1, n - 36, n - 35, n - 1, n, n + 10}) {
                        if (offset < 0)
                            continue;
                        std::vector<int64_t> got;
                        for (const LogRecord &r : store.logWindow(filter, offset, 35))
                            got.push_back(r.id);
                        const auto from = expected.begin() + std::min(offset, n);
                        const std::vector<int64_t> want(
                            from, from + std::min<int64_t>(35, n - std::min(offset, n)));
                        ASSERT_EQ(got, want) << "order " << kind << (descending ? " DESC" : " ASC")
                                             << " since '" << since << "' offset " << offset;
                    }
                }
            }
        }
    }

    const int64_t spacing;
    TempDir dir;
    ServiceStore store;
    std::vector<int64_t> devices;
    std::mt19937 random{7};
    std::time_t now = localMoment(2026, 3, 10, 12);
};

class ActivityLogTest : public LogFixture, public testing::Test
{
protected:
    ActivityLogTest() : LogFixture(4) {}
};

// Checkpoints every entry, every few entries (so a few hundred entries exercise every path
// of the position index), and the spacing the service uses.
class LogWindows : public LogFixture, public testing::TestWithParam<int64_t>
{
protected:
    LogWindows() : LogFixture(GetParam()) {}
};

INSTANTIATE_TEST_SUITE_P(Spacing, LogWindows, testing::Values(1, 4, 1024));

TEST_P(LogWindows, FollowEveryKindOfChange)
{
    store.addLogRecords(randomEntries(400));
    expectWindowsMatchReference();

    // One entry at a time, each landing somewhere in every order: the built indexes follow.
    for (int i = 0; i < 60; ++i)
        store.addLogRecord(randomEntry());
    expectWindowsMatchReference();

    // The descriptions the log shows follow the device.
    ASSERT_TRUE(store.setUserDescription(devices[1], "archive"));
    DeviceRecord renamed = *store.device(devices[2]);
    renamed.description = "Aardvark";
    ASSERT_TRUE(store.updateDevice(renamed));
    expectWindowsMatchReference();

    // Pruning by age removes the oldest few entries.
    store.setSetting("prune_type", {3, "1"});
    store.setSetting("prune_value", {3, "9"});
    now = localMoment(2026, 3, 10, 10) + 30 * 60;
    store.addLogRecord(randomEntry());
    expectWindowsMatchReference();
    // And some 300 of them, more than one step takes.
    const int64_t beforePrune = store.logCount(LogFilter());
    store.setSetting("prune_type", {3, "2"});
    store.setSetting("prune_value", {3, "6"}); // days
    store.addLogRecord(randomEntry());
    ASSERT_LT(store.logCount(LogFilter()), beforePrune - 256);
    expectWindowsMatchReference();

    // Another connection writes (the companion command): the first one notices.
    {
        ServiceStore other(dir.file("service.db"), spacing);
        for (int i = 0; i < 30; ++i)
            other.addLogRecord(randomEntry());
    }
    expectWindowsMatchReference();

    // Removing a device keeps its entries.
    const int64_t before = store.logCount(LogFilter());
    ASSERT_TRUE(store.deleteDevice(devices[0]));
    EXPECT_EQ(store.logCount(LogFilter()), before);
    expectWindowsMatchReference();

    store.clearLog();
    EXPECT_EQ(store.logCount(LogFilter()), 0);
    EXPECT_TRUE(store.logWindow(LogFilter(), 0, 35).empty());
}

// Every order warmed in the background, with no request asking: the windows it gives are
// those of the log, also after changes made while it warms, by another process, and after
// a clear.
TEST_P(LogWindows, WarmUpFollowsTheLog)
{
    store.startWarming();
    store.addLogRecords(randomEntries(400));
    ASSERT_TRUE(store.waitUntilWarm(10000));
    expectWindowsMatchReference();

    const std::vector<LogRecord> more = randomEntries(60);
    std::thread writer([&] {
        for (const LogRecord &entry : more)
            store.addLogRecord(entry);
    });
    writer.join();
    ASSERT_TRUE(store.waitUntilWarm(10000));
    expectWindowsMatchReference();

    {
        ServiceStore other(dir.file("service.db"), spacing);
        for (int i = 0; i < 30; ++i)
            other.addLogRecord(randomEntry());
    }
    store.fileTracing(); // any request notices the other writer
    ASSERT_TRUE(store.waitUntilWarm(10000));
    expectWindowsMatchReference();

    store.clearLog();
    for (int i = 0; i < 50; ++i)
        store.addLogRecord(randomEntry());
    ASSERT_TRUE(store.waitUntilWarm(10000));
    expectWindowsMatchReference();
    store.stopWarming();
}

// The recent times reach back from the clock: when it moves on (or back), ranges are
// counted from a new horizon, and those reaching before it are still answered.
TEST_P(LogWindows, TimeRangesFollowTheClock)
{
    store.addLogRecords(randomEntries(300));
    expectWindowsMatchReference();

    // Two months on: the entries so far lie before the horizon; new ones after it.
    now = localMoment(2026, 5, 10, 12);
    for (int i = 0; i < 40; ++i) {
        LogRecord entry = randomEntry();
        entry.eventTime = "2026-05-0" + std::to_string(1 + i % 9) + " 08:00:00";
        store.addLogRecord(entry);
    }
    const std::vector<std::string> ranges = {"", "2026-03-03 11:00:00", "2026-04-10 12:00:00",
                                             "2026-05-05 00:00:00"};
    expectWindowsMatchReference(ranges);

    // And back again.
    now = localMoment(2026, 3, 10, 12);
    store.addLogRecord(randomEntry());
    expectWindowsMatchReference(ranges);
}

TEST_F(ActivityLogTest, AnEventTimeOfAnotherFormStillCounts)
{
    store.addLogRecords(randomEntries(100));
    // Not a time the service writes, but one a text comparison puts in the ranges.
    LogRecord odd = randomEntry();
    odd.eventTime = "2026-03-04 10:00";
    store.addLogRecord(odd);
    expectWindowsMatchReference();
}

// The ids of the entries in the log now.
std::set<int64_t> liveIds(const std::string &dbPath)
{
    std::set<int64_t> live;
    for (const LogRecord &r : allRecords(dbPath))
        live.insert(r.id);
    return live;
}

// Those of ids still in live, in their order.
std::vector<int64_t> stillLive(std::vector<int64_t> ids, const std::set<int64_t> &live)
{
    ids.erase(std::remove_if(ids.begin(), ids.end(), [&](int64_t id) { return !live.count(id); }),
              ids.end());
    return ids;
}

// An export reads the entries that matched when it began, once each and in the order they
// had then, while entries arrive, descriptions change (which moves entries in some orders)
// and old ones are pruned: those a prune removed before their window was read are left out,
// the positions of the others stay; a clear ends it.
TEST_F(ActivityLogTest, ExportsKeepWhatMatchedAtTheirStart)
{
    store.setSetting("prune_type", {3, "2"});
    store.setSetting("prune_value", {3, "8"}); // days
    const std::pair<LogOrder::Kind, bool> orders[] = {
        {LogOrder::Time, true},    {LogOrder::Time, false},           {LogOrder::Description, true},
        {LogOrder::Vendor, false}, {LogOrder::UserDescription, true}, {LogOrder::FileName, false}};
    for (const char *since : {"", "2026-03-03 00:00:00"}) {
        for (const auto &[kind, descending] : orders) {
            store.clearLog();
            now = localMoment(2026, 3, 10, 12);
            store.addLogRecords(randomEntries(300));

            LogFilter filter;
            if (*since)
                filter.since = std::string(since);
            filter.order = kind;
            filter.descending = descending;
            const std::vector<int64_t> expected =
                referenceOrder(allRecords(dir.file("service.db")), filter);
            int64_t count = -1;
            const int64_t id = store.openLogExport(filter, &count);
            ASSERT_EQ(count, static_cast<int64_t>(expected.size()));
            const auto want = [&](int64_t first) {
                const auto from = expected.begin() + std::min<int64_t>(first, count);
                return stillLive(std::vector<int64_t>(
                                     from, expected.begin() + std::min<int64_t>(first + 35, count)),
                                 liveIds(dir.file("service.db")));
            };
            const auto slice = [&](int64_t first) {
                std::vector<int64_t> ids;
                for (const LogRecord &r : store.logExportWindow(id, first, 35))
                    ids.push_back(r.id);
                return ids;
            };

            for (int64_t first = 0; first < count; first += 35) {
                ASSERT_EQ(slice(first), want(first))
                    << "order " << kind << (descending ? " DESC" : " ASC") << " since '" << since
                    << "' at " << first;
                // Meanwhile: a new entry, which prunes those past eight days as the clock
                // moves on, and a device named anew.
                now += 6 * 3600;
                LogRecord entry = randomEntry();
                entry.eventTime.clear();
                store.addLogRecord(entry);
                ASSERT_TRUE(store.setUserDescription(devices[first / 35 % devices.size()],
                                                     "desk " + std::to_string(first)));
            }
            // Both happened while it ran: some of its entries are gone, new ones are there.
            const std::set<int64_t> live = liveIds(dir.file("service.db"));
            EXPECT_TRUE(std::any_of(expected.begin(), expected.end(),
                                    [&](int64_t each) { return !live.count(each); }));
            EXPECT_GT(*live.rbegin(), *std::max_element(expected.begin(), expected.end()));

            // The last window again, one from the middle, and beyond the end.
            const int64_t last = (count - 1) / 35 * 35;
            EXPECT_EQ(slice(last), want(last));
            EXPECT_EQ(slice(count / 2), want(count / 2));
            EXPECT_EQ(slice(count / 2 + 35), want(count / 2 + 35));
            EXPECT_TRUE(slice(count).empty());
            EXPECT_TRUE(store.closeLogExport(id));
            EXPECT_THROW(store.logExportWindow(id, 0, 35), StoreError);
        }
    }
}

TEST_F(ActivityLogTest, AClearEndsTheExportsBegunBeforeIt)
{
    for (int i = 0; i < 50; ++i)
        store.addLogRecord(randomEntry());
    int64_t count = 0;
    const int64_t before = store.openLogExport(LogFilter(), &count);
    EXPECT_EQ(count, 50);
    EXPECT_EQ(store.logExportWindow(before, 0, 35).size(), 35u);
    const int64_t newest = store.logWindow(LogFilter(), 0, 1).front().id;
    store.clearLog();
    // A cleared log does not give its ids out again: an id names one entry for good.
    EXPECT_GT(store.addLogRecord(randomEntry()), newest);
    const int64_t after = store.openLogExport(LogFilter(), &count);
    EXPECT_EQ(count, 1);
    EXPECT_THROW(store.logExportWindow(before, 35, 35), StoreError);
    EXPECT_EQ(store.logExportWindow(after, 0, 35).size(), 1u);
    EXPECT_FALSE(store.closeLogExport(before)); // already gone with the clear
    EXPECT_TRUE(store.closeLogExport(after));

    // A few at once; one more is refused until one closes.
    std::vector<int64_t> open;
    for (size_t i = 0; i < ServiceStore::MaxLogExports; ++i)
        open.push_back(store.openLogExport(LogFilter(), &count));
    EXPECT_THROW(store.openLogExport(LogFilter(), &count), StoreError);
    EXPECT_TRUE(store.closeLogExport(open.back()));
    EXPECT_NO_THROW(store.openLogExport(LogFilter(), &count));
}

std::string logEntryFile(int i)
{
    return "/media/stick/docs/" + std::to_string(i) + std::string(200, 'f');
}

// A device and count entries of file writes in one change; the entry they were made from.
LogRecord addFileEntries(ServiceStore &store, int count)
{
    DeviceRecord device;
    device.vendorName = "SanDisk";
    LogRecord entry;
    entry.deviceId = store.addDevice(device);
    entry.eventType = 6;
    std::vector<LogRecord> entries;
    for (int i = 0; i < count; ++i) {
        entry.fileName = logEntryFile(i);
        entries.push_back(entry);
    }
    store.addLogRecords(entries);
    return entry;
}

int64_t fileSize(const std::string &path)
{
    struct stat st = {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
}

// Records keep arriving one commit at a time (as devices plugged add them) while exports
// overlap, one opened after the other, each read a window now and then: none of them holds
// the database back, so the -wal stays within SQLite's checkpoint size plus a commit, far
// below 64 MiB, and each export reads exactly what matched when it began. A commit larger
// than that still grows the file; once the log starts over, it is cut back to the limit.
TEST(LogExportLimits, OverlappingExportsHoldTheWriteAheadLogBackNot)
{
    TempDir dir;
    const std::string path = dir.file("service.db");
    ServiceStore::Options options;
    options.walSizeLimit = 128 * 1024;
    ServiceStore store(path, options);
    LogRecord entry = addFileEntries(store, 3000);

    struct Export
    {
        int64_t id = 0;
        std::vector<int64_t> expected;
        std::vector<int64_t> got;
    };
    std::vector<Export> open;
    int finished = 0;
    int64_t largestWal = 0;
    int64_t largestCommit = 0;
    // Some 3,000 commits of a few dozen KiB each: well over 64 MiB written to the -wal.
    for (int i = 0; i < 3000; ++i) {
        if (i % 500 == 0) {
            Export next;
            next.expected = referenceOrder(allRecords(path), LogFilter());
            int64_t count = 0;
            next.id = store.openLogExport(LogFilter(), &count);
            ASSERT_EQ(count, static_cast<int64_t>(next.expected.size()));
            open.push_back(std::move(next));
        }
        if (i % 10 == 0) {
            for (auto each = open.begin(); each != open.end();) {
                const int64_t first = static_cast<int64_t>(each->got.size());
                for (const LogRecord &r : store.logExportWindow(each->id, first, 35))
                    each->got.push_back(r.id);
                if (each->got.size() < each->expected.size()) {
                    ++each;
                    continue;
                }
                EXPECT_EQ(each->got, each->expected);
                EXPECT_TRUE(store.closeLogExport(each->id));
                each = open.erase(each);
                ++finished;
            }
        }
        const int64_t before = fileSize(path + "-wal");
        entry.fileName = logEntryFile(i);
        store.addLogRecord(entry);
        const int64_t after = fileSize(path + "-wal");
        largestCommit = std::max(largestCommit, after - before);
        largestWal = std::max(largestWal, after);
    }
    EXPECT_GE(finished, 3);
    EXPECT_GE(open.size(), 2u); // still overlapping at the end
    EXPECT_LT(largestWal, 64 * 1024 * 1024 + largestCommit);
    EXPECT_LT(largestWal, 8 * 1024 * 1024) << "the -wal grew to " << largestWal;

    // One large commit grows the file past its limit; it is cut back once the log starts over
    // after a checkpoint (at 1000 frames, some 4 MB of commits).
    std::vector<LogRecord> many(3000, entry);
    store.addLogRecords(many);
    const int64_t grown = fileSize(path + "-wal");
    ASSERT_GT(grown, options.walSizeLimit);
    bool shrank = false;
    for (int i = 0; i < 1000 && !shrank; ++i) {
        store.addLogRecord(entry);
        shrank = fileSize(path + "-wal") <= options.walSizeLimit;
    }
    EXPECT_TRUE(shrank) << "-wal " << fileSize(path + "-wal") << " after growing to " << grown;
}

// A clear is one small change, whatever the size of the log: the -wal grows by a small part
// of what the log took (it used to grow by all of it, which held the service for seconds
// with a large log). The cleared entries leave the table in small steps afterwards; when a
// stop cut them short, the service takes them up again at its start (the companion
// command, which did not begin that clear, leaves them).
TEST(LogExportLimits, AClearWritesLittleToTheWriteAheadLog)
{
    TempDir dir;
    const std::string path = dir.file("service.db");
    {
        ServiceStore store(path);
        addFileEntries(store, 5000);
    }
    const auto rows = [&path] {
        SqliteDatabase db(path);
        auto &count = db.statement("SELECT count(*) FROM dl");
        count.step();
        const int64_t n = count.int64(0);
        count.reset();
        return n;
    };
    {
        SqliteDatabase db(path);
        db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
        ASSERT_EQ(fileSize(path + "-wal"), 0);
        const int64_t log = fileSize(path);
        ActivityLog activity(db);
        SqliteDatabase::Transaction transaction(db);
        activity.beginChange();
        activity.clear();
        transaction.commit();
        activity.endChange(true);
        EXPECT_LT(fileSize(path + "-wal"), log / 10) << "of a database of " << log;
    }
    int64_t id = 0;
    {
        ServiceStore command(path);
        EXPECT_EQ(command.logCount(LogFilter()), 0);
        EXPECT_TRUE(command.logWindow(LogFilter(), 0, 35).empty());
        LogRecord entry;
        entry.deviceId = command.devices().front().id;
        entry.eventType = 1;
        id = command.addLogRecord(entry);
        EXPECT_EQ(rows(), 5001);
    }
    ServiceStore::Options options;
    options.pruneInBackground = true;
    ServiceStore store(path, options);
    ASSERT_EQ(store.logWindow(LogFilter(), 0, 35).size(), 1u);
    EXPECT_EQ(store.logWindow(LogFilter(), 0, 35).front().id, id);
    // Nothing added meanwhile: the removal goes on from the start.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (rows() != 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(rows(), 1);
    ASSERT_EQ(store.logWindow(LogFilter(), 0, 35).size(), 1u);
}

// In the service the cleared entries leave the table on a thread of the store's own: until
// they are gone, the log shows only what was added since, in every order and time range;
// then the orders are warmed again over what is left.
class ClearingLog : public LogFixture, public testing::Test
{
protected:
    ClearingLog() : LogFixture(4, true) {}
};

TEST_F(ClearingLog, ShowsWhatCameSinceWhileTheClearedEntriesGo)
{
    store.startWarming();
    store.addLogRecords(randomEntries(20000));
    // The clear hides by id: every entry up to the highest id given goes, whatever its time.
    const int64_t newest = [&] {
        SqliteDatabase db(dir.file("service.db"));
        auto &highest = db.statement("SELECT max(id) FROM dl");
        highest.step();
        const int64_t id = highest.int64(0);
        highest.reset();
        return id;
    }();
    store.clearLog();
    EXPECT_EQ(store.logCount(LogFilter()), 0);
    for (int i = 0; i < 60; ++i)
        store.addLogRecord(randomEntry());
    expectWindowsMatchReference({"", "2026-03-03 11:00:00"}, newest);

    ASSERT_TRUE(store.waitUntilWarm(120000));
    for (const LogRecord &r : allRecords(dir.file("service.db")))
        ASSERT_GT(r.id, newest);
    expectWindowsMatchReference();
    store.stopWarming();
}

// An export of 100,000 entries read window by window, as the logs page reads it, while
// entries keep arriving one commit at a time and its reader pauses half-way for longer than
// an export used to be given (30 s): it reads exactly the entries that matched when it
// began, in their order. Left for the idle limit, it is closed.
TEST(LogExportLimits, ALongExportStaysExactWhileTheLogIsWrittenAndItsReaderPauses)
{
    TempDir dir;
    const std::string path = dir.file("service.db");
    auto clock =
        std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now());
    ServiceStore::Options options;
    options.steadyClock = [clock] { return *clock; };
    ServiceStore store(path, options);
    std::vector<int64_t> devices;
    for (const char *name : {"SanDisk", "LaCie", "Kingston"}) {
        DeviceRecord device;
        device.vendorName = name;
        device.description = std::string("stick of ") + name;
        devices.push_back(store.addDevice(device));
    }
    const std::time_t start = std::time(nullptr) - 100000 * 30;
    for (int done = 0; done < 100000;) {
        std::vector<LogRecord> batch;
        for (; done < 100000 && batch.size() < 10000; ++done) {
            LogRecord entry;
            entry.deviceId = devices[static_cast<size_t>(done) % devices.size()];
            entry.eventType = 1 + done % 9;
            entry.eventTime = store.localTime(start + done * 30);
            entry.userName = done % 2 ? "alice" : "bob";
            batch.push_back(entry);
        }
        store.addLogRecords(batch);
    }

    struct Case
    {
        LogFilter filter;
        int64_t atLeast;
    };
    LogFilter all;
    LogFilter lastWeek;
    lastWeek.since = store.localTime(std::time(nullptr) - 7 * 86400);
    lastWeek.order = LogOrder::Description;
    lastWeek.descending = true;
    for (const Case &c : {Case{all, 100000}, Case{lastWeek, 20000}}) {
        const std::vector<int64_t> expected = referenceOrder(allRecords(path), c.filter);
        int64_t count = 0;
        const int64_t id = store.openLogExport(c.filter, &count);
        ASSERT_EQ(count, static_cast<int64_t>(expected.size()));
        ASSERT_GE(count, c.atLeast);

        std::vector<int64_t> got;
        for (int64_t first = 0; first < count; first += 500) {
            for (const LogRecord &r : store.logExportWindow(id, first, 500))
                got.push_back(r.id);
            for (int i = 0; i < 10; ++i) {
                LogRecord entry;
                entry.deviceId = devices[static_cast<size_t>(i) % devices.size()];
                entry.eventType = 1;
                store.addLogRecord(entry);
            }
            if (first == count / 1000 * 500) {
                // The reader pauses; meanwhile another export comes and goes, which is when
                // idle ones are closed.
                *clock += std::chrono::seconds(31);
                int64_t other = 0;
                EXPECT_TRUE(store.closeLogExport(store.openLogExport(LogFilter(), &other)));
            }
        }
        EXPECT_EQ(got, expected);

        *clock += options.logExportIdleLimit;
        int64_t other = 0;
        EXPECT_TRUE(store.closeLogExport(store.openLogExport(LogFilter(), &other)));
        EXPECT_THROW(store.logExportWindow(id, 0, 500), StoreError);
    }
}

// An export's id is drawn at random: a service started again refuses one from before, which
// a new export there never gets.
TEST(LogExportIds, AnIdFromBeforeARestartIsRefused)
{
    TempDir dir;
    const std::string path = dir.file("service.db");
    int64_t count = 0;
    std::vector<int64_t> before;
    {
        ServiceStore store(path);
        DeviceRecord device;
        LogRecord entry;
        entry.deviceId = store.addDevice(device);
        entry.eventType = 1;
        store.addLogRecords(std::vector<LogRecord>(10, entry));
        before.push_back(store.openLogExport(LogFilter(), &count));
        before.push_back(store.openLogExport(LogFilter(), &count));
        EXPECT_EQ(store.logExportWindow(before.front(), 0, 35).size(), 10u);
    }
    ServiceStore again(path);
    const int64_t id = again.openLogExport(LogFilter(), &count);
    EXPECT_EQ(count, 10);
    for (const int64_t old : before) {
        EXPECT_NE(id, old);
        EXPECT_THROW(again.logExportWindow(old, 0, 35), StoreError) << old;
        EXPECT_FALSE(again.closeLogExport(old));
    }
    EXPECT_EQ(again.logExportWindow(id, 0, 35).size(), 10u);
}

TEST_F(ActivityLogTest, PruneByAgeKeepsTheLastDays)
{
    for (int day = 1; day <= 9; ++day) {
        LogRecord entry = randomEntry();
        entry.eventTime = "2026-03-0" + std::to_string(day) + " 12:00:00";
        store.addLogRecord(entry);
    }
    store.setSetting("prune_type", {3, "2"});
    store.setSetting("prune_value", {3, "3"});
    LogRecord current = randomEntry();
    current.eventTime.clear(); // now: 2026-03-10 12:00:00
    store.addLogRecord(current);

    LogFilter oldestFirst;
    oldestFirst.descending = false;
    const std::vector<LogRecord> kept = store.logWindow(oldestFirst, 0, 35);
    ASSERT_EQ(kept.size(), 4u);
    EXPECT_EQ(kept.front().eventTime, "2026-03-07 12:00:00");
    EXPECT_EQ(kept.back().eventTime, "2026-03-10 12:00:00");
}

TEST_F(ActivityLogTest, PruneBySizeDropsTheOldest)
{
    store.setSetting("prune_type", {3, "1"});
    store.setSetting("prune_value", {3, "1"}); // megabytes
    std::vector<int64_t> ids;
    for (int i = 0; i < 15; ++i) {
        LogRecord entry = randomEntry();
        entry.eventTime = "2026-03-01 10:00:" + std::string(i < 10 ? "0" : "") + std::to_string(i);
        entry.fileName = std::string(100 * 1024, 'f'); // about 100 KB per entry
        ids.push_back(store.addLogRecord(entry));
    }
    LogFilter oldestFirst;
    oldestFirst.descending = false;
    std::vector<int64_t> kept;
    for (const LogRecord &r : store.logWindow(oldestFirst, 0, 35))
        kept.push_back(r.id);
    EXPECT_EQ(kept, std::vector<int64_t>(ids.end() - 10, ids.end()));
}

TEST_F(ActivityLogTest, PruneDisabledOrZeroKeepsEverything)
{
    for (const auto &[type, value] :
         {std::pair<const char *, const char *>{"0", "1"}, {"2", "0"}, {"1", "0"}}) {
        store.setSetting("prune_type", {3, type});
        store.setSetting("prune_value", {3, value});
        LogRecord old = randomEntry();
        old.eventTime = "2001-01-01 00:00:00";
        store.addLogRecord(old);
    }
    EXPECT_EQ(store.logCount(LogFilter()), 3);
}

TEST_F(ActivityLogTest, FailedBatchAddsNothing)
{
    store.addLogRecord(randomEntry());
    const std::string before = ServiceTestUtil::dumpDatabase(dir.file("service.db"));
    LogRecord orphan = randomEntry();
    orphan.deviceId = 999;
    EXPECT_THROW(store.addLogRecords({randomEntry(), randomEntry(), orphan}), StoreError);
    EXPECT_EQ(ServiceTestUtil::dumpDatabase(dir.file("service.db")), before);
    EXPECT_EQ(store.logCount(LogFilter()), 1);
    EXPECT_EQ(store.logWindow(LogFilter(), 0, 35).size(), 1u);
}

TEST_F(ActivityLogTest, ReadersSeeWholeBatchesOnly)
{
    const int batchSize = 3000;
    const std::vector<LogRecord> batch = randomEntries(batchSize);

    std::atomic<bool> done{false};
    std::set<int64_t> seen;
    // Opened before the writes start: opening takes the write lock for a moment, which a
    // loaded machine might not get between the batches.
    ServiceStore other(dir.file("service.db"));
    std::thread reader([&] {
        while (!done)
            seen.insert(other.logCount(LogFilter()));
        seen.insert(other.logCount(LogFilter()));
    });
    for (int i = 0; i < 3; ++i)
        store.addLogRecords(batch);
    done = true;
    reader.join();
    for (const int64_t count : seen)
        EXPECT_EQ(count % batchSize, 0) << count;
    EXPECT_TRUE(seen.count(3 * batchSize));
}

TEST(LogQueryTest, AcceptsExactlyTheApplicationsTexts)
{
    // Column 9 ("File Type") sorts by the file name as column 8 does.
    const std::vector<std::pair<std::string, LogOrder::Kind>> texts = {
        {"dl.event_time", LogOrder::Time},
        {"d.description, dl.product_name, dl.vendor_name", LogOrder::Description},
        {"d.user_description", LogOrder::UserDescription},
        {"dl.vendor_name, dl.vendor_id", LogOrder::Vendor},
        {"dl.product_name, dl.product_id", LogOrder::Product},
        {"dl.serial_number", LogOrder::Serial},
        {"dl.user_name", LogOrder::UserName},
        {"dl.event_type", LogOrder::EventType},
        {"dl.file_name", LogOrder::FileName}};
    for (const auto &[list, kind] : texts) {
        for (const char *direction : {"ASC", "DESC"}) {
            // Built as the logs table model builds it.
            std::string text;
            size_t from = 0;
            for (size_t comma; (comma = list.find(", ", from)) != std::string::npos;
                 from = comma + 2)
                text += list.substr(from, comma - from) + " " + direction + ", ";
            text += list.substr(from) + " " + direction;
            LogFilter filter;
            ASSERT_TRUE(LogQuery::parseOrder(text, &filter)) << text;
            EXPECT_EQ(filter.order, kind);
            EXPECT_EQ(filter.descending, std::string(direction) == "DESC");
        }
    }
    LogFilter filter;
    EXPECT_TRUE(LogQuery::parseWhere("dl.event_time >= '2026-02-28 23:59:59'", &filter));
    EXPECT_EQ(filter.since.value(), "2026-02-28 23:59:59");
    for (const char *bad :
         {"dl.event_time >= '2026-02-28 24:00:00'", "dl.event_time >= '2026-02-28T23:59:59'",
          "dl.event_time > '2026-02-28 23:59:59'", " dl.event_time >= '2026-02-28 23:59:59'",
          "dl.event_time >= '2026-02-28 23:59:5'"})
        EXPECT_FALSE(LogQuery::parseWhere(bad, &filter)) << bad;
}

} // namespace
