// Deployment of rights lists: the job, its queue, and the road from the window's Device Types
// page to the service and back to the reloaded pages.
#include "BusyDialogCheck.h"
#include "ComputerSettingsPage.h"
#include "DeviceClassesPage.h"
#include "DevicesPage.h"
#include "LanguageList.h"
#include "LogCapture.h"
#include "OrvVelmoDialog.h"
#include "Program.h"
#include "RightsDeployment.h"
#include "RightsServiceFake.h"
#include "SettingsTestMain.h"
#include "WidgetTestUtil.h"

#include <QComboBox>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>

#include <memory>

namespace {

const std::string Put = "PUT:RIGHTS:";

std::string classLine(int code, int right)
{
    return std::to_string(code) + "\t0\t0\t\t" + std::to_string(right) + "\t0\t\t1";
}

// "Ä1" in UTF-8, as a device rule's serial.
std::string deviceLine(int right)
{
    return "1\t0781\t5567\t\xc3\x84"
           "1\t" +
           std::to_string(right) + "\t0\t\t1";
}

std::string joined(const std::vector<std::string> &lines)
{
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i)
        text += (i > 0 ? "\n" : "") + lines[i];
    return text;
}

// Class rules for 1 to 28 with the device rule after the class rule of class 1, in key
// order, as the service gets them back; a right below 0 leaves the code or the device rule
// out.
std::string mergedList(const std::map<int, int> &rights, int others, int deviceRight)
{
    std::vector<std::string> lines;
    for (int code = 1; code <= 28; ++code) {
        const auto found = rights.find(code);
        const int right = found != rights.end() ? found->second : others;
        if (right >= 0)
            lines.push_back(classLine(code, right));
        if (code == 1 && deviceRight >= 0)
            lines.push_back(deviceLine(deviceRight));
    }
    return joined(lines);
}

bool isReload(const std::string &request)
{
    return request == "GET:LISTALL" || request == "GET:RIGHTS:" || request == "GET:LOG:COUNT:*";
}

} // namespace

class TestRightsDeployment : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void job_data();
    void job();
    void deploymentsRunOneAtATimeInOrder();
    void windowDeploysAndReloads_data();
    void windowDeploysAndReloads();
    void windowDevicesPageAllowAll();
    void windowFailedRead();
    void windowTwoQuickDeployments();
    void windowEmptyResult();
    void windowBusyDialogNeverCancellable_data();
    void windowBusyDialogNeverCancellable();
    void closingWaitsForTheDeployment();
    void againstTheService();

private:
    // The window, built against the fake service; the requests of its construction are
    // cleared.
    std::unique_ptr<OrvVelmoDialog> makeWindow();
    // The reloads that must follow a deployment, in their order.
    std::vector<std::string> expectedReloads() const;
    // Waits for the requests up to and including the reloads after a deployment.
    std::vector<std::string> requestsThroughReloads();

    std::unique_ptr<RightsServiceFake> m_service;
    bool m_devicesPageLoads = false;
};

void TestRightsDeployment::init()
{
    m_service = std::make_unique<RightsServiceFake>();
    QVERIFY(m_service->start());
}

void TestRightsDeployment::cleanup()
{
    m_service.reset();
    gApplication->setLanguage(QStringLiteral("en"));
}

std::unique_ptr<OrvVelmoDialog> TestRightsDeployment::makeWindow()
{
    auto window = std::make_unique<OrvVelmoDialog>();
    // Whether the Devices page asks for the device list is its own business; if it does at
    // its first load, it must do so again after every deployment.
    const std::vector<std::string> first = m_service->peer().requestTexts();
    m_devicesPageLoads = std::find(first.begin(), first.end(), "GET:LISTALL") != first.end();
    m_service->peer().clearRequests();
    return window;
}

std::vector<std::string> TestRightsDeployment::expectedReloads() const
{
    std::vector<std::string> reloads;
    if (m_devicesPageLoads)
        reloads.push_back("GET:LISTALL");
    reloads.push_back("GET:RIGHTS:");
    reloads.push_back("GET:LOG:COUNT:*");
    return reloads;
}

std::vector<std::string> TestRightsDeployment::requestsThroughReloads()
{
    const auto done = [this] {
        const std::vector<std::string> requests = m_service->peer().requestTexts();
        return !requests.empty() && requests.back() == "GET:LOG:COUNT:*";
    };
    [&] { QTRY_VERIFY_WITH_TIMEOUT(done(), 10000); }();
    return m_service->peer().requestTexts();
}

