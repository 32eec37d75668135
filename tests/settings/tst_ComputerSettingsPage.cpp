// The General Settings page: file tracing and its OS gate, the application password, the
// language list and choice, and the notifier switch with its program start.
#include "ComputerSettingsPage.h"
#include "LogCapture.h"
#include "OrvVelmoDialog.h"
#include "PasswordStore.h"
#include "ServiceClient.h"
#include "SettingsServiceFake.h"
#include "SettingsTestMain.h"
#include "TestPeer.h"
#include "WidgetTestUtil.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpacerItem>
#include <QTemporaryDir>

#include <memory>

namespace {

QLabel *label(QObject *page, const char *name)
{
    return child<QLabel>(page, name);
}

QPushButton *button(QObject *page, const char *name)
{
    return child<QPushButton>(page, name);
}

// The active WindowText colour; the page shows the password status in red on an error or no
// password and in green once one is set.
QColor textColour(QLabel *label)
{
    return label->palette().color(QPalette::Active, QPalette::WindowText);
}

// The digest as the page stores it, with the "12:" prefix in front of the hash; the tests compare
// the service's "Hash" setting against this.
std::string storedHash(const QString &password)
{
    return "12:" + PasswordStore::hashPassword(password).toStdString();
}

// The width of the fixed spacer between the two password buttons.
int passwordSpacerWidth(QWidget *page)
{
    // Returns -1 when the row is not found or holds no fixed-width spacer; the width is 87 in
    // English and 109 after German.
    auto *row = page->findChild<QHBoxLayout *>(QStringLiteral("passwordButtonsLayout"));
    if (!row)
        return -1;
    for (int i = 0; i < row->count(); ++i)
        if (QSpacerItem *spacer = row->itemAt(i)->spacerItem())
            if (spacer->sizePolicy().horizontalPolicy() == QSizePolicy::Fixed)
                return spacer->sizeHint().width();
    return -1;
}

const QString English = QStringLiteral("English");

} // namespace

// Each test function gets a new service fake and notifier peer from init; the notifier script and
// working directory are set up once in initTestCase.
class TestComputerSettingsPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void showRereadsEverything();
    void fileTracing_data();
    void fileTracing();
    void osGate_data();
    void osGate();
    void setPassword();
    void passwordErrors_data();
    void passwordErrors();
    void changeAndRemovePassword_data();
    void changeAndRemovePassword();
    void resetPassword();
    void languageList();
    void storedLanguageApplied_data();
    void storedLanguageApplied();
    void choosingALanguage();
    void languageRetranslatesTheWindow();
    void notifierSwitch_data();
    void notifierSwitch();

private:
    // Whether the fake notifier program has been started since the test began.
    bool notifierStarted();

    // Holds the fake notifier program and the file it writes to; it is also the working directory
    // for the whole run.
    QTemporaryDir m_programDir;
    QString m_startedFile;
    std::unique_ptr<SettingsServiceFake> m_service;
    // A TestPeer at the notifier's socket path that records the messages the page sends to the
    // notifier.
    std::unique_ptr<TestPeer> m_notifier;
};

// Runs once before all tests; the script appends "started N" to the file on each start, where N is
// the number of its arguments.
void TestComputerSettingsPage::initTestCase()
{
    // The page starts "./OrvVelmoNotifier.app/Contents/MacOS/OrvVelmoNotifier" relative to
    // the working directory: a script there notes each start.
    QVERIFY(m_programDir.isValid());
    QVERIFY(
        QDir(m_programDir.path()).mkpath(QStringLiteral("OrvVelmoNotifier.app/Contents/MacOS")));
    m_startedFile = m_programDir.filePath(QStringLiteral("started"));
    QFile script(m_programDir.filePath(
        QStringLiteral("OrvVelmoNotifier.app/Contents/MacOS/OrvVelmoNotifier")));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\necho \"started $#\" >> '" + QFile::encodeName(m_startedFile) + "'\n");
    script.close();
    // The script must be executable for the page to start it.
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // The page's path is relative, so the working directory must be the one holding the script.
    QVERIFY(QDir::setCurrent(m_programDir.path()));
}

