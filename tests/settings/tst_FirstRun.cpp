// The first run: the language chooser, the rights assistant with its deployments and its
// "settings-console" server, the tray notice, and the sequence of the three.
#include "BusyDialogCheck.h"
#include "DeviceClassesPage.h"
#include "DevicesPage.h"
#include "ForeignPeer.h"
#include "LanguageChooserDialog.h"
#include "LanguageList.h"
#include "LocalSockets.h"
#include "LogCapture.h"
#include "MinimizeInformationMessageBox.h"
#include "ModalAnswer.h"
#include "RightsServiceFake.h"
#include "ServiceClient.h"
#include "SettingsTestMain.h"
#include "TestPeer.h"
#include "TipsDialog.h"
#include "WidgetTestUtil.h"

#include <QComboBox>
#include <QLabel>
#include <QLocalSocket>
#include <QProgressDialog>
#include <QPushButton>
#include <QStackedWidget>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

namespace {

// Path of the assistant's "settings-console" socket, built by ServiceClient::socketPath like the
// "notifier" and "service" paths used below, so the tests and the dialog agree on one file.
QString consolePath()
{
    return ServiceClient::socketPath(QStringLiteral("settings-console"));
}

// Uses lstat, so a socket file counts even when no server listens behind it; the sequence test
// relies on this to see whether the server's file is present at each step.
bool consoleSocketExists()
{
    struct stat st = {};
    return ::lstat(QFile::encodeName(consolePath()).constData(), &st) == 0;
}

// Builds one tab-separated rights line with the code in the first field and the right in the
// fifth; for example classLine(5, 1) gives "5\t0\t0\t\t1\t0\t\t1". Tests match these lines as
// prefixes of what the assistant sends.
std::string classLine(int code, int right)
{
    return std::to_string(code) + "\t0\t0\t\t" + std::to_string(right) + "\t0\t\t1";
}

// Same layout as classLine with "1" first and the fields 0781, 5567 and SER1 filled in, so
// deviceLine(0) and deviceLine(1) differ only in the fifth field; that lets a test see one device
// rule replace the other.
std::string deviceLine(int right)
{
    return "1\t0781\t5567\tSER1\t" + std::to_string(right) + "\t0\t\t1";
}

// One device of class 1, vendor 0781, product 5567, serial SER1, as "GET:LISTALL" gives it.
const char DeviceList[] = "1\ta\tb\tc\td\te\tf\tStick\t\t1921\t21863\tSER1\tVendor\tProduct\t0\t\t1"
                          "\t1\t1024\t\t0\t\t2026-12-01 10:20:30\n";

// Matches only these two exact texts; a request that merely starts with "GET:RIGHTS:" but has more
// after it is not counted.
bool isReload(const std::string &request)
{
    return request == "GET:LISTALL" || request == "GET:RIGHTS:";
}

// Keeps the reloads in arrival order, so comparisons check both how many refreshes happened and
// which came first; PUT requests and anything else are dropped.
std::vector<std::string> reloadsIn(const std::vector<std::string> &requests)
{
    std::vector<std::string> reloads;
    std::copy_if(requests.begin(), requests.end(), std::back_inserter(reloads), isReload);
    return reloads;
}

// Expected in English, the language cleanup restores after every test.
const QString ClassesHeader = QStringLiteral("Here you can edit rights for device classes");
const QString DevicesHeader =
    QStringLiteral("Here you can edit rights for a particular connected device");

} // namespace

// init and cleanup run around each test slot, so every test gets a fresh rights service fake and a
// fresh notifier peer.
class TestFirstRun : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void chooserForm();
    void chooserAppliesTheStoredLanguage_data();
    void chooserAppliesTheStoredLanguage();
    void chooserPickKeepsOnClose_data();
    void chooserPickKeepsOnClose();
    void noticeForm();
    void assistantPages();
    void assistantLanguageChangeOnDevicesPage();
    void assistantDeploysFromBothPages();
    void assistantBusyDialogNeverCancellable_data();
    void assistantBusyDialogNeverCancellable();
    void assistantServerMessages();
    void assistantServerRecoversAStaleSocket();
    void assistantServerLeavesALiveServerAlone();
    void assistantServerDropsOtherUsers();
    void sequence_data();
    void sequence();

