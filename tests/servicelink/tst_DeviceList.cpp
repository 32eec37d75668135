// Device records and class rights from the service's replies, and the id formats.
#include "DeviceListUtil.h"
#include "ServiceClient.h"
#include "TestPeer.h"
#include "UsbDevice.h"

#include <QtTest>

namespace {

// A "GET:LISTALL" line with the given columns set, the rest filled with placeholders.
QString deviceLine(const QMap<int, QString> &columns, int count = 23)
{
    // Builds one tab-separated line of `count` fields, taking each field from `columns` or else
    // the placeholder "c<index>". For example, deviceLine({{0, "1"}}, 3) gives "1\tc1\tc2". The
    // default of 23 is the line length the parser expects, so tests only name the columns they
    // check.
    QStringList fields;
    for (int i = 0; i < count; ++i)
        fields << columns.value(i, QStringLiteral("c%1").arg(i));
    return fields.join(QLatin1Char('\t'));
}

} // namespace

// Qt Test runs each private slot as one test, and a slot ending in _data supplies the rows for the
// slot of the same name.
class TestDeviceList : public QObject
{
    Q_OBJECT

private slots:
    void readsEveryColumn();
    void lineLengthAndOrder();
    void numbersAndFlags_data();
    void numbersAndFlags();
    void classRights();
    void formats_data();
    void formats();
    void loadsFromTheService();
    void cutReplyGivesNothing();
};

void TestDeviceList::readsEveryColumn()
{
    // Every one of the 23 fields differs from its neighbours, so a getter that read the wrong
    // index would fail its comparison. Column 21 has no getter checked here.
    QStringList fields;
    fields << "7" << "a" << "b" << "c" << "d" << "e" << "f" << "Fallback" << "Desc" << "1921" << "21863"
           << "SER:1" << "Vendor" << "Product" << "10" << "mine" << "1" << "1" << "16008609792"
           << "/media/stick" << "4" << "ignored" << "2026-12-01 10:20:30";
    const QList<UsbDevice *> devices = DeviceListUtil::parseDeviceList(fields.join('\t'));
    QCOMPARE(devices.size(), 1);
    const UsbDevice *d = devices.first();
    QCOMPARE(d->id(), 7);
    QCOMPARE(d->column1(), QStringLiteral("a"));
    QCOMPARE(d->column6(), QStringLiteral("f"));
    QCOMPARE(d->fallbackDescription(), QStringLiteral("Fallback"));
    QCOMPARE(d->description(), QStringLiteral("Desc"));
    QCOMPARE(d->vendorId(), 1921);
    QCOMPARE(d->productId(), 21863);
    QCOMPARE(d->serialNumber(), QStringLiteral("SER:1"));
    QCOMPARE(d->vendorName(), QStringLiteral("Vendor"));
    QCOMPARE(d->productName(), QStringLiteral("Product"));
    // Column 14 holds the right, and a nonzero value here also gives hasAccess.
    QCOMPARE(d->right(), 10);
    QVERIFY(d->hasAccess());
    QCOMPARE(d->userDescription(), QStringLiteral("mine"));
    QCOMPARE(d->type(), 1);
    QVERIFY(d->isConnected());
    // The capacity is above 32 bits, so it only survives a 64-bit parse.
    QCOMPARE(d->capacity(), quint64(16008609792ull));
    QCOMPARE(d->mountPath(), QStringLiteral("/media/stick"));
    QCOMPARE(d->column20(), 4);
    QCOMPARE(d->lastConnected(), QStringLiteral("2026-12-01 10:20:30"));
    qDeleteAll(devices);
}

void TestDeviceList::lineLengthAndOrder()
{
    const QString reply = deviceLine({{0, "1"}}) + "\n" + deviceLine({{0, "2"}}, 22) + "\n\n" +
                          deviceLine({{0, "3"}}, 30) + "\n" + deviceLine({{0, "4"}}) + "\n";
    const QList<UsbDevice *> devices = DeviceListUtil::parseDeviceList(reply);
    // Devices come back in reply order, so the indexes below follow the lines that were kept.
    QCOMPARE(devices.size(), 3);
    QCOMPARE(devices[0]->id(), 1);
    QCOMPARE(devices[1]->id(), 3); // a 30-column line is read from its first 23
    QCOMPARE(devices[2]->id(), 4);
    qDeleteAll(devices);

    // An empty reply gives an empty list rather than one device of placeholders.
    QVERIFY(DeviceListUtil::parseDeviceList(QString()).isEmpty());
}

