// The road of one device and of one change of rights, end to end and offscreen: orv-service
// hosting the kernel extension on the simulated framework, and the notifier, run as the
// programs they are; the settings window runs in this process, where the test can click in
// its Devices page, against the real service. Simulated devices are plugged through
// orv-servicectl, as a person would.
#include "DevicesPage.h"
#include "ModalAnswer.h"
#include "OrvVelmoDialog.h"
#include "PeerMessageReceiver.h"
#include "Program.h"
#include "RightsWizardDialog.h"
#include "ServiceClient.h"
#include "SettingsTestMain.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTemporaryDir>

#include <memory>

namespace {

const QString ClassRules = QStringLiteral("1\t0\t0\t\t0\t0\t\t1\n8\t0\t0\t\t0\t0\t\t1\n");

} // namespace

class TestRoad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void theRoad();
    void aDeniedDiscIsWarnedOfAfterAnAllowedOne();
    void aSerialCutInsideACharacterIsAllowedByItsRule();

private:
    // orv-servicectl on the service's database; its standard output.
    QString servicectl(const QStringList &arguments, int *exitCode = nullptr);
    static QString ask(const QString &request);
    QTableWidget *devicesTable() const;
    QString statusOfOnlyDevice() const;
    // Clicks the bubble of the only device (or of the one whose serial number begins with
    // `serial`) and chooses a right in the wizard; returns once the deployment has ended.
    void chooseRight(const char *radioButton, const QString &serial = QString());
    // The row of the device whose serial number begins with `serial`; -1 when none.
    int rowOfSerial(const QString &serial) const;
    // The log's entries, newest first: event type and serial number.
    static QStringList logEntries();

    QTemporaryDir m_work;
    std::unique_ptr<Program> m_service;
    std::unique_ptr<Program> m_notifier;
    std::unique_ptr<OrvVelmoDialog> m_window;
};