private:
    // Recreated for each test; tests that answer settings requests themselves reset it before
    // starting their own TestPeer on the "service" path.
    std::unique_ptr<RightsServiceFake> m_service;
    // Records each announcement, such as "language:de", sent to the "notifier" socket.
    std::unique_ptr<TestPeer> m_notifier;
};

// Both peers must be listening before any dialog is built, since the dialogs send requests as soon
// as they are shown; a failed start aborts the test.
void TestFirstRun::init()
{
    m_service = std::make_unique<RightsServiceFake>();
    QVERIFY(m_service->start());
    m_notifier = std::make_unique<TestPeer>(ServiceClient::socketPath("notifier").toStdString());
    m_notifier->setReadOnce(true);
    QVERIFY(m_notifier->start());
}

// The peers go first, then the language goes back to "en"; processEvents delivers that change so
// the next test starts with English texts.
void TestFirstRun::cleanup()
{
    m_notifier.reset();
    m_service.reset();
    gApplication->setLanguage(QStringLiteral("en"));
    QCoreApplication::processEvents();
}

void TestFirstRun::chooserForm()
{
    LanguageChooserDialog chooser;
    chooser.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chooser));
    QCOMPARE(chooser.windowTitle(), QStringLiteral("Choose your language"));
    // The form's size is the least; a longer label makes it grow.
    QCOMPARE(chooser.minimumSize(), QSize(300, 105));
    // The size is the hint grown to at least the minimum in each dimension; a hint of 280x120
    // would give 300x120.
    QCOMPARE(chooser.size(), chooser.sizeHint().expandedTo(QSize(300, 105)));
    QVERIFY(chooser.windowFlags().testFlag(Qt::WindowCloseButtonHint));

    auto *combo = child<QComboBox>(&chooser, "languageComboBox");
    // Each language is shown in its own name, and the item data holds that same name rather than a
    // code, which the loop checks entry by entry.
    const QStringList names = {
        QStringLiteral("English"),          QStringLiteral("Deutsch"),
        QString::fromUtf8("Fran\u00e7ais"), QStringLiteral("Magyar"),
        QStringLiteral("Polski"),           QString::fromUtf8("Rom\u00e2n\u0103")};
    QCOMPARE(combo->count(), names.size());
    for (int i = 0; i < names.size(); ++i) {
        QCOMPARE(combo->itemText(i), names.at(i));
        QCOMPARE(combo->itemData(i).toString(), names.at(i));
    }
    // The lookup is case-sensitive: "Fr" falls back to 0, the English entry, while "fr" is index
    // 2, as the pick test shows.
    QCOMPARE(LanguageChooserDialog::languageIndex(QStringLiteral("pl")), 4);
    QCOMPARE(LanguageChooserDialog::languageIndex(QStringLiteral("Fr")), 0);

    // The label's shortcut moves the focus to the combo box.
    QTRY_VERIFY(chooser.isActiveWindow());
    // Focus goes to OK first, so the check proves that Alt+L moved it rather than that the combo
    // box already had it.
    child<QPushButton>(&chooser, "okPushButton")->setFocus();
    QTest::keyClick(&chooser, Qt::Key_L, Qt::AltModifier);
    QTRY_VERIFY(combo->hasFocus());

    // The click hides and accepts the dialog before it returns, so visibility and result are
    // checked without waiting.
    QTest::mouseClick(child<QPushButton>(&chooser, "okPushButton"), Qt::LeftButton);
    QVERIFY(!chooser.isVisible());
    QCOMPARE(chooser.result(), int(QDialog::Accepted));
}

