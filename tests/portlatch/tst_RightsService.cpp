// The rights service: replacing the rights list, the best right, the connected set and the
// enumeration of attached devices.
#include "DeviceInfo.h"
#include "PortlatchTestSupport.h"

#include <OSCollectionIterator.h>

#include <cstring>

namespace {

using namespace iokitsim;

// Builds the one device that every rights lookup in this file asks about. Its vendor 0x1d50,
// product 0x6a2b and serial reappear as the "1d50", "6a2b" and "QX7700A1" fields of the full lines
// below, so a line naming them fits this device.
DeviceInfo stickInfo()
{
    DeviceInfo info;
    info.setDeviceType(dtUsbStorage);
    info.setVendorId(0x1d50);
    info.setProductId(0x6a2b);
    info.setSerialNumber("QX7700A1", -1);
    return info;
}

class RightsServiceTest : public PortlatchTest
{
protected:
    // Looks the stick up in the service's current list, so each check reads whatever the last
    // accepted list made of it.
    DeviceRight stickRight()
    {
        const DeviceInfo info = stickInfo();
        return m_rights->findDeviceRight(&info);
    }

    // Hands a command dictionary to the service and then releases it, so callers pass a freshly
    // made dictionary and must not use it again.
    IOReturn setCommand(OSDictionary *properties)
    {
        const IOReturn result = m_rights->setProperties(properties);
        properties->release();
        return result;
    }
};

TEST_F(RightsServiceTest, replacesTheListWhole)
{
    std::vector<std::string> lines;
    // Builds twenty-eight class lines, of which only type 1 is read-only. The stick comes out
    // read-only below, which shows the type-1 line is the one that fits it.
    for (unsigned type = 1; type <= 28; ++type)
        lines.push_back(classLine(DeviceType(type), type == 1 ? drReadOnly : drAllow));
    EXPECT_EQ(setRights(lines), kIOReturnSuccess);
    EXPECT_EQ(stickRight(), drReadOnly);
    // A one-line list replaces all twenty-eight earlier lines rather than adding to them.
    EXPECT_EQ(setRights({classLine(dtUsbStorage, drAllow)}), kIOReturnSuccess);
    EXPECT_EQ(stickRight(), drAllow);
    EXPECT_EQ(setRights({}), kIOReturnSuccess);
    EXPECT_EQ(stickRight(), drDeny) << "an empty list denies everything";
}

TEST_F(RightsServiceTest, bestScoreWinsAndTiesGoToTheFirstLine)
{
    const std::string flaggedTypeOnlyAllow = "1\t0\t0\t\t1\t1";    // scores 4
    const std::string fullRuleDeny = "1\t1d50\t6a2b\tQX7700A1\t0"; // scores 4
    const std::string vendorReadOnly = "1\t1d50\t0\t\ta";          // scores 2
    // Both lines score 4, so the tie goes to whichever comes first: allow here, and deny once the
    // order is swapped.
    EXPECT_EQ(setRights({flaggedTypeOnlyAllow, fullRuleDeny}), kIOReturnSuccess);
    EXPECT_EQ(stickRight(), drAllow);
    EXPECT_EQ(setRights({fullRuleDeny, flaggedTypeOnlyAllow}), kIOReturnSuccess);
    EXPECT_EQ(stickRight(), drDeny);
    // The vendor line wins with its score of 2, which shows that a bare class line scores lower
    // than 2.
    EXPECT_EQ(setRights({classLine(dtUsbStorage, drAllow), vendorReadOnly}), kIOReturnSuccess);
    EXPECT_EQ(stickRight(), drReadOnly);
    // A list that only names FireWire leaves the stick unmatched, and an unmatched stick falls to
    // deny.
    EXPECT_EQ(setRights({classLine(dtFireWire, drAllow)}), kIOReturnSuccess);
    EXPECT_EQ(stickRight(), drDeny) << "no line fits";
}

TEST_F(RightsServiceTest, invalidLinesReportBadArgumentAndTheValidOnesStay)
{
    // The second line has no right field, so the call reports bad argument, yet the read-only line
    // before it is still applied.
    EXPECT_EQ(setRights({classLine(dtUsbStorage, drReadOnly), "1\t0\t0\tno right field"}),
              kIOReturnBadArgument);
    EXPECT_EQ(stickRight(), drReadOnly);

    // A non-string element is one more invalid line; the elements after it still count.
    OSSet *list = stringSet({classLine(dtUsbStorage, drDeny)});
    // An OSNumber among the strings is not a line at all and counts as one more invalid element.
    OSNumber *stray = OSNumber::withNumber(7, 32);
    list->setObject(stray);
    stray->release();
    OSString *later = OSString::withCString("1\t1d50\t0\t\t1");
    list->setObject(later);
    later->release();
    // The call reports bad argument again, but the stick ends up allowed: the vendor line ending
    // in right 1 outscores the deny class line, as in the scoring test.
    EXPECT_EQ(setCommand(command(ORV_RIGHTS_LIST_KEY, list)), kIOReturnBadArgument);
    EXPECT_EQ(stickRight(), drAllow);

    // Makes the next allocation of a rights item fail. That line is then treated as invalid, so
    // the call reports bad argument rather than no memory.
    failAllocations("com_tarnix_driver_DeviceRightItem", 1);
    EXPECT_EQ(setRights({classLine(dtUsbStorage, drAllow), classLine(dtFireWire, drAllow)}),
              kIOReturnBadArgument)
        << "an item that cannot be made is an invalid line";
    // Restores normal allocation so tear-down and later tests are unaffected.
    clearAllocationFailures();
}

TEST_F(RightsServiceTest, listIsKeptWhenItCannotBeRead)
{
    ASSERT_EQ(setRights({classLine(dtUsbStorage, drAllow)}), kIOReturnSuccess);
    // Failing the iterator leaves the service unable to walk the set at all. Unlike an invalid
    // line, this reports no memory and keeps the previous list in force, as the allow result
    // shows.
    failAllocations("OSCollectionIterator", 1);
    EXPECT_EQ(setRights({classLine(dtUsbStorage, drDeny)}), kIOReturnNoMemory);
    clearAllocationFailures();
    EXPECT_EQ(stickRight(), drAllow);
}

// One row of the command table: a printable name, a factory that makes a fresh dictionary, and the
// result setProperties must return.
struct CommandCase
{
    const char *name;
    // A plain function pointer that the captureless lambdas in the table convert to. It is called
    // anew on each run because setCommand releases what it is given.
    OSDictionary *(*make)();
    IOReturn result;
};

// Lets the test framework print a failing case by its name instead of as raw bytes.
std::ostream &operator<<(std::ostream &out, const CommandCase &c)
{
    return out << c.name;
}

class CommandTable : public RightsServiceTest, public ::testing::WithParamInterface<CommandCase>
{
};

TEST_P(CommandTable, answers)
{
    // Sets a known list first, so the final check can tell whether the command touched it.
    ASSERT_EQ(setRights({classLine(dtUsbStorage, drAllow)}), kIOReturnSuccess);
    EXPECT_EQ(setCommand(GetParam().make()), GetParam().result);
    EXPECT_EQ(stickRight(), drAllow) << "none of these changes the list";
}

// Each row's name becomes its test name, so names must stay unique and identifier-like. Stop
// values 255 and 254 both succeed. A stop value sent as a string, a rights list that is a string
// rather than a set, and an unknown key all report bad argument.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandTable,
    ::testing::Values(
        CommandCase{
            "stop255",
            [] { return command(ORV_STOP_LISTEN_EVENTS_KEY, OSNumber::withNumber(255, 32)); },
            kIOReturnSuccess},
        CommandCase{
            "stop254",
            [] { return command(ORV_STOP_LISTEN_EVENTS_KEY, OSNumber::withNumber(254, 32)); },
            kIOReturnSuccess},
        CommandCase{
            "stopAsString",
            [] { return command(ORV_STOP_LISTEN_EVENTS_KEY, OSString::withCString("255")); },
            kIOReturnBadArgument},
        CommandCase{
            "rightsListNotASet",
            [] { return command(ORV_RIGHTS_LIST_KEY, OSString::withCString("1\t0\t0\t\t0")); },
            kIOReturnBadArgument},
        CommandCase{"neitherKey",
                    [] { return command("something-else", OSNumber::withNumber(255, 32)); },
                    kIOReturnBadArgument}),
    [](const auto &info) { return std::string(info.param.name); });

