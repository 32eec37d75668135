// The logs page against a scripted service on the service's path: its form, the requests of
// construction, time ranges and showing, the header state, pruning saved and loaded, the
// clear, and the CSV export with its boxes and failures; then once against orv-service.
#include "FileSizeLimit.h"
#include "LogCapture.h"
#include "LogServiceFake.h"
#include "LogsReportPage.h"
#include "LogsReportTableModel.h"
#include "ModalAnswer.h"
#include "OsHelpers.h"
#include "Program.h"
#include "SettingsTestMain.h"
#include "WidgetTestUtil.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>

#include <atomic>
#include <memory>

namespace {

// Widgets are found by their object names in the form, so a renamed widget fails the lookups
// below.
QTableView *tableOf(QWidget *page)
{
    return child<QTableView>(page, "logsTableView");
}

// qobject_cast gives null when the table holds a model of any other type.
LogsReportTableModel *modelOf(QWidget *page)
{
    return qobject_cast<LogsReportTableModel *>(tableOf(page)->model());
}

// The kind's indexes are 0 Disabled, 1 By Size and 2 By Days. The unit combo's items depend on the
// kind chosen: size units for 1 and day units for 2.
QComboBox *kindCombo(QWidget *page)
{
    return child<QComboBox>(page, "pruneTypeComboBox");
}

QComboBox *unitCombo(QWidget *page)
{
    return child<QComboBox>(page, "pruneTypeListComboBox");
}

QSpinBox *valueSpin(QWidget *page)
{
    return child<QSpinBox>(page, "pruneValueSpinBox");
}

// The value widgets' own state: the folded section greys everything in it as well.
bool valuesEnabled(QWidget *page)
{
    // isEnabledTo asks whether the widget would be enabled if widget_2 were, so the result follows
    // the prune kind alone even while the group box is folded.
    return child<QWidget>(page, "logSettingsWidget")->isEnabledTo(child<QWidget>(page, "widget_2"));
}

// Collects the item texts in index order, so a whole list can be compared at once.
QStringList itemsOf(QComboBox *combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// The ten column titles in model column order; the table's header must show Titles.at(i) for
// column i.
const QStringList Titles = {"Timestamp", "Description",   "User Description", "Manufacturer (VID)",
                            "PID",       "Serial Number", "Users Logged",     "Action",
                            "File Name", "File Type"};

// The first line of every export: the same titles, each in double quotes, separated by commas and
// ended by "\n".
const QByteArray CsvHeader = "\"Timestamp\",\"Description\",\"User Description\",\"Manufacturer "
                             "(VID)\",\"PID\",\"Serial Number\",\"Users Logged\",\"Action\","
                             "\"File Name\",\"File Type\"\n";

// Runs orv-servicectl on the database (beside the service, as another program would) and
// gives what it printed.
QString servicectl(const QString &db, const QStringList &args)
{
    QProcess ctl;
    ctl.start(QStringLiteral(ORV_SERVICECTL_BIN),
              QStringList{QStringLiteral("--db"), db, QStringLiteral("--no-push")} + args);
    // Waits up to 30 seconds. The output is trimmed, so callers compare it with a bare count or
    // word such as "1" or "OK".
    ctl.waitForFinished(30000);
    return QString::fromUtf8(ctl.readAllStandardOutput()).trimmed();
}

// One device and 2000 log entries an hour apart up to now (about 83 days), for orv-service.
bool seedDevicesAndLog(const QString &db)
{
    // Both commands must print the number they created, 1 device and then 2000 records; an error
    // or a timeout prints something else and makes the seeding false.
    return servicectl(db, {"add-device", "vendor-name=SanDisk", "serial=SN-1"}) ==
               QLatin1String("1") &&
           servicectl(db, {"seed-log", "2000", "step=3600"}) == QLatin1String("2000");
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened yields "<missing>", which differs from any expected content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The page with its save-file dialog answered by the test.
class ExportingPage : public LogsReportPage
{
public:
    QString nextFileName;
    int asked = 0;

protected:
    // Stands in for the save dialog. Each call is counted in asked, so a case can prove the name
    // was asked only once. It returns nextFileName, where an empty name plays a dialog the user
    // cancelled.
    QString exportFileName() override
    {
        ++asked;
        return nextFileName;
    }
};

// What a message box of the export showed, and a click on one of its buttons (none: it is
// closed).
struct ShownBox
{
    QString title;
    QString text;
    QString why; // its informative text
    QStringList buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool modal = false;
    QWidget *parent = nullptr;

    // Arms a handler for the next message box. When the box opens, its texts, icon, modality,
    // parent and button texts are recorded, then the button whose text equals button is clicked.
    // When no button matches, an empty text included, the box is rejected without a click.
    std::unique_ptr<ModalAnswer> answerWith(const QString &button)
    {
        return ModalAnswer::next<QMessageBox>([this, button](QMessageBox *box) {
            title = box->windowTitle();
            text = box->text();
            why = box->informativeText();
            icon = box->icon();
            modal = box->isModal();
            parent = box->parentWidget();
            // All button texts are collected in a first pass before any click, because a click
            // closes the box.
            for (QAbstractButton *each : box->buttons())
                buttons << each->text();
            for (QAbstractButton *each : box->buttons())
                if (each->text() == button) {
                    each->click();
                    return;
                }
            box->reject();
        });
    }
};

// Only the start of the informative text is fixed, since the system's own reason follows it;
// checks therefore test this prefix and that something comes after it.
const QString CannotWrite = QStringLiteral("The file could not be written: ");

// An export that succeeds into the file, its success box closed: what the file holds.
QByteArray exportOnce(ExportingPage *page, const QString &fileName)
{
    // The answer is armed before the click because the modal box opens inside the click. ran() is
    // false when no box appeared, and "<failed>" then differs from any file.
    page->nextFileName = fileName;
    ShownBox box;
    auto answer = box.answerWith(QStringLiteral("OK"));
    QTest::mouseClick(child<QPushButton>(page, "exportLogsPushButton"), Qt::LeftButton);
    return answer->ran() ? contents(fileName) : QByteArray("<failed>");
}

} // namespace

// Each case gets a freshly started fake service in init and loses it in cleanup. The last cases
// drop the fake and run the real service binary, which then answers on the same path.
class TestLogsReportPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void form();
    void construction();
    void timeFilter_data();
    void timeFilter();
    void timeRanges_data();
    void timeRanges();
    void showing();
    void headerState();
    void newModelsKeepTheSortOrder();
    void totalLogCount();
    void savePruning_data();
    void savePruning();
    void loadPruning_data();
    void loadPruning();
    void pruneKinds();
    void languageChangeKeepsTheChoices();
    void clear_data();
    void clear();
    void exportRows();
    void exportFollowsTheTable();
    void exportEmptyLog();
    void exportCancelled();
    void exportOpens();
    void exportFailures_data();
    void exportFailures();
    void exportLeavesOutWhatWasPruned();
    void exportKeepsItsRowsWhileThePageChanges();
    void exportThroughTheFileDialog();
    void againstTheService();
    void exportWhileTheLogChanges_data();
    void exportWhileTheLogChanges();
    void exportGoesOnWhileDevicesArePlugged();

private:
    // The scripted service. It records each request as text such as "GET:LOG:COUNT:*", and the
    // cases compare those texts to prove what the page asked and in which order.
    std::unique_ptr<LogServiceFake> m_service;
    // Lives for the whole run as XDG_CONFIG_HOME and holds the Documents folder in which the save
    // dialog must start.
    QTemporaryDir m_config;
    QString m_documents;
};

void TestLogsReportPage::initTestCase()
{
    // A documents folder of our own, where the save dialog must start.
    QVERIFY(m_config.isValid());
    m_documents = m_config.filePath(QStringLiteral("Documents"));
    QVERIFY(QDir().mkpath(m_documents));
    QFile dirs(m_config.filePath(QStringLiteral("user-dirs.dirs")));
    QVERIFY(dirs.open(QIODevice::WriteOnly));
    // user-dirs.dirs names the documents folder for the XDG lookup. Pointing XDG_CONFIG_HOME at
    // its folder makes documentsLocation return m_documents, and the QCOMPARE proves this before
    // any case relies on it.
    dirs.write("XDG_DOCUMENTS_DIR=\"" + m_documents.toUtf8() + "\"\n");
    dirs.close();
    qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
    QCOMPARE(documentsLocation(), m_documents);
}

void TestLogsReportPage::init()
{
    // A new fake for each case, so no request, setting or hook of one case reaches the next. It
    // must be running before a page is built, because the constructor already asks for counts.
    m_service = std::make_unique<LogServiceFake>();
    QVERIFY(m_service->start());
}

void TestLogsReportPage::cleanup()
{
    // Resetting stops the fake; for cases that reset it early, nothing is left to stop.
    m_service.reset();
}

void TestLogsReportPage::form()
{
    LogsReportPage page;
    QCOMPARE(page.size(), QSize(588, 690));
    QCOMPARE(page.windowTitle(), QStringLiteral("Form"));

    auto *settings = child<QGroupBox>(&page, "logSettingsGroupBox");
    QCOMPARE(settings->title(), QStringLiteral("Log Settings "));
    QVERIFY(settings->isCheckable());
    QVERIFY(!settings->isChecked()); // folded by the construction
    QVERIFY(child<QWidget>(&page, "widget_2")->isHidden());
    // Checking the group box shows widget_2 again, so folding hides the contents rather than just
    // greying them.
    settings->setChecked(true);
    QVERIFY(!child<QWidget>(&page, "widget_2")->isHidden());
    QCOMPARE(settings->cursor().shape(), Qt::PointingHandCursor);

    auto *filter = child<QGroupBox>(&page, "logFilterGroupBox");
    QCOMPARE(filter->title(), QStringLiteral("Time Range"));
    QVERIFY(filter->isCheckable() && filter->isChecked());
    // Unchecking the time range box hides its radio buttons in the same way.
    filter->setChecked(false);
    QVERIFY(child<QWidget>(&page, "widget")->isHidden());

    QCOMPARE(child<QLabel>(&page, "label")->text(), QStringLiteral("Limit logs database size:"));
    QCOMPARE(itemsOf(kindCombo(&page)), (QStringList{"Disabled", "By Size", "By Days"}));
    QCOMPARE(kindCombo(&page)->currentIndex(), 0);
    QVERIFY(!valuesEnabled(&page));
    QCOMPARE(valueSpin(&page)->minimum(), 1);
    QCOMPARE(valueSpin(&page)->maximum(), 999999999);
    QCOMPARE(unitCombo(&page)->count(), 0);
    QCOMPARE(child<QPushButton>(&page, "saveLogSettingsPushButton")->text(),
             QStringLiteral("Save"));
    QCOMPARE(child<QPushButton>(&page, "exportLogsPushButton")->text(),
             QStringLiteral("Export Logs"));
    QCOMPARE(child<QPushButton>(&page, "clearLogsPushButton")->text(),
             QStringLiteral("Clear Logs"));

    const QList<std::pair<const char *, const char *>> radios = {
        {"allRadioButton", "All"},
        {"lastDayRadioButton", "Last 24h"},
        {"last3DaysRadioButton", "Last 3 days"},
        {"lastWeekRadioButton", "Last week"},
        {"lastMonthRadioButton", "Last month"}};
    // All five radio buttons share one QButtonGroup. Its ids 0 to 4 are the range ids that
    // timeFilter and whereForTimeRange take, and only "All", id 0, starts checked.
    QButtonGroup *group = child<QRadioButton>(&page, "allRadioButton")->group();
    QVERIFY(group);
    for (int id = 0; id < radios.size(); ++id) {
        auto *radio = child<QRadioButton>(&page, radios.at(id).first);
        QCOMPARE(radio->text(), QLatin1String(radios.at(id).second));
        QCOMPARE(group->id(radio), id);
        QCOMPARE(radio->isChecked(), id == 0);
    }

    QTableView *table = tableOf(&page);
    QCOMPARE(table->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(table->selectionMode(), QAbstractItemView::SingleSelection);
    QVERIFY(table->verticalHeader()->isHidden());
    QVERIFY(table->isSortingEnabled());
    QVERIFY(table->alternatingRowColors());
    QVERIFY(!table->showGrid());
    QCOMPARE(table->focusPolicy(), Qt::WheelFocus);
    QCOMPARE(table->verticalHeader()->defaultSectionSize(), 25);
    QVERIFY(table->horizontalHeader()->stretchLastSection());
    QVERIFY(!table->horizontalHeader()->highlightSections());
    // Ten columns, each titled as in Titles, in the same order.
    QCOMPARE(table->model()->columnCount(), 10);
    for (int column = 0; column < 10; ++column)
        QCOMPARE(table->model()->headerData(column, Qt::Horizontal).toString(), Titles.at(column));
    QVERIFY(page.styleSheet().contains(QLatin1String(":/resources/images/expand.png")));
}

void TestLogsReportPage::construction()
{
    m_service->setNumberedLog(12);
    // The capture starts before the page is built, so the constructor's diagnostics are caught.
    LogCapture log;
    LogsReportPage page;
    // The model is built twice (once more through the "All" button) and nothing else is
    // asked before the page is shown.
    QCOMPARE(m_service->requests(), (QStringList{"GET:LOG:COUNT:*", "GET:LOG:COUNT:*"}));
    QVERIFY(log.contains(QStringLiteral("LOG_FILTER_ALL")));
    QVERIFY(log.contains(QStringLiteral("Connect was:  true")));
    QCOMPARE(tableOf(&page)->model()->rowCount(), 12);
    // The model is created without a QObject parent.
    QVERIFY(!tableOf(&page)->model()->parent());
}

void TestLogsReportPage::timeFilter_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("since");

    // Each row holds the clock's time, a range id and the start that id gives, in "yyyy-MM-dd
    // hh:mm:ss" form. Ids 1 to 4 go back one day, three days, seven days and one calendar month;
    // ids 0 and 5 give no start.
    const QDateTime midMonth(QDate(2026, 5, 15), QTime(13, 4, 5));
    QTest::newRow("all") << midMonth << 0 << QString();
    QTest::newRow("last 24h") << midMonth << 1 << "2026-05-14 13:04:05";
    QTest::newRow("last 3 days") << midMonth << 2 << "2026-05-12 13:04:05";
    QTest::newRow("last week") << midMonth << 3 << "2026-05-08 13:04:05";
    QTest::newRow("last month") << midMonth << 4 << "2026-04-15 13:04:05";
    QTest::newRow("no such range") << midMonth << 5 << QString();
    // One calendar month back from the 31st clamps to the last day of the shorter month: the 28th,
    // or the 29th in a leap year, instead of spilling into the month after.
    QTest::newRow("last month on 31 March")
        << QDateTime(QDate(2026, 3, 31), QTime(8, 9, 10)) << 4 << "2026-02-28 08:09:10";
    QTest::newRow("last month on 31 March of a leap year")
        << QDateTime(QDate(2028, 3, 31), QTime(23, 59, 59)) << 4 << "2028-02-29 23:59:59";
    // Seven days back from early in a year crosses into the previous year.
    QTest::newRow("a week across the year")
        << QDateTime(QDate(2027, 1, 3), QTime(0, 0, 1)) << 3 << "2026-12-27 00:00:01";
}

void TestLogsReportPage::timeFilter()
{
    QFETCH(QDateTime, now);
    QFETCH(int, id);
    QFETCH(QString, since);

    // whereForTimeRange wraps the same start in a condition on dl.event_time, and it is empty
    // exactly when timeFilter is.
    QCOMPARE(LogsReportPage::timeFilter(id, now), since);
    QCOMPARE(LogsReportPage::whereForTimeRange(id, now),
             since.isEmpty() ? QString() : "dl.event_time >= '" + since + "'");
}

void TestLogsReportPage::timeRanges_data()
{
    QTest::addColumn<QString>("radio");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("diagnostic");

    QTest::newRow("All") << "allRadioButton" << 0 << "LOG_FILTER_ALL";
    QTest::newRow("Last 24h") << "lastDayRadioButton" << 1 << "LOG_FILTER_1DAY";
    QTest::newRow("Last 3 days") << "last3DaysRadioButton" << 2 << "LOG_FILTER_3DAYS";
    QTest::newRow("Last week") << "lastWeekRadioButton" << 3 << "LOG_FILTER_1WEEK";
    QTest::newRow("Last month") << "lastMonthRadioButton" << 4 << "LOG_FILTER_1MONTH";
}

void TestLogsReportPage::timeRanges()
{
    QFETCH(QString, radio);
    QFETCH(int, id);
    QFETCH(QString, diagnostic);

    m_service->setNumberedLog(50);
    m_service->setFilteredCount(4);
    LogsReportPage page;
    // The page is shown at the form's size and waited on until exposed, so the table paints and
    // later asks for its first window.
    page.resize(588, 690);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // Requests made while showing are dropped, so only those caused by the click remain.
    m_service->clearRequests();

    LogCapture log;
    const QDateTime before = QDateTime::currentDateTime();
    QTest::mouseClick(child<QRadioButton>(&page, radio.toLatin1().constData()), Qt::LeftButton);
    const QDateTime after = QDateTime::currentDateTime();
    QVERIFY(log.contains(diagnostic));

    // The page reads the clock during the click. A second can tick over between before and after,
    // so the condition may match either moment, and only those two.
    const QStringList wheres = {LogsReportPage::whereForTimeRange(id, before),
                                LogsReportPage::whereForTimeRange(id, after)};
    const QString where = modelOf(&page)->whereText();
    QVERIFY2(wheres.contains(where), qPrintable(where));
    QVERIFY(log.contains(QStringLiteral("\"%1\"").arg(where)));
    const QString count =
        where.isEmpty() ? QStringLiteral("GET:LOG:COUNT:*") : "GET:LOG:COUNT:WHERE:" + where;
    // A click builds a new model whose only immediate request is its count, carrying the same
    // WHERE text the log printed.
    QCOMPARE(m_service->logRequests(), QStringList{count});
    // The fake counts 50 for all records and 4 for any filtered count, so the row count shows
    // which count was asked.
    QCOMPARE(tableOf(&page)->model()->rowCount(), where.isEmpty() ? 50 : 4);

    // The table's paint fetches the first window under the same WHERE text.
    const QString window = where.isEmpty() ? QStringLiteral("GET:LOG:FILTER:0:31:")
                                           : "GET:LOG:FILTER:0:4:WHERE:" + where + ":";
    // QTRY_COMPARE waits for the paint. With 50 rows the first window asks for 31; with 4 filtered
    // rows it asks for all 4.
    QTRY_COMPARE(m_service->logRequests().value(1), window);
}

void TestLogsReportPage::showing()
{
    m_service->setNumberedLog(8);
    m_service->setFilteredCount(2);
    LogsReportPage page;
    // The range is chosen before the page is shown, so the table holds the fake's 2 filtered rows.
    child<QRadioButton>(&page, "lastWeekRadioButton")->click();
    QCOMPARE(tableOf(&page)->model()->rowCount(), 2);
    QSignalSpy shown(&page, &LogsReportPage::widgetShown);
    m_service->clearRequests();

    page.show();
    // Showing counts all records again and then reads the three prune settings and the saved
    // header state, in this order. Only the first five requests are compared, because the table
    // may go on to fetch windows.
    QCOMPARE(m_service->requests().mid(0, 5),
             (QStringList{"GET:LOG:COUNT:*", "GET:SETTING:prune_type", "GET:SETTING:prune_unit",
                          "GET:SETTING:prune_value", "GET:SETTING:logs.header"}));
    QCOMPARE(shown.count(), 1);
    // The signal is emitted once per show, with "Raw Logging" as its argument.
    QCOMPARE(shown.first().first().toString(), QStringLiteral("Raw Logging"));
    // All records again; the radio buttons keep their state.
    QCOMPARE(tableOf(&page)->model()->rowCount(), 8);
    QVERIFY(modelOf(&page)->whereText().isEmpty());
    QVERIFY(child<QRadioButton>(&page, "lastWeekRadioButton")->isChecked());

    m_service->clearRequests();
    page.hide();
    // Hiding sends exactly one request, which stores the header state under logs.header; the start
    // of its value is compared as it stands.
    QCOMPARE(m_service->requests().size(), 1);
    QVERIFY(m_service->requests().first().startsWith(QLatin1String("PUT:SETTING:logs.header:12:")));
}

void TestLogsReportPage::headerState()
{
    m_service->setNumberedLog(40);
    {
        LogsReportPage page;
        page.show();
        QHeaderView *header = tableOf(&page)->horizontalHeader();
        // Three changes the saved state must keep: a section width, a moved section and the sort
        // column, set here by a click 10 pixels into section 3.
        header->resizeSection(2, 180);
        header->moveSection(5, 0);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(3) + 10, 5));
        QCOMPARE(header->sortIndicatorSection(), 3);
        // orderText turns a column and a direction into the model's ORDER text, and the page's
        // model must follow the header's sort at once.
        QCOMPARE(modelOf(&page)->orderText(),
                 LogsReportTableModel::orderText(3, header->sortIndicatorOrder()));
        // Hiding stores the state in the fake, which keeps it for the pages built next in this
        // case.
        page.hide();
    }
    QVERIFY(QByteArray::fromStdString(m_service->setting("logs.header")).startsWith("12:"));

    // The next page, or the next run, shows the same columns in the same order.
    m_service->clearRequests();
    LogsReportPage next;
    next.show();
    QHeaderView *header = tableOf(&next)->horizontalHeader();
    QCOMPARE(header->sectionSize(2), 180);
    QCOMPARE(header->logicalIndex(0), 5);
    // The restored sort reaches the query as well: column 3 sorts by dl.vendor_name, which shows
    // in the first window the new page fetches.
    QCOMPARE(header->sortIndicatorSection(), 3);
    QCOMPARE(modelOf(&next)->orderText(),
             LogsReportTableModel::orderText(3, header->sortIndicatorOrder()));
    QTRY_VERIFY(m_service->logRequests().last().startsWith(
        QLatin1String("GET:LOG:FILTER:0:31:ORDER:dl.vendor_name")));

    // A stored state that does not restore leaves the header as it is: the default width,
    // or the title's when that is wider.
    m_service->setSetting("logs.header", "12:not a header state");
    LogsReportPage third;
    third.show();
    header = tableOf(&third)->horizontalHeader();
    // sectionSizeHint is the width the title needs, so a long title keeps its column wider than
    // the default.
    QCOMPARE(header->sectionSize(2),
             qMax(header->defaultSectionSize(), header->sectionSizeHint(2)));
}

