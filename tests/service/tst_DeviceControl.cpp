// The service's side of the road, in one process with the kernel it hosts: devices plugged
// through the simulation's control channel reach the device list, the log, the applications
// and the alert mails; rights lists reach the kernel extension and its media, and a refused
// one changes nothing; the kernel's answers at start, and its stop record.
#include "HostedKernelTest.h"
#include "MailSender.h"
#include "RequestHandler.h"
#include "RightsList.h"
#include "SmtpTestServer.h"
#include "SqliteDatabase.h"
#include "TestPeer.h"

#include <DriverCatalogue.h>
#include <IOService.h>
#include <OSDictionary.h>
#include <OSString.h>
#include <SimHardware.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <map>
#include <regex>
#include <thread>

using ServiceTestUtil::contains;
using ServiceTestUtil::uniqueSocketPath;

namespace {
// The gate of a held start.
struct Held
{
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool open = false;
} gHeld;

// Lets the held start go on when it goes, also after an assertion: the kernel's stop waits
// for it.
struct OpenGate
{
    ~OpenGate()
    {
        {
            std::lock_guard<std::mutex> lock(gHeld.mutex);
            gHeld.open = true;
        }
        gHeld.changed.notify_all();
    }
};
} // namespace

// A driver whose start holds the kernel's matching until the test opens the gate.
class HeldDriver : public IOService
{
    KSIM_DECLARE_CLASS(HeldDriver)

    bool start(IOService *provider) override
    {
        std::unique_lock<std::mutex> lock(gHeld.mutex);
        gHeld.entered = true;
        gHeld.changed.notify_all();
        gHeld.changed.wait(lock, [] { return gHeld.open; });
        return IOService::start(provider);
    }
};
KSIM_DEFINE_CLASS(HeldDriver, IOService)

namespace {

const std::string ClassDeny = "1\t0\t0\t\t0\t0\t\t1\n";
const std::string ClassReadOnly = "1\t0\t0\t\t10\t0\t\t1\n";
const std::string ClassAllowed = "1\t0\t0\t\t1\t0\t\t1\n";
const std::string StickAllowed = "1\t1d50\t6a2b\tQX7700A1\t1\t0\t\t1\n";
const std::string StickReadOnly = "1\t1d50\t6a2b\tQX7700A1\t10\t0\t\t1\n";

class DeviceControlTest : public HostedKernelTest
{
protected:
    void SetUp() override
    {
        HostedKernelTest::SetUp();
        for (TestPeer *peer : {&console, &notifier}) {
            peer->setDefaultReply(TestPeer::Reply::closeAtOnce());
            ASSERT_TRUE(peer->start());
        }
    }

    // Alert mails go to the fake sender, or with `mailServer` through the real client to
    // that server.
    void startService(SmtpTestServer *mailServer = nullptr)
    {
        DeviceControl::Options options;
        options.settingsConsolePath = console.path();
        options.notifierPath = notifier.path();
        options.log = [this](const std::string &line) {
            std::lock_guard<std::mutex> lock(mutex);
            logLines.push_back(line);
            logged.notify_all();
        };
        HostedKernelTest::startService(options, [&](DeviceControl &made) {
            if (mailServer) {
                made.mailer().setSender(MailSender(mailServer->port()));
            } else {
                made.mailer().setSender([this](const AlertMail &mail, int) {
                    std::lock_guard<std::mutex> lock(mutex);
                    mails.push_back(mail);
                    logged.notify_all();
                    return std::string();
                });
            }
        });
    }

    std::string run(const std::vector<std::string> &args) { return sim->run(args); }

    std::string plugStick(const std::string &serial = "QX7700A1")
    {
        const std::string tag = run({"plug", "usb-stick", "serial=" + serial, "size=8m"});
        EXPECT_EQ(tag.find("ERROR"), std::string::npos) << tag;
        return tag;
    }

    std::vector<DeviceRecord> devices() { return store.devices(); }

    // Event types of the log, oldest first.
    std::vector<int64_t> logEvents()
    {
        LogFilter oldestFirst;
        oldestFirst.descending = false;
        std::vector<int64_t> events;
        for (const LogRecord &record : store.logWindow(oldestFirst, 0, 100))
            events.push_back(record.eventType);
        return events;
    }

    // The log's event types of each device by serial number, oldest first.
    std::map<std::string, std::vector<int64_t>> logBySerial()
    {
        LogFilter oldestFirst;
        oldestFirst.descending = false;
        std::map<std::string, std::vector<int64_t>> events;
        for (const LogRecord &record : store.logWindow(oldestFirst, 0, 10000))
            events[record.serialNumber].push_back(record.eventType);
        return events;
    }

    // Waits until the service's output has said `part` `times` times.
    bool waitForOutput(const std::string &part, long times = 1)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return logged.wait_for(lock, std::chrono::seconds(60), [&] {
            return std::count_if(logLines.begin(), logLines.end(), [&](const std::string &line) {
                       return contains(line, part);
                   }) >= times;
        });
    }

    // Waits until the fake sender has had `count` mails.
    bool waitForMails(size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return logged.wait_for(lock, std::chrono::seconds(30),
                               [&] { return mails.size() >= count; });
    }

