// The Device Types page: its rows, loading the class rules, and the lists its buttons send.
#include "DeviceClassesPage.h"
#include "RightsServiceFake.h"
#include "SettingsTestMain.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

#include <memory>

namespace {

// One shown row as the tests expect it; rows_data turns each entry into a test case, so adding a
// row here adds a case.
struct RowSpec
{
    // Prefix of the row's object names: the page is searched for stem plus Label, StatusIcon or
    // ComboBox, e.g. usbStorageComboBox.
    const char *stem;
    // Class code the row stands for in the rights lists; codes run 1 to 28, and 21, 26 and 27 have
    // no entry here.
    int code;
    const char *label;
    // How many rights the combo offers, in the order Deny, Allow, Read Only: 2 leaves Read Only
    // out, 3 offers all.
    int items;
    // Whether label and combo take input; the status icon stays enabled either way.
    bool enabled;
};

// Every row that is shown, in the page's order.
const RowSpec Rows[] = {
    {"usbStorage", 1, "USB Storage Device", 3, true},
    {"internalCd", 10, "Internal CD or DVD RW", 3, true},
    {"internalCardReader", 6, "Internal Card Reader", 2, true},
    {"internalFloppy", 11, "Internal Floppy Drive", 3, true},
    {"localPrinters", 16, "Local Printers", 2, true},
    {"windowsPortable", 14, "Windows Portable Device", 2, false},
    {"digitalCamera", 2, "Digital Camera", 2, false},
    {"blackBerry", 19, "BlackBerry", 2, false},
    {"mobilePhones", 15, "Mobile Phones (Sony Ericsson, etc.)", 2, false},
    {"smartUsbSynch", 3, "SmartPhone (USB Sync)", 2, false},
    {"smartWindows", 4, "SmartPhone (Windows CE)", 2, false},
    {"smartSymbian", 5, "SmartPhone (Symbian)", 2, false},
    {"iPhone", 22, "iPhone", 2, true},
    {"iPad", 23, "iPad", 2, true},
    {"iPod", 24, "iPod", 2, true},
    {"webcam", 20, "Webcam", 2, true},
    {"wifi", 18, "WiFi", 2, true},
    {"bluetooth", 17, "Bluetooth", 2, true},
    {"firewire", 8, "FireWire Bus", 3, true},
    {"serialPort", 28, "Thunderbolt", 2, true},
    {"serialATA", 25, "Serial ATA Controller", 2, false},
    {"pcmcia", 7, "PCMCIA Device", 2, false},
    {"cardReaderMTD", 12, "Card Reader Device (MTD)", 3, false},
    {"cardReaderSCSI", 13, "Card Reader Device (SCSI)", 3, false},
    {"zipDrive", 9, "ZIP Drive", 2, false},
};

// One class rule as the page sends it: eight tab-separated fields, code first, right fifth, the
// rest zero or empty, ending in a newline. classLine(1, "10") gives 1, 0, 0, empty, 10, 0, empty,
// 1.
QString classLine(int code, const QString &right)
{
    return QStringLiteral("%1\t0\t0\t\t%2\t0\t\t1\n").arg(code).arg(right);
}

// The list of Save, Allow All or Block All: one class rule per code, in code order; a code
// with no right given is left out.
QString classList(const std::map<int, QString> &rights, const QString &others)
{
    QString list;
    // Walks codes 1 to 28 in order, so the output follows code order whatever the map holds and
    // codes above 28, such as 31, never appear. A code missing from rights takes others.
    for (int code = 1; code <= 28; ++code) {
        const auto found = rights.find(code);
        const QString right = found != rights.end() ? found->second : others;
        // A null QString drops its code; saveWritesWhatWasLoaded uses this for 26, and a null
        // others would drop every unnamed code.
        if (!right.isNull())
            list += classLine(code, right);
    }
    return list;
}

// Finds a row widget by object name, stem plus suffix; findChild yields null on no match, and only
// rows checks before use.
template <typename T> T *rowWidget(QWidget *page, const QString &stem, const char *suffix)
{
    return page->findChild<T *>(stem + QLatin1String(suffix));
}

// Turns the resource picture into a QImage so icons are compared pixel by pixel.
QImage image(const QString &name)
{
    return QPixmap(QStringLiteral(":/resources/images/") + name).toImage();
}

// The list that a button sends.
QString press(DeviceClassesPage &page, const char *button)
{
    // The spy exists before the click, so the emission the click causes is caught.
    QSignalSpy sent(&page, &DeviceClassesPage::rightsChanged);
    page.findChild<QPushButton *>(QLatin1String(button))->click();
    // Exactly one emission is expected; none or several give a marker no built list equals, so the
    // comparison fails showing it.
    return sent.size() == 1 ? sent.at(0).at(0).toString() : QStringLiteral("<no signal>");
}

// A reply that exercises every rule of the load: device rules and short lines passed over,
// unknown rights, codes without a row, a right the row's combo has no item for, a code
// named twice.
const char MixedRights[] = "1\t0\t0\t\t10\t0\t\t1\n"
                           "1\t0781\t5567\tABC\t1\t0\t\t1\n"
                           "6\t0\t0\t\t10\t0\t\t1\n"
                           "14\t0\t0\t\t1\t0\t\t1\n"
                           "16\t0\t0\t\t500\t0\t\t1\n"
                           "2\t0\t0\t\t1\t0\t\t1\n"
                           "2\t0\t0\t\t0\t0\t\t1\n"
                           "21\t0\t0\t\t1\t0\t\t1\n"
                           "27\t0\t0\t\t10\t0\t\t1\n"
                           "8\t0\t0\t\t10\t0\t\t1\n"
                           "22\t0\t0\t\t1\n"
                           "28\t0\t0\t\t1\t0\t\t1\n"
                           "31\t0\t0\t\t1\t0\t\t1";

} // namespace