void TestLogsReportPage::newModelsKeepTheSortOrder()
{
    m_service->setNumberedLog(40);
    m_service->setFilteredCount(40);
    LogsReportPage page;
    page.show();
    // Before any sort the service's own order serves, and no ORDER text is sent.
    QVERIFY(modelOf(&page)->orderText().isEmpty());
    // Column 6 maps to dl.user_name, so the ORDER text becomes "dl.user_name ASC".
    tableOf(&page)->sortByColumn(6, Qt::AscendingOrder);
    QCOMPARE(modelOf(&page)->orderText(), QStringLiteral("dl.user_name ASC"));

    // A time range builds a new model; its rows follow the header's sort indicator.
    m_service->clearRequests();
    child<QRadioButton>(&page, "lastDayRadioButton")->click();
    QCOMPARE(modelOf(&page)->orderText(), QStringLiteral("dl.user_name ASC"));
    QCOMPARE(m_service->logRequests().size(), 1); // one count, as for any new model
    // The window follows once the table paints, and it carries the same ORDER text.
    QTRY_VERIFY(m_service->logRequests().size() > 1);
    QVERIFY(m_service->logRequests().at(1).endsWith(QLatin1String(":ORDER:dl.user_name ASC")));
}

void TestLogsReportPage::totalLogCount()
{
    m_service->setNumberedLog(77);
    m_service->setFilteredCount(3);
    LogsReportPage page;
    child<QRadioButton>(&page, "lastDayRadioButton")->click();
    m_service->clearRequests();
    // The total ignores the chosen range: it asks for the unfiltered count, 77 here, not the
    // table's 3 rows.
    QCOMPARE(page.totalLogCount(), 77);
    QCOMPARE(m_service->requests(), QStringList{"GET:LOG:COUNT:*"});

    // With no service left to answer, the total is 0 instead of a failure.
    m_service.reset();
    QCOMPARE(page.totalLogCount(), 0);
}

