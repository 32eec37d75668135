// The Devices page against a scripted service on the service's path: the table, the status
// bubbles and their order, the rights it emits, the context menu with delete, description
// and explore, reloads inside its modal loops, the header state; and once against
// orv-service itself.
#include "DevicesPage.h"
#include "LogCapture.h"
#include "ModalAnswer.h"
#include "Program.h"
#include "RightsWizardDialog.h"
#include "ServiceClient.h"
#include "SettingsTestMain.h"
#include "TestPeer.h"
#include "UserDescriptionCustomEditor.h"
#include "UserDescriptionDelegate.h"
#include "WidgetTestUtil.h"

#include <QDesktopServices>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMovie>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include <ctime>
#include <memory>
#include <mutex>

namespace {

// One line of the "GET:LISTALL" reply, built field by field.
class Dev
{
public:
    // Starts with 23 fields, all empty except for these defaults: the id, a fallback text, vendor
    // and product ids written in decimal, a serial built from the id, vendor and product names,
    // right 1, type 1 and connected 1. A plain Dev(n) is therefore a connected, allowed storage
    // device whose serial cell reads SER followed by n.
    explicit Dev(int id)
    {
        m_fields.fill(QString(), 23);
        m_fields[0] = QString::number(id);
        m_fields[7] = QStringLiteral("Fallback %1").arg(id);
        m_fields[9] = QString::number(0x0781);
        m_fields[10] = QString::number(0x5567);
        m_fields[11] = QStringLiteral("SER%1").arg(id);
        m_fields[12] = QStringLiteral("SanDisk");
        m_fields[13] = QStringLiteral("Cruzer");
        m_fields[14] = QStringLiteral("1");
        m_fields[16] = QStringLiteral("1");
        m_fields[17] = QStringLiteral("1");
    }
    // Overwrites one field by index and returns this same object, so setters chain into one
    // expression.
    Dev &set(int column, const QString &value)
    {
        m_fields[column] = value;
        return *this;
    }
    Dev &description(const QString &text) { return set(8, text); }
    Dev &fallback(const QString &text) { return set(7, text); }
    // Ids are written in decimal here; the page shows them as hex, so 0x0781 written as decimal
    // shows as 0781.
    Dev &vendor(const QString &name, int id) { return set(12, name).set(9, QString::number(id)); }
    Dev &product(const QString &name, int id) { return set(13, name).set(10, QString::number(id)); }
    Dev &serial(const QString &text) { return set(11, text); }
    Dev &right(int value) { return set(14, QString::number(value)); }
    Dev &userDescription(const QString &text) { return set(15, text); }
    Dev &type(int value) { return set(16, QString::number(value)); }
    Dev &connected(bool on) { return set(17, on ? QStringLiteral("1") : QStringLiteral("0")); }
    Dev &capacity(quint64 bytes) { return set(18, QString::number(bytes)); }
    Dev &mountPath(const QString &path) { return set(19, path); }
    Dev &lastConnected(const QString &utc) { return set(22, utc); }
    // The fields joined by tabs make up one line of the list reply.
    QString line() const { return m_fields.join(QLatin1Char('\t')); }

private:
    QStringList m_fields;
};

// Gives one device per line, joined with newlines and with no newline after the last. An empty
// list gives an empty reply.
std::string listReply(const QList<Dev> &devices)
{
    QStringList lines;
    for (const Dev &device : devices)
        lines << device.line();
    return lines.join(QLatin1Char('\n')).toStdString();
}

// The service's part for the page: the device list, the header setting, deletes and
// descriptions. Answers from the peer's threads.
class ServiceStub
{
public:
    // Listens on the socket path the client uses for "service", so a page reaches the stub just as
    // it would reach the service. The handler captures the shared state by value, which keeps
    // State alive for as long as the handler exists. It locks the mutex because the peer's threads
    // read list and header while the test thread changes them.
    ServiceStub() : m_peer(ServiceClient::socketPath("service").toStdString())
    {
        auto state = m_state;
        m_peer.setHandler([state](const std::string &request) {
            std::lock_guard<std::mutex> lock(state->mutex);
            if (request == "GET:LISTALL")
                return TestPeer::Reply::text(state->list);
            // With no stored header, the request is answered by closing, so the page finds no
            // saved state.
            if (request == "GET:SETTING:devices.header")
                return state->header.empty() ? TestPeer::Reply::closeAtOnce()
                                             : TestPeer::Reply::text(state->header);
            // Whatever follows this prefix is stored as it stands, so the next GET returns exactly
            // the text the page last put.
            const std::string put = "PUT:SETTING:devices.header:";
            if (request.compare(0, put.size(), put) == 0) {
                state->header = request.substr(put.size());
                return TestPeer::Reply::text("OK");
            }
            // Deletes and descriptions are acknowledged but change nothing here. A test that needs
            // a reload to show a delete changes the list itself.
            if (request.rfind("PUT:DELETE:", 0) == 0 || request.rfind("PUT:DESCRIPTION:", 0) == 0)
                return TestPeer::Reply::text("OK");
            // Any other request is closed without an answer.
            return TestPeer::Reply::closeAtOnce();
        });
    }
    bool start() { return m_peer.start(); }
    // Only the next GET:LISTALL sees the new list; the page reads it only when it reloads.
    void setList(const QList<Dev> &devices)
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->list = listReply(devices);
    }
    // Stores the reply text verbatim, for lines that were not built with Dev.
    void setRawList(const QString &reply)
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->list = reply.toStdString();
    }
    void setHeader(const std::string &stored)
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->header = stored;
    }
    // Returns every request the peer recorded, oldest first, including the header requests.
    QStringList requests() const
    {
        QStringList texts;
        for (const std::string &request : m_peer.requestTexts())
            texts << QString::fromStdString(request);
        return texts;
    }
    // The requests but the header state, which every show and hide brings.
    QStringList pageRequests() const
    {
        QStringList texts;
        for (const QString &request : requests())
            if (!request.contains(QLatin1String(":devices.header")))
                texts << request;
        return texts;
    }
    void clearRequests() { m_peer.clearRequests(); }

private:
    // list and header are read and written only while holding mutex.
    struct State
    {
        std::mutex mutex;
        std::string list;
        std::string header;
    };
    // Declared before m_peer, so it already exists when the constructor hands the handler its
    // copy. The peer, declared last, is destroyed first.
    std::shared_ptr<State> m_state = std::make_shared<State>();
    TestPeer m_peer;
};

// Looks the table up by its object name in the page's form.
QTableWidget *tableOf(DevicesPage *page)
{
    return page->findChild<QTableWidget *>(QStringLiteral("devicesTableWidget"));
}

// Rows are found by the device id stored under Qt::UserRole in column 0, because sorting moves
// rows around. Returns -1 when no row holds that id, which lets tests check that a device is gone.
int rowOf(QTableWidget *table, int id)
{
    for (int row = 0; row < table->rowCount(); ++row)
        if (table->item(row, 0)->data(Qt::UserRole).toInt() == id)
            return row;
    return -1;
}

QList<int> idsInRowOrder(QTableWidget *table)
{
    QList<int> ids;
    for (int row = 0; row < table->rowCount(); ++row)
        ids << table->item(row, 0)->data(Qt::UserRole).toInt();
    return ids;
}

// Returns a point in the viewport's coordinates, which is what the mouse helpers take for the
// table's viewport.
QPoint cellCenter(QTableWidget *table, int row, int column)
{
    return table->visualRect(table->model()->index(row, column)).center();
}

// A pixmap holds its pixels premultiplied, and how the way back rounds depends on the
// processor, so both sides are compared premultiplied.
bool sameIcon(const QIcon &icon, const QString &path)
{
    const QImage expected = QImage(path).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return !icon.isNull() &&
           icon.pixmap(expected.size()).toImage().convertToFormat(
               QImage::Format_ARGB32_Premultiplied) == expected;
}

