// The E-mail Alerts page: loading and saving the "Notifications" settings, key by key with
// their types and in their order, the SMTP password's stored form, and the test mail.
#include "Program.h"
#include "ServiceSettings.h"
#include "SettingsServiceFake.h"
#include "SettingsTestMain.h"
#include "SystemAlertsPage.h"
#include "WidgetTestUtil.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>

#include <map>
#include <memory>

namespace {

// Looks up one of the page's line edits by its object name; every test reaches the form's fields
// this way, never through the page's own members.
QLineEdit *field(QObject *page, const char *name)
{
    return child<QLineEdit>(page, name);
}

QCheckBox *box(QObject *page, const char *name)
{
    return child<QCheckBox>(page, name);
}

// Every key the page reads or writes lives under this group, so the fake's keys and the requests
// read "Notifications/Enabled" and so on.
const char *const Group = "Notifications/";

// Gives the full key as a std::string, the form the fake's setSetting and setting take; key("To")
// is "Notifications/To".
std::string key(const char *name)
{
    return Group + std::string(name);
}

// The SMTP password is stored as Base64 text of its UTF-8 bytes: "pw" is the bytes 0x70 0x77,
// stored as "cHc=".
QString base64(const QString &text)
{
    return QString::fromLatin1(text.toUtf8().toBase64());
}

// The reads of a full load, in order.
QStringList fullLoad()
{
    // A full load first asks whether Enabled exists and then reads it; the nine GETs that follow
    // come in this order, so a full load makes eleven requests. load_data takes the first two
    // alone for the row where alerts are off.
    QStringList reads{"HAS:SETTING:Notifications/Enabled", "GET:SETTING:Notifications/Enabled"};
    for (const char *name : {"From", "To", "Cc", "Bcc", "Subject", "SmtpServer", "SmtpAuthRequired",
                             "SmtpUsername", "SmtpPassword"})
        reads << QStringLiteral("GET:SETTING:Notifications/") + QLatin1String(name);
    return reads;
}

using Settings = std::map<std::string, std::string>;

} // namespace

class TestSystemAlertsPage : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void load_data();
    void load();
    void save_data();
    void save();
    void passwordKeepsItsCharacters_data();
    void passwordKeepsItsCharacters();
    void boxesEnableTheirFields();
    void testMail_data();
    void testMail();
    void testMailKeepsTheLastVerdict();
    void showAndLanguage();
    void againstTheService();

private:
    // A fresh fake for each test function, so stored settings and recorded requests never carry
    // from one test to the next.
    std::unique_ptr<SettingsServiceFake> m_service;
};

// The fake must be listening before any page is built, because a page reads its settings in its
// constructor.
void TestSystemAlertsPage::init()
{
    m_service = std::make_unique<SettingsServiceFake>();
    QVERIFY(m_service->start());
}

// Some tests switch the application language; setting it back to "en" and handling pending events
// keeps the English texts that the next test compares against.
void TestSystemAlertsPage::cleanup()
{
    m_service.reset();
    gApplication->setLanguage(QStringLiteral("en"));
    QCoreApplication::processEvents();
}

