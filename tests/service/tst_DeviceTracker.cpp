// The device tracker's log when the kernel's records and its enumeration disagree: what an
// alignment finds is logged, pushed and mailed as its records would have been, at the moment
// of the alignment, and a record that comes after the alignment that told its change adds
// nothing.
#include "AlertMailer.h"
#include "DeviceTracker.h"
#include "EventJournal.h"
#include "ServiceStore.h"
#include "ServiceTestUtil.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <mutex>

namespace {

// A denied stick, each of its media named alike (the whole one and a partition).
const DeviceEvent Stick = *DeviceEvent::fromDataString(
    "1\t1d50\t6a2b\tQX7700A1\tKorvane\tFlashKey 8\t0", DeviceEvent::Attached);

DeviceEvent record(DeviceEvent::Kind kind)
{
    DeviceEvent event = Stick;
    event.kind = kind;
    return event;
}

const DeviceEvent Attach = record(DeviceEvent::Attached);
const DeviceEvent Detach = record(DeviceEvent::Detached);

// One step of what the listener hands on.
struct Step
{
    enum What
    {
        Start,
        Handle,
        LineUp
    } what;
    std::vector<DeviceEvent> attached; // the enumeration (Start, LineUp)
    std::vector<DeviceEvent> records;  // pending (Start, LineUp) or the one handled (Handle)
};

Step start(std::vector<DeviceEvent> attached, std::vector<DeviceEvent> pending = {})
{
    return {Step::Start, std::move(attached), std::move(pending)};
}
Step handle(const DeviceEvent &event)
{
    return {Step::Handle, {}, {event}};
}
Step lineUp(std::vector<DeviceEvent> attached, std::vector<DeviceEvent> pending = {})
{
    return {Step::LineUp, std::move(attached), std::move(pending)};
}

struct TrackerCase
{
    const char *name;
    std::vector<Step> steps;
    std::vector<int64_t> log; // event types, oldest first
    std::vector<std::string> pushes;
    size_t mails;
};

std::ostream &operator<<(std::ostream &out, const TrackerCase &c)
{
    return out << c.name;
}

class Alignments : public testing::TestWithParam<TrackerCase>
{
protected:
    ServiceTestUtil::TempDir dir;
    ServiceStore store{dir.file("service.db")};
};

TEST_P(Alignments, TellWhatTheRecordsDidNotAndNothingTwice)
{
    store.setSetting("Notifications/Enabled", {3, "1"});
    store.setSetting("Notifications/To", {10, "admin@example.org"});
    AlertMailer mailer(store, [](const std::string &) {});
    std::mutex mutex;
    std::vector<std::string> pushes;
    std::vector<AlertMail> mails;
    mailer.setSender([&](const AlertMail &mail, int) {
        std::lock_guard<std::mutex> lock(mutex);
        mails.push_back(mail);
        return std::string();
    });
    DeviceTracker tracker(
        store,
        [&](const std::string &message) {
            std::lock_guard<std::mutex> lock(mutex);
            pushes.push_back(message);
        },
        [](const std::string &) { return uint64_t(0); }, &mailer);
    tracker.setKernelLines({"1\t0\t0\t\t0\t0\t\t1"});
    const std::time_t alignedAt = 1700000000; // 2023-11-14 22:13:20 UTC
    tracker.setClock([&] { return alignedAt; });

    for (const Step &step : GetParam().steps) {
        switch (step.what) {
        case Step::Start:
            tracker.start(step.attached, step.records);
            break;
        case Step::Handle:
            tracker.take({step.records.at(0)}, nullptr, true);
            break;
        case Step::LineUp:
            tracker.lineUp(step.attached, step.records);
            break;
        }
    }
    // The records are written by the tracker's own thread.
    ASSERT_TRUE(tracker.waitUntilWritten(30000));
    LogFilter oldestFirst;
    oldestFirst.descending = false;
    std::vector<int64_t> log;
    for (const LogRecord &entry : store.logWindow(oldestFirst, 0, 100)) {
        log.push_back(entry.eventType);
        EXPECT_EQ(entry.deviceRight, 0) << "the right in force";
    }
    EXPECT_EQ(log, GetParam().log);
    ASSERT_TRUE(mailer.waitUntilSent(30000));
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(pushes, GetParam().pushes);
    EXPECT_EQ(mails.size(), GetParam().mails);
    if (!GetParam().log.empty() && GetParam().log.front() == 1) {
        EXPECT_EQ(store.devices().at(0).lastConnected, "2023-11-14 22:13:20");
    }
}

const std::string In = "kvt_device_changed:1:0";
const std::string Out = "kvt_device_changed:0:0";

INSTANTIATE_TEST_SUITE_P(
    Tracker, Alignments,
    testing::Values(
        // Its attach record was dropped: found there; the record that comes after all only
        // counts a medium, and so does a second medium's.
        TrackerCase{"foundThereThenALateAttach",
                    {lineUp({Stick}), handle(Attach), lineUp({Stick}), handle(Detach),
                     handle(Detach), lineUp({})},
                    {1, 2},
                    {In, Out},
                    1},
        TrackerCase{"twoMediaFoundThereAndGone",
                    {lineUp({Stick, Stick}), lineUp({Stick}), lineUp({})},
                    {1, 2},
                    {In, Out},
                    1},
        // Its detach record was dropped: found gone; a late detach adds nothing.
        TrackerCase{
            "foundGone", {handle(Attach), lineUp({}), handle(Detach)}, {1, 2}, {In, Out}, 1},
        // The attach was dropped and the detach is pending: it connected before it went.
        TrackerCase{"attachDroppedDetachPending",
                    {lineUp({}, {Detach}), handle(Detach), lineUp({})},
                    {1, 2},
                    {In, Out},
                    1},
        // The detach was dropped and a new attach is pending: it went and came back.
        TrackerCase{"detachDroppedAttachPending",
                    {handle(Attach), lineUp({Stick}, {Attach}), handle(Attach), lineUp({Stick})},
                    {1, 2, 1},
                    {In, Out, In},
                    2},
        // Plugged while the service started: its record is handled once, after the start.
        TrackerCase{"attachedWhileStarting",
                    {start({Stick}, {Attach}), handle(Attach), lineUp({Stick})},
                    {1},
                    {In},
                    1},
        // There before the service: no entry, and an unplug is told.
        TrackerCase{"thereBeforeTheService",
                    {start({Stick}), lineUp({Stick}), handle(Detach)},
                    {2},
                    {Out},
                    0}));

// The events kept at a stop come back from their file as they were kept: lines cut short
// (without their right), odd bytes in a serial, in order; a file that is not ours is refused
// whole, and keeping none removes the file.
TEST(KeptEvents, ComeBackAsTheyWereKept)
{
    ServiceTestUtil::TempDir dir;
    const EventJournal journal(dir.file("service.db.kept-events"));
    std::vector<DeviceTracker::Kept> none;
    std::string error;
    ASSERT_TRUE(journal.load(&none, &error)) << error;
    EXPECT_TRUE(none.empty());

    const DeviceEvent cut = *DeviceEvent::fromDataString("1\t1d50\t6a2b\tQX7700A1\tKorvane",
                                                         DeviceEvent::Detached, true);
    const DeviceEvent odd = *DeviceEvent::fromDataString(
        std::string("1\t0\tffffffff\tS\n\xc3\xa9 \x01\tV\tP\t0", 24), DeviceEvent::Attached);
    const std::vector<DeviceTracker::Kept> kept = {{Attach, 1, 0, 8388608, 1700000000},
                                                   {cut, 2, -1, 0, 1700000001},
                                                   {odd, 0, -1, 0, 1700000002}};
    ASSERT_TRUE(journal.save(kept, &error)) << error;
    std::vector<DeviceTracker::Kept> loaded;
    ASSERT_TRUE(journal.load(&loaded, &error)) << error;
    ASSERT_EQ(loaded.size(), kept.size());
    for (size_t i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(loaded[i].event.dataString, kept[i].event.dataString) << i;
        EXPECT_EQ(loaded[i].event.kind, kept[i].event.kind) << i;
        EXPECT_EQ(loaded[i].event.right, kept[i].event.right) << i;
        EXPECT_EQ(loaded[i].event.serialNumber, kept[i].event.serialNumber) << i;
        EXPECT_EQ(loaded[i].logType, kept[i].logType) << i;
        EXPECT_EQ(loaded[i].logRight, kept[i].logRight) << i;
        EXPECT_EQ(loaded[i].capacity, kept[i].capacity) << i;
        EXPECT_EQ(loaded[i].seen, kept[i].seen) << i;
    }

    std::ofstream(journal.path(), std::ios::app) << "1 0 0 1700000003 1 0 zz\n";
    EXPECT_FALSE(journal.load(&loaded, &error));
    EXPECT_NE(error.find("line 5 is not a kept device event"), std::string::npos) << error;

    ASSERT_TRUE(journal.save({}, &error)) << error;
    EXPECT_NE(access(journal.path().c_str(), F_OK), 0);
}

} // namespace