void TestRightsDeployment::job_data()
{
    // RightsServiceFake::RightsRead; -1: nobody listens; -2: the service dies mid-read
    QTest::addColumn<int>("read");
    QTest::addColumn<bool>("sent");

    QTest::newRow("answered") << int(RightsServiceFake::RightsRead::Answer) << true;
    QTest::newRow("nobody listens") << -1 << false;
    QTest::newRow("no answer") << int(RightsServiceFake::RightsRead::Silent) << false;
    QTest::newRow("cut short") << int(RightsServiceFake::RightsRead::CutShort) << false;
    QTest::newRow("error reply") << int(RightsServiceFake::RightsRead::Error) << false;
    // Closed with the request half read: not "no rights stored".
    QTest::newRow("dies mid-read") << -2 << false;
}

void TestRightsDeployment::job()
{
    QFETCH(int, read);
    QFETCH(bool, sent);

    const std::string current = joined({classLine(3, 1), deviceLine(1)});
    m_service->setRights(current);
    if (read == -1)
        m_service->peer().stop();
    else if (read == -2)
        m_service->peer().setReadLimit(4);
    else
        m_service->failNextRightsRead(RightsServiceFake::RightsRead(read));

    LogCapture log;
    deployRightsWorker(QString::fromStdString(classLine(2, 0) + "\n" + classLine(1, 0) + "\n"));

    const std::vector<std::string> requests = m_service->peer().requestTexts();
    if (sent) {
        const std::string merged =
            joined({classLine(1, 0), deviceLine(1), classLine(2, 0), classLine(3, 1)});
        QCOMPARE(requests, (std::vector<std::string>{"GET:RIGHTS:", Put + merged}));
        QCOMPARE(m_service->rights(), merged);
    } else {
        // The new lines alone would have replaced every other rule the service holds.
        QCOMPARE(requests.size(), size_t(read == -1 ? 0 : 1));
        QCOMPARE(m_service->rights(), current);
        QVERIFY2(log.contains(QStringLiteral("deployRightsWorker:")), qPrintable(log.joined()));
        QVERIFY(log.contains(QStringLiteral("nothing sent")));
    }
}

void TestRightsDeployment::deploymentsRunOneAtATimeInOrder()
{
    m_service->setRights(classLine(5, 1));
    m_service->setRightsReadDelay(50);
    {
        RightsDeployment deployment;
        deployment.start(QString::fromStdString(classLine(1, 0)));
        deployment.start(QString::fromStdString(classLine(2, 0)));
        deployment.start(QString::fromStdString(classLine(1, 10)));
        // Leaving the scope waits for all three.
    }
    const std::vector<std::string> expected = {
        "GET:RIGHTS:", Put + joined({classLine(1, 0), classLine(5, 1)}),
        "GET:RIGHTS:", Put + joined({classLine(1, 0), classLine(2, 0), classLine(5, 1)}),
        "GET:RIGHTS:", Put + joined({classLine(1, 10), classLine(2, 0), classLine(5, 1)})};
    QCOMPARE(m_service->peer().requestTexts(), expected);
}

void TestRightsDeployment::windowDeploysAndReloads_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QByteArray>("merged");
    QTest::addColumn<int>("usbIndex");
    QTest::addColumn<QString>("portsBlocked");

    // Save: the loaded rights of every row; 21 and 26 as loaded; 27 was never loaded, so
    // the service's own rule for it stays as it is.
    const std::string saved = mergedList({{1, 1}, {21, 1}, {26, 10}, {27, -1}}, 0, 1);
    const size_t at = saved.find(classLine(28, 0));
    const std::string withOwn27 =
        saved.substr(0, at) + "27\t0\t0\t\t1\t5\t\t1\n" + saved.substr(at);
    QTest::newRow("Save") << "savePushButton" << QByteArray::fromStdString(withOwn27) << 1 << "3";
    QTest::newRow("Allow All") << "allowAllPushButton"
                               << QByteArray::fromStdString(mergedList({}, 1, 1)) << 1 << "1";
    QTest::newRow("Block All") << "blockAllPushButton"
                               << QByteArray::fromStdString(mergedList({}, 0, 1)) << 0 << "3";
}

