// The log table's model against a scripted service: the ORDER text of every column and
// direction, what a sort sends and signals, the roles it answers, the unfiltered total, a
// view that follows a sort, and its own clear slot.
#include "LogCapture.h"
#include "LogServiceFake.h"
#include "LogsReportTableModel.h"
#include "ModalAnswer.h"
#include "SettingsTestMain.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableView>

namespace {

// Ten column titles passed to every model: their count gives columnCount 10, headers reads
// sections 3 and 9 from them, and section 10 lies one past the end.
const QStringList Titles = {"Timestamp", "Description",   "User Description", "Manufacturer (VID)",
                            "PID",       "Serial Number", "Users Logged",     "Action",
                            "File Name", "File Type"};

// A WHERE fragment used as the model's filter; it reappears verbatim after "WHERE:" in the count
// and window requests the service records.
const QString LastDay = QStringLiteral("dl.event_time >= '2026-03-03 05:06:07'");

} // namespace

class TestLogsReportTableModel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void construction();
    void orderTexts_data();
    void orderTexts();
    void sortRequestsAndSignals_data();
    void sortRequestsAndSignals();
    void columnWithoutOrderIsIgnored();
    void roles_data();
    void roles();
    void headers_data();
    void headers();
    void totalIgnoresTheFilter();
    void noService();
    void viewFollowsASort();
    void clearSlot_data();
    void clearSlot();

private:
    // Rebuilt and started for each test function, so recorded requests and scripted replies never
    // carry over from one test to the next; noService drops it to see the model with nothing to
    // talk to.
    std::unique_ptr<LogServiceFake> m_service;
};

void TestLogsReportTableModel::init()
{
    // A failed start fails init, and the test function body does not run against a service that
    // never came up.
    m_service = std::make_unique<LogServiceFake>();
    QVERIFY(m_service->start());
}

void TestLogsReportTableModel::cleanup()
{
    // Dropping the service here stops it before init builds the next one.
    m_service.reset();
}

void TestLogsReportTableModel::construction()
{
    // With 40 numbered lines and a filtered count of 7, the unfiltered model reports 40 rows and
    // the filtered one 7, so rowCount must come from the matching count request.
    m_service->setNumberedLog(40);
    m_service->setFilteredCount(7);
    LogsReportTableModel all(Titles, QString());
    QCOMPARE(all.rowCount(), 40);
    QCOMPARE(all.columnCount(), 10);
    LogsReportTableModel lastDay(Titles, LastDay);
    QCOMPARE(lastDay.rowCount(), 7);
    QCOMPARE(lastDay.whereText(), LastDay);
    QVERIFY(lastDay.orderText().isEmpty());
    // An order given at construction is kept as orderText but is not part of the count request,
    // which stays "*".
    LogsReportTableModel sorted(Titles, QString(), QStringLiteral("dl.user_name ASC"));
    QCOMPARE(sorted.orderText(), QStringLiteral("dl.user_name ASC"));
    // Three constructions send exactly these three requests in order: one count each, no window
    // and no order, so building a model reads no rows.
    QCOMPARE(m_service->logRequests(),
             (QStringList{"GET:LOG:COUNT:*", "GET:LOG:COUNT:WHERE:" + LastDay, "GET:LOG:COUNT:*"}));
}

void TestLogsReportTableModel::orderTexts_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("ascending");
    QTest::addColumn<QString>("descending");

    // orderText is static and pure; every column maps to one or more database fields, each
    // carrying the direction.
    QTest::newRow("0 Timestamp") << 0 << "dl.event_time ASC"
                                 << "dl.event_time DESC";
    QTest::newRow("1 Description")
        << 1 << "d.description ASC, dl.product_name ASC, dl.vendor_name ASC"
        << "d.description DESC, dl.product_name DESC, dl.vendor_name DESC";
    QTest::newRow("2 User Description") << 2 << "d.user_description ASC"
                                        << "d.user_description DESC";
    QTest::newRow("3 Manufacturer") << 3 << "dl.vendor_name ASC, dl.vendor_id ASC"
                                    << "dl.vendor_name DESC, dl.vendor_id DESC";
    QTest::newRow("4 PID") << 4 << "dl.product_name ASC, dl.product_id ASC"
                           << "dl.product_name DESC, dl.product_id DESC";
    QTest::newRow("5 Serial Number") << 5 << "dl.serial_number ASC"
                                     << "dl.serial_number DESC";
    QTest::newRow("6 Users Logged") << 6 << "dl.user_name ASC"
                                    << "dl.user_name DESC";
    QTest::newRow("7 Action") << 7 << "dl.event_type ASC"
                              << "dl.event_type DESC";
    QTest::newRow("8 File Name") << 8 << "dl.file_name ASC"
                                 << "dl.file_name DESC";
    // Column 9 has no field of its own and sorts exactly as column 8 does.
    QTest::newRow("9 File Type, as the file name") << 9 << "dl.file_name ASC"
                                                   << "dl.file_name DESC";
}

