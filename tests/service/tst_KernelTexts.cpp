// The texts the service and the kernel extension exchange: the applications' rights lines
// turned into the kernel's (only lines the kernel reads), a rule's meaning for a device (the
// service's reading must be the kernel's own), and the device lines of events and
// enumerations.
#include "DeviceEvent.h"
#include "DeviceRightItem.h"
#include "RightsList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct ConversionCase
{
    const char *name;
    std::string list;
    bool converts;
    std::vector<std::string> lines; // or the start of the reason
};

std::ostream &operator<<(std::ostream &out, const ConversionCase &c)
{
    return out << c.name;
}

class Conversion : public testing::TestWithParam<ConversionCase>
{
};

TEST_P(Conversion, ClassAndRightBecomeHexadecimalTheRestStays)
{
    const ConversionCase &c = GetParam();
    // The vector starts non-empty, so the expected lists, which never hold "left over" (emptyList
    // expects nothing), show that toKernelLines replaces what the caller passed rather than
    // appending to it.
    std::vector<std::string> lines = {"left over"};
    std::string error;
    ASSERT_EQ(RightsList::toKernelLines(c.list, &lines, &error), c.converts) << error;
    if (c.converts) {
        EXPECT_EQ(lines, c.lines);
    } else {
        ASSERT_EQ(c.lines.size(), 1u);
        // Only a prefix of the reason is checked: compare(0, n, prefix) is 0 exactly when the
        // error starts with the case's text, so the wording after it may change freely.
        EXPECT_EQ(error.compare(0, c.lines[0].size(), c.lines[0]), 0) << error;
    }
}

// Class and right are read as decimal and written as lowercase hexadecimal, and blank lines are
// dropped. For example, 28 becomes 1c, 10 becomes a, 16 becomes 10, 500 becomes 1f4, and
// 4294967295 becomes ffffffff, while 4294967296 no longer fits and is refused.
INSTANTIATE_TEST_SUITE_P(
    Lists, Conversion,
    testing::Values(
        ConversionCase{"classRules",
                       "1\t0\t0\t\t0\t0\t\t1\n28\t0\t0\t\t10\t0\t\t1\n",
                       true,
                       {"1\t0\t0\t\t0\t0\t\t1", "1c\t0\t0\t\ta\t0\t\t1"}},
        ConversionCase{"deviceRuleKeepsIdsSerialAndTail",
                       "1\t0781\t5567\t\xc3\x84"
                       "1 b\t401\t0\t\t1",
                       true,
                       {"1\t0781\t5567\t\xc3\x84"
                        "1 b\t191\t0\t\t1"}},
        ConversionCase{
            "fiveFieldsAndBlankLines", "\n16\t0\t0\t\t500\n\n", true, {"10\t0\t0\t\t1f4"}},
        ConversionCase{"emptyList", "", true, {}},
        ConversionCase{"largestClass", "4294967295\t0\t0\t\t1", true, {"ffffffff\t0\t0\t\t1"}},
        ConversionCase{"noRightField", "1\t0\t0\t\t0\n1\t0\t0\t", false, {"rights line 2 has no"}},
        ConversionCase{"emptyRight", "1\t0\t0\t\t\t0\t\t1", false, {"rights line 1: the right"}},
        ConversionCase{"hexadecimalClass", "1c\t0\t0\t\t1", false, {"rights line 1: the device"}},
        ConversionCase{"signedRight", "1\t0\t0\t\t+1", false, {"rights line 1: the right"}},
        ConversionCase{"classTooLarge", "4294967296\t0\t0\t\t1", false, {"rights line 1: the dev"}},
        ConversionCase{"nulInALine",
                       std::string("1\t0\t0\tA\0B\t1", 12),
                       false,
                       {"rights line 1 holds a NUL"}},
        // The ids go through as they are: only what the kernel extension reads is taken, and
        // a list with a line it cannot read is refused as a whole.
        ConversionCase{"idsTheKernelReads",
                       "1\t0x1D50\t 6a2b\t\t1\n1\t+781\t5567\t\t0",
                       true,
                       {"1\t0x1D50\t 6a2b\t\t1", "1\t+781\t5567\t\t0"}},
        ConversionCase{"vendorTheKernelCannotRead",
                       "1\t0\t0\t\t1\n1\tzz\t0\t\t1\t0\t\t1",
                       false,
                       {"rights line 2: the kernel extension cannot read it as a rule (the "
                        "vendor id \"zz\" and the product id \"0\""}},
        ConversionCase{"productTheKernelCannotRead",
                       "1\t1d50\t6a2b x\t\t1",
                       false,
                       {"rights line 1: the kernel extension cannot read it"}},
        // It skips white space, the TAB of an empty field too.
        ConversionCase{"emptyProduct",
                       "1\t1d50\t\t\t1",
                       false,
                       {"rights line 1: the kernel extension cannot read it"}}));