// Finds the button by object name and clicks it, so the button's own signals fire as they would
// for a user.
void clickRadio(RightsWizardDialog *wizard, const char *name)
{
    wizard->findChild<QRadioButton *>(QLatin1String(name))->click();
}

void clickSave(RightsWizardDialog *wizard)
{
    wizard->findChild<QPushButton *>(QStringLiteral("okPushButton"))->click();
}

// Makes the matching entry active and presses Return, which triggers it as a user would. With no
// match, the menu is closed so its loop still ends and the test does not hang.
void chooseMenuEntry(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions())
        if (action->text() == text) {
            menu->setActiveAction(action);
            QTest::keyClick(menu, Qt::Key_Return);
            return;
        }
    menu->close();
}

QStringList menuEntries(QMenu *menu)
{
    QStringList texts;
    for (QAction *action : menu->actions())
        texts << action->text();
    return texts;
}

// A right-button press on the row (which selects it), then the context-menu event, as the
// platform delivers them to the table's viewport. Returns when the menu's loop has ended.
void openContextMenu(QTableWidget *table, int row)
{
    const QPoint at = cellCenter(table, row, 2);
    QTest::mousePress(table->viewport(), Qt::RightButton, {}, at);
    QTest::mouseRelease(table->viewport(), Qt::RightButton, {}, at);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, table->viewport()->mapToGlobal(at));
    QApplication::sendEvent(table->viewport(), &event);
}

// As the platform delivers a double click: a click, then a press that is a double click.
void doubleClick(QWidget *widget, QPoint at)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, at);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, at);
}

// Sets TZ while the object lives and calls tzset so that the C library's local time follows it.
// The destructor puts back the earlier value, or unsets TZ when it had none, and then calls tzset
// again.
class TimeZone
{
public:
    explicit TimeZone(const QByteArray &tz)
        : m_old(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", tz);
        tzset();
    }
    ~TimeZone()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray m_old;
    // Tells an unset TZ apart from one that was set to an empty value, because the two are
    // restored differently.
    bool m_had;
};

} // namespace

class TestDevicesPage : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void form();
    void cells_data();
    void cells();
    void lastConnectedInLocalTime_data();
    void lastConnectedInLocalTime();
    void status_data();
    void status();
    void sortOrderAndCounters();
    void typeNames();
    void noServiceNoRows();
    void wizardFromTheStatusCell();
    void recordsFoundByIdNotPosition();
    void allowAllAndBlockAll();
    void cursorOverTheStatusCell();
    void contextMenuEntries_data();
    void contextMenuEntries();
    void contextMenuWithoutSelection();
    void selectRightFromTheMenu();
    void deleteFromTheMenu();
    void editDescription_data();
    void editDescription();
    void editDescriptionFromTheMenu();
    void closedWithAnOpenEditor();
    void exploreDevice();
    void reloadInsideTheWizard();
    void reloadInsideTheContextMenu();
    void headerStateKept();
    void columnsFitWhatTheyHold();
    void againstTheService();

private:
    // Replaced in init for every test. Tests that need no stub reset it early, which frees the
    // service's path for nothing or for the real service.
    std::unique_ptr<ServiceStub> m_service;
};

void TestDevicesPage::init()
{
    m_service = std::make_unique<ServiceStub>();
    QVERIFY(m_service->start());
}

// The language goes back to English because typeNames switches to German, and the other tests
// compare English texts.
void TestDevicesPage::cleanup()
{
    m_service.reset();
    gApplication->setLanguage(QStringLiteral("en"));
}