void TestRightsDeployment::windowDeploysAndReloads()
{
    QFETCH(QString, button);
    QFETCH(QByteArray, merged);
    QFETCH(int, usbIndex);
    QFETCH(QString, portsBlocked);

    m_service->setRights(
        joined({deviceLine(1), classLine(1, 1), classLine(21, 1), classLine(26, 10)}));
    auto window = makeWindow();
    // A rule the page never loaded.
    m_service->setRights(m_service->rights() + "\n27\t0\t0\t\t1\t5\t\t1");

    auto *page = window->findChild<DeviceClassesPage *>();
    auto *busy = window->findChild<QProgressDialog *>();
    child<QPushButton>(page, qPrintable(button))->click();
    QVERIFY(busy->isVisible());
    QCOMPARE(busy->labelText(),
             QStringLiteral("Please wait while applying new rights on your devices."));
    QVERIFY(busy->styleSheet().contains(QStringLiteral(":/resources/images/progress.png")));

    const std::vector<std::string> requests = requestsThroughReloads();
    QVERIFY(requests.size() >= 2);
    QCOMPARE(requests.at(0), std::string("GET:RIGHTS:"));
    QCOMPARE(QByteArray::fromStdString(requests.at(1)), "PUT:RIGHTS:" + merged);
    std::vector<std::string> reloads;
    std::copy_if(requests.begin() + 2, requests.end(), std::back_inserter(reloads), isReload);
    QCOMPARE(reloads, expectedReloads());

    // The reload shows what the service now holds.
    QTRY_VERIFY(!busy->isVisible());
    QCOMPARE(child<QComboBox>(page, "usbStorageComboBox")->currentIndex(), usbIndex);
    QCOMPARE(child<QLabel>(window.get(), "nrPortsLabel")->text(), portsBlocked);
}

void TestRightsDeployment::windowDevicesPageAllowAll()
{
    // The device of deviceLine(): class 1, vendor 0781, product 5567, serial "Ä1", denied.
    m_service->setDevices("1\ta\tb\tc\td\te\tf\tStick\t\t1921\t21863\t\xc3\x84"
                          "1\tVendor\tProduct\t0\t\t1\t1\t1024\t\t0\t\t2026-12-01 10:20:30\n");
    m_service->setRights(joined({classLine(1, 0), deviceLine(0)}));
    auto window = makeWindow();
    QVERIFY(m_devicesPageLoads);

    auto *page = window->findChild<DevicesPage *>();
    child<QPushButton>(page, "allowAllPushButton")->click();

    const std::vector<std::string> requests = requestsThroughReloads();
    QVERIFY(requests.size() >= 2);
    QCOMPARE(requests.at(0), std::string("GET:RIGHTS:"));
    // The device's new rule replaces its old one; the class rule stays.
    QCOMPARE(requests.at(1), Put + joined({classLine(1, 0), deviceLine(1)}));
    std::vector<std::string> reloads;
    std::copy_if(requests.begin() + 2, requests.end(), std::back_inserter(reloads), isReload);
    QCOMPARE(reloads, expectedReloads());
}

void TestRightsDeployment::windowFailedRead()
{
    const std::string current = joined({deviceLine(1), classLine(1, 1)});
    m_service->setRights(current);
    auto window = makeWindow();
    m_service->failNextRightsRead(RightsServiceFake::RightsRead::Silent);
    LogCapture log;

    auto *page = window->findChild<DeviceClassesPage *>();
    child<QPushButton>(page, "blockAllPushButton")->click();
    const std::vector<std::string> requests = requestsThroughReloads();
    std::vector<std::string> expected = {"GET:RIGHTS:"};
    const std::vector<std::string> reloads = expectedReloads();
    expected.insert(expected.end(), reloads.begin(), reloads.end());
    QCOMPARE(requests, expected);
    QCOMPARE(m_service->rights(), current);
    QVERIFY(log.contains(QStringLiteral("could not read the current rights list")));
    QTRY_VERIFY(!window->findChild<QProgressDialog *>()->isVisible());
    QCOMPARE(child<QComboBox>(page, "usbStorageComboBox")->currentIndex(), 1);
}