void TestFirstRun::chooserAppliesTheStoredLanguage_data()
{
    QTest::addColumn<QString>("stored"); // "-": nothing stored
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("title");

    // The rows cover no stored value, an empty one, a known code and an unknown one; all but
    // German fall back to "en".
    QTest::newRow("nothing stored") << "-"
                                    << "en"
                                    << "Choose your language";
    QTest::newRow("empty") << ""
                           << "en"
                           << "Choose your language";
    QTest::newRow("German") << "de"
                            << "de" << QString::fromUtf8("W\u00e4hlen Sie Ihre Sprache");
    QTest::newRow("not available") << "xx"
                                   << "en"
                                   << "Choose your language";
}

void TestFirstRun::chooserAppliesTheStoredLanguage()
{
    QFETCH(QString, stored);
    QFETCH(QString, code);
    QFETCH(QString, title);

    // The rights fake has no settings: a hook answers the language read.
    TestPeer settings(ServiceClient::socketPath("service").toStdString());
    m_service.reset();
    auto puts = std::make_shared<std::vector<std::string>>();
    // Answers only the language read, and only when a value is stored, with "10:" in front of it;
    // every other request, including the PUT sent back, gets closeAtOnce.
    settings.setHandler([stored](const std::string &request) {
        if (request == "GET:SETTING:language" && stored != QLatin1String("-"))
            return TestPeer::Reply::text("10:" + stored.toStdString());
        return TestPeer::Reply::closeAtOnce();
    });
    QVERIFY(settings.start());

    LanguageChooserDialog chooser;
    chooser.show();
    // show() applies the language itself, so it is checked without waiting; only the retranslated
    // title needs QTRY.
    QCOMPARE(gApplication->language(), code);
    QCOMPARE(child<QComboBox>(&chooser, "languageComboBox")->currentIndex(),
             LanguageChooserDialog::languageIndex(code));
    // Applied, stored and announced as the dialog opens.
    QCOMPARE(settings.requestTexts(),
             (std::vector<std::string>{"GET:SETTING:language",
                                       "PUT:SETTING:language:10:" + code.toStdString()}));
    QCOMPARE(m_notifier->requestTexts(),
             std::vector<std::string>{"language:" + code.toStdString()});
    QTRY_COMPARE(chooser.windowTitle(), title);
}

void TestFirstRun::chooserPickKeepsOnClose_data()
{
    // The pick must survive both ways out of the dialog: accepting with OK and rejecting with
    // close.
    QTest::addColumn<bool>("okButton");
    QTest::newRow("OK") << true;
    QTest::newRow("close button") << false;
}

void TestFirstRun::chooserPickKeepsOnClose()
{
    QFETCH(bool, okButton);

    // Every request is recorded and answered with closeAtOnce, so the dialog finds no stored
    // language here.
    TestPeer settings(ServiceClient::socketPath("service").toStdString());
    m_service.reset();
    settings.setDefaultReply(TestPeer::Reply::closeAtOnce());
    QVERIFY(settings.start());

    LanguageChooserDialog chooser;
    // Runs once exec() has started its event loop; the clears drop what the dialog sent while
    // opening, so only the two picks are counted.
    QTimer::singleShot(0, &chooser, [&] {
        settings.clearRequests();
        m_notifier->clearRequests();
        // Index 2 is the French entry, so each activation stores and announces "fr".
        emit child<QComboBox>(&chooser, "languageComboBox")->activated(2);
        // Picking the same one again applies it again.
        emit child<QComboBox>(&chooser, "languageComboBox")->activated(2);
        if (okButton)
            child<QPushButton>(&chooser, "okPushButton")->click();
        else
            chooser.close();
    });
    // exec gives Accepted for OK and Rejected for close, and the French pick stays in both rows.
    QCOMPARE(chooser.exec(), int(okButton ? QDialog::Accepted : QDialog::Rejected));
    QCOMPARE(gApplication->language(), QStringLiteral("fr"));
    QCOMPARE(settings.requestTexts(), (std::vector<std::string>{"PUT:SETTING:language:10:fr",
                                                                "PUT:SETTING:language:10:fr"}));
    QCOMPARE(m_notifier->requestTexts(), (std::vector<std::string>{"language:fr", "language:fr"}));
    // QTRY, because the retranslation reaches the label through the event loop.
    QTRY_COMPARE(child<QLabel>(&chooser, "label_2")->text(), QStringLiteral("&Langue actuelle :"));
}

