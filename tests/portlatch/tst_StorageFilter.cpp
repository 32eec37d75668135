// The storage filter end to end on simulated hardware: what each right publishes for each
// device class, what a volume would mount, re-evaluation on new rights lists, and the events.
#include "PortlatchTestSupport.h"

#include <DriverCatalogue.h>
#include <IOBlockStorageDriver.h>
#include <KernelSim.h>
#include <SimBlockDevice.h>
#include <SimHardware.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

using namespace iokitsim;

// ---- devices --------------------------------------------------------------------------------

struct Device
{
    const char *name;
    DeviceType type;
    // Builds a fresh simulated device each time it is called, so every case starts from newly
    // plugged hardware.
    std::function<SimDevicePtr()> plug;
    std::string dataStringPrefix; // the DeviceDataString without its right
};

// Describes a writable, unprotected DVD-RW. withdrawResult is what the drive answers when asked to
// withdraw the disc, so kIOReturnBusy makes a drive that keeps its disc.
OpticalDriveSpec rewritableDvd(IOReturn withdrawResult = kIOReturnSuccess)
{
    OpticalDriveSpec spec;
    spec.mediaType = std::string("DVD-RW");
    spec.disc.writable = true;
    spec.disc.writeProtected = false;
    spec.withdrawResult = withdrawResult;
    return spec;
}

// Both prefixes end in a tab; the expected match strings and event records append the right in
// hex.
const std::string kUsbPrefix = "1\t1d50\t6a2b\tQX7700A1\tKorvane\tFlashKey 8\t";
const std::string kDvdPrefix = "a\t0\t0\tZENTRA DVD-RW DRIVE\tZENTRA\tDVD-RW DRIVE\t";

// Each device pairs its class with the prefix its lines carry. The three DVD variants share one
// prefix and differ only in their disc and in how they answer a withdrawal.
const Device kUsb{"usb", dtUsbStorage, [] { return plugUsbStick(); }, kUsbPrefix};
const Device kFireWire{"firewire", dtFireWire, [] { return plugFireWireDisk(); },
                       "8\ta1b2\t4c01\t30E1F2A3B4C5D6\tQuillon\tFW Drive 400\t"};
const Device kCardReader{"cardreader", dtInternalCardReader, [] { return plugCardReader(); },
                         "6\t14f3\t2b1c\t\tApple\tSDXC Card Reader\t"};
const Device kThunderbolt{"thunderbolt", dtThunderbolt, [] { return plugThunderboltDevice(); },
                          "1c\t1c3\te21\t00A5C0DE12345678\tVeltrix\tBolt Dock\t"};
const Device kPressedDvd{"pressedDvd", dtCdDvd, [] { return plugOpticalDrive(); }, kDvdPrefix};
const Device kRewritableDvd{"rewritableDvd", dtCdDvd,
                            [] { return plugOpticalDrive(rewritableDvd()); }, kDvdPrefix};
const Device kStuckDvd{"stuckDvd", dtCdDvd,
                       [] { return plugOpticalDrive(rewritableDvd(kIOReturnBusy)); }, kDvdPrefix};
// The drive sits behind USB, so it is classed as USB storage and carries the USB prefix.
const Device kUsbDvd{"usbDvd", dtUsbStorage,
                     [] {
                         OpticalDriveSpec spec;
                         spec.behindUsb = true;
                         return plugOpticalDrive(spec);
                     },
                     kUsbPrefix};

// ---- what each right publishes --------------------------------------------------------------

struct Expect
{
    bool filtered;     // a filter stays on the whole medium
    const char *child; // its child's name, or null for none
    // Whether the child is registered; under deny a stuck disc keeps a child that is not
    // registered.
    bool childRegistered;
    // Whether the child medium itself accepts writes, which is separate from whether its volume
    // mounts writable.
    bool childWritable;
    int mounts; // volumes mounted at the end
    // Whether every mounted volume is writable; read-only volumes must also refuse a test write.
    bool mountWritable;
    unsigned withdrawals; // requests to the drive to withdraw the disc
};

// One row of the table: the device to plug, the only class line in the list, and what must result.
struct PublishCase
{
    Device device;
    DeviceRight right;
    Expect expect;
};

// Prints a case as device name and numeric right, so failures say which row broke.
std::ostream &operator<<(std::ostream &out, const PublishCase &c)
{
    return out << c.device.name << "/" << c.right;
}

class PublishTable : public PortlatchTest, public ::testing::WithParamInterface<PublishCase>
{
};