void TestRightsDeployment::windowTwoQuickDeployments()
{
    m_service->setRights(joined({deviceLine(1), classLine(5, 1)}));
    auto window = makeWindow();
    m_service->setRightsReadDelay(200); // the first is still running when the second comes

    // A device rule from the Devices page, then Allow All from the Device Types page.
    emit window->findChild<DevicesPage *>()->rightsChanged(
        QString::fromStdString(deviceLine(0) + "\n"));
    child<QPushButton>(window->findChild<DeviceClassesPage *>(), "allowAllPushButton")->click();

    const std::string first = joined({deviceLine(0), classLine(5, 1)});
    // The second merges over the first one's result: the device rule keeps its new right,
    // and "Ä1" comes back byte for byte.
    const std::string second = mergedList({}, 1, 0);
    std::vector<std::string> expected = {"GET:RIGHTS:", Put + first, "GET:RIGHTS:", Put + second};
    const std::vector<std::string> reloads = expectedReloads();
    expected.insert(expected.end(), reloads.begin(), reloads.end());
    QCOMPARE(requestsThroughReloads(), expected);
    QCOMPARE(m_service->rights(), second);
    QVERIFY(second.find("\t\xc3\x84"
                        "1\t0\t") != std::string::npos);
}

void TestRightsDeployment::windowEmptyResult()
{
    auto window = makeWindow(); // the service holds nothing
    emit window->findChild<DeviceClassesPage *>()->rightsChanged(QString());
    const std::vector<std::string> requests = requestsThroughReloads();
    QVERIFY(requests.size() >= 2);
    QCOMPARE(requests.at(1), std::string("PUT:RIGHTS:"));
}

void TestRightsDeployment::windowBusyDialogNeverCancellable_data()
{
    QTest::addColumn<QString>("when");

    QTest::newRow("stored language at start") << "start";
    QTest::newRow("on General Settings") << "page";
    QTest::newRow("while it shows") << "showing";
}

void TestRightsDeployment::windowBusyDialogNeverCancellable()
{
    QFETCH(QString, when);

    if (when == QLatin1String("start"))
        m_service->setStoredLanguage("de"); // the General Settings page applies it
    auto window = makeWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    if (when == QLatin1String("page"))
        emit child<QComboBox>(window->findChild<ComputerSettingsPage *>(), "languageComboBox")
            ->activated(LanguageList::indexOf(QStringLiteral("de")));
    deliverLanguageChange();
    checkBusyDialogNeverCancellable(window.get(), m_service.get(),
                                    when == QLatin1String("showing"));
}

void TestRightsDeployment::closingWaitsForTheDeployment()
{
    m_service->setRights(classLine(1, 1));
    auto window = makeWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    m_service->setRightsReadDelay(300);

    child<QPushButton>(window->findChild<DeviceClassesPage *>(), "blockAllPushButton")->click();
    auto *busy = window->findChild<QProgressDialog *>();
    busy->close(); // the user closes the busy dialog and then the window
    QVERIFY(window->close());
    QCOMPARE(m_service->rights(), mergedList({}, 0, -1));
}

void TestRightsDeployment::againstTheService()
{
    m_service.reset();
    QTemporaryDir data;
    Program service(QStringLiteral(ORV_SERVICE_BIN),
                    {QStringLiteral("--db"), data.filePath(QStringLiteral("service.db"))});
    QVERIFY(service.started());
    QVERIFY2(waitUntilServiceAnswers(service), qPrintable(service.output()));

    const ServiceClient client(L"service");
    QCOMPARE(client.sendRequest(QString::fromStdString(
                 Put + joined({classLine(16, 0), deviceLine(1), classLine(1, 1)}))),
             QStringLiteral("OK"));

    {
        OrvVelmoDialog window;
        auto *page = window.findChild<DeviceClassesPage *>();
        auto *usb = child<QComboBox>(page, "usbStorageComboBox");
        QCOMPARE(usb->currentIndex(), 1);
        usb->setCurrentIndex(2);
        child<QPushButton>(page, "savePushButton")->click();
        auto *busy = window.findChild<QProgressDialog *>();
        QTRY_VERIFY_WITH_TIMEOUT(!busy->isVisible(), 10000);

        // The page shows what the service now holds.
        QCOMPARE(usb->currentIndex(), 2);
        QCOMPARE(child<QLabel>(page, "usbStorageStatusIcon")->toolTip(),
                 QStringLiteral("Read Only Access"));
    }
    // 21, 26 and 27 were never loaded: left out.
    const std::string expected = mergedList({{1, 10}, {21, -1}, {26, -1}, {27, -1}}, 0, 1);
    QCOMPARE(client.sendRequest(QStringLiteral("GET:RIGHTS:")).toUtf8(),
             QByteArray::fromStdString(expected));
}

ORV_SETTINGS_TEST_MAIN(TestRightsDeployment)
#include "tst_RightsDeployment.moc"