// Checks the page's fixed setup: nine columns, with a status column first that is titled only by
// an icon; single selection of whole rows; sorting turned on; editing opened by a double click or
// the edit key; and the custom delegate on the User Description column only.
void TestDevicesPage::form()
{
    DevicesPage page;
    QCOMPARE(page.objectName(), QStringLiteral("DevicesPage"));
    QCOMPARE(page.size(), QSize(546, 462));
    QCOMPARE(page.windowTitle(), QStringLiteral("Form"));

    QTableWidget *table = tableOf(&page);
    QCOMPARE(table->columnCount(), 9);
    const QStringList headers = {QString(),     "User Description", "Description",
                                 "Device Type", "Last Connected",   "VID",
                                 "PID",         "Serial Number",    "Capacity"};
    for (int column = 0; column < 9; ++column)
        QCOMPARE(table->horizontalHeaderItem(column)->text(), headers.at(column));
    QVERIFY(sameIcon(table->horizontalHeaderItem(0)->icon(), QStringLiteral(":/wand")));
    QVERIFY(table->hasMouseTracking());
    QCOMPARE(table->focusPolicy(), Qt::NoFocus);
    QCOMPARE(table->editTriggers(),
             QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    QVERIFY(table->alternatingRowColors());
    QCOMPARE(table->selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(table->selectionBehavior(), QAbstractItemView::SelectRows);
    QVERIFY(!table->showGrid());
    QVERIFY(table->isSortingEnabled());
    QVERIFY(table->verticalHeader()->isHidden());
    QHeaderView *header = table->horizontalHeader();
    // The form asks for 100; the status column's 30 pixels need a lower minimum.
    QCOMPARE(header->minimumSectionSize(), 30);
    QVERIFY(!header->highlightSections());
    QVERIFY(header->isSortIndicatorShown());
    QVERIFY(header->stretchLastSection());
    // The status column: 30 pixels and fixed; the others start at 100.
    QCOMPARE(header->sectionSize(0), 30);
    QCOMPARE(header->sectionResizeMode(0), QHeaderView::Fixed);
    QCOMPARE(header->defaultSectionSize(), 100);
    QVERIFY(qobject_cast<UserDescriptionDelegate *>(table->itemDelegateForColumn(1)));
    QVERIFY(!qobject_cast<UserDescriptionDelegate *>(table->itemDelegateForColumn(2)));

    // Neither bulk button is an auto-default button.
    for (const char *name : {"allowAllPushButton", "blockAllPushButton"})
        QVERIFY(!page.findChild<QPushButton *>(QLatin1String(name))->autoDefault());
    QCOMPARE(page.findChild<QPushButton *>("allowAllPushButton")->text(),
             QStringLiteral("Allow All"));
    QCOMPARE(page.findChild<QPushButton *>("blockAllPushButton")->text(),
             QStringLiteral("Block All"));
    QCOMPARE(page.findChild<QPushButton *>("refreshPushButton")->text(), QStringLiteral("Refresh"));

    // The animated tip: our own animation, running while the page is shown.
    auto *tip = page.findChild<QLabel *>(QStringLiteral("animatedTipLabel"));
    QCOMPARE(tip->minimumSize(), QSize(288, 52));
    QCOMPARE(tip->maximumSize(), QSize(288, 52));
    QVERIFY(tip->movie());
    QVERIFY(tip->movie()->isValid());
    QVERIFY(tip->movie()->frameCount() > 1);

    // Showing the page emits widgetShown once, carrying the title the page gives for itself, and
    // starts the tip's animation.
    QSignalSpy shown(&page, &DevicesPage::widgetShown);
    page.show();
    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown.first().first().toString(), QStringLiteral("Edit Device Rights"));
    QCOMPARE(tip->movie()->state(), QMovie::Running);
}

// The expected texts for columns 1 to 8 are: user description, description, device type, last
// connected, vendor, product, serial and capacity. Last connected is empty because field 22 is
// unset. Capacity is in units of 2^30 bytes with two decimals, rounded: 1 byte gives 0.00, 2^30 -
// 1 gives 1.00, half of 2^30 gives 0.50, and 0 gives N\A. Unlike the log display, the description
// needs both the vendor and the product name before it stops using the fallback.
void TestDevicesPage::cells_data()
{
    QTest::addColumn<QString>("line");
    // Columns 1 to 8.
    QTest::addColumn<QStringList>("cells");

    // 1073741824 is 2^30, the unit of the capacity column.
    const quint64 gib = 1073741824;
    QTest::newRow("described") << Dev(1)
                                      .description("Office stick")
                                      .userDescription("Mine")
                                      .vendor("Kingston", 0x0951)
                                      .product("DataTraveler", 0x1666)
                                      .serial("0019E06B0A")
                                      .capacity(8 * gib)
                                      .line()
                               << QStringList{
                                      "Mine",       "Office stick",    "USB Storage Device",
                                      "",           "Kingston (0951)", "DataTraveler (1666)",
                                      "0019E06B0A", "8.00 GB"};
    QTest::newRow("no description: vendor and product")
        << Dev(2).capacity(gib).line()
        << QStringList{"",     "SanDisk Cruzer", "USB Storage Device",
                       "",     "SanDisk (0781)", "Cruzer (5567)",
                       "SER2", "1.00 GB"};
    // With a vendor name but no product name, the description uses the fallback, and the product
    // column shows its id alone.
    QTest::newRow("only a vendor name: fallback")
        << Dev(3).product("", 0x5567).fallback("Generic drive").capacity(1).line()
        << QStringList{"",     "Generic drive", "USB Storage Device", "", "SanDisk (0781)", "5567",
                       "SER3", "0.00 GB"};
    // With no vendor name and vendor id 0, the vendor column shows "0000", and the description
    // again takes the fallback.
    QTest::newRow("only a product name: fallback")
        << Dev(4).vendor("", 0).fallback("Generic drive").capacity(gib - 1).line()
        << QStringList{"",     "Generic drive", "USB Storage Device", "", "0000", "Cruzer (5567)",
                       "SER4", "1.00 GB"};
    // Type code 8 names a bus device. A capacity of 0 shows N\A rather than 0.00 GB.
    QTest::newRow("no capacity") << Dev(5).type(8).capacity(0).line()
                                 << QStringList{"",
                                                "SanDisk Cruzer",
                                                "Firewire Bus",
                                                "",
                                                "SanDisk (0781)",
                                                "Cruzer (5567)",
                                                "SER5",
                                                "N\\A"};
    // Type 16 is a printer; an empty serial leaves an empty cell.
    QTest::newRow("printer, half a gigabyte")
        << Dev(6).type(16).capacity(gib / 2).serial("").line()
        << QStringList{"", "SanDisk Cruzer", "Local Printer", "", "SanDisk (0781)", "Cruzer (5567)",
                       "", "0.50 GB"};
}

// Every cell in columns 1 to 8 shows the same text as its tooltip. Only the User Description cell
// can be edited.
void TestDevicesPage::cells()
{
    QFETCH(QString, line);
    QFETCH(QStringList, cells);

    m_service->setRawList(line);
    DevicesPage page;
    QTableWidget *table = tableOf(&page);
    QCOMPARE(table->rowCount(), 1);
    for (int column = 1; column <= 8; ++column) {
        QTableWidgetItem *item = table->item(0, column);
        QCOMPARE(item->text(), cells.at(column - 1));
        QCOMPARE(item->toolTip(), cells.at(column - 1));
        // The User Description cell is editable, the others are fixed.
        const Qt::ItemFlags fixed = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
        if (column == 1)
            QVERIFY(item->flags() & Qt::ItemIsEditable);
        else
            QCOMPARE(item->flags(), fixed);
    }
    QCOMPARE(table->item(0, 0)->text(), QString());
    // Column 1 holds the same device id under Qt::UserRole as column 0.
    QCOMPARE(table->item(0, 1)->data(Qt::UserRole), table->item(0, 0)->data(Qt::UserRole));
}

// The stored time is UTC and is shown in local time. Midnight in a zone one hour east shows as
// 01:00, 23:30 on a year's last day becomes 00:30 in the next year, and five hours west moves
// 03:04:05 back to 22:04:05 of the day before. A text that is empty, or is not a full date and
// time with valid fields (month 13, hour 24, no time, a year with a letter), leaves the cell
// empty.
void TestDevicesPage::lastConnectedInLocalTime_data()
{
    QTest::addColumn<QByteArray>("tz");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");

    // POSIX zone names count west as positive: "XXX-1" is one hour east of UTC.
    QTest::newRow("midnight, one hour east") << QByteArray("XXX-1") << "2012-03-04 00:00:00"
                                             << "2012-03-04 01:00:00";
    QTest::newRow("into the next year") << QByteArray("XXX-1") << "2011-12-31 23:30:00"
                                        << "2012-01-01 00:30:00";
    QTest::newRow("west of UTC") << QByteArray("XXX+5") << "2012-03-04 03:04:05"
                                 << "2012-03-03 22:04:05";
    QTest::newRow("UTC") << QByteArray("UTC0") << "2012-03-04 15:06:07"
                         << "2012-03-04 15:06:07";
    // 02:30 does not exist as local time on that night; as UTC it is 04:30 summer time.
    QTest::newRow("local spring-forward gap")
        << QByteArray("CET-1CEST,M3.5.0,M10.5.0/3") << "2012-03-25 02:30:00"
        << "2012-03-25 04:30:00";
    // Empty, like every unusable text below.
    QTest::newRow("empty") << QByteArray("XXX-1") << ""
                           << "";
    QTest::newRow("malformed") << QByteArray("XXX-1") << "yesterday"
                               << "";
    QTest::newRow("no such month") << QByteArray("XXX-1") << "2012-13-04 00:00:00"
                                   << "";
    QTest::newRow("no time") << QByteArray("XXX-1") << "2012-03-04"
                             << "";
    QTest::newRow("not a year") << QByteArray("XXX-1") << "x012-03-04 00:00:00"
                                << "";
    QTest::newRow("hour 24") << QByteArray("XXX-1") << "2012-03-04 24:00:00"
                             << "";
}

// The page fills its table while it is being built, so the zone is set before the page is created.
void TestDevicesPage::lastConnectedInLocalTime()
{
    QFETCH(QByteArray, tz);
    QFETCH(QString, stored);
    QFETCH(QString, shown);

    // The zone stays set until the end of the test, including while the page is destroyed.
    TimeZone zone(tz);
    m_service->setList({Dev(1).lastConnected(stored)});
    DevicesPage page;
    QCOMPARE(tableOf(&page)->item(0, 4)->text(), shown);
}

// Right 0 means denied, 1 allowed and 10 read-only. The sort key stored under Qt::UserRole + 1
// orders these as denied 0, read-only 1, allowed 2 and not connected 100. A device that is not
// connected is grey whatever its right. Any other right, such as 500, gets no icon, no tooltip and
// key 0, so it sorts with the denied ones.
void TestDevicesPage::status_data()
{
    QTest::addColumn<bool>("connected");
    QTest::addColumn<int>("right");
    QTest::addColumn<QString>("icon"); // empty: none
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<int>("sortKey");

    const QString images = QStringLiteral(":/resources/images/");
    QTest::newRow("connected, denied") << true << 0 << images + "device_red.png"
                                       << "The device is not authorized" << 0;
    QTest::newRow("connected, allowed") << true << 1 << images + "device_green.png"
                                        << "The device is authorized" << 2;
    QTest::newRow("connected, read-only") << true << 10 << images + "device_yellow.png"
                                          << "The device has read only access" << 1;
    // Right 500 matches none of the three known rights.
    QTest::newRow("connected, right 500") << true << 500 << ""
                                          << "" << 0;
    QTest::newRow("not connected, allowed") << false << 1 << images + "device_grey.png"
                                            << "The device is not connected" << 100;
    QTest::newRow("not connected, denied") << false << 0 << images + "device_grey.png"
                                           << "The device is not connected" << 100;
}

// The status cell carries the device id (4 here) under Qt::UserRole, next to the sort key under
// Qt::UserRole + 1.
void TestDevicesPage::status()
{
    QFETCH(bool, connected);
    QFETCH(int, right);
    QFETCH(QString, icon);
    QFETCH(QString, toolTip);
    QFETCH(int, sortKey);

    m_service->setList({Dev(4).connected(connected).right(right)});
    DevicesPage page;
    QTableWidgetItem *status = tableOf(&page)->item(0, 0);
    if (icon.isEmpty())
        QVERIFY(status->icon().isNull());
    else
        QVERIFY(sameIcon(status->icon(), icon));
    QCOMPARE(status->toolTip(), toolTip);
    // The sort key is an int stored as item data, not the cell's text, which is empty in column 0.
    QCOMPARE(status->data(Qt::UserRole + 1).toInt(), sortKey);
    QCOMPARE(status->data(Qt::UserRole).toInt(), 4);
}

// The sort keys are: devices 3 and 5 have 0, device 4 has 1, device 1 has 2, and devices 2 and 6
// have 100. Rows with equal keys keep their list order, whether sorted ascending or descending.
void TestDevicesPage::sortOrderAndCounters()
{
    m_service->setList({Dev(1).right(1), Dev(2).connected(false).right(1), Dev(3).right(0),
                        Dev(4).right(10), Dev(5).right(500), Dev(6).connected(false).right(0)});
    DevicesPage page;
    QTableWidget *table = tableOf(&page);
    // Denied and other rights first, then read-only, allowed, and the absent devices last.
    table->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
    QCOMPARE(idsInRowOrder(table), (QList<int>{3, 5, 4, 1, 2, 6}));
    // A reload sorts by the header's column and order again.
    page.refreshDevicesList();
    QCOMPARE(idsInRowOrder(table), (QList<int>{3, 5, 4, 1, 2, 6}));
    table->horizontalHeader()->setSortIndicator(0, Qt::DescendingOrder);
    QCOMPARE(idsInRowOrder(table), (QList<int>{2, 6, 1, 4, 3, 5}));
    // Other columns sort by their text.
    table->horizontalHeader()->setSortIndicator(7, Qt::DescendingOrder);
    // Column 7 holds the serials SER1 to SER6, so sorting by text in descending order reverses the
    // ids.
    QCOMPARE(idsInRowOrder(table), (QList<int>{6, 5, 4, 3, 2, 1}));

    // Allowed: every device with right 1, connected or not; blocked: all others.
    QCOMPARE(page.allowedDevicesCount(), 2);
    // The read-only device 4 and device 5, with right 500, count as blocked together with the
    // denied ones.
    QCOMPARE(page.blockedDevicesCount(), 4);
}

// Type codes 0 to 29 each map to a name. Code 0 shows "Unknown", while codes 26, 27 and 29, and
// any code past the list such as 1000, show "Unknown Device". Device ids are the code plus one, so
// the id found by rowOf gives each code's row.
void TestDevicesPage::typeNames()
{
    const QStringList english = {"Unknown",
                                 "USB Storage Device",
                                 "Digital Camera",
                                 "Smartphone (USB Sync)",
                                 "Smartphone (Windows CE)",
                                 "Smartphone (Nokia N73)",
                                 "Internal Card Reader",
                                 "PCMCIA Device",
                                 "Firewire Bus",
                                 "ZIP Drive",
                                 "Internal CD or DVD RW",
                                 "Internal Floppy Drive",
                                 "Memory Technology Driver Card Reader Device",
                                 "SCSI Adapter Card Reader Device",
                                 "Windows Portable Device",
                                 "Mobile Phone (Sony Ericsson, etc.)",
                                 "Local Printer",
                                 "Bluetooth",
                                 "WiFi",
                                 "BlackBerry",
                                 "Webcam",
                                 "Serial Port",
                                 "iPhone",
                                 "iPad",
                                 "iPod",
                                 "Serial ATA Controller",
                                 "Unknown Device",
                                 "Unknown Device",
                                 "Thunderbolt",
                                 "Unknown Device",
                                 "Unknown Device"};
    QList<Dev> devices;
    for (int code = 0; code <= 29; ++code)
        devices << Dev(code + 1).type(code);
    // The 31st device carries a code far beyond the table.
    devices << Dev(31).type(1000);
    m_service->setList(devices);

    DevicesPage page;
    QTableWidget *table = tableOf(&page);
    QCOMPARE(table->rowCount(), 31);
    for (int id = 1; id <= 31; ++id)
        QCOMPARE(table->item(rowOf(table, id), 3)->text(), english.at(id - 1));

    // In German after the reload that follows a language change; the product names stay.
    gApplication->setLanguage(QStringLiteral("de"));
    page.refreshDevicesList();
    QCOMPARE(table->item(rowOf(table, 2), 3)->text(), QString::fromUtf8("USB-Speicherger\u00e4t"));
    QCOMPARE(table->item(rowOf(table, 27), 3)->text(), QString::fromUtf8("Unbekanntes Ger\u00e4t"));
    for (int code : {22, 23, 24})
        QCOMPARE(table->item(rowOf(table, code + 1), 3)->text(), english.at(code));
    // The form follows the language at once; the status tooltips with the reload.
    QTRY_COMPARE(table->horizontalHeaderItem(7)->text(), QStringLiteral("Seriennummer"));
    QCOMPARE(table->item(0, 0)->toolTip(), QStringLiteral("Das Ger\u00e4t ist zugelassen"));
}

// An empty list reply clears the rows on reload. With no peer at all, the page is still built,
// shows no rows, has both counters at 0 and logs its refresh.
void TestDevicesPage::noServiceNoRows()
{
    m_service->setList({Dev(1), Dev(2)});
    DevicesPage page;
    QCOMPARE(tableOf(&page)->rowCount(), 2);

    // Nothing usable, then nobody at all: an empty table and both counters 0.
    m_service->setList({});
    page.refreshDevicesList();
    QCOMPARE(tableOf(&page)->rowCount(), 0);
    m_service.reset();
    LogCapture log;
    DevicesPage alone;
    QCOMPARE(tableOf(&alone)->rowCount(), 0);
    QCOMPARE(alone.allowedDevicesCount(), 0);
    QCOMPARE(alone.blockedDevicesCount(), 0);
    QVERIFY(log.contains(QStringLiteral("Refresh device list")));
}

// Only a click in column 0 opens the rights wizard, as a modal dialog. ModalAnswer::next runs its
// lambda once the wizard is up, and the click returns after the wizard's loop ends. The line
// emitted for the device holds the type, the vendor and product ids in lower-case hex, the serial
// and the chosen right (0 for deny), followed by fields that are only compared here.
void TestDevicesPage::wizardFromTheStatusCell()
{
    m_service->setList(
        {Dev(1).right(1), Dev(2).right(1).vendor("Verbatim", 0x18a5).serial("V-77")});
    DevicesPage page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QTableWidget *table = tableOf(&page);
    QSignalSpy emitted(&page, &DevicesPage::rightsChanged);
    LogCapture log;

    // A click on another cell of the row opens nothing.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cellCenter(table, rowOf(table, 2), 2));
    QVERIFY(!QApplication::activeModalWidget());

    QString label;
    auto hook = ModalAnswer::next<RightsWizardDialog>([&](RightsWizardDialog *wizard) {
        label = wizard->findChild<QLabel *>(QStringLiteral("deviceDescriptionLabel"))->text();
        clickRadio(wizard, "denyRadioButton");
        clickSave(wizard);
    });
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cellCenter(table, rowOf(table, 2), 0));
    QVERIFY(hook->ran());
    hook.reset();
    // The label names the device by its vendor name, followed by the vendor id in upper-case hex.
    QCOMPARE(label, QStringLiteral("Select right for device Verbatim (18A5)."));
    QVERIFY(log.contains(QStringLiteral("Device id:  2")));
    QCOMPARE(emitted.count(), 1);
    // Here the vendor id 0x18a5 is written in lower case as "18a5".
    QCOMPARE(emitted.first().first().toString(),
             QStringLiteral("1\t18a5\t5567\tV-77\t0\t0\t\t1\n"));

    // The record took the new right: the next wizard for it starts from Deny; leaving it
    // with Escape changes and emits nothing.
    bool denyChecked = false;
    hook = ModalAnswer::next<RightsWizardDialog>([&](RightsWizardDialog *wizard) {
        denyChecked = wizard->findChild<QRadioButton *>("denyRadioButton")->isChecked();
        QTest::keyClick(wizard, Qt::Key_Escape);
    });
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cellCenter(table, rowOf(table, 2), 0));
    QVERIFY(hook->ran());
    hook.reset();
    QVERIFY(denyChecked);
    QCOMPARE(emitted.count(), 1);
    // The table shows the new right only after the deployment's reload.
    QVERIFY(sameIcon(table->item(rowOf(table, 2), 0)->icon(),
                     QStringLiteral(":/resources/images/device_green.png")));
}