// Calls setProperties directly because setCommand expects a dictionary; the test releases the
// string itself.
TEST_F(RightsServiceTest, propertiesMustBeADictionary)
{
    OSString *notADictionary = OSString::withCString("rights-list");
    EXPECT_EQ(m_rights->setProperties(notADictionary), kIOReturnBadArgument);
    notADictionary->release();
}

// With both keys present, only the rights list is acted on: the list takes effect and the
// connected client receives no stop record.
TEST_F(RightsServiceTest, dictionaryWithBothKeysIsARightsList)
{
    OSDictionary *both =
        command(ORV_RIGHTS_LIST_KEY, stringSet({classLine(dtUsbStorage, drReadOnly)}));
    OSNumber *stop = OSNumber::withNumber(255, 32);
    both->setObject(ORV_STOP_LISTEN_EVENTS_KEY, stop);
    stop->release();
    // A connected client is needed to see whether a stop record would be sent; its connection is
    // closed at the end.
    ServiceSide service;
    ASSERT_EQ(service.connect(m_rights), kIOReturnSuccess);
    EXPECT_EQ(setCommand(both), kIOReturnSuccess);
    EXPECT_EQ(stickRight(), drReadOnly);
    EXPECT_TRUE(service.records().empty()) << "no stop record";
    service.connection->close();
}