void TestSystemAlertsPage::load_data()
{
    QTest::addColumn<Settings>("stored");
    QTest::addColumn<QStringList>("reads");
    // Enabled, From, To, Cc, Bcc, Subject, server, authentication, user, password; "" for
    // an empty field, "on"/"off" for the boxes.
    QTest::addColumn<QStringList>("shown");

    // Stored values are "type:text": "3:" goes with the numeric flags and "10:" with strings, the
    // same pairs the save rows write and that againstTheService finds as vtDWord and vtStr.
    const Settings full = {{key("Enabled"), "3:1"},
                           {key("From"), "10:pc@example.org"},
                           {key("To"), "10:admin@example.org"},
                           {key("Cc"), "10:cc@example.org"},
                           {key("Bcc"), "10:bcc@example.org"},
                           {key("Subject"), "10:Unauthorized device"},
                           {key("SmtpServer"), "10:mail.example.org"},
                           {key("SmtpAuthRequired"), "3:1"},
                           {key("SmtpUsername"), "10:mailer"},
                           {key("SmtpPassword"), "10:" + base64("pw").toStdString()}};
    const QStringList fullShown = {"on",
                                   "pc@example.org",
                                   "admin@example.org",
                                   "cc@example.org",
                                   "bcc@example.org",
                                   "Unauthorized device",
                                   "mail.example.org",
                                   "on",
                                   "mailer",
                                   "pw"};
    // What a page shows when nothing is loaded: both boxes off and every field empty.
    const QStringList nothing = {"off", "", "", "", "", "", "", "off", "", ""};

    // Without an Enabled key the load stops after the HAS request, and even the other stored keys
    // stay unread.
    Settings noEnabled = full;
    noEnabled.erase(key("Enabled"));
    QTest::newRow("Enabled absent: nothing else read")
        << noEnabled << QStringList{"HAS:SETTING:Notifications/Enabled"} << nothing;
    Settings disabled = full;
    disabled[key("Enabled")] = "3:0";
    // Enabled stored as 0 stops the load after its GET, so the stored fields are not shown.
    QTest::newRow("Enabled 0: nothing else read") << disabled << fullLoad().mid(0, 2) << nothing;
    QTest::newRow("everything") << full << fullLoad() << fullShown;

    Settings noLogin = full;
    noLogin[key("SmtpAuthRequired")] = "3:0";
    QStringList noLoginShown = fullShown;
    // Index 7 is the authentication box; the user name and password are still read and shown even
    // with it off.
    noLoginShown[7] = "off";
    QTest::newRow("no authentication: login still loaded") << noLogin << fullLoad() << noLoginShown;

    // One stored space is shown as an empty field, while two spaces are kept as they are: To and
    // the user name come out empty, Cc shows "  ".
    Settings spaces = full;
    spaces[key("To")] = "10: ";
    spaces[key("Cc")] = "10:  ";
    spaces[key("SmtpUsername")] = "10: ";
    QStringList spacesShown = fullShown;
    spacesShown[2] = "";
    spacesShown[3] = "  ";
    spacesShown[8] = "";
    QTest::newRow("one space stands for nothing, two are kept")
        << spaces << fullLoad() << spacesShown;

    // Missing keys do not shorten the load; all eleven reads still happen, and absent strings show
    // empty and an absent flag shows off.
    Settings sparse = {{key("Enabled"), "3:1"}, {key("To"), "10:a@example.org, b@example.org"}};
    QTest::newRow("only some keys stored")
        << sparse << fullLoad()
        << QStringList{"on", "", "a@example.org, b@example.org", "", "", "", "", "off", "", ""};
}

void TestSystemAlertsPage::load()
{
    QFETCH(Settings, stored);
    QFETCH(QStringList, reads);
    QFETCH(QStringList, shown);

    // Settings go into the fake before the page is built, since the constructor is the only load.
    for (const auto &[name, value] : stored)
        m_service->setSetting(name, value);
    SystemAlertsPage page;
    // The whole list is compared, so both the order and the number of reads count.
    QCOMPARE(m_service->requests(), reads);

    const auto state = [](QCheckBox *check) {
        return QString::fromLatin1(check->isChecked() ? "on" : "off");
    };
    const QStringList seen = {
        state(box(&page, "enableAlertsCheckBox")),  field(&page, "fromLineEdit")->text(),
        field(&page, "toLineEdit")->text(),         field(&page, "ccLineEdit")->text(),
        field(&page, "bccLineEdit")->text(),        field(&page, "subjectLineEdit")->text(),
        field(&page, "smtpServerLineEdit")->text(), state(box(&page, "authenticationCheckBox")),
        field(&page, "usernameLineEdit")->text(),   field(&page, "passwordLineEdit")->text()};
    QCOMPARE(seen, shown);
    // The group box follows the Enabled box, and the login widget follows the authentication box,
    // as soon as the page has loaded.
    QCOMPARE(child<QGroupBox>(&page, "emailSettingsGroupBox")->isEnabled(), shown.at(0) == "on");
    QCOMPARE(child<QWidget>(&page, "smtpAuthenticationWidget")->isEnabled(), shown.at(7) == "on");
    // The password is loaded as plain text but shown masked.
    QCOMPARE(field(&page, "passwordLineEdit")->echoMode(), QLineEdit::Password);
}

