// orv-service as the applications see it: through their own client library and parsers.
#include "DeviceListUtil.h"
#include "LocalExchange.h"
#include "RequestHandler.h"
#include "ServiceClient.h"
#include "ServiceServer.h"
#include "ServiceSettings.h"
#include "ServiceStore.h"
#include "ServiceTestUtil.h"
#include "UsbDevice.h"

#include <QtTest>

// Runs a real ServiceServer in process, backed by a RequestHandler and a ServiceStore on a
// temporary database, and reaches it the way applications do: raw requests through LocalExchange
// or ServiceClient, with replies read by ServiceSettings and DeviceListUtil.
class TestServiceClientRoundTrip : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void settingsRoundTrip_data();
    void settingsRoundTrip();
    void absentSettingReadsAsDefault();
    void deviceListParses();
    void logWindowParses();

private:
    // The server's unique socket path; every request goes here, so the test never touches the
    // service's fixed path.
    QString m_path;
    ServiceTestUtil::TempDir *m_dir = nullptr;
    ServiceStore *m_store = nullptr;
    // The server's handler lambda calls through this pointer, so cleanupTestCase deletes the
    // server before the handler and the store.
    RequestHandler *m_handler = nullptr;
    ServiceServer *m_server = nullptr;
};

// Runs once for all slots, so the store is shared; logWindowParses uses the device that
// deviceListParses adds, which relies on Qt running the slots in declaration order.
void TestServiceClientRoundTrip::initTestCase()
{
    m_dir = new ServiceTestUtil::TempDir;
    m_store = new ServiceStore(m_dir->file("service.db"));
    m_handler = new RequestHandler(*m_store);
    ServiceServer::Options options;
    options.path = ServiceTestUtil::uniqueSocketPath("rt");
    m_path = QString::fromStdString(options.path);
    m_server = new ServiceServer(
        [this](const std::string &request) { return m_handler->handle(request); }, options);
    std::string error;
    QVERIFY2(m_server->start(&error), error.c_str());
}

void TestServiceClientRoundTrip::cleanupTestCase()
{
    delete m_server;
    delete m_handler;
    delete m_store;
    delete m_dir;
}

void TestServiceClientRoundTrip::settingsRoundTrip_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    // The rows cover the largest 32-bit and 64-bit values, non-ASCII text, and bytes that include
    // the ':' separator and a zero byte, all of which must survive encoding.
    QTest::newRow("vtDWord") << "prune_value" << QVariant::fromValue<uint>(4294967295u);
    QTest::newRow("vtQWord") << "big" << QVariant::fromValue<qulonglong>(18446744073709551615ull);
    QTest::newRow("vtStr") << "Notifications/Subject"
                           << QVariant(QStringLiteral("Gerät: \u00e9t\u00e9 \u2713"));
    QTest::newRow("vtBinary") << "geometry" << QVariant(QByteArray("\x01:\x00\xff:", 5));
}

void TestServiceClientRoundTrip::settingsRoundTrip()
{
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    // The requests ServiceSettings builds, on our private path instead of the fixed one.
    const QByteArray put = (QStringLiteral("PUT:SETTING:") + key + QLatin1Char(':') +
                            QString::number(value.metaType().id()) + QLatin1Char(':'))
                               .toUtf8() +
                           ServiceSettings::encodeValue(value);
    const LocalExchange::Result stored = LocalExchange::run(m_path, put);
    QCOMPARE(stored.outcome, ServiceOutcome::Answered);
    QCOMPARE(stored.reply, QByteArray("OK"));

    const LocalExchange::Result read =
        LocalExchange::run(m_path, (QStringLiteral("GET:SETTING:") + key).toUtf8());
    const QVariant decoded = ServiceSettings::decodeReply(read.reply, key, QVariant());
    // The type ids are compared first, so a value that comes back as a different type fails even
    // if the values compare equal.
    QCOMPARE(decoded.metaType().id(), value.metaType().id());
    QCOMPARE(decoded, value);
    // HAS answers non-empty for a stored key; absentSettingReadsAsDefault checks that an unknown
    // key gets an empty reply.
    QVERIFY(!LocalExchange::run(m_path, (QStringLiteral("HAS:SETTING:") + key).toUtf8())
                 .reply.isEmpty());
}