// The same dictionary is offered twice. From uid 1000 it is refused as not privileged and the deny
// list stays; from uid 0 it succeeds. The test keeps ownership and releases the dictionary once at
// the end.
TEST_F(RightsServiceTest, onlyRootMaySetTheList)
{
    ASSERT_EQ(setRights({classLine(dtUsbStorage, drDeny)}), kIOReturnSuccess);
    auto user = UserTask::create(1000, "someone");
    OSDictionary *allowAll =
        command(ORV_RIGHTS_LIST_KEY, stringSet({classLine(dtUsbStorage, drAllow)}));
    EXPECT_EQ(setServiceProperties(*user, m_rights, allowAll), kIOReturnNotPrivileged);
    EXPECT_EQ(stickRight(), drDeny);
    auto root = UserTask::create(0, "root");
    EXPECT_EQ(setServiceProperties(*root, m_rights, allowAll), kIOReturnSuccess);
    EXPECT_EQ(stickRight(), drAllow);
    allowAll->release();
}

// ---- connected set and enumeration ----------------------------------------------------------

class EnumerationTest : public RightsServiceTest
{
protected:
    // Detaches every string the test attached before dropping its own reference, so the connected
    // set is emptied before the base tear-down runs.
    void TearDown() override
    {
        for (OSString *text : m_texts) {
            m_rights->notifyDeviceStatusChanged(DeviceDetached, text);
            text->release();
        }
        RightsServiceTest::TearDown();
    }

    // Keeps the string in m_texts so tear-down can detach and release it; the returned pointer
    // stays owned by the fixture.
    OSString *attach(const std::string &text)
    {
        OSString *string = OSString::withCString(text.c_str());
        m_texts.push_back(string);
        m_rights->notifyDeviceStatusChanged(DeviceAttached, string);
        return string;
    }

    // Sends an enumeration key that starts at startIndex. The default sizes are the exact struct
    // sizes, and one test shrinks them to check that they are rejected.
    IOReturn enumerate(int32_t startIndex, DevEnumData *data,
                       unsigned int outputSize = sizeof(DevEnumData),
                       unsigned int inputSize = sizeof(DevEnumKey))
    {
        DevEnumKey key = {0, startIndex};
        return m_rights->StructIStructO(&key, data, inputSize, &outputSize);
    }

    std::vector<OSString *> m_texts;
};

TEST_F(EnumerationTest, connectedSetHoldsEachStringOnce)
{
    // first is reported as attached twice, and equalText is a separate object with the same text.
    OSString *first = attach("1\t1\t2\tA\tV\tP\t1");
    m_rights->notifyDeviceStatusChanged(DeviceAttached, first);
    OSString *equalText = attach("1\t1\t2\tA\tV\tP\t1");
    m_rights->notifyDeviceStatusChanged(DeviceAttached, nullptr);
    m_rights->notifyDeviceStatusChanged(DeviceEventMessages(3), first);
    // A count of 2 shows that the repeated attach of first, the null string and message 3 all left
    // the set unchanged.
    OSSet *connected = m_rights->getConnectedDevices();
    EXPECT_EQ(connected->getCount(), 2u) << "by identity: the same object once, an equal one apart";
    connected->release();
    // Detaching first removes only that object; the equal-text object stays, so the set matches by
    // identity and not by text.
    m_rights->notifyDeviceStatusChanged(DeviceDetached, first);
    connected = m_rights->getConnectedDevices();
    EXPECT_EQ(connected->getCount(), 1u);
    EXPECT_TRUE(connected->containsObject(equalText));
    connected->release();
}