void TestDeviceList::numbersAndFlags_data()
{
    // The first four columns are raw texts for the vendor (9), right (14), connected (17) and
    // capacity (18) fields, and the last five are the values expected after parsing.
    QTest::addColumn<QString>("rightColumn");
    QTest::addColumn<QString>("connectedColumn");
    QTest::addColumn<QString>("capacityColumn");
    QTest::addColumn<QString>("vendorColumn");
    QTest::addColumn<int>("right");
    QTest::addColumn<bool>("hasAccess");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<quint64>("capacity");
    QTest::addColumn<int>("vendor");

    // An empty capacity reads as 0, and a right of 0 gives no access.
    QTest::newRow("deny, disconnected") << "0" << "0" << "" << "0" << 0 << false << false << quint64(0) << 0;
    // "00" reads as not connected, while a right of 10 still gives access.
    QTest::newRow("read-only, '00'") << "10" << "00" << "123" << "65535" << 10 << true << false
                                     << quint64(123) << 65535;
    // "yes" reads as connected, while a non-number capacity and a negative vendor both read as 0.
    QTest::newRow("allow, 'yes'") << "1" << "yes" << "x" << "-5" << 1 << true << true << quint64(0) << 0;
    // A right that is not a number gives 0 and no access, and an empty connected field is false.
    // The largest quint64 is kept whole, and a vendor with trailing letters gives 0.
    QTest::newRow("empty connected, garbage right") << "abc" << "" << "18446744073709551615" << "12ab" << 0
                                                    << false << false << quint64(18446744073709551615ull) << 0;
}

void TestDeviceList::numbersAndFlags()
{
    QFETCH(QString, rightColumn);
    QFETCH(QString, connectedColumn);
    QFETCH(QString, capacityColumn);
    QFETCH(QString, vendorColumn);
    QFETCH(int, right);
    QFETCH(bool, hasAccess);
    QFETCH(bool, connected);
    QFETCH(quint64, capacity);
    QFETCH(int, vendor);

    // Column 0 gets an id so the line is a normal device, and every other column keeps its
    // placeholder.
    const QList<UsbDevice *> devices = DeviceListUtil::parseDeviceList(
        deviceLine({{0, "1"}, {9, vendorColumn}, {14, rightColumn}, {17, connectedColumn}, {18, capacityColumn}}));
    QCOMPARE(devices.size(), 1);
    QCOMPARE(devices[0]->right(), right);
    QCOMPARE(devices[0]->hasAccess(), hasAccess);
    QCOMPARE(devices[0]->isConnected(), connected);
    QCOMPARE(devices[0]->capacity(), capacity);
    QCOMPARE(devices[0]->vendorId(), vendor);
    qDeleteAll(devices);
}

void TestDeviceList::classRights()
{
    // Each line reads as type, two ids, a serial, the right, then three more columns. Only lines
    // of all 8 columns whose two id columns are exactly "0" count as class rules, and the result
    // keeps their order.
    const QString reply = QStringLiteral(
        "1\t0781\t5567\tAB12\t1\t0\t\t1\n"  // device rule: passed over
        "1\t0\t0\t\t0\t0\t\t1\n"            // class rule
        "10\t0\t0\t\t10\t0\t\t1\n"
        "8\t0\t0\t\t1\t0\t\t1\n"
        "8\t0\t0\t\t1\n"                    // short: passed over
        "\n"
        "28\t00\t0\t\t1\t0\t\t1\n"          // "00" is not exactly "0"
        "28\t0\t0\t\t1\t0\t\t1");           // no trailing line feed
    const auto rights = DeviceListUtil::parseClassRights(reply);
    // Types 1, 10, 8 and 28 pair with these device values, and rights 0, 10 and 1 pair with deny,
    // read-only and allow. The second line of type 8 and the "00" line for type 28 add nothing.
    const QList<QPair<OrvDevice, OrvRight>> expected{
        {odUsbStorage, orDeny}, {odInternalCd, orReadOnly}, {odFirewire, orAllow}, {odThunderbolt, orAllow}};
    // QCOMPARE on the lists also checks their order and that there are no extra entries.
    QCOMPARE(rights, expected);
}