void TestSystemAlertsPage::save_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("authentication");
    QTest::addColumn<QStringList>("texts"); // From, To, Cc, Bcc, Subject, server, user, password
    QTest::addColumn<QStringList>("writes");

    const QString put = QStringLiteral("PUT:SETTING:Notifications/");
    // With alerts off, only Enabled is written, even though every field holds text.
    QTest::newRow("alerts off: Enabled alone")
        << false << true << QStringList{"f", "t", "c", "b", "s", "m", "u", "p"}
        << QStringList{put + "Enabled:3:0"};
    QTest::newRow("everything, in order and typed")
        << true << true << QStringList{"pc@example.org", "a@example.org; b@example.org",
                                       "c@example.org",  "d@example.org",
                                       "Alert",          "mail.example.org",
                                       "mailer",         "pw"}
        << QStringList{put + "Enabled:3:1",
                       put + "From:10:pc@example.org",
                       put + "To:10:a@example.org; b@example.org",
                       put + "Cc:10:c@example.org",
                       put + "Bcc:10:d@example.org",
                       put + "Subject:10:Alert",
                       put + "SmtpServer:10:mail.example.org",
                       put + "SmtpAuthRequired:3:1",
                       put + "SmtpUsername:10:mailer",
                       put + "SmtpPassword:10:" + base64("pw")};
    // Empty From and password keep what the service holds; the other empty fields are
    // written as they are.
    QTest::newRow("empty fields") << true << false << QStringList{"", "", "", "", "", "", "", ""}
                                  << QStringList{put + "Enabled:3:1",
                                                 put + "To:10:",
                                                 put + "Cc:10:",
                                                 put + "Bcc:10:",
                                                 put + "Subject:10:",
                                                 put + "SmtpServer:10:",
                                                 put + "SmtpAuthRequired:3:0",
                                                 put + "SmtpUsername:10:"};
}

void TestSystemAlertsPage::save()
{
    QFETCH(bool, enabled);
    QFETCH(bool, authentication);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, writes);

    // A From address and a password are stored first, so the rows with empty fields can show that
    // these two keys stay as the service holds them.
    m_service->setSetting(key("From"), "10:kept@example.org");
    m_service->setSetting(key("SmtpPassword"), "10:" + base64("kept").toStdString());
    SystemAlertsPage page;
    page.show();
    box(&page, "enableAlertsCheckBox")->setChecked(enabled);
    box(&page, "authenticationCheckBox")->setChecked(authentication);
    const char *names[] = {"fromLineEdit",     "toLineEdit",      "ccLineEdit",
                           "bccLineEdit",      "subjectLineEdit", "smtpServerLineEdit",
                           "usernameLineEdit", "passwordLineEdit"};
    // The eight texts go into the fields in the order of the texts column: From, To, Cc, Bcc,
    // Subject, server, user, password.
    for (int i = 0; i < 8; ++i)
        field(&page, names[i])->setText(texts.at(i));

    // The load's reads are dropped, so only the writes of the save are compared.
    m_service->clearRequests();
    QTest::mouseClick(child<QPushButton>(&page, "savePushButton"), Qt::LeftButton);
    QCOMPARE(m_service->requests(), writes);
    // An empty From or password is not written at all, so the earlier value must still be in the
    // fake.
    if (texts.at(0).isEmpty())
        QCOMPARE(m_service->setting(key("From")), std::string("10:kept@example.org"));
    if (texts.at(7).isEmpty())
        QCOMPARE(m_service->setting(key("SmtpPassword")), "10:" + base64("kept").toStdString());
}