void TestLogsReportPage::savePruning_data()
{
    QTest::addColumn<QList<int>>("kinds"); // chosen in this order
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("value");
    QTest::addColumn<QStringList>("stored"); // prune_type, prune_value, prune_unit

    // Sizes are stored in megabytes and ages in days, next to the chosen unit. 1500 kilobytes is
    // 1500 / 1024 = 1.46, stored as 1, and 3000 is 2.93, stored as 2, so the fraction is dropped;
    // yet 500 kilobytes, 0.49, still stores 1 rather than 0.
    QTest::newRow("1500 kilobytes") << QList<int>{1} << 0 << 1500 << QStringList{"1", "1", "0"};
    QTest::newRow("500 kilobytes") << QList<int>{1} << 0 << 500 << QStringList{"1", "1", "0"};
    QTest::newRow("3000 kilobytes") << QList<int>{1} << 0 << 3000 << QStringList{"1", "2", "0"};
    QTest::newRow("40 megabytes") << QList<int>{1} << 1 << 40 << QStringList{"1", "40", "1"};
    // Larger units multiply: 5 gigabytes is 5 × 1024 = 5120 megabytes, 10 weeks is 10 × 7 = 70
    // days and 2 months is 2 × 30 = 60 days.
    QTest::newRow("5 gigabytes") << QList<int>{1} << 2 << 5 << QStringList{"1", "5120", "2"};
    QTest::newRow("45 days") << QList<int>{2} << 0 << 45 << QStringList{"2", "45", "0"};
    QTest::newRow("10 weeks") << QList<int>{2} << 1 << 10 << QStringList{"2", "70", "1"};
    QTest::newRow("2 months") << QList<int>{2} << 2 << 2 << QStringList{"2", "60", "2"};
    // Going back to Disabled stores kind 0 but keeps the unit and value set last.
    QTest::newRow("disabled after 3 megabytes")
        << QList<int>{1, 0} << 1 << 3 << QStringList{"0", "3", "1"};
    // Limits beyond 32 bits keep the largest limit instead of wrapping round to a small one.
    QTest::newRow("4194303 gigabytes fit")
        << QList<int>{1} << 2 << 4194303 << QStringList{"1", "4294966272", "2"};
    QTest::newRow("4194304 gigabytes saturate")
        << QList<int>{1} << 2 << 4194304 << QStringList{"1", "4294967295", "2"};
    QTest::newRow("999999999 gigabytes saturate")
        << QList<int>{1} << 2 << 999999999 << QStringList{"1", "4294967295", "2"};
    // The same edge in weeks: 613566756 × 7 = 4294967292 fits, and one week more, 4294967299,
    // saturates.
    QTest::newRow("613566756 weeks fit")
        << QList<int>{2} << 1 << 613566756 << QStringList{"2", "4294967292", "1"};
    QTest::newRow("613566757 weeks saturate")
        << QList<int>{2} << 1 << 613566757 << QStringList{"2", "4294967295", "1"};
    QTest::newRow("999999999 months saturate")
        << QList<int>{2} << 2 << 999999999 << QStringList{"2", "4294967295", "2"};
}