class TestDeviceClassesPage : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void rows_data();
    void rows();
    void hiddenRow();
    void allowAndBlockAll_data();
    void allowAndBlockAll();
    void loadedRows_data();
    void loadedRows();
    void saveWritesWhatWasLoaded();
    void laterLoads();
    void portsBlocked_data();
    void portsBlocked();
    void languageChange();
    void wheelOverARightScrollsThePage();

private:
    // Owned per test: init makes and starts it, cleanup destroys it, and laterLoads destroys it
    // early so the next load fails.
    std::unique_ptr<RightsServiceFake> m_service;
};

void TestDeviceClassesPage::init()
{
    m_service = std::make_unique<RightsServiceFake>();
    // Pages load in their constructor, so the fake must be running before any page is built.
    QVERIFY(m_service->start());
}

void TestDeviceClassesPage::cleanup()
{
    m_service.reset();
    // Restoring English keeps German texts from a failed languageChange out of later tests.
    gApplication->setLanguage(QStringLiteral("en"));
}

void TestDeviceClassesPage::rows_data()
{
    QTest::addColumn<QString>("stem");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("items");
    QTest::addColumn<bool>("enabled");
    for (const RowSpec &row : Rows)
        QTest::newRow(row.stem) << row.stem << row.label << row.items << row.enabled;
}

void TestDeviceClassesPage::rows()
{
    QFETCH(QString, stem);
    QFETCH(QString, label);
    QFETCH(int, items);
    QFETCH(bool, enabled);

    DeviceClassesPage page; // the service holds no rules
    page.show();
    auto *text = rowWidget<QLabel>(&page, stem, "Label");
    auto *icon = rowWidget<QLabel>(&page, stem, "StatusIcon");
    auto *combo = rowWidget<QComboBox>(&page, stem, "ComboBox");
    // All three must exist; the lines below dereference them.
    QVERIFY(text && icon && combo);
    QCOMPARE(text->text(), label);
    QCOMPARE(text->isEnabled(), enabled);
    QCOMPARE(combo->isEnabled(), enabled);
    QVERIFY(icon->isEnabled());
    QVERIFY(text->isVisible() && icon->isVisible() && combo->isVisible());

    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    const QStringList all = {"Deny Access", "Allow Access", "Read Only Access"};
    // mid(0, items) keeps the first items texts: 2 gives Deny and Allow, 3 gives all three.
    QCOMPARE(texts, all.mid(0, items));

    // Before any load: denied, red, no tooltip.
    QCOMPARE(combo->currentIndex(), 0);
    // Before any load the combo sits at index 0, Deny, with the red picture.
    QCOMPARE(icon->pixmap().toImage(), image("device_red.png"));
    QCOMPARE(icon->toolTip(), QString());
}

void TestDeviceClassesPage::hiddenRow()
{
    DeviceClassesPage page;
    page.show();
    for (const char *suffix : {"Label", "StatusIcon", "ComboBox"})
        QVERIFY(rowWidget<QWidget>(&page, QStringLiteral("plumwickSecure"), suffix)->isHidden());
    // 25 shown rows plus the hidden one give 26 combos; any combo added to the page changes this
    // count.
    QCOMPARE(page.findChildren<QComboBox *>().size(), 26);
}

