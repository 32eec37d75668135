// The log window cache against a scripted service on the service's path: window starts and
// sizes when jumping and scrolling, the request texts with WHERE and ORDER, counts, replies
// it must reject, and the ten display columns of each event type and description fallback.
#include "DevicesLogCache.h"
#include "LogCapture.h"
#include "LogRecord.h"
#include "LogServiceFake.h"

#include <QtTest>

namespace {

// Returns the "start:number" pair of a window request as its fourth and fifth colon-separated
// parts. Colons inside a later WHERE or ORDER text, such as those in a time, land in later parts
// and leave these two alone. A request with fewer parts yields empty strings, because
// QStringList::value gives an empty string past the end.
QString windowOf(const QString &request)
{
    // "GET:LOG:FILTER:start:number:..." -> "start:number"
    const QStringList parts = request.split(QLatin1Char(':'));
    return parts.value(3) + QLatin1Char(':') + parts.value(4);
}

// Keeps only the window requests, in the order the fake received them, so a test can compare the
// exact sequence of fetches, repeats included. Count requests are left out.
QStringList windowsAsked(const LogServiceFake &service)
{
    QStringList windows;
    for (const QString &request : service.logRequests())
        if (request.startsWith(QLatin1String("GET:LOG:FILTER:")))
            windows << windowOf(request);
    return windows;
}

// Parses a line as the service would send it and returns the cache's ten display texts for it, or
// an empty list when the line does not parse. The tests use it as the expected value of a cell.
QStringList displayOf(const LogLine &line)
{
    LogRecord record;
    if (!LogRecord::fromLine(line.text(), &record))
        return {};
    return DevicesLogCache::displayTexts(record);
}

} // namespace

// init gives each test a freshly started fake on the service's path, so the requests it records
// belong to that test alone.
class TestDevicesLogCache : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void newCache();
    void windows_data();
    void windows();
    void requestTexts_data();
    void requestTexts();
    void filterKeepsOrderWhenGivenNone();
    void countReplies_data();
    void countReplies();
    void totalCountLeavesTheCacheAlone();
    void rejectedWindowKeepsThePreviousOne_data();
    void rejectedWindowKeepsThePreviousOne();
    void usableLinesOnly();
    void shortWindowAsksAgain();
    void cellsOutsideTheLog();
    void noService();

    void displayColumns_data();
    void displayColumns();
    void actions_data();
    void actions();
    void nameAndId_data();
    void nameAndId();

private:
    // Created and started in init, destroyed in cleanup. noService destroys it early so that
    // nothing listens on the service's path.
    std::unique_ptr<LogServiceFake> m_service;
};

void TestDevicesLogCache::init()
{
    m_service = std::make_unique<LogServiceFake>();
    // A fake that cannot listen fails the test in init, before any cache is built.
    QVERIFY(m_service->start());
}

void TestDevicesLogCache::cleanup()
{
    m_service.reset();
}

// A cache that has been given no filter holds nothing, and building it sends no request at all.
void TestDevicesLogCache::newCache()
{
    DevicesLogCache cache;
    QCOMPARE(cache.count(), 0);
    QCOMPARE(cache.windowStart(), 0);
    QCOMPARE(cache.windowSize(), 0);
    QVERIFY(cache.where().isEmpty());
    QVERIFY(cache.order().isEmpty());
    // The fake saw no request, not even a count.
    QVERIFY(m_service->requests().isEmpty());
}