    bool toldInLine()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return std::find_if(logLines.begin(), logLines.end(), [](const std::string &line) {
                   return contains(line, "brought back in line with the kernel");
               }) != logLines.end();
    }

    // What both applications were told, once each has it all.
    std::vector<std::string> pushes(size_t count)
    {
        EXPECT_TRUE(console.waitForRequests(count, 30000));
        EXPECT_TRUE(notifier.waitForRequests(count, 30000));
        EXPECT_EQ(console.requestTexts(), notifier.requestTexts());
        return notifier.requestTexts();
    }

    // Runs `work` while the service cannot write to its database (another thread holds the
    // store), and lets the service go on once the kernel has settled: whatever the kernel
    // reports meanwhile piles up in its event queue.
    void whileHeldUp(const std::function<void()> &work)
    {
        std::promise<void> held;
        std::promise<void> released;
        std::shared_future<void> release = released.get_future().share();
        std::thread holder([&] {
            bool first = true;
            store.forEachDevice([&](const DeviceRecord &) {
                if (first) {
                    first = false;
                    held.set_value();
                    release.wait();
                }
            });
        });
        held.get_future().wait();
        work();
        EXPECT_TRUE(iokitsim::waitIdle());
        released.set_value();
        holder.join();
    }

    // Alerts on, through `server` as the user's mail server, with its login.
    void alertThrough(SmtpTestServer &server)
    {
        ASSERT_TRUE(server.start());
        server.setCredentials("mailer", "p\xc3\xa4sswort");
        enableAlerts(true);
        store.setSetting("Notifications/SmtpServer", {10, "127.0.0.1"});
        store.setSetting("Notifications/SmtpUsername", {10, "mailer"});
    }

    void enableAlerts(bool on)
    {
        store.setSetting("Notifications/Enabled", {3, on ? "1" : "0"});
        store.setSetting("Notifications/From", {10, "guard@example.org"});
        store.setSetting("Notifications/To", {10, "admin@example.org"});
        store.setSetting("Notifications/SmtpAuthRequired", {3, "1"});
        store.setSetting("Notifications/SmtpPassword", {10, "cMOkc3N3b3J0"});
    }

    TestPeer console{uniqueSocketPath("c")};
    TestPeer notifier{uniqueSocketPath("n")};
    std::mutex mutex;
    std::condition_variable logged;
    std::vector<AlertMail> mails;
    std::vector<std::string> logLines;
};

TEST_F(DeviceControlTest, DeniedStickMountsNothingAndIsReportedEverywhere)
{
    enableAlerts(true);
    startService();
    ASSERT_EQ(control->putRights(ClassDeny), "OK");
    const std::string tag = plugStick();

    EXPECT_FALSE(contains(run({"media", tag}), "child of the filter")) << run({"media", tag});
    EXPECT_EQ(run({"volumes", tag}), "(no volume is mounted)");
    EXPECT_EQ(run({"write-test", tag}), "no volume of " + tag + " is mounted: nothing to write to");

    // Every column the applications read, as the kernel named the device.
    const std::vector<DeviceRecord> listed = devices();
    ASSERT_EQ(listed.size(), 1u);
    const std::string line = RequestHandler::deviceLine(listed[0]);
    EXPECT_TRUE(std::regex_match(
        line, std::regex("1\t\t\t\t\t\t\tUSB Storage Device\t\t7504\t27179\tQX7700A1\tKorvane\t"
                         "FlashKey 8\t0\t\t1\t1\t8388608\t\t0\t\t"
                         "20[0-9][0-9]-[01][0-9]-[0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-5][0-9]")))
        << line;
    EXPECT_EQ(logEvents(), std::vector<int64_t>{1});
    EXPECT_EQ(pushes(1), std::vector<std::string>{"kvt_device_changed:1:0"});

    ASSERT_TRUE(control->mailer().waitUntilSent(3000));
    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].to, "admin@example.org");
    EXPECT_EQ(mails[0].from, "guard@example.org");
    EXPECT_TRUE(mails[0].smtpAuthRequired);
    EXPECT_EQ(mails[0].smtpPassword, "p\xc3\xa4sswort");
    EXPECT_TRUE(contains(mails[0].body, "Korvane FlashKey 8")) << mails[0].body;
    EXPECT_TRUE(contains(mails[0].body, "Korvane (1D50)")) << mails[0].body;
    EXPECT_TRUE(contains(mails[0].body, "Serial number: QX7700A1")) << mails[0].body;
    for (const std::string &logged : logLines)
        EXPECT_FALSE(contains(logged, "sswort")) << logged;
}

TEST_F(DeviceControlTest, AlertMailReachesTheMailServer)
{
    SmtpTestServer server;
    ASSERT_NO_FATAL_FAILURE(alertThrough(server));
    store.setSetting("Notifications/To", {10, "admin@example.org; Second <second@example.org>"});
    store.setSetting("Notifications/Bcc", {10, "audit@example.org"});
    startService(&server);
    ASSERT_EQ(control->putRights(ClassDeny), "OK");
    plugStick();

    ASSERT_TRUE(control->mailer().waitUntilSent(10000));
    const std::vector<SmtpTestServer::Message> sent = server.messages();
    ASSERT_EQ(sent.size(), 1u) << server.transcript();
    EXPECT_EQ(sent[0].mailFrom, "guard@example.org");
    EXPECT_EQ(
        sent[0].recipients,
        (std::vector<std::string>{"admin@example.org", "second@example.org", "audit@example.org"}));
    EXPECT_EQ(sent[0].header("From"), "Orvane Velmo <guard@example.org>");
    EXPECT_EQ(sent[0].header("To"), "<admin@example.org>,Second<second@example.org>");
    EXPECT_EQ(sent[0].header("Subject"), "Orvane Velmo: an unauthorized device was connected");
    const std::string body = sent[0].body();
    EXPECT_TRUE(contains(body, "Device: Korvane FlashKey 8\r\n")) << body;
    EXPECT_TRUE(contains(body, "Serial number: QX7700A1\r\n")) << body;
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_NE(std::find(logLines.begin(), logLines.end(),
                        "alert mail sent to admin@example.org; Second <second@example.org>"),
              logLines.end());
    for (const std::string &logged : logLines) {
        EXPECT_FALSE(contains(logged, "sswort")) << logged;
        EXPECT_FALSE(contains(logged, "cMOkc3N3b3J0")) << logged;
    }
}

TEST_F(DeviceControlTest, OnlyUnauthorizedConnectionsWithAlertsOnSendMail)
{
    enableAlerts(false);
    startService();
    ASSERT_EQ(control->putRights(ClassDeny + StickAllowed), "OK");
    plugStick("DENIED-1"); // alerts off
    enableAlerts(true);
    plugStick(); // allowed
    ASSERT_TRUE(control->mailer().waitUntilSent(3000));
    EXPECT_TRUE(mails.empty());
    plugStick("DENIED-2");
    ASSERT_TRUE(control->mailer().waitUntilSent(3000));
    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_TRUE(contains(mails[0].body, "DENIED-2"));
}