void TestDevicesPage::recordsFoundByIdNotPosition()
{
    // Ids that are not positions (the service deleted devices before): each row still maps
    // to its own record.
    m_service->setList({Dev(7).serial("S7"), Dev(3).serial("S3"), Dev(12).serial("S12").type(8),
                        Dev(0).serial("unreadable id")});
    DevicesPage page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QTableWidget *table = tableOf(&page);
    QSignalSpy emitted(&page, &DevicesPage::rightsChanged);

    // The rows are clicked in the order 12, 3, 7. The emitted lines follow that order: device 12
    // comes first, with its type 8 in the first field.
    for (int id : {12, 3, 7}) {
        auto hook = ModalAnswer::next<RightsWizardDialog>([&](RightsWizardDialog *wizard) {
            clickRadio(wizard, "denyRadioButton");
            clickSave(wizard);
        });
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          cellCenter(table, rowOf(table, id), 0));
        QVERIFY(hook->ran());
        hook.reset();
    }
    QCOMPARE(emitted.count(), 3);
    // Each emitted line carries its own device's serial, which shows the wizard opened on the
    // clicked row's record.
    QCOMPARE(emitted.at(0).first().toString(), QStringLiteral("8\t0781\t5567\tS12\t0\t0\t\t1\n"));
    QCOMPARE(emitted.at(1).first().toString(), QStringLiteral("1\t0781\t5567\tS3\t0\t0\t\t1\n"));
    QCOMPARE(emitted.at(2).first().toString(), QStringLiteral("1\t0781\t5567\tS7\t0\t0\t\t1\n"));

    // An id that maps to no record: no wizard, no current device.
    LogCapture log;
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cellCenter(table, rowOf(table, 0), 0));
    QVERIFY(log.contains(QStringLiteral("Device id:  0")));
    QCOMPARE(emitted.count(), 3);
    openContextMenu(table, rowOf(table, 0));
    QVERIFY(log.contains(QStringLiteral("m_currentSelectedDevice is NULL")));

    // Delete goes by the id too.
    m_service->clearRequests();
    // Delete sends the row's device id, 12, and not the row's position.
    auto hook = ModalAnswer::menu([](QMenu *menu) { chooseMenuEntry(menu, "Delete Device"); });
    openContextMenu(table, rowOf(table, 12));
    QVERIFY(hook->ran());
    hook.reset();
    QCOMPARE(m_service->pageRequests().first(), QStringLiteral("PUT:DELETE:12"));
}

