// A whole run of the settings application in which the service fails one read of a setting:
// answered late, or cut short. Whichever read fails, at start, on showing or hiding a page,
// on Save or on a test mail, what the user did not change stays stored as it was.
#include "LogsReportPage.h"
#include "OrvVelmoDialog.h"
#include "SettingsServiceFake.h"
#include "SettingsTestMain.h"
#include "SystemAlertsPage.h"
#include "WidgetTestUtil.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableView>
#include <QTableWidget>

namespace {

using Settings = std::map<std::string, std::string>;

// Past the client's wait of one second.
const int LateMs = 1500;

TestPeer::Reply failure(int n)
{
    if (n % 2 == 0) {
        TestPeer::Reply late = TestPeer::Reply::text("10:en");
        late.delayMs = LateMs;
        return late;
    }
    return TestPeer::Reply::inParts({"10:", "en"}, LateMs);
}

// What a user does who looks at everything and changes nothing; before closing, what the
// user changes, if anything.
void run(const std::function<void(OrvVelmoDialog &)> &change = {})
{
    gApplication->loadStoredLanguage();
    OrvVelmoDialog window;
    window.show();
    auto *stack = child<QStackedWidget>(&window, "mainStackedWidget");
    for (int index = 0; index < stack->count(); ++index)
        stack->setCurrentIndex(index);

    stack->setCurrentIndex(OrvVelmoDialog::LogsReportPageIndex);
    auto *logs = window.findChild<LogsReportPage *>();
    child<QGroupBox>(logs, "logSettingsGroupBox")->setChecked(true); // unfolded
    child<QPushButton>(logs, "saveLogSettingsPushButton")->click();

    stack->setCurrentIndex(OrvVelmoDialog::SystemAlertsPageIndex);
    auto *alerts = window.findChild<SystemAlertsPage *>();
    child<QPushButton>(alerts, "savePushButton")->click();
    child<QPushButton>(alerts, "sendTestMailPushButton")->click();

    if (change)
        change(window);
    stack->setCurrentIndex(OrvVelmoDialog::DevicesPageIndex);
    window.close();
}

// A header state as the user sees it: the column order and the sort. The widths are left
// out: they grow to fit the texts of the language the window shows, which a failed read of
// the language at start brings in later.
QString headerLayout(const std::string &stored)
{
    // Qt's header state: marker, version, orientation, sort order and column, whether the
    // sort shows, then the visual and logical indexes of the sections.
    QDataStream in(QByteArray::fromStdString(stored).mid(3)); // after "12:"
    in.setVersion(QDataStream::Qt_5_0);
    int marker = 0, version = 0, orientation = 0, order = 0, sorted = 0;
    bool shown = false;
    QList<int> visual, logical;
    in >> marker >> version >> orientation >> order >> sorted >> shown >> visual >> logical;
    if (in.status() != QDataStream::Ok)
        return QString::fromStdString(stored);
    QStringList text;
    for (int index : logical)
        text << QString::number(index);
    return text.join(QLatin1Char(' ')) + QStringLiteral(" sorted %1 %2").arg(sorted).arg(order);
}

bool same(const std::string &key, const std::string &before, const std::string &after)
{
    if (key.size() > 7 && key.compare(key.size() - 7, 7, ".header") == 0)
        return headerLayout(before) == headerLayout(after);
    return before == after;
}

QString differences(const Settings &before, const Settings &after)
{
    QStringList keys;
    for (const auto &[key, value] : before)
        if (!after.count(key) || !same(key, after.at(key), value))
            keys << QString::fromStdString(key);
    for (const auto &[key, value] : after)
        if (!before.count(key))
            keys << QString::fromStdString(key);
    return keys.join(QLatin1String(", "));
}

} // namespace

class TestUnreadSettingsKept : public QObject
{
    Q_OBJECT

private slots:
    void oneFailedReadAnywhereChangesNothing();
};

void TestUnreadSettingsKept::oneFailedReadAnywhereChangesNothing()
{
    SettingsServiceFake service;
    service.setReply("PUT:TESTMAIL", "OK");
    // None of them a default, so that a default written back shows.
    service.setSettings({{"language", "10:de"},
                         {"mode.tray", "3:0"},
                         {"Hint", "10:the cat's name"},
                         {"Notifications/Enabled", "3:1"},
                         {"Notifications/From", "10:guard@example.org"},
                         {"Notifications/To", "10:admin@example.org"},
                         {"Notifications/Cc", "10:desk@example.org"},
                         {"Notifications/Bcc", "10:audit@example.org"},
                         {"Notifications/Subject", "10:Unknown stick"},
                         {"Notifications/SmtpServer", "10:mail.example.org"},
                         {"Notifications/SmtpAuthRequired", "3:1"},
                         {"Notifications/SmtpUsername", "10:guard"},
                         {"Notifications/SmtpPassword", "10:c2VjcmV0"}});
    QVERIFY(service.start());

    // The user's own size, column order and pruning, as an earlier run left them.
    run([](OrvVelmoDialog &window) {
        window.resize(window.minimumSize() + QSize(37, 23));
        auto *stack = child<QStackedWidget>(&window, "mainStackedWidget");
        stack->setCurrentIndex(OrvVelmoDialog::LogsReportPageIndex);
        auto *logs = window.findChild<LogsReportPage *>();
        child<QGroupBox>(logs, "logSettingsGroupBox")->setChecked(true);
        child<QTableView>(logs, "logsTableView")->horizontalHeader()->moveSection(0, 3);
        child<QComboBox>(logs, "pruneTypeComboBox")->setCurrentIndex(1);
        child<QSpinBox>(logs, "pruneValueSpinBox")->setValue(7);
        auto *save = child<QPushButton>(logs, "saveLogSettingsPushButton");
        save->click();
        stack->setCurrentIndex(OrvVelmoDialog::DevicesPageIndex);
        child<QTableWidget>(&window, "devicesTableWidget")->horizontalHeader()->moveSection(0, 2);
    });
    for (const char *key : {"geometry", "logs.header", "devices.header", "prune_type"})
        QVERIFY2(service.hasSetting(key), key);

    // A run that reads everything stores it again as it was.
    service.failRead(0, TestPeer::Reply());
    run();
    const Settings stored = service.settings();
    const int reads = service.reads();
    run();
    QCOMPARE(differences(stored, service.settings()), QString());
    QVERIFY(reads > 20);

    QStringList lost;
    for (int n = 1; n <= reads; ++n) {
        service.setSettings(stored);
        service.failRead(n, failure(n));
        run();
        QVERIFY2(!service.failedRead().empty(), qPrintable(QString::number(n)));
        const QString changed = differences(stored, service.settings());
        if (!changed.isEmpty())
            lost << QStringLiteral("read %1 (%2) failed %3: changed %4")
                        .arg(n)
                        .arg(QString::fromStdString(service.failedRead()))
                        .arg(n % 2 == 0 ? "late" : "cut short")
                        .arg(changed);
    }
    QVERIFY2(lost.isEmpty(), qPrintable(lost.join(QLatin1Char('\n'))));
}

ORV_SETTINGS_TEST_MAIN(TestUnreadSettingsKept)

#include "tst_UnreadSettingsKept.moc"
