// The main window: pages, status header, navigation, closing, and its local server.
#include "ActionLabel.h"
#include "CustomToolBox.h"
#include "CustomToolBoxItem.h"
#include "DeviceClassesPage.h"
#include "DevicesPage.h"
#include "ForeignPeer.h"
#include "LocalSockets.h"
#include "LogCapture.h"
#include "OrvVelmoDialog.h"
#include "ServiceClient.h"
#include "SettingsTestMain.h"
#include "TestPeer.h"
#include "WidgetTestUtil.h"

#include <QGroupBox>
#include <QLabel>
#include <QLocalSocket>
#include <QProgressDialog>
#include <QScreen>
#include <QStackedWidget>
#include <QStyleOptionGroupBox>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <memory>

namespace {

QString consolePath()
{
    // Socket path of the window's own listening server. The message tests push to it,
    // socketFileMode stats it, and the stale and live socket tests occupy it before a window is
    // built.
    return ServiceClient::socketPath(QStringLiteral("settings-console"));
}

QLabel *label(QObject *window, const char *name)
{
    return child<QLabel>(window, name);
}

// Scans every ActionLabel under the window and returns the first whose action text matches
// exactly, or nullptr. The match is on shown text, so after a language change callers must pass
// the translated text, as languageChange does with "Geräte".
ActionLabel *entry(QObject *window, const QString &text)
{
    for (ActionLabel *candidate : window->findChildren<ActionLabel *>())
        if (candidate->action()->text() == text)
            return candidate;
    return nullptr;
}

// Fills the style option the way the group box itself does, so subControlRect gives the check box
// rectangle for the current style. Clicking its centre then toggles the section wherever that
// style places the box, rather than relying on a fixed point.
void clickTitle(CustomToolBoxItem *section)
{
    auto *box = child<QGroupBox>(section, "titleGroupbox");
    QStyleOptionGroupBox option;
    option.initFrom(box);
    // Title text and alignment go into the option as well, since the style positions the check box
    // relative to the label.
    option.subControls = QStyle::SC_GroupBoxCheckBox | QStyle::SC_GroupBoxLabel;
    option.text = box->title();
    option.textAlignment = box->alignment();
    const QRect checkBox = box->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                        QStyle::SC_GroupBoxCheckBox, box);
    QTest::mouseClick(box, Qt::LeftButton, {}, checkBox.center());
}

// Walks up the parent chain and returns the nearest CustomToolBoxItem ancestor of the label, or
// nullptr if the label sits outside every section.
CustomToolBoxItem *sectionOf(ActionLabel *label)
{
    for (QObject *up = label->parent(); up; up = up->parent())
        if (auto *section = qobject_cast<CustomToolBoxItem *>(up))
            return section;
    return nullptr;
}

} // namespace

class TestOrvVelmoDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void pagesAtTheirIndexes();
    void busyDialogWaitsForADeployment();
    void statusHeader_data();
    void statusHeader();
    void navigation_data();
    void navigation();
    void logoGoesHome();
    void escapeAndReturnDoNothing();
    void closeStoresGeometryAndLanguage();
    void geometryRestored();
    void restoredGeometryComesOnScreen_data();
    void restoredGeometryComesOnScreen();
    void languageChange();
    void rightsListKeptForDeployment();
    void messages();
    void activateBringsWindowToFront();
    void socketFileMode();
    void dropsMessagesFromOtherUsers();
    void replacesStaleSocketFile();
    void leavesALiveServerAlone();

private:
    // Fake service peer on the "service" socket path. It is rebuilt in each init, so every test
    // starts with a fresh request log and the default handler.
    std::unique_ptr<TestPeer> m_service;
    // Shared with the handler lambda through the pointer, so a test can change the count the fake
    // service answers after the handler is installed.
    std::shared_ptr<std::atomic<int>> m_logCount;
    // Reply text for GET:SETTING:geometry. While it is empty the handler closes the connection
    // instead of answering.
    std::shared_ptr<std::string> m_geometryReply;
};