void TestSystemAlertsPage::passwordKeepsItsCharacters_data()
{
    QTest::addColumn<QString>("password");

    QTest::newRow("ASCII") << "s3cret!";
    // Letters beyond ASCII but inside Latin-1 take two UTF-8 bytes each; a conversion through
    // Latin-1 alone would keep them but not the next row.
    QTest::newRow("Latin-1 letters") << QString::fromUtf8("p\u00e4ssw\u00f6rd");
    // This row mixes a euro sign, a Hungarian letter, a CJK character and a character outside the
    // Basic Multilingual Plane, which takes a surrogate pair in QString and four bytes in UTF-8.
    QTest::newRow("beyond Latin-1") << QString::fromUtf8("\u20ac\u0151\u4e2d\U0001F511");
}

void TestSystemAlertsPage::passwordKeepsItsCharacters()
{
    QFETCH(QString, password);

    // Stored as Base64 text of the UTF-8 bytes, the form the service mails with.
    const std::string stored = "10:" + base64(password).toStdString();
    // Enabled must be 1, or only Enabled is read and the password never reaches the field.
    m_service->setSetting(key("Enabled"), "3:1");
    m_service->setSetting(key("SmtpAuthRequired"), "3:1");
    m_service->setSetting(key("SmtpPassword"), stored);

    SystemAlertsPage page;
    page.show();
    QCOMPARE(field(&page, "passwordLineEdit")->text(), password);
    // Saving, and the save before a test mail, store the same text again.
    QTest::mouseClick(child<QPushButton>(&page, "savePushButton"), Qt::LeftButton);
    QCOMPARE(m_service->setting(key("SmtpPassword")), stored);
    // The test mail saves the form before asking the service, so this is a second save of the same
    // text.
    QTest::mouseClick(child<QPushButton>(&page, "sendTestMailPushButton"), Qt::LeftButton);
    QCOMPARE(m_service->setting(key("SmtpPassword")), stored);
}

void TestSystemAlertsPage::boxesEnableTheirFields()
{
    SystemAlertsPage page;
    page.show();
    auto *group = child<QGroupBox>(&page, "emailSettingsGroupBox");
    QWidget *login = child<QWidget>(&page, "smtpAuthenticationWidget");
    // With nothing stored, the page starts with alerts off and the login off.
    QVERIFY(!group->isEnabled());
    QVERIFY(!login->isEnabled());
    // The test button sits in the group: no test mail while alerts are off.
    QVERIFY(!child<QPushButton>(&page, "sendTestMailPushButton")->isEnabled());
    // Saving stays possible while alerts are off; that is how Enabled 0 gets written.
    QVERIFY(child<QPushButton>(&page, "savePushButton")->isEnabled());

    box(&page, "enableAlertsCheckBox")->click();
    QVERIFY(group->isEnabled());
    // Turning alerts on does not open the login fields; only the authentication box does.
    QVERIFY(!login->isEnabled());
    box(&page, "authenticationCheckBox")->click();
    QVERIFY(login->isEnabled());
    QVERIFY(field(&page, "passwordLineEdit")->isEnabled());
    box(&page, "authenticationCheckBox")->click();
    QVERIFY(!login->isEnabled());
    box(&page, "enableAlertsCheckBox")->click();
    QVERIFY(!group->isEnabled());
}

void TestSystemAlertsPage::testMail_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("verdict"); // empty: nothing shown
    QTest::addColumn<QColor>("colour");

    const QString sent = QStringLiteral("E-mail sent successfully!");
    const QString failed = QStringLiteral(
        "There was an error while trying to send the e-mail. Please check your settings.");
    // A reply that starts with "OK" counts as success, so "OK queued as 12" gives the same green
    // verdict as "OK".
    QTest::newRow("OK") << "OK" << sent << QColor(0, 128, 0);
    QTest::newRow("OK and more") << "OK queued as 12" << sent << QColor(0, 128, 0);
    // A reply that starts with "ERROR" gives the failure text in red, whatever follows it.
    QTest::newRow("ERROR") << "ERROR mail is not configured" << failed << QColor(255, 0, 0);
    // The check is case-sensitive: "Ok", any other word and an empty reply show no verdict.
    QTest::newRow("lower-case ok") << "Ok"
                                   << "" << QColor();
    QTest::newRow("something else") << "sent"
                                    << "" << QColor();
    QTest::newRow("no answer") << ""
                               << "" << QColor();
}