void TestLogsReportPage::savePruning()
{
    QFETCH(QList<int>, kinds);
    QFETCH(int, unit);
    QFETCH(int, value);
    QFETCH(QStringList, stored);

    LogsReportPage page;
    child<QGroupBox>(&page, "logSettingsGroupBox")->setChecked(true); // unfolded to be used
    for (int kind : kinds)
        kindCombo(&page)->setCurrentIndex(kind);
    unitCombo(&page)->setCurrentIndex(unit);
    valueSpin(&page)->setValue(value);
    m_service->clearRequests();
    child<QPushButton>(&page, "saveLogSettingsPushButton")->click();
    // Save sends exactly three settings, in the order type, value and unit, each value beginning
    // with "3:".
    QCOMPARE(m_service->requests(), (QStringList{"PUT:SETTING:prune_type:3:" + stored.at(0),
                                                 "PUT:SETTING:prune_value:3:" + stored.at(1),
                                                 "PUT:SETTING:prune_unit:3:" + stored.at(2)}));
}

void TestLogsReportPage::loadPruning_data()
{
    QTest::addColumn<QStringList>("stored"); // prune_type, prune_value, prune_unit; "" missing
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("units");
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("enabled");

    const QStringList sizes = {"Kilobytes", "Megabytes", "Gigabytes"};
    const QStringList days = {"Days", "Weeks", "Months"};
    // With nothing stored, the kind is Disabled, the unit list is empty with no current item (-1)
    // and the value sits at the box's minimum of 1.
    QTest::newRow("nothing stored")
        << QStringList{"", "", ""} << 0 << QStringList() << -1 << 1 << false;
    // Stored megabytes are shown in the stored unit: 1 MB in kilobytes is 1 × 1024 = 1024, and
    // 5120 MB in gigabytes is 5120 / 1024 = 5.
    QTest::newRow("1 MB shown in kilobytes")
        << QStringList{"1", "1", "0"} << 1 << sizes << 0 << 1024 << true;
    QTest::newRow("5120 MB shown in gigabytes")
        << QStringList{"1", "5120", "2"} << 1 << sizes << 2 << 5 << true;
    QTest::newRow("40 MB") << QStringList{"1", "40", "1"} << 1 << sizes << 1 << 40 << true;
    QTest::newRow("70 days in weeks")
        << QStringList{"2", "70", "1"} << 2 << days << 1 << 10 << true;
    // Converting to a larger unit drops the fraction: 45 days is 45 / 7 = 6.43 weeks, shown as 6.
    QTest::newRow("45 days in weeks") << QStringList{"2", "45", "1"} << 2 << days << 1 << 6 << true;
    QTest::newRow("60 days in months")
        << QStringList{"2", "60", "2"} << 2 << days << 2 << 2 << true;
    // A disabled kind leaves the unit list empty and shows 1, whatever value and unit are stored.
    QTest::newRow("disabled shows 1")
        << QStringList{"0", "3", "1"} << 0 << QStringList() << -1 << 1 << false;
    // Large stored limits are read unsigned and shown as the largest value the box takes.
    QTest::newRow("largest limit in kilobytes")
        << QStringList{"1", "4294967295", "0"} << 1 << sizes << 0 << 999999999 << true;
    QTest::newRow("largest limit in days")
        << QStringList{"2", "4294967295", "0"} << 2 << days << 0 << 999999999 << true;
    QTest::newRow("largest limit in months")
        << QStringList{"2", "4294967295", "2"} << 2 << days << 2 << 143165576 << true;
}

void TestLogsReportPage::loadPruning()
{
    QFETCH(QStringList, stored);
    QFETCH(int, kind);
    QFETCH(QStringList, units);
    QFETCH(int, unit);
    QFETCH(int, value);
    QFETCH(bool, enabled);

    // An empty text leaves that key unset in the fake, as if it had never been saved.
    const char *keys[] = {"prune_type", "prune_value", "prune_unit"};
    for (int i = 0; i < 3; ++i)
        if (!stored.at(i).isEmpty())
            m_service->setSetting(keys[i], "3:" + stored.at(i).toStdString());
    LogsReportPage page;
    // The settings are read when the page is shown, so the capture may begin after construction.
    LogCapture log;
    page.show();
    QCOMPARE(kindCombo(&page)->currentIndex(), kind);
    QCOMPARE(itemsOf(unitCombo(&page)), units);
    QCOMPARE(unitCombo(&page)->currentIndex(), unit);
    QCOMPARE(valueSpin(&page)->value(), value);
    QCOMPARE(valuesEnabled(&page), enabled);
    QVERIFY(log.contains(QStringLiteral("pruneType:  %1").arg(stored.at(0).toInt())));
    QVERIFY(log.contains(QStringLiteral("pruneUnit:  %1").arg(stored.at(2).toInt())));
    // toULongLong keeps the expected text for 4294967295 positive, matching the unsigned value the
    // page prints.
    QVERIFY(log.contains(QStringLiteral("pruneValue:  %1").arg(stored.at(1).toULongLong())));
}

void TestLogsReportPage::pruneKinds()
{
    LogsReportPage page;
    LogCapture log;
    kindCombo(&page)->setCurrentIndex(1);
    QVERIFY(log.contains(QStringLiteral("Index changed is:  1")));
    // Choosing By Size enables the value widgets and fills in the size units, with the first one
    // selected.
    QVERIFY(valuesEnabled(&page));
    QCOMPARE(itemsOf(unitCombo(&page)), (QStringList{"Kilobytes", "Megabytes", "Gigabytes"}));
    QCOMPARE(unitCombo(&page)->currentIndex(), 0);

    // Back to Disabled: the size units stay, greyed.
    unitCombo(&page)->setCurrentIndex(2);
    kindCombo(&page)->setCurrentIndex(0);
    QVERIFY(!valuesEnabled(&page));
    QCOMPARE(itemsOf(unitCombo(&page)), (QStringList{"Kilobytes", "Megabytes", "Gigabytes"}));

    kindCombo(&page)->setCurrentIndex(2);
    QVERIFY(valuesEnabled(&page));
    QCOMPARE(itemsOf(unitCombo(&page)), (QStringList{"Days", "Weeks", "Months"}));
    QVERIFY(log.contains(QStringLiteral("m_pruneType:  2")));
    // Nothing is stored until Save.
    QVERIFY(m_service->settingRequests().isEmpty());
}

void TestLogsReportPage::languageChangeKeepsTheChoices()
{
    LogsReportPage page;
    kindCombo(&page)->setCurrentIndex(2);
    unitCombo(&page)->setCurrentIndex(1);
    valueSpin(&page)->setValue(9);
    // LanguageChange is the event every widget receives when the language switches. Kind, units,
    // unit, value and enabled state must all be as they were before it.
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(&page, &change);
    QCOMPARE(kindCombo(&page)->currentIndex(), 2);
    QCOMPARE(itemsOf(unitCombo(&page)), (QStringList{"Days", "Weeks", "Months"}));
    QCOMPARE(unitCombo(&page)->currentIndex(), 1);
    QCOMPARE(valueSpin(&page)->value(), 9);
    QVERIFY(valuesEnabled(&page));
}

void TestLogsReportPage::clear_data()
{
    QTest::addColumn<QString>("answer"); // a button's text, "Escape" or "Close"
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("reported");

    // asked says whether GET:CLEARLOG is sent, and reported whether a success box follows. Only
    // Yes sends the request, and only the reply "OK" counts as success, so an error text or an
    // empty reply ends without the box.
    QTest::newRow("yes") << "Yes"
                         << "OK" << true << true;
    QTest::newRow("no") << "No"
                        << "OK" << false << false;
    QTest::newRow("escape") << "Escape"
                            << "OK" << false << false;
    QTest::newRow("closed") << "Close"
                            << "OK" << false << false;
    QTest::newRow("refused") << "Yes"
                             << "ERROR storage failure" << true << false;
    QTest::newRow("no answer") << "Yes"
                               << "" << true << false;
}