// These rows pin down the window rule. A log of at most 35 records is fetched whole. Otherwise a
// row outside the current window brings a window that starts four rows above that row and is 35
// rows long. At the top it is cut off at row 0, so row 0 gives 0:31 and row 3 gives 0:34. At the
// end it is moved back so that it ends at the last record, so row 999 of 1000 gives 965:35. A row
// already inside the window sends no request.
void TestDevicesLogCache::windows_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<QList<int>>("rows");      // asked in this order, every column of each
    QTest::addColumn<QStringList>("expected"); // the windows fetched, "start:number"
    QTest::addColumn<int>("lastStart");
    QTest::addColumn<int>("lastSize");

    QTest::newRow("10 records, row 0") << 10 << QList<int>{0} << QStringList{"0:10"} << 0 << 10;
    QTest::newRow("exactly 35, any row")
        << 35 << QList<int>{20, 0, 34} << QStringList{"0:35"} << 0 << 35;
    // A log of at most 35 records is held whole, from row 0 too.
    QTest::newRow("33 records, row 0") << 33 << QList<int>{0, 32} << QStringList{"0:33"} << 0 << 33;
    // Row 0 gives 0:31, which covers rows 0 to 30, so row 30 asks nothing. Row 33 would give a
    // window from 29 to 63, past the 36 records, so the window moves back to 36 - 35 = 1.
    QTest::newRow("36 records, row 0 then the end")
        << 36 << QList<int>{0, 30, 33} << QStringList{"0:31", "1:35"} << 1 << 35;
    // Row 31 is just past 0:31 and gives 31 - 4 = 27. Row 990 would start at 986 and run past
    // 1000, so it moves back to 965.
    QTest::newRow("1000 records, jumping")
        << 1000 << QList<int>{0, 31, 990} << QStringList{"0:31", "27:35", "965:35"} << 965 << 35;
    QList<int> down;
    for (int row = 0; row <= 100; ++row)
        down << row;
    // Each window ends one row before the next one is needed. 0:31 covers rows 0 to 30. Row 31
    // gives 27:35, which covers 27 to 61. Row 62 gives 58:35, and row 93 gives 89:35, which
    // reaches row 123. Rows up to 100 therefore need only four windows.
    QTest::newRow("1000 records, reading down")
        << 1000 << down << QStringList{"0:31", "27:35", "58:35", "89:35"} << 89 << 35;
    // 496:35 covers rows 496 to 530, so rows 499 and 496 ask nothing. Row 495 gives 491, row 491
    // is then inside, and row 490 gives 486.
    QTest::newRow("1000 records, scrolling up")
        << 1000 << QList<int>{500, 499, 496, 495, 491, 490}
        << QStringList{"496:35", "491:35", "486:35"} << 486 << 35;
    // Row 600 gives 596, and row 10 gives 6. Row 3 would start at -1, which is cut to 0, and the
    // window loses that one row, giving 0:34.
    QTest::newRow("1000 records, far and back")
        << 1000 << QList<int>{600, 10, 3} << QStringList{"596:35", "6:35", "0:34"} << 0 << 34;
    // Row 999 alone moves straight to the last 35 records, 965 to 999.
    QTest::newRow("1000 records, last row")
        << 1000 << QList<int>{999} << QStringList{"965:35"} << 965 << 35;
}

// Every column of every listed row is compared with the display texts of LogLine::numbered(row).
// The fake's record at row i is therefore numbered line i, and each cell must show the right
// record, wherever the window was fetched from.
void TestDevicesLogCache::windows()
{
    QFETCH(int, records);
    QFETCH(QList<int>, rows);
    QFETCH(QStringList, expected);
    QFETCH(int, lastStart);
    QFETCH(int, lastSize);

    m_service->setNumberedLog(records);
    DevicesLogCache cache;
    // With no WHERE text, the count that setFilter returns is the whole log.
    QCOMPARE(cache.setFilter(QString(), QString()), records);
    for (int row : rows)
        for (int column = 0; column < 10; ++column)
            QCOMPARE(cache.cell(row, column).toString(),
                     displayOf(LogLine::numbered(row)).at(column));
    // Only the windows named in the row were fetched, in that order. Cells that lay inside the
    // current window brought no request.
    QCOMPARE(windowsAsked(*m_service), expected);
    QCOMPARE(cache.windowStart(), lastStart);
    QCOMPARE(cache.windowSize(), lastSize);
    // Each window came with exactly one request; the counts came before.
    QCOMPARE(m_service->logRequests().first(), QStringLiteral("GET:LOG:COUNT:*"));
    QCOMPARE(m_service->logRequests().size(), expected.size() + 1);
}