void TestLogsReportTableModel::orderTexts()
{
    QFETCH(int, column);
    QFETCH(QString, ascending);
    QFETCH(QString, descending);
    // Called on the class, so no model or service is involved.
    QCOMPARE(LogsReportTableModel::orderText(column, Qt::AscendingOrder), ascending);
    QCOMPARE(LogsReportTableModel::orderText(column, Qt::DescendingOrder), descending);
}

void TestLogsReportTableModel::sortRequestsAndSignals_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("windowPrefix");

    // The first window after a sort starts at row 0 and carries the filter, if any, before the
    // ORDER part that the test appends.
    QTest::newRow("all") << QString() << "GET:LOG:COUNT:*"
                         << "GET:LOG:FILTER:0:31:";
    QTest::newRow("last day") << LastDay << "GET:LOG:COUNT:WHERE:" + LastDay
                              << "GET:LOG:FILTER:0:31:WHERE:" + LastDay + ":";
}

void TestLogsReportTableModel::sortRequestsAndSignals()
{
    QFETCH(QString, where);
    QFETCH(QString, count);
    QFETCH(QString, windowPrefix);

    m_service->setNumberedLog(100);
    LogsReportTableModel model(Titles, where);
    // Reading a cell first gives the model a window to throw away, and clearing the requests
    // afterwards leaves only what the sort itself sends.
    QVERIFY(model.data(model.index(0, 0)).isValid());
    m_service->clearRequests();

    QStringList signalOrder;
    connect(&model, &QAbstractItemModel::layoutAboutToBeChanged, this, [&] {
        signalOrder << "aboutToChange";
        // Announced before anything changed: the old window still answers.
        QVERIFY(m_service->logRequests().isEmpty());
    });
    connect(&model, &QAbstractItemModel::layoutChanged, this, [&] { signalOrder << "changed"; });
    // Connected only to prove a sort never resets the model: the expected list holds just the two
    // layout signals.
    connect(&model, &QAbstractItemModel::modelReset, this, [&] { signalOrder << "reset"; });

    LogCapture log;
    // Sorting column 1 descending must emit layoutAboutToBeChanged then layoutChanged, send one
    // fresh count with the same filter and no window yet, and log each stage of building the order
    // text, including the intermediate text where only the first two fields carry DESC.
    model.sort(1, Qt::DescendingOrder);
    QCOMPARE(signalOrder, (QStringList{"aboutToChange", "changed"}));
    QCOMPARE(m_service->logRequests(), QStringList{count});
    QVERIFY(log.contains(QStringLiteral("Sort by column:  1")));
    QVERIFY(log.contains(
        QStringLiteral("Before replace:  \"d.description, dl.product_name, dl.vendor_name\"")));
    QVERIFY(log.contains(QStringLiteral(
        "After replace:  \"d.description DESC, dl.product_name DESC, dl.vendor_name\"")));
    QVERIFY(log.contains(QStringLiteral(
        "Sort by:  \"d.description DESC, dl.product_name DESC, dl.vendor_name DESC\"")));

    // The window is empty; the next cell asks for the new order.
    QCOMPARE(model.data(model.index(0, 5)).toString(), QStringLiteral("SER0"));
    // The window is fetched lazily by that cell read, and its request ends with the full
    // three-field order.
    QCOMPARE(m_service->logRequests().last(),
             windowPrefix + "ORDER:d.description DESC, dl.product_name DESC, dl.vendor_name DESC");
    // The model remembers the order of its last sort.
    QCOMPARE(model.orderText(),
             QStringLiteral("d.description DESC, dl.product_name DESC, dl.vendor_name DESC"));
}

void TestLogsReportTableModel::columnWithoutOrderIsIgnored()
{
    m_service->setNumberedLog(5);
    LogsReportTableModel model(Titles, QString());
    m_service->clearRequests();
    QSignalSpy about(&model, &QAbstractItemModel::layoutAboutToBeChanged);
    QSignalSpy changed(&model, &QAbstractItemModel::layoutChanged);
    // Column 10 is one past the last title and -1 is below the first; neither has an order text.
    model.sort(10, Qt::AscendingOrder);
    model.sort(-1, Qt::DescendingOrder);
    QCOMPARE(about.count(), 0);
    QCOMPARE(changed.count(), 0);
    // requests() rather than logRequests(): nothing at all reaches the service, and the order
    // stays unset.
    QVERIFY(m_service->requests().isEmpty());
    QVERIFY(model.orderText().isEmpty());
}

