// Typed settings on the wire, against a scripted service on the fixed service path.
#include "LogCapture.h"
#include "ServiceClient.h"
#include "ServiceSettings.h"
#include "TestPeer.h"

#include <QtTest>

// Declaring TestPeer::Reply as a metatype lets it serve as a data column, which
// tellsAFailedReadFromAnAbsentValue_data uses and QFETCH reads back.
Q_DECLARE_METATYPE(TestPeer::Reply)

class TestServiceSettings : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void writesEachTypeInItsWireForm_data();
    void writesEachTypeInItsWireForm();
    void readsEachReplyByItsWireForm_data();
    void readsEachReplyByItsWireForm();
    void groupsComposeKeys();
    void containsAndRemove();
    void binaryValueRoundTrip();
    void smtpPasswordNeverLogged();
    void serviceDownGivesDefaultAndHidesTheRequest();
    void cutValueGivesTheDefault();
    void tellsAFailedReadFromAnAbsentValue_data();
    void tellsAFailedReadFromAnAbsentValue();
    void noServiceIsAFailedRead();

private:
    QByteArray lastRequest() const;

    // A new peer is made for each test function in init and deleted in cleanup, so queued replies
    // and recorded requests never carry from one test into the next.
    TestPeer *m_service = nullptr;
};

void TestServiceSettings::init()
{
    // The peer listens at the socket path ServiceClient gives for "service", so every
    // ServiceSettings made in a test talks to it; if start fails, QVERIFY ends the test at once.
    m_service = new TestPeer(ServiceClient::socketPath(QStringLiteral("service")).toStdString());
    QVERIFY(m_service->start());
}

void TestServiceSettings::cleanup()
{
    delete m_service;
    m_service = nullptr;
}

QByteArray TestServiceSettings::lastRequest() const
{
    // Gives an empty array when nothing was recorded, so comparing it with an expected request
    // fails cleanly instead of reading past an empty vector.
    const auto texts = m_service->requestTexts();
    return texts.empty() ? QByteArray() : QByteArray::fromStdString(texts.back());
}

void TestServiceSettings::writesEachTypeInItsWireForm_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QByteArray>("request"); // empty: nothing is sent

    // Each write goes out as "PUT:SETTING:<full key>:<type>:<value>"; these rows pair uint with 3,
    // qulonglong with 5, QString with 10 (as UTF-8) and QByteArray with 12.
    QTest::newRow("dword") << "" << "mode.tray" << QVariant::fromValue<uint>(1)
                           << QByteArray("PUT:SETTING:mode.tray:3:1");
    // The largest uint is written out in full, with no sign or wrap-around.
    QTest::newRow("dword max") << "" << "prune_value" << QVariant::fromValue<uint>(4294967295u)
                               << QByteArray("PUT:SETTING:prune_value:3:4294967295");
    QTest::newRow("qword") << "" << "big" << QVariant::fromValue<qulonglong>(18446744073709551615ull)
                           << QByteArray("PUT:SETTING:big:5:18446744073709551615");
    QTest::newRow("text, UTF-8") << "" << "Hint" << QVariant(QStringLiteral("Kätzchen"))
                                 << QByteArray("PUT:SETTING:Hint:10:K\xc3\xa4tzchen");
    QTest::newRow("text in a group") << "Notifications" << "From" << QVariant(QStringLiteral("a@b.c"))
                                     << QByteArray("PUT:SETTING:Notifications/From:10:a@b.c");
    QTest::newRow("empty text") << "" << "language" << QVariant(QString()) << QByteArray("PUT:SETTING:language:10:");
    // Binary goes out raw with no escaping: the 24-byte prefix plus the 5 value bytes gives 29,
    // and the explicit length keeps the embedded NUL and colons.
    QTest::newRow("binary with colon and NUL")
        << "" << "geometry" << QVariant(QByteArray("a:\0b:", 5))
        << QByteArray("PUT:SETTING:geometry:12:a:\0b:", 29);
    // Only these unsigned, text and binary types have a wire form; a signed int, a bool or an
    // invalid QVariant causes no request at all.
    QTest::newRow("signed int sends nothing") << "" << "mode.tray" << QVariant(int(1)) << QByteArray();
    QTest::newRow("bool sends nothing") << "" << "mode.tray" << QVariant(true) << QByteArray();
    QTest::newRow("invalid sends nothing") << "" << "mode.tray" << QVariant() << QByteArray();
}