// Rules and devices on which the service's reading and the kernel's items must agree.
const char *const Rules[] = {
    "1\t0\t0\t\t1",
    "1\t1d50\t0\t\ta",
    "1\t1d50\t6a2b\t\t65",
    "1\t1d50\t6a2b\tQX77\t1",
    "1\t1d50\t6a2b\tqx7700a1\t0",
    "1\t0\t0\t\t1\t1",
    "1\t0\t0\t0\t1f4",
    "1\t0\t0\t00\t1",
    "1c\t0\t0\t\ta\t10",
    "8\t0\t0\t\t10",
    "1\t1d50\t1\t\t1",
    "1\t100001d50\t0\t\t1",
    "1\t0x1d50\t0\t\t1\t0",
    "1\t1d50\t6a2b\tQX7700A1\t191\t1x",
    "a\t0\t0\t\t1",
};

// A device as it is handed both to the service's score and to the kernel item's matchDevice, with
// the serial as a C string.
struct Device
{
    uint32_t type;
    uint32_t vendorId;
    uint32_t productId;
    const char *serial;
};

const Device Devices[] = {{1, 0x1d50, 0x6a2b, "QX7700A1"},
                          {1, 0x1d50, 0x6a2b, "QX7"},
                          {1, 0x1d50, 0x6a2c, "QX7700A1"},
                          {28, 0x1c3, 0xe21, "00A5C0DE12345678"},
                          {1, 0x781, 0x5567, ""},
                          {10, 0, 0, "00"},
                          {8, 0xa1b2, 0x4c01, "30E1F2A3B4C5D6"}};

// Every rule is parsed by the kernel's own item, which must accept it. The service's rightOf must
// equal the item's right, and its score for each listed device must equal matchDevice's result, so
// the two readings cannot drift apart.
TEST(RightsReading, ScoresAndRightsAreTheKernelsOwn)
{
    for (const char *rule : Rules) {
        auto *item = new com_tarnix_driver_DeviceRightItem;
        ASSERT_TRUE(item->init(rule)) << rule;
        // getRight is cast because rightOf returns a signed 64-bit value.
        EXPECT_EQ(RightsList::rightOf(rule), static_cast<int64_t>(item->getRight())) << rule;
        for (const Device &d : Devices)
            EXPECT_EQ(RightsList::score(rule, d.type, d.vendorId, d.productId, d.serial),
                      item->matchDevice(static_cast<DeviceType>(d.type), d.vendorId, d.productId,
                                        d.serial))
                << rule << " / " << d.serial;
        item->release();
    }
}

// rightFor scores every line against one device and takes the right of the highest score; among
// equal scores the earliest line wins, and with no line or no applying line the right is 0.
TEST(RightsReading, BestScoreWinsFirstOfEqualOnes)
{
    const Device &stick = Devices[0];
    const auto right = [&](const std::vector<std::string> &lines) {
        return RightsList::rightFor(lines, stick.type, stick.vendorId, stick.productId,
                                    stick.serial);
    };
    EXPECT_EQ(right({}), 0);
    EXPECT_EQ(right({"8\t0\t0\t\t1"}), 0) << "no line applies";
    EXPECT_EQ(right({"1\t0\t0\t\t1", "1\t1d50\t6a2b\tQX7700A1\t0"}), 0) << "the device rule";
    // Both lines are the same class rule and score alike, so the first one's right, 1, is taken.
    EXPECT_EQ(right({"1\t0\t0\t\t1", "1\t0\t0\t\t0"}), 1) << "a tie: the first";
    EXPECT_EQ(right({"1\t1d50\t6a2b\tQX7700A1\t0", "1\t0\t0\t\ta\t1"}), 0)
        << "a weighed class rule only ties with a full device rule";
    // The sixth field raises the class rule above a vendor-only rule, so its right (hexadecimal a,
    // 10) wins over the vendor rule's 0.
    EXPECT_EQ(right({"1\t1d50\t0\t\t0", "1\t0\t0\t\ta\t1"}), 10) << "weighed beats the vendor";
}

// record holds the raw queue bytes: the first byte is the event code and the rest is the device
// text. expected is only compared when isEvent says fromRecord should yield an event.
struct LineCase
{
    const char *name;
    std::vector<uint8_t> record;
    bool isEvent;
    DeviceEvent expected;
};

std::ostream &operator<<(std::ostream &out, const LineCase &c)
{
    return out << c.name;
}

// Builds a record with no terminating NUL; the cutShort case appends its own.
std::vector<uint8_t> record(uint8_t event, const std::string &text)
{
    std::vector<uint8_t> bytes(1, event);
    bytes.insert(bytes.end(), text.begin(), text.end());
    return bytes;
}

// Builds the expected event field by field; right stays empty (nullopt) when the record lost it.
DeviceEvent event(DeviceEvent::Kind kind, uint32_t type, uint32_t vendor, uint32_t product,
                  const std::string &serial, const std::string &vendorName,
                  const std::string &productName, std::optional<uint32_t> right)
{
    DeviceEvent e;
    e.kind = kind;
    e.type = type;
    e.vendorId = vendor;
    e.productId = product;
    e.serialNumber = serial;
    e.vendorName = vendorName;
    e.productName = productName;
    e.right = right;
    return e;
}