// One bulk button sets right 1 and the other right 0 for every device in list order, connected or
// not, as one line each in a single emission. Ids are written in lower-case hex: 0x12345 keeps all
// five digits, while a product id of 0 is written as "0".
void TestDevicesPage::allowAllAndBlockAll()
{
    m_service->setList({Dev(1).right(0).serial("A"), Dev(2).connected(false).type(16).serial(""),
                        Dev(3).right(10).vendor("", 0x12345).product("", 0).serial("C")});
    DevicesPage page;
    QSignalSpy emitted(&page, &DevicesPage::rightsChanged);
    page.findChild<QPushButton *>("allowAllPushButton")->click();
    page.findChild<QPushButton *>("blockAllPushButton")->click();
    QCOMPARE(emitted.count(), 2);
    // The printer's line begins with its type, 16, and has an empty serial field between the tabs.
    QCOMPARE(emitted.at(0).first().toString(), QStringLiteral("1\t0781\t5567\tA\t1\t0\t\t1\n"
                                                              "16\t0781\t5567\t\t1\t0\t\t1\n"
                                                              "1\t12345\t0\tC\t1\t0\t\t1\n"));
    QCOMPARE(emitted.at(1).first().toString(), QStringLiteral("1\t0781\t5567\tA\t0\t0\t\t1\n"
                                                              "16\t0781\t5567\t\t0\t0\t\t1\n"
                                                              "1\t12345\t0\tC\t0\t0\t\t1\n"));

    // No devices: an empty list, emitted all the same.
    m_service->setList({});
    page.refreshDevicesList();
    page.findChild<QPushButton *>("allowAllPushButton")->click();
    page.findChild<QPushButton *>("blockAllPushButton")->click();
    QCOMPARE(emitted.count(), 4);
    QCOMPARE(emitted.at(2).first().toString(), QString());
    QCOMPARE(emitted.at(3).first().toString(), QString());
}

// itemEntered is emitted by hand, as mouse tracking would emit it. Entering the status cell sets a
// pointing hand. Entering another column removes the table's own cursor, so WA_SetCursor is
// cleared, and so does an item that belongs to no table.
void TestDevicesPage::cursorOverTheStatusCell()
{
    m_service->setList({Dev(1)});
    DevicesPage page;
    QTableWidget *table = tableOf(&page);
    // Entering the status cell of row 0.
    emit table->itemEntered(table->item(0, 0));
    QCOMPARE(table->cursor().shape(), Qt::PointingHandCursor);
    emit table->itemEntered(table->item(0, 3));
    QVERIFY(!table->testAttribute(Qt::WA_SetCursor));
    emit table->itemEntered(table->item(0, 0));
    QTableWidgetItem loose;
    emit table->itemEntered(&loose);
    QVERIFY(!table->testAttribute(Qt::WA_SetCursor));
}

// Explore is offered only when the device is connected, its right is allowed (1) or read-only
// (10), and it has a mount path.
void TestDevicesPage::contextMenuEntries_data()
{
    QTest::addColumn<bool>("connected");
    QTest::addColumn<int>("right");
    QTest::addColumn<QString>("mountPath");
    QTest::addColumn<bool>("explore");

    QTest::newRow("connected, allowed, mounted") << true << 1 << "/media/stick" << true;
    QTest::newRow("connected, read-only, mounted") << true << 10 << "/media/stick" << true;
    QTest::newRow("not connected") << false << 1 << "/media/stick" << false;
    QTest::newRow("denied") << true << 0 << "/media/stick" << false;
    QTest::newRow("no mount path") << true << 1 << "" << false;
}