void TestLogsReportPage::clear()
{
    QFETCH(QString, answer);
    QFETCH(QString, reply);
    QFETCH(bool, asked);
    QFETCH(bool, reported);

    m_service->setNumberedLog(20);
    m_service->setClearReply(reply.toStdString());
    LogsReportPage page;
    page.show();
    // A filtered range chosen beforehand shows that the model built after a clear covers all
    // records while the radio button stays checked.
    child<QRadioButton>(&page, "last3DaysRadioButton")->click();
    // The model's address shows later whether the clear built a new one.
    const QAbstractItemModel *before = tableOf(&page)->model();
    m_service->clearRequests();

    QString title, text, yesText, noText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QWidget *parent = nullptr;
    QString reportTitle, reportText;
    std::unique_ptr<ModalAnswer> report;
    // The question is answered inside the click. The report's answer is armed from within the
    // question's handler, because the report box opens only after the question has closed.
    auto question = ModalAnswer::next<QMessageBox>([&](QMessageBox *box) {
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        parent = box->parentWidget();
        // Yes must be the default button and No the escape button.
        yesText = box->defaultButton() ? box->defaultButton()->text() : QString();
        noText = box->escapeButton() ? box->escapeButton()->text() : QString();
        report = ModalAnswer::clickButton(QStringLiteral("&OK"), &reportTitle, &reportText);
        // Escape and Close are the other ways out of the box, and both must act as No.
        if (answer == QLatin1String("Escape"))
            QTest::keyClick(box, Qt::Key_Escape);
        else if (answer == QLatin1String("Close"))
            box->close();
        else
            for (QAbstractButton *button : box->buttons())
                if (button->text() == answer)
                    button->click();
    });
    QTest::mouseClick(child<QPushButton>(&page, "clearLogsPushButton"), Qt::LeftButton);
    QVERIFY(question->ran());
    QCOMPARE(title, QStringLiteral("Confirm clear log"));
    QCOMPARE(text, QStringLiteral("Are you sure you want to clear the log?"));
    QCOMPARE(icon, QMessageBox::Question);
    QCOMPARE(parent, &page);
    QCOMPARE(yesText, QStringLiteral("Yes"));
    QCOMPARE(noText, QStringLiteral("No"));

    // report->ran() shows whether a second box opened at all.
    QCOMPARE(report->ran(), reported);
    // The table may fetch its window meanwhile; leave that aside.
    QStringList requests;
    for (const QString &request : m_service->requests())
        if (!request.startsWith(QLatin1String("GET:LOG:FILTER:")))
            requests << request;
    // A refusal sends nothing to the service.
    if (!asked) {
        QVERIFY(requests.isEmpty());
        return;
    }
    QCOMPARE(requests.value(0), QStringLiteral("GET:CLEARLOG"));
    // A failed clear sends only its one request and keeps the current model.
    if (!reported) {
        QCOMPARE(requests.size(), 1);
        QCOMPARE(tableOf(&page)->model(), before);
        return;
    }
    QCOMPARE(reportTitle, QStringLiteral("Status"));
    QCOMPARE(reportText, QStringLiteral("The Log File was successfully cleared."));
    // A new model for all records, counted again; the radio buttons keep their state.
    QCOMPARE(requests.value(1), QStringLiteral("GET:LOG:COUNT:*"));
    // After a successful clear the model is new and counts 0 rows.
    QVERIFY(tableOf(&page)->model() != before);
    QCOMPARE(tableOf(&page)->model()->rowCount(), 0);
    QVERIFY(child<QRadioButton>(&page, "last3DaysRadioButton")->isChecked());
}

void TestLogsReportPage::exportRows()
{
    // Three records that probe the columns: quotes and commas in text, a non-ASCII vendor name,
    // zero IDs, an empty time and three event codes.
    m_service->setLog({LogLine::numbered(0)
                           .description("Stick \"blue\", 8 GB")
                           .user("alice, bob")
                           .file("/media/a,b.txt")
                           .event("6")
                           .fileType("txt")
                           .text(),
                       LogLine()
                           .time("2026-03-05 10:00:00")
                           .vendor(QStringLiteral("Gerät AG"))
                           .vendorId("0")
                           .productId("0")
                           .event("10")
                           .file("/x")
                           .text(),
                       LogLine().productId("0").vendorId("0").time("").event("2").text()});
    QTemporaryDir dir;
    ExportingPage page; // not shown: every window request is the export's
    page.nextFileName = dir.filePath(QStringLiteral("log.csv"));
    m_service->clearRequests();

    // Seen from inside the export.
    QString progressTitle, progressLabel, progressSheet;
    int progressMaximum = -1;
    bool progressModal = true;
    bool hasCancelButton = true;
    Qt::WindowFlags progressFlags;
    bool exportEnabled = true;
    // A zero-delay timer fires once the export's own event loop runs, while the progress dialog
    // exists, so it observes the export from inside.
    QTimer::singleShot(0, &page, [&] {
        auto *progress = page.findChild<QProgressDialog *>();
        QVERIFY(progress);
        progressTitle = progress->windowTitle();
        progressLabel = progress->labelText();
        progressSheet = progress->styleSheet();
        progressMaximum = progress->maximum();
        progressModal = progress->isModal();
        hasCancelButton = progress->findChild<QPushButton *>() != nullptr;
        // As every widget gets it when the language is switched during the export.
        QEvent languageChange(QEvent::LanguageChange);
        QCoreApplication::sendEvent(progress, &languageChange);
        // The cancel button is looked for both before and after the language change, so a button
        // that the retranslation brings back is also caught.
        hasCancelButton = hasCancelButton || progress->findChild<QPushButton *>() != nullptr;
        progressFlags = progress->windowFlags();
        exportEnabled = child<QPushButton>(&page, "exportLogsPushButton")->isEnabled();
    });
    ShownBox box;
    auto answer = box.answerWith(QStringLiteral("OK"));
    // The catcher receives the file URLs the page asks QDesktopServices to open; the handler is
    // removed right after the click.
    DesktopCatcher catcher(QStringLiteral("file"));
    QTest::mouseClick(child<QPushButton>(&page, "exportLogsPushButton"), Qt::LeftButton);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));

    QVERIFY(answer->ran());
    QCOMPARE(page.asked, 1);
    // Every value is quoted. A zero ID that comes with a name shows the name alone, and a zero ID
    // without a name shows 0000; event 6 reads File write and event 2 Disconnected.
    QCOMPARE(contents(page.nextFileName),
             CsvHeader +
                 "\"2026-03-04 00:00:00\",\"Stick \"\"blue\"\", 8 GB\",\"\",\"SanDisk (0781)\","
                 "\"Cruzer (5567)\",\"SER0\",\"alice, bob\",\"File write\",\"/media/a,b.txt\","
                 "\"txt\"\n"
                 "\"2026-03-05 10:00:00\",\"Ger\xc3\xa4t AG\",\"\",\"Ger\xc3\xa4t AG\",\"0000\","
                 "\"\",\"\",\"Kaldor Device\",\"\",\"\"\n"
                 "\"\",\"\",\"\",\"0000\",\"0000\",\"\",\"\",\"Disconnected\",\"\",\"\"\n");
    // An export of its own: opened, one window, closed.
    QCOMPARE(m_service->logRequests(), (QStringList{"GET:LOG:EXPORT:OPEN:", "GET:LOG:EXPORT:1:0:3",
                                                    "GET:LOG:EXPORT:CLOSE:1"}));

    QCOMPARE(progressTitle, QStringLiteral("Status"));
    QCOMPARE(progressLabel, QStringLiteral("Please wait while your logs are being exported."));
    // The progress maximum is the row count the export opened with, 3 here.
    QCOMPARE(progressMaximum, 3);
    QVERIFY(!progressModal);
    QVERIFY(!hasCancelButton);
    QVERIFY(progressFlags.testFlag(Qt::Dialog));
    QVERIFY(progressFlags.testFlag(Qt::MSWindowsFixedSizeDialogHint));
    QVERIFY(progressFlags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(progressSheet.contains(QLatin1String("QProgressBar::chunk")));
    // The Export button is disabled while the export runs and enabled again once it ends.
    QVERIFY(!exportEnabled);
    QVERIFY(!page.findChild<QProgressDialog *>()); // gone with the export
    QVERIFY(child<QPushButton>(&page, "exportLogsPushButton")->isEnabled());

    QCOMPARE(box.title, QStringLiteral("Info"));
    QCOMPARE(box.text, QStringLiteral("Your logs have been successfully exported."));
    QCOMPARE(box.icon, QMessageBox::Information);
    // The success box offers Open and OK, is modal and has the page as its parent.
    QCOMPARE(box.buttons, (QStringList{"Open", "OK"}));
    QCOMPARE(box.parent, &page);
    QVERIFY(box.modal);
    QVERIFY(catcher.urls().isEmpty()); // OK opens nothing
}

void TestLogsReportPage::exportFollowsTheTable()
{
    // The table's time range and sort order, and its current titles.
    m_service->setNumberedLog(1200);
    m_service->setFilteredCount(1100);
    QTemporaryDir dir;
    ExportingPage page;
    page.nextFileName = dir.filePath(QStringLiteral("week.csv"));
    child<QRadioButton>(&page, "lastWeekRadioButton")->click();
    // Column 0 maps to dl.event_time, so the opening request carries the last week's WHERE and
    // "ORDER dl.event_time ASC".
    tableOf(&page)->sortByColumn(0, Qt::AscendingOrder);
    const QString where = modelOf(&page)->whereText();
    QVERIFY(!where.isEmpty());
    m_service->clearRequests();

    ShownBox box;
    auto answer = box.answerWith(QStringLiteral("OK"));
    QTest::mouseClick(child<QPushButton>(&page, "exportLogsPushButton"), Qt::LeftButton);
    QVERIFY(answer->ran());

    // Each window starts where the last one ended.
    QCOMPARE(m_service->logRequests(),
             (QStringList{"GET:LOG:EXPORT:OPEN:WHERE:" + where + ":ORDER:dl.event_time ASC",
                          "GET:LOG:EXPORT:1:0:500", "GET:LOG:EXPORT:1:500:500",
                          "GET:LOG:EXPORT:1:1000:100", "GET:LOG:EXPORT:CLOSE:1"}));
    // Windows hold at most 500 rows, so 1100 rows are read as 0:500, 500:500 and 1000:100, the
    // last asking only for the 100 that remain.
    const QList<QByteArray> lines = contents(page.nextFileName).split('\n');
    QCOMPARE(lines.size(), 1 + 1100 + 1); // the header, the rows, and the end of the last line
    QCOMPARE(lines.first() + '\n', CsvHeader);
    // The first and last row of each window are checked, to catch a row lost or doubled at a
    // window boundary; each numbered row carries "SER" followed by its number.
    for (const int row : {0, 499, 500, 999, 1000, 1099})
        QVERIFY2(lines.at(1 + row).contains("\"SER" + QByteArray::number(row) + "\""),
                 lines.at(1 + row).constData());
    QVERIFY(lines.last().isEmpty());
}

