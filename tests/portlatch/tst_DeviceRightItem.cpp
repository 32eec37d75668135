// Rights items: validation, right, score, weight and ties; the kernel string utilities.
#include "DeviceRightItem.h"
#include "MacKernelUtil.h"

#include <KernelSim.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

namespace {

// Identity a rule is scored against; its four fields go to matchDevice in this order.
struct Device
{
    DeviceType type;
    unsigned int vendorId;
    unsigned int productId;
    const char *serial;
};

// Most table rows score against this stick: the rule texts "1d50", "6a2b" and "QX7700A1" are its
// vendor, product and serial, written the way a rule holds them.
const Device kStick = {dtUsbStorage, 0x1d50, 0x6a2b, "QX7700A1"};

// One table row: text is a tab-separated rule (type, vendor, product, serial, right, then an
// optional flag field); valid is what both validateRightString and init must answer; right and
// score are what a successfully made item must report.
struct RightStringCase
{
    const char *name;
    const char *text;
    bool valid;
    DeviceRight right; // read only for valid texts
    Device device;
    unsigned int score;
};

// Gives gtest the row's short name to print for a failing parameter, instead of a byte dump of the
// struct.
std::ostream &operator<<(std::ostream &out, const RightStringCase &c)
{
    return out << c.name;
}

class RightStringTable : public ::testing::TestWithParam<RightStringCase>
{
};

// Each row is checked four ways: the static validator and init must agree on validity, and only an
// item that init accepted is asked for its text, right and score.
TEST_P(RightStringTable, validatesScoresAndReadsTheRight)
{
    const RightStringCase &c = GetParam();
    EXPECT_EQ(com_tarnix_driver_DeviceRightItem::validateRightString(c.text), c.valid);
    com_tarnix_driver_DeviceRightItem *item = new com_tarnix_driver_DeviceRightItem;
    ASSERT_NE(item, nullptr);
    const bool made = item->init(c.text);
    EXPECT_EQ(made, c.valid);
    if (made) {
        // toString must return the text exactly as given, so "1D50" in vendorInUpperCaseHex comes
        // back upper case and "0x1d50" keeps its prefix.
        EXPECT_STREQ(item->toString(), c.text);
        EXPECT_EQ(item->getRight(), c.right);
        // Type, vendor, product and serial each add one when they match, and a zero or empty field
        // adds nothing; for example, "1\t1d50\t0\t\t1" against kStick scores 1 for type plus 1 for
        // vendor, which is 2. A rule field that differs gives 0 in total, even when other fields
        // match. A set flag multiplies the score by four, so flaggedAllFour scores 4 × 4 = 16. A
        // serial matches as a case-insensitive prefix of the device's serial, so "AB" fails
        // against "A" and against an empty serial.
        EXPECT_EQ(item->matchDevice(c.device.type, c.device.vendorId, c.device.productId,
                                    c.device.serial),
                  c.score);
    }
    item->release(); // also when init failed: an uninitialised item is released normally
}

// clang-format off
const RightStringCase kRightStrings[] = {
    // Scores: type, vendor, product, serial each add one; 0 and "" / "0" mean any.
    {"typeOnlyMatchesEveryDeviceOfTheType", "1\t0\t0\t\t1", true, drAllow, kStick, 1},
    {"typeDiffers", "8\t0\t0\t\t1", true, drAllow, kStick, 0},
    {"typeAndVendor", "1\t1d50\t0\t\t1", true, drAllow, kStick, 2},
    {"vendorInUpperCaseHex", "1\t1D50\t0\t\t1", true, drAllow, kStick, 2},
    {"typeVendorProduct", "1\t1d50\t6a2b\t\t1", true, drAllow, kStick, 3},
    {"allFour", "1\t1d50\t6a2b\tQX7700A1\t1", true, drAllow, kStick, 4},
    {"vendorMatchesProductDiffers", "1\t1d50\t6a2c\t\t1", true, drAllow, kStick, 0},
    {"vendorDiffers", "1\t1d51\t0\t\t1", true, drAllow, kStick, 0},
    {"vendorAbove32BitsNeverMatches", "1\t100001d50\t0\t\t1", true, drAllow, kStick, 0},
    {"vendorWithManyLeadingZeros", "1\t00000000000000001d50\t0\t\t1", true, drAllow, kStick, 2},
    {"vendorWith0xPrefix", "1\t0x1d50\t0\t\t1", true, drAllow, kStick, 2},
    {"vendorOverflowing64Bits", "1\t1000000000000001d50\t0\t\t1", true, drAllow, kStick, 0},
    {"serialZeroIsAny", "1\t0\t0\t0\t1", true, drAllow, kStick, 1},
    {"serialDoubleZeroIsText", "1\t0\t0\t00\t1", true, drAllow, kStick, 0},
    {"serialPrefixIgnoresCase", "1\t0\t0\tqx77\t1", true, drAllow, kStick, 2},
    {"serialABagainstab12", "1\t0\t0\tAB\t1", true, drAllow, {dtUsbStorage, 1, 2, "ab12"}, 2},
    {"serialABagainstAB", "1\t0\t0\tAB\t1", true, drAllow, {dtUsbStorage, 1, 2, "AB"}, 2},
    {"serialABagainstA", "1\t0\t0\tAB\t1", true, drAllow, {dtUsbStorage, 1, 2, "A"}, 0},
    {"serialAgainstNoSerial", "1\t0\t0\tAB\t1", true, drAllow, {dtUsbStorage, 1, 2, ""}, 0},
    {"deviceType1cIs28", "1c\t0\t0\t\t1", true, drAllow, {dtThunderbolt, 0x8086, 0, "000000"}, 1},
    {"unknownTypeComparedUnchanged", "2a\t0\t0\t\t1", true, drAllow, {DeviceType(42), 0, 0, ""}, 1},
    // Weight flag: a sixth field beginning with 1 makes the score four times.
    {"flaggedTypeOnly", "1\t0\t0\t\t1\t1", true, drAllow, kStick, 4},
    {"flaggedAllFour", "1\t1d50\t6a2b\tQX7700A1\ta\t1", true, drReadOnly, kStick, 16},
    {"flagFieldBeginningWith1", "1\t1d50\t0\t\t1\t1xyz\tmore", true, drAllow, kStick, 8},
    {"flagZeroDoesNothing", "1\t1d50\t0\t\t1\t0", true, drAllow, kStick, 2},
    {"flaggedNoMatchStaysZero", "8\t0\t0\t\t1\t1", true, drAllow, kStick, 0},
    // The tie rule's two sides: a flagged type-only rule and an unflagged full rule both score 4.
    {"tieFlaggedTypeOnly", "1\t0\t0\t\t0\t1", true, drDeny, kStick, 4},
    {"tieUnflaggedFullRule", "1\t1d50\t6a2b\tqx7700a1\t1", true, drAllow, kStick, 4},
    // Rights are hexadecimal; unknown values read as deny.
    {"rightA", "1\t0\t0\t\ta", true, drReadOnly, kStick, 1},
    {"rightDecimalLooking10IsSixteen", "1\t0\t0\t\t10", true, drDeny, kStick, 1},
    {"right1f4", "1\t0\t0\t\t1f4", true, drRight500, kStick, 1},
    {"right65", "1\t0\t0\t\t65", true, drDeny101, kStick, 1},
    {"rightC9", "1\t0\t0\t\tc9", true, drDeny201, kStick, 1},
    {"right12d", "1\t0\t0\t\t12d", true, drDeny301, kStick, 1},
    {"right191", "1\t0\t0\t\t191", true, drDeny401, kStick, 1},
    {"right0", "1\t0\t0\t\t0", true, drDeny, kStick, 1},
    {"right2Unknown", "1\t0\t0\t\t2", true, drDeny, kStick, 1},
    {"rightAbove32BitsTakesLowBits", "1\t0\t0\t\t10000000a", true, drReadOnly, kStick, 1},
    {"fieldsAfterRightNotRead", "1\t0\t0\t\t1\t0\tx\ty\tz", true, drAllow, kStick, 1},
    {"serialMayHoldSpaces", "1\t0\t0\tA B\t1", true, drAllow, {dtUsbStorage, 0, 0, "a b c"}, 2},
    // Malformed texts.
    {"empty", "", false, drDeny, kStick, 0},
    {"rightMissing", "1\t0\t0\tQX", false, drDeny, kStick, 0},
    {"nothingAfterFourthTab", "1\t0\t0\tQX\t", false, drDeny, kStick, 0},
    {"nonHexAfterFourthTab", "1\t0\t0\tQX\tz", false, drDeny, kStick, 0},
    {"nonNumberType", "x\t0\t0\t\t1", false, drDeny, kStick, 0},
    {"typeFollowedBySpace", "1 \t0\t0\t\t1", false, drDeny, kStick, 0},
    {"onlyThreeFields", "1\t0\t0", false, drDeny, kStick, 0},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cases, RightStringTable, ::testing::ValuesIn(kRightStrings),
                         [](const auto &info) { return std::string(info.param.name); });

// Neither the validator nor init may accept a null text; the failed item is still released like
// any other.
TEST(DeviceRightItem, nullTextIsInvalid)
{
    EXPECT_FALSE(com_tarnix_driver_DeviceRightItem::validateRightString(nullptr));
    com_tarnix_driver_DeviceRightItem *item = new com_tarnix_driver_DeviceRightItem;
    // The cast picks the text overload of init for the null argument.
    EXPECT_FALSE(item->init(static_cast<const char *>(nullptr)));
    item->release();
}

// Building an item from values writes the text form: type, vendor, product and right in lower-case
// hex without leading zeros, and the serial as given. For example, dtThunderbolt becomes "1c",
// 0xABCD becomes "abcd" and drReadOnly becomes "a".
TEST(DeviceRightItem, buildsTheTextFromValues)
{
    com_tarnix_driver_DeviceRightItem *item = new com_tarnix_driver_DeviceRightItem;
    ASSERT_TRUE(item->init(dtThunderbolt, 0xABCD, 0x12, "SN-1", drReadOnly));
    EXPECT_STREQ(item->toString(), "1c\tabcd\t12\tSN-1\ta");
    EXPECT_EQ(item->getDeviceType(), dtThunderbolt);
    EXPECT_EQ(item->getRight(), drReadOnly);
    item->release();

    item = new com_tarnix_driver_DeviceRightItem;
    // A null serial leaves the fourth field empty, and drDeny401 is written as "191".
    ASSERT_TRUE(item->init(dtUsbStorage, 0, 0, nullptr, drDeny401));
    EXPECT_STREQ(item->toString(), "1\t0\t0\t\t191");
    item->release();
}

TEST(DeviceRightItem, longTextGoesThroughTheHeapAndItsFailureIsReported)
{
    // A 100-character serial makes the text far longer than the 90-byte buffer named below.
    const std::string serial(100, 'S');
    const std::string expected = "1\t1\t2\t" + serial + "\t1";
    com_tarnix_driver_DeviceRightItem *item = new com_tarnix_driver_DeviceRightItem;
    ASSERT_TRUE(item->init(dtUsbStorage, 1, 2, serial.c_str(), drAllow));
    // Comparing with a std::string compares the characters, not the pointer.
    EXPECT_EQ(item->toString(), expected);
    item->release();

    // 90 characters no longer fit the 90-byte buffer: the heap buffer is needed, and when it
    // cannot be had, init says so.
    const std::string ninety(90 - std::string("1\t1\t2\t\t1").size(), 'N');
    item = new com_tarnix_driver_DeviceRightItem;
    // With a count of 1, failAllocations makes only the next kernelAlloc fail: the heap buffer
    // that this 90-character text needs.
    iokitsim::failAllocations("kernelAlloc", 1);
    EXPECT_FALSE(item->init(dtUsbStorage, 1, 2, ninety.c_str(), drAllow));
    // Cleared at once, so that no failure left pending can hit a later allocation in this test or
    // the next one.
    iokitsim::clearAllocationFailures();
    item->release();

    // This text is 80 N's plus the 9 fixed characters, 89 in all, so with its NUL it just fits 90
    // bytes. The length check shows that nothing was cut off at the boundary.
    const std::string eightyNine = ninety.substr(1);
    item = new com_tarnix_driver_DeviceRightItem;
    ASSERT_TRUE(item->init(dtUsbStorage, 1, 2, eightyNine.c_str(), drAllow));
    EXPECT_EQ(std::string(item->toString()).size(), 89u);
    item->release();
}

// ---- string utilities ------------------------------------------------------------------------

TEST(MacKernelUtil, findsCharacters)
{
    // The tabs sit at offsets 1, 3 and 5.
    const char *text = "a\tb\tc\t";
    EXPECT_EQ(orv_strrchr(text, '\t'), text + 5);
    EXPECT_EQ(orv_strrchr(text, 'x'), nullptr);
    // Searching for the NUL finds nothing here, unlike the C library's strrchr, which returns the
    // terminator.
    EXPECT_EQ(orv_strrchr(text, 0), nullptr);
    EXPECT_EQ(orv_strrchr(nullptr, 'a'), nullptr);

    // Counting starts at 1 and includes the first character: the 3rd tab is at offset 5, a 4th
    // does not exist, and n = 0 matches nothing.
    EXPECT_EQ(orv_find_nth(text, 'a', 1), text) << "the first character counts";
    EXPECT_EQ(orv_find_nth(text, '\t', 1), text + 1);
    EXPECT_EQ(orv_find_nth(text, '\t', 3), text + 5);
    EXPECT_EQ(orv_find_nth(text, '\t', 4), nullptr);
    EXPECT_EQ(orv_find_nth(text, '\t', 0), nullptr);
    EXPECT_EQ(orv_find_nth(nullptr, '\t', 1), nullptr);
}

TEST(MacKernelUtil, classifiesAndComparesCharacters)
{
    // Every byte value 0–255 is checked against the ASCII hex digits, and the result must be
    // exactly 1 or 0, not just some nonzero value.
    for (int c = 0; c < 256; ++c) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        EXPECT_EQ(orv_isxdigit(c), hex ? 1 : 0) << c;
    }
    // Comparison ignores case, stops at n characters or at a NUL, and returns the difference of
    // the first pair that differ.
    EXPECT_EQ(orv_strncasecmp("ABc", "abC", 3), 0);
    EXPECT_EQ(orv_strncasecmp("ab", "ab", 10), 0) << "stops at the NUL";
    EXPECT_EQ(orv_strncasecmp("abx", "aby", 2), 0);
    EXPECT_LT(orv_strncasecmp("abx", "aby", 3), 0);
    // The lowered 'a' minus the second string's terminator gives 'a' itself.
    EXPECT_EQ(orv_strncasecmp("A", "", 1), 'a');
    EXPECT_EQ(orv_strncasecmp("x", "y", 0), 0);
    // A byte above 127 is taken as a signed char, so 0xe9 gives a negative difference.
    EXPECT_EQ(orv_strncasecmp("\xe9", "a", 1), static_cast<signed char>('\xe9') - 'a')
        << "differences are taken as signed chars";
}