void TestDevicesPage::contextMenuEntries()
{
    QFETCH(bool, connected);
    QFETCH(int, right);
    QFETCH(QString, mountPath);
    QFETCH(bool, explore);

    m_service->setList({Dev(1), Dev(2).connected(connected).right(right).mountPath(mountPath)});
    DevicesPage page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QTableWidget *table = tableOf(&page);

    QStringList entries;
    bool iconsSet = true;
    auto hook = ModalAnswer::menu([&](QMenu *menu) {
        entries = menuEntries(menu);
        for (QAction *action : menu->actions())
            iconsSet = iconsSet && !action->icon().isNull();
        menu->close();
    });
    openContextMenu(table, rowOf(table, 2));
    QVERIFY(hook->ran());
    hook.reset();
    // When Explore is offered, it comes before the other entries, and every entry has an icon.
    QStringList expected = {"Edit User Description", "Select Right", "Delete Device"};
    if (explore)
        expected.prepend(QStringLiteral("Explore Device"));
    QCOMPARE(entries, expected);
    QVERIFY(iconsSet);

    // Each request builds a new menu in place of the last one.
    LogCapture log;
    hook = ModalAnswer::menu([](QMenu *menu) { menu->close(); });
    openContextMenu(table, rowOf(table, 1));
    QVERIFY(hook->ran());
    hook.reset();
    QVERIFY(log.contains(QStringLiteral("Menu exists: Delete it!")));
    // The first menu has been deleted, so only the newest one remains a child of the page.
    QCOMPARE(page.findChildren<QMenu *>().size(), 1);
}

void TestDevicesPage::contextMenuWithoutSelection()
{
    m_service->setList({Dev(1)});
    DevicesPage page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QTableWidget *table = tableOf(&page);
    LogCapture log;
    // Below the last row: nothing is selected, so there is no menu; the event still counts
    // as handled.
    const QPoint at(40, table->viewport()->height() - 5);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, table->viewport()->mapToGlobal(at));
    QApplication::sendEvent(table->viewport(), &event);
    QVERIFY(event.isAccepted());
    QVERIFY(!QApplication::activePopupWidget());
    QVERIFY(log.contains(QStringLiteral("m_currentSelectedDevice is NULL")));
    QVERIFY(page.findChildren<QMenu *>().isEmpty());
}

// The wizard opens from inside the menu entry's action, so the wizard's hook is set before the
// menu opens. Read-only is emitted as right 10.
void TestDevicesPage::selectRightFromTheMenu()
{
    m_service->setList({Dev(1), Dev(2).right(0).serial("two")});
    DevicesPage page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QSignalSpy emitted(&page, &DevicesPage::rightsChanged);

    // Both hooks are waiting before the context menu is requested.
    auto wizardHook = ModalAnswer::next<RightsWizardDialog>([](RightsWizardDialog *wizard) {
        clickRadio(wizard, "readOnlyRadioButton");
        clickSave(wizard);
    });
    auto menuHook = ModalAnswer::menu([](QMenu *menu) { chooseMenuEntry(menu, "Select Right"); });
    openContextMenu(tableOf(&page), rowOf(tableOf(&page), 2));
    QVERIFY(menuHook->ran());
    QVERIFY(wizardHook->ran());
    menuHook.reset();
    wizardHook.reset();
    QCOMPARE(emitted.count(), 1);
    QCOMPARE(emitted.first().first().toString(),
             QStringLiteral("1\t0781\t5567\ttwo\t10\t0\t\t1\n"));
}

// The hook changes the stub's list while the menu is still open and before Delete is chosen, so
// the reload that follows the delete reads the list without device 2.
void TestDevicesPage::deleteFromTheMenu()
{
    m_service->setList({Dev(1), Dev(2), Dev(3)});
    DevicesPage page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QTableWidget *table = tableOf(&page);
    m_service->clearRequests();
    LogCapture log;

    // The delete itself changes nothing in the stub; this list stands in for what the service
    // holds afterwards.
    auto hook = ModalAnswer::menu([&](QMenu *menu) {
        m_service->setList({Dev(1), Dev(3)}); // what the service holds after the delete
        chooseMenuEntry(menu, "Delete Device");
    });
    openContextMenu(table, rowOf(table, 2));
    QVERIFY(hook->ran());
    hook.reset();
    // No confirmation; the list is reloaded whatever the reply.
    QCOMPARE(m_service->pageRequests(), (QStringList{"PUT:DELETE:2", "GET:LISTALL"}));
    QVERIFY(log.contains(QStringLiteral("DevicesPage::deleteDevice reply:  \"OK\"")));
    QCOMPARE(idsInRowOrder(table).size(), 2);
    QCOMPARE(rowOf(table, 2), -1);
}

// Tabs, line breaks, carriage returns and NUL each become one space. Colons and non-ASCII text are
// sent just as typed, and an empty text is sent too. Escape still sends a request, carrying the
// text the cell already had.
void TestDevicesPage::editDescription_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("escape");
    QTest::addColumn<QString>("stored");

    QTest::newRow("plain") << "Backup disk" << false << "Backup disk";
    QTest::newRow("colons kept") << "Room 4: shelf:2" << false << "Room 4: shelf:2";
    // QChar(0) adds a NUL character inside the text.
    QTest::newRow("separators become spaces")
        << QStringLiteral("one\ttwo\nthree\rfour") + QChar(0) + QStringLiteral("five") << false
        << "one two three four five";
    QTest::newRow("non-ASCII") << QString::fromUtf8("Schl\u00fcssel \u00c41") << false
                               << QString::fromUtf8("Schl\u00fcssel \u00c41");
    QTest::newRow("cleared") << "" << false << "";
    // Escape still sends a request, and the text it carries is the cell's old text.
    QTest::newRow("escape keeps the text") << "never stored" << true << "Old text";
}

void TestDevicesPage::editDescription()
{
    QFETCH(QString, typed);
    QFETCH(bool, escape);
    QFETCH(QString, stored);

    m_service->setList({Dev(1), Dev(12).userDescription("Old text")});
    DevicesPage page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QTableWidget *table = tableOf(&page);
    m_service->clearRequests();
    LogCapture log;

    // Looked up by id, because the table's sort order decides the row.
    const int row = rowOf(table, 12);
    doubleClick(table->viewport(), cellCenter(table, row, 1));
    auto *editor = table->viewport()->findChild<UserDescriptionCustomEditor *>();
    QVERIFY(editor);
    QVERIFY(log.contains(QStringLiteral("Create editor")));
    // The editor opens holding the cell's current text.
    QCOMPARE(editor->text(), QStringLiteral("Old text"));
    editor->setText(typed);
    QTest::keyClick(editor, escape ? Qt::Key_Escape : Qt::Key_Return);

    // The delegate commits after the editor has seen the key.
    QTRY_COMPARE(m_service->pageRequests(),
                 QStringList{QStringLiteral("PUT:DESCRIPTION:12:") + stored});
    // The cell shows what was stored; the table is not reloaded.
    QCOMPARE(table->item(rowOf(table, 12), 1)->text(), stored);
    QVERIFY(log.contains(QStringLiteral("Result from server:  \"OK\"")));
    QVERIFY(!QApplication::activeModalWidget()); // no wizard from the double click
}