void TestRoad::initTestCase()
{
    QVERIFY(m_work.isValid());
    QVERIFY(QDir(m_work.path()).mkdir(QStringLiteral("runtime")));
    QVERIFY(QFile::setPermissions(m_work.filePath(QStringLiteral("runtime")),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    for (const char *peer : {"notifier", "settings-console"})
        PeerMessageReceiver::removeStaleSocket(ServiceClient::socketPath(QLatin1String(peer)));

    // The service, its kernel's waits at a hundredth of their length.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ORV_IOKIT_TIME_SCALE"), QStringLiteral("0.01"));
    m_service.reset(new Program(QStringLiteral(ORV_SERVICE_BIN),
                                {QStringLiteral("--db"), m_work.filePath(QStringLiteral("db"))},
                                env, m_work.path()));
    QVERIFY2(waitUntilServiceAnswers(*m_service), qPrintable(m_service->output()));

    // The notifier, with its instance lock in a place of its own.
    env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_work.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    m_notifier.reset(new Program(QStringLiteral(ORV_NOTIFIER_BIN), {}, env, m_work.path()));
    QDeadlineTimer deadline(15000);
    while (!m_notifier->output().contains(QStringLiteral("Start pipes server")) ||
           !QFile::exists(ServiceClient::socketPath(QStringLiteral("notifier")))) {
        QVERIFY2(!deadline.hasExpired() && m_notifier->isRunning(),
                 qPrintable(m_notifier->output()));
        QTest::qWait(20);
    }

    // USB sticks and FireWire disks are denied as a class.
    QCOMPARE(ask(QStringLiteral("PUT:RIGHTS:") + ClassRules), QStringLiteral("OK"));

    // The settings window, on its Devices page.
    m_window.reset(new OrvVelmoDialog);
    auto *stack = m_window->findChild<QStackedWidget *>(QStringLiteral("mainStackedWidget"));
    QVERIFY(stack);
    stack->setCurrentWidget(m_window->findChild<DevicesPage *>());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QCOMPARE(devicesTable()->rowCount(), 0);
}

void TestRoad::cleanupTestCase()
{
    if (m_window)
        m_window->close();
    m_window.reset();
    m_notifier.reset();
    if (m_service)
        QCOMPARE(m_service->stop(), 0);
    m_service.reset();
}

QString TestRoad::servicectl(const QStringList &arguments, int *exitCode)
{
    QProcess ctl;
    ctl.start(QStringLiteral(ORV_SERVICECTL_BIN),
              QStringList{QStringLiteral("--db"), m_work.filePath(QStringLiteral("db"))} +
                  arguments);
    ctl.waitForFinished(60000);
    if (exitCode)
        *exitCode = ctl.exitStatus() == QProcess::NormalExit ? ctl.exitCode() : -1;
    return QString::fromUtf8(ctl.readAllStandardOutput() + ctl.readAllStandardError()).trimmed();
}

QString TestRoad::ask(const QString &request)
{
    return ServiceClient(L"service").sendRequest(request);
}

QTableWidget *TestRoad::devicesTable() const
{
    return m_window->findChild<DevicesPage *>()->findChild<QTableWidget *>(
        QStringLiteral("devicesTableWidget"));
}

QString TestRoad::statusOfOnlyDevice() const
{
    QTableWidget *table = devicesTable();
    return table->rowCount() == 1 ? table->item(0, 0)->toolTip() : QString();
}

int TestRoad::rowOfSerial(const QString &serial) const
{
    QTableWidget *table = devicesTable();
    for (int row = 0; row < table->rowCount(); ++row)
        if (table->item(row, 7) && table->item(row, 7)->text().startsWith(serial))
            return row;
    return -1;
}

void TestRoad::chooseRight(const char *radioButton, const QString &serial)
{
    QTableWidget *table = devicesTable();
    int row = 0;
    if (serial.isEmpty())
        QCOMPARE(table->rowCount(), 1);
    else
        QVERIFY((row = rowOfSerial(serial)) >= 0);
    auto answer = ModalAnswer::next<RightsWizardDialog>([radioButton](RightsWizardDialog *wizard) {
        wizard->findChild<QRadioButton *>(QLatin1String(radioButton))->click();
        wizard->findChild<QPushButton *>(QStringLiteral("okPushButton"))->click();
    });
    const QPoint bubble = table->visualRect(table->model()->index(row, 0)).center();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, bubble);
    QVERIFY(answer->ran());
    // The deployment runs on the pool behind a busy dialog, and reloads the pages at its end.
    auto *busy = m_window->findChild<QProgressDialog *>();
    QVERIFY(busy);
    QTRY_VERIFY_WITH_TIMEOUT(!busy->isVisible(), 10000);
}

QStringList TestRoad::logEntries()
{
    QStringList entries;
    const QString reply = ask(QStringLiteral("GET:LOG:FILTER:0:35:"));
    for (const QString &line : reply.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() >= 19)
            entries << fields[5] + QLatin1Char(' ') + fields[2];
    }
    return entries;
}