void TestComputerSettingsPage::init()
{
    // Clears the value that osGate sets, so a faked OS version never reaches a later test.
    qunsetenv("ORV_FAKE_OS_VERSION");
    // A new fake per test, so settings, replies and recorded requests never carry over.
    m_service = std::make_unique<SettingsServiceFake>();
    QVERIFY(m_service->start());
    m_notifier = std::make_unique<TestPeer>(ServiceClient::socketPath("notifier").toStdString());
    m_notifier->setReadOnce(true);
    QVERIFY(m_notifier->start());
    // Removed so that notifierStarted only sees starts made during this test.
    QFile::remove(m_startedFile);
}

void TestComputerSettingsPage::cleanup()
{
    // Both peers are destroyed before the language goes back to English, so the page messages sent
    // during that reset reach neither of them.
    m_notifier.reset();
    m_service.reset();
    gApplication->setLanguage(QStringLiteral("en"));
    QCoreApplication::processEvents();
}

// No file means no start. A second start would add a second line and make the comparison fail.
bool TestComputerSettingsPage::notifierStarted()
{
    QFile file(m_startedFile);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Once, without arguments.
    return file.readAll() == "started 0\n";
}

// A second show reads everything again: exactly these four reads in this order, with the report
// from the earlier switch hidden again.
void TestComputerSettingsPage::showRereadsEverything()
{
    // The replies turn file tracing on and let the switch succeed, so the report label appears
    // before the page is hidden.
    m_service->setReply("GET:FILETRACING", "YES");
    m_service->setReply("PUT:FILETRACING:0", "OK");
    ComputerSettingsPage page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QTest::mouseClick(button(&page, "fileTracingStatusButton"), Qt::LeftButton);
    QVERIFY(label(&page, "fileTracingReportLabel")->isVisible());

    page.hide();
    m_service->clearRequests();
    QSignalSpy shown(&page, &ComputerSettingsPage::widgetShown);
    page.show();
    QCOMPARE(m_service->requests(), (QStringList{"GET:SETTING:Hash", "GET:SETTING:Hint",
                                                 "GET:FILETRACING", "GET:SETTING:mode.tray"}));
    QVERIFY(!label(&page, "fileTracingReportLabel")->isVisible());
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).at(0).toString(), QStringLiteral("General Settings"));
}

// Only the exact reply "YES" means on, so lower case, trailing space, a line end or a closed
// connection mean off. A report appears only for a reply that starts with "OK": red text when
// tracing goes off, green when it goes on.
void TestComputerSettingsPage::fileTracing_data()
{
    QTest::addColumn<QString>("getReply");
    QTest::addColumn<QString>("putReply");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("report"); // empty: none shown
    QTest::addColumn<QColor>("colour");

    const QString off = QStringLiteral("File Tracing has been successfully disabled.");
    const QString on = QStringLiteral("File Tracing has been successfully enabled.");
    const QColor red(255, 0, 0), green(0, 128, 0);
    QTest::newRow("on, switched off") << "YES"
                                      << "OK"
                                      << "Enabled"
                                      << "PUT:FILETRACING:0" << off << red;
    QTest::newRow("off, switched on") << "NO"
                                      << "OK"
                                      << "Disabled"
                                      << "PUT:FILETRACING:1" << on << green;
    QTest::newRow("OK with more text") << "NO"
                                       << "OK done"
                                       << "Disabled"
                                       << "PUT:FILETRACING:1" << on << green;
    QTest::newRow("lower-case yes is off") << "yes"
                                           << "OK"
                                           << "Disabled"
                                           << "PUT:FILETRACING:1" << on << green;
    QTest::newRow("trailing space is off") << "YES "
                                           << "OK"
                                           << "Disabled"
                                           << "PUT:FILETRACING:1" << on << green;
    QTest::newRow("line end is off") << "YES\n"
                                     << "OK"
                                     << "Disabled"
                                     << "PUT:FILETRACING:1" << on << green;
    QTest::newRow("no answer is off") << ""
                                      << "OK"
                                      << "Disabled"
                                      << "PUT:FILETRACING:1" << on << green;
    QTest::newRow("lower-case ok shows nothing") << "YES"
                                                 << "ok"
                                                 << "Enabled"
                                                 << "PUT:FILETRACING:0"
                                                 << "" << QColor();
    QTest::newRow("error shows nothing") << "NO"
                                         << "ERROR disk"
                                         << "Disabled"
                                         << "PUT:FILETRACING:1"
                                         << "" << QColor();
    QTest::newRow("no answer shows nothing") << "YES"
                                             << ""
                                             << "Enabled"
                                             << "PUT:FILETRACING:0"
                                             << "" << QColor();
}