void TestDeviceClassesPage::allowAndBlockAll_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("right");
    QTest::newRow("Allow All") << "allowAllPushButton"
                               << "1";
    QTest::newRow("Block All") << "blockAllPushButton"
                               << "0";
}

void TestDeviceClassesPage::allowAndBlockAll()
{
    QFETCH(QString, button);
    QFETCH(QString, right);

    // With MixedRights the rows differ from what the button sends; index 2 proves the
    // constructor's load set code 1 to 10, Read Only.
    m_service->setRights(MixedRights);
    DeviceClassesPage page;
    auto *usb = page.findChild<QComboBox *>(QStringLiteral("usbStorageComboBox"));
    QCOMPARE(usb->currentIndex(), 2);

    // Every code, those without a row included, whatever the rows show.
    const QString list = press(page, qPrintable(button));
    // An empty map gives every code 1 to 28 the button's right, including 21, 26 and 27, which
    // have no shown row.
    QCOMPARE(list, classList({}, right));
    QCOMPARE(list.count(QLatin1Char('\n')), 28);
    // The rows show the new rights only after the next load.
    QCOMPARE(usb->currentIndex(), 2);
    QCOMPARE(page.findChild<QLabel *>(QStringLiteral("usbStorageStatusIcon"))->pixmap().toImage(),
             image("device_yellow.png"));
}

void TestDeviceClassesPage::loadedRows_data()
{
    QTest::addColumn<QString>("stem");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("picture"); // empty: no pixmap
    QTest::addColumn<QString>("tooltip");

    QTest::newRow("read only") << "usbStorage" << 2 << "device_yellow.png"
                               << "Read Only Access";
    // internalCardReader has two items, so code 6 at 10 leaves no current item (-1) while the icon
    // still turns yellow and the tooltip stays empty.
    QTest::newRow("read only without the item")
        << "internalCardReader" << -1 << "device_yellow.png" << QString();
    QTest::newRow("disabled row") << "windowsPortable" << 1 << "device_green.png"
                                  << "Allow Access";
    // Right 500 matches no item: the combo stays at Deny, the icon loses its pixmap and the
    // tooltip reads Deny Access.
    QTest::newRow("unknown right") << "localPrinters" << 0 << QString() << "Deny Access";
    // Code 2 arrives as 1 then 0; the later line wins.
    QTest::newRow("named twice") << "digitalCamera" << 0 << "device_red.png"
                                 << "Deny Access";
    QTest::newRow("three items") << "firewire" << 2 << "device_yellow.png"
                                 << "Read Only Access";
    // Code 28 belongs to the serialPort row, whose label reads Thunderbolt.
    QTest::newRow("Thunderbolt") << "serialPort" << 1 << "device_green.png"
                                 << "Allow Access";
    // The code 22 line has only five fields, so it is skipped and iPhone keeps its unloaded state.
    QTest::newRow("short line passed over") << "iPhone" << 0 << "device_red.png" << QString();
    QTest::newRow("not named") << "wifi" << 0 << "device_red.png" << QString();
}

void TestDeviceClassesPage::loadedRows()
{
    QFETCH(QString, stem);
    QFETCH(int, index);
    QFETCH(QString, picture);
    QFETCH(QString, tooltip);

    m_service->setRights(MixedRights);
    DeviceClassesPage page;
    auto *icon = rowWidget<QLabel>(&page, stem, "StatusIcon");
    QCOMPARE(rowWidget<QComboBox>(&page, stem, "ComboBox")->currentIndex(), index);
    // An empty picture means no pixmap, whose image is the null QImage.
    QCOMPARE(icon->pixmap().toImage(), picture.isEmpty() ? QImage() : image(picture));
    QCOMPARE(icon->toolTip(), tooltip);
}