void TestServiceSettings::writesEachTypeInItsWireForm()
{
    QFETCH(QString, group);
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QFETCH(QByteArray, request);

    ServiceSettings settings;
    // An empty group column means no beginGroup, so the key is sent without a prefix.
    if (!group.isEmpty())
        settings.beginGroup(group);
    settings.setValue(key, value);

    if (request.isEmpty()) {
        // The exchange is over when setValue returns, and the peer records a request before
        // it answers: anything sent would be recorded by now.
        QVERIFY(m_service->requests().empty());
    } else {
        // Blocks for up to 30 seconds until the peer has recorded one request.
        QVERIFY(m_service->waitForRequests(1, 30000));
        QCOMPARE(lastRequest(), request);
    }
}

void TestServiceSettings::readsEachReplyByItsWireForm_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QVariant>("expected");
    QTest::addColumn<QString>("line"); // a line that must be logged, if any

    // The default handed to value(); the rows show which malformed or empty replies fall back to
    // it.
    const QVariant def(QStringLiteral("default"));
    QTest::newRow("dword") << QByteArray("3:42") << QVariant::fromValue<uint>(42) << "got vtDWord: ";
    // A DWORD that does not parse or does not fit in 32 bits still gives a uint, 0, rather than
    // the default: the type code alone picks the result type.
    QTest::newRow("dword not a number") << QByteArray("3:abc") << QVariant::fromValue<uint>(0) << "";
    QTest::newRow("dword too large") << QByteArray("3:4294967296") << QVariant::fromValue<uint>(0) << "";
    QTest::newRow("qword") << QByteArray("5:18446744073709551615")
                           << QVariant::fromValue<qulonglong>(18446744073709551615ull) << "got vtQWord: ";
    QTest::newRow("text") << QByteArray("10:de") << QVariant(QStringLiteral("de")) << "got vtStr: ";
    // Text ends at the first NUL, so "ab\0cd" reads as "ab".
    QTest::newRow("text cut at NUL") << QByteArray("10:ab\0cd", 8) << QVariant(QStringLiteral("ab")) << "";
    QTest::newRow("text non-ASCII") << QByteArray("10:Fran\xc3\xa7""ais") << QVariant(QStringLiteral("Français")) << "";
    // Binary runs from after the first colon to the end of the reply and keeps later colons and
    // NULs: 7 reply bytes give a 4-byte value.
    QTest::newRow("binary with colon and NUL") << QByteArray("12:x:\0y", 7) << QVariant(QByteArray("x:\0y", 4))
                                               << "got vtBinary";
    // A stored empty text gives the default, not an empty string.
    QTest::newRow("stored empty text") << QByteArray("10:") << def << "got empty data from orvclient";
    // A reply with no colon, a leading colon, a non-numeric type or type 7 falls back to the
    // default.
    QTest::newRow("no colon") << QByteArray("10") << def << "";
    QTest::newRow("colon first") << QByteArray(":10:x") << def << "";
    QTest::newRow("type not a number") << QByteArray("x:1") << def << "";
    QTest::newRow("type 7") << QByteArray("7:1") << def << "invalid value type: ";
    QTest::newRow("empty reply") << QByteArray() << def << "Empty response from client";
}

void TestServiceSettings::readsEachReplyByItsWireForm()
{
    QFETCH(QByteArray, reply);
    QFETCH(QVariant, expected);
    QFETCH(QString, line);

    // The reply is queued before the read; the peer answers the next request with it.
    m_service->queueReply(TestPeer::Reply::text(reply.toStdString()));
    // The capture is made before the read so that the read's messages are caught.
    LogCapture log;
    const QVariant value = ServiceSettings().value(QStringLiteral("language"), QStringLiteral("default"));

    QCOMPARE(lastRequest(), QByteArray("GET:SETTING:language"));
    // The type id is checked on its own so that a value of another type with equal content cannot
    // pass the next comparison.
    QCOMPARE(value.metaType().id(), expected.metaType().id());
    QCOMPARE(value, expected);
    if (!line.isEmpty())
        QVERIFY2(log.contains(line), qPrintable(log.joined()));
}