// The request texts these rows expect are as follows. A count with no WHERE text is
// "GET:LOG:COUNT:*"; otherwise it is "GET:LOG:COUNT:WHERE:" followed by the text. A window is
// "GET:LOG:FILTER:start:number:", then "WHERE:text:" when there is a WHERE text, then "ORDER:text"
// when there is an order. The last column is the window for row 100 of 1000, which gives 96:35.
void TestDevicesLogCache::requestTexts_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("window"); // for row 100 of 1000

    const QString since = QStringLiteral("dl.event_time >= '2026-03-01 12:34:56'");
    // With neither text set, the window request ends right after the number's colon.
    QTest::newRow("all, service's order") << QString() << QString() << "GET:LOG:COUNT:*"
                                          << "GET:LOG:FILTER:96:35:";
    QTest::newRow("time range") << since << QString()
                                << "GET:LOG:COUNT:WHERE:dl.event_time >= '2026-03-01 12:34:56'"
                                << "GET:LOG:FILTER:96:35:WHERE:dl.event_time >= '2026-03-01 "
                                   "12:34:56':";
    QTest::newRow("sorted") << QString() << "dl.vendor_name ASC, dl.vendor_id ASC"
                            << "GET:LOG:COUNT:*"
                            << "GET:LOG:FILTER:96:35:ORDER:dl.vendor_name ASC, dl.vendor_id ASC";
    QTest::newRow("both") << since << "dl.event_time DESC"
                          << "GET:LOG:COUNT:WHERE:dl.event_time >= '2026-03-01 12:34:56'"
                          << "GET:LOG:FILTER:96:35:WHERE:dl.event_time >= '2026-03-01 "
                             "12:34:56':ORDER:dl.event_time DESC";
}

// setFilteredCount makes the fake answer WHERE counts with 1000 too, so every row reports the same
// count whichever texts it uses.
void TestDevicesLogCache::requestTexts()
{
    QFETCH(QString, where);
    QFETCH(QString, order);
    QFETCH(QString, count);
    QFETCH(QString, window);

    m_service->setNumberedLog(1000);
    m_service->setFilteredCount(1000);
    DevicesLogCache cache;
    LogCapture log;
    QCOMPARE(cache.setFilter(where, order), 1000);
    // fetchWindow asks for the window around row 100 directly, without reading a cell.
    QVERIFY(cache.fetchWindow(100));
    QCOMPARE(m_service->logRequests(), (QStringList{count, window}));
    // The request is logged with its text in quotes, which the check rebuilds with arg.
    QVERIFY(log.contains(QStringLiteral("Send SQL Command to service:  \"%1\"").arg(window)));

    // setWhere and setOrder each recount under the WHERE text, and empty the window.
    m_service->clearRequests();
    // The texts are the same ones setFilter was given just before, yet each call sends a count
    // again; a repeated filter is not skipped.
    QCOMPARE(cache.setOrder(order), 1000);
    QCOMPARE(cache.windowSize(), 0);
    QCOMPARE(cache.setWhere(where), 1000);
    QCOMPARE(cache.windowSize(), 0);
    QCOMPARE(m_service->logRequests(), (QStringList{count, count}));
}

// Given an empty order, setFilter keeps the order that was set before it. Only setOrder with an
// empty text clears the order, and setWhere with an empty text clears the WHERE text.
void TestDevicesLogCache::filterKeepsOrderWhenGivenNone()
{
    m_service->setNumberedLog(5);
    DevicesLogCache cache;
    cache.setOrder(QStringLiteral("dl.user_name DESC"));
    // The WHERE text changes here, but the empty order leaves the earlier one in place.
    cache.setFilter(QStringLiteral("dl.event_time >= '2026-01-01 00:00:00'"), QString());
    QCOMPARE(cache.order(), QStringLiteral("dl.user_name DESC"));
    cache.setOrder(QString());
    QVERIFY(cache.order().isEmpty());
    cache.setWhere(QString());
    QVERIFY(cache.where().isEmpty());
}