void TestLogsReportPage::exportEmptyLog()
{
    m_service->setNumberedLog(0);
    QTemporaryDir dir;
    ExportingPage page;
    page.nextFileName = dir.filePath(QStringLiteral("empty.csv"));
    ShownBox box;
    auto answer = box.answerWith(QStringLiteral("OK"));
    // An empty log still succeeds and writes the header line alone.
    QTest::mouseClick(child<QPushButton>(&page, "exportLogsPushButton"), Qt::LeftButton);
    QVERIFY(answer->ran());
    QCOMPARE(box.text, QStringLiteral("Your logs have been successfully exported."));
    QCOMPARE(contents(page.nextFileName), CsvHeader);
}

void TestLogsReportPage::exportCancelled()
{
    m_service->setNumberedLog(5);
    ExportingPage page; // the dialog answers with no name
    m_service->clearRequests();
    LogCapture log;
    // The armed answer would reject any box that opened, so ran() stays false only if none opened.
    auto answer = ModalAnswer::next<QMessageBox>([](QMessageBox *box) { box->reject(); });
    QTest::mouseClick(child<QPushButton>(&page, "exportLogsPushButton"), Qt::LeftButton);
    // The export is over when the click returns: a box would have been answered in it.
    QVERIFY(!answer->ran());
    QCOMPARE(page.asked, 1);
    // No request at all reaches the service when the name is empty, and the button stays enabled.
    QVERIFY(log.contains(QStringLiteral("Error!")));
    QVERIFY(m_service->requests().isEmpty());
    QVERIFY(child<QPushButton>(&page, "exportLogsPushButton")->isEnabled());
}

void TestLogsReportPage::exportOpens()
{
    m_service->setNumberedLog(2);
    QTemporaryDir dir;
    ExportingPage page;
    // Characters that a URL made by hand from the name would take for its own.
    page.nextFileName = dir.filePath(QStringLiteral("logs #2 ?50% done.csv"));
    DesktopCatcher catcher(QStringLiteral("file"));
    ShownBox box;
    auto answer = box.answerWith(QStringLiteral("Open"));
    LogCapture log;
    QTest::mouseClick(child<QPushButton>(&page, "exportLogsPushButton"), Qt::LeftButton);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QVERIFY(answer->ran());
    // QUrl::fromLocalFile escapes #, ? and %, and converting back with toLocalFile yields the very
    // same path.
    QCOMPARE(catcher.urls(), QList<QUrl>{QUrl::fromLocalFile(page.nextFileName)});
    QCOMPARE(catcher.urls().first().toLocalFile(), page.nextFileName);
    // The log shows the path with native separators.
    QVERIFY(log.contains(QStringLiteral("LogsReportPage::exportLogsAsCSV() ----- Open:  \"%1\"")
                             .arg(QDir::toNativeSeparators(page.nextFileName))));
    QVERIFY(contents(page.nextFileName).startsWith(CsvHeader));
}

void TestLogsReportPage::exportFailures_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("why"); // what the box says, or how it starts

    // folder, write and service change how the export is made to fail, while the other names pick
    // the service's error reply. Each reply maps to its own sentence, and the two file failures
    // give CannotWrite followed by the system's reason.
    QTest::newRow("missing folder") << "folder" << CannotWrite;
    QTest::newRow("export refused")
        << "export"
        << "Too many exports are running at once. Try again when one of them has finished.";
    QTest::newRow("a window refused")
        << "window"
        << "The service could not read the log: storage failure: disk I/O error";
    QTest::newRow("log cleared") << "cleared"
                                 << "The log was cleared during the export.";
    QTest::newRow("export gone")
        << "gone"
        << "The service no longer holds this export: it was restarted, or the export was left "
           "unread for too long.";
    QTest::newRow("service gone") << "service"
                                  << "The service did not answer.";
    QTest::newRow("disk full") << "write" << CannotWrite;
}

// Whatever ends an export before its last row, the user is told that it failed and why, and
// a file of the chosen name stays as it was.
void TestLogsReportPage::exportFailures()
{
    QFETCH(QString, failure);
    QFETCH(QString, why);

    m_service->setNumberedLog(1300); // three windows of an export
    QTemporaryDir dir;
    ExportingPage page;
    // A missing folder means the file can never be opened. Every other case starts from an earlier
    // file, to prove that it survives.
    page.nextFileName =
        dir.filePath(failure == QLatin1String("folder") ? QStringLiteral("missing/log.csv")
                                                        : QStringLiteral("log.csv"));
    if (failure != QLatin1String("folder")) {
        QFile old(page.nextFileName);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("\"earlier export\"\n");
    }
    // The counter sits behind a shared pointer, so every copy of the hook counts the same windows.
    // ++ makes the first window 1, so == 3 hits the third.
    auto windows = std::make_shared<std::atomic<int>>(0);
    // A window is any GET:LOG:EXPORT: request other than the opening and the close; rfind at
    // position 0 tests for a prefix.
    const auto isWindow = [](const std::string &request) {
        return request.rfind("GET:LOG:EXPORT:", 0) == 0 &&
               request.rfind("GET:LOG:EXPORT:OPEN:", 0) != 0 &&
               request.rfind("GET:LOG:EXPORT:CLOSE:", 0) != 0;
    };
    // The service's reply to the third window, or to the opening.
    const std::map<QString, std::string> replies = {
        {"window", "ERROR storage failure: disk I/O error"},
        {"cleared", "ERROR the log was cleared during the export"},
        {"gone", "ERROR no log export 1"}};
    if (failure == QLatin1String("export"))
        m_service->setHook([](const std::string &request) -> std::optional<TestPeer::Reply> {
            if (request.rfind("GET:LOG:EXPORT:OPEN:", 0) == 0)
                return TestPeer::Reply::text("ERROR too many log exports at once");
            return std::nullopt;
        });
    if (replies.count(failure))
        m_service->setHook([windows, isWindow, reply = replies.at(failure)](
                               const std::string &request) -> std::optional<TestPeer::Reply> {
            // With 1300 rows the windows are 0:500, 500:500 and 1000:300, so the failure comes on
            // the last window, after two windows have been written.
            if (isWindow(request) && ++*windows == 3)
                return TestPeer::Reply::text(reply);
            return std::nullopt;
        });
    if (failure == QLatin1String("service"))
        m_service->setHook(
            [windows, isWindow](const std::string &request) -> std::optional<TestPeer::Reply> {
                // From the second window on, the connection is closed with no reply, so the page
                // receives no answer.
                if (isWindow(request) && ++*windows >= 2)
                    return TestPeer::Reply::closeAtOnce();
                return std::nullopt;
            });

    ShownBox box;
    // An empty button text clicks nothing: the failure box is recorded and then rejected.
    auto answer = box.answerWith(QString());
    LogCapture log;
    {
        // The size limit lasts only for the click.
        std::unique_ptr<FileSizeLimit> limit;
        if (failure == QLatin1String("write")) {
            limit = std::make_unique<FileSizeLimit>(100);
            QVERIFY(limit->isSet());
        }
        QTest::mouseClick(child<QPushButton>(&page, "exportLogsPushButton"), Qt::LeftButton);
    }
    QVERIFY2(answer->ran(), "a failed export was not reported");
    QCOMPARE(box.text, QStringLiteral("Your logs could not be exported."));
    // For write failures only the prefix is fixed, since the reason after it comes from the
    // system.
    if (why == CannotWrite) {
        QVERIFY2(box.why.startsWith(why) && box.why.size() > why.size(), qPrintable(box.why));
    } else {
        QCOMPARE(box.why, why);
    }
    QCOMPARE(box.title, QStringLiteral("Status"));
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.buttons, QStringList{"OK"});
    QCOMPARE(box.parent, &page);
    QVERIFY(box.modal);
    QVERIFY(log.contains(QStringLiteral("Error!")));
    // After any failure the progress dialog is gone and Export is enabled again.
    QVERIFY(!page.findChild<QProgressDialog *>());
    QVERIFY(child<QPushButton>(&page, "exportLogsPushButton")->isEnabled());
    if (failure != QLatin1String("folder")) {
        // The earlier file is untouched and nothing half-written is left beside it.
        QCOMPARE(contents(page.nextFileName), QByteArray("\"earlier export\"\n"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"log.csv"});
    }
}

// Records pruned since the export began are left out of their windows (all of a window's,
// or some); the export goes on from the next window's position and succeeds.
void TestLogsReportPage::exportLeavesOutWhatWasPruned()
{
    m_service->setNumberedLog(1200);
    m_service->setHook([](const std::string &request) -> std::optional<TestPeer::Reply> {
        // The second window answers EMPTY, as if all of its 500 rows had been pruned. The third
        // returns only rows 1100 to 1199 of its 200, joined by "\n" with none after the last.
        if (request == "GET:LOG:EXPORT:1:500:500")
            return TestPeer::Reply::text("EMPTY");
        if (request == "GET:LOG:EXPORT:1:1000:200") {
            std::string lines;
            for (int i = 1100; i < 1200; ++i)
                lines += LogLine::numbered(i).text().toStdString() + (i < 1199 ? "\n" : "");
            return TestPeer::Reply::text(lines);
        }
        return std::nullopt;
    });
    QTemporaryDir dir;
    ExportingPage page;
    page.nextFileName = dir.filePath(QStringLiteral("log.csv"));
    m_service->clearRequests();
    ShownBox box;
    auto answer = box.answerWith(QStringLiteral("OK"));
    QTest::mouseClick(child<QPushButton>(&page, "exportLogsPushButton"), Qt::LeftButton);
    QVERIFY(answer->ran());
    QCOMPARE(box.text, QStringLiteral("Your logs have been successfully exported."));
    // Windows still advance by the sizes asked, 500 and then 200, not by the rows received.
    QCOMPARE(
        m_service->logRequests(),
        (QStringList{"GET:LOG:EXPORT:OPEN:", "GET:LOG:EXPORT:1:0:500", "GET:LOG:EXPORT:1:500:500",
                     "GET:LOG:EXPORT:1:1000:200", "GET:LOG:EXPORT:CLOSE:1"}));
    const QList<QByteArray> lines = contents(page.nextFileName).split('\n');
    QCOMPARE(lines.size(), 1 + 500 + 100 + 1);
    for (const auto &[line, row] : {std::pair{1, 0}, {500, 499}, {501, 1100}, {600, 1199}})
        QVERIFY2(lines.at(line).contains("\"SER" + QByteArray::number(row) + "\""),
                 lines.at(line).constData());
}