void TestComputerSettingsPage::fileTracing()
{
    QFETCH(QString, getReply);
    QFETCH(QString, putReply);
    QFETCH(QString, status);
    QFETCH(QString, sent);
    QFETCH(QString, report);
    QFETCH(QColor, colour);

    m_service->setReply("GET:FILETRACING", getReply.toStdString());
    // Gives the reply to the PUT request this row expects the click to send.
    m_service->setReply(sent.toStdString(), putReply.toStdString());
    ComputerSettingsPage page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QLabel *statusLabel = label(&page, "fileTracingStatusLabel");
    QPushButton *switchButton = button(&page, "fileTracingStatusButton");
    QLabel *reportLabel = label(&page, "fileTracingReportLabel");
    const bool on = status == QLatin1String("Enabled");
    QCOMPARE(statusLabel->text(), status);
    QCOMPARE(switchButton->text(), on ? QStringLiteral("Disable") : QStringLiteral("Enable"));
    QVERIFY(!reportLabel->isVisible());

    m_service->clearRequests();
    QTest::mouseClick(switchButton, Qt::LeftButton);
    // Asked again before the switch, re-read after it whatever happened.
    QCOMPARE(m_service->requests(), (QStringList{"GET:FILETRACING", sent, "GET:FILETRACING"}));
    QCOMPARE(reportLabel->isVisible(), !report.isEmpty());
    if (!report.isEmpty()) {
        QCOMPARE(reportLabel->text(), report);
        // The colour must hold in every colour group, so the report keeps it when the window is
        // inactive or disabled.
        for (QPalette::ColorGroup group :
             {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            QCOMPARE(reportLabel->palette().color(group, QPalette::WindowText), colour);
    }
}

// Version 10.5 or later enables the file tracing controls; 10.4 and earlier disable them, as does
// a version query that fails.
void TestComputerSettingsPage::osGate_data()
{
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<bool>("enabled");

    QTest::newRow("10.6.8") << QByteArray("10.6.8") << true;
    QTest::newRow("10.5.0") << QByteArray("10.5.0") << true;
    QTest::newRow("10.4.11") << QByteArray("10.4.11") << false;
    QTest::newRow("10.3.9") << QByteArray("10.3.9") << false;
    QTest::newRow("query fails at the minor number") << QByteArray("fail:sys2") << false;
    QTest::newRow("query fails at the fix level") << QByteArray("fail:sys3") << false;
}

void TestComputerSettingsPage::osGate()
{
    QFETCH(QByteArray, version);
    QFETCH(bool, enabled);

    // Set before the page is built, because the checks run right after construction and the page
    // is never shown.
    qputenv("ORV_FAKE_OS_VERSION", version);
    ComputerSettingsPage page;
    for (const char *name :
         {"fileTracingGroupBox", "monitoredLabel", "statusLabel", "fileTracingStatusLabel",
          "fileTracingStatusButton", "fileTracingReportLabel"})
        QVERIFY2(child<QWidget>(&page, name)->isEnabled() == enabled, name);
    // The other groups never depend on it.
    QVERIFY(child<QGroupBox>(&page, "groupBox")->isEnabled());
    QVERIFY(child<QGroupBox>(&page, "groupBox_4")->isEnabled());
}

// With no digest stored, the page offers "Set Password" and hides the old-password fields; a
// successful set stores the digest and then the hint.
void TestComputerSettingsPage::setPassword()
{
    ComputerSettingsPage page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QLabel *status = label(&page, "passwordStatusLabel");
    QLabel *link = label(&page, "changePasswordLinkLabel");
    QWidget *box = child<QWidget>(&page, "passwordWidget");
    QCOMPARE(status->text(), QStringLiteral("Not yet protected by a password."));
    QCOMPARE(textColour(status), QColor(255, 0, 0));
    QCOMPARE(link->text(), QStringLiteral("<a href =\"sss\">Set Password</a>"));
    QVERIFY(!box->isVisible());

    // The link is activated directly rather than clicked, so the test does not depend on where the
    // link text is drawn.
    emit link->linkActivated(QStringLiteral("sss"));
    QVERIFY(box->isVisible());
    QVERIFY(!link->isVisible());
    QVERIFY(!child<QLineEdit>(&page, "oldPasswordLineEdit")->isVisible());
    QVERIFY(!label(&page, "oldPasswordLabel")->isVisible());
    QLineEdit *newField = child<QLineEdit>(&page, "newPasswordLineEdit");
    // The focus is polled because it is given through the event loop.
    QTRY_VERIFY(newField->hasFocus());

    // QTest types ASCII only; the accent goes in as text.
    newField->setText(QString::fromUtf8("s\u00e9cret"));
    child<QLineEdit>(&page, "confirmPasswordLineEdit")->setText(QString::fromUtf8("s\u00e9cret"));
    QTest::keyClicks(child<QLineEdit>(&page, "hintLineEdit"), QStringLiteral("the cat"));
    m_service->clearRequests();
    QTest::mouseClick(button(&page, "setPasswordButton"), Qt::LeftButton);

    // The accented password must come out as the same digest that PasswordStore gives for the same
    // text.
    QCOMPARE(m_service->setting("Hash"), storedHash(QString::fromUtf8("s\u00e9cret")));
    QCOMPARE(m_service->setting("Hint"), std::string("10:the cat"));
    // Stored after the checks, digest first.
    const QStringList requests = m_service->requests();
    // The digest's PUT must come before the hint's PUT among the recorded requests.
    QVERIFY(requests.indexOf(QRegularExpression("^PUT:SETTING:Hash:12:.*")) <
            requests.indexOf(QStringLiteral("PUT:SETTING:Hint:10:the cat")));

    QCOMPARE(status->text(), QStringLiteral("Password protection set."));
    QCOMPARE(textColour(status), QColor(0, 128, 0));
    QCOMPARE(link->text(), QStringLiteral("<a href =\"sss\">Change password</a>"));
    QVERIFY(!box->isVisible());
    QVERIFY(link->isVisible());
    QCOMPARE(child<QLineEdit>(&page, "hintLineEdit")->text(), QStringLiteral("the cat"));
    // On success the typed password is cleared while the hint stays in its field.
    QVERIFY(newField->text().isEmpty());
}

// The old password is checked first, so a wrong one wins over a mismatch. Both checks are case
// sensitive: "Secret" does not match "secret", and "ABC" does not match "abc".
void TestComputerSettingsPage::passwordErrors_data()
{
    QTest::addColumn<QString>("stored"); // empty: no password
    QTest::addColumn<QString>("oldText");
    QTest::addColumn<QString>("newText");
    QTest::addColumn<QString>("confirmText");
    QTest::addColumn<QString>("message");

    const QString mismatch = QStringLiteral("Error, passwords don't match.");
    const QString incorrect = QStringLiteral("Error: Incorrect password");
    QTest::newRow("no password, confirmation differs") << ""
                                                       << ""
                                                       << "abc"
                                                       << "abd" << mismatch;
    QTest::newRow("no password, case differs") << ""
                                               << ""
                                               << "abc"
                                               << "ABC" << mismatch;
    QTest::newRow("no password, confirmation empty") << ""
                                                     << ""
                                                     << "abc"
                                                     << "" << mismatch;
    QTest::newRow("wrong old password, new ones match") << "secret"
                                                        << "Secret"
                                                        << "abc"
                                                        << "abc" << incorrect;
    QTest::newRow("wrong old password wins over a mismatch") << "secret"
                                                             << "wrong"
                                                             << "abc"
                                                             << "abd" << incorrect;
    QTest::newRow("empty old password") << "secret"
                                        << ""
                                        << "abc"
                                        << "abc" << incorrect;
    QTest::newRow("right old password, mismatch") << "secret"
                                                  << "secret"
                                                  << "abc"
                                                  << "abd" << mismatch;
}

void TestComputerSettingsPage::passwordErrors()
{
    QFETCH(QString, stored);
    QFETCH(QString, oldText);
    QFETCH(QString, newText);
    QFETCH(QString, confirmText);
    QFETCH(QString, message);

    // A password is stored only for rows that have one; with none, the old-password field stays
    // hidden and its text is ignored.
    if (!stored.isEmpty()) {
        m_service->setSetting("Hash", storedHash(stored));
        m_service->setSetting("Hint", "10:old hint");
    }
    ComputerSettingsPage page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    emit label(&page, "changePasswordLinkLabel")->linkActivated(QStringLiteral("sss"));
    QLineEdit *oldField = child<QLineEdit>(&page, "oldPasswordLineEdit");
    QCOMPARE(oldField->isVisible(), !stored.isEmpty());
    // The focus goes to the old-password field when it is shown.
    if (!stored.isEmpty())
        QTRY_VERIFY(oldField->hasFocus());
    oldField->setText(oldText);
    child<QLineEdit>(&page, "newPasswordLineEdit")->setText(newText);
    child<QLineEdit>(&page, "confirmPasswordLineEdit")->setText(confirmText);
    child<QLineEdit>(&page, "hintLineEdit")->setText(QStringLiteral("new hint"));

    m_service->clearRequests();
    QTest::mouseClick(button(&page, "setPasswordButton"), Qt::LeftButton);
    QLabel *status = label(&page, "passwordStatusLabel");
    QCOMPARE(status->text(), message);
    QCOMPARE(textColour(status), QColor(255, 0, 0));
    // Nothing sent to the service but reads; the box stays open with what was typed.
    for (const QString &request : m_service->requests())
        QVERIFY2(request.startsWith(QLatin1String("GET:")), qPrintable(request));
    // The stored digest is untouched: still absent, or still the one for the old password.
    QCOMPARE(m_service->setting("Hash"), stored.isEmpty() ? std::string() : storedHash(stored));
    QVERIFY(child<QWidget>(&page, "passwordWidget")->isVisible());
    QCOMPARE(child<QLineEdit>(&page, "newPasswordLineEdit")->text(), newText);
    QCOMPARE(child<QLineEdit>(&page, "confirmPasswordLineEdit")->text(), confirmText);
    QCOMPARE(child<QLineEdit>(&page, "hintLineEdit")->text(), QStringLiteral("new hint"));
}

// An empty hint removes the stored hint, and an empty new password removes the digest.
void TestComputerSettingsPage::changeAndRemovePassword_data()
{
    QTest::addColumn<QString>("newText");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("status");

    QTest::newRow("a new password") << "other"
                                    << ""
                                    << "Password protection set.";
    // Both fields empty pass the check: the digest goes, the hint stays as typed.
    QTest::newRow("empty new password removes it") << ""
                                                   << "kept"
                                                   << "Not yet protected by a password.";
}

void TestComputerSettingsPage::changeAndRemovePassword()
{
    QFETCH(QString, newText);
    QFETCH(QString, hint);
    QFETCH(QString, status);

    m_service->setSetting("Hash", storedHash(QStringLiteral("secret")));
    m_service->setSetting("Hint", "10:old hint");
    ComputerSettingsPage page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QCOMPARE(child<QLineEdit>(&page, "hintLineEdit")->text(), QStringLiteral("old hint"));
    // An empty link argument opens the box just as "sss" does, so the page does not look at the
    // link's value.
    emit label(&page, "changePasswordLinkLabel")->linkActivated(QString());
    child<QLineEdit>(&page, "oldPasswordLineEdit")->setText(QStringLiteral("secret"));
    child<QLineEdit>(&page, "newPasswordLineEdit")->setText(newText);
    child<QLineEdit>(&page, "confirmPasswordLineEdit")->setText(newText);
    child<QLineEdit>(&page, "hintLineEdit")->setText(hint);
    QTest::mouseClick(button(&page, "setPasswordButton"), Qt::LeftButton);

    // hasSetting tells a removed setting apart from an empty stored one.
    QCOMPARE(m_service->hasSetting("Hash"), !newText.isEmpty());
    if (!newText.isEmpty())
        QCOMPARE(m_service->setting("Hash"), storedHash(newText));
    QCOMPARE(m_service->hasSetting("Hint"), !hint.isEmpty());
    if (!hint.isEmpty())
        QCOMPARE(m_service->setting("Hint"), "10:" + hint.toStdString());
    QCOMPARE(label(&page, "passwordStatusLabel")->text(), status);
    QVERIFY(!child<QWidget>(&page, "passwordWidget")->isVisible());
}

// Reset removes the digest and then the hint without asking for the old password, clears the hint
// field and closes the box.
void TestComputerSettingsPage::resetPassword()
{
    m_service->setSetting("Hash", storedHash(QStringLiteral("secret")));
    m_service->setSetting("Hint", "10:old hint");
    ComputerSettingsPage page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QCOMPARE(label(&page, "passwordStatusLabel")->text(),
             QStringLiteral("Password protection set."));
    emit label(&page, "changePasswordLinkLabel")->linkActivated(QString());

    // No old password asked for.
    m_service->clearRequests();
    QTest::mouseClick(button(&page, "resetPasswordPushButton"), Qt::LeftButton);
    const QStringList requests = m_service->requests();
    // Guards the mid() comparison that follows, which needs at least two requests.
    QVERIFY(requests.size() >= 2);
    QCOMPARE(requests.mid(0, 2), (QStringList{"REMOVE:SETTING:Hash", "REMOVE:SETTING:Hint"}));
    QVERIFY(!m_service->hasSetting("Hash"));
    QVERIFY(!m_service->hasSetting("Hint"));
    QCOMPARE(label(&page, "passwordStatusLabel")->text(),
             QStringLiteral("Not yet protected by a password."));
    QCOMPARE(label(&page, "changePasswordLinkLabel")->text(),
             QStringLiteral("<a href =\"sss\">Set Password</a>"));
    QVERIFY(!child<QWidget>(&page, "passwordWidget")->isVisible());
    QVERIFY(child<QLineEdit>(&page, "hintLineEdit")->text().isEmpty());
}

// Six languages in a fixed order, each with its native name as both the text and the item data.
void TestComputerSettingsPage::languageList()
{
    ComputerSettingsPage page;
    QComboBox *combo = child<QComboBox>(&page, "languageComboBox");
    const QStringList names = {English,
                               QStringLiteral("Deutsch"),
                               QString::fromUtf8("Fran\u00e7ais"),
                               QStringLiteral("Magyar"),
                               QStringLiteral("Polski"),
                               QString::fromUtf8("Rom\u00e2n\u0103")};
    QCOMPARE(combo->count(), names.size());
    for (int i = 0; i < names.size(); ++i) {
        QCOMPARE(combo->itemText(i), names.at(i));
        QCOMPARE(combo->itemData(i).toString(), names.at(i));
    }
    // "ro" is at index 5; the upper-case "DE" is not recognised and gives index 0, English.
    QCOMPARE(ComputerSettingsPage::languageIndex(QStringLiteral("ro")), 5);
    QCOMPARE(ComputerSettingsPage::languageIndex(QStringLiteral("DE")), 0);
    // The label's shortcut leads to the combo box.
    QCOMPARE(label(&page, "label_2")->buddy(), combo);
}

// An empty, unknown or upper-case code falls back to English. The spacer is 109 only for German;
// French keeps the form's 87.
void TestComputerSettingsPage::storedLanguageApplied_data()
{
    QTest::addColumn<QString>("stored"); // "-": nothing stored
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("spacer");

    QTest::newRow("nothing stored") << "-"
                                    << "en" << 87;
    QTest::newRow("empty") << ""
                           << "en" << 87;
    QTest::newRow("German") << "de"
                            << "de" << 109;
    QTest::newRow("French keeps the form's width") << "fr"
                                                   << "fr" << 87;
    QTest::newRow("not available") << "xx"
                                   << "en" << 87;
    QTest::newRow("other letter case") << "DE"
                                       << "en" << 87;
}

void TestComputerSettingsPage::storedLanguageApplied()
{
    QFETCH(QString, stored);
    QFETCH(QString, code);
    QFETCH(int, spacer);

    // Stored with the "10:" prefix that the page writes for this setting.
    if (stored != QLatin1String("-"))
        m_service->setSetting("language", "10:" + stored.toStdString());
    // Created before the page, so the log written while it is built is captured.
    LogCapture log;
    // Building the page applies the stored language without any show.
    ComputerSettingsPage page;
    QCOMPARE(gApplication->language(), code);
    QCOMPARE(child<QComboBox>(&page, "languageComboBox")->currentIndex(),
             ComputerSettingsPage::languageIndex(code));
    // Stored and announced again at every start.
    QCOMPARE(m_service->setting("language"), "10:" + code.toStdString());
    // The notifier message arrives over a socket, so the test waits for it before reading the
    // recorded requests.
    QVERIFY(m_notifier->waitForRequests(1, 30000));
    QCOMPARE(m_notifier->requestTexts(),
             std::vector<std::string>{"language:" + code.toStdString()});
    QCOMPARE(passwordSpacerWidth(&page), spacer);
    QVERIFY(log.contains(QStringLiteral("ComputerSettingsPage::initialize() language: ")));
}

// Choosing a language applies, stores and announces it, emits languageChanged and a new
// widgetShown, and makes the page read its states again.
void TestComputerSettingsPage::choosingALanguage()
{
    ComputerSettingsPage page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QComboBox *combo = child<QComboBox>(&page, "languageComboBox");
    QSignalSpy shown(&page, &ComputerSettingsPage::widgetShown);
    QSignalSpy changed(&page, &ComputerSettingsPage::languageChanged);
    m_notifier->clearRequests();
    m_service->clearRequests();

    // Index 1 is German in languageList's order.
    emit combo->activated(1);
    QCOMPARE(gApplication->language(), QStringLiteral("de"));
    QCOMPARE(m_service->setting("language"), std::string("10:de"));
    QCOMPARE(m_notifier->requestTexts(), std::vector<std::string>{"language:de"});
    QCOMPARE(passwordSpacerWidth(&page), 109);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).at(0).toString(), QStringLiteral("Allgemeine Einstellungen"));
    QCOMPARE(changed.size(), 1);
    // The page follows: its own texts and the states it reads again.
    QTRY_COMPARE(child<QGroupBox>(&page, "groupBox_2")->title(),
                 QStringLiteral("Sprache der Anwendung"));
    // No GET:FILETRACING reply is set, so the connection closes and tracing reads as off, shown
    // here in German.
    QCOMPARE(label(&page, "fileTracingStatusLabel")->text(), QStringLiteral("Deaktiviert"));
    QVERIFY(m_service->requests().contains(QStringLiteral("GET:FILETRACING")));

    // French after German leaves the spacer; English brings it back.
    emit combo->activated(2);
    QCOMPARE(m_service->setting("language"), std::string("10:fr"));
    QCOMPARE(passwordSpacerWidth(&page), 109);
    emit combo->activated(0);
    QCOMPARE(gApplication->language(), QStringLiteral("en"));
    QCOMPARE(passwordSpacerWidth(&page), 87);
    // The same language again is applied, stored and announced again.
    emit combo->activated(0);
    // Four activations give four messages and four languageChanged signals, including the repeated
    // English one.
    QCOMPARE(m_notifier->requestTexts(), (std::vector<std::string>{"language:de", "language:fr",
                                                                   "language:en", "language:en"}));
    QCOMPARE(changed.size(), 4);
}