// A count reply counts only when the whole reply is a number. Anything else gives 0: an ERROR
// reply, a number followed by other text, letters, a closed connection without an answer, and
// 4294967296, which is one past the largest unsigned 32-bit value.
void TestDevicesLogCache::countReplies_data()
{
    QTest::addColumn<QString>("reply"); // empty: the service closes without answering
    QTest::addColumn<int>("count");

    QTest::newRow("a number") << "1234" << 1234;
    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("an error") << "ERROR unsupported WHERE text" << 0;
    QTest::newRow("an error after other text") << "12 ERROR" << 0;
    QTest::newRow("letters") << "many" << 0;
    // This number does not fit 32 bits, so the reply counts as 0 rather than as a cut-down value.
    QTest::newRow("beyond 32 bits") << "4294967296" << 0;
    QTest::newRow("no answer") << "" << 0;
}

// The same scripted reply is read through four paths, and all of them must agree.
void TestDevicesLogCache::countReplies()
{
    QFETCH(QString, reply);
    QFETCH(int, count);

    const std::string text = reply.toStdString();
    // The hook answers only the requests that start with the count prefix; rfind with position 0
    // tests for a prefix. Returning nullopt leaves every other request to the fake, and an empty
    // reply is scripted as closing at once.
    m_service->setHook([text](const std::string &request) -> std::optional<TestPeer::Reply> {
        if (request.rfind("GET:LOG:COUNT:", 0) == 0)
            return text.empty() ? TestPeer::Reply::closeAtOnce() : TestPeer::Reply::text(text);
        return std::nullopt;
    });
    DevicesLogCache cache;
    // setWhere returns the count it read, and count() must hold that same value afterwards.
    QCOMPARE(cache.setWhere(QString()), count);
    QCOMPARE(cache.count(), count);
    QCOMPARE(cache.totalCount(), count);
    QCOMPARE(cache.queryCount(QStringLiteral("GET:LOG:COUNT:*")), count);
}

// totalCount sends its own unfiltered count request, here 100. The filtered count of 3, the WHERE
// text and the window all stay as they were.
void TestDevicesLogCache::totalCountLeavesTheCacheAlone()
{
    m_service->setNumberedLog(100);
    m_service->setFilteredCount(3);
    DevicesLogCache cache;
    const QString where = QStringLiteral("dl.event_time >= '2026-03-01 00:00:00'");
    QCOMPARE(cache.setFilter(where, QString()), 3);
    QVERIFY(cache.fetchWindow(0));
    m_service->clearRequests();
    // Exactly one request is sent, and it has no WHERE text, even though the cache holds one.
    QCOMPARE(cache.totalCount(), 100);
    QCOMPARE(m_service->logRequests(), QStringList{"GET:LOG:COUNT:*"});
    QCOMPARE(cache.count(), 3);
    QCOMPARE(cache.where(), where);
    // Three filtered records fit into one window, so fetchWindow(0) took all three, and totalCount
    // did not empty it.
    QCOMPARE(cache.windowSize(), 3);
}

// Each row is a window reply the cache must reject: an ERROR text, EMPTY, a close without an
// answer, and a full, well-formed reply that is sent in two halves with a pause between them.
void TestDevicesLogCache::rejectedWindowKeepsThePreviousOne_data()
{
    QTest::addColumn<QString>("reply"); // empty: closed without an answer
    QTest::addColumn<bool>("cut");      // the first half, then a pause past the client's wait

    QString window;
    // Rows 46 to 80 are exactly the window that row 50 brings (50 - 4 = 46, 35 rows long), so the
    // cut-short reply differs from a good one only in its timing.
    for (int i = 46; i < 46 + 35; ++i)
        window += LogLine::numbered(i).text() + QLatin1Char('\n');
    // The fake normally answers this window; the hook replaces that answer with an error text.
    QTest::newRow("error") << "ERROR window larger than 10000" << false;
    QTest::newRow("EMPTY") << "EMPTY" << false;
    QTest::newRow("no answer") << "" << false;
    QTest::newRow("cut short") << window << true;
}