void TestDeviceClassesPage::saveWritesWhatWasLoaded()
{
    m_service->setRights(MixedRights);
    DeviceClassesPage page;

    // Disabled rows go in with their loaded right. 21 and 27 have no row and 6 has no item
    // for its right: each goes back as loaded. 26 was never loaded and is left out, so the
    // service keeps its own rule for it.
    const std::map<int, QString> loaded = {{1, "10"},  {2, "0"},  {6, "10"}, {8, "10"},
                                           {14, "1"},  {16, "0"}, {21, "1"}, {26, QString()},
                                           {27, "10"}, {28, "1"}};
    // 16 goes out as 0 because 500 left its combo at Deny; 22's short line and unnamed codes with
    // rows go out as 0, their combos' index 0; 31 never appears.
    QCOMPARE(press(page, "savePushButton"), classList(loaded, "0"));

    // The user's choice goes out; the icon waits for the next load.
    auto *usb = page.findChild<QComboBox *>(QStringLiteral("usbStorageComboBox"));
    // Changing combos with no load after shows Save reads each combo's index, not the last loaded
    // right.
    usb->setCurrentIndex(1);
    auto *wifi = page.findChild<QComboBox *>(QStringLiteral("wifiComboBox"));
    wifi->setCurrentIndex(1);
    std::map<int, QString> chosen = loaded;
    chosen[1] = "1";
    chosen[18] = "1";
    // Only codes 1 and 18 differ from the first save, both now Allow.
    QCOMPARE(press(page, "savePushButton"), classList(chosen, "0"));
    QCOMPARE(page.findChild<QLabel *>(QStringLiteral("usbStorageStatusIcon"))->pixmap().toImage(),
             image("device_yellow.png"));
}

void TestDeviceClassesPage::laterLoads()
{
    m_service->setRights(MixedRights);
    DeviceClassesPage page;
    auto *usb = page.findChild<QComboBox *>(QStringLiteral("usbStorageComboBox"));
    auto *wifiIcon = page.findChild<QLabel *>(QStringLiteral("wifiStatusIcon"));

    // Rows the reply does not name keep what they show; 21 keeps its last loaded right.
    m_service->setRights("18\t0\t0\t\t1\t0\t\t1\n26\t0\t0\t\t0\t0\t\t1\n");
    page.loadRights();
    QCOMPARE(usb->currentIndex(), 2);
    QCOMPARE(wifiIcon->pixmap().toImage(), image("device_green.png"));
    QCOMPARE(wifiIcon->toolTip(), QStringLiteral("Allow Access"));
    const QString saved = press(page, "savePushButton");
    // 21 was named only in the first reply yet still goes out with right 1.
    QVERIFY(saved.contains(classLine(21, "1")));
    QVERIFY(saved.contains(classLine(26, "0")));
    // With 26 now known, every code 1 to 28 goes out.
    QCOMPARE(saved.count(QLatin1Char('\n')), 28);

    // A failed load changes no row.
    m_service.reset();
    page.loadRights();
    QCOMPARE(usb->currentIndex(), 2);
    // The save after the failed load equals the earlier one, so neither rows nor remembered rights
    // moved.
    QCOMPARE(press(page, "savePushButton"), saved);
    // 1 with the service gone, the same as for an empty reply in portsBlocked.
    QCOMPARE(page.blockedPortsCount(), 1);
}

void TestDeviceClassesPage::portsBlocked_data()
{
    QTest::addColumn<QString>("rights");
    QTest::addColumn<int>("blocked");

    // Codes 16, 17 and 18 with none denied give 1, as an empty reply does.
    QTest::newRow("none denied") << "16\t0\t0\t\t1\t0\t\t1\n17\t0\t0\t\t1\t0\t\t1\n"
                                    "18\t0\t0\t\t10\t0\t\t1"
                                 << 1;
    QTest::newRow("WiFi and Bluetooth") << "16\t0\t0\t\t1\t0\t\t1\n17\t0\t0\t\t0\t0\t\t1\n"
                                           "18\t0\t0\t\t0\t0\t\t1"
                                        << 2;
    // The denied code 1 is not counted; 16, 17 and 18 denied give 3.
    QTest::newRow("all three") << "16\t0\t0\t\t0\t0\t\t1\n17\t0\t0\t\t0\t0\t\t1\n"
                                  "18\t0\t0\t\t0\t0\t\t1\n1\t0\t0\t\t0\t0\t\t1"
                               << 3;
    // The same code denied twice counts twice.
    QTest::newRow("each denied rule counts") << "16\t0\t0\t\t0\t0\t\t1\n16\t0\t0\t\t0\t0\t\t1" << 2;
    // Non-zero second and third fields make a device rule, not counted even though it denies.
    QTest::newRow("device rules do not count") << "16\t04b8\t0005\tX\t0\t0\t\t1" << 1;
    QTest::newRow("nothing") << "" << 1;
}

void TestDeviceClassesPage::portsBlocked()
{
    QFETCH(QString, rights);
    QFETCH(int, blocked);

    m_service->setRights(rights.toStdString());
    DeviceClassesPage page;
    QCOMPARE(page.blockedPortsCount(), blocked);
    // A second call must give the same number, so calls do not add to each other.
    QCOMPARE(page.blockedPortsCount(), blocked);
}