void TestFirstRun::noticeForm()
{
    MinimizeInformationMessageBox notice;
    QCOMPARE(notice.windowTitle(), QStringLiteral("Orvane Velmo"));
    // The form's size is the least; a longer notice makes it grow.
    QCOMPARE(notice.minimumSize(), QSize(465, 120));
    // Same rule as the chooser: the size hint grown to at least the minimum.
    QCOMPARE(notice.size(), notice.sizeHint().expandedTo(QSize(465, 120)));
    QVERIFY(notice.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    auto *text = child<QLabel>(&notice, "label");
    QCOMPARE(text->text(), QStringLiteral("Orvane Velmo will be minimized to the system tray!"));
    // The stylesheet names the tray icon by resource path, and the pixmap check proves that
    // resource loads.
    QVERIFY(notice.styleSheet().contains(
        QStringLiteral(":/resources/images/ORVVelmoSystemTrayIcon.png")));
    QVERIFY(!QPixmap(QStringLiteral(":/resources/images/ORVVelmoSystemTrayIcon.png")).isNull());

    // The label is retranslated while the title reads the same in both languages.
    gApplication->setLanguage(QStringLiteral("de"));
    QTRY_COMPARE(text->text(), QStringLiteral("Orvane Velmo wird in den Infobereich minimiert!"));
    QCOMPARE(notice.windowTitle(), QStringLiteral("Orvane Velmo"));

    // The click is queued so that it runs inside exec's event loop.
    QTimer::singleShot(0, &notice, [&] { child<QPushButton>(&notice, "pushButton")->click(); });
    QCOMPARE(notice.exec(), int(QDialog::Accepted));
}

void TestFirstRun::assistantPages()
{
    TipsDialog tips;
    tips.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tips));
    QCOMPARE(tips.windowTitle(), QStringLiteral("Rights Configuration Assistant"));
    auto *stack = child<QStackedWidget>(&tips, "stackedWidget");
    auto *header = child<QLabel>(&tips, "locationLabel");
    auto *previous = child<QPushButton>(&tips, "prevButton");
    auto *next = child<QPushButton>(&tips, "nextButton");

    // The Device Types page in front of the form's two empty pages.
    QCOMPARE(stack->count(), 3);
    QVERIFY(qobject_cast<DeviceClassesPage *>(stack->widget(0)));
    QCOMPARE(stack->currentIndex(), 0);
    QVERIFY(!previous->isVisible());
    QCOMPARE(next->text(), QStringLiteral("Next"));
    QCOMPARE(header->text(), ClassesHeader);
    // The Devices page is not built until the first Next, so no DevicesPage child exists yet.
    QVERIFY(tips.findChildren<DevicesPage *>().isEmpty());

    // Next, Previous, Next: the Devices page is made once.
    for (int round = 0; round < 2; ++round) {
        QTest::mouseClick(next, Qt::LeftButton);
        QCOMPARE(stack->currentIndex(), 1);
        QVERIFY(qobject_cast<DevicesPage *>(stack->currentWidget()));
        QCOMPARE(tips.findChildren<DevicesPage *>().size(), 1);
        // The first Next adds the Devices page to the stack, and it stays there, which is why the
        // count is 4 in both rounds.
        QCOMPARE(stack->count(), 4);
        QVERIFY(previous->isVisible());
        QCOMPARE(next->text(), QStringLiteral("Close"));
        QCOMPARE(header->text(), DevicesHeader);
        if (round == 0) {
            QTest::mouseClick(previous, Qt::LeftButton);
            QCOMPARE(stack->currentIndex(), 0);
            QVERIFY(!previous->isVisible());
            QCOMPARE(next->text(), QStringLiteral("Next"));
            QCOMPARE(header->text(), ClassesHeader);
        }
    }

    // Close on the Devices page ends the assistant.
    QTest::mouseClick(next, Qt::LeftButton);
    // Close on the Devices page hides the assistant with Rejected.
    QVERIFY(!tips.isVisible());
    QCOMPARE(tips.result(), int(QDialog::Rejected));
}