void TestLogsReportTableModel::roles_data()
{
    QTest::addColumn<int>("role");
    QTest::addColumn<bool>("answers");

    // Only display and tool tip answer, both with the cell's text; every other role gives an
    // invalid QVariant.
    QTest::newRow("display") << int(Qt::DisplayRole) << true;
    QTest::newRow("tool tip: the cell's own text") << int(Qt::ToolTipRole) << true;
    QTest::newRow("edit") << int(Qt::EditRole) << false;
    QTest::newRow("decoration") << int(Qt::DecorationRole) << false;
    QTest::newRow("alignment") << int(Qt::TextAlignmentRole) << false;
}

void TestLogsReportTableModel::roles()
{
    QFETCH(int, role);
    QFETCH(bool, answers);

    // One line whose description is "Office stick", which is the text shown in column 1.
    m_service->setLog({LogLine::numbered(0).description("Office stick").text()});
    LogsReportTableModel model(Titles, QString());
    const QVariant value = model.data(model.index(0, 1), role);
    QCOMPARE(value.isValid(), answers);
    if (answers)
        QCOMPARE(value.toString(), QStringLiteral("Office stick"));
    // An invalid index answers nothing, whatever the role.
    QVERIFY(!model.data(QModelIndex(), role).isValid());
    // Cells can be selected but not edited, and never have children.
    QCOMPARE(model.flags(model.index(0, 1)),
             Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren);
}

void TestLogsReportTableModel::headers_data()
{
    QTest::addColumn<int>("section");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<int>("role");
    QTest::addColumn<QVariant>("value");

    // Only horizontal display headers answer, with the title at that section; an out-of-range
    // section, a tool tip or a vertical header gives an invalid QVariant.
    QTest::newRow("title") << 3 << int(Qt::Horizontal) << int(Qt::DisplayRole)
                           << QVariant(QStringLiteral("Manufacturer (VID)"));
    QTest::newRow("last title") << 9 << int(Qt::Horizontal) << int(Qt::DisplayRole)
                                << QVariant(QStringLiteral("File Type"));
    QTest::newRow("no such section")
        << 10 << int(Qt::Horizontal) << int(Qt::DisplayRole) << QVariant();
    QTest::newRow("tool tip") << 3 << int(Qt::Horizontal) << int(Qt::ToolTipRole) << QVariant();
    QTest::newRow("vertical") << 3 << int(Qt::Vertical) << int(Qt::DisplayRole) << QVariant();
}

void TestLogsReportTableModel::headers()
{
    QFETCH(int, section);
    QFETCH(int, orientation);
    QFETCH(int, role);
    QFETCH(QVariant, value);

    LogsReportTableModel model(Titles, QString());
    QCOMPARE(model.headerData(section, Qt::Orientation(orientation), role), value);
}

void TestLogsReportTableModel::totalIgnoresTheFilter()
{
    m_service->setNumberedLog(250);
    m_service->setFilteredCount(3);
    LogsReportTableModel model(Titles, LastDay);
    QCOMPARE(model.rowCount(), 3);
    m_service->clearRequests();
    // totalLogCount sends its own unfiltered count each call: 250 here against the 3 rows the
    // LastDay filter gives.
    QCOMPARE(model.totalLogCount(), 250);
    QCOMPARE(m_service->logRequests(), QStringList{"GET:LOG:COUNT:*"});
    // Asking for the total leaves the filtered row count alone.
    QCOMPARE(model.rowCount(), 3);
}

void TestLogsReportTableModel::noService()
{
    // With no service running, both counts come back as 0 rather than failing.
    m_service.reset();
    LogsReportTableModel model(Titles, QString());
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.totalLogCount(), 0);
}