// Reading row 0 first gives a good window, 0:31. After that, every window request gets a bad
// answer. The failed fetch must leave the old window whole. Rows inside it are still served
// without a request, and a row outside it stays invalid and asks again on each call.
void TestDevicesLogCache::rejectedWindowKeepsThePreviousOne()
{
    QFETCH(QString, reply);
    QFETCH(bool, cut);

    m_service->setNumberedLog(100);
    DevicesLogCache cache;
    cache.setFilter(QString(), QString());
    // Column 5 of numbered record i shows SER followed by i, which later checks use to see which
    // record a row holds.
    QCOMPARE(cache.cell(0, 5).toString(), QStringLiteral("SER0"));

    const std::string text = reply.toStdString();
    m_service->setHook([text, cut](const std::string &request) -> std::optional<TestPeer::Reply> {
        if (request.rfind("GET:LOG:FILTER:", 0) != 0)
            return std::nullopt;
        // The pause of 1500 between the two halves is longer than the client waits, so only the
        // first half arrives in time.
        if (cut)
            return TestPeer::Reply::inParts({text.substr(0, text.size() / 2), text.substr(text.size() / 2)},
                                            1500);
        return text.empty() ? TestPeer::Reply::closeAtOnce() : TestPeer::Reply::text(text);
    });
    m_service->clearRequests();
    // Row 50 is outside 0:31, so the failed fetch is for 46:35.
    QVERIFY(!cache.fetchWindow(50));
    QCOMPARE(cache.windowStart(), 0);
    QCOMPARE(cache.windowSize(), 31);
    // This call is the second request for 46:35, since row 50 still lies outside the kept window.
    QVERIFY(!cache.cell(50, 0).isValid());
    QCOMPARE(cache.cell(30, 5).toString(), QStringLiteral("SER30")); // no request
    QVERIFY(!cache.cell(50, 0).isValid());                           // asks again
    // The three identical windows come from fetchWindow and from the two cells at row 50; the cell
    // at row 30 added none.
    QCOMPARE(windowsAsked(*m_service), (QStringList{"46:35", "46:35", "46:35"}));
}

void TestDevicesLogCache::usableLinesOnly()
{
    // 40 usable lines with an empty one and an 18-field one among them: the empty and the
    // short lines leave no gap, and only the first 35 usable lines are kept.
    QStringList lines;
    for (int i = 0; i < 42; ++i) {
        if (i == 1)
            lines << QString();
        else if (i == 2)
            lines << QStringList(18, QStringLiteral("short")).join(QLatin1Char('\t'));
        else
            lines << LogLine::numbered(i).set(18, QStringLiteral("txt\textra\tfields")).text();
    }
    const std::string reply = lines.join(QLatin1Char('\n')).toStdString();
    m_service->setNumberedLog(1000);
    // Every window request gets the same 42 lines, whatever window was asked for.
    m_service->setHook([reply](const std::string &request) -> std::optional<TestPeer::Reply> {
        if (request.rfind("GET:LOG:FILTER:", 0) == 0)
            return TestPeer::Reply::text(reply);
        return std::nullopt;
    });
    DevicesLogCache cache;
    cache.setFilter(QString(), QString());
    // Row 500 asks for 496:35. The reply holds 40 usable lines, more than were asked for, and the
    // cache stops at 35.
    QVERIFY(cache.fetchWindow(500));
    QCOMPARE(cache.windowStart(), 496);
    QCOMPARE(cache.windowSize(), 35);
    QCOMPARE(cache.cell(496, 5).toString(), QStringLiteral("SER0"));
    QCOMPARE(cache.cell(497, 5).toString(), QStringLiteral("SER3")); // the third line is gone
    QCOMPARE(cache.cell(497, 9).toString(), QStringLiteral("txt"));
    QCOMPARE(cache.cell(530, 5).toString(), QStringLiteral("SER36"));
}