void TestServiceSettings::groupsComposeKeys()
{
    ServiceSettings settings;
    // fullKey joins the open groups with '/'; an endGroup with no group open leaves the key
    // unprefixed, as the final check shows.
    QCOMPARE(settings.fullKey(QStringLiteral("k")), QStringLiteral("k"));
    settings.beginGroup(QStringLiteral("a"));
    settings.beginGroup(QStringLiteral("b"));
    QCOMPARE(settings.fullKey(QStringLiteral("k")), QStringLiteral("a/b/k"));
    settings.endGroup();
    QCOMPARE(settings.fullKey(QStringLiteral("k")), QStringLiteral("a/k"));
    settings.endGroup();
    QCOMPARE(settings.fullKey(QStringLiteral("k")), QStringLiteral("k"));
    settings.endGroup();
    QCOMPARE(settings.fullKey(QStringLiteral("k")), QStringLiteral("k"));
}

void TestServiceSettings::containsAndRemove()
{
    ServiceSettings settings;
    settings.beginGroup(QStringLiteral("Notifications"));

    // A "YES" answer means the key exists; a peer that closes without replying reads as absent.
    m_service->queueReply(TestPeer::Reply::text("YES"));
    QVERIFY(settings.contains(QStringLiteral("To")));
    QCOMPARE(lastRequest(), QByteArray("HAS:SETTING:Notifications/To"));

    m_service->queueReply(TestPeer::Reply::closeAtOnce());
    QVERIFY(!settings.contains(QStringLiteral("Cc")));

    // No reply is queued, so only the request text is checked, with its full group-prefixed key.
    settings.remove(QStringLiteral("Bcc"));
    QCOMPARE(lastRequest(), QByteArray("REMOVE:SETTING:Notifications/Bcc"));
}

void TestServiceSettings::binaryValueRoundTrip()
{
    // The service hands back exactly what was stored.
    QByteArray stored;
    // The handler replaces the reply queue: it keeps everything after the PUT prefix, the type and
    // the bytes, and replays that for any other request, so the read sees exactly what was
    // written.
    m_service->setHandler([&stored](const std::string &request) {
        const QByteArray bytes = QByteArray::fromStdString(request);
        if (bytes.startsWith("PUT:SETTING:Hash:")) {
            stored = bytes.mid(int(strlen("PUT:SETTING:Hash:")));
            // Closing without a reply to the PUT still lets setBinaryValue report success.
            return TestPeer::Reply::closeAtOnce();
        }
        return TestPeer::Reply::text(stored.toStdString());
    });

    // The digest starts and ends with NUL and holds colons, so any escaping or cut at a NUL would
    // show up in the round trip.
    const QByteArray digest("\x00:\x01\xff::\x00", 7);
    ServiceSettings settings;
    QVERIFY(settings.setBinaryValue(QStringLiteral("Hash"), digest));
    QByteArray back("untouched");
    QVERIFY(settings.binaryValue(QStringLiteral("Hash"), back));
    QCOMPARE(back, digest);

    // Once a text value is stored, binaryValue returns false and leaves its output argument as it
    // was.
    stored = "10:text";
    QByteArray kept("untouched");
    QVERIFY(!settings.binaryValue(QStringLiteral("Hash"), kept));
    QCOMPARE(kept, QByteArray("untouched"));
}

void TestServiceSettings::smtpPasswordNeverLogged()
{
    // The two queued replies are used in order by the two reads below.
    m_service->queueReply(TestPeer::Reply::text("10:c2VjcmV0"));
    m_service->queueReply(TestPeer::Reply::text("10:a@b.c"));
    LogCapture log;
    ServiceSettings settings;
    settings.beginGroup(QStringLiteral("Notifications"));
    QCOMPARE(settings.value(QStringLiteral("SmtpPassword")).toString(), QStringLiteral("c2VjcmV0"));
    QCOMPARE(settings.value(QStringLiteral("From")).toString(), QStringLiteral("a@b.c"));
    // The other key's value does reach the log, so values are logged in general, yet this key's
    // value is kept out.
    QVERIFY(!log.contains(QStringLiteral("c2VjcmV0")));
    QVERIFY(log.contains(QStringLiteral("a@b.c")));
}