void TestSystemAlertsPage::testMail()
{
    QFETCH(QString, reply);
    QFETCH(QString, verdict);
    QFETCH(QColor, colour);

    m_service->setReply("PUT:TESTMAIL", reply.toStdString());
    SystemAlertsPage page;
    page.show();
    // Waiting for the window to be exposed makes the isVisible checks below mean something.
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // The test button sits in the group box, so alerts must be on before it can be clicked.
    box(&page, "enableAlertsCheckBox")->click();
    field(&page, "toLineEdit")->setText(QStringLiteral("admin@example.org"));
    auto *result = child<QLabel>(&page, "testEmailStatusLabel");
    QVERIFY(!result->isVisible());

    m_service->clearRequests();
    QTest::mouseClick(child<QPushButton>(&page, "sendTestMailPushButton"), Qt::LeftButton);
    // The service tests what the form shows: saved first.
    const QStringList requests = m_service->requests();
    // The requests start with the save, beginning at Enabled, and end with the test mail, so the
    // service tests what the form shows.
    QCOMPARE(requests.last(), QStringLiteral("PUT:TESTMAIL"));
    QCOMPARE(requests.first(), QStringLiteral("PUT:SETTING:Notifications/Enabled:3:1"));
    QVERIFY(requests.contains(QStringLiteral("PUT:SETTING:Notifications/To:10:admin@example.org")));
    // Any busy cursor set while the mail is being tested has been removed again by the time the
    // click returns.
    QCOMPARE(QApplication::overrideCursor(), nullptr);

    QCOMPARE(result->isVisible(), !verdict.isEmpty());
    if (!verdict.isEmpty()) {
        QCOMPARE(result->text(), verdict);
        // The colour is checked in all three palette groups, so the verdict keeps its colour in an
        // inactive or disabled window too.
        for (QPalette::ColorGroup group :
             {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            QCOMPARE(result->palette().color(group, QPalette::WindowText), colour);
    }
}

void TestSystemAlertsPage::testMailKeepsTheLastVerdict()
{
    m_service->setSetting(key("Enabled"), "3:1");
    SystemAlertsPage page;
    page.show();
    auto *result = child<QLabel>(&page, "testEmailStatusLabel");
    QPushButton *test = child<QPushButton>(&page, "sendTestMailPushButton");

    // A red failure followed by a green success: the label's text and colour are replaced on each
    // verdict.
    m_service->setReply("PUT:TESTMAIL", "ERROR no server");
    QTest::mouseClick(test, Qt::LeftButton);
    QCOMPARE(result->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    m_service->setReply("PUT:TESTMAIL", "OK");
    QTest::mouseClick(test, Qt::LeftButton);
    QCOMPARE(result->text(), QStringLiteral("E-mail sent successfully!"));
    QCOMPARE(result->palette().color(QPalette::WindowText), QColor(0, 128, 0));

    // No answer leaves the last verdict; so do a page change and a language change.
    m_service->setReply("PUT:TESTMAIL", "");
    // An empty reply gives no verdict, so the label keeps the green success from the click before.
    QTest::mouseClick(test, Qt::LeftButton);
    page.hide();
    page.show();
    gApplication->setLanguage(QStringLiteral("de"));
    // The German text on the save button shows that the language change has reached the page; the
    // verdict must still be there after it.
    QTRY_COMPARE(child<QPushButton>(&page, "savePushButton")->text(), QStringLiteral("Speichern"));
    QVERIFY(result->isVisible());
    QCOMPARE(result->text(), QStringLiteral("E-mail sent successfully!"));
}

void TestSystemAlertsPage::showAndLanguage()
{
    SystemAlertsPage page;
    // The spy is set up before the first show, so it counts exactly the one signal that show
    // emits.
    QSignalSpy shown(&page, &SystemAlertsPage::widgetShown);
    m_service->clearRequests();
    page.show();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).at(0).toString(), QStringLiteral("E-mail Alerts"));
    // Loaded once, at construction, not on show.
    QVERIFY(m_service->requests().isEmpty());

    gApplication->setLanguage(QStringLiteral("fr"));
    // QTRY_COMPARE waits until the page has handled the language change.
    QTRY_COMPARE(child<QGroupBox>(&page, "emailSettingsGroupBox")->title(),
                 QStringLiteral("Param\u00e8tres e-mail"));
    QCOMPARE(child<QPushButton>(&page, "sendTestMailPushButton")->text(),
             QStringLiteral("Envoyer un e-mail de test"));
}

void TestSystemAlertsPage::againstTheService()
{
    // The fake is removed first, so that orv-service is the one that answers the page's requests.
    m_service.reset();
    QTemporaryDir data;
    // A loopback port nobody listens on: the test mail is refused at once, off the network.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const QString port = QString::number(closed.serverPort());
    closed.close();
    // The service gets a database of its own in a temporary folder, so it starts with nothing
    // stored.
    Program service(QStringLiteral(ORV_SERVICE_BIN),
                    {QStringLiteral("--db"), data.filePath(QStringLiteral("service.db")),
                     QStringLiteral("--smtp-port"), port});
    QVERIFY(service.started());
    QVERIFY2(waitUntilServiceAnswers(service), qPrintable(service.output()));

    // A password with a German letter and a euro sign checks that the service keeps its UTF-8
    // bytes through Base64.
    const QString password = QString::fromUtf8("gr\u00fcn\u20ac");
    {
        SystemAlertsPage page;
        page.show();
        // The new database holds no Notifications keys, so alerts start off.
        QVERIFY(!box(&page, "enableAlertsCheckBox")->isChecked());
        box(&page, "enableAlertsCheckBox")->click();
        box(&page, "authenticationCheckBox")->click();
        field(&page, "fromLineEdit")->setText(QStringLiteral("pc@example.org"));
        field(&page, "toLineEdit")->setText(QStringLiteral("admin@example.org"));
        // With the refused port passed to the service, this server makes every send fail.
        field(&page, "smtpServerLineEdit")->setText(QStringLiteral("127.0.0.1"));
        field(&page, "usernameLineEdit")->setText(QStringLiteral("mailer"));
        field(&page, "passwordLineEdit")->setText(password);
        // The mail server refuses the connection: the red verdict.
        QTest::mouseClick(child<QPushButton>(&page, "sendTestMailPushButton"), Qt::LeftButton);
        auto *result = child<QLabel>(&page, "testEmailStatusLabel");
        QVERIFY(result->isVisible());
        QCOMPARE(result->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    }

    // What the service now holds, with its types.
    ServiceSettings settings;
    settings.beginGroup(QStringLiteral("Notifications"));
    // The stored types are checked as well: Enabled as a number, the password as a string.
    QCOMPARE(settings.value(QStringLiteral("Enabled")).metaType().id(), int(vtDWord));
    QCOMPARE(settings.value(QStringLiteral("SmtpPassword")).metaType().id(), int(vtStr));
    QCOMPARE(settings.value(QStringLiteral("SmtpPassword")).toString(), base64(password));
    // Cc was never filled in and is read back as an empty string.
    QCOMPARE(settings.value(QStringLiteral("Cc")).toString(), QString());
    settings.endGroup();

    // A second page, built after the first is gone, loads everything back from the service in its
    // constructor.
    SystemAlertsPage again;
    QVERIFY(box(&again, "enableAlertsCheckBox")->isChecked());
    QVERIFY(box(&again, "authenticationCheckBox")->isChecked());
    QCOMPARE(field(&again, "fromLineEdit")->text(), QStringLiteral("pc@example.org"));
    QCOMPARE(field(&again, "toLineEdit")->text(), QStringLiteral("admin@example.org"));
    QCOMPARE(field(&again, "smtpServerLineEdit")->text(), QStringLiteral("127.0.0.1"));
    QCOMPARE(field(&again, "usernameLineEdit")->text(), QStringLiteral("mailer"));
    QCOMPARE(field(&again, "passwordLineEdit")->text(), password);

    // The service must shut down with exit status 0.
    QCOMPARE(service.stop(), 0);
}

ORV_SETTINGS_TEST_MAIN(TestSystemAlertsPage)
#include "tst_SystemAlertsPage.moc"