void TestFirstRun::assistantLanguageChangeOnDevicesPage()
{
    TipsDialog tips;
    tips.show();
    QTest::mouseClick(child<QPushButton>(&tips, "nextButton"), Qt::LeftButton);
    // The form's texts come back, as on the first page, until the page changes.
    gApplication->setLanguage(QStringLiteral("de"));
    QTRY_COMPARE(tips.windowTitle(), QStringLiteral("Assistent f\u00fcr die Rechtekonfiguration"));
    QCOMPARE(
        child<QLabel>(&tips, "locationLabel")->text(),
        QStringLiteral("Hier k\u00f6nnen Sie die Rechte f\u00fcr Ger\u00e4teklassen bearbeiten"));
    QCOMPARE(child<QPushButton>(&tips, "nextButton")->text(), QStringLiteral("Weiter"));
    QCOMPARE(child<QPushButton>(&tips, "prevButton")->text(), QStringLiteral("Zur\u00fcck"));
    // Going back and forward again makes the page apply its own texts, so Next now shows the
    // German label for Close.
    QTest::mouseClick(child<QPushButton>(&tips, "prevButton"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(&tips, "nextButton"), Qt::LeftButton);
    QCOMPARE(child<QPushButton>(&tips, "nextButton")->text(), QStringLiteral("Schlie\u00dfen"));
}

void TestFirstRun::assistantDeploysFromBothPages()
{
    // The device list and rights feed what the pages load; the rights start with the device's rule
    // at 0 and a class 5 rule at 1.
    m_service->setDevices(DeviceList);
    m_service->setRights(deviceLine(0) + "\n" + classLine(5, 1));
    TipsDialog tips;
    tips.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tips));
    // The busy dialog exists as a child before any deploy, hidden until one starts.
    auto *busy = tips.findChild<QProgressDialog *>();
    QVERIFY(busy);
    QVERIFY(!busy->isVisible());

    // Block All on the Device Types page.
    m_service->peer().clearRequests();
    // The busy dialog is already shown when click() returns, so its form is checked before the
    // deploy ends.
    child<QPushButton>(tips.findChild<DeviceClassesPage *>(), "blockAllPushButton")->click();
    QVERIFY(busy->isVisible());
    QVERIFY(busy->isModal());
    QCOMPARE(busy->windowTitle(), QStringLiteral("Status"));
    QCOMPARE(busy->labelText(),
             QStringLiteral("Please wait while applying new rights on your devices."));
    // A range of 0 to 0 makes the progress dialog an indeterminate busy indicator.
    QCOMPARE(busy->minimum(), 0);
    QCOMPARE(busy->maximum(), 0);
    // Passes when there is no button at all or when the only one found is hidden.
    QVERIFY(!busy->findChild<QPushButton *>() || !busy->findChild<QPushButton *>()->isVisible());
    QTRY_VERIFY(!busy->isVisible());
    // The deploy reads the rights, then writes them: class 1 at right 0 first, then the device's
    // unchanged rule; rfind(..., 0) == 0 checks only the prefix, so later lines do not matter.
    std::vector<std::string> requests = m_service->peer().requestTexts();
    QVERIFY(requests.size() >= 2);
    QCOMPARE(requests.at(0), std::string("GET:RIGHTS:"));
    QVERIFY(requests.at(1).rfind("PUT:RIGHTS:" + classLine(1, 0) + "\n" + deviceLine(0) + "\n",
                                 0) == 0);
    // Only the Device Types page exists to reload.
    QTRY_COMPARE(reloadsIn(m_service->peer().requestTexts()),
                 (std::vector<std::string>{"GET:RIGHTS:", "GET:RIGHTS:"}));
    // rightsListToSend holds what was last sent, here beginning with the new class rule.
    QVERIFY(tips.rightsListToSend().startsWith(QString::fromStdString(classLine(1, 0) + "\n")));

    // Allow All on the Devices page: the device's rule replaces its old one; both pages
    // reload, the Devices page first.
    QTest::mouseClick(child<QPushButton>(&tips, "nextButton"), Qt::LeftButton);
    // Cleared after Next, so only requests from the Allow All deploy are counted.
    m_service->peer().clearRequests();
    child<QPushButton>(tips.findChild<DevicesPage *>(), "allowAllPushButton")->click();
    QTRY_VERIFY(!busy->isVisible());
    // Read by the deploy, then the Devices page's list and rights, then the Device Types page's
    // rights.
    QTRY_COMPARE(reloadsIn(m_service->peer().requestTexts()),
                 (std::vector<std::string>{"GET:RIGHTS:", "GET:LISTALL", "GET:RIGHTS:"}));
    requests = m_service->peer().requestTexts();
    // deviceLine(1) now follows the class rule where deviceLine(0) stood before.
    QVERIFY(requests.at(1).rfind("PUT:RIGHTS:" + classLine(1, 0) + "\n" + deviceLine(1) + "\n",
                                 0) == 0);
    // After this deploy the list to send is only the device's new rule, unlike the Device Types
    // deploy, which began with a class rule.
    QCOMPARE(tips.rightsListToSend(), QString::fromStdString(deviceLine(1) + "\n"));
}