void TestLogsReportPage::exportKeepsItsRowsWhileThePageChanges()
{
    // While the export runs, the user picks another time range and the page is shown anew:
    // the export goes on with the rows it started with, and cannot be started twice.
    m_service->setNumberedLog(100);
    m_service->setFilteredCount(5);
    QTemporaryDir dir;
    ExportingPage page;
    page.nextFileName = dir.filePath(QStringLiteral("all.csv"));
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));

    bool ranDuringExport = false;
    // Inside the export, a new range and a new show build new models. Neither a click on the
    // disabled button nor a direct call of the slot may start a second export.
    QTimer::singleShot(0, &page, [&] {
        ranDuringExport = page.findChild<QProgressDialog *>() != nullptr;
        child<QRadioButton>(&page, "lastDayRadioButton")->click();
        page.hide();
        page.show();
        child<QRadioButton>(&page, "lastMonthRadioButton")->click();
        auto *button = child<QPushButton>(&page, "exportLogsPushButton");
        QVERIFY(!button->isEnabled());
        button->click();
        // invokeMethod reaches exportLogsAsCSV by name as a slot, bypassing the button's enabled
        // state.
        QMetaObject::invokeMethod(&page, "exportLogsAsCSV");
    });
    ShownBox box;
    auto answer = box.answerWith(QStringLiteral("OK"));
    QTest::mouseClick(child<QPushButton>(&page, "exportLogsPushButton"), Qt::LeftButton);
    QVERIFY(ranDuringExport);
    QVERIFY(answer->ran());
    // asked stays 1, so the second call never asked for a name.
    QCOMPARE(page.asked, 1);
    QCOMPARE(modelOf(&page)->rowCount(), 5); // the table moved on to the last month

    const QList<QByteArray> lines = contents(page.nextFileName).split('\n');
    // All 100 rows are in the file, even though the table now shows 5.
    QCOMPARE(lines.size(), 1 + 100 + 1);
    for (int row = 0; row < 100; ++row)
        QVERIFY2(lines.at(1 + row).contains("\"SER" + QByteArray::number(row) + "\""),
                 lines.at(1 + row).constData());
}

void TestLogsReportPage::exportThroughTheFileDialog()
{
    m_service->setNumberedLog(1);
    // A plain page uses the real QFileDialog, answered here by selecting a name in the documents
    // folder and accepting it.
    LogsReportPage page;
    const QString path = QDir(m_documents).filePath(QStringLiteral("chosen.csv"));
    QString caption;
    QString directory;
    QStringList filters;
    QWidget *parent = nullptr;
    std::unique_ptr<ModalAnswer> success;
    auto dialog = ModalAnswer::next<QFileDialog>([&](QFileDialog *fileDialog) {
        caption = fileDialog->windowTitle();
        directory = fileDialog->directory().absolutePath();
        filters = fileDialog->nameFilters();
        parent = fileDialog->parentWidget();
        // The success box is armed inside the dialog's handler, because it opens only after the
        // dialog has closed.
        success = ModalAnswer::clickButton(QStringLiteral("OK"));
        fileDialog->selectFile(path);
        static_cast<QDialog *>(fileDialog)->accept(); // the dialog's own checks run
    });
    LogCapture log;
    QTest::mouseClick(child<QPushButton>(&page, "exportLogsPushButton"), Qt::LeftButton);
    QVERIFY(dialog->ran());
    QCOMPARE(caption, QStringLiteral("Save"));
    // The dialog must start in the documents folder set up by initTestCase.
    QCOMPARE(directory, m_documents);
    QCOMPARE(filters, QStringList{"Comma Separated Values (*.csv)"});
    QCOMPARE(parent, &page);
    QVERIFY(success->ran());
    QVERIFY(log.contains(QStringLiteral("\"%1\"").arg(path)));
    QVERIFY(contents(path).startsWith(CsvHeader));
    // The file is removed because the documents folder lasts for the whole run.
    QFile::remove(path);
}

void TestLogsReportPage::againstTheService()
{
    m_service.reset(); // the service's path is orv-service's now
    QTemporaryDir data;
    QVERIFY(data.isValid());
    const QString db = data.filePath(QStringLiteral("service.db"));
    // Binds db once, so each call below passes only its arguments.
    const auto servicectl = [&db](const QStringList &args) { return ::servicectl(db, args); };
    QCOMPARE(servicectl({"add-device", "vendor-id=0x0781", "product-id=0x5567",
                         "vendor-name=SanDisk", "product-name=Cruzer", "serial=SN-1",
                         "description=Office \"blue\" stick", "user-description=desk, left"}),
             QStringLiteral("1"));
    // 100 records 5000 s apart up to now: 18 of them in the last day, none near its start.
    QCOMPARE(servicectl({"seed-log", "100", "step=5000"}), QStringLiteral("100"));
    // One more record added by hand, far older than the seeded ones so that it sorts first by
    // time, with quotes and a comma in its file name.
    servicectl({"add-log", "1", "6", "time=2001-02-03 04:05:06", "user=alice",
                "file=/media/stick/a,\"b\".txt", "file-type=txt"});

    Program service(QStringLiteral(ORV_SERVICE_BIN), {QStringLiteral("--db"), db});
    QVERIFY(service.started());
    // If the service never answers, its output is shown.
    QVERIFY2(waitUntilServiceAnswers(service), qPrintable(service.output()));

    {
        QTemporaryDir dir;
        ExportingPage page;
        page.resize(588, 690);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTableView *table = tableOf(&page);
        // 100 seeded records plus 1 by hand give 101 rows, and the total agrees.
        QCOMPARE(table->model()->rowCount(), 101);
        QCOMPARE(page.totalLogCount(), 101);

        // Oldest first: the record added by hand.
        table->sortByColumn(0, Qt::AscendingOrder);
        const QAbstractItemModel *model = table->model();
        QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("2001-02-03 04:05:06"));
        QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("Office \"blue\" stick"));
        QCOMPARE(model->index(0, 2).data().toString(), QStringLiteral("desk, left"));
        QCOMPARE(model->index(0, 3).data().toString(), QStringLiteral("SanDisk (0781)"));
        QCOMPARE(model->index(0, 4).data().toString(), QStringLiteral("Cruzer (5567)"));
        QCOMPARE(model->index(0, 5).data().toString(), QStringLiteral("SN-1"));
        QCOMPARE(model->index(0, 6).data().toString(), QStringLiteral("alice"));
        QCOMPARE(model->index(0, 7).data().toString(), QStringLiteral("File write"));
        QCOMPARE(model->index(0, 8).data().toString(), QStringLiteral("/media/stick/a,\"b\".txt"));
        QCOMPARE(model->index(0, 9).data().toString(), QStringLiteral("txt"));
        // Every row, read from top to bottom, is the next older one.
        QString previous = model->index(0, 0).data().toString();
        for (int row = 1; row < 101; ++row) {
            const QString time = model->index(row, 0).data().toString();
            // Comparing strings is enough, because the times have a fixed "yyyy-MM-dd hh:mm:ss"
            // form.
            QVERIFY2(time >= previous, qPrintable(time));
            previous = time;
        }

        child<QRadioButton>(&page, "lastDayRadioButton")->click();
        // Seeded records lie 0, 5000, 10000, ... seconds before now. 17 × 5000 = 85000 is within
        // the day's 86400 seconds and 18 × 5000 = 90000 is not, so 18 remain.
        QCOMPARE(table->model()->rowCount(), 18);

        // The export of the last day, oldest first.
        page.nextFileName = dir.filePath(QStringLiteral("day.csv"));
        ShownBox box;
        auto answer = box.answerWith(QStringLiteral("OK"));
        QTest::mouseClick(child<QPushButton>(&page, "exportLogsPushButton"), Qt::LeftButton);
        QVERIFY(answer->ran());
        const QList<QByteArray> lines = contents(page.nextFileName).split('\n');
        QCOMPARE(lines.size(), 1 + 18 + 1);
        // The table is still sorted ascending, so its first row is the day's oldest, and the
        // file's first row must begin with that time.
        const QByteArray oldest = table->model()->index(0, 0).data().toString().toUtf8();
        QVERIFY(lines.at(1).startsWith("\"" + oldest + "\","));
        // Each line begins with its quoted time, so a last line that compares greater shows the
        // file runs oldest first.
        QVERIFY(lines.at(18) > lines.at(1));

        // Pruning kept by the service and shown again.
        child<QGroupBox>(&page, "logSettingsGroupBox")->setChecked(true);
        kindCombo(&page)->setCurrentIndex(2);
        unitCombo(&page)->setCurrentIndex(1);
        valueSpin(&page)->setValue(3);
        child<QPushButton>(&page, "saveLogSettingsPushButton")->click();
        // 3 weeks are stored as 3 × 7 = 21 days.
        QCOMPARE(servicectl({"request", "GET:SETTING:prune_value"}), QStringLiteral("3:21"));
        page.hide();
        // The kind is changed while the page is hidden, so the next show must reload it from the
        // service.
        kindCombo(&page)->setCurrentIndex(0);
        page.show();
        QCOMPARE(kindCombo(&page)->currentIndex(), 2);
        QCOMPARE(unitCombo(&page)->currentIndex(), 1);
        QCOMPARE(valueSpin(&page)->value(), 3);

        // Clear, and the table and the total count nothing.
        std::unique_ptr<ModalAnswer> status;
        auto confirm = ModalAnswer::next<QMessageBox>([&](QMessageBox *question) {
            status = ModalAnswer::clickButton(QStringLiteral("&OK"));
            for (QAbstractButton *button : question->buttons())
                if (button->text() == QLatin1String("Yes"))
                    button->click();
        });
        QTest::mouseClick(child<QPushButton>(&page, "clearLogsPushButton"), Qt::LeftButton);
        QVERIFY(confirm->ran());
        QVERIFY(status && status->ran());
        QCOMPARE(table->model()->rowCount(), 0);
        QCOMPARE(page.totalLogCount(), 0);
    }
    // The clear reached the real database: a count asked after the page is gone reads 0.
    QCOMPARE(servicectl({"request", "GET:LOG:COUNT:*"}), QStringLiteral("0"));

    // stop gives the service's exit code, which must be 0.
    QCOMPARE(service.stop(), 0);
}