TEST_F(DeviceControlTest, RightsReachTheMediaAndTheList)
{
    startService();
    ASSERT_EQ(control->putRights(ClassDeny), "OK");
    const std::string tag = plugStick();
    EXPECT_EQ(devices().at(0).right, 0);

    ASSERT_EQ(control->putRights(ClassDeny + StickAllowed), "OK");
    const std::string media = run({"media", tag});
    EXPECT_TRUE(contains(media, "ORV_Controlled_1\t8388608\twritable\tpublished\tchild of the "
                                "filter"))
        << media;
    EXPECT_TRUE(
        std::regex_search(run({"volumes", tag}), std::regex("UNTITLED\tFAT32\t.*\twritable")));
    EXPECT_TRUE(contains(run({"write-test", tag}), "written: the write reached the device"));
    EXPECT_EQ(devices().at(0).right, 1);
    EXPECT_EQ(devices().at(0).capacity, 8388608) << "the whole medium, not a partition";

    ASSERT_EQ(control->putRights(ClassDeny + StickReadOnly), "OK");
    EXPECT_TRUE(contains(run({"media", tag}), "ORV_Controlled_10\t8388608\tread-only\tpublished"));
    EXPECT_TRUE(contains(run({"volumes", tag}), "\tread-only"));
    EXPECT_TRUE(contains(run({"write-test", tag}), "refused (0xe00002e2): nothing reached"));
    EXPECT_EQ(devices().at(0).right, 10);

    // Partitions come and go with each change; the log still says connected once.
    EXPECT_EQ(logEvents(), std::vector<int64_t>{1});
    EXPECT_EQ(pushes(1), std::vector<std::string>{"kvt_device_changed:1:0"});
    EXPECT_EQ(store.rights(), ClassDeny + StickReadOnly);
}

struct RefusedCase
{
    const char *name;
    std::string list;
    std::string reason;
};

std::ostream &operator<<(std::ostream &out, const RefusedCase &c)
{
    return out << c.name;
}

class RefusedLists : public DeviceControlTest, public testing::WithParamInterface<RefusedCase>
{
};

TEST_P(RefusedLists, ChangeNothing)
{
    startService();
    ASSERT_EQ(control->putRights(ClassReadOnly), "OK");
    const std::string first = plugStick();

    // Every line but the bad one would allow the stick.
    const std::string reply = control->putRights("1\t0\t0\t\t1\t0\t\t1\n" + GetParam().list);
    EXPECT_EQ(reply.compare(0, GetParam().reason.size(), GetParam().reason), 0) << reply;

    EXPECT_EQ(store.rights(), ClassReadOnly);
    EXPECT_TRUE(contains(run({"media", first}), "ORV_Controlled_10\t8388608\tread-only"));
    EXPECT_EQ(devices().at(0).right, 10);
    // The kernel holds the stored list again, not the good part of the refused one.
    const std::string second = plugStick("SECOND");
    EXPECT_TRUE(contains(run({"volumes", second}), "\tread-only")) << run({"volumes", second});
    EXPECT_EQ(devices().at(1).right, 10);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, RefusedLists,
    testing::Values(
        RefusedCase{"kernelCannotReadAVendor", "1\tzz\t0\t\t1\t0\t\t1\n",
                    "ERROR rights line 2: the kernel extension cannot read it as a rule (the "
                    "vendor id \"zz\" and the product id \"0\" must be hexadecimal numbers)"},
        RefusedCase{"noRight", "1\t0\t0\t\n", "ERROR rights line 2 has no right field"},
        RefusedCase{"decimalExpected", "1c\t0\t0\t\t1\t0\t\t1\n",
                    "ERROR rights line 2: the device class \"1c\" is not a decimal number"},
        // The kernel would read the next field as the id, every field after it shifted: a
        // rule for another device.
        RefusedCase{"emptyVendor", "1\t\t5\t123\t1\t0\t\t1\n",
                    "ERROR rights line 2: the kernel extension cannot read it as a rule (the "
                    "vendor id \"\" and the product id \"5\" must be hexadecimal numbers)"},
        RefusedCase{"blankProduct", "1\t1d50\t \t123\t1\t0\t\t1\n",
                    "ERROR rights line 2: the kernel extension cannot read it as a rule (the "
                    "vendor id \"1d50\" and the product id \" \" must be hexadecimal "
                    "numbers)"}));

// A stick that comes while a change of rights waits for the database (another writer holds
// it, within its wait): the list is not in force before it is stored, so the kernel gives
// the stick the right of the list before, and its entry, push and mail tell that right; once
// the change is stored and in force, the list shows the new right of every stick.
struct ChangeCase
{
    const char *name;
    std::string before;
    std::string after;
    int64_t rightBefore;
    int64_t rightAfter;
    std::string push; // of each stick, as it connected
    long mailsForSecond;
};

std::ostream &operator<<(std::ostream &out, const ChangeCase &c)
{
    return out << c.name;
}

class ChangeUnderWay : public DeviceControlTest, public testing::WithParamInterface<ChangeCase>
{
};

TEST_P(ChangeUnderWay, EntryPushAndMailTellTheRightTheKernelApplied)
{
    const ChangeCase &c = GetParam();
    enableAlerts(true);
    startService();
    ASSERT_EQ(control->putRights(c.before), "OK");
    const std::string first = plugStick("FIRST");
    // Writable: the lists allow or deny.
    const auto mounted = [this](const std::string &tag) { return contains(run({"volumes"}), tag); };

    SqliteDatabase other(dir.file("service.db"));
    other.exec("BEGIN IMMEDIATE");
    std::future<std::string> reply =
        std::async(std::launch::async, [&] { return control->putRights(c.after); });
    iokitsim::UsbStickSpec spec;
    spec.usb.serial = std::string("SECOND");
    iokitsim::SimDevicePtr second = iokitsim::plugUsbStick(spec);
    ASSERT_TRUE(iokitsim::waitIdle());
    // Told at once, while the change and the stick's record wait for the database.
    EXPECT_EQ(pushes(2), (std::vector<std::string>{c.push, c.push}));
    EXPECT_EQ(mounted(first), c.rightBefore == 1);
    EXPECT_EQ(mounted(second->tag()), c.rightBefore == 1);
    other.exec("COMMIT");
    EXPECT_EQ(reply.get(), "OK");
    ASSERT_TRUE(control->settle());

    EXPECT_EQ(mounted(first), c.rightAfter == 1);
    EXPECT_EQ(mounted(second->tag()), c.rightAfter == 1);
    LogFilter oldestFirst;
    oldestFirst.descending = false;
    std::vector<std::pair<int64_t, int64_t>> entries;
    for (const LogRecord &record : store.logWindow(oldestFirst, 0, 100))
        if (record.serialNumber == "SECOND")
            entries.emplace_back(record.eventType, record.deviceRight);
    EXPECT_EQ(entries, (std::vector<std::pair<int64_t, int64_t>>{{1, c.rightBefore}}));
    EXPECT_EQ(pushes(2), (std::vector<std::string>{c.push, c.push}));
    for (const DeviceRecord &device : devices())
        EXPECT_EQ(device.right, c.rightAfter) << device.serialNumber;
    ASSERT_TRUE(control->mailer().waitUntilSent(10000));
    {
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(std::count_if(mails.begin(), mails.end(),
                                [](const AlertMail &mail) {
                                    return contains(mail.body, "Serial number: SECOND");
                                }),
                  c.mailsForSecond);
    }
    second->unplug();
}