// The change must reach the whole dialog; threatsLabel lies outside the settings page.
void TestComputerSettingsPage::languageRetranslatesTheWindow()
{
    OrvVelmoDialog window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *page = window.findChild<ComputerSettingsPage *>();
    QVERIFY(page);
    emit child<QComboBox>(page, "languageComboBox")->activated(2);
    QCOMPARE(gApplication->language(), QStringLiteral("fr"));
    // The whole window, not only the page.
    QTRY_COMPARE(label(&window, "threatsLabel")->text(),
                 QStringLiteral("Menaces \u00e9vit\u00e9es"));
    QCOMPARE(child<QGroupBox>(page, "groupBox_4")->title(),
             QStringLiteral("Notification de l'utilisateur"));
}

// "3:1" means started and "3:0" stopped, and no stored value counts as started. With "3:2" the
// click sends nothing and stores nothing. The program is started in every row, including when
// switching off.
void TestComputerSettingsPage::notifierSwitch_data()
{
    QTest::addColumn<QString>("stored"); // "-": nothing stored
    QTest::addColumn<QString>("shownBefore");
    QTest::addColumn<QString>("message"); // empty: none sent
    QTest::addColumn<QString>("storedAfter");
    QTest::addColumn<QString>("shownAfter");

    QTest::newRow("on") << "3:1"
                        << "Started"
                        << "kvt_show_notifier:0"
                        << "3:0"
                        << "Stopped";
    QTest::newRow("off") << "3:0"
                         << "Stopped"
                         << "kvt_show_notifier:1"
                         << "3:1"
                         << "Started";
    QTest::newRow("nothing stored counts as on") << "-"
                                                 << "Started"
                                                 << "kvt_show_notifier:0"
                                                 << "3:0"
                                                 << "Stopped";
    QTest::newRow("another value only starts the program") << "3:2"
                                                           << "Started"
                                                           << ""
                                                           << "3:2"
                                                           << "Started";
}