void TestOrvVelmoDialog::init()
{
    // New objects on every init, so a count or geometry set by one test never reaches the next
    // test's handler.
    m_logCount = std::make_shared<std::atomic<int>>(0);
    m_geometryReply = std::make_shared<std::string>();
    m_service = std::make_unique<TestPeer>(ServiceClient::socketPath("service").toStdString());
    auto count = m_logCount;
    auto geometry = m_geometryReply;
    // Default handler: it answers the log count and, once set, the stored geometry. Any other
    // request has its connection closed at once, which the window gets as no answer.
    m_service->setHandler([count, geometry](const std::string &request) {
        if (request == "GET:LOG:COUNT:*")
            return TestPeer::Reply::text(std::to_string(count->load()));
        if (request == "GET:SETTING:geometry" && !geometry->empty())
            return TestPeer::Reply::text(*geometry);
        return TestPeer::Reply::closeAtOnce();
    });
    QVERIFY(m_service->start());
}

void TestOrvVelmoDialog::cleanup()
{
    m_service.reset();
    // languageChange switches the application to German, and later tests compare English texts, so
    // English is restored after every test.
    gApplication->setLanguage(QStringLiteral("en"));
}

void TestOrvVelmoDialog::pagesAtTheirIndexes()
{
    OrvVelmoDialog window;
    auto *stack = child<QStackedWidget>(&window, "mainStackedWidget");
    QVERIFY(stack);
    // Expected page class at each stack index. navigation_data's indexes, such as Help at 5 and
    // Farlane at 8, rely on this order.
    const QStringList classes = {"DevicesPage",      "DeviceClassesPage",    "LogsReportPage",
                                 "SystemAlertsPage", "ComputerSettingsPage", "HelpPage",
                                 "AboutPage",        "UpdatePage",           "OrvFarlanePage"};
    QCOMPARE(stack->count(), classes.size());
    for (int index = 0; index < classes.size(); ++index) {
        QCOMPARE(QLatin1String(stack->widget(index)->metaObject()->className()), classes.at(index));
        QCOMPARE(stack->widget(index)->parent(), stack); // owned by the window
    }
    QCOMPARE(stack->currentIndex(), 0);
    QCOMPARE(window.windowTitle(), QStringLiteral("Orvane Velmo"));
    // 900x600 is also the size geometryRestored expects when no usable geometry is stored.
    QCOMPARE(window.size(), QSize(900, 600));
}

void TestOrvVelmoDialog::busyDialogWaitsForADeployment()
{
    OrvVelmoDialog window;
    window.show();
    auto *busy = window.findChild<QProgressDialog *>();
    QVERIFY(busy);
    QVERIFY(busy->isModal());
    QCOMPARE(busy->windowTitle(), QStringLiteral("Status"));
    // A minimum and maximum of 0 put QProgressDialog into its busy-indicator mode rather than
    // showing a percentage.
    QCOMPARE(busy->minimum(), 0);
    QCOMPARE(busy->maximum(), 0);
    QVERIFY(!busy->isVisible());
    // Nothing may show it by itself a few seconds after start (the dialog's own timer).
    for (QTimer *timer : busy->findChildren<QTimer *>())
        QVERIFY(!timer->isActive());
}

void TestOrvVelmoDialog::statusHeader_data()
{
    // countReply is what the fake service sends for the log count. An empty value means it sends
    // nothing and closes the connection.
    QTest::addColumn<QString>("countReply");
    QTest::addColumn<QString>("threats");

    QTest::newRow("a count") << "42"
                             << "42";
    // A reply that is not a number shows as 0, the same as no reply at all.
    QTest::newRow("an error") << "ERROR no log"
                              << "0";
    QTest::newRow("no answer") << ""
                               << "0";
}

void TestOrvVelmoDialog::statusHeader()
{
    QFETCH(QString, countReply);
    QFETCH(QString, threats);

    // Replaces init's handler for this test only. Geometry is left unanswered, so the window keeps
    // its form size.
    m_service->setHandler([countReply](const std::string &request) {
        if (request == "GET:LOG:COUNT:*" && !countReply.isEmpty())
            return TestPeer::Reply::text(countReply.toStdString());
        return TestPeer::Reply::closeAtOnce();
    });
    OrvVelmoDialog window;
    // Checked without show(): the counts are already in place once the constructor returns.
    QCOMPARE(label(&window, "nrThreatsLabel")->text(), threats);
    QCOMPARE(label(&window, "nrPortsLabel")->text(), QStringLiteral("1")); // never less than 1
    QCOMPARE(label(&window, "nrDevicesAllowedLabel")->text(), QStringLiteral("0"));
    QCOMPARE(label(&window, "nrDevicesBlockedLabel")->text(), QStringLiteral("0"));
    QCOMPARE(label(&window, "deviceControlStatusLabel")->text(),
             QStringLiteral("Device Control Enabled"));
    QCOMPARE(label(&window, "threatsLabel")->text(), QStringLiteral("Threats prevented"));
}