void TestFirstRun::assistantBusyDialogNeverCancellable_data()
{
    QTest::addColumn<QString>("when");

    // The rows switch to German before the assistant exists, through the chooser, or after it is
    // shown.
    QTest::newRow("before the assistant") << "before";
    QTest::newRow("in the chooser") << "chooser"; // as the first run does it
    QTest::newRow("while it shows") << "showing";
}

void TestFirstRun::assistantBusyDialogNeverCancellable()
{
    QFETCH(QString, when);

    if (when == QLatin1String("before"))
        gApplication->setLanguage(QStringLiteral("de"));
    TipsDialog tips;
    // The chooser lives only in this block; activating the German entry switches the application
    // language before the assistant is shown.
    if (when == QLatin1String("chooser")) {
        LanguageChooserDialog chooser;
        emit child<QComboBox>(&chooser, "languageComboBox")
            ->activated(LanguageList::indexOf(QStringLiteral("de")));
    }
    // Lets the pending language change reach the widgets before the assistant is shown.
    deliverLanguageChange();
    tips.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tips));
    checkBusyDialogNeverCancellable(&tips, m_service.get(), when == QLatin1String("showing"));
}

void TestFirstRun::assistantServerMessages()
{
    TipsDialog tips;
    tips.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tips));
    // Created before the server starts, so the start line is captured.
    LogCapture log;
    QVERIFY(tips.startLocalServer());
    QVERIFY(log.contains(QStringLiteral("Start local server: ")));
    // The start line quotes the server name.
    QVERIFY(log.lines()
                .filter(QStringLiteral("Start local server"))
                .first()
                .contains(QStringLiteral("\"settings-console\"")));

    // Before the Devices page exists, only the Device Types page reloads.
    m_service->peer().clearRequests();
    // A device change with ":1:0" after it still counts as one.
    QVERIFY(pushMessage(consolePath(), "kvt_device_changed:1:0"));
    QTRY_COMPARE(m_service->peer().requestTexts(), std::vector<std::string>{"GET:RIGHTS:"});

    QTest::mouseClick(child<QPushButton>(&tips, "nextButton"), Qt::LeftButton);
    m_service->peer().clearRequests();
    // On the Devices page the same message reloads both pages.
    QVERIFY(pushMessage(consolePath(), "kvt_device_changed"));
    QTRY_COMPARE(reloadsIn(m_service->peer().requestTexts()),
                 (std::vector<std::string>{"GET:LISTALL", "GET:RIGHTS:"}));

    // Anything else is only logged.
    m_service->peer().clearRequests();
    QVERIFY(pushMessage(consolePath(), "need-reboot"));
    QTRY_VERIFY(log.contains(QStringLiteral("need-reboot")));
    // Matching is case-sensitive: "Kvt_device_changed" is only logged; the four received lines are
    // the two device changes, "need-reboot" and this one.
    QVERIFY(pushMessage(consolePath(), "Kvt_device_changed"));
    QTRY_COMPARE(log.lines().filter(QStringLiteral("received message")).size(), 4);
    // Gives a late reload the chance to arrive before checking that none was made.
    QCoreApplication::processEvents();
    QVERIFY(m_service->peer().requestTexts().empty());

    // "activate" brings the assistant to the front.
    QWidget other;
    other.show();
    other.activateWindow();
    QTRY_VERIFY(other.isActiveWindow());
    QVERIFY(pushMessage(consolePath(), "activate"));
    QTRY_VERIFY(tips.isActiveWindow());

    // Stopped, the server and its socket file are gone.
    tips.stopLocalServer();
    QVERIFY(!consoleSocketExists());
    // The push fails once nothing listens on the path.
    QVERIFY(!pushMessage(consolePath(), "activate"));
}