INSTANTIATE_TEST_SUITE_P(Rights, ChangeUnderWay,
                         testing::Values(ChangeCase{"allowToDeny", ClassAllowed, ClassDeny, 1, 0,
                                                    "kvt_device_changed:1:1", 0},
                                         ChangeCase{"denyToAllow", ClassDeny, ClassAllowed, 0, 1,
                                                    "kvt_device_changed:1:0", 1}));

// A list the database does not store (another writer holds it past SQLite's busy wait) is
// not in force either: a restart would not set it.
TEST_F(DeviceControlTest, AListTheDatabaseDoesNotStoreIsNotInForce)
{
    startService();
    ASSERT_EQ(control->putRights(ClassReadOnly), "OK");
    const std::string first = plugStick();
    {
        SqliteDatabase other(dir.file("service.db"));
        other.exec("BEGIN IMMEDIATE");
        const std::string reply =
            control->putRights(ClassReadOnly + "1\t1d50\t6a2b\tSECOND\t1\t0\t\t1\n");
        EXPECT_EQ(reply.rfind("ERROR the rights list was not stored (", 0), 0u) << reply;
        EXPECT_TRUE(contains(reply, "the rights in force are unchanged")) << reply;
        other.exec("COMMIT");
    }
    EXPECT_EQ(store.rights(), ClassReadOnly);
    EXPECT_TRUE(contains(run({"media", first}), "ORV_Controlled_10\t8388608\tread-only"));
    const std::string second = plugStick("SECOND");
    EXPECT_TRUE(contains(run({"volumes", second}), "\tread-only")) << run({"volumes", second});
    for (const DeviceRecord &device : devices())
        EXPECT_EQ(device.right, 10) << device.serialNumber;
}

// The database held past its wait while a stick comes and while it goes: each change is
// told at once (the push and the alert mail do not wait for the database), kept and recorded
// once the database takes it, at the moment it happened, and told once.
TEST_F(DeviceControlTest, PlugAndUnplugOutlastADatabaseHeldPastItsWait)
{
    enableAlerts(true);
    startService();
    ASSERT_EQ(control->putRights(ClassDeny), "OK");
    const std::string notRecorded = "a device event was not recorded: ";
    iokitsim::SimDevicePtr stick;
    {
        SqliteDatabase other(dir.file("service.db"));
        other.exec("BEGIN IMMEDIATE");
        stick = iokitsim::plugUsbStick();
        EXPECT_EQ(pushes(1), std::vector<std::string>{"kvt_device_changed:1:0"});
        ASSERT_TRUE(waitForMails(1));
        {
            std::lock_guard<std::mutex> lock(mutex);
            EXPECT_TRUE(contains(mails.at(0).body, "Serial number: QX7700A1")) << mails[0].body;
        }
        EXPECT_TRUE(devices().empty()) << "the record waits for the database";
        ASSERT_TRUE(waitForOutput(notRecorded));
        other.exec("COMMIT");
    }
    ASSERT_TRUE(control->settle());
    ASSERT_EQ(devices().size(), 1u);
    EXPECT_TRUE(devices()[0].connected);
    EXPECT_EQ(logEvents(), std::vector<int64_t>{1});
    EXPECT_EQ(pushes(1), std::vector<std::string>{"kvt_device_changed:1:0"});

    {
        SqliteDatabase other(dir.file("service.db"));
        other.exec("BEGIN IMMEDIATE");
        stick->unplug();
        EXPECT_EQ(pushes(2),
                  (std::vector<std::string>{"kvt_device_changed:1:0", "kvt_device_changed:0:0"}));
        EXPECT_TRUE(devices().at(0).connected) << "the record waits for the database";
        ASSERT_TRUE(waitForOutput(notRecorded, 2));
        other.exec("COMMIT");
    }
    ASSERT_TRUE(control->settle());
    ASSERT_EQ(devices().size(), 1u);
    EXPECT_FALSE(devices()[0].connected);
    EXPECT_EQ(logEvents(), (std::vector<int64_t>{1, 2}));
    EXPECT_EQ(pushes(2),
              (std::vector<std::string>{"kvt_device_changed:1:0", "kvt_device_changed:0:0"}));
    ASSERT_TRUE(control->mailer().waitUntilSent(10000));
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(mails.size(), 1u);
}