void TestServiceSettings::serviceDownGivesDefaultAndHidesTheRequest()
{
    // With the peer stopped nothing listens at the path, so every call below fails to connect.
    m_service->stop();
    LogCapture log;
    ServiceSettings settings;
    QCOMPARE(settings.value(QStringLiteral("language"), QStringLiteral("en")).toString(), QStringLiteral("en"));
    QVERIFY(!settings.contains(QStringLiteral("Hash")));
    settings.setValue(QStringLiteral("Hint"), QStringLiteral("my secret hint"));

    // The failure is logged with the socket path, but neither the written value nor the request
    // text appears.
    QVERIFY(log.contains(QStringLiteral("failed to connect to server ")));
    QVERIFY(log.contains(QStringLiteral("/tmp/orv-zc239fd3")));
    QVERIFY(!log.contains(QStringLiteral("my secret hint")));
    QVERIFY(!log.contains(QStringLiteral("GET:SETTING")));
}

void TestServiceSettings::cutValueGivesTheDefault()
{
    // Part of the value, then a pause past the client's wait: "Fran" is not the setting.
    m_service->queueReply(TestPeer::Reply::inParts({"10:Fran", "\xc3\xa7" "ais"}, 1500));
    ServiceSettings settings;
    // The first part arrives but the rest comes after the client stops waiting, so the partial
    // "Fran" is thrown away and the default returned.
    QCOMPARE(settings.value(QStringLiteral("language"), QStringLiteral("en")).toString(), QStringLiteral("en"));
}

void TestServiceSettings::tellsAFailedReadFromAnAbsentValue_data()
{
    QTest::addColumn<TestPeer::Reply>("reply");
    QTest::addColumn<bool>("read");     // of a value
    QTest::addColumn<bool>("answered"); // of "HAS:", where any reply at all is one

    // The same text sent 1500 ms late, past the client's wait, as in cutValueGivesTheDefault.
    TestPeer::Reply late = TestPeer::Reply::text("10:de");
    late.delayMs = 1500;
    QTest::newRow("value") << TestPeer::Reply::text("10:de") << true << true;
    // A close with no reply counts as a completed read of an absent value, unlike a timeout.
    QTest::newRow("absent") << TestPeer::Reply::closeAtOnce() << true << true;
    QTest::newRow("stored empty") << TestPeer::Reply::text("10:") << true << true;
    QTest::newRow("late") << late << false << false;
    QTest::newRow("cut short") << TestPeer::Reply::inParts({"10:", "de"}, 1500) << false << false;
    QTest::newRow("silent") << TestPeer::Reply::silent(1500) << false << false;
    // An "ERROR" text or an unknown type fails a read, yet still counts as an answer to "HAS:".
    QTest::newRow("error") << TestPeer::Reply::text("ERROR database is busy") << false << true;
    QTest::newRow("invalid type") << TestPeer::Reply::text("7:de") << false << true;
}

void TestServiceSettings::tellsAFailedReadFromAnAbsentValue()
{
    QFETCH(TestPeer::Reply, reply);
    QFETCH(bool, read);
    QFETCH(bool, answered);

    ServiceSettings settings;
    // The flag starts as the opposite of the expected result, so a passing compare proves the call
    // wrote it.
    bool told = !read;
    // Each call uses up one queued reply, so the same reply is queued again before each of the
    // three calls.
    m_service->queueReply(reply);
    settings.value(QStringLiteral("language"), QStringLiteral("en"), &told);
    QCOMPARE(told, read);

    told = !read;
    QByteArray bytes;
    m_service->queueReply(reply);
    settings.binaryValue(QStringLiteral("geometry"), bytes, &told);
    QCOMPARE(told, read);

    told = !answered;
    m_service->queueReply(reply);
    settings.contains(QStringLiteral("Hash"), &told);
    QCOMPARE(told, answered);
}

void TestServiceSettings::noServiceIsAFailedRead()
{
    m_service->stop();
    // The flag starts true, so only the call itself can turn it false.
    bool told = true;
    ServiceSettings().value(QStringLiteral("language"), QStringLiteral("en"), &told);
    QVERIFY(!told);
    told = true;
    ServiceSettings().contains(QStringLiteral("Hash"), &told);
    QVERIFY(!told);
}

QTEST_GUILESS_MAIN(TestServiceSettings)
#include "tst_ServiceSettings.moc"