TEST_F(EnumerationTest, pageThatFits)
{
    const std::vector<std::string> lines = {"1\t1d50\t6a2b\tQX\tKorvane\tFlashKey\t1",
                                            "8\ta1b2\t4c01\t1F\tQuillon\tFW\t0",
                                            "a\t0\t0\tZ D\tZ\tD\ta"};
    std::string expected;
    for (const std::string &line : lines) {
        attach(line);
        expected += line + "\n";
    }
    DevEnumData data;
    ASSERT_EQ(enumerate(0, &data), kIOReturnSuccess);
    EXPECT_EQ(data.status, unsigned(desComplete));
    EXPECT_EQ(data.count, 3u);
    EXPECT_EQ(data.length, expected.size() + 1);
    EXPECT_EQ(std::string(data.text), expected);

    // Starting at 3, past the last of three entries, gives status none, no lines, and a length of
    // 1 for the lone NUL.
    ASSERT_EQ(enumerate(3, &data), kIOReturnSuccess);
    EXPECT_EQ(data.status, unsigned(desNone));
    EXPECT_EQ(data.count, 0u);
    EXPECT_EQ(data.length, 1u);

    // Starting at 1 skips the first line and returns the other two in order.
    ASSERT_EQ(enumerate(1, &data), kIOReturnSuccess);
    EXPECT_EQ(data.count, 2u);
    EXPECT_EQ(std::string(data.text), lines[1] + "\n" + lines[2] + "\n");
}

TEST_F(EnumerationTest, longListComesInPagesWithoutPartialLines)
{
    std::vector<std::string> lines;
    for (int i = 0; i < 40; ++i) {
        char line[64];
        // Each line is 12 + 8 + 1 + 30 + 2 = 53 characters, which fits the 64-byte buffer, so
        // lineBytes is 54 with the newline.
        std::snprintf(line, sizeof line, "1\t1d50\t6a2b\tSERIAL%02d\t%s\t1", i,
                      std::string(30, 'x').c_str());
        lines.push_back(line);
        attach(line);
    }
    const size_t lineBytes = lines[0].size() + 1;
    std::vector<std::string> received;
    int32_t start = 0;
    for (int page = 0; page < 5; ++page) {
        DevEnumData data;
        // Fills the page with 0x5a so any byte the service leaves unwritten shows up in the checks
        // below.
        std::memset(&data, 0x5a, sizeof data);
        ASSERT_EQ(enumerate(start, &data), kIOReturnSuccess);
        const size_t textBytes = data.length - 1;
        // Only whole lines are sent, so the text length must be an exact multiple of 54.
        EXPECT_EQ(textBytes, data.count * lineBytes);
        EXPECT_EQ(data.text[textBytes], '\0');
        for (size_t i = textBytes; i < sizeof data.text; ++i)
            ASSERT_EQ(data.text[i], '\0') << "nothing after the last whole line, at " << i;
        std::string text(data.text, textBytes);
        for (size_t at = 0; at < text.size(); at += lineBytes)
            received.push_back(text.substr(at, lineBytes - 1));
        if (data.status != desMore) {
            EXPECT_EQ(data.status, unsigned(desComplete));
            break;
        }
        // A page whose status says more must be full: it holds floor((text size − 1) / 54) lines,
        // which leaves room for the final NUL.
        EXPECT_EQ(data.count, (sizeof data.text - 1) / lineBytes);
        // The next request starts right after the last line received, so no line is skipped or
        // repeated.
        start += static_cast<int32_t>(data.count);
    }
    // All forty lines arrive exactly once, in attach order, across the pages.
    EXPECT_EQ(received, lines);
}

TEST_F(EnumerationTest, wrongSizesWriteNothing)
{
    attach("1\t1\t2\tA\tV\tP\t1");
    DevEnumData data;
    std::memset(&data, 0x5a, sizeof data);
    // An output size one byte short and then an input size one byte short are both rejected. The
    // 0x5a fill shows that neither call wrote any byte of the output.
    EXPECT_EQ(enumerate(0, &data, sizeof data - 1), kIOReturnBadArgument);
    EXPECT_EQ(enumerate(0, &data, sizeof data, sizeof(DevEnumKey) - 1), kIOReturnBadArgument);
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(&data);
    for (size_t i = 0; i < sizeof data; ++i)
        ASSERT_EQ(bytes[i], 0x5a) << "byte " << i;
}

} // namespace