void TestOrvVelmoDialog::navigation_data()
{
    QTest::addColumn<QString>("entryText");
    QTest::addColumn<int>("stackIndex");
    QTest::addColumn<QString>("location");

    // Each row gives the entry's text, the stack index it must select and the location label it
    // must show. For the About row, the entry text differs from the row name.
    QTest::newRow("Devices") << "Devices" << 0 << "Edit Device Rights";
    QTest::newRow("Device Types") << "Device Types" << 1 << "Edit Device Type Rights";
    QTest::newRow("Logs Report") << "Logs Report" << 2 << "Raw Logging";
    QTest::newRow("Alerts Settings") << "Alerts Settings" << 3 << "E-mail Alerts";
    QTest::newRow("General Settings") << "General Settings" << 4 << "General Settings";
    QTest::newRow("Help") << "Help" << 5 << "Help";
    QTest::newRow("About") << "About ORV Velmo" << 6 << "About";
    QTest::newRow("Update") << "Update" << 7 << "Update";
    QTest::newRow("Farlane") << "Farlane" << 8 << "Orvane Farlane";
}

void TestOrvVelmoDialog::navigation()
{
    QFETCH(QString, entryText);
    QFETCH(int, stackIndex);
    QFETCH(QString, location);

    OrvVelmoDialog window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *stack = child<QStackedWidget>(&window, "mainStackedWidget");
    QCOMPARE(stack->currentIndex(), 0);
    QCOMPARE(label(&window, "locationLabel")->text(), QStringLiteral("Edit Device Rights"));

    ActionLabel *target = entry(&window, entryText);
    QVERIFY(target);
    CustomToolBoxItem *section = sectionOf(target);
    QVERIFY(section);
    // When the target's section starts closed it is opened by its title first. Opening alone must
    // switch the stack to that section's first label's page, before the entry itself is clicked.
    if (!section->isOpen()) {
        // Opening a section shows its first page.
        clickTitle(section);
        QVERIFY(section->isOpen());
        QCOMPARE(stack->currentIndex(), section->labels().first()->stackIndex());
    }
    // (5, 5) is a point just inside the label's top-left corner.
    QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(stack->currentIndex(), stackIndex);
    QCOMPARE(label(&window, "locationLabel")->text(), location);

    // Exactly one section is open.
    int open = 0;
    // After every navigation exactly one section may be open, so opening one closes the others.
    for (CustomToolBoxItem *each : window.findChildren<CustomToolBoxItem *>())
        open += each->isOpen() ? 1 : 0;
    QCOMPARE(open, 1);
}

void TestOrvVelmoDialog::logoGoesHome()
{
    OrvVelmoDialog window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *stack = child<QStackedWidget>(&window, "mainStackedWidget");
    QLabel *logo = label(&window, "leftLogoLabel");
    // Emitting linkActivated directly stands in for a click, so the test does not have to find the
    // link's position inside the label.
    QVERIFY(logo->text().contains(QStringLiteral("<a href=")));

    // Within the first section, the shown page stays.
    QTest::mouseClick(entry(&window, QStringLiteral("Device Types")), Qt::LeftButton, {},
                      QPoint(5, 5));
    QCOMPARE(stack->currentIndex(), 1);
    emit logo->linkActivated(QStringLiteral("x"));
    QCOMPARE(stack->currentIndex(), 1);

    // From another section, the first section opens with the Devices page.
    ActionLabel *help = entry(&window, QStringLiteral("Help"));
    // Opening Help's section shows its first page, index 5 in navigation_data. The logo must then
    // bring back section one and page 0, and close Help's section.
    clickTitle(sectionOf(help));
    QCOMPARE(stack->currentIndex(), 5);
    emit logo->linkActivated(QStringLiteral("x"));
    QCOMPARE(stack->currentIndex(), 0);
    QVERIFY(sectionOf(entry(&window, QStringLiteral("Devices")))->isOpen());
    QVERIFY(!sectionOf(help)->isOpen());
}