void TestFirstRun::assistantServerRecoversAStaleSocket()
{
    // Leaves a socket file with no listener; start must remove it, log that, and listen, so the
    // following message reaches the Device Types page.
    QVERIFY(leaveStaleSocket(consolePath()));
    TipsDialog tips;
    LogCapture log;
    QVERIFY(tips.startLocalServer());
    QVERIFY(log.contains(QStringLiteral("removed stale socket file")));
    m_service->peer().clearRequests();
    QVERIFY(pushMessage(consolePath(), "kvt_device_changed"));
    QTRY_COMPARE(m_service->peer().requestTexts(), std::vector<std::string>{"GET:RIGHTS:"});
}

void TestFirstRun::assistantServerLeavesALiveServerAlone()
{
    // A live listener holds the path; start must fail and leave the file alone, so this listener
    // still gets messages afterward.
    TestPeer live(consolePath().toStdString());
    live.setReadOnce(true);
    QVERIFY(live.start());
    {
        TipsDialog tips;
        LogCapture log;
        QVERIFY(!tips.startLocalServer());
        QVERIFY(log.contains(QStringLiteral("failed to listen on ")));
        QVERIFY(!log.contains(QStringLiteral("removed stale socket file")));
    }
    QVERIFY(pushMessage(consolePath(), "activate"));
    // The probe's empty connection may be recorded after ours: look for the message itself.
    const auto heard = [&live] {
        const std::vector<std::string> texts = live.requestTexts();
        return std::find(texts.begin(), texts.end(), "activate") != texts.end();
    };
    QTRY_VERIFY_WITH_TIMEOUT(heard(), 30000);
}