void TestRoad::theRoad()
{
    // 1. A USB stick plugged while its class is denied.
    int status = 0;
    const QString tag = servicectl({QStringLiteral("plug"), QStringLiteral("usb-stick"),
                                    QStringLiteral("serial=ROAD-1"), QStringLiteral("size=8m")},
                                   &status);
    QCOMPARE(status, 0);
    QVERIFY2(tag.startsWith(QLatin1String("usb-")), qPrintable(tag));
    QVERIFY2(!servicectl({QStringLiteral("media"), tag}).contains(QLatin1String("child")),
             qPrintable(servicectl({QStringLiteral("media"), tag})));
    QCOMPARE(servicectl({QStringLiteral("volumes"), tag}),
             QStringLiteral("(no volume is mounted)"));
    QCOMPARE(logEntries(), QStringList{QStringLiteral("1 ROAD-1")});
    QTRY_VERIFY2_WITH_TIMEOUT(m_notifier->output().contains(QStringLiteral(
                                  "showMessage:  \"Security Warning - Orvane Velmo\"")),
                              qPrintable(m_notifier->output()), 5000);
    QVERIFY(m_notifier->output().contains(QStringLiteral("kvt_device_changed:1:0")));
    // The window reloaded on the service's message.
    QTRY_COMPARE_WITH_TIMEOUT(statusOfOnlyDevice(), QStringLiteral("The device is not authorized"),
                              5000);
    QCOMPARE(devicesTable()->item(0, 7)->text(), QStringLiteral("ROAD-1"));

    // 2. Allowed in the Devices page: a writable child medium, and writes reach the device.
    chooseRight("allowRadioButton");
    QCOMPARE(statusOfOnlyDevice(), QStringLiteral("The device is authorized"));
    QString media = servicectl({QStringLiteral("media"), tag});
    QVERIFY2(
        media.contains(QStringLiteral("ORV_Controlled_1\t8388608\twritable\tpublished\tchild")),
        qPrintable(media));
    QVERIFY(servicectl({QStringLiteral("volumes"), tag}).endsWith(QLatin1String("\twritable")));
    QVERIFY2(servicectl({QStringLiteral("write-test"), tag})
                 .contains(QStringLiteral("the write reached the device")),
             qPrintable(servicectl({QStringLiteral("write-test"), tag})));
    QVERIFY(ask(QStringLiteral("GET:RIGHTS:"))
                .contains(QStringLiteral("1\t1d50\t6a2b\tROAD-1\t1\t0\t\t1")));

    // Read-only: published read-only, and writes are refused.
    chooseRight("readOnlyRadioButton");
    QCOMPARE(statusOfOnlyDevice(), QStringLiteral("The device has read only access"));
    media = servicectl({QStringLiteral("media"), tag});
    QVERIFY2(media.contains(QStringLiteral("ORV_Controlled_10\t8388608\tread-only\tpublished")),
             qPrintable(media));
    QVERIFY(servicectl({QStringLiteral("volumes"), tag}).endsWith(QLatin1String("\tread-only")));
    QVERIFY(servicectl({QStringLiteral("write-test"), tag})
                .contains(QStringLiteral("refused (0xe00002e2): nothing reached the device")));

    // 3. Unplugged: a "Disconnected" entry, and the list says so.
    servicectl({QStringLiteral("unplug"), tag}, &status);
    QCOMPARE(status, 0);
    QCOMPARE(logEntries(), (QStringList{QStringLiteral("2 ROAD-1"), QStringLiteral("1 ROAD-1")}));
    QTRY_COMPARE_WITH_TIMEOUT(statusOfOnlyDevice(), QStringLiteral("The device is not connected"),
                              5000);

    // 4. Plugged again (read-only by its own rule), then a list with a bad line: refused,
    // and nothing changes.
    const QString again = servicectl({QStringLiteral("plug"), QStringLiteral("usb-stick"),
                                      QStringLiteral("serial=ROAD-1"), QStringLiteral("size=8m")});
    QTRY_COMPARE_WITH_TIMEOUT(statusOfOnlyDevice(),
                              QStringLiteral("The device has read only access"), 5000);
    const QString rights = ask(QStringLiteral("GET:RIGHTS:"));
    const QString reply =
        ask(QStringLiteral("PUT:RIGHTS:1\t0\t0\t\t1\t0\t\t1\n1\tzz\t0\t\t1\t0\t\t1\n"));
    QVERIFY2(reply.startsWith(QLatin1String("ERROR rights line 2: the kernel extension cannot read "
                                            "it as a rule")),
             qPrintable(reply));
    QCOMPARE(ask(QStringLiteral("GET:RIGHTS:")), rights);
    QVERIFY(servicectl({QStringLiteral("media"), again})
                .contains(QStringLiteral("ORV_Controlled_10\t8388608\tread-only\tpublished")));
    QVERIFY(servicectl({QStringLiteral("volumes"), again}).endsWith(QLatin1String("\tread-only")));
    m_window->findChild<DevicesPage *>()->refreshDevicesList();
    QCOMPARE(statusOfOnlyDevice(), QStringLiteral("The device has read only access"));
}

