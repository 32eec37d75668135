// Every request kind against a seeded store, and what malformed requests must not do.
#include "RequestHandler.h"
#include "ServiceStore.h"
#include "ServiceTestUtil.h"

#include <gtest/gtest.h>

#include <ctime>
#include <random>

using ServiceTestUtil::TempDir;

namespace {

const std::string Device1 =
    "1\t\t\t\t\t\t\tMass Storage\tUSB Mass Storage\t1921\t21863\t4C53\tSanDisk\t"
    "Cruzer Blade\t0\tmy stick\t1\t1\t16008609792\t/media/stick\t0\t\t"
    "2026-03-01 09:20:30";
const std::string Device2 =
    "2\t\t\t\t\t\t\tFireWire disk\t\t4185\t1\t\tLaCie\td2\t10\t\t8\t0\t0\t\t0\t\t";

const std::string Entry1 = "5567\t0781\t4C53\t1\t2026-03-01 10:20:30\t1\tMass Storage\tUSB Mass "
                           "Storage\tCruzer Blade\tSanDisk\t1\talice\t0\t\t1\t\tmy stick\t\t";
const std::string Entry2 =
    "0001\t1059\t\t2\t2026-03-02 08:00:00\t6\tFireWire disk\t\td2\tLaCie\t8\t"
    "bob\t10\t/media/d2/report.txt\t2\t\t\t\ttxt";
const std::string Entry3 = "5567\t0781\t4C53\t1\t2026-03-03 12:00:00\t2\tMass Storage\tUSB Mass "
                           "Storage\tCruzer Blade\tSanDisk\t1\talice\t0\t\t3\t\tmy stick\t\t";

const std::string Rights = "1\t0\t0\t\t0\t0\t\t1\n";

// A store with two devices, three log entries, a rights list and one setting.
class Seeded
{
public:
    Seeded() : store(dir.file("service.db")), handler(store)
    {
        DeviceRecord stick;
        stick.fallbackDescription = "Mass Storage";
        stick.description = "USB Mass Storage";
        stick.vendorId = 0x781;
        stick.productId = 0x5567;
        stick.serialNumber = "4C53";
        stick.vendorName = "SanDisk";
        stick.productName = "Cruzer Blade";
        stick.right = 0;
        stick.userDescription = "my stick";
        stick.type = 1;
        stick.connected = true;
        stick.capacity = 16008609792LL;
        stick.mountPath = "/media/stick";
        stick.lastConnected = "2026-03-01 09:20:30";
        store.addDevice(stick);

        DeviceRecord disk;
        disk.fallbackDescription = "FireWire disk";
        disk.vendorId = 0x1059;
        disk.productId = 1;
        disk.vendorName = "LaCie";
        disk.productName = "d2";
        disk.right = 10;
        disk.type = 8;
        store.addDevice(disk);

        addEntry(1, "2026-03-01 10:20:30", 1, "alice", "", "");
        addEntry(2, "2026-03-02 08:00:00", 6, "bob", "/media/d2/report.txt", "txt");
        addEntry(1, "2026-03-03 12:00:00", 2, "alice", "", "");
        store.setRights(Rights);
        store.setSetting("language", {10, "en"});
    }

    void addEntry(int64_t device, const std::string &time, int64_t type, const std::string &user,
                  const std::string &file, const std::string &fileType)
    {
        LogRecord entry;
        entry.deviceId = device;
        entry.eventTime = time;
        entry.eventType = type;
        entry.userName = user;
        entry.fileName = file;
        entry.fileType = fileType;
        store.addLogRecord(entry);
    }