// The menu entry opens the same editor on column 1 of the selected row. The editor stays open
// through changes of the active window and gets the focus back, and nothing is sent until Enter is
// pressed.
void TestDevicesPage::editDescriptionFromTheMenu()
{
    m_service->setList({Dev(5).userDescription("Old")});
    DevicesPage page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QTableWidget *table = tableOf(&page);
    m_service->clearRequests();

    auto hook =
        ModalAnswer::menu([](QMenu *menu) { chooseMenuEntry(menu, "Edit User Description"); });
    openContextMenu(table, 0);
    QVERIFY(hook->ran());
    hook.reset();
    QPointer<UserDescriptionCustomEditor> editor =
        table->viewport()->findChild<UserDescriptionCustomEditor *>();
    QVERIFY(editor);
    const QModelIndex cell = table->model()->index(0, 1);
    const auto editing = [&] {
        return editor && editor->isVisible() && table->indexWidget(cell) == editor;
    };
    QVERIFY(editing());

    // Whatever the platform then does with the activation (hands it to the closed menu's
    // window or to nobody, then back to the page), the editor stays and has the focus again.
    QCoreApplication::processEvents();
    // First no window is active, then the page is active again.
    QApplication::setActiveWindow(nullptr);
    QVERIFY(editing());
    QApplication::setActiveWindow(&page);
    QVERIFY(editing());
    QCOMPARE(QApplication::focusWidget(), editor.data());
    QCOMPARE(m_service->pageRequests(), QStringList());

    editor->setText(QStringLiteral("New"));
    // Enter commits the edit just as Return does in editDescription.
    QTest::keyClick(editor, Qt::Key_Enter);
    QTRY_COMPARE(m_service->pageRequests(), QStringList{"PUT:DESCRIPTION:5:New"});
    QVERIFY(!editing());
}

// The requests are cleared once the editor is open, so only what the page sends while being
// destroyed would be counted.
void TestDevicesPage::closedWithAnOpenEditor()
{
    m_service->setList({Dev(5).userDescription("Old")});
    {
        DevicesPage page;
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTableWidget *table = tableOf(&page);
        doubleClick(table->viewport(), cellCenter(table, 0, 1));
        auto *editor = table->viewport()->findChild<UserDescriptionCustomEditor *>();
        QVERIFY(editor);
        editor->setText(QStringLiteral("typed, never confirmed"));
        // The page and its open editor are destroyed at the closing brace.
        m_service->clearRequests();
    }
    // The page went first: nothing reached it on the way out, nothing was stored.
    QCOMPARE(m_service->pageRequests(), QStringList());
}

// DesktopCatcher stands in for the handler of "file" URLs. Explore must open the mount path, with
// its spaces and '#', as one local file URL.
void TestDevicesPage::exploreDevice()
{
    const QString mountPath = QStringLiteral("/media/user/USB DISK #1");
    m_service->setList({Dev(3).mountPath(mountPath)});
    DevicesPage page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    DesktopCatcher catcher(QStringLiteral("file"));
    LogCapture log;

    auto hook = ModalAnswer::menu([](QMenu *menu) { chooseMenuEntry(menu, "Explore Device"); });
    openContextMenu(tableOf(&page), 0);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QVERIFY(hook->ran());
    hook.reset();
    // Exactly one URL was opened, and it is built with QUrl::fromLocalFile from the mount path.
    QCOMPARE(catcher.urls(), QList<QUrl>{QUrl::fromLocalFile(mountPath)});
    QVERIFY(log.contains(QStringLiteral("Device has letters:  \"/media/user/USB DISK #1\"")));
}

void TestDevicesPage::reloadInsideTheWizard()
{
    m_service->setList(
        {Dev(1).serial("one"), Dev(2).serial("two").right(1), Dev(3).serial("three")});
    DevicesPage page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QTableWidget *table = tableOf(&page);
    QSignalSpy emitted(&page, &DevicesPage::rightsChanged);

    // While the wizard is open the service reports a change and the list is reloaded,
    // without the wizard's device; the wizard's result still goes to that device.
    auto hook = ModalAnswer::next<RightsWizardDialog>([&](RightsWizardDialog *wizard) {
        m_service->setList({Dev(1).serial("one"), Dev(3).serial("three"), Dev(4).serial("four")});
        // Two reloads in a row, both while the wizard's loop is still running.
        page.refreshDevicesList();
        page.refreshDevicesList();
        clickRadio(wizard, "denyRadioButton");
        clickSave(wizard);
    });
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cellCenter(table, rowOf(table, 2), 0));
    QVERIFY(hook->ran());
    hook.reset();
    QCOMPARE(emitted.count(), 1);
    // Device 2's serial and right come from the record the wizard opened with, because the
    // reloaded list no longer has it.
    QCOMPARE(emitted.first().first().toString(), QStringLiteral("1\t0781\t5567\ttwo\t0\t0\t\t1\n"));
    // The table now shows the reloaded list: devices 1, 3 and 4.
    QCOMPARE(table->rowCount(), 3);
    QCOMPARE(rowOf(table, 2), -1);
}

void TestDevicesPage::reloadInsideTheContextMenu()
{
    m_service->setList({Dev(1), Dev(2)});
    DevicesPage page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QTableWidget *table = tableOf(&page);
    QSignalSpy emitted(&page, &DevicesPage::rightsChanged);
    LogCapture log;

    // A reload while the menu is open leaves no current device: the entries then do
    // nothing. A second context-menu request meanwhile leaves the open menu alone.
    auto hook = ModalAnswer::menu([&](QMenu *menu) {
        m_service->setList({Dev(1)});
        page.refreshDevicesList();
        const QPoint at = cellCenter(table, 0, 2);
        QContextMenuEvent again(QContextMenuEvent::Mouse, at, table->viewport()->mapToGlobal(at));
        QApplication::sendEvent(table->viewport(), &again);
        chooseMenuEntry(menu, "Edit User Description");
    });
    openContextMenu(table, rowOf(table, 2));
    QVERIFY(hook->ran());
    hook.reset();
    QVERIFY(log.contains(QStringLiteral("m_currentUserDescriptionItem is NULL")));
    QVERIFY(!table->viewport()->findChild<UserDescriptionCustomEditor *>());

    // A reload that brings back the same list also leaves no current device, so Select Right opens
    // no wizard and nothing is emitted.
    hook = ModalAnswer::menu([&](QMenu *menu) {
        page.refreshDevicesList();
        chooseMenuEntry(menu, "Select Right");
    });
    openContextMenu(table, 0);
    QVERIFY(hook->ran());
    hook.reset();
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(emitted.count(), 0);

    // The menu works as before afterwards.
    hook = ModalAnswer::menu([&](QMenu *menu) { chooseMenuEntry(menu, "Delete Device"); });
    // After the reloads, a newly opened menu has a current device again, and Delete sends device
    // 1's id.
    m_service->clearRequests();
    openContextMenu(table, 0);
    QVERIFY(hook->ran());
    hook.reset();
    QCOMPARE(m_service->pageRequests().first(), QStringLiteral("PUT:DELETE:1"));
}

// Hiding the page stores the header with a PUT, and the stub keeps the text. The next page asks
// for it when shown and restores the widths, the sort column and the order. Sorting the serials c,
// b, a in descending order gives the ids 2, 1, 3.
void TestDevicesPage::headerStateKept()
{
    m_service->setList({Dev(1).serial("b"), Dev(2).serial("c"), Dev(3).serial("a")});
    {
        DevicesPage page;
        page.show();
        QHeaderView *header = tableOf(&page)->horizontalHeader();
        header->resizeSection(2, 180);
        header->setSortIndicator(7, Qt::DescendingOrder);
        page.hide();
    }
    // The stored value starts with "12:" in front of the header data.
    QVERIFY(
        m_service->requests().last().startsWith(QStringLiteral("PUT:SETTING:devices.header:12:")));

    // A new page (as after a restart) shows the widths and the sort column again.
    DevicesPage next;
    next.show();
    QHeaderView *header = tableOf(&next)->horizontalHeader();
    QCOMPARE(header->sectionSize(2), 180);
    // The status column keeps its fixed 30 pixels after a restore.
    QCOMPARE(header->sectionSize(0), 30);
    QCOMPARE(header->sortIndicatorSection(), 7);
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    // The restored sort is applied to the rows, not only to the indicator.
    QCOMPARE(idsInRowOrder(tableOf(&next)), (QList<int>{2, 1, 3}));

    // A stored state that does not restore leaves the header as it is: the default width,
    // or the title's when that is wider.
    m_service->setHeader("12:not a header state");
    DevicesPage third;
    third.show();
    header = tableOf(&third)->horizontalHeader();
    QCOMPARE(header->sectionSize(2), qMax(100, header->sectionSizeHint(2)));
}