void TestFirstRun::assistantServerDropsOtherUsers()
{
    if (!ForeignPeer::canRunAsOtherUser())
        QSKIP("needs root to connect as another user");
    TipsDialog tips;
    QVERIFY(tips.startLocalServer());
    // Reachable by anyone, so that only the peer check stands in the way.
    QVERIFY(::chmod(QFile::encodeName(consolePath()).constData(), 0777) == 0);
    LogCapture log;
    m_service->peer().clearRequests();
    // The message comes from a child process running as the nobody uid; the server must log the
    // drop, log no received message and reload nothing.
    const pid_t child = ForeignPeer::sendAs(ForeignPeer::NobodyUid, consolePath().toStdString(),
                                            "kvt_device_changed:1:0");
    QTRY_VERIFY2(log.contains(QStringLiteral("dropping message from untrusted peer")),
                 qPrintable(log.joined()));
    // The child is reaped; its exit status is not checked.
    ForeignPeer::exitStatus(child);
    QVERIFY(!log.contains(QStringLiteral("received message")));
    QVERIFY(m_service->peer().requestTexts().empty());
}

void TestFirstRun::sequence_data()
{
    QTest::addColumn<bool>("closeButton"); // the assistant closed on page 0 by its close button
    QTest::newRow("Next, then Close") << false;
    QTest::newRow("close button on the first page") << true;
}

void TestFirstRun::sequence()
{
    QFETCH(bool, closeButton);

    TipsDialog tips;
    QStringList seen;
    // Each flag starts at the opposite of its expected value, so a dialog that never appears makes
    // its check fail.
    bool serverDuringChooser = true, serverDuringNotice = true, serverDuringAssistant = false;
    QWidget *noticeParent = nullptr;

    // Each handler adds its dialog to seen, so the order in which the three ran is compared at the
    // end.
    auto chooser = ModalAnswer::next<LanguageChooserDialog>([&](LanguageChooserDialog *dialog) {
        seen << QStringLiteral("chooser");
        serverDuringChooser = consoleSocketExists();
        // Index 1 is Deutsch, so the language ends as "de".
        emit child<QComboBox>(dialog, "languageComboBox")->activated(1);
        child<QPushButton>(dialog, "okPushButton")->click();
    });
    auto assistant = ModalAnswer::next<TipsDialog>([&](TipsDialog *dialog) {
        seen << QStringLiteral("assistant");
        serverDuringAssistant = consoleSocketExists();
        // The close-button row closes on page 0 and never builds the Devices page; the other row
        // goes Next, then Close.
        if (closeButton) {
            dialog->close();
            return;
        }
        child<QPushButton>(dialog, "nextButton")->click();
        child<QPushButton>(dialog, "nextButton")->click();
    });
    auto notice = ModalAnswer::next<MinimizeInformationMessageBox>(
        [&](MinimizeInformationMessageBox *dialog) {
            seen << QStringLiteral("notice");
            serverDuringNotice = consoleSocketExists();
            // Recorded to check that the notice is parented to the assistant.
            noticeParent = dialog->parentWidget();
            child<QPushButton>(dialog, "pushButton")->click();
        });

    LogCapture log;
    // The sequence returns Accepted in both rows, even when the assistant was closed with its
    // close button.
    QCOMPARE(tips.runFirstTimeSequence(), int(QDialog::Accepted));
    QCOMPARE(seen, (QStringList{"chooser", "assistant", "notice"}));
    // The server exists only while the assistant shows: not during the chooser or the notice, and
    // not after the sequence.
    QVERIFY(!serverDuringChooser);
    QVERIFY(serverDuringAssistant);
    QVERIFY(!serverDuringNotice);
    QCOMPARE(noticeParent, &tips);
    QVERIFY(!consoleSocketExists());
    // The chooser applied the stored language ("en"), then German, which stays.
    QCOMPARE(gApplication->language(), QStringLiteral("de"));
    // Two announcements: the stored "en" applied as the chooser opened, then the German pick.
    QCOMPARE(m_notifier->requestTexts(), (std::vector<std::string>{"language:en", "language:de"}));
    // A Devices page exists only when Next was used.
    QCOMPARE(tips.findChildren<DevicesPage *>().size(), closeButton ? 0 : 1);
}

ORV_SETTINGS_TEST_MAIN(TestFirstRun)
#include "tst_FirstRun.moc"