void TestOrvVelmoDialog::escapeAndReturnDoNothing()
{
    OrvVelmoDialog window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The window is a QDialog (exec is used elsewhere), where Escape would normally reject it and
    // Return or Enter would press a default button. None of these keys may close it.
    QTest::keyClick(&window, Qt::Key_Escape);
    QTest::keyClick(&window, Qt::Key_Return);
    QTest::keyClick(&window, Qt::Key_Enter);
    QVERIFY(window.isVisible());
}

void TestOrvVelmoDialog::closeStoresGeometryAndLanguage()
{
    OrvVelmoDialog window;
    // Requests sent while the window was being built are dropped, so only what closing sends is
    // counted below.
    m_service->clearRequests();
    // Larger than the window's least size, which its texts decide.
    QSize size;
    // The zero-delay timer fires after exec's event loop has started, so the resize and close
    // happen inside a running modal loop. exec returns 0, the value of QDialog::Rejected.
    QTimer::singleShot(0, &window, [&] {
        // The added margin keeps resize above the minimum, so the size compared later is exactly
        // the one set here.
        size = window.minimumSize() + QSize(50, 40);
        window.resize(size);
        window.close();
    });
    QCOMPARE(window.exec(), 0);

    // The Devices page keeps its own header state on show and hide; leave that aside.
    std::vector<std::string> requests;
    for (const std::string &request : m_service->requestTexts())
        if (request.find(":devices.header") == std::string::npos)
            requests.push_back(request);
    // Exactly two requests remain, geometry first and then language, in that order.
    QCOMPARE(requests.size(), size_t(2));
    const QByteArray geometryRequest = QByteArray::fromStdString(requests.at(0));
    // The prefix "PUT:SETTING:geometry:12:" is 24 characters long (4 + 8 + 9 + 3), so mid(24)
    // below is the stored geometry payload.
    QVERIFY(geometryRequest.startsWith("PUT:SETTING:geometry:12:"));
    QCOMPARE(requests.at(1), std::string("PUT:SETTING:language:10:en"));

    // What was stored restores the size.
    *m_geometryReply = "12:" + geometryRequest.mid(24).toStdString();
    OrvVelmoDialog next;
    QCOMPARE(next.size(), size);
}

void TestOrvVelmoDialog::geometryRestored()
{
    // Missing or unusable geometry keeps the form's size.
    for (const char *reply : {"", "12:not a geometry"}) {
        *m_geometryReply = reply;
        OrvVelmoDialog window;
        QCOMPARE(window.size(), QSize(900, 600));
    }
}

void TestOrvVelmoDialog::restoredGeometryComesOnScreen_data()
{
    QTest::addColumn<QRect>("stored");
    // Rows are based on the test machine's available area. In the third row the window starts 300
    // px left of the right edge and 200 px above the bottom, so about 600 px of its width and 400
    // px of its height fall outside.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QTest::newRow("from a larger screen") << QRect(-200, -150, 2600, 1600);
    QTest::newRow("title bar above the screen") << QRect(200, -80, 900, 600);
    QTest::newRow("past the right and the bottom")
        << QRect(screen.right() - 300, screen.bottom() - 200, 900, 600);
    QTest::newRow("on a screen to the left") << QRect(-2000, 100, 900, 600);
}

void TestOrvVelmoDialog::restoredGeometryComesOnScreen()
{
    QFETCH(QRect, stored);
    {
        // What a window stored there on closing.
        QWidget elsewhere;
        // A throwaway widget at the stored rectangle yields the saveGeometry bytes a window closed
        // there would have stored. The scope destroys it before the dialog is built.
        elsewhere.setGeometry(stored);
        *m_geometryReply = "12:" + elsewhere.saveGeometry().toStdString();
    }
    OrvVelmoDialog window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect area = window.screen()->availableGeometry();
    // Its frame, title bar included, on the screen; no larger than the screen lets it be.
    QTRY_VERIFY2(area.contains(window.frameGeometry()),
                 qPrintable(QStringLiteral("%1,%2 %3x%4")
                                .arg(window.frameGeometry().x())
                                .arg(window.frameGeometry().y())
                                .arg(window.frameGeometry().width())
                                .arg(window.frameGeometry().height())));
    // Either a title bar lies above the client area, or the window has no decoration and its frame
    // equals its geometry.
    QVERIFY(window.geometry().top() > window.frameGeometry().top() ||
            window.frameGeometry() == window.geometry());
}