TEST(MacKernelUtil, recognisesWritableDiscTypes)
{
    // Only these exact upper-case names count as writable media.
    for (const char *type :
         {"CD-R", "CD-RW", "HD DVD-R", "HD DVD-RW", "DVD+R", "DVD+RW", "DVD-R", "DVD-RW"})
        EXPECT_EQ(orv_is_witeable_cd_dvd_media(type), 1) << type;
    // Lower case, a trailing space, ROM media, an empty name and BD-R are all refused.
    for (const char *type : {"dvd-r", "DVD-ROM", "CD-ROM", "DVD-RW ", "", "BD-R"})
        EXPECT_EQ(orv_is_witeable_cd_dvd_media(type), 0) << type;
    EXPECT_EQ(orv_is_witeable_cd_dvd_media(nullptr), 0);
}

// For each text, the result of base-16 parsing must equal the C library's in both value and end
// pointer. The texts cover leading whitespace, signs, "0x" with and without digits after it, no
// digits at all, and values past 64 bits.
TEST(MacKernelUtil, readsNumbersAsStrtoulDoes)
{
    for (const char *text :
         {"0", "1c", "1C\tx", "  \t\n ff", "+a", "-1", "0x1f", "0X", "0xg", "x1", "", "\t\t",
          "ffffffffffffffff", "10000000000000000", "123456789abcdef0123", "-0x10", " - 5", "08z"}) {
        char *libcEnd;
        errno = 0;
        const unsigned long expected = std::strtoul(text, &libcEnd, 16);
        const char *end;
        EXPECT_EQ(orv_strtoul16(text, &end), expected) << '"' << text << '"';
        // The end pointer must match too, e.g. for "0xg" it stops after the "0", and for "x1" it
        // stays at the start.
        EXPECT_EQ(end, libcEnd) << '"' << text << '"';
    }
}

} // namespace
