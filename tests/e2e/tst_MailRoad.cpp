// The mail road, end to end and offscreen: the E-mail Alerts page in this process, orv-service
// as the program it is, and the scripted SMTP server in its place of the user's mail server.
// "Send test e-mail" reaches the server through the service and the page shows the verdict;
// a denied device plugged afterwards reaches the same server as an alert mail.
#include "Program.h"
#include "ServiceClient.h"
#include "SettingsTestMain.h"
#include "SmtpTestServer.h"
#include "SystemAlertsPage.h"
#include "WidgetTestUtil.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <memory>

namespace {

const QString Password = QStringLiteral("gr\u00fcn-Kennwort");
const char PasswordUtf8[] = "gr\xc3\xbcn-Kennwort";

} // namespace

class TestMailRoad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void testMailFromThePage();
    void alertMailForADeniedDevice();
    void refusedLoginShowsTheError();
    void slowServerShowsNoVerdict();

private:
    // Clicks "Send test e-mail" on a page loaded from the service; the verdict label.
    QLabel *sendTestMail(SystemAlertsPage *page);
    static void compareVerdict(QLabel *label, const QString &text, const QColor &colour);

    QTemporaryDir m_work;
    SmtpTestServer m_mailServer;
    std::unique_ptr<Program> m_service;
};

void TestMailRoad::initTestCase()
{
    QVERIFY(m_work.isValid());
    QVERIFY(m_mailServer.start());
    m_mailServer.setCredentials("mailer", PasswordUtf8);

    // The service, its kernel's waits at a hundredth of their length, its mail going to the
    // scripted server, its messages to the applications to nobody.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ORV_IOKIT_TIME_SCALE"), QStringLiteral("0.01"));
    m_service.reset(new Program(
        QStringLiteral(ORV_SERVICE_BIN),
        {QStringLiteral("--db"), m_work.filePath(QStringLiteral("db")),
         QStringLiteral("--smtp-port"), QString::number(m_mailServer.port()),
         QStringLiteral("--settings-console-path"), m_work.filePath(QStringLiteral("s")),
         QStringLiteral("--notifier-path"), m_work.filePath(QStringLiteral("n"))},
        env, m_work.path()));
    QVERIFY2(waitUntilServiceAnswers(*m_service), qPrintable(m_service->output()));
}

void TestMailRoad::cleanupTestCase()
{
    if (!m_service)
        return;
    QCOMPARE(m_service->stop(), 0);
    // The client's trace and the service's own lines, all of it: never the password.
    const QString output = m_service->output();
    QVERIFY2(output.contains(QStringLiteral("Send: QUIT")), qPrintable(output));
    QVERIFY(!output.contains(QStringLiteral("Kennwort")));
    QVERIFY(!output.contains(QString::fromLatin1(Password.toUtf8().toBase64())));
    m_service.reset();
}

QLabel *TestMailRoad::sendTestMail(SystemAlertsPage *page)
{
    page->show();
    auto *label = child<QLabel>(page, "testEmailStatusLabel");
    QTest::mouseClick(child<QPushButton>(page, "sendTestMailPushButton"), Qt::LeftButton);
    return label;
}

void TestMailRoad::compareVerdict(QLabel *label, const QString &text, const QColor &colour)
{
    QVERIFY(label->isVisible());
    QCOMPARE(label->text(), text);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        QCOMPARE(label->palette().color(group, QPalette::WindowText), colour);
}