// A list the database refuses (another writer holds it past its wait) is never in force:
// no stick is published under it, not while it waits nor after, a stick plugged meanwhile is
// recorded, told and mailed about as denied, and the device list shows what the kernel holds.
TEST_F(DeviceControlTest, AListTheDatabaseRefusesIsNeverInForce)
{
    enableAlerts(true);
    startService();
    ASSERT_EQ(control->putRights(ClassDeny), "OK");
    const std::string first = plugStick("FIRST");
    ASSERT_EQ(pushes(1), std::vector<std::string>{"kvt_device_changed:1:0"});

    SqliteDatabase other(dir.file("service.db"));
    other.exec("BEGIN IMMEDIATE");
    std::future<std::string> reply =
        std::async(std::launch::async, [&] { return control->putRights(ClassAllowed); });
    iokitsim::UsbStickSpec spec;
    spec.usb.serial = std::string("SECOND");
    iokitsim::SimDevicePtr second = iokitsim::plugUsbStick(spec);
    std::string mounted;
    while (reply.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
        const std::string volumes = run({"volumes"});
        if (volumes != "(no volume is mounted)")
            mounted = volumes;
    }
    EXPECT_EQ(mounted, "") << "published under a list that is not stored";
    const std::string refused = reply.get();
    EXPECT_EQ(refused.rfind("ERROR the rights list was not stored (", 0), 0u) << refused;
    ASSERT_TRUE(iokitsim::waitIdle());
    EXPECT_EQ(run({"volumes"}), "(no volume is mounted)");
    other.exec("COMMIT");
    ASSERT_TRUE(control->settle());

    EXPECT_EQ(store.rights(), ClassDeny);
    // The list ("GET:LISTALL") shows what the kernel holds.
    std::vector<DeviceEvent> attached;
    ASSERT_TRUE(control->kernel().enumerate(&attached));
    ASSERT_EQ(attached.size(), 2u);
    for (const DeviceEvent &device : attached) {
        const auto listed =
            store.device(device.type, device.vendorId, device.productId, device.serialNumber);
        ASSERT_TRUE(listed) << device.serialNumber;
        ASSERT_TRUE(device.right);
        EXPECT_EQ(listed->right, static_cast<int64_t>(*device.right)) << device.serialNumber;
        EXPECT_TRUE(listed->connected) << device.serialNumber;
    }
    EXPECT_EQ(logBySerial()["SECOND"], std::vector<int64_t>{1});
    for (const LogRecord &record : store.logWindow(LogFilter(), 0, 100))
        EXPECT_EQ(record.deviceRight, 0) << record.serialNumber;
    EXPECT_EQ(pushes(2),
              (std::vector<std::string>{"kvt_device_changed:1:0", "kvt_device_changed:1:0"}));
    ASSERT_TRUE(control->mailer().waitUntilSent(10000));
    {
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(std::count_if(mails.begin(), mails.end(),
                                [](const AlertMail &mail) {
                                    return contains(mail.body, "Serial number: SECOND");
                                }),
                  1);
    }
    second->unplug();
}

TEST_F(DeviceControlTest, UnplugDisconnectsOnce)
{
    startService();
    ASSERT_EQ(control->putRights(StickAllowed), "OK");
    const std::string tag = plugStick();
    ASSERT_TRUE(contains(run({"volumes", tag}), "\twritable"));

    EXPECT_EQ(run({"unplug", tag}), "unplugged " + tag);
    const DeviceRecord stick = devices().at(0);
    EXPECT_FALSE(stick.connected);
    EXPECT_EQ(stick.right, 1);
    EXPECT_EQ(logEvents(), (std::vector<int64_t>{1, 2}));
    EXPECT_EQ(pushes(2),
              (std::vector<std::string>{"kvt_device_changed:1:1", "kvt_device_changed:0:1"}));
    EXPECT_EQ(run({"volumes"}), "(no volume is mounted)");
    EXPECT_EQ(run({"unplug", tag}), "ERROR no plugged device " + tag);

    // Plugged again: the same entry of the list.
    plugStick();
    EXPECT_EQ(devices().size(), 1u);
    EXPECT_TRUE(devices().at(0).connected);
}

TEST_F(DeviceControlTest, AFailingDatabaseHoldsTheEventBackNotTheListener)
{
    startService();
    ASSERT_EQ(control->putRights(StickAllowed), "OK");
    {
        // Another connection makes every new device entry fail, as a full disk would.
        SqliteDatabase other(dir.file("service.db"));
        other.exec("CREATE TRIGGER refuse BEFORE INSERT ON d BEGIN SELECT RAISE(ABORT, 'disk "
                   "is full'); END");
        plugStick("FAILED01");
        EXPECT_TRUE(devices().empty());
        other.exec("DROP TRIGGER refuse");
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(std::count_if(logLines.begin(), logLines.end(),
                                [](const std::string &line) {
                                    return contains(line, "a device event was not recorded: "
                                                          "step: disk is full");
                                }),
                  1)
            << testing::PrintToString(logLines);
    }

    // The kept event is recorded first, the next device as usual.
    plugStick();
    const std::vector<DeviceRecord> listed = devices();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed.at(0).serialNumber, "FAILED01");
    EXPECT_TRUE(listed.at(0).connected);
    EXPECT_EQ(listed.at(1).serialNumber, "QX7700A1");
    EXPECT_EQ(logEvents(), (std::vector<int64_t>{1, 1}));
    EXPECT_EQ(pushes(2),
              (std::vector<std::string>{"kvt_device_changed:1:0", "kvt_device_changed:1:1"}));
}

struct KindCase
{
    const char *name;
    std::vector<std::string> plug;
    int64_t type;
    int64_t vendorId;
    int64_t productId;
    const char *serial;
    const char *vendorName;
    const char *productName;
    int64_t capacity; // -1: not checked
    bool connected;
};

std::ostream &operator<<(std::ostream &out, const KindCase &c)
{
    return out << c.name;
}

class Kinds : public DeviceControlTest, public testing::WithParamInterface<KindCase>
{
};