class Records : public testing::TestWithParam<LineCase>
{
};

// Compares the parsed fields one by one; the data string itself is not checked here.
TEST_P(Records, ReadAsTheKernelWroteThem)
{
    const LineCase &c = GetParam();
    const std::optional<DeviceEvent> got = DeviceEvent::fromRecord(c.record);
    ASSERT_EQ(got.has_value(), c.isEvent);
    if (!got)
        return;
    const DeviceEvent &e = c.expected;
    EXPECT_EQ(got->kind, e.kind);
    EXPECT_EQ(got->type, e.type);
    EXPECT_EQ(got->vendorId, e.vendorId);
    EXPECT_EQ(got->productId, e.productId);
    EXPECT_EQ(got->serialNumber, e.serialNumber);
    EXPECT_EQ(got->vendorName, e.vendorName);
    EXPECT_EQ(got->productName, e.productName);
    EXPECT_EQ(got->right, e.right);
}

// Longer than the room a record's text has, so the cutShort case is truncated inside the product
// name.
const std::string LongName(250, 'n');

// Code 1 gives Attached, 2 gives Detached and a lone 0xff gives Stop, while 3 is refused. The
// numeric fields are hexadecimal, as in 1c giving 28 and 1f4 giving 500, so a field such as x
// makes the whole record no event. In tabInAName the right is the last field, so the extra TAB
// stays inside the product name, giving "P\tQ".
INSTANTIATE_TEST_SUITE_P(
    Queue, Records,
    testing::Values(
        LineCase{"attached", record(1, "1\t1d50\t6a2b\tQX7700A1\tKorvane\tFlashKey 8\t0"), true,
                 event(DeviceEvent::Attached, 1, 0x1d50, 0x6a2b, "QX7700A1", "Korvane",
                       "FlashKey 8", 0u)},
        LineCase{"detachedReadOnly",
                 record(2, "1c\t1c3\te21\t00A5C0DE12345678\tVeltrix\tBolt Dock\ta"), true,
                 event(DeviceEvent::Detached, 28, 0x1c3, 0xe21, "00A5C0DE12345678", "Veltrix",
                       "Bolt Dock", 10u)},
        LineCase{"emptyTexts", record(1, "a\t0\t0\t\t\t\t1f4"), true,
                 event(DeviceEvent::Attached, 10, 0, 0, "", "", "", 500u)},
        LineCase{"tabInAName", record(1, "1\t1\t2\tS\tV\tP\tQ\t1"), true,
                 event(DeviceEvent::Attached, 1, 1, 2, "S", "V", "P\tQ", 1u)},
        // 254 characters and a NUL: the right is lost, not misread.
        LineCase{
            "cutShort",
            [] {
                // The prefix "1\t1\t2\tS\tV\t" is 10 characters, so resize(254) keeps 244 of the
                // 250 n's and drops the closing TAB and the right. That is why the expected
                // product name is LongName's first 244 characters and the right is nullopt.
                std::string text = "1\t1\t2\tS\tV\t" + LongName + "\t1";
                text.resize(254);
                std::vector<uint8_t> bytes = record(1, text);
                bytes.push_back(0);
                return bytes;
            }(),
            true,
            event(DeviceEvent::Attached, 1, 1, 2, "S", "V", LongName.substr(0, 244), std::nullopt)},
        LineCase{"stop", {0xff}, true, event(DeviceEvent::Stop, 0, 0, 0, "", "", "", std::nullopt)},
        LineCase{"unknownEvent", record(3, "1\t1\t2\tS\tV\tP\t1"), false, {}},
        LineCase{"notHexadecimal", record(1, "1\tx\t2\tS\tV\tP\t1"), false, {}},
        LineCase{"tooShort", record(1, "1\t1\t2"), false, {}}, LineCase{"empty", {}, false, {}}));

// Each well-formed line of the enumeration becomes a device and a line that cannot be read, here
// "broken", is skipped, so three lines give two devices; the second line's type 8 and right 1 come
// through.
TEST(Enumeration, EveryLineIsADevice)
{
    const std::vector<DeviceEvent> devices = DeviceEvent::fromEnumeration(
        "1\t1d50\t6a2b\tA\tK\tF\t0\n8\ta1b2\t4c01\t1F\tQ\tD\t1\nbroken\n");
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].serialNumber, "A");
    EXPECT_EQ(devices[1].type, 8u);
    EXPECT_EQ(devices[1].right, 1u);
    // sameDevice holds for an event compared with itself and fails for two devices that differ in
    // type, ids and serial.
    EXPECT_TRUE(devices[0].sameDevice(devices[0]));
    EXPECT_FALSE(devices[0].sameDevice(devices[1]));
}

} // namespace