void TestDevicesLogCache::shortWindowAsksAgain()
{
    // The service has fewer records than it counted: the rows it did not send stay outside
    // the window, and each later call for one asks again.
    m_service->setNumberedLog(20);
    // The count of 25 is at most 35, so the whole log is asked for as 0:25. The 20 lines that come
    // back set the window size to 20, not 25.
    m_service->setFilteredCount(25);
    DevicesLogCache cache;
    cache.setWhere(QStringLiteral("dl.event_time >= '2026-03-01 00:00:00'"));
    QCOMPARE(cache.cell(19, 5).toString(), QStringLiteral("SER19"));
    QCOMPARE(cache.windowSize(), 20);
    // Row 22 is inside the counted 25 rows but outside the 20 that were received. Each call for
    // it, in any column, sends 0:25 again and still gets no value.
    QVERIFY(!cache.cell(22, 5).isValid());
    QVERIFY(!cache.cell(22, 6).isValid());
    // The three requests are the first fetch, for row 19, and one for each cell in row 22.
    QCOMPARE(windowsAsked(*m_service), (QStringList{"0:25", "0:25", "0:25"}));
}

// With a count of 0, no row is fetched, whether it is negative, 0 or past 34; every cell is
// invalid.
void TestDevicesLogCache::cellsOutsideTheLog()
{
    m_service->setNumberedLog(0);
    DevicesLogCache cache;
    cache.setFilter(QString(), QString());
    for (int row : {-1, 0, 1, 34, 100})
        QVERIFY(!cache.cell(row, 0).isValid());
    QVERIFY(windowsAsked(*m_service).isEmpty());

    // setWhere recounts and finds the fake's new 3 records. A row outside 0 to 2 is turned down
    // before any request is sent.
    m_service->setNumberedLog(3);
    cache.setWhere(QString());
    // Row 3 is one past the last record.
    QVERIFY(!cache.cell(3, 0).isValid());
    QVERIFY(!cache.cell(-1, 0).isValid());
    QVERIFY(windowsAsked(*m_service).isEmpty());
    QVERIFY(!cache.cell(1, -1).isValid());
    QVERIFY(!cache.cell(1, 10).isValid());
    // Column 9 of a numbered line holds an empty string. That is a valid value, unlike the invalid
    // ones returned outside the log. The three cells in row 1 led to a single 0:3 request in all.
    QCOMPARE(cache.cell(1, 9), QVariant(QString()));
    QCOMPARE(windowsAsked(*m_service), QStringList{"0:3"});
}

// With nothing listening on the service's path, the counts are 0, the fetch fails and every cell
// is invalid, with no other effect.
void TestDevicesLogCache::noService()
{
    m_service.reset();
    DevicesLogCache cache;
    QCOMPARE(cache.setFilter(QString(), QString()), 0);
    QCOMPARE(cache.totalCount(), 0);
    QVERIFY(!cache.fetchWindow(0));
    QVERIFY(!cache.cell(0, 0).isValid());
}