void TestLogsReportTableModel::viewFollowsASort()
{
    // A sort recounts, and the log may have changed: a view must show the new number of rows
    // and the rows of the new order.
    m_service->setNumberedLog(50);
    LogsReportTableModel model(Titles, QString());
    QTableView view;
    // Sorting must be enabled so that changing the header's sort indicator calls the model's sort.
    view.setSortingEnabled(true);
    view.setModel(&model);
    view.resize(600, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Row 45 exists among 50 rows but not among the 20 that follow the sort, so a kept selection
    // would point past the end.
    view.selectRow(45);
    QCOMPARE(view.verticalHeader()->count(), 50);

    QStringList shorter;
    for (int i = 0; i < 20; ++i)
        shorter << LogLine::numbered(100 + i).text();
    m_service->setLog(shorter);
    m_service->clearRequests();
    // Through the view, this is sort(5, Qt::AscendingOrder) on the model.
    view.horizontalHeader()->setSortIndicator(5, Qt::AscendingOrder);
    QCOMPARE(model.rowCount(), 20);
    QCOMPARE(view.verticalHeader()->count(), 20);
    QVERIFY(view.selectionModel()->selectedRows().isEmpty()); // row 45 has gone
    // The next paint asks for the first window of the new order.
    QTRY_COMPARE(m_service->logRequests().size(), 2);
    QCOMPARE(m_service->logRequests().value(1),
             QStringLiteral("GET:LOG:FILTER:0:20:ORDER:dl.serial_number ASC"));
    // Row 19 is the last of the 20 rows.
    QCOMPARE(view.model()->index(19, 5).data().toString(), QStringLiteral("SER119"));
}

void TestLogsReportTableModel::clearSlot_data()
{
    QTest::addColumn<QString>("answer"); // the question's button, or "Escape"
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("cleared");
    QTest::addColumn<bool>("reported");

    // Only "&Yes" sends the clear request; a report follows only when the reply is "OK", so an
    // error text or an empty reply clears without a report.
    QTest::newRow("yes") << "&Yes"
                         << "OK" << true << true;
    QTest::newRow("no") << "&No"
                        << "OK" << false << false;
    QTest::newRow("escape") << "Escape"
                            << "OK" << false << false;
    QTest::newRow("refused") << "&Yes"
                             << "ERROR storage failure" << true << false;
    QTest::newRow("no answer") << "&Yes"
                               << "" << true << false;
}

void TestLogsReportTableModel::clearSlot()
{
    QFETCH(QString, answer);
    QFETCH(QString, reply);
    QFETCH(bool, cleared);
    QFETCH(bool, reported);

    m_service->setNumberedLog(10);
    // The text the service answers the clear request with.
    m_service->setClearReply(reply.toStdString());
    LogsReportTableModel model(Titles, QString());
    // A window is read before clearing so the test can check afterwards that it survives.
    QCOMPARE(model.data(model.index(0, 5)).toString(), QStringLiteral("SER0"));
    m_service->clearRequests();
    // dataChanged is expected once, only when the success report is shown.
    QSignalSpy dataChanged(&model, &QAbstractItemModel::dataChanged);

    QString questionTitle;
    QString questionText;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QString reportTitle;
    QString reportText;
    std::unique_ptr<ModalAnswer> report;
    // Handles the next message box: records its title, text and default button, checks it has no
    // parent, and prepares the "&OK" click for a report box before answering, because a report can
    // open only after the question is answered.
    auto question = ModalAnswer::next<QMessageBox>([&](QMessageBox *box) {
        questionTitle = box->windowTitle();
        questionText = box->text();
        defaultButton = box->standardButton(box->defaultButton());
        QVERIFY(box->parentWidget() == nullptr);
        report = ModalAnswer::clickButton(QStringLiteral("&OK"), &reportTitle, &reportText);
        // Escape closes the box without any of its buttons being clicked.
        if (answer == QLatin1String("Escape")) {
            QTest::keyClick(box, Qt::Key_Escape);
            return;
        }
        // Button texts keep their mnemonic ampersand, so the data uses "&Yes" and "&No".
        for (QAbstractButton *button : box->buttons())
            if (button->text() == answer)
                button->click();
    });
    LogCapture log;
    model.deleteAllLogs();
    QVERIFY(question->ran());
    QCOMPARE(questionTitle, QStringLiteral("Confirm clear log"));
    QCOMPARE(questionText, QStringLiteral("Are you sure you want to clear the log?"));
    // No is the default, so pressing Enter alone does not clear the log.
    QCOMPARE(defaultButton, QMessageBox::No);
    // The clear request depends only on the answer, not on the reply.
    QCOMPARE(m_service->requests(), cleared ? QStringList{"GET:CLEARLOG"} : QStringList());
    QCOMPARE(log.contains(QStringLiteral("Clear the log!")), cleared);
    QCOMPARE(log.contains(QStringLiteral("Do not clear the log!")), !cleared);
    // Whether the report box appeared depends on the reply, even when the question was answered
    // yes.
    QCOMPARE(report->ran(), reported);
    QCOMPARE(dataChanged.count(), reported ? 1 : 0);
    if (reported) {
        QCOMPARE(reportTitle, QStringLiteral("Status"));
        QCOMPARE(reportText, QStringLiteral("The Log File was successfully cleared."));
        // The model keeps its count and window.
        QCOMPARE(model.rowCount(), 10);
        QCOMPARE(model.data(model.index(0, 5)).toString(), QStringLiteral("SER0"));
    }
}

ORV_SETTINGS_TEST_MAIN(TestLogsReportTableModel)
#include "tst_LogsReportTableModel.moc"