void TestLogsReportPage::exportWhileTheLogChanges_data()
{
    QTest::addColumn<QString>("change");

    QTest::newRow("records arrive") << "add";
    QTest::newRow("the oldest pruned") << "prune";
    QTest::newRow("log cleared") << "clear";
}

// Against orv-service: while the export runs, another program adds records (as a device
// plugged does), which with pruning by age set also removes the oldest ones (with the
// default order, the last ones the export reaches), or clears the log. The file holds
// exactly the records of an export taken while nothing changed, in the same order, but for
// those pruned before the export reached them; a clear fails the export, says so, and
// leaves that file as it was.
void TestLogsReportPage::exportWhileTheLogChanges()
{
    QFETCH(QString, change);

    m_service.reset(); // the service's path is orv-service's now
    QTemporaryDir data;
    QVERIFY(data.isValid());
    const QString db = data.filePath(QStringLiteral("service.db"));
    QVERIFY(seedDevicesAndLog(db));

    Program service(QStringLiteral(ORV_SERVICE_BIN), {QStringLiteral("--db"), db});
    QVERIFY(service.started());
    QVERIFY2(waitUntilServiceAnswers(service), qPrintable(service.output()));

    QTemporaryDir dir;
    ExportingPage page;
    // An export made while nothing changes gives the reference file: 1 header line + 2000 rows.
    const QByteArray unchanged = exportOnce(&page, dir.filePath(QStringLiteral("log.csv")));
    QCOMPARE(unchanged.count('\n'), 1 + 2000);
    // Set only now: the service prunes a log over its settings when it starts, too.
    if (change == QLatin1String("prune")) {
        // Pruning by days with a value of 30: of 2000 records an hour apart, about 30 × 24 = 720
        // are young enough to stay.
        QCOMPARE(servicectl(db, {"request", "PUT:SETTING:prune_type:3:2"}), QStringLiteral("OK"));
        QCOMPARE(servicectl(db, {"request", "PUT:SETTING:prune_value:3:30"}), QStringLiteral("OK"));
    }

    // Once the export has its first rows.
    bool changed = false;
    QTimer::singleShot(0, &page, [&] {
        QVERIFY(page.findChild<QProgressDialog *>());
        if (change == QLatin1String("clear")) {
            QCOMPARE(servicectl(db, {"request", "GET:CLEARLOG"}), QStringLiteral("OK"));
        } else {
            for (int i = 0; i < 3; ++i)
                QVERIFY(!servicectl(db, {"add-log", "1", "1"}).isEmpty());
        }
        changed = true;
    });
    ShownBox failed;
    auto answer = failed.answerWith(QString());
    LogCapture log;
    QTest::mouseClick(child<QPushButton>(&page, "exportLogsPushButton"), Qt::LeftButton);
    QVERIFY(changed);
    QVERIFY(answer->ran());

    const int now = servicectl(db, {"request", "GET:LOG:COUNT:*"}).toInt();
    // The clear fails the export, and the reference file, stored under the same name, is left byte
    // for byte as it was.
    if (change == QLatin1String("clear")) {
        QCOMPARE(now, 0);
        QCOMPARE(failed.text, QStringLiteral("Your logs could not be exported."));
        QCOMPARE(failed.why, QStringLiteral("The log was cleared during the export."));
        QVERIFY(log.contains(QStringLiteral("Error!")));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"log.csv"});
        QCOMPARE(contents(page.nextFileName), unchanged);
    } else if (change == QLatin1String("add")) {
        // There are now 2000 + 3 records, yet the file equals the reference, so records that
        // arrived after the export opened are not in it.
        QCOMPARE(now, 2003);
        QCOMPARE(failed.text, QStringLiteral("Your logs have been successfully exported."));
        QCOMPARE(contents(page.nextFileName), unchanged);
    } else {
        // The newest records remain, the three new ones among them; the first window was
        // read before the prune.
        QVERIFY2(now > 500 + 3 && now < 1000, qPrintable(QString::number(now)));
        QCOMPARE(failed.text, QStringLiteral("Your logs have been successfully exported."));
        // The three new records are among those kept but are not in the export, leaving kept = now
        // - 3 of the old ones. They are the newest, which come first in the default order, so the
        // file is the reference cut after 1 + kept lines.
        const int kept = now - 3;
        QByteArray expected = unchanged;
        int at = 0;
        // indexOf finds each line end in turn, so at stops just past the last kept line.
        for (int line = 0; line < 1 + kept; ++line)
            at = int(expected.indexOf('\n', at)) + 1;
        expected.truncate(at);
        QCOMPARE(contents(page.nextFileName), expected);
    }
    QCOMPARE(service.stop(), 0);
}

// Against orv-service: devices plugged while the export runs add their records through the
// service; the export goes on and holds exactly the records it began with.
void TestLogsReportPage::exportGoesOnWhileDevicesArePlugged()
{
    m_service.reset(); // the service's path is orv-service's now
    QTemporaryDir data;
    QVERIFY(data.isValid());
    const QString db = data.filePath(QStringLiteral("service.db"));
    QVERIFY(seedDevicesAndLog(db));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ORV_IOKIT_TIME_SCALE"), QStringLiteral("0.01"));
    Program service(QStringLiteral(ORV_SERVICE_BIN),
                    {QStringLiteral("--db"), db, QStringLiteral("--settings-console-path"),
                     data.filePath(QStringLiteral("console")), QStringLiteral("--notifier-path"),
                     data.filePath(QStringLiteral("notifier"))},
                    env);
    QVERIFY(service.started());
    QVERIFY2(waitUntilServiceAnswers(service), qPrintable(service.output()));

    QTemporaryDir dir;
    ExportingPage page;
    // The reference export, made before any device is plugged.
    const QByteArray quiet = exportOnce(&page, dir.filePath(QStringLiteral("quiet.csv")));
    QCOMPARE(quiet.count('\n'), 1 + 2000);

    // Once the export has its first rows: each stick adds a device and a "Connected" record.
    page.nextFileName = dir.filePath(QStringLiteral("log.csv"));
    bool plugged = false;
    QTimer::singleShot(0, &page, [&] {
        QVERIFY(page.findChild<QProgressDialog *>());
        for (int i = 0; i < 4; ++i) {
            // plug must print a tag beginning with "usb-" for each stick, and each of the four
            // sticks adds one record.
            const QString tag =
                servicectl(db, {"plug", "usb-stick", "serial=HELD-" + QString::number(i)});
            QVERIFY2(tag.startsWith(QLatin1String("usb-")), qPrintable(tag));
        }
        plugged = true;
    });
    ShownBox box;
    auto answer = box.answerWith(QStringLiteral("OK"));
    QTest::mouseClick(child<QPushButton>(&page, "exportLogsPushButton"), Qt::LeftButton);
    QVERIFY(plugged);

    QVERIFY2(answer->ran(), "the export failed");
    QCOMPARE(box.text, QStringLiteral("Your logs have been successfully exported."));
    QCOMPARE(contents(page.nextFileName), quiet);
    // 2000 + 4 = 2004 records are in the database afterwards, while the file still equals the
    // quiet export.
    QCOMPARE(servicectl(db, {"request", "GET:LOG:COUNT:*"}), QStringLiteral("2004"));
    QCOMPARE(service.stop(), 0);
}

ORV_SETTINGS_TEST_MAIN(TestLogsReportPage)
#include "tst_LogsReportPage.moc"