void TestOrvVelmoDialog::languageChange()
{
    OrvVelmoDialog window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *toolBox = child<CustomToolBox>(&window, "customToolBox");
    QVERIFY(toolBox);
    toolBox->setMinimumWidth(300); // the width at the moment of the change decides the padding
    // QTRY because the layout applies the new minimum width only after processing events.
    QTRY_COMPARE(toolBox->width(), 300);
    m_logCount->store(5);
    // The count changed after construction, yet the label still shows 0 until the language change
    // below makes the window re-read it.
    QCOMPARE(label(&window, "nrThreatsLabel")->text(), QStringLiteral("0"));

    gApplication->setLanguage(QStringLiteral("de"));
    // Lookup uses the German entry text because entry matches on the shown text.
    QTRY_VERIFY(entry(&window, QStringLiteral("Ger\u00e4te"))); // the change event is posted
    QCOMPARE(label(&window, "threatsLabel")->text(), QStringLiteral("Abgewehrte Bedrohungen"));
    QCOMPARE(label(&window, "nrThreatsLabel")->text(), QStringLiteral("5"));

    auto *rights = sectionOf(entry(&window, QStringLiteral("Ger\u00e4te")));
    const QString title = rights->title();
    const QString word = QStringLiteral("Rechte");
    QVERIFY2(title.startsWith(word), qPrintable(title));
    // The title is the word padded with spaces: their count is 300 divided by the width of one
    // space in 9 pt Tahoma. If a space is 3 px wide, 100 spaces follow "Rechte", giving a title
    // length of 6 + 100 = 106.
    const int spaces =
        300 / QFontMetrics(QFont(QStringLiteral("Tahoma"), 9)).horizontalAdvance(QLatin1Char(' '));
    QCOMPARE(title.size(), word.size() + spaces);
    // trimmed() removes only that padding, so nothing else may surround the word.
    QCOMPARE(title.trimmed(), word);
}

void TestOrvVelmoDialog::rightsListKeptForDeployment()
{
    OrvVelmoDialog window;
    // Each page emits a tab-separated rights string. Whichever page emitted last is the one
    // rightsListToSend returns.
    emit window.findChild<DeviceClassesPage *>()->rightsChanged(
        QStringLiteral("1\t0\t0\t\t0\t0\t\t1"));
    QCOMPARE(window.rightsListToSend(), QStringLiteral("1\t0\t0\t\t0\t0\t\t1"));
    emit window.findChild<DevicesPage *>()->rightsChanged(
        QStringLiteral("1\t781\t5567\tABC\t1\t0\t\t1"));
    QCOMPARE(window.rightsListToSend(), QStringLiteral("1\t781\t5567\tABC\t1\t0\t\t1"));
}

void TestOrvVelmoDialog::messages()
{
    OrvVelmoDialog window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The fake service now answers 9. The threats label staying at 0 below shows that the
    // device-change messages did not re-read the count.
    m_logCount->store(9);
    LogCapture log;

    // The message with its ":1:0" suffix and the bare name both cause a refresh.
    QVERIFY(pushMessage(consolePath(), "kvt_device_changed:1:0"));
    QTRY_VERIFY(log.contains(QStringLiteral("Refresh device list")));
    QVERIFY(pushMessage(consolePath(), "kvt_device_changed"));
    QTRY_COMPARE(log.lines().filter(QStringLiteral("Refresh device list")).size(), 2);
    // A device change reloads the list only: the counters stay as they were.
    QCOMPARE(label(&window, "nrThreatsLabel")->text(), QStringLiteral("0"));

    // Names are matched case-sensitively: the capitalised message is logged as received (the third
    // such line) but causes no refresh.
    QVERIFY(pushMessage(consolePath(), "Kvt_device_changed"));
    QTRY_COMPARE(log.lines().filter(QStringLiteral("received message")).size(), 3);
    QCOMPARE(log.lines().filter(QStringLiteral("Refresh device list")).size(), 2);
}