void TestMailRoad::testMailFromThePage()
{
    SystemAlertsPage page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    child<QCheckBox>(&page, "enableAlertsCheckBox")->click();
    child<QCheckBox>(&page, "authenticationCheckBox")->click();
    child<QLineEdit>(&page, "fromLineEdit")->setText(QStringLiteral("pc@example.org"));
    child<QLineEdit>(&page, "toLineEdit")
        ->setText(QStringLiteral("admin@example.org, Desk <desk@example.org>"));
    child<QLineEdit>(&page, "bccLineEdit")->setText(QStringLiteral("audit@example.org"));
    child<QLineEdit>(&page, "smtpServerLineEdit")->setText(QStringLiteral("127.0.0.1"));
    child<QLineEdit>(&page, "usernameLineEdit")->setText(QStringLiteral("mailer"));
    child<QLineEdit>(&page, "passwordLineEdit")->setText(Password);

    QLabel *verdict = sendTestMail(&page);
    compareVerdict(verdict, QStringLiteral("E-mail sent successfully!"), QColor(0, 128, 0));

    const std::vector<SmtpTestServer::Message> sent = m_mailServer.messages();
    QCOMPARE(sent.size(), size_t(1));
    QCOMPARE(sent[0].login, std::string("mailer"));
    QCOMPARE(sent[0].mailFrom, std::string("pc@example.org"));
    QCOMPARE(sent[0].recipients, (std::vector<std::string>{"admin@example.org", "desk@example.org",
                                                           "audit@example.org"}));
    QCOMPARE(sent[0].header("Subject"), std::string("Orvane Velmo: test e-mail"));
    QCOMPARE(sent[0].header("To"), std::string("<admin@example.org>,Desk<desk@example.org>"));
}

void TestMailRoad::alertMailForADeniedDevice()
{
    // USB sticks are denied as a class; the settings saved by the page above stay.
    QCOMPARE(
        ServiceClient(L"service").sendRequest(QStringLiteral("PUT:RIGHTS:1\t0\t0\t\t0\t0\t\t1\n")),
        QStringLiteral("OK"));
    QProcess ctl;
    ctl.start(QStringLiteral(ORV_SERVICECTL_BIN),
              {QStringLiteral("--db"), m_work.filePath(QStringLiteral("db")),
               QStringLiteral("plug"), QStringLiteral("usb-stick"),
               QStringLiteral("serial=MAIL-ROAD-1"), QStringLiteral("size=8m")});
    QVERIFY(ctl.waitForFinished(60000));
    QCOMPARE(ctl.exitCode(), 0);

    QTRY_COMPARE_WITH_TIMEOUT(m_mailServer.messages().size(), size_t(2), 10000);
    const SmtpTestServer::Message alert = m_mailServer.messages()[1];
    QCOMPARE(alert.header("Subject"),
             std::string("Orvane Velmo: an unauthorized device was connected"));
    QCOMPARE(alert.recipients, (std::vector<std::string>{"admin@example.org", "desk@example.org",
                                                         "audit@example.org"}));
    QVERIFY2(alert.body().find("Serial number: MAIL-ROAD-1\r\n") != std::string::npos,
             alert.body().c_str());
}

void TestMailRoad::refusedLoginShowsTheError()
{
    m_mailServer.setCredentials("mailer", "something else");
    SystemAlertsPage page;
    QVERIFY(child<QCheckBox>(&page, "enableAlertsCheckBox")->isChecked());
    QLabel *verdict = sendTestMail(&page);
    compareVerdict(
        verdict,
        QStringLiteral(
            "There was an error while trying to send the e-mail. Please check your settings."),
        QColor(255, 0, 0));
    QCOMPARE(m_mailServer.messages().size(), size_t(2));
}

void TestMailRoad::slowServerShowsNoVerdict()
{
    // A server that greets after 1.5 s, then takes the mail: the page's wait is over before
    // the service has an outcome, so it shows nothing, neither failure nor success.
    m_mailServer.setCredentials("mailer", PasswordUtf8);
    m_mailServer.queueScript({SmtpTestServer::Step::reply("220 slow").after(1500)});
    SystemAlertsPage page;
    QLabel *verdict = sendTestMail(&page);
    QVERIFY(!verdict->isVisible());
    // The mail goes out all the same, and the service's output says so.
    QTRY_COMPARE_WITH_TIMEOUT(m_mailServer.messages().size(), size_t(3), 30000);
    QVERIFY(m_service->waitForOutput(QStringLiteral("late outcome of the test mail: sent")));
}

ORV_SETTINGS_TEST_MAIN(TestMailRoad)
#include "tst_MailRoad.moc"