void TestDeviceList::formats_data()
{
    // formatId pads to four lowercase hex digits but gives "0" for zero, and longer ids keep all
    // their digits. With a name, nameAndId appends the uppercase id in parentheses unless the id
    // is zero.
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("formatId");
    QTest::addColumn<QString>("nameAndId");

    QTest::newRow("short id") << "SanDisk" << 0x781 << "0781" << "SanDisk (0781)";
    QTest::newRow("long id") << "" << 0x12345 << "12345" << "12345";
    // Without a name the rows expect "781" and, in the next case, "0000", unlike what formatId
    // gives for the same ids.
    QTest::newRow("no name") << "" << 0x781 << "0781" << "781";
    QTest::newRow("hex letters") << "V" << 0xabcd << "abcd" << "V (ABCD)";
    QTest::newRow("zero with name") << "V" << 0 << "0" << "V";
    QTest::newRow("zero without name") << "" << 0 << "0" << "0000";
}

void TestDeviceList::formats()
{
    QFETCH(QString, name);
    QFETCH(int, id);
    QFETCH(QString, formatId);
    QFETCH(QString, nameAndId);
    QCOMPARE(UsbDevice::formatId(id), formatId);
    QCOMPARE(UsbDevice::formatNameAndId(name, id), nameAndId);
}

void TestDeviceList::loadsFromTheService()
{
    // The peer listens where the client finds the service, so DeviceListUtil reaches it with no
    // path passed in. The queued replies are used in order, one per connection.
    TestPeer service(ServiceClient::socketPath(QStringLiteral("service")).toStdString());
    QVERIFY(service.start());
    service.queueReply(TestPeer::Reply::text(deviceLine({{0, "5"}}).toStdString() + "\n"));
    service.queueReply(TestPeer::Reply::text("6\t0\t0\t\t1\t0\t\t1\n"));

    DeviceListUtil util;
    const QList<UsbDevice *> devices = util.listDevices();
    QCOMPARE(devices.size(), 1);
    QCOMPARE(devices[0]->id(), 5);
    qDeleteAll(devices);

    QString text;
    // getClassRights also hands back the raw reply text through its argument.
    const auto rights = util.getClassRights(text);
    QCOMPARE(text, QStringLiteral("6\t0\t0\t\t1\t0\t\t1\n"));
    QCOMPARE(rights.size(), 1);
    // Type 6 is expected to pair with the internal card reader value.
    QCOMPARE(rights[0].first, odInternalCardReader);

    const auto requests = service.requestTexts();
    // Each loader sends exactly one request, and they arrive in call order.
    QCOMPARE(requests, (std::vector<std::string>{"GET:LISTALL", "GET:RIGHTS:"}));

    // With nobody listening, both loaders return empty. The text argument is cleared rather than
    // left holding "stale".
    service.stop();
    text = QStringLiteral("stale");
    QVERIFY(util.getClassRights(text).isEmpty());
    QVERIFY(text.isEmpty());
    QVERIFY(util.listDevices().isEmpty());
}

void TestDeviceList::cutReplyGivesNothing()
{
    // Half of each list, then a pause past the client's wait before the rest: neither loader
    // may take the half for the whole.
    QString devices;
    // Forty full device lines make a reply long enough that half of it still holds many whole
    // lines.
    for (int i = 1; i <= 40; ++i)
        devices += deviceLine({{0, QString::number(i)}}) + QLatin1Char('\n');
    QString rights;
    // One class rule for each type from 1 to 28.
    for (int type = 1; type <= 28; ++type)
        rights += QStringLiteral("%1\t0\t0\t\t1\t0\t\t1\n").arg(type);
    // Splits the UTF-8 bytes at the middle and sends the second part 1500 ms after the first.
    const auto halves = [](const QString &text) {
        const std::string bytes = text.toStdString();
        return TestPeer::Reply::inParts({bytes.substr(0, bytes.size() / 2), bytes.substr(bytes.size() / 2)},
                                        1500);
    };
    TestPeer service(ServiceClient::socketPath(QStringLiteral("service")).toStdString());
    QVERIFY(service.start());
    service.queueReply(halves(devices));
    service.queueReply(halves(rights));

    DeviceListUtil util;
    const QList<UsbDevice *> listed = util.listDevices();
    // The count is taken before the devices are deleted, so the failure message can still report
    // it.
    const qsizetype count = listed.size();
    qDeleteAll(listed);
    // Any device at all here means the half reply was parsed as if it were whole.
    QVERIFY2(count == 0, qPrintable(QStringLiteral("%1 of 40 devices").arg(count)));
    QString text = QStringLiteral("stale");
    QVERIFY(util.getClassRights(text).isEmpty());
    QVERIFY(text.isEmpty());
    QCOMPARE(service.requestTexts(), (std::vector<std::string>{"GET:LISTALL", "GET:RIGHTS:"}));
}

// Supplies a main that runs the tests under a non-GUI application object.
QTEST_GUILESS_MAIN(TestDeviceList)
#include "tst_DeviceList.moc"