void TestOrvVelmoDialog::activateBringsWindowToFront()
{
    OrvVelmoDialog window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QWidget other;
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));

    // Moves activation to the other widget and waits for it, so each check starts with the window
    // inactive.
    const auto activateOther = [&] {
        other.activateWindow();
        QTRY_VERIFY(other.isActiveWindow());
    };

    activateOther();
    LogCapture log;
    // "Activate" with a capital letter is received but must not raise the window. processEvents
    // lets any pending activation run before the check.
    QVERIFY(pushMessage(consolePath(), "Activate"));
    QTRY_VERIFY(log.contains(QStringLiteral("received message")));
    QCoreApplication::processEvents();
    QVERIFY(!window.isActiveWindow());

    // Both lowercase spellings must bring the window to the front.
    for (const char *message : {"activate", "activated"}) {
        activateOther();
        QVERIFY(pushMessage(consolePath(), message));
        QTRY_VERIFY2(window.isActiveWindow(), message);
    }
}

void TestOrvVelmoDialog::socketFileMode()
{
    OrvVelmoDialog window;
    struct stat st = {};
    QCOMPARE(stat(QFile::encodeName(consolePath()).constData(), &st), 0);
    QVERIFY(S_ISSOCK(st.st_mode));
    // 0766 gives the owner read, write and execute, and group and others read and write.
    QCOMPARE(st.st_mode & 0777, mode_t(0766)); // reachable by the service, whoever it runs as
}

void TestOrvVelmoDialog::dropsMessagesFromOtherUsers()
{
    // The foreign peer needs the right to switch to another uid, so without it the test is
    // skipped.
    if (!ForeignPeer::canRunAsOtherUser())
        QSKIP("needs root to connect as another user");
    OrvVelmoDialog window;
    LogCapture log;
    // The message sent as another user is one that would otherwise refresh the device list, so the
    // missing refresh below shows that it was dropped.
    const pid_t child = ForeignPeer::sendAs(ForeignPeer::NobodyUid, consolePath().toStdString(),
                                            "kvt_device_changed:1:0");
    QTRY_VERIFY2(log.contains(QStringLiteral("dropping message from untrusted peer")),
                 qPrintable(log.joined()));
    ForeignPeer::exitStatus(child);
    QVERIFY(!log.contains(QStringLiteral("Refresh device list")));
    QVERIFY(!log.contains(QStringLiteral("received message")));

    // Our own user still gets through.
    QVERIFY(pushMessage(consolePath(), "kvt_device_changed"));
    QTRY_VERIFY(log.contains(QStringLiteral("Refresh device list")));
}

void TestOrvVelmoDialog::replacesStaleSocketFile()
{
    // LogCapture is created before the window so that the constructor's log lines about the
    // leftover file are caught.
    QVERIFY(leaveStaleSocket(consolePath()));
    LogCapture log;
    OrvVelmoDialog window;
    QVERIFY(log.contains(QStringLiteral("removed stale socket file")));
    QVERIFY(!log.contains(QStringLiteral("failed to listen on")));
    QVERIFY(pushMessage(consolePath(), "kvt_device_changed"));
    QTRY_VERIFY(log.contains(QStringLiteral("Refresh device list")));
}

void TestOrvVelmoDialog::leavesALiveServerAlone()
{
    // A real server already listens on the path before the window is built.
    TestPeer live(consolePath().toStdString());
    live.setReadOnce(true);
    QVERIFY(live.start());
    {
        LogCapture log;
        OrvVelmoDialog window;
        // The window must give up listening, not delete the file the live server uses.
        QVERIFY(log.contains(QStringLiteral("failed to listen on")));
        QVERIFY(!log.contains(QStringLiteral("removed stale socket file")));
    }
    // The running server still has its file and its messages (after the window's probe,
    // which connects and sends nothing).
    live.clearRequests();
    QVERIFY(pushMessage(consolePath(), "activate"));
    // Waits up to 30000 ms for one request to reach the live server.
    QVERIFY(live.waitForRequests(1, 30000));
    QCOMPARE(live.requestTexts().back(), std::string("activate"));
}

ORV_SETTINGS_TEST_MAIN(TestOrvVelmoDialog)
#include "tst_OrvVelmoDialog.moc"