void TestDeviceClassesPage::languageChange()
{
    m_service->setRights("1\t0\t0\t\t10\t0\t\t1\n22\t0\t0\t\t1\t0\t\t1");
    DeviceClassesPage page;
    // Made before show so the signal show emits is caught.
    QSignalSpy shown(&page, &DeviceClassesPage::widgetShown);
    page.show();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).at(0).toString(), QStringLiteral("Edit Device Type Rights"));
    auto *usb = page.findChild<QComboBox *>(QStringLiteral("usbStorageComboBox"));
    auto *usbIcon = page.findChild<QLabel *>(QStringLiteral("usbStorageStatusIcon"));
    usb->setCurrentIndex(1); // the user's pick survives the change

    gApplication->setLanguage(QStringLiteral("de"));
    // QTRY_COMPARE keeps processing events until the German text appears, allowing retranslation
    // to finish after setLanguage returns.
    QTRY_COMPARE(usb->itemText(0), QStringLiteral("Zugriff verweigern"));
    QCOMPARE(usb->itemText(1), QStringLiteral("Zugriff erlauben"));
    QCOMPARE(usb->itemText(2), QStringLiteral("Nur Lesezugriff"));
    // Retranslation replaces item texts only; the picked index 1 stays.
    QCOMPARE(usb->currentIndex(), 1);
    QCOMPARE(page.findChild<QLabel *>(QStringLiteral("usbStorageLabel"))->text(),
             QStringLiteral("USB-Speicherger\u00e4t"));
    for (const char *name : {"iPhoneLabel", "iPadLabel", "iPodLabel", "serialPortLabel"})
        QCOMPARE(page.findChild<QLabel *>(QLatin1String(name))->text(),
                 QString::fromLatin1(name).chopped(5).replace("serialPort", "Thunderbolt"));
    // The hidden row is retranslated too.
    QCOMPARE(page.findChild<QComboBox *>(QStringLiteral("plumwickSecureComboBox"))->itemText(0),
             QStringLiteral("Zugriff verweigern"));
    // Tooltips keep the text of their load until the next one.
    QCOMPARE(usbIcon->toolTip(), QStringLiteral("Read Only Access"));
    page.loadRights();
    // Reloading rebuilds the tooltip from the loaded right, now in German.
    QCOMPARE(usbIcon->toolTip(), QStringLiteral("Nur Lesezugriff"));

    // A page built while German is installed loads in German.
    DeviceClassesPage german;
    // Code 22 at 1 gives iPhone the German Allow tooltip at its first load.
    QCOMPARE(german.findChild<QLabel *>(QStringLiteral("iPhoneStatusIcon"))->toolTip(),
             QStringLiteral("Zugriff erlauben"));
    QCOMPARE(german.findChild<QPushButton *>(QStringLiteral("allowAllPushButton"))->text(),
             QStringLiteral("Alle erlauben"));
}

void TestDeviceClassesPage::wheelOverARightScrollsThePage()
{
    m_service->setRights("1\t0\t0\t\t0\t0\t\t1");
    DeviceClassesPage page;
    // 220 pixels is too short for all rows, so the scroll bar gets a range above 0.
    page.resize(640, 220); // short: the rows scroll
    page.show();
    // Waiting for exposure lets layouts settle before the range is read.
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto *area = page.findChild<QScrollArea *>(QStringLiteral("scrollArea"));
    QScrollBar *bar = area->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), 0);
    auto *usb = page.findChild<QComboBox *>(QStringLiteral("usbStorageComboBox"));
    QCOMPARE(usb->currentIndex(), 0);
    QVERIFY(!usb->hasFocus());

    // One notch down over "Deny Access", as the mouse gives it.
    const QPointF at = QRectF(usb->rect()).center();
    // A y angle delta of -120 is one notch rolled down on a standard wheel; no pixel delta,
    // buttons or modifiers, not inverted.
    QWheelEvent wheel(at, usb->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // Marks the event as coming from the window system rather than sent by code.
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    // notify delivers it straight to the combo through the application's event handling.
    QApplication::instance()->notify(usb, &wheel);

    // A plain QComboBox would step to its next item on this wheel; this one keeps Deny.
    QCOMPARE(usb->currentIndex(), 0);
    QVERIFY(!usb->hasFocus());
    // The bar moved, so the wheel scrolled the page instead.
    QVERIFY(bar->value() > 0);
}

ORV_SETTINGS_TEST_MAIN(TestDeviceClassesPage)
#include "tst_DeviceClassesPage.moc"