// A narrow width kept from an earlier run is widened on show to fit the cell's text. A width the
// user drags afterwards is kept through hide, show and reload.
void TestDevicesPage::columnsFitWhatTheyHold()
{
    const QString description = QStringLiteral("SanDisk Cruzer Blade with a long description");
    m_service->setList({Dev(1).description(description)});
    // The pixel width the description text needs in the table's font.
    const auto needed = [](QTableWidget *table) {
        return table->fontMetrics().horizontalAdvance(table->item(0, 2)->text());
    };
    {
        // A width kept from an earlier run that sized its columns by their titles.
        DevicesPage page;
        page.show();
        // This width is narrower than the description, and hiding the page stores it.
        tableOf(&page)->horizontalHeader()->resizeSection(2, 100);
        page.hide();
    }
    DevicesPage page;
    page.resize(900, 400);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QTableWidget *table = tableOf(&page);
    QHeaderView *header = table->horizontalHeader();
    QVERIFY(header->sectionSize(2) > needed(table));

    // The user drags the column's right edge to the left: that width is theirs, and stays.
    const int edge = header->sectionViewportPosition(2) + header->sectionSize(2) - 1;
    const int y = header->height() / 2;
    // The press is on the last pixel of the section's right edge; the mouse then moves 60 pixels
    // left and is released there.
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(edge, y));
    QTest::mouseMove(header->viewport(), QPoint(edge - 60, y));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(edge - 60, y));
    const int narrowed = header->sectionSize(2);
    QVERIFY(narrowed < needed(table));
    page.hide();
    page.show();
    // Showing the page again does not widen the dragged column back to its text.
    QCOMPARE(header->sectionSize(2), narrowed);
    page.refreshDevicesList();
    QCOMPARE(header->sectionSize(2), narrowed);
}

// Runs the real service binary, and its control tool, on a new database in a temporary directory.
// Each add-device prints the new id: 1, 2 and 3 in turn. Removing device 1 leaves ids that are no
// longer positions. Ids are given in decimal here: 1921 is 0x781, 21863 is 0x5567 and 1008 is
// 0x3f0.
void TestDevicesPage::againstTheService()
{
    m_service.reset(); // the service's path is orv-service's now
    QTemporaryDir data;
    QVERIFY(data.isValid());
    const QString db = data.filePath(QStringLiteral("service.db"));
    // Runs the control tool on the same database with --no-push plus the given arguments. It waits
    // up to 10 seconds and returns the trimmed standard output.
    const auto servicectl = [&db](const QStringList &args) {
        QProcess ctl;
        ctl.start(QStringLiteral(ORV_SERVICECTL_BIN),
                  QStringList{QStringLiteral("--db"), db, QStringLiteral("--no-push")} + args);
        ctl.waitForFinished(10000);
        return QString::fromUtf8(ctl.readAllStandardOutput()).trimmed();
    };
    // A device added with only a serial gets id 1.
    QCOMPARE(servicectl({"add-device", "serial=first"}), QStringLiteral("1"));
    QCOMPARE(servicectl({"add-device", "type=1", "vendor-id=1921", "product-id=21863",
                         "serial=SN-2", "vendor-name=SanDisk", "product-name=Cruzer", "right=1",
                         "connected=1", "capacity=8589934592", "mount-path=/media/cruzer",
                         "last-connected=2012-03-04 15:06:07"}),
             QStringLiteral("2"));
    QCOMPARE(servicectl({"add-device", "type=16", "vendor-id=1008", "product-id=1", "serial=P-3",
                         "right=0", "connected=0", "description=Office printer"}),
             QStringLiteral("3"));
    // Only devices 2 and 3 remain, so the page's rows are found by id alone.
    servicectl({"remove-device", "1"}); // from now on ids are not positions

    Program service(QStringLiteral(ORV_SERVICE_BIN), {QStringLiteral("--db"), db});
    QVERIFY(service.started());
    // If the service does not answer, its output is shown as the failure message.
    QVERIFY2(waitUntilServiceAnswers(service), qPrintable(service.output()));

    // With UTC as the local zone, the last-connected time shows as it was stored.
    TimeZone zone("UTC0");
    {
        DevicesPage page;
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTableWidget *table = tableOf(&page);
        QCOMPARE(table->rowCount(), 2);
        // Device 2, with right 1, is allowed; the printer, with right 0, is blocked.
        QCOMPARE(page.allowedDevicesCount(), 1);
        QCOMPARE(page.blockedDevicesCount(), 1);
        const int cruzer = rowOf(table, 2);
        QCOMPARE(table->item(cruzer, 2)->text(), QStringLiteral("SanDisk Cruzer"));
        QCOMPARE(table->item(cruzer, 4)->text(), QStringLiteral("2012-03-04 15:06:07"));
        QCOMPARE(table->item(cruzer, 5)->text(), QStringLiteral("SanDisk (0781)"));
        // 8589934592 bytes is 8 × 2^30, hence 8.00 GB.
        QCOMPARE(table->item(cruzer, 8)->text(), QStringLiteral("8.00 GB"));
        QCOMPARE(table->item(rowOf(table, 3), 3)->text(), QStringLiteral("Local Printer"));

        // The wizard on the printer (id 3, second row).
        QSignalSpy emitted(&page, &DevicesPage::rightsChanged);
        auto hook = ModalAnswer::next<RightsWizardDialog>([](RightsWizardDialog *wizard) {
            clickRadio(wizard, "allowRadioButton");
            clickSave(wizard);
        });
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          cellCenter(table, rowOf(table, 3), 0));
        QVERIFY(hook->ran());
        hook.reset();
        QCOMPARE(emitted.count(), 1);
        // The printer's line: type 16, vendor 1008 as 03f0, product 1 padded to 0001, its serial,
        // and the new right 1.
        QCOMPARE(emitted.first().first().toString(),
                 QStringLiteral("16\t03f0\t0001\tP-3\t1\t0\t\t1\n"));

        // A description with a tab is stored with a space, and the list stays readable.
        doubleClick(table->viewport(), cellCenter(table, cruzer, 1));
        // The double click on column 1 of device 2 opens the editor.
        auto *editor = table->viewport()->findChild<UserDescriptionCustomEditor *>();
        QVERIFY(editor);
        editor->setText(QStringLiteral("Backup\tdisk: blue"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(!table->viewport()->findChild<UserDescriptionCustomEditor *>());
        page.refreshDevicesList();
        QCOMPARE(table->rowCount(), 2);
        // The tab came back from the service as a space, and the fields after it kept their
        // places: the serial still reads SN-2.
        QCOMPARE(table->item(rowOf(table, 2), 1)->text(), QStringLiteral("Backup disk: blue"));
        QCOMPARE(table->item(rowOf(table, 2), 7)->text(), QStringLiteral("SN-2"));

        // Delete the printer.
        hook = ModalAnswer::menu([](QMenu *menu) { chooseMenuEntry(menu, "Delete Device"); });
        // The printer's row is looked up again after the reload, since rows may have moved.
        openContextMenu(table, rowOf(table, 3));
        QVERIFY(hook->ran());
        hook.reset();
        QCOMPARE(idsInRowOrder(table), QList<int>{2});
    }
    // After the page is gone, the database lists only device 2.
    QVERIFY(servicectl({"list-devices"}).startsWith(QStringLiteral("2\t")));

    // stop returns the service's exit status, which must be 0.
    QCOMPARE(service.stop(), 0);
}

ORV_SETTINGS_TEST_MAIN(TestDevicesPage)
#include "tst_DevicesPage.moc"