void TestComputerSettingsPage::notifierSwitch()
{
    QFETCH(QString, stored);
    QFETCH(QString, shownBefore);
    QFETCH(QString, message);
    QFETCH(QString, storedAfter);
    QFETCH(QString, shownAfter);

    if (stored != QLatin1String("-"))
        m_service->setSetting("mode.tray", stored.toStdString());
    ComputerSettingsPage page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QLabel *status = label(&page, "notifierStatusLabel");
    QPushButton *switchButton = button(&page, "changeNotifierStatusButton");
    QCOMPARE(status->text(), shownBefore);
    QCOMPARE(switchButton->text(), shownBefore == QLatin1String("Started")
                                       ? QStringLiteral("Stop")
                                       : QStringLiteral("Start"));

    // What the service held when the message arrived: it goes out before the store.
    auto heldAtMessage = std::make_shared<std::string>("none");
    SettingsServiceFake *service = m_service.get();
    m_notifier->clearRequests();
    // Replaces the peer's handler so that the value held by the service is read at the moment the
    // message arrives.
    m_notifier->setHandler([service, heldAtMessage](const std::string &) {
        *heldAtMessage = service->hasSetting("mode.tray") ? service->setting("mode.tray") : "-";
        return TestPeer::Reply::closeAtOnce();
    });
    QTest::mouseClick(switchButton, Qt::LeftButton);

    if (message.isEmpty()) {
        QVERIFY(m_notifier->requestTexts().empty());
    } else {
        QCOMPARE(m_notifier->requestTexts(), std::vector<std::string>{message.toStdString()});
        // A match proves the message went out before the new value was stored; in the "nothing
        // stored" row both sides are "-".
        QCOMPARE(QString::fromStdString(*heldAtMessage), stored);
    }
    // In the "nothing stored" row, "3:0" is stored after the click.
    QCOMPARE(QString::fromStdString(m_service->setting("mode.tray")), storedAfter);
    QCOMPARE(status->text(), shownAfter);
    // Polled because the script runs as a separate process and writes its file later.
    QTRY_VERIFY(notifierStarted());
}

// Expands to main(): it sets up the test screen and the application object, then runs these slots.
ORV_SETTINGS_TEST_MAIN(TestComputerSettingsPage)
#include "tst_ComputerSettingsPage.moc"