    TempDir dir;
    ServiceStore store;
    RequestHandler handler;
};

struct Step
{
    std::string request;
    std::string reply;
};

struct KindCase
{
    const char *name;
    std::vector<Step> steps;
};

void PrintTo(const KindCase &c, std::ostream *os)
{
    *os << c.name;
}

std::string binaryValue()
{
    return std::string("a:b\0c\xff:", 7);
}

class RequestKinds : public testing::TestWithParam<KindCase>
{
};

TEST_P(RequestKinds, RepliesAsTheApplicationsRead)
{
    Seeded seeded;
    for (const Step &step : GetParam().steps)
        EXPECT_EQ(seeded.handler.handle(step.request), step.reply) << "request: " << step.request;
}

const std::string Since = "dl.event_time >= '2026-03-02 00:00:00'";

INSTANTIATE_TEST_SUITE_P(
    Table, RequestKinds,
    testing::Values(
        KindCase{"ListAll", {{"GET:LISTALL", Device1 + "\n" + Device2}}},
        KindCase{"GetRights", {{"GET:RIGHTS:", Rights}}},
        KindCase{"PutRightsVerbatim",
                 {{"PUT:RIGHTS:1\t0\t0\t\t1\t0\t\t1\n1\t0781\t5567\t4C53\t10\t0\t\t1", "OK"},
                  {"GET:RIGHTS:", "1\t0\t0\t\t1\t0\t\t1\n1\t0781\t5567\t4C53\t10\t0\t\t1"}}},
        KindCase{"PutEmptyRights", {{"PUT:RIGHTS:", "OK"}, {"GET:RIGHTS:", ""}}},
        KindCase{"DeleteKeepsTheLog",
                 {{"PUT:DELETE:2", "OK"}, {"GET:LISTALL", Device1}, {"GET:LOG:COUNT:*", "3"}}},
        KindCase{"DeleteUnknownDevice",
                 {{"PUT:DELETE:99", "ERROR no device with id 99"},
                  {"GET:LISTALL", Device1 + "\n" + Device2}}},
        KindCase{"DescriptionWithColons",
                 {{"PUT:DESCRIPTION:2:Backup: weekly", "OK"},
                  {"GET:LISTALL",
                   Device1 + "\n" +
                       "2\t\t\t\t\t\t\tFireWire disk\t\t4185\t1\t\tLaCie\td2\t10\tBackup: weekly\t8"
                       "\t0\t0\t\t0\t\t"},
                  {"GET:LOG:FILTER:1:1:",
                   "0001\t1059\t\t2\t2026-03-02 08:00:00\t6\tFireWire disk\t\td2\tLaCie\t8\tbob\t10"
                   "\t/media/d2/report.txt\t2\t\tBackup: weekly\t\ttxt"}}},
        KindCase{"DescriptionUnknownDevice",
                 {{"PUT:DESCRIPTION:7:x", "ERROR no device with id 7"}}},
        KindCase{"Counts",
                 {{"GET:LOG:COUNT:*", "3"},
                  {"GET:LOG:COUNT:WHERE:" + Since, "2"},
                  {"GET:LOG:COUNT:WHERE:dl.event_time >= '2027-01-01 00:00:00'", "0"}}},
        KindCase{"FilterNewestFirst",
                 {{"GET:LOG:FILTER:0:35:", Entry3 + "\n" + Entry2 + "\n" + Entry1}}},
        KindCase{"FilterWindows",
                 {{"GET:LOG:FILTER:1:1:", Entry2},
                  {"GET:LOG:FILTER:2:35:", Entry1},
                  {"GET:LOG:FILTER:3:35:", "EMPTY"},
                  {"GET:LOG:FILTER:0:0:", "EMPTY"}}},
        KindCase{"FilterWhereAndOrder",
                 {{"GET:LOG:FILTER:0:35:WHERE:" + Since + ":ORDER:dl.event_time ASC",
                   Entry2 + "\n" + Entry3},
                  {"GET:LOG:FILTER:0:35:WHERE:" + Since + ":", Entry3 + "\n" + Entry2},
                  {"GET:LOG:FILTER:1:35:WHERE:" + Since + ":ORDER:dl.user_name ASC", Entry2}}},
        KindCase{"FilterOrderTiesByEntryId",
                 {{"GET:LOG:FILTER:0:35:ORDER:dl.user_name DESC",
                   Entry2 + "\n" + Entry3 + "\n" + Entry1},
                  {"GET:LOG:FILTER:0:35:ORDER:d.description DESC, dl.product_name DESC, "
                   "dl.vendor_name DESC",
                   Entry3 + "\n" + Entry1 + "\n" + Entry2}}},
        KindCase{"ClearLog",
                 {{"GET:CLEARLOG", "OK"},
                  {"GET:LOG:COUNT:*", "0"},
                  {"GET:LOG:FILTER:0:35:", "EMPTY"},
                  {"GET:LISTALL", Device1 + "\n" + Device2}}},
        KindCase{"TestMail", {{"PUT:TESTMAIL", "ERROR mail is not configured"}}},
        KindCase{"FileTracing",
                 {{"GET:FILETRACING", "NO"},
                  {"PUT:FILETRACING:1", "OK"},
                  {"GET:FILETRACING", "YES"},
                  {"PUT:FILETRACING:0", "OK"},
                  {"GET:FILETRACING", "NO"}}},
        KindCase{"SettingText",
                 {{"GET:SETTING:language", "10:en"},
                  {"PUT:SETTING:language:10:de", "OK"},
                  {"GET:SETTING:language", "10:de"}}},
        KindCase{"SettingAbsent", {{"GET:SETTING:geometry", ""}, {"HAS:SETTING:geometry", ""}}},
        KindCase{"HasSetting", {{"HAS:SETTING:language", "YES"}}},
        KindCase{"RemoveSetting",
                 {{"REMOVE:SETTING:language", "OK"},
                  {"GET:SETTING:language", ""},
                  {"HAS:SETTING:language", ""},
                  {"REMOVE:SETTING:language", "OK"}}},
        KindCase{"SettingBinaryKeepsEveryByte",
                 {{"PUT:SETTING:geometry:12:" + binaryValue(), "OK"},
                  {"GET:SETTING:geometry", "12:" + binaryValue()}}},
        KindCase{"SettingNumbers",
                 {{"PUT:SETTING:prune_type:3:4294967295", "OK"},
                  {"GET:SETTING:prune_type", "3:4294967295"},
                  {"PUT:SETTING:big:5:18446744073709551615", "OK"},
                  {"GET:SETTING:big", "5:18446744073709551615"}}},
        KindCase{"SettingEmptyText", {{"PUT:SETTING:Hint:10:", "OK"}, {"GET:SETTING:Hint", "10:"}}},
        KindCase{"SettingInGroup",
                 {{"PUT:SETTING:Notifications/Enabled:3:1", "OK"},
                  {"GET:SETTING:Notifications/Enabled", "3:1"},
                  {"GET:SETTING:Enabled", ""}}}),
    [](const testing::TestParamInfo<KindCase> &info) { return std::string(info.param.name); });

// An export: "id:count", windows of it by position (what a prune removed meanwhile left out),
// its end, a clear that ends it, and its close. Ids are the service's own random numbers.
TEST(RequestHandlerExport, RepliesAsThePageReads)
{
    Seeded seeded;
    RequestHandler &handler = seeded.handler;
    const auto open = [&](const std::string &texts, const std::string &count) {
        const std::string reply = handler.handle("GET:LOG:EXPORT:OPEN:" + texts);
        const size_t colon = reply.find(':');
        EXPECT_NE(colon, std::string::npos) << reply;
        EXPECT_EQ(reply.substr(colon + 1), count) << reply;
        const std::string id = reply.substr(0, colon);
        EXPECT_EQ(id.find_first_not_of("0123456789"), std::string::npos) << reply;
        return id;
    };
    const std::string first = open("WHERE:" + Since + ":ORDER:dl.event_time ASC", "2");
    const std::string all = open("", "3");
    EXPECT_NE(first, all);
    const auto ask = [&](const std::vector<Step> &steps) {
        for (const Step &step : steps)
            EXPECT_EQ(handler.handle(step.request), step.reply) << "request: " << step.request;
    };
    ask({{"GET:LOG:EXPORT:" + first + ":0:1", Entry2},
         {"GET:LOG:EXPORT:" + first + ":1:35", Entry3},
         {"GET:LOG:EXPORT:" + first + ":2:35", "EMPTY"},
         {"GET:LOG:EXPORT:" + all + ":0:35", Entry3 + "\n" + Entry2 + "\n" + Entry1},
         {"PUT:SETTING:prune_type:3:2", "OK"},
         {"PUT:SETTING:prune_value:3:1", "OK"}});
    // Over a day after the first entry, a new one prunes it: the export's windows keep their
    // positions, without it; the new entry is not in the export.
    std::tm noon = {};
    noon.tm_year = 2026 - 1900;
    noon.tm_mon = 2;
    noon.tm_mday = 2;
    noon.tm_hour = 12;
    noon.tm_isdst = -1;
    const std::time_t now = std::mktime(&noon);
    seeded.store.setClock([now] { return now; });
    seeded.addEntry(2, "", 1, "bob", "", "");
    ask({{"GET:LOG:COUNT:*", "3"},
         {"GET:LOG:EXPORT:" + all + ":1:35", Entry2},
         {"GET:LOG:EXPORT:" + all + ":2:1", "EMPTY"},
         {"GET:LOG:EXPORT:" + all + ":0:35", Entry3 + "\n" + Entry2}});
    const std::vector<Step> steps = {
        {"GET:CLEARLOG", "OK"},
        {"GET:LOG:EXPORT:" + all + ":0:35", "ERROR the log was cleared during the export"},
        {"GET:LOG:EXPORT:CLOSE:" + all, "ERROR no log export " + all},
        {"GET:LOG:EXPORT:CLOSE:" + first, "OK"},
        {"GET:LOG:EXPORT:" + first + ":0:35", "ERROR no log export " + first},
        {"GET:LOG:EXPORT:CLOSE:" + first, "ERROR no log export " + first}};
    ask(steps);
}

// Malformed requests: "ERROR" and not one byte of the database changed.
struct BadCase
{
    const char *name;
    std::string request;
    std::string reply = "ERROR";
};

void PrintTo(const BadCase &c, std::ostream *os)
{
    *os << c.name;
}

class MalformedRequests : public testing::TestWithParam<BadCase>
{
};

TEST_P(MalformedRequests, ChangeNothingAndGetError)
{
    Seeded seeded;
    const std::string before = ServiceTestUtil::dumpDatabase(seeded.dir.file("service.db"));
    const std::string reply = seeded.handler.handle(GetParam().request);
    if (GetParam().reply == "ERROR")
        EXPECT_EQ(reply.compare(0, 6, "ERROR "), 0) << reply;
    else
        EXPECT_EQ(reply, GetParam().reply);
    EXPECT_EQ(ServiceTestUtil::dumpDatabase(seeded.dir.file("service.db")), before);
}

const std::string Filter = "GET:LOG:FILTER:0:35:";

INSTANTIATE_TEST_SUITE_P(
    Table, MalformedRequests,
    testing::Values(
        BadCase{"Empty", ""}, BadCase{"Binary", std::string("\x00\xff\xfe\x01GET:LISTALL", 15)},
        BadCase{"NulInsideVerb", std::string("GET:LIST\0ALL", 12)},
        BadCase{"UnknownVerb", "GET:SOMETHING"}, BadCase{"LowerCaseVerb", "get:listall"},
        BadCase{"VerbWithTrailingText", "GET:LISTALLX"},
        BadCase{"RightsWithoutColon", "GET:RIGHTS"}, BadCase{"TruncatedVerb", "GET:LIST"},
        BadCase{"TruncatedPutSetting", "PUT:SETTING:language"},
        BadCase{"TruncatedPutSettingType", "PUT:SETTING:language:10"},
        BadCase{"SettingTypeNotAllowed", "PUT:SETTING:language:7:x"},
        BadCase{"SettingTypeNotNumber", "PUT:SETTING:language:ten:x"},
        BadCase{"DWordNotNumber", "PUT:SETTING:prune_type:3:abc"},
        BadCase{"DWordNegative", "PUT:SETTING:prune_type:3:-1"},
        BadCase{"DWordTooLarge", "PUT:SETTING:prune_type:3:4294967296"},
        BadCase{"QWordEmpty", "PUT:SETTING:big:5:"},
        BadCase{"SettingEmptyKey", "PUT:SETTING::10:x"},
        BadCase{"GetSettingEmptyKey", "GET:SETTING:"},
        BadCase{"GetSettingNulInKey", std::string("GET:SETTING:lang\0uage", 20)},
        BadCase{"RemoveEmptyKey", "REMOVE:SETTING:"},
        BadCase{"HasEmptyKeyReadsAbsent", "HAS:SETTING:", ""},
        BadCase{"HasLongKeyReadsAbsent", "HAS:SETTING:" + std::string(5000, 'k'), ""},
        BadCase{"SettingKeyTooLong", "PUT:SETTING:" + std::string(5000, 'k') + ":10:x"},
        BadCase{"DeleteNotNumber", "PUT:DELETE:abc"}, BadCase{"DeleteNegative", "PUT:DELETE:-1"},
        BadCase{"DeleteSqlLooking", "PUT:DELETE:1 OR 1=1"}, BadCase{"DeleteEmpty", "PUT:DELETE:"},
        BadCase{"DescriptionTruncated", "PUT:DESCRIPTION:1"},
        BadCase{"DescriptionBadId", "PUT:DESCRIPTION:1 OR 1=1:x"},
        BadCase{"FileTracingOther", "PUT:FILETRACING:2"},
        BadCase{"FileTracingEmpty", "PUT:FILETRACING:"},
        BadCase{"CountWhereSqlLooking", "GET:LOG:COUNT:WHERE:1=1; DROP TABLE dl"},
        BadCase{"CountWhereWithOr",
                "GET:LOG:COUNT:WHERE:dl.event_time >= '2026-03-02 00:00:00' OR 1=1"},
        BadCase{"CountWhereComment",
                "GET:LOG:COUNT:WHERE:dl.event_time >= '2026-03-02 00:00:00'--"},
        BadCase{"CountWhereQuoteInside",
                "GET:LOG:COUNT:WHERE:dl.event_time >= '2026-03-02' OR ''=''"},
        BadCase{"CountWhereOtherColumn",
                "GET:LOG:COUNT:WHERE:dl.user_name >= '2026-03-02 00:00:00'"},
        BadCase{"CountWhereBadDate", "GET:LOG:COUNT:WHERE:dl.event_time >= '2026-13-02 00:00:00'"},
        BadCase{"FilterTruncated", "GET:LOG:FILTER:0"},
        BadCase{"FilterTruncatedCount", "GET:LOG:FILTER:0:35"},
        BadCase{"FilterNegativeStart", "GET:LOG:FILTER:-1:35:"},
        BadCase{"FilterHugeCount", "GET:LOG:FILTER:0:100000000:"},
        BadCase{"FilterJunkTail", Filter + "LIMIT 5"},
        BadCase{"FilterWhereUnterminated", Filter + "WHERE:" + Since},
        BadCase{"FilterWhereSqlLooking", Filter + "WHERE:1=1) UNION SELECT * FROM settings --:"},
        BadCase{"FilterOrderSqlLooking", Filter + "ORDER:dl.event_time ASC; DROP TABLE dl"},
        BadCase{"FilterOrderSubquery", Filter + "ORDER:(SELECT value FROM settings)"},
        BadCase{"FilterOrderWithoutDirection", Filter + "ORDER:dl.event_time"},
        BadCase{"FilterOrderLowerCase", Filter + "ORDER:dl.event_time asc"},
        BadCase{"FilterOrderUnknownColumn", Filter + "ORDER:id DESC"},
        BadCase{"FilterOrderMixedDirections",
                Filter + "ORDER:d.description DESC, dl.product_name ASC, dl.vendor_name DESC"},
        BadCase{"FilterOrderThenWhere", Filter + "ORDER:dl.event_time ASC:WHERE:" + Since + ":"},
        BadCase{"ExportOpenWhereSqlLooking",
                "GET:LOG:EXPORT:OPEN:WHERE:1=1) UNION SELECT * FROM settings --:"},
        BadCase{"ExportOpenUnknownOrder", "GET:LOG:EXPORT:OPEN:ORDER:id DESC"},
        BadCase{"ExportOpenJunkTail", "GET:LOG:EXPORT:OPEN:LIMIT 5"},
        BadCase{"ExportNotOpen", "GET:LOG:EXPORT:7:0:35"},
        BadCase{"ExportIdNotNumber", "GET:LOG:EXPORT:x:0:35"},
        BadCase{"ExportTruncated", "GET:LOG:EXPORT:1:0"},
        BadCase{"ExportTrailingColon", "GET:LOG:EXPORT:1:0:35:"},
        BadCase{"ExportHugeCount", "GET:LOG:EXPORT:1:0:100000000"},
        BadCase{"ExportCloseSqlLooking", "GET:LOG:EXPORT:CLOSE:1 OR 1=1"},
        BadCase{"ExportCloseNotOpen", "GET:LOG:EXPORT:CLOSE:3"},
        BadCase{"ClearLogWithArgument", "GET:CLEARLOG:now"},
        BadCase{"Oversized", "PUT:RIGHTS:" + std::string(RequestHandler::MaxRequestBytes, 'x')}),
    [](const testing::TestParamInfo<BadCase> &info) { return std::string(info.param.name); });

// Mutations of valid requests: whatever comes in, an answer comes out.
TEST(RequestHandlerFuzz, MutatedRequestsAlwaysGetAnAnswer)
{
    Seeded seeded;
    const std::vector<std::string> corpus = {
        "GET:LISTALL",
        "GET:RIGHTS:",
        "PUT:DELETE:2",
        "PUT:DESCRIPTION:1:x",
        "GET:LOG:COUNT:*",
        "GET:LOG:COUNT:WHERE:" + Since,
        Filter + "WHERE:" + Since + ":ORDER:dl.event_time ASC",
        Filter + "ORDER:d.description DESC, dl.product_name DESC, dl.vendor_name DESC",
        "GET:LOG:EXPORT:OPEN:WHERE:" + Since + ":ORDER:dl.user_name DESC",
        "GET:LOG:EXPORT:1:0:35",
        "GET:LOG:EXPORT:CLOSE:1",
        "GET:FILETRACING",
        "PUT:FILETRACING:1",
        "GET:SETTING:language",
        "PUT:SETTING:geometry:12:" + binaryValue(),
        "HAS:SETTING:language",
        "REMOVE:SETTING:Hint"};
    std::mt19937 random(20260301);
    for (int i = 0; i < 3000; ++i) {
        std::string request = corpus[random() % corpus.size()];
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits && !request.empty(); ++e) {
            const size_t at = random() % request.size();
            switch (random() % 4) {
            case 0:
                request[at] = static_cast<char>(random() % 256);
                break;
            case 1:
                request.erase(at, 1 + random() % 8);
                break;
            case 2:
                request.insert(at, 1, ":'\0\t\n;"[random() % 7]);
                break;
            default:
                request.resize(at);
                break;
            }
        }
        const std::string reply = seeded.handler.handle(request);
        const bool mayBeEmpty = request.compare(0, 12, "GET:SETTING:") == 0 ||
                                request.compare(0, 12, "HAS:SETTING:") == 0 ||
                                request == "GET:RIGHTS:" || request == "GET:LISTALL";
        if (!mayBeEmpty) {
            EXPECT_FALSE(reply.empty()) << "request: " << request;
        }
    }
    // The store is still whole and answering.
    EXPECT_EQ(seeded.handler.handle("GET:SETTING:language").compare(0, 3, "10:"), 0);
}

} // namespace