TEST_P(Kinds, AreListedAsTheKernelNamesThem)
{
    const KindCase &c = GetParam();
    startService();
    std::vector<std::string> args = {"plug"};
    args.insert(args.end(), c.plug.begin(), c.plug.end());
    const std::string tag = run(args);
    ASSERT_EQ(tag.find("ERROR"), std::string::npos) << tag;
    const std::vector<DeviceRecord> listed = devices();
    ASSERT_EQ(listed.size(), 1u);
    const DeviceRecord &d = listed[0];
    EXPECT_EQ(d.type, c.type);
    EXPECT_EQ(d.vendorId, c.vendorId);
    EXPECT_EQ(d.productId, c.productId);
    EXPECT_EQ(d.serialNumber, c.serial);
    EXPECT_EQ(d.vendorName, c.vendorName);
    EXPECT_EQ(d.productName, c.productName);
    EXPECT_EQ(d.right, 0);
    EXPECT_EQ(d.connected, c.connected);
    if (c.capacity >= 0) {
        EXPECT_EQ(d.capacity, c.capacity);
    }
    EXPECT_EQ(logEvents().front(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, Kinds,
    testing::Values(KindCase{"usbStick",
                             {"usb-stick", "vendor-id=0x1234", "product-id=22136", "serial=SN1",
                              "vendor-name=Vend", "product-name=Prod", "size=1m"},
                             1,
                             0x1234,
                             22136,
                             "SN1",
                             "Vend",
                             "Prod",
                             1048576,
                             true},
                    KindCase{"fireWireDisk",
                             {"firewire-disk", "guid=0x1f", "vendor-id=0xa1b2", "product-id=0x4c01",
                              "vendor-name=Quillon", "product-name=FW Drive"},
                             8,
                             0xa1b2,
                             0x4c01,
                             "1F",
                             "Quillon",
                             "FW Drive",
                             4194304,
                             true},
                    KindCase{"cardReader",
                             {"card-reader", "vendor-id=0xab", "product-id=0xcd", "size=2m"},
                             6,
                             0xab,
                             0xcd,
                             "",
                             "Apple",
                             "SDXC Card Reader",
                             2097152,
                             true},
                    KindCase{"thunderbolt",
                             {"thunderbolt", "uid=0x1122334455667788", "vendor-id=0x1c3",
                              "product-id=0xe21", "vendor-name=Veltrix", "product-name=Bolt Dock"},
                             28,
                             0x1c3,
                             0xe21,
                             "1122334455667788",
                             "Veltrix",
                             "Bolt Dock",
                             4194304,
                             true},
                    KindCase{"thunderboltWithoutSwitch",
                             {"thunderbolt", "switch=0"},
                             28,
                             0x8086,
                             0,
                             "000000",
                             "Intel",
                             "Thunderbolt Controller",
                             4194304,
                             true},
                    // A denied disc is withdrawn at once: connected, then gone.
                    KindCase{"deniedDisc",
                             {"cd-dvd", "name=ABC DVD-RW DRIVE", "media-type=DVD-ROM"},
                             10,
                             0,
                             0,
                             "ABC DVD-RW DRIVE",
                             "ABC",
                             "DVD-RW DRIVE",
                             -1,
                             false}));

TEST_F(DeviceControlTest, DeniedDiscIsReportedAfterAnAllowedOneLeftWithoutADetach)
{
    const std::string discs = "10\t0\t0\t\t1\t0\t\t1\n";
    const std::string noDiscs = "10\t0\t0\t\t0\t0\t\t1\n";
    const std::vector<std::string> pressedDisc = {"plug", "cd-dvd", "name=ZENTRA DVD-RW DRIVE",
                                                  "media-type=DVD-ROM"};
    startService();
    ASSERT_EQ(control->putRights(discs), "OK");
    const std::string allowed = run(pressedDisc);
    ASSERT_TRUE(contains(run({"volumes", allowed}), "DISC")) << "the disc is used unfiltered";
    ASSERT_EQ(devices().size(), 1u);
    EXPECT_TRUE(devices()[0].connected);

    // The kernel reports no detach for it; once its enumeration no longer holds the disc, the
    // list does not either, and the log says it went.
    run({"unplug", allowed});
    std::vector<DeviceEvent> attached;
    ASSERT_TRUE(control->kernel().enumerate(&attached));
    EXPECT_TRUE(attached.empty());
    EXPECT_FALSE(devices().at(0).connected);

    ASSERT_EQ(control->putRights(noDiscs), "OK");
    const std::string denied = run(pressedDisc);
    EXPECT_EQ(run({"volumes", denied}), "(no volume is mounted)") << "withdrawn";
    ASSERT_EQ(devices().size(), 1u);
    EXPECT_FALSE(devices()[0].connected);
    EXPECT_EQ(devices()[0].right, 0);
    // Connected (allowed) and found gone, then connected (denied) and withdrawn.
    EXPECT_EQ(logEvents(), (std::vector<int64_t>{1, 2, 1, 2}));
    EXPECT_EQ(pushes(4),
              (std::vector<std::string>{"kvt_device_changed:1:1", "kvt_device_changed:0:1",
                                        "kvt_device_changed:1:0", "kvt_device_changed:0:0"}));
}

TEST_F(DeviceControlTest, ListFollowsTheKernelWhenItsEventQueueOverflows)
{
    const int count = 40;
    const std::string longName(63, 'N');
    const std::string byRight[] = {"1\t0\t0\t\t1\t0\t\t1\n", ClassReadOnly, ClassDeny};
    startService();
    ASSERT_EQ(control->putRights(byRight[0]), "OK");
    for (int i = 0; i < count; ++i) {
        char serial[16];
        std::snprintf(serial, sizeof serial, "OVERFLOW-%02d", i);
        ASSERT_EQ(run({"plug", "usb-stick", std::string("serial=") + serial,
                       "vendor-name=V" + longName.substr(1), "product-name=" + longName, "size=1m"})
                      .find("ERROR"),
                  std::string::npos);
    }
    auto expectListed = [&](bool connected, int64_t right) {
        const std::vector<DeviceRecord> listed = devices();
        ASSERT_EQ(listed.size(), static_cast<size_t>(count));
        int asExpected = 0;
        for (const DeviceRecord &device : listed)
            asExpected += device.connected == connected && device.right == right;
        EXPECT_EQ(asExpected, count)
            << (connected ? "connected" : "not connected") << ", right " << right;
    };
    expectListed(true, 1);

    // Each change reaches the kernel while the service is held up in its database: the
    // extension's records (a partition leaving and one coming per stick) overflow its queue.
    const int order[] = {1, 2, 0, 2};
    for (const int right : order) {
        std::vector<std::string> lines;
        std::string reason;
        ASSERT_TRUE(RightsList::toKernelLines(byRight[right], &lines, &reason));
        whileHeldUp([&] { EXPECT_EQ(control->kernel().setRightsList(lines), kIOReturnSuccess); });
        ASSERT_EQ(control->putRights(byRight[right]), "OK");
        expectListed(true, right == 0 ? 1 : right == 1 ? 10 : 0);
    }
    whileHeldUp([&] { sim->unplugAll(); });
    ASSERT_TRUE(control->settle());
    expectListed(false, 0);
    std::vector<DeviceEvent> attached;
    ASSERT_TRUE(control->kernel().enumerate(&attached));
    EXPECT_TRUE(attached.empty());

    // Nothing was made up and nothing lost: each device connected and disconnected once.
    const std::map<std::string, std::vector<int64_t>> events = logBySerial();
    EXPECT_EQ(events.size(), static_cast<size_t>(count));
    for (const auto &[serial, types] : events)
        EXPECT_EQ(types, (std::vector<int64_t>{1, 2})) << serial;
    EXPECT_TRUE(toldInLine());
}

// Sticks with long names, so that a few fill the kernel's event queue.
iokitsim::SimDevicePtr plugNamedStick(const std::string &serial)
{
    iokitsim::UsbStickSpec spec;
    spec.usb.serial = serial;
    spec.usb.vendorName = "V" + std::string(62, 'N');
    spec.usb.productName = std::string(63, 'N');
    spec.disk.size = 1024 * 1024;
    return iokitsim::plugUsbStick(spec);
}

std::string numbered(const char *prefix, int i)
{
    char serial[32];
    std::snprintf(serial, sizeof serial, "%s-%03d", prefix, i);
    return serial;
}

TEST_F(DeviceControlTest, TwoHundredSticksAtOnceAreEachLoggedInAndOut)
{
    const int count = 200;
    startService();
    ASSERT_EQ(control->putRights(ClassDeny), "OK");
    std::vector<iokitsim::SimDevicePtr> sticks;
    for (int i = 0; i < count; ++i)
        sticks.push_back(plugNamedStick(numbered("MANY", i)));
    ASSERT_TRUE(control->settle());
    for (const DeviceRecord &device : store.devices())
        EXPECT_TRUE(device.connected) << device.serialNumber;

    // All taken out at once: the queue cannot hold their records.
    for (const iokitsim::SimDevicePtr &stick : sticks)
        stick->unplug(false);
    ASSERT_TRUE(iokitsim::waitIdle());
    ASSERT_TRUE(control->settle());
    for (const DeviceRecord &device : store.devices())
        EXPECT_FALSE(device.connected) << device.serialNumber;
    const std::map<std::string, std::vector<int64_t>> events = logBySerial();
    EXPECT_EQ(events.size(), static_cast<size_t>(count));
    for (const auto &[serial, types] : events)
        EXPECT_EQ(types, (std::vector<int64_t>{1, 2})) << serial;
    EXPECT_TRUE(toldInLine());
}

// Pressed discs that may be read leave the kernel's list of attached devices without a
// record when they are taken out, moving every line after theirs up. Twelve sticks whose
// lines take more than one answer of the enumeration stay put meanwhile (after the discs,
// each answer but the last ends with a stick): each enumeration holds every one of them, and
// none gets an entry beyond its "Connected".
TEST_F(DeviceControlTest, SticksThatStayPutGetNoEntryWhileDiscsLeave)
{
    startService();
    ASSERT_EQ(control->putRights(ClassDeny + "10\t0\t0\t\t1\t0\t\t1\n"), "OK");
    const int discCount = 90; // short lines: all of them fit in one answer
    std::vector<iokitsim::SimDevicePtr> discs;
    for (int i = 0; i < discCount; ++i) {
        iokitsim::OpticalDriveSpec spec;
        spec.mediaName = "D" + std::to_string(i);
        discs.push_back(iokitsim::plugOpticalDrive(spec));
    }
    ASSERT_TRUE(iokitsim::waitIdle());
    const int count = 12;
    std::vector<iokitsim::SimDevicePtr> sticks;
    for (int i = 0; i < count; ++i)
        sticks.push_back(plugNamedStick(numbered("STAY", i) + std::string(55, 'S')));
    ASSERT_TRUE(control->settle());

    // One disc leaves at a time, each while enumerations go on: the next once two more have
    // begun.
    std::atomic<bool> done{false};
    std::atomic<int> begun{0};
    std::thread leaving([&] {
        for (const iokitsim::SimDevicePtr &disc : discs) {
            const int before = begun;
            disc->unplug();
            while (begun < before + 2)
                std::this_thread::yield();
        }
        done = true;
    });
    int enumerations = 0;
    int missed = 0; // enumerations without every stick
    while (!done) {
        ++begun;
        std::vector<DeviceEvent> attached;
        if (!control->kernel().enumerate(&attached))
            continue; // discs kept leaving through every attempt
        ++enumerations;
        missed += std::count_if(attached.begin(), attached.end(), [](const DeviceEvent &device) {
                      return device.serialNumber.rfind("STAY", 0) == 0;
                  }) != count;
    }
    leaving.join();
    ASSERT_TRUE(control->settle());
    EXPECT_GT(enumerations, 0);
    EXPECT_EQ(missed, 0) << "enumerations that missed a stick, of " << enumerations;

    const std::map<std::string, std::vector<int64_t>> events = logBySerial();
    for (int i = 0; i < count; ++i) {
        const auto found = events.find(numbered("STAY", i) + std::string(55, 'S'));
        ASSERT_NE(found, events.end());
        EXPECT_EQ(found->second, std::vector<int64_t>{1}) << found->first;
    }
    for (int i = 0; i < discCount; ++i)
        EXPECT_EQ(events.at("D" + std::to_string(i)), (std::vector<int64_t>{1, 2}));
    for (const iokitsim::SimDevicePtr &stick : sticks)
        stick->unplug();
}

TEST_F(DeviceControlTest, EveryPlugIsLoggedAndMailedOnceWhenTheQueueOverflowsWhileBusy)
{
    const int count = 60;
    SmtpTestServer server;
    ASSERT_NO_FATAL_FAILURE(alertThrough(server));
    // A device on the list, for the holder to hold the database by.
    DeviceRecord listed;
    listed.type = 1;
    listed.serialNumber = "ON-THE-LIST";
    store.addDevice(listed);
    startService(&server);
    // Even sticks are allowed by a rule of their own, odd ones denied by the class rule.
    std::string list = ClassDeny;
    for (int i = 0; i < count; i += 2)
        list += "1\t1d50\t6a2b\t" + numbered("BUSY", i) + "\t1\t0\t\t1\n";
    ASSERT_EQ(control->putRights(list), "OK");

    // In and out while the service is held up in its database each time.
    std::vector<iokitsim::SimDevicePtr> sticks;
    whileHeldUp([&] {
        for (int i = 0; i < count; ++i)
            sticks.push_back(plugNamedStick(numbered("BUSY", i)));
    });
    ASSERT_TRUE(control->settle());
    for (const DeviceRecord &device : store.devices()) {
        if (device.serialNumber == listed.serialNumber)
            continue;
        EXPECT_TRUE(device.connected) << device.serialNumber;
        EXPECT_EQ(device.right, (device.serialNumber.back() - '0') % 2 == 0 ? 1 : 0)
            << device.serialNumber;
    }
    EXPECT_TRUE(toldInLine());
    whileHeldUp([&] {
        for (const iokitsim::SimDevicePtr &stick : sticks)
            stick->unplug();
    });
    ASSERT_TRUE(control->settle());

    // Each stick connected once, with the right in force, and disconnected once.
    LogFilter oldestFirst;
    oldestFirst.descending = false;
    std::map<std::string, std::vector<std::pair<int64_t, int64_t>>> events;
    for (const LogRecord &record : store.logWindow(oldestFirst, 0, 10000))
        events[record.serialNumber].emplace_back(record.eventType, record.deviceRight);
    EXPECT_EQ(events.size(), static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const int64_t right = i % 2 == 0 ? 1 : 0;
        EXPECT_EQ(events[numbered("BUSY", i)],
                  (std::vector<std::pair<int64_t, int64_t>>{{1, right}, {2, right}}))
            << numbered("BUSY", i);
    }

    // One alert mail for each denied stick, through the mail server.
    ASSERT_TRUE(control->mailer().waitUntilSent(60000));
    std::map<std::string, int> mailed;
    for (const SmtpTestServer::Message &message : server.messages()) {
        const std::string body = message.body();
        const size_t at = body.find("Serial number: ");
        ASSERT_NE(at, std::string::npos) << body;
        ++mailed[body.substr(at + 15, body.find("\r\n", at) - at - 15)];
    }
    std::map<std::string, int> denied;
    for (int i = 1; i < count; i += 2)
        denied[numbered("BUSY", i)] = 1;
    EXPECT_EQ(mailed, denied);
}

TEST_F(DeviceControlTest, StartFindsAttachedDevicesAndTheStopRecordEndsTheListener)
{
    DeviceRecord old;
    old.type = 1;
    old.serialNumber = "GONE";
    old.connected = true;
    store.addDevice(old);
    // A stick attached before the service opens the kernel extension's user client.
    std::string error;
    ASSERT_TRUE(SimulatedKernel::start(&error)) << error;
    iokitsim::SimDevicePtr early = iokitsim::plugUsbStick();
    ASSERT_TRUE(iokitsim::waitIdle());
    startService();
    ASSERT_TRUE(control->settle());

    const std::vector<DeviceRecord> listed = devices();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_FALSE(listed[0].connected) << "not attached now";
    EXPECT_EQ(listed[1].serialNumber, "QX7700A1");
    EXPECT_TRUE(listed[1].connected);

    // "stop-listen-events" 255 queues the stop record, and the reader ends on it.
    ASSERT_TRUE(control->kernel().isListening());
    EXPECT_EQ(control->kernel().setStopListenEvents(254), kIOReturnSuccess);
    EXPECT_TRUE(control->kernel().isListening());
    EXPECT_EQ(control->kernel().setStopListenEvents(255), kIOReturnSuccess);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (control->kernel().isListening() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(control->kernel().isListening());

    early->unplug();
    early.reset();
}

TEST_F(DeviceControlTest, AKernelThatHasNotSettledIsToldWithWhatIsUnderWay)
{
    gHeld.entered = gHeld.open = false;
    auto gate = std::make_unique<OpenGate>();
    startService();
    ASSERT_TRUE(control->settle()) << "no matching of the start's own is left to hold";
    // On the resources, which are there from the start.
    OSDictionary *personality = OSDictionary::withCapacity(3);
    OSString *held = OSString::withCString("HeldDriver");
    OSString *resources = OSString::withCString("IOResources");
    personality->setObject("IOClass", held);
    personality->setObject("IOMatchCategory", held);
    personality->setObject("IOProviderClass", resources);
    held->release();
    resources->release();
    ASSERT_TRUE(DriverCatalogue::addPersonality(personality));
    personality->release();
    {
        std::unique_lock<std::mutex> lock(gHeld.mutex);
        gHeld.changed.wait(lock, [] { return gHeld.entered; });
    }
    // Its start is all that is left of the matching the personality began.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (iokitsim::workState().pending != 1) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline);
        std::this_thread::yield();
    }

    std::string why;
    EXPECT_FALSE(control->settle(0, &why));
    EXPECT_TRUE(std::regex_match(
        why, std::regex(R"(the kernel had not settled in time: the kernel's matching and )"
                        R"(termination were not done \(jobs running: )"
                        R"(1, queued for matching: 0 with \d+ of \d+ threads idle, queued for )"
                        R"(termination: 0\))")))
        << why;
    SimControl impatient([this](std::string *reason) { return control->settle(0, reason); });
    const std::string tag = impatient.run({"plug", "usb-stick", "size=1m"});
    EXPECT_TRUE(contains(tag, "\n(the kernel had not settled in time: the kernel's matching and "
                              "termination were not done (jobs running: "))
        << tag;

    gate.reset();
    EXPECT_TRUE(control->settle());
}

TEST(SimControlArguments, AreCheckedBeforeAnythingIsPlugged)
{
    SimControl sim(nullptr);
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{}, "ERROR empty command"},
        {{"plug"}, "ERROR plug needs a kind"},
        {{"plug", "floppy"}, "ERROR unknown kind floppy"},
        {{"plug", "usb-stick", "colour=blue"}, "ERROR unknown field colour"},
        {{"plug", "usb-stick", "vendor-id=0xzz"}, "ERROR bad value for vendor-id"},
        {{"plug", "usb-stick", "serial"}, "ERROR expected FIELD=VALUE"},
        {{"plug", "usb-stick", "serial=a", "serial=b"}, "ERROR the field serial is given twice"},
        {{"plug", "usb-stick", "size=2g"}, "ERROR bad value for size"},
        {{"plug", "usb-stick", "writable=yes"}, "ERROR bad value for writable"},
        {{"plug", "cd-dvd", "disc=bluray"}, "ERROR bad value for disc"},
        {{"plug", "card-reader", "serial=x"}, "ERROR unknown field serial"},
        {{"unplug", "usb-99"}, "ERROR no plugged device usb-99"},
        {{"media", "usb-99"}, "ERROR no plugged device usb-99"},
        {{"write-test"}, "ERROR unknown command or wrong arguments"},
        {{"eject", "usb-1"}, "ERROR unknown command or wrong arguments"},
    };
    for (const auto &[args, reply] : cases) {
        const std::string got = sim.run(args);
        EXPECT_EQ(got.compare(0, reply.size(), reply), 0) << got;
    }
    EXPECT_EQ(sim.run({"devices"}), "(no device is plugged)");
    EXPECT_EQ(sim.handle("volumes"), "(no volume is mounted)");
}

} // namespace