// Sets a list holding only this device's class line, plugs the device, then checks the filter, its
// child, the mounted volumes and the withdraw count against the row.
TEST_P(PublishTable, publishesWhatTheRightAllows)
{
    const PublishCase &c = GetParam();
    const Expect &e = c.expect;
    ASSERT_EQ(setRights({classLine(c.device.type, c.right)}), kIOReturnSuccess);
    SimDevicePtr device = c.device.plug();
    settle();

    IOMedia *whole = device->wholeMedia();
    com_tarnix_driver_ORVStorageFilter *filter = filterOn(whole);
    EXPECT_EQ(filter != nullptr, e.filtered);
    const std::vector<IOMedia *> children = childrenOf(filter);
    if (!e.child) {
        EXPECT_TRUE(children.empty());
    } else {
        ASSERT_EQ(children.size(), 1u);
        IOMedia *child = children[0];
        // The child's location is the right in decimal, while its match string ends in the right
        // in hex: a right of 10 gives location "10" but a match string ending in "a".
        char location[12];
        std::snprintf(location, sizeof location, "%d", static_cast<int>(c.right));
        EXPECT_STREQ(child->getName(), e.child);
        EXPECT_STREQ(child->getLocation(), location);
        EXPECT_EQ(child->isRegistered(), e.childRegistered);
        EXPECT_EQ(child->isWritable(), e.childWritable);
        char right[16];
        std::snprintf(right, sizeof right, "%x", static_cast<unsigned>(c.right));
        EXPECT_EQ(stringProperty(child, ORV_MATCH_KEY), c.device.dataStringPrefix + right);
        // The child copies the parent's size, wholeness and content hint.
        EXPECT_EQ(child->getSize(), whole->getSize());
        EXPECT_EQ(child->isWhole(), whole->isWhole());
        EXPECT_STREQ(child->getContentHint(), whole->getContentHint());
        EXPECT_TRUE(clientOfClass(child, "com_tarnix_driver_ORVStorageFilter") == nullptr)
            << "filters never stack";
    }

    // Each mounted volume must belong to this device. For a read-only volume, a one-byte write at
    // offset 4096 must fail as not writable without any write request reaching the storage.
    const std::vector<MountedVolume> volumes = SimVolume::mounted();
    EXPECT_EQ(static_cast<int>(volumes.size()), e.mounts);
    for (const MountedVolume &volume : volumes) {
        EXPECT_EQ(volume.writable, e.mountWritable);
        EXPECT_EQ(volume.deviceTag, device->tag());
        SimVolume *mounted = SimVolume::copyVolume(volume.label);
        // Counts write requests before the attempt so that a rejected write can be shown to leave
        // the count unchanged.
        const uint64_t before = device->storage()->writeRequests();
        const IOReturn written = mounted->writeBytes(4096, "x", 1);
        mounted->release();
        if (!volume.writable) {
            EXPECT_EQ(written, kIOReturnNotWritable);
            EXPECT_EQ(device->storage()->writeRequests(), before) << "nothing reached the device";
        }
    }
    // Counts requests to withdraw the disc; disks never get one, and each denied or stuck disc
    // gets exactly one here.
    EXPECT_EQ(device->driver()->getWithdrawCount(), e.withdrawals);
    // Under read-only, not a single byte may reach the device, whatever the volumes did.
    if (c.right == drReadOnly) {
        EXPECT_EQ(device->storage()->bytesWritten(), 0u);
    }
}