void TestServiceClientRoundTrip::absentSettingReadsAsDefault()
{
    const LocalExchange::Result has = LocalExchange::run(m_path, "HAS:SETTING:Hash");
    QCOMPARE(has.outcome, ServiceOutcome::Answered);
    QVERIFY(has.reply.isEmpty());
    const LocalExchange::Result get = LocalExchange::run(m_path, "GET:SETTING:Hash");
    // An absent key decodes to the caller's default, here 7, rather than to an empty value.
    QCOMPARE(ServiceSettings::decodeReply(get.reply, "Hash", QVariant(7)), QVariant(7));
}

void TestServiceClientRoundTrip::deviceListParses()
{
    DeviceRecord device;
    device.description = "USB Mass Storage";
    device.vendorId = 0x781;
    device.productId = 0x5567;
    device.serialNumber = "4C53";
    device.vendorName = "SanDisk";
    device.productName = "Cruzer\tBlade"; // a tab must not shift the columns
    device.right = 10;
    device.userDescription = "my stick";
    device.type = 1;
    device.connected = true;
    // This capacity is larger than 2^32, so the check fails if any step drops the value to 32
    // bits.
    device.capacity = 16008609792LL;
    device.mountPath = "/media/stick";
    device.lastConnected = "2026-03-01 09:20:30";
    const int64_t id = m_store->addDevice(device);

    const QString reply = ServiceClient::forPath(m_path).sendRequest("GET:LISTALL");
    const QList<UsbDevice *> devices = DeviceListUtil::parseDeviceList(reply);
    QCOMPARE(devices.size(), 1);
    const UsbDevice *d = devices.first();
    // The listed id must equal the one the store gave, since clients use it to refer to the
    // device.
    QCOMPARE(d->id(), int(id));
    QCOMPARE(d->description(), QStringLiteral("USB Mass Storage"));
    QCOMPARE(d->vendorId(), 0x781);
    QCOMPARE(d->productId(), 0x5567);
    QCOMPARE(d->serialNumber(), QStringLiteral("4C53"));
    // The tab comes back as a space, which keeps the reply's tab-separated columns aligned.
    QCOMPARE(d->productName(), QStringLiteral("Cruzer Blade"));
    QCOMPARE(d->right(), 10);
    // A right of 10 still counts as access, along with a right of 1.
    QVERIFY(d->hasAccess());
    QCOMPARE(d->userDescription(), QStringLiteral("my stick"));
    QCOMPARE(d->type(), 1);
    QVERIFY(d->isConnected());
    QCOMPARE(d->capacity(), quint64(16008609792ULL));
    QCOMPARE(d->mountPath(), QStringLiteral("/media/stick"));
    QCOMPARE(d->lastConnected(), QStringLiteral("2026-03-01 09:20:30"));
    qDeleteAll(devices);
}

void TestServiceClientRoundTrip::logWindowParses()
{
    LogRecord entry;
    entry.deviceId = m_store->devices().front().id;
    entry.eventTime = "2026-03-01 10:20:30";
    entry.eventType = 6;
    entry.fileName = "/media/stick/a\nb.txt";
    m_store->addLogRecord(entry);
    QCOMPARE(ServiceClient::forPath(m_path).sendRequest("GET:LOG:COUNT:*"), QStringLiteral("1"));

    const QString reply = ServiceClient::forPath(m_path).sendRequest("GET:LOG:FILTER:0:31:");
    const QStringList lines = reply.split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 1);
    const QStringList fields = lines.first().split(QLatin1Char('\t'));
    // Each log line has 19 columns; the ones checked below include the device's fields joined in
    // from the device list.
    QCOMPARE(fields.size(), 19);
    // Product id comes before vendor id, both written in hex.
    QCOMPARE(fields[0].toUInt(nullptr, 16), 0x5567u);
    QCOMPARE(fields[1].toUInt(nullptr, 16), 0x781u);
    QCOMPARE(fields[4], QStringLiteral("2026-03-01 10:20:30"));
    QCOMPARE(fields[5], QStringLiteral("6"));
    QCOMPARE(fields[7], QStringLiteral("USB Mass Storage"));
    // The newline in the file name comes back as a space.
    QCOMPARE(fields[13], QStringLiteral("/media/stick/a b.txt"));
    QCOMPARE(fields[16], QStringLiteral("my stick"));
}

QTEST_GUILESS_MAIN(TestServiceClientRoundTrip)
#include "tst_ServiceClientRoundTrip.moc"