void TestRoad::aDeniedDiscIsWarnedOfAfterAnAllowedOne()
{
    const QStringList disc = {QStringLiteral("plug"), QStringLiteral("cd-dvd"),
                              QStringLiteral("name=ROAD DISC"),
                              QStringLiteral("media-type=DVD-ROM")};
    const QString warning = QStringLiteral("showMessage:  \"Security Warning - Orvane Velmo\"");
    const QString denied = QStringLiteral("Message received:  \"kvt_device_changed:1:0\"");

    // Discs may be read: the pressed disc is used without a filter, then taken out, which
    // the kernel extension reports no detach for: the service finds it gone and logs it.
    QCOMPARE(
        ask(QStringLiteral("PUT:RIGHTS:") + ClassRules + QStringLiteral("10\t0\t0\t\t1\t0\t\t1\n")),
        QStringLiteral("OK"));
    const QString allowed = servicectl(disc);
    QVERIFY2(allowed.startsWith(QLatin1String("optical-")), qPrintable(allowed));
    QVERIFY(servicectl({QStringLiteral("volumes"), allowed}).contains(QLatin1String("DISC")));
    QCOMPARE(servicectl({QStringLiteral("unplug"), allowed}),
             QStringLiteral("unplugged ") + allowed);
    QCOMPARE(logEntries().mid(0, 2),
             (QStringList{QStringLiteral("2 ROAD DISC"), QStringLiteral("1 ROAD DISC")}));

    // Discs are denied now: the same disc is withdrawn, and logged, pushed and warned of.
    const int warnings = m_notifier->output().count(warning);
    const int pushes = m_notifier->output().count(denied);
    QCOMPARE(ask(QStringLiteral("PUT:RIGHTS:") + ClassRules), QStringLiteral("OK"));
    const QString again = servicectl(disc);
    QVERIFY2(again.startsWith(QLatin1String("optical-")), qPrintable(again));
    QCOMPARE(servicectl({QStringLiteral("volumes"), again}),
             QStringLiteral("(no volume is mounted)"));
    QCOMPARE(logEntries().mid(0, 4),
             (QStringList{QStringLiteral("2 ROAD DISC"), QStringLiteral("1 ROAD DISC"),
                          QStringLiteral("2 ROAD DISC"), QStringLiteral("1 ROAD DISC")}));
    QTRY_VERIFY2_WITH_TIMEOUT(m_notifier->output().count(warning) == warnings + 1,
                              qPrintable(m_notifier->output()), 30000);
    QVERIFY2(m_notifier->output().count(denied) == pushes + 1, qPrintable(m_notifier->output()));
}

void TestRoad::aSerialCutInsideACharacterIsAllowedByItsRule()
{
    // The kernel keeps 63 bytes of a serial number: it cuts before the "é" of this one,
    // not through it, so the Devices page reads what the kernel holds.
    const QString kept(62, QLatin1Char('Y'));
    const QString tag = servicectl({QStringLiteral("plug"), QStringLiteral("usb-stick"),
                                    QStringLiteral("serial=") + kept + QStringLiteral("éZ"),
                                    QStringLiteral("size=8m")});
    QVERIFY2(tag.startsWith(QLatin1String("usb-")), qPrintable(tag));
    QCOMPARE(servicectl({QStringLiteral("volumes"), tag}),
             QStringLiteral("(no volume is mounted)"));
    QTRY_VERIFY_WITH_TIMEOUT(rowOfSerial(kept) >= 0, 5000);
    QCOMPARE(devicesTable()->item(rowOfSerial(kept), 7)->text(), kept);

    // Allowed on its own in the Devices page: the rule the page writes for it matches it.
    chooseRight("allowRadioButton", kept);
    QVERIFY(
        ask(QStringLiteral("GET:RIGHTS:"))
            .contains(QStringLiteral("1\t1d50\t6a2b\t") + kept + QStringLiteral("\t1\t0\t\t1\n")));
    const QString volumes = servicectl({QStringLiteral("volumes"), tag});
    QVERIFY2(volumes.endsWith(QLatin1String("\twritable")), qPrintable(volumes));
}

ORV_SETTINGS_TEST_MAIN(TestRoad)
#include "tst_Road.moc"