// clang-format off
const PublishCase kPublishCases[] = {
    // Disks: allow publishes a writable child, read-only a read-only one, deny nothing.
    {kUsb, drAllow, {true, "ORV_Controlled_1", true, true, 1, true, 0}},
    {kUsb, drReadOnly, {true, "ORV_Controlled_10", true, false, 1, false, 0}},
    {kUsb, drDeny, {true, nullptr, false, false, 0, false, 0}},
    {kUsb, drDeny301, {true, nullptr, false, false, 0, false, 0}},
    {kUsb, drRight500, {true, nullptr, false, false, 0, false, 0}},
    {kFireWire, drAllow, {true, "ORV_Controlled_1", true, true, 1, true, 0}},
    {kFireWire, drReadOnly, {true, "ORV_Controlled_10", true, false, 1, false, 0}},
    {kFireWire, drDeny, {true, nullptr, false, false, 0, false, 0}},
    {kCardReader, drAllow, {true, "ORV_Controlled_1", true, true, 1, true, 0}},
    {kCardReader, drReadOnly, {true, "ORV_Controlled_10", true, false, 1, false, 0}},
    {kCardReader, drDeny, {true, nullptr, false, false, 0, false, 0}},
    {kThunderbolt, drAllow, {true, "ORV_Controlled_1", true, true, 1, true, 0}},
    {kThunderbolt, drReadOnly, {true, "ORV_Controlled_10", true, false, 1, false, 0}},
    {kThunderbolt, drDeny, {true, nullptr, false, false, 0, false, 0}},
    // Discs: a pressed disc that may be read is left alone; a denied disc is withdrawn.
    {kPressedDvd, drAllow, {false, nullptr, false, false, 1, false, 0}},
    {kPressedDvd, drReadOnly, {false, nullptr, false, false, 1, false, 0}},
    {kPressedDvd, drDeny, {false, nullptr, false, false, 0, false, 1}},
    {kRewritableDvd, drAllow, {false, nullptr, false, false, 1, true, 0}},
    {kRewritableDvd, drReadOnly, {false, nullptr, false, false, 0, false, 1}},
    {kRewritableDvd, drDeny, {false, nullptr, false, false, 0, false, 1}},
    // A drive that keeps its disc shows the child that was published before the withdrawal.
    {kStuckDvd, drReadOnly, {true, "ORV_Controlled_10", true, false, 1, false, 1}},
    {kStuckDvd, drDeny, {true, "ORV_Controlled_0", false, true, 0, false, 1}},
    {kStuckDvd, drRight500, {true, "ORV_Controlled_500", true, true, 1, true, 1}},
    // A disc in a USB drive is a USB device.
    {kUsbDvd, drAllow, {true, "ORV_Controlled_1", true, false, 1, false, 0}},
    {kUsbDvd, drReadOnly, {true, "ORV_Controlled_10", true, false, 1, false, 0}},
    {kUsbDvd, drDeny, {true, nullptr, false, false, 0, false, 0}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cases, PublishTable, ::testing::ValuesIn(kPublishCases),
                         [](const auto &info) {
                             // Each device and right pair appears once in the table, so the
                             // generated names are unique.
                             return std::string(info.param.device.name) + "_" +
                                    std::to_string(info.param.right);
                         });

// ---- re-evaluation --------------------------------------------------------------------------

class FilterTest : public PortlatchTest
{
protected:
    // Returns the volumes mounted at this moment; it is called again after each settle.
    static std::vector<MountedVolume> mounts() { return SimVolume::mounted(); }
};

// Walks one stick through deny, allow, the same allow again, read-only and deny, checking that
// each new list reaches the filter that is already attached.
TEST_F(FilterTest, rightsChangesReachAttachedDevices)
{
    ASSERT_EQ(setRights({classLine(dtUsbStorage, drDeny)}), kIOReturnSuccess);
    SimDevicePtr stick = plugUsbStick();
    settle();
    com_tarnix_driver_ORVStorageFilter *filter = filterOn(stick->wholeMedia());
    ASSERT_NE(filter, nullptr);
    EXPECT_TRUE(mounts().empty());

    ASSERT_EQ(setRights({classLine(dtUsbStorage, drAllow)}), kIOReturnSuccess);
    settle();
    ASSERT_EQ(mounts().size(), 1u);
    EXPECT_TRUE(mounts()[0].writable);
    IOMedia *child = childrenOf(filter).at(0);
    EXPECT_STREQ(child->getName(), "ORV_Controlled_1");

    // Re-sending allow must keep the very same child object rather than make an equal one.
    ASSERT_EQ(setRights({classLine(dtUsbStorage, drAllow)}), kIOReturnSuccess);
    settle();
    EXPECT_EQ(childrenOf(filter), std::vector<IOMedia *>{child}) << "unchanged right: no change";

    // Switching to read-only replaces the child with the read-only one and remounts the volume
    // read-only.
    ASSERT_EQ(setRights({classLine(dtUsbStorage, drReadOnly)}), kIOReturnSuccess);
    settle();
    ASSERT_EQ(mounts().size(), 1u);
    EXPECT_FALSE(mounts()[0].writable);
    EXPECT_STREQ(childrenOf(filter).at(0)->getName(), "ORV_Controlled_10");

    // Takes the flush count before the final deny so it can be compared afterwards.
    const uint64_t flushes = stick->storage()->synchronizeCount();
    ASSERT_EQ(setRights({classLine(dtUsbStorage, drDeny)}), kIOReturnSuccess);
    settle();
    EXPECT_TRUE(mounts().empty());
    EXPECT_TRUE(childrenOf(filter).empty());
    EXPECT_GT(stick->storage()->synchronizeCount(), flushes) << "the cache is flushed first";
}

TEST_F(FilterTest, badListIsNotAppliedUntilTheNextGoodOne)
{
    ASSERT_EQ(setRights({classLine(dtUsbStorage, drAllow)}), kIOReturnSuccess);
    SimDevicePtr stick = plugUsbStick();
    settle();
    ASSERT_EQ(mounts().size(), 1u);
    // The valid deny line is taken into the list, but because the call failed the filters do not
    // re-evaluate. The stick stays mounted until the next successful list.
    EXPECT_EQ(setRights({classLine(dtUsbStorage, drDeny), "bad line"}), kIOReturnBadArgument);
    settle();
    EXPECT_EQ(mounts().size(), 1u) << "the filters were not told";
    ASSERT_EQ(setRights({classLine(dtUsbStorage, drDeny)}), kIOReturnSuccess);
    settle();
    EXPECT_TRUE(mounts().empty());
}

TEST_F(FilterTest, right500KeepsWhatIsPublished)
{
    ASSERT_EQ(setRights({classLine(dtUsbStorage, drAllow)}), kIOReturnSuccess);
    SimDevicePtr stick = plugUsbStick();
    settle();
    // Right 500 leaves the earlier allow child and its mount exactly in place.
    ASSERT_EQ(setRights({classLine(dtUsbStorage, drRight500)}), kIOReturnSuccess);
    settle();
    EXPECT_EQ(mounts().size(), 1u);
    EXPECT_STREQ(childrenOf(filterOn(stick->wholeMedia())).at(0)->getName(), "ORV_Controlled_1");
}

TEST_F(FilterTest, media4U1IsNeverFiltered)
{
    // A stick flagged media4U1 and left unpartitioned; under read-only and under allow it behaves
    // differently from an ordinary stick.
    UsbStickSpec spec;
    spec.media4U1 = true;
    spec.disk.partitioned = false;
    ASSERT_EQ(setRights({classLine(dtUsbStorage, drReadOnly)}), kIOReturnSuccess);
    SimDevicePtr readOnly = plugUsbStick(spec);
    settle();
    EXPECT_TRUE(childrenOf(filterOn(readOnly->wholeMedia())).empty()) << "read-only acts as deny";
    EXPECT_TRUE(mounts().empty());
    // Unplugged so that only the second stick can account for the mount counted below.
    readOnly->unplug();

    ASSERT_EQ(setRights({classLine(dtUsbStorage, drAllow)}), kIOReturnSuccess);
    SimDevicePtr allowed = plugUsbStick(spec);
    settle();
    EXPECT_EQ(filterOn(allowed->wholeMedia()), nullptr) << "allowed: used without a filter";
    ASSERT_EQ(mounts().size(), 1u);
    EXPECT_TRUE(mounts()[0].writable);
}

TEST_F(FilterTest, discThatStaysIsWithdrawnAgainOnTheNextList)
{
    // The drive answers busy to every withdrawal, so the disc stays and the filter counts as
    // allowed. Each later deny list therefore asks again and raises the count by one.
    ASSERT_EQ(setRights({classLine(dtCdDvd, drDeny)}), kIOReturnSuccess);
    SimDevicePtr drive = plugOpticalDrive(rewritableDvd(kIOReturnBusy));
    settle();
    EXPECT_EQ(drive->driver()->getWithdrawCount(), 1u);
    ASSERT_EQ(setRights({classLine(dtCdDvd, drDeny)}), kIOReturnSuccess);
    settle();
    EXPECT_EQ(drive->driver()->getWithdrawCount(), 2u) << "the failed withdrawal counted as allow";
    // Once the drive accepts, the third request removes the disc and its medium goes inactive.
    drive->driver()->setWithdrawResult(kIOReturnSuccess);
    ASSERT_EQ(setRights({classLine(dtCdDvd, drDeny)}), kIOReturnSuccess);
    settle();
    EXPECT_EQ(drive->driver()->getWithdrawCount(), 3u);
    EXPECT_TRUE(drive->wholeMedia()->isInactive());
}

TEST_F(FilterTest, discGivesUpItsEarlierChild)
{
    ASSERT_EQ(setRights({classLine(dtCdDvd, drReadOnly)}), kIOReturnSuccess);
    SimDevicePtr drive = plugOpticalDrive(rewritableDvd(kIOReturnBusy));
    settle();
    com_tarnix_driver_ORVStorageFilter *filter = filterOn(drive->wholeMedia());
    ASSERT_NE(filter, nullptr);
    ASSERT_EQ(childrenOf(filter).size(), 1u);
    // The withdrawal failed, so the filter counts as allowed; the same list re-applies
    // read-only and makes a new child. The earlier one is not leaked (checked at tear-down).
    ASSERT_EQ(setRights({classLine(dtCdDvd, drReadOnly)}), kIOReturnSuccess);
    settle();
    // Two children: the first from the original read-only decision, the second from re-applying
    // read-only after the failed withdrawal.
    EXPECT_EQ(childrenOf(filter).size(), 2u);
    EXPECT_EQ(drive->driver()->getWithdrawCount(), 2u);
}

TEST_F(FilterTest, childThatCannotBeMadeLeavesTheMediumUnusable)
{
    // Read-only needs a child, and only that child's allocation fails. The filter stays attached
    // with nothing under it, so the parent cannot be mounted.
    ASSERT_EQ(setRights({classLine(dtUsbStorage, drReadOnly)}), kIOReturnSuccess);
    failAllocations("IOMedia", 1, 1); // the stick's own medium is made, the filter's child not
    SimDevicePtr stick = plugUsbStick();
    settle();
    clearAllocationFailures();
    com_tarnix_driver_ORVStorageFilter *filter = filterOn(stick->wholeMedia());
    EXPECT_NE(filter, nullptr) << "the filter stays attached";
    EXPECT_TRUE(childrenOf(filter).empty());
    EXPECT_TRUE(mounts().empty()) << "nothing mounts the parent";
}

TEST_F(FilterTest, discWhoseChildCannotBeMadeIsStillWithdrawn)
{
    // Under deny the disc is withdrawn whether or not the child could be made.
    ASSERT_EQ(setRights({classLine(dtCdDvd, drDeny)}), kIOReturnSuccess);
    failAllocations("IOMedia", 1); // the disc is an IODVDMedia; the child is the first IOMedia
    SimDevicePtr drive = plugOpticalDrive(rewritableDvd());
    settle();
    clearAllocationFailures();
    EXPECT_EQ(drive->driver()->getWithdrawCount(), 1u);
    EXPECT_TRUE(mounts().empty());
}

TEST_F(FilterTest, allowedMediumWhoseChildCannotBeMadeGoesUnfiltered)
{
    // Under allow, a child that cannot be made leaves no filter on the medium, and the
    // unpartitioned stick mounts writable without one.
    ASSERT_EQ(setRights({classLine(dtUsbStorage, drAllow)}), kIOReturnSuccess);
    UsbStickSpec whole;
    whole.disk.partitioned = false;
    failAllocations("IOMedia", 1, 1);
    SimDevicePtr stick = plugUsbStick(whole);
    settle();
    clearAllocationFailures();
    EXPECT_EQ(filterOn(stick->wholeMedia()), nullptr);
    ASSERT_EQ(mounts().size(), 1u);
    EXPECT_TRUE(mounts()[0].writable);
}

TEST_F(FilterTest, probeRefusesChildrenAndBlankUsbCds)
{
    // Under an allow list, a USB CD with no volumes gets no filter. The stick does get one, and
    // its child carries the partition scheme; no second filter attaches to that child.
    ASSERT_EQ(setRights({classLine(dtUsbStorage, drAllow)}), kIOReturnSuccess);
    OpticalDriveSpec blank;
    blank.kind = DiscKind::CD;
    blank.behindUsb = true;
    blank.disc.volumes.clear();
    SimDevicePtr cd = plugOpticalDrive(blank);
    SimDevicePtr stick = plugUsbStick();
    settle();
    EXPECT_EQ(filterOn(cd->wholeMedia()), nullptr);
    IOMedia *child = childrenOf(filterOn(stick->wholeMedia())).at(0);
    EXPECT_NE(clientOfClass(child, "SimPartitionScheme"), nullptr)
        << "partition schemes match the child, not the parent";
    EXPECT_EQ(filterOn(child), nullptr);
}

// ---- the device in the parent's place ---------------------------------------------------------

TEST_F(FilterTest, parentIsKeptFromOthersAndStaysBusyUntilStop)
{
    // Under deny the filter holds the whole medium: another client's open for reading fails, and
    // the filter keeps its busy state raised until it is stopped.
    ASSERT_EQ(setRights({classLine(dtUsbStorage, drDeny)}), kIOReturnSuccess);
    UsbStickSpec spec;
    spec.disk.partitioned = false;
    SimDevicePtr stick = plugUsbStick(spec);
    settle();
    com_tarnix_driver_ORVStorageFilter *filter = filterOn(stick->wholeMedia());
    ASSERT_NE(filter, nullptr);
    // Retained so the object can still be queried after its synchronous termination.
    filter->retain();
    SimVolume *raw = new SimVolume;
    raw->init();
    EXPECT_FALSE(stick->wholeMedia()->open(raw, 0, kIOStorageAccessReader))
        << "the filter answers busy for its medium";
    raw->release();
    EXPECT_EQ(filter->getBusyState(), 1u);
    filter->terminate(kIOServiceSynchronous);
    EXPECT_EQ(filter->getBusyState(), 0u) << "lowered in stop";
    filter->release();
}

TEST_F(FilterTest, ioPassesThroughUnchanged)
{
    ASSERT_EQ(setRights({classLine(dtUsbStorage, drAllow)}), kIOReturnSuccess);
    UsbStickSpec spec;
    spec.disk.partitioned = false;
    SimDevicePtr stick = plugUsbStick(spec);
    settle();
    // The unpartitioned stick's volume sits on the filter's child. Data written through it at
    // offset 1024 reads back, and lies at the same offset on the storage, so nothing is shifted or
    // rewritten.
    SimVolume *volume = SimVolume::copyVolume("UNTITLED");
    ASSERT_NE(volume, nullptr);
    EXPECT_STREQ(volume->getMedium()->getName(), "ORV_Controlled_1");
    EXPECT_EQ(volume->writeBytes(1024, "payload", 7), kIOReturnSuccess);
    char back[8] = {};
    EXPECT_EQ(volume->readBytes(1024, back, 7), kIOReturnSuccess);
    volume->release();
    EXPECT_STREQ(back, "payload");
    EXPECT_EQ(stick->storage()->peek(1024, 7), "payload");
}

// ---- events ---------------------------------------------------------------------------------

TEST_F(FilterTest, attachAndDetachRecordsReachTheQueue)
{
    // Connects before any device appears so that every record is queued.
    ServiceSide service;
    ASSERT_EQ(service.connect(m_rights), kIOReturnSuccess);
    ASSERT_EQ(setRights({classLine(dtUsbStorage, drDeny), classLine(dtCdDvd, drAllow)}),
              kIOReturnSuccess);
    SimDevicePtr stick = plugUsbStick();
    SimDevicePtr dvd = plugOpticalDrive();
    settle();
    // Waits on the client's port for records to arrive before reading them.
    EXPECT_TRUE(service.port.wait(1000));
    std::vector<std::string> records = service.records();
    // Sorted because the two devices may report in either order. The USB record ends in the deny
    // right 0 and the DVD record in the allow right 1.
    std::sort(records.begin(), records.end());
    EXPECT_EQ(records, (std::vector<std::string>{eventRecord(DeviceAttached, kUsbPrefix + "0"),
                                                 eventRecord(DeviceAttached, kDvdPrefix + "1")}))
        << "an allowed pressed disc reports its attach once";

    DevEnumData data;
    // Both lines are in the connected set, the denied stick included.
    ASSERT_EQ(service.enumerate(0, &data), kIOReturnSuccess);
    EXPECT_EQ(data.count, 2u);

    stick->unplug();
    dvd->unplug();
    settle();
    EXPECT_EQ(service.records(),
              std::vector<std::string>{eventRecord(DeviceDetached, kUsbPrefix + "0")})
        << "the disc's filter never started, so no detach follows";
    ASSERT_EQ(service.enumerate(0, &data), kIOReturnSuccess);
    EXPECT_EQ(data.count, 0u) << "the disc's line leaves the connected set with its medium";
    service.connection->close();
}

TEST_F(FilterTest, enumerationPagesThroughManyDevices)
{
    ServiceSide service;
    ASSERT_EQ(service.connect(m_rights), kIOReturnSuccess);
    ASSERT_EQ(setRights({classLine(dtUsbStorage, drDeny)}), kIOReturnSuccess);
    std::vector<SimDevicePtr> sticks;
    // Twenty denied sticks with 80-character vendor and product names, so the lines need more than
    // one page.
    for (int i = 0; i < 20; ++i) {
        UsbStickSpec spec;
        spec.usb.serial = "PAGE" + std::to_string(100 + i);
        spec.usb.vendorName = std::string(80, 'V');
        spec.usb.productName = std::string(80, 'P');
        sticks.push_back(plugUsbStick(spec));
    }
    settle();
    std::vector<std::string> lines;
    int32_t start = 0;
    int pages = 0;
    // The ten-page bound ends the loop if the status never stops saying more.
    for (DevEnumData data; pages < 10;) {
        ASSERT_EQ(service.enumerate(start, &data), kIOReturnSuccess);
        ++pages;
        // Each line ends in a newline; length includes the trailing NUL, which is dropped here.
        std::string text(data.text, data.length - 1);
        for (size_t at = 0; at < text.size();) {
            const size_t end = text.find('\n', at);
            lines.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        start += static_cast<int32_t>(data.count);
        if (data.status != desMore)
            break;
    }
    EXPECT_EQ(pages, 2) << "twenty lines of 150 bytes take two pages";
    ASSERT_EQ(lines.size(), 20u);
    // Sorted because the order is not fixed; PAGE100 then comes first.
    std::sort(lines.begin(), lines.end());
    // The names come back cut to 63 characters: 12 + 7 + 1 + 63 + 1 + 63 + 2 = 149 characters, or
    // 150 with the newline, so twenty lines make 3000 bytes.
    EXPECT_EQ(lines.front(), "1\t1d50\t6a2b\tPAGE100\t" + std::string(63, 'V') + "\t" +
                                 std::string(63, 'P') + "\t0");
    service.connection->close();
}

TEST_F(FilterTest, dataStringKeepsTheRightItWasBuiltWith)
{
    ServiceSide service;
    ASSERT_EQ(service.connect(m_rights), kIOReturnSuccess);
    ASSERT_EQ(setRights({classLine(dtUsbStorage, drDeny)}), kIOReturnSuccess);
    UsbStickSpec spec;
    spec.disk.partitioned = false;
    SimDevicePtr stick = plugUsbStick(spec);
    settle();
    ASSERT_EQ(setRights({classLine(dtUsbStorage, drAllow)}), kIOReturnSuccess);
    settle();
    IOMedia *child = childrenOf(filterOn(stick->wholeMedia())).at(0);
    // The child appeared only after the allow list, yet its match string still ends in 0, the
    // right in force when the device was first evaluated. The detach record carries the same
    // string.
    EXPECT_EQ(stringProperty(child, ORV_MATCH_KEY), kUsbPrefix + "0");
    stick->unplug();
    EXPECT_EQ(service.records().back(), eventRecord(DeviceDetached, kUsbPrefix + "0"));
    service.connection->close();
}

TEST_F(FilterTest, quietTerminationReportsNoDetach)
{
    ServiceSide service;
    ASSERT_EQ(service.connect(m_rights), kIOReturnSuccess);
    ASSERT_EQ(setRights({classLine(dtUsbStorage, drDeny)}), kIOReturnSuccess);
    UsbStickSpec spec;
    spec.disk.partitioned = false;
    SimDevicePtr stick = plugUsbStick(spec);
    settle();
    com_tarnix_driver_ORVStorageFilter *filter = filterOn(stick->wholeMedia());
    ASSERT_NE(filter, nullptr);
    // Reads the pending attach record so that the check after termination sees only what
    // termination sent.
    service.records();
    // A required, synchronous termination of the filter alone produces no detach record.
    filter->terminate(kIOServiceRequired | kIOServiceSynchronous);
    EXPECT_TRUE(service.records().empty());
    service.connection->close();
}

// ---- the rights service's absence and the filters' own serialisation ------------------------

class FilterWithoutRightsService : public KernelTest
{
};

// With only the filter's personality registered there is no rights service. The filter asks for a
// 15-second wait, then treats the stick as denied and publishes no child; at stop it looks the
// service up once with a wait of 0.
TEST_F(FilterWithoutRightsService, waitsFifteenSecondsThenDeniesQuietly)
{
    OSDictionary *personality = portlatch_copyPersonality(ORV_STORAGE_FILTER_NAME);
    ASSERT_TRUE(DriverCatalogue::addPersonality(personality));
    personality->release();
    clearRequestedWaits();
    SimDevicePtr stick = plugUsbStick();
    settle();
    com_tarnix_driver_ORVStorageFilter *filter = filterOn(stick->wholeMedia());
    ASSERT_NE(filter, nullptr);
    EXPECT_TRUE(childrenOf(filter).empty()) << "no rights service is deny";
    EXPECT_TRUE(SimVolume::mounted().empty());
    const std::vector<uint64_t> waits = requestedWaits();
    EXPECT_NE(std::find(waits.begin(), waits.end(), 15 * kNanosecondsPerSecond), waits.end());

    clearRequestedWaits();
    stick->unplug();
    EXPECT_EQ(requestedWaits(), std::vector<uint64_t>{0})
        << "stop looks the service up without waiting";
    // Removes the personality so it does not stay in the catalogue for later tests.
    DriverCatalogue::removePersonalities(ORV_STORAGE_FILTER_NAME);
}

TEST_F(FilterTest, reapplyingOnAStoppedFilterDoesNothing)
{
    // After unplugging, the retained but stopped filter refuses to re-apply the allow list and
    // publishes nothing.
    ASSERT_EQ(setRights({classLine(dtUsbStorage, drDeny)}), kIOReturnSuccess);
    UsbStickSpec spec;
    spec.disk.partitioned = false;
    SimDevicePtr stick = plugUsbStick(spec);
    settle();
    com_tarnix_driver_ORVStorageFilter *filter = filterOn(stick->wholeMedia());
    ASSERT_NE(filter, nullptr);
    filter->retain();
    stick->unplug();
    ASSERT_EQ(setRights({classLine(dtUsbStorage, drAllow)}), kIOReturnSuccess);
    EXPECT_FALSE(filter->onRightsChangeNotification());
    EXPECT_TRUE(childrenOf(filter).empty());
    filter->release();
}

// A filter that lets the test set a rights list at the last moment before the filter
// registers: a list set then is not announced to it, since only registered filters are told.
class LateListFilter : public com_tarnix_driver_ORVStorageFilter
{
    KSIM_DECLARE_CLASS(LateListFilter)

    static std::function<void()> s_beforeRegistration; // runs once, on the matching thread

    bool init(OSDictionary *properties) override
    {
        if (!com_tarnix_driver_ORVStorageFilter::init(properties))
            return false;
        setName(ORV_STORAGE_FILTER_NAME); // the rights service finds its filters by name
        return true;
    }

    // Swapping the hook into a local empties the static before calling it, so it runs at most once
    // even if registration happens again. It runs before the base registration, while the rights
    // service does not yet tell this filter of new lists.
    void registerService(IOOptionBits options) override
    {
        std::function<void()> hook;
        hook.swap(s_beforeRegistration);
        if (hook)
            hook();
        com_tarnix_driver_ORVStorageFilter::registerService(options);
    }
};
KSIM_DEFINE_CLASS(LateListFilter, com_tarnix_driver_ORVStorageFilter)
std::function<void()> LateListFilter::s_beforeRegistration;

struct LateListCase
{
    DeviceRight atStart; // in force when the filter asks for its right
    DeviceRight late;    // set just before it registers
    const char *child;   // what it ends with: its child's name, or null for none
    // Whether the final child and its volume are writable.
    bool writable;
};

std::ostream &operator<<(std::ostream &out, const LateListCase &c)
{
    return out << c.atStart << "->" << c.late;
}

class LateList : public KernelTest, public ::testing::WithParamInterface<LateListCase>
{
protected:
    // Registers the rights service and a filter personality whose class is swapped to
    // LateListFilter, then looks up the running rights service.
    void SetUp() override
    {
        KernelTest::SetUp();
        OSDictionary *rights = portlatch_copyPersonality(ORV_RIGHTS_SERVICE_NAME);
        ASSERT_TRUE(DriverCatalogue::addPersonality(rights));
        rights->release();
        OSDictionary *filter = portlatch_copyPersonality(ORV_STORAGE_FILTER_NAME);
        OSString *lateClass = OSString::withCString("LateListFilter");
        filter->setObject("IOClass", lateClass);
        lateClass->release();
        ASSERT_TRUE(DriverCatalogue::addPersonality(filter));
        filter->release();
        settle();
        m_rights = ioCast<com_tarnix_driver_ORVDeviceRights>(
            iokitsim::findService(ORV_RIGHTS_SERVICE_NAME, 0));
        ASSERT_NE(m_rights, nullptr);
    }

    void TearDown() override
    {
        // The hook captures a finished test's locals by reference, so it is cleared before another
        // test can plug a device.
        LateListFilter::s_beforeRegistration = nullptr;
        if (m_rights)
            m_rights->release();
        KernelTest::TearDown();
    }

    // Sends a list holding one USB class line with the given right.
    IOReturn setRights(DeviceRight right)
    {
        OSDictionary *properties =
            command(ORV_RIGHTS_LIST_KEY, stringSet({classLine(dtUsbStorage, right)}));
        const IOReturn result = m_rights->setProperties(properties);
        properties->release();
        return result;
    }

    com_tarnix_driver_ORVDeviceRights *m_rights = nullptr;
};

TEST_P(LateList, filterEndsOnTheListInForce)
{
    const LateListCase &c = GetParam();
    ServiceSide service;
    ASSERT_EQ(service.connect(m_rights), kIOReturnSuccess);
    ASSERT_EQ(setRights(c.atStart), kIOReturnSuccess);
    IOReturn lateResult = kIOReturnError;
    // Runs inside the filter's registerService, after the filter has asked for its right but
    // before it is registered, so the late list is not announced to it.
    LateListFilter::s_beforeRegistration = [&] { lateResult = setRights(c.late); };
    UsbStickSpec spec;
    spec.disk.partitioned = false;
    SimDevicePtr stick = plugUsbStick(spec);
    settle();
    EXPECT_EQ(lateResult, kIOReturnSuccess) << "the list came while the filter started";

    // The attach names the right the filter applied, not the one it asked for first; so does
    // its child.
    char right[16];
    // Hex, as in the match string and the event record.
    std::snprintf(right, sizeof right, "%x", static_cast<unsigned>(c.late));
    EXPECT_EQ(service.records(),
              std::vector<std::string>{eventRecord(DeviceAttached, kUsbPrefix + right)});
    service.connection->close();

    // The child, if any, and the mount follow the late right, not the one in force when the filter
    // first asked.
    const std::vector<IOMedia *> children = childrenOf(filterOn(stick->wholeMedia()));
    const std::vector<MountedVolume> volumes = SimVolume::mounted();
    if (!c.child) {
        EXPECT_TRUE(children.empty());
        EXPECT_TRUE(volumes.empty());
        return;
    }
    ASSERT_EQ(children.size(), 1u);
    EXPECT_STREQ(children[0]->getName(), c.child);
    EXPECT_EQ(children[0]->isWritable(), c.writable);
    EXPECT_EQ(stringProperty(children[0], ORV_MATCH_KEY), kUsbPrefix + right);
    ASSERT_EQ(volumes.size(), 1u);
    EXPECT_EQ(volumes[0].writable, c.writable);
}

// A late deny removes what the starting right would have given; a late read-only or allow yields
// the matching child; allow to allow covers the path where nothing changes.
INSTANTIATE_TEST_SUITE_P(
    Rights, LateList,
    ::testing::Values(LateListCase{drAllow, drDeny, nullptr, false},
                      LateListCase{drReadOnly, drDeny, nullptr, false},
                      LateListCase{drAllow, drReadOnly, "ORV_Controlled_10", false},
                      LateListCase{drDeny, drAllow, "ORV_Controlled_1", true},
                      LateListCase{drAllow, drAllow, "ORV_Controlled_1", true}));

TEST_F(FilterTest, rightsChangesWhileDevicesComeAndGo)
{
    // Ends the background loop; it is atomic because the changer thread reads it while the main
    // thread sets it.
    std::atomic<bool> done{false};
    // Cycles allow, read-only and deny as fast as it can, ignoring the results, while sticks come
    // and go.
    std::thread changer([&] {
        const DeviceRight rights[] = {drAllow, drReadOnly, drDeny};
        for (int i = 0; !done; ++i)
            setRights({classLine(dtUsbStorage, rights[i % 3])});
    });
    for (int round = 0; round < 6; ++round) {
        UsbStickSpec spec;
        spec.usb.serial = "ROUND" + std::to_string(round);
        SimDevicePtr stick = plugUsbStick(spec);
        // Each stick lives 0 to 50 ms, so list changes land at different points of its life; even
        // rounds pass true to unplug and odd rounds pass false.
        std::this_thread::sleep_for(std::chrono::milliseconds(10 * round));
        stick->unplug(round % 2 == 0);
    }
    done = true;
    changer.join();
    settle();
    // Once all is quiet, allow must find no leftover volume from the six unplugged sticks, and a
    // new stick must still mount exactly once.
    ASSERT_EQ(setRights({classLine(dtUsbStorage, drAllow)}), kIOReturnSuccess);
    settle();
    EXPECT_TRUE(SimVolume::mounted().empty());
    SimDevicePtr last = plugUsbStick();
    settle();
    EXPECT_EQ(SimVolume::mounted().size(), 1u);
}

} // namespace