// The ten columns, in order, are: time, description, user description, vendor, product, serial,
// user, action, file and file type. The ids on a log line are read as hex, and the vendor and
// product columns go through formatNameAndId. The description falls back first to the vendor name,
// followed by a space and the product name when there is one. It falls back to the fallback text
// only when the vendor name is empty.
void TestDevicesLogCache::displayColumns_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("columns");

    const LogLine full = LogLine()
                             .productId("5567")
                             .vendorId("0781")
                             .serial("4C530001")
                             .time("2026-03-04 05:06:07")
                             .event("1")
                             .fallback("Mass Storage")
                             .description("Office stick")
                             .product("Cruzer")
                             .vendor("SanDisk")
                             .user("alice, bob")
                             .file("/media/stick/a.txt")
                             .userDescription("blue one")
                             .fileType("txt");
    QTest::newRow("every field")
        << full.text()
        << QStringList{"2026-03-04 05:06:07", "Office stick", "blue one",   "SanDisk (0781)",
                       "Cruzer (5567)",       "4C530001",     "alice, bob", "Connected",
                       "/media/stick/a.txt",  "txt"};

    // The setters change the line in place and chain, so each row first copies the full line and
    // then clears fields.
    LogLine vendorOnly = full;
    vendorOnly.description("").product("");
    QTest::newRow("no description, vendor alone") << vendorOnly.text()
                                                  << QStringList{"2026-03-04 05:06:07",
                                                                 "SanDisk",
                                                                 "blue one",
                                                                 "SanDisk (0781)",
                                                                 "5567",
                                                                 "4C530001",
                                                                 "alice, bob",
                                                                 "Connected",
                                                                 "/media/stick/a.txt",
                                                                 "txt"};
    LogLine vendorProduct = full;
    vendorProduct.description("");
    QTest::newRow("no description, vendor and product") << vendorProduct.text()
                                                        << QStringList{"2026-03-04 05:06:07",
                                                                       "SanDisk Cruzer",
                                                                       "blue one",
                                                                       "SanDisk (0781)",
                                                                       "Cruzer (5567)",
                                                                       "4C530001",
                                                                       "alice, bob",
                                                                       "Connected",
                                                                       "/media/stick/a.txt",
                                                                       "txt"};
    // Without a vendor name, the product name does not stand in for the description; the fallback
    // does. The vendor id 0781, read as hex 0x781, is shown alone as lower-case hex without
    // padding: "781".
    LogLine productOnly = full;
    productOnly.description("").vendor("");
    QTest::newRow("no vendor: the fallback")
        << productOnly.text()
        << QStringList{"2026-03-04 05:06:07", "Mass Storage", "blue one",   "781",
                       "Cruzer (5567)",       "4C530001",     "alice, bob", "Connected",
                       "/media/stick/a.txt",  "txt"};
    LogLine nothing = productOnly;
    // A product id of 0 and an unreadable vendor id both count as 0. With empty names each column
    // shows "0000", and with no description, vendor or fallback the description stays empty.
    nothing.fallback("").productId("0").vendorId("zz").product("");
    QTest::newRow("nothing to describe")
        << nothing.text()
        << QStringList{
               "2026-03-04 05:06:07", "",          "blue one",           "0000", "0000", "4C530001",
               "alice, bob",          "Connected", "/media/stick/a.txt", "txt"};
    // Fields after the 19th are ignored, so this row gives the same columns as the full line.
    QTest::newRow("more than 19 fields")
        << full.text() + QStringLiteral("\tmore\tand more")
        << QStringList{"2026-03-04 05:06:07", "Office stick", "blue one",   "SanDisk (0781)",
                       "Cruzer (5567)",       "4C530001",     "alice, bob", "Connected",
                       "/media/stick/a.txt",  "txt"};
    LogLine wide = full;
    // All eight hex digits of "FFFFFFFF" are kept, and "1f" is padded to four digits and
    // upper-cased as "001F".
    wide.vendorId("FFFFFFFF").productId("1f");
    QTest::newRow("32-bit and short ids")
        << wide.text()
        << QStringList{"2026-03-04 05:06:07", "Office stick", "blue one",   "SanDisk (FFFFFFFF)",
                       "Cruzer (001F)",       "4C530001",     "alice, bob", "Connected",
                       "/media/stick/a.txt",  "txt"};
}

