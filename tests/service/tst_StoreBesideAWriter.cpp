// The store while another process writes the database: a change waits for it without
// holding the store, so reads go on meanwhile, and it is made once the other writer lets go
// within SQLite's wait; past that wait it fails as SQLite's own busy wait would.
#include "ServiceStore.h"
#include "ServiceTestUtil.h"
#include "SqliteDatabase.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace {

class StoreBesideAWriter : public testing::Test
{
protected:
    ServiceTestUtil::TempDir dir;
    ServiceStore store{dir.file("service.db")};
};

TEST_F(StoreBesideAWriter, ReadsAreAnsweredWhileAChangeWaits)
{
    store.setRights("1\t0\t0\t\t0\t0\t\t1\n");
    DeviceRecord stick;
    stick.serialNumber = "QX7700A1";
    store.addDevice(stick);

    SqliteDatabase other(dir.file("service.db"));
    other.exec("BEGIN IMMEDIATE");
    std::atomic<bool> changing{false};
    std::future<void> change = std::async(std::launch::async, [&] {
        changing = true;
        store.setSetting("language", {10, "de"});
    });
    while (!changing)
        std::this_thread::yield();
    // Reads, as the applications make them, while the change waits for the other writer;
    // a store that waited holding its connection would answer them only once the change gave
    // up. Enough of them that the change is surely waiting by the last.
    const auto began = std::chrono::steady_clock::now();
    for (int i = 0;
         i < 200 || std::chrono::steady_clock::now() - began < std::chrono::milliseconds(100);
         ++i) {
        ASSERT_EQ(store.rights(), "1\t0\t0\t\t0\t0\t\t1\n");
        ASSERT_EQ(store.devices().size(), 1u);
        ASSERT_EQ(store.logCount(LogFilter()), 0);
        ASSERT_FALSE(store.setting("language"));
    }
    EXPECT_EQ(change.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
        << "the change gave up while the reads were answered";
    other.exec("COMMIT");
    ASSERT_NO_THROW(change.get());
    ASSERT_TRUE(store.setting("language"));
    EXPECT_EQ(store.setting("language")->value, "de");
}

TEST_F(StoreBesideAWriter, AChangeGivesUpAfterTheDatabasesWait)
{
    SqliteDatabase other(dir.file("service.db"));
    other.exec("BEGIN IMMEDIATE");
    try {
        store.setSetting("language", {10, "de"});
        FAIL() << "stored while another writer held the database";
    } catch (const SqliteError &error) {
        EXPECT_TRUE(error.isBusy()) << error.what();
        EXPECT_STREQ(error.what(), "step: database is locked");
    }
    other.exec("ROLLBACK");
    EXPECT_FALSE(store.setting("language"));
}

} // namespace
