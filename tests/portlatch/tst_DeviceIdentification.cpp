// Device identification: one fixture per device class, from a simulated registry to the exact
// DeviceDataString.
#include "KernelTestSupport.h"
#include "ORVStorageFilter.h"

#include <KernelSim.h>
#include <OSString.h>
#include <SimHardware.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

// Reaches the filter's m_deviceInfo and m_currentRight directly, so a test can run the
// identification passes on a filter that is never attached to a medium and choose the right that
// the data string is built with.
class ORVStorageFilterTestAccess
{
public:
    // Returns a reference, so getDeviceInfo fills the filter's own record in place, and later
    // calls to getDeviceDataString, isBurnable and doNotAttachIfAllowed read what it stored.
    static DeviceInfo &record(com_tarnix_driver_ORVStorageFilter *filter)
    {
        return filter->m_deviceInfo;
    }
    // Only writes the field. In dataStringIsBuiltOnceAndRetriedAfterAFailure, a data string that
    // was already built keeps the right it was built with, even after this call.
    static void setRight(com_tarnix_driver_ORVStorageFilter *filter, DeviceRight right)
    {
        filter->m_currentRight = right;
    }
};

namespace {

using Access = ORVStorageFilterTestAccess;
using namespace iokitsim;

// What identify learns about one medium, gathered into plain values so each test can compare them
// after the filter is gone.
struct Identity
{
    // The type that isDeviceInteresting returned. It is dtNone for a medium with no provider the
    // filter knows.
    DeviceType probed = dtNone;
    bool identified = false;
    // Holds the text "<null>" when getDeviceDataString returned null, so an equality check fails
    // with a readable value instead of dereferencing null.
    std::string dataString;
    bool burnable = false;
    bool doNotAttachIfAllowed = false;
};

// Runs both passes as a filter would on `media`, then builds the data string with `right`.
Identity identify(IOMedia *media, DeviceRight right = drDeny)
{
    // Made with new and init only, and never attached, so no matching or probing by the kernel
    // runs. It is released before returning, so TearDown's instance counts stay at zero.
    com_tarnix_driver_ORVStorageFilter *filter = new com_tarnix_driver_ORVStorageFilter;
    filter->init();
    Identity id;
    // The order matters: the probed type is passed into getDeviceInfo, which fills the filter's
    // record through Access::record.
    id.probed = filter->isDeviceInteresting(media);
    id.identified = filter->getDeviceInfo(media, id.probed, Access::record(filter));
    // Set after identification but before the string is built, because the right is the string's
    // last field, written in hexadecimal: drReadOnly appears as "a".
    Access::setRight(filter, right);
    OSString *text = filter->getDeviceDataString();
    id.dataString = text ? text->getCStringNoCopy() : "<null>";
    // The caller owns the returned string and must release it. The retry test releases two results
    // that are the same object.
    if (text)
        text->release();
    id.burnable = Access::record(filter).isBurnable();
    id.doNotAttachIfAllowed = Access::record(filter).doNotAttachIfAllowed();
    filter->release();
    return id;
}

// Matches the length that was asked for, not the length after kTestTimeScale shrinks it: a 10 s
// wait counts as 10 * kNanosecondsPerSecond even though it lasts about 100 ms. Tests call
// clearRequestedWaits first, so only waits from identify are counted.
bool waitedFor(uint64_t ns)
{
    const std::vector<uint64_t> waits = requestedWaits();
    return std::find(waits.begin(), waits.end(), ns) != waits.end();
}

// ---- USB ------------------------------------------------------------------------------------

class UsbStickIdentification : public KernelTest
{
};

// The data string has seven tab-separated fields: device type, vendor id and product id in
// hexadecimal, then serial, vendor name, product name, and last the right in hexadecimal. Here
// drDeny is written as 0.
TEST_F(UsbStickIdentification, readsAllFiveProperties)
{
    SimDevicePtr stick = plugUsbStick();
    settle();
    const Identity whole = identify(stick->wholeMedia());
    EXPECT_EQ(whole.probed, dtUsbStorage);
    EXPECT_TRUE(whole.identified);
    EXPECT_EQ(whole.dataString, "1\t1d50\t6a2b\tQX7700A1\tKorvane\tFlashKey 8\t0");
    EXPECT_FALSE(whole.doNotAttachIfAllowed);

    // A partition of the stick reports the same identity as the whole medium, and only its right
    // field differs.
    const Identity partition = identify(partitionOf(stick->wholeMedia(), 1), drReadOnly);
    EXPECT_EQ(partition.dataString, "1\t1d50\t6a2b\tQX7700A1\tKorvane\tFlashKey 8\ta")
        << "the right is written in hexadecimal";
}

// The serial and product name are removed, and after plugging, idVendor is replaced with a string.
// Identification still succeeds: a mistyped number becomes 0, and each missing text becomes an
// empty field between tabs.
TEST_F(UsbStickIdentification, missingOrMistypedPropertiesStayEmpty)
{
    UsbStickSpec spec;
    spec.usb.serial.reset();
    spec.usb.productName.reset();
    SimDevicePtr stick = plugUsbStick(spec);
    settle();
    stick->node("IOUSBDevice")->setProperty("idVendor", "1d50"); // a string, not a number
    const Identity id = identify(stick->wholeMedia());
    EXPECT_TRUE(id.identified);
    EXPECT_EQ(id.dataString, "1\t0\t6a2b\t\tKorvane\t\t0");
}

// Each tab, CR and LF in the serial becomes one space, so "SER\tIAL\r\nX" turns into "SER IAL  X".
// Each text is cut to 63 bytes, and vendor id 0xABCD is written in lower case as abcd.
TEST_F(UsbStickIdentification, cutsLongTextsAndKeepsSeparatorsOut)
{
    UsbStickSpec spec;
    spec.usb.vendorId = 0xABCD;
    spec.usb.serial = std::string("SER\tIAL\r\nX");
    spec.usb.vendorName = std::string(64, 'V');
    spec.usb.productName = std::string(100, 'P');
    SimDevicePtr stick = plugUsbStick(spec);
    settle();
    const Identity id = identify(stick->wholeMedia());
    const std::string expected =
        "1\tabcd\t6a2b\tSER IAL  X\t" + std::string(63, 'V') + "\t" + std::string(63, 'P') + "\t0";
    EXPECT_EQ(id.dataString, expected) << "longer than 127 characters: built on the heap";
}

// A cut falls before a UTF-8 character that would not fit whole, so that what is kept reads
// back as the device names itself (a rule written from it matches it).
TEST_F(UsbStickIdentification, cutsBeforeACharacterThatDoesNotFit)
{
    const std::string e = "\xc3\xa9";            // two bytes
    const std::string euro = "\xe2\x82\xac";     // three
    const std::string face = "\xf0\x9f\x98\x80"; // four
    // Every field in the spec below is 64 bytes long against the 63-byte limit. For example, 62
    // 'Y' plus the two-byte character would end at byte 64, so the character and the Z after it
    // are dropped, leaving 62 bytes. With 61 'S', the same character ends exactly at byte 63 and
    // is kept.
    struct Case
    {
        const char *name;
        std::optional<std::string> serial, vendorName, productName;
        std::string expected; // serial, vendor and product name as the data string has them
    } cases[] = {
        {"serialCutInsideATwoByteCharacter",
         std::string(62, 'Y') + e + "Z",
         {},
         {},
         std::string(62, 'Y') + "\tKorvane\tFlashKey 8"},
        {"productNameCutInsideAThreeByteOne",
         {},
         {},
         std::string(61, 'P') + euro,
         "QX7700A1\tKorvane\t" + std::string(61, 'P')},
        {"vendorNameCutInsideAFourByteOne",
         {},
         std::string(60, 'V') + face + "W",
         {},
         "QX7700A1\t" + std::string(60, 'V') + "\tFlashKey 8"},
        {"aCharacterEndingAtTheCutStays",
         std::string(61, 'S') + e + "Z",
         {},
         {},
         std::string(61, 'S') + e + "\tKorvane\tFlashKey 8"},
        // Not UTF-8 at all: kept byte for byte, as before.
        {"otherBytesAreLeftAlone",
         std::string(62, 'L') + "\xe9\xe9",
         {},
         {},
         std::string(62, 'L') + "\xe9\tKorvane\tFlashKey 8"},
    };
    // Each case plugs its own stick and unplugs it before the next case. Any field a case leaves
    // unset keeps its default value, QX7700A1, Korvane or FlashKey 8, as the expected strings
    // show.
    for (const Case &c : cases) {
        UsbStickSpec spec;
        if (c.serial)
            spec.usb.serial = c.serial;
        if (c.vendorName)
            spec.usb.vendorName = c.vendorName;
        if (c.productName)
            spec.usb.productName = c.productName;
        SimDevicePtr stick = plugUsbStick(spec);
        settle();
        EXPECT_EQ(identify(stick->wholeMedia()).dataString, "1\t1d50\t6a2b\t" + c.expected + "\t0")
            << c.name;
        stick->unplug();
    }

    // A disc's name is its serial number, and the part before its first space its vendor.
    OpticalDriveSpec disc;
    // The serial is the whole name cut to 63 bytes: 62 'D' plus the two-byte character would reach
    // 64, so only 62 'D' remain. The vendor, the part before the space, is cut the same way, and
    // the product is "DVD".
    disc.mediaName = std::string(62, 'D') + e + " DVD";
    SimDevicePtr drive = plugOpticalDrive(disc);
    settle();
    EXPECT_EQ(identify(drive->wholeMedia()).dataString,
              "a\t0\t0\t" + std::string(62, 'D') + "\t" + std::string(62, 'D') + "\tDVD\t0");
}

// A 100-byte product name pushes the string past 127 characters, so it is built on the heap, which
// is where one failed kernelAlloc makes the first build return null. Nothing is kept from that
// failure, so the next call builds the string. Every later call returns that same object.
TEST_F(UsbStickIdentification, dataStringIsBuiltOnceAndRetriedAfterAFailure)
{
    UsbStickSpec spec;
    spec.usb.productName = std::string(100, 'P');
    SimDevicePtr stick = plugUsbStick(spec);
    settle();
    com_tarnix_driver_ORVStorageFilter *filter = new com_tarnix_driver_ORVStorageFilter;
    filter->init();
    ASSERT_TRUE(filter->getDeviceInfo(stick->wholeMedia(), dtUsbStorage, Access::record(filter)));
    // Makes one kernelAlloc allocation fail, which is the heap allocation for this long string.
    failAllocations("kernelAlloc", 1);
    EXPECT_EQ(filter->getDeviceDataString(), nullptr);
    clearAllocationFailures();
    OSString *first = filter->getDeviceDataString();
    ASSERT_NE(first, nullptr);
    Access::setRight(filter, drAllow);
    OSString *second = filter->getDeviceDataString();
    // The string built earlier ends with 0 even though the right is now drAllow.
    EXPECT_EQ(first, second) << "kept, with the right it was built with";
    EXPECT_EQ(std::string(second->getCStringNoCopy()).back(), '0');
    first->release();
    second->release();
    filter->release();
}

// media4U1 sets doNotAttachIfAllowed on the whole medium only. The stick's partition does not get
// it.
TEST_F(UsbStickIdentification, media4U1IsNeverFilteredWhenAllowed)
{
    UsbStickSpec spec;
    spec.media4U1 = true;
    SimDevicePtr stick = plugUsbStick(spec);
    settle();
    EXPECT_TRUE(identify(stick->wholeMedia()).doNotAttachIfAllowed);
    EXPECT_FALSE(identify(partitionOf(stick->wholeMedia(), 1)).doNotAttachIfAllowed)
        << "only the medium of that class itself";
}

// ---- FireWire -------------------------------------------------------------------------------

class FireWireIdentification : public KernelTest
{
};

// The serial is the GUID in upper-case hexadecimal without zero padding, so a GUID of 0x1F gives
// "1F".
TEST_F(FireWireIdentification, serialIsTheGuidInUpperCaseHex)
{
    SimDevicePtr disk = plugFireWireDisk();
    settle();
    const Identity id = identify(disk->wholeMedia());
    EXPECT_EQ(id.probed, dtFireWire);
    EXPECT_EQ(id.dataString, "8\ta1b2\t4c01\t30E1F2A3B4C5D6\tQuillon\tFW Drive 400\t0");

    FireWireDiskSpec small;
    small.guid = 0x1F;
    SimDevicePtr other = plugFireWireDisk(small);
    settle();
    EXPECT_EQ(identify(other->wholeMedia()).dataString,
              "8\ta1b2\t4c01\t1F\tQuillon\tFW Drive 400\t0");
}

// ---- optical, internal ----------------------------------------------------------------------

class InternalOpticalIdentification : public KernelTest
{
};

// For an internal disc, the serial is the medium's whole name, the vendor is the part before its
// first space, and the product is the rest. The vendor and product ids are 0. A DVD-RW media type
// makes the disc burnable.
TEST_F(InternalOpticalIdentification, wholeDiscIsReadFromTheMediumItself)
{
    OpticalDriveSpec spec;
    spec.mediaName = std::string("ABC DVD-RW DRIVE");
    spec.mediaType = std::string("DVD-RW");
    SimDevicePtr drive = plugOpticalDrive(spec);
    settle();
    const Identity id = identify(drive->wholeMedia());
    EXPECT_EQ(id.probed, dtCdDvd);
    EXPECT_TRUE(id.identified);
    EXPECT_TRUE(id.burnable);
    EXPECT_EQ(id.dataString, "a\t0\t0\tABC DVD-RW DRIVE\tABC\tDVD-RW DRIVE\t0");
}

// A name without a space fills the serial, vendor and product fields alike. A CD-ROM media type is
// not burnable.
TEST_F(InternalOpticalIdentification, pressedDiscAndNamesWithoutASpace)
{
    OpticalDriveSpec spec;
    spec.kind = DiscKind::CD;
    spec.mediaName = std::string("ZENTRACD");
    spec.mediaType = std::string("CD-ROM");
    SimDevicePtr drive = plugOpticalDrive(spec);
    settle();
    const Identity id = identify(drive->wholeMedia());
    EXPECT_FALSE(id.burnable);
    EXPECT_EQ(id.dataString, "a\t0\t0\tZENTRACD\tZENTRACD\tZENTRACD\t0");
}

// The probe still returns dtCdDvd, but getDeviceInfo fails when the medium has no name.
TEST_F(InternalOpticalIdentification, discWithoutARegistryNameIsNotIdentified)
{
    OpticalDriveSpec spec;
    spec.mediaName.reset();
    SimDevicePtr drive = plugOpticalDrive(spec);
    settle();
    const Identity id = identify(drive->wholeMedia());
    EXPECT_EQ(id.probed, dtCdDvd);
    EXPECT_FALSE(id.identified);
}

// The partition is identified from the disc above it. "ZENTRA DVD-RW DRIVE" is the drive's default
// name, and DVD+RW counts as burnable.
TEST_F(InternalOpticalIdentification, partitionsOfADiscCarryTheDiscsIdentity)
{
    OpticalDriveSpec spec;
    spec.mediaType = std::string("DVD+RW");
    spec.disc.partitioned = true;
    SimDevicePtr drive = plugOpticalDrive(spec);
    settle();
    IOMedia *partition = partitionOf(drive->wholeMedia(), 1);
    ASSERT_NE(partition, nullptr);
    const Identity id = identify(partition);
    EXPECT_EQ(id.probed, dtCdDvd);
    EXPECT_TRUE(id.burnable);
    EXPECT_EQ(id.dataString, "a\t0\t0\tZENTRA DVD-RW DRIVE\tZENTRA\tDVD-RW DRIVE\t0");
}

// ---- optical, behind USB --------------------------------------------------------------------

class UsbOpticalIdentification : public KernelTest
{
protected:
    // Plugs a partitioned DVD-RW in a drive behind USB. Passing false removes the USB device's
    // serial, so the tests can tell which ancestor supplied each field.
    SimDevicePtr plug(bool usbSerial)
    {
        OpticalDriveSpec spec;
        spec.behindUsb = true;
        spec.mediaType = std::string("DVD-RW");
        spec.disc.partitioned = true;
        if (!usbSerial)
            spec.usb.serial.reset();
        SimDevicePtr drive = plugOpticalDrive(spec);
        settle();
        return drive;
    }
};

// The partition probes as dtCdDvd and keeps the disc's burnable flag. Every field the USB device
// sets then replaces the disc's value, including the type, which becomes 1.
TEST_F(UsbOpticalIdentification, partitionProbesAsDiscAndReadsAsUsb)
{
    SimDevicePtr drive = plug(true);
    const Identity id = identify(partitionOf(drive->wholeMedia(), 1));
    EXPECT_EQ(id.probed, dtCdDvd) << "the disc is the nearer ancestor";
    EXPECT_TRUE(id.burnable) << "kept from the disc";
    EXPECT_EQ(id.dataString, "1\t1d50\t6a2b\tQX7700A1\tKorvane\tFlashKey 8\t0")
        << "the USB device overwrites what it sets";
}

// Without a USB serial, the serial field keeps the disc's name, while the type, ids and names come
// from the USB device.
TEST_F(UsbOpticalIdentification, withoutAUsbSerialTheDiscNameStays)
{
    SimDevicePtr drive = plug(false);
    const Identity id = identify(partitionOf(drive->wholeMedia(), 1));
    EXPECT_EQ(id.dataString, "1\t1d50\t6a2b\tZENTRA DVD-RW DRIVE\tKorvane\tFlashKey 8\t0");
}

// The whole disc medium sits above the disc layer, so it probes as USB storage and is not
// burnable.
TEST_F(UsbOpticalIdentification, wholeDiscHasNoOpticalAncestor)
{
    SimDevicePtr drive = plug(true);
    const Identity id = identify(drive->wholeMedia());
    EXPECT_EQ(id.probed, dtUsbStorage);
    EXPECT_FALSE(id.burnable);
    EXPECT_EQ(id.dataString, "1\t1d50\t6a2b\tQX7700A1\tKorvane\tFlashKey 8\t0");
}

// ---- card reader ----------------------------------------------------------------------------

struct CardReaderCase
{
    const char *name;
    // An empty optional means the reader has no matched name at all, which is the "absent" case.
    std::optional<std::string> nameMatched;
    bool identified;
    // Checked only when identified is true, so it is left empty for the cases that fail.
    const char *dataString;
};

class CardReaderIdentification : public KernelTest,
                                 public ::testing::WithParamInterface<CardReaderCase>
{
};

// After "pci", the ids are read as hexadecimal, with a comma between vendor and product. A missing
// product gives 0. A name without the pci prefix still identifies the reader with ids 0 0. "pci"
// alone, or no name at all, does not identify it.
TEST_P(CardReaderIdentification, idsComeFromTheMatchedName)
{
    const CardReaderCase &c = GetParam();
    CardReaderSpec spec;
    spec.nameMatched = c.nameMatched;
    SimDevicePtr reader = plugCardReader(spec);
    settle();
    const Identity id = identify(reader->wholeMedia());
    EXPECT_EQ(id.probed, dtInternalCardReader);
    EXPECT_EQ(id.identified, c.identified);
    if (c.identified) {
        EXPECT_EQ(id.dataString, c.dataString);
    }
}

// The last argument names each instance after its case's name field, so a failing case shows its
// name in the output.
INSTANTIATE_TEST_SUITE_P(
    Cases, CardReaderIdentification,
    ::testing::Values(CardReaderCase{"vendorAndProduct", std::string("pci14f3,2b1c"), true,
                                     "6\t14f3\t2b1c\t\tApple\tSDXC Card Reader\t0"},
                      CardReaderCase{"shortHex", std::string("pciab,cd"), true,
                                     "6\tab\tcd\t\tApple\tSDXC Card Reader\t0"},
                      CardReaderCase{"vendorOnly", std::string("pci14f3"), true,
                                     "6\t14f3\t0\t\tApple\tSDXC Card Reader\t0"},
                      CardReaderCase{"notPci", std::string("acpi,sdxc"), true,
                                     "6\t0\t0\t\tApple\tSDXC Card Reader\t0"},
                      CardReaderCase{"threeCharactersDoNotCount", std::string("pci"), false, ""},
                      CardReaderCase{"absent", std::nullopt, false, ""}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- Thunderbolt ----------------------------------------------------------------------------

class ThunderboltIdentification : public KernelTest
{
};

// The requested waits are cleared after settle so that only the switch lookup made by identify is
// counted. The vendor id, product id, names and serial all come from the switch.
TEST_F(ThunderboltIdentification, switchGivesIdsNamesAndSerial)
{
    SimDevicePtr device = plugThunderboltDevice();
    settle();
    clearRequestedWaits();
    const Identity id = identify(device->wholeMedia());
    EXPECT_EQ(id.probed, dtThunderbolt);
    EXPECT_EQ(id.dataString, "1c\t1c3\te21\t00A5C0DE12345678\tVeltrix\tBolt Dock\t0");
    EXPECT_TRUE(waitedFor(10 * kNanosecondsPerSecond)) << "the lookup allows 10 s";
}

// Without a model id, the product field is 0, and the names fall back to the controller's own
// names. The vendor id and serial still come from the switch.
TEST_F(ThunderboltIdentification, switchWithoutModelGivesOnlyItsVendorAndSerial)
{
    ThunderboltSpec spec;
    spec.modelId.reset();
    SimDevicePtr device = plugThunderboltDevice(spec);
    settle();
    EXPECT_EQ(identify(device->wholeMedia()).dataString,
              "1c\t1c3\t0\t00A5C0DE12345678\tIntel\tThunderbolt Controller\t0");
}

// With no switch, the lookup waits out its full 10 s, about 100 ms at the test's time scale. The
// medium is still identified, with fallback ids and an all-zero serial. The bound is 90 ms rather
// than 100 ms to leave room for timer slack.
TEST_F(ThunderboltIdentification, missingSwitchGivesUpAfterTenSeconds)
{
    ThunderboltSpec spec;
    spec.withSwitch = false;
    SimDevicePtr device = plugThunderboltDevice(spec);
    settle();
    clearRequestedWaits();
    const auto started = std::chrono::steady_clock::now();
    const Identity id = identify(device->wholeMedia());
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_TRUE(id.identified);
    EXPECT_EQ(id.dataString, "1c\t8086\t0\t000000\tIntel\tThunderbolt Controller\t0");
    EXPECT_TRUE(waitedFor(10 * kNanosecondsPerSecond));
    EXPECT_GE(waited, std::chrono::milliseconds(90)) << "10 s at the test's time scale";
}

TEST_F(ThunderboltIdentification, switchThatComesDuringTheWaitIsFound)
{
    // Scale 1.0 gives a real 10 s window, so a switch attached after 50 ms is certainly inside it.
    setTimeScale(1.0); // a real 10 s window; the switch comes well inside it
    ThunderboltSpec spec;
    spec.withSwitch = false;
    SimDevicePtr device = plugThunderboltDevice(spec);
    settle();
    IOThunderboltSwitch *tbSwitch = new IOThunderboltSwitch;
    tbSwitch->init();
    // The UID equals the device's spec.uid, and that match is how the lookup picks this switch.
    // Its vendor id 0x42 then appears as "42" in the data string.
    tbSwitch->setProperty("UID", static_cast<unsigned long long>(spec.uid), 64);
    tbSwitch->setProperty("Device Vendor ID", 0x42ULL, 32);
    std::thread late([tbSwitch] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        tbSwitch->attach(IOService::getServiceRoot());
        tbSwitch->registerService();
    });
    const Identity id = identify(device->wholeMedia());
    late.join();
    EXPECT_EQ(id.dataString, "1c\t42\t0\t00A5C0DE12345678\tIntel\tThunderbolt Controller\t0");
    // Terminated synchronously and released so that TearDown's IOService count returns to zero.
    // Restoring the scale afterwards keeps later waits in this test short.
    tbSwitch->terminate(kIOServiceSynchronous);
    tbSwitch->release();
    setTimeScale(kTestTimeScale);
}

// One device has no endpoint GUID, and for the other the number used for the lookup cannot be
// allocated. Neither may start the 10 s wait, and both fall back to the controller's ids and
// names.
TEST_F(ThunderboltIdentification, withoutEndpointOrLookupObjectsThereIsNoWait)
{
    ThunderboltSpec spec;
    spec.endpointGuid = false;
    SimDevicePtr device = plugThunderboltDevice(spec);
    ThunderboltSpec other;
    other.uid = 0x77;
    SimDevicePtr second = plugThunderboltDevice(other);
    settle();
    clearRequestedWaits();
    EXPECT_EQ(identify(device->wholeMedia()).dataString,
              "1c\t8086\t0\t000000\tIntel\tThunderbolt Controller\t0");
    failAllocations("OSNumber", 1);
    EXPECT_EQ(identify(second->wholeMedia()).dataString,
              "1c\t8086\t0\t000000\tIntel\tThunderbolt Controller\t0")
        << "the switch's number for the lookup could not be made";
    clearAllocationFailures();
    // No wait at all was requested during the two identify calls above.
    EXPECT_TRUE(requestedWaits().empty());
}

// ---- not interesting ------------------------------------------------------------------------

TEST_F(KernelTest, mediaOfOtherDevicesAreNotInteresting)
{
    // A medium with no provider that the filter knows.
    IOMedia *orphan = new IOMedia;
    orphan->init(0, 4096, 512, 0, true, true, "");
    // Each identify call uses a fresh filter, so the probe result and the failed identification
    // are checked independently.
    EXPECT_EQ(identify(orphan).probed, dtNone);
    EXPECT_FALSE(identify(orphan).identified);
    // Made with new, so it must be released here for TearDown's IOMedia count to reach zero.
    orphan->release();
}

} // namespace