// Each line must parse and give the listed columns.
void TestDevicesLogCache::displayColumns()
{
    QFETCH(QString, line);
    QFETCH(QStringList, columns);

    LogRecord record;
    QVERIFY(LogRecord::fromLine(line, &record));
    QCOMPARE(DevicesLogCache::displayTexts(record), columns);
    // The same line cut to its first 18 fields does not parse, so 19 fields is the fewest a usable
    // line can have.
    QVERIFY(!LogRecord::fromLine(line.section(QLatin1Char('\t'), 0, 17), &record));
}

// Event codes 1 to 9 each have their own action text. Code 10 has one too, but its file column is
// empty even though a file name is set. Codes 0 and 12 and an unreadable code show the text of
// code 2. The file name, with its spaces and quotes, must come back unchanged.
void TestDevicesLogCache::actions_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("fileName");

    const QString file = QStringLiteral("/media/stick/report \"final\".doc");
    QTest::newRow("1") << "1"
                       << "Connected" << file;
    QTest::newRow("2") << "2"
                       << "Disconnected" << file;
    QTest::newRow("3") << "3"
                       << "Enabled" << file;
    QTest::newRow("4") << "4"
                       << "Disabled" << file;
    QTest::newRow("5") << "5"
                       << "File read" << file;
    QTest::newRow("6") << "6"
                       << "File write" << file;
    QTest::newRow("7") << "7"
                       << "File read-write" << file;
    QTest::newRow("8") << "8"
                       << "File rename" << file;
    QTest::newRow("9") << "9"
                       << "File delete" << file;
    QTest::newRow("10: no file name") << "10"
                                      << "Kaldor Device" << QString();
    // Codes 0 and 12 lie outside the known range, and both show the same text as code 2.
    QTest::newRow("0") << "0"
                       << "Disconnected" << file;
    QTest::newRow("12") << "12"
                        << "Disconnected" << file;
    QTest::newRow("unreadable") << "x1"
                                << "Disconnected" << file;
}

// A default line with only the event and the file set must still parse into ten columns.
void TestDevicesLogCache::actions()
{
    QFETCH(QString, event);
    QFETCH(QString, action);
    QFETCH(QString, fileName);

    // The file name here is the same text the data rows expect, so code 10 proves its file column
    // is blanked, not missing.
    const QStringList columns =
        displayOf(LogLine().event(event).file(QStringLiteral("/media/stick/report \"final\".doc")));
    QCOMPARE(columns.size(), 10);
    QCOMPARE(columns.at(7), action);
    QCOMPARE(columns.at(8), fileName);
}

// The format rule is as follows. A name and a nonzero id give "name (ID)", with the id in
// upper-case hex padded to four digits. An id of 0 leaves the name alone. An empty name shows the
// id alone in lower-case hex without padding. When both are missing, the result is "0000".
void TestDevicesLogCache::nameAndId_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<uint>("id");
    QTest::addColumn<QString>("text");

    QTest::newRow("both") << "SanDisk" << 0x781u << "SanDisk (0781)";
    QTest::newRow("upper-case digits") << "Lexar" << 0xabcu << "Lexar (0ABC)";
    QTest::newRow("name alone") << "SanDisk" << 0u << "SanDisk";
    // 0xabc with no name shows as "abc", not "0ABC".
    QTest::newRow("id alone, lower-case, unpadded") << "" << 0xabcu << "abc";
    // This text also appears for an empty name with an unreadable id, as in the log display.
    QTest::newRow("neither") << "" << 0u << "0000";
    QTest::newRow("widest id") << "X" << 0xFFFFFFFFu << "X (FFFFFFFF)";
}

void TestDevicesLogCache::nameAndId()
{
    QFETCH(QString, name);
    QFETCH(uint, id);
    QFETCH(QString, text);
    QCOMPARE(DevicesLogCache::formatNameAndId(name, id), text);
}

QTEST_MAIN(TestDevicesLogCache)
#include "tst_DevicesLogCache.moc"
