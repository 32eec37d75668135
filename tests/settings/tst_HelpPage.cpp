// The Help page and the stand-alone contact form: the form, the two links and the manual
// handed to the desktop, and the support mail on its two roads.
#include "ContactSupportForm.h"
#include "HelpPage.h"
#include "LogCapture.h"
#include "OrvConstants.h"
#include "SettingsServiceFake.h"
#include "SettingsTestMain.h"
#include "SmtpTestServer.h"
#include "WidgetTestUtil.h"

#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QUrlQuery>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

using Script = std::vector<SmtpTestServer::Step>;
Q_DECLARE_METATYPE(Script)

namespace {

// Takes the link target out of a label's rich text: the characters after the first href=" up to
// the next quote. The value comes back still HTML-escaped, so for <a href="x?a=1&amp;b=2">FAQ</a>
// it gives x?a=1&amp;b=2, and callers must unescape &amp; themselves.
QString href(const QLabel *label)
{
    const QString text = label->text();
    const int start = text.indexOf(QLatin1String("href=\"")) + 6;
    return text.mid(start, text.indexOf(QLatin1Char('"'), start) - start);
}

// The colour of the label's words in the Active group. The tests compare it exactly with DarkGreen
// or Red, and smtp also checks the Inactive and Disabled groups.
QColor textColour(const QLabel *label)
{
    return label->palette().color(QPalette::Active, QPalette::WindowText);
}

// Fills the contact fields of either widget.
void type(QWidget *form, const QString &sender, const QString &subject, const QString &body)
{
    // Looks the fields up by object name, so HelpPage and ContactSupportForm must both keep these
    // names. The body is set as plain text, so line breaks and characters such as & or # reach the
    // widget unchanged.
    child<QLineEdit>(form, "senderEmailLineEdit")->setText(sender);
    child<QLineEdit>(form, "subjectLineEdit")->setText(subject);
    child<QPlainTextEdit>(form, "contentPlainTextEdit")->setPlainText(body);
}

// The expected verdicts in English. cleanup sets the language back to en after every test so that
// these texts still match.
const QString Sent = QStringLiteral(
    "E-mail sent successfully! Our Support Department will contact you in the shortest time "
    "possible.");
const QString NotSent = QStringLiteral(
    "There was an error while trying to send the e-mail. Please check your e-mail settings.");
// Compared exactly, so the widgets must paint success in (0,128,0) and failure in (255,0,0).
const QColor DarkGreen(0, 128, 0);
const QColor Red(255, 0, 0);

// The SMTP server of the alert settings; port 0 resolves to 25 there.
const char *const SmtpHost = "127.0.0.2";
// Stored as the user name and given to the test server as the only login it accepts. The
// transcript expects its Base64 form right after AUTH LOGIN.
const std::string Login = "mailer";
// Typed with a non-ASCII letter: the server must see the UTF-8 bytes that were saved.
const std::string Password = "s3cr\xc3\xa9t";

// AUTH LOGIN sends the login and the password in Base64, and the password is stored Base64-encoded
// too. One helper therefore builds both the stored setting and the expected lines on the wire.
std::string base64(const std::string &text)
{
    return QByteArray::fromStdString(text).toBase64().toStdString();
}

// Every line break as CR LF and, on the wire, a dot in front of a line that starts with one.
std::string crLf(const QString &body, bool stuffed = true)
{
    std::string out;
    // Starts true, so a dot that is the very first character is doubled too. The loop walks UTF-8
    // bytes, and a byte of a non-ASCII character is never '\n' or '.', so such text passes through
    // unchanged.
    bool lineStart = true;
    for (const char c : body.toStdString()) {
        if (c == '\n') {
            out += "\r\n";
            lineStart = true;
            continue;
        }
        // Example: "a\n.b" gives "a\r\n..b" with stuffing and "a\r\n.b" without. The unstuffed
        // form is what smtp compares the server's stored message body with.
        if (stuffed && lineStart && c == '.')
            out += '.';
        out += c;
        lineStart = false;
    }
    return out;
}

} // namespace

// init builds a fresh settings fake for each test function and each data row. The SMTP server
// exists only in the tests that start it, and cleanup removes it before the fake.
class TestHelpPage : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void formAndLinks();
    void linksHandedToTheDesktop();
    void userManual_data();
    void userManual();
    void mailto_data();
    void mailto();
    void contactSupportForm();
    void smtp_data();
    void smtp();
    void verdictFollowsTheLastSending_data();
    void verdictFollowsTheLastSending();

private:
    bool startSmtpServer();
    void storeMailSettings(bool authenticate, const char *server = SmtpHost);

    // Held by pointer so each test and row gets a new fake. The request lists compared in mailto
    // and smtp then hold only that test's reads.
    std::unique_ptr<SettingsServiceFake> m_service;
    // Null until startSmtpServer runs; reset first in cleanup.
    std::unique_ptr<SmtpTestServer> m_smtp;
};

void TestHelpPage::init()
{
    m_service = std::make_unique<SettingsServiceFake>();
    // A fake that cannot start fails the current test here, before any widget is built.
    QVERIFY(m_service->start());
}

void TestHelpPage::cleanup()
{
    // The server goes before the fake. The language goes back to English, which the constants and
    // expected texts assume, and processEvents lets the change be handled before the next test
    // begins.
    m_smtp.reset();
    m_service.reset();
    gApplication->setLanguage(QStringLiteral("en"));
    QCoreApplication::processEvents();
}

void TestHelpPage::formAndLinks()
{
    HelpPage page;
    // The label is hidden but already holds the success text, so only its visibility tells whether
    // a verdict was given.
    QVERIFY(!child<QLabel>(&page, "statusEmailLabel")->isVisibleTo(&page));
    QCOMPARE(child<QLabel>(&page, "statusEmailLabel")->text(),
             QStringLiteral("E-mail sent successfully! Our Support Department will contact you in "
                            "the shortest time possible."));
    QVERIFY(child<QLabel>(&page, "statusEmailLabel")->wordWrap());

    // Tab order as designed: the fields in the focus chain, from the first one round.
    const QStringList tabOrder = {"openUserManualPushButton", "senderEmailLineEdit",
                                  "subjectLineEdit", "contentPlainTextEdit", "sendEmailPushButton"};
    QStringList chain;
    QWidget *first = child<QWidget>(&page, "openUserManualPushButton");
    QWidget *next = first;
    // Goes once round the whole focus ring and keeps only the five named widgets, in the order
    // met. Other focusable widgets between them do not matter. The loop ends on coming back to the
    // manual button.
    do {
        if (tabOrder.contains(next->objectName()))
            chain << next->objectName();
        next = next->nextInFocusChain();
    } while (next != first);
    QCOMPARE(chain, tabOrder);

    auto *online = child<QLabel>(&page, "label_2");
    auto *faq = child<QLabel>(&page, "label_3");
    QVERIFY(online->openExternalLinks());
    QVERIFY(faq->openExternalLinks());
    QCOMPARE(online->text(),
             QStringLiteral("<a href=\"%1\">Online Help</a>").arg(SUPPORT_PAGE_URL));
    QVERIFY(SUPPORT_PAGE_URL.endsWith(QLatin1String("/support.html")));

    // The label text holds & as &amp;. Unescaping first keeps QUrlQuery from reading keys such as
    // "amp;n2".
    const QUrl faqUrl(href(faq).replace(QLatin1String("&amp;"), QLatin1String("&")));
    QCOMPARE(faqUrl.path(), QStringLiteral("/app4.php"));
    QCOMPARE(faqUrl.host(), QUrl(SUPPORT_PAGE_URL).host());
    QList<QPair<QString, QString>> items = QUrlQuery(faqUrl).queryItems();
    // Six items, in this order, with empty values for short, fullpath and top. The FullyEncoded
    // check below makes sure an empty value keeps its '=' instead of becoming a bare key.
    QCOMPARE(items.size(), 6);
    const QStringList keys = {"la", "n2", "short", "fullpath", "type", "top"};
    const QStringList values = {"en", "Orvane_Velmo", "", "", "app", ""};
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(items.at(i).first, keys.at(i));
        QCOMPARE(items.at(i).second, values.at(i));
    }
    QVERIFY(faqUrl.toString(QUrl::FullyEncoded).contains(QLatin1String("&short=&")));
    QVERIFY(faq->text().endsWith(QLatin1String("\">FAQ</a>")));

    // Expected exactly once, on the first show, carrying the page's title as its argument.
    QSignalSpy shown(&page, &HelpPage::widgetShown);
    page.show();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).at(0).toString(), QStringLiteral("Help"));

    // A language change puts the form's plain words back; the links must survive it.
    gApplication->setLanguage(QStringLiteral("de"));
    // Lets the page handle the LanguageChange. Afterwards the FAQ href must still equal the URL
    // parsed before, encoded and HTML-escaped, and only the plain words may be translated.
    QCoreApplication::processEvents();
    QCOMPARE(online->text(),
             QStringLiteral("<a href=\"%1\">Online-Hilfe</a>").arg(SUPPORT_PAGE_URL));
    QCOMPARE(href(faq), faqUrl.toString(QUrl::FullyEncoded).toHtmlEscaped());
    QCOMPARE(child<QPushButton>(&page, "sendEmailPushButton")->text(), QStringLiteral("Senden"));
}

void TestHelpPage::linksHandedToTheDesktop()
{
    HelpPage page;
    // Sized and shown so the labels have real geometry; the clicks below need exposed widgets to
    // land on.
    page.resize(600, 600);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    DesktopCatcher catcher(QStringLiteral("http"));
    for (const char *name : {"label_2", "label_3"}) {
        auto *label = child<QLabel>(&page, name);
        // A point 3 pixels in and at half height lies on the link words, so QLabel's own link
        // handling opens each URL. Both URLs must then arrive, in click order.
        const QPoint onTheWords(3, label->height() / 2);
        QTest::mouseClick(label, Qt::LeftButton, {}, onTheWords);
    }
    QCOMPARE(catcher.urls().size(), 2);
    QCOMPARE(catcher.urls().at(0), QUrl(SUPPORT_PAGE_URL));
    // Compared with HelpPage::faqUrl(), so the label's escaped href has to decode to that same
    // URL.
    QCOMPARE(catcher.urls().at(1), HelpPage::faqUrl());
}

void TestHelpPage::userManual_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("fileLanguage");
    for (const char *code : {"en", "de", "fr", "hu", "pl"})
        QTest::newRow(code) << QString::fromLatin1(code) << QString::fromLatin1(code);
    // A language with no manual of its own gets the English file.
    QTest::newRow("ro reads English") << QStringLiteral("ro") << QStringLiteral("en");
}

void TestHelpPage::userManual()
{
    QFETCH(QString, language);
    QFETCH(QString, fileLanguage);
    const QString name = QStringLiteral("Orvane_Velmo_User_Manual_%1.pdf").arg(fileLanguage);

    HelpPage page;
    // Set after the page is built. The expected file name follows this language, so the manual is
    // chosen when the button is clicked.
    gApplication->setLanguage(language);
    DesktopCatcher catcher(QStringLiteral("file"));
    LogCapture log;
    QTest::mouseClick(child<QPushButton>(&page, "openUserManualPushButton"), Qt::LeftButton);

    // Beside the program that runs; for this test, that is the test program.
    const QString expected = QCoreApplication::applicationDirPath() + "/Resource//" + name;
    QCOMPARE(catcher.urls().size(), 1);
    QCOMPARE(catcher.urls().at(0), QUrl::fromLocalFile(expected));
    QCOMPARE(log.lines(),
             (QStringList{"Open User manual!", QStringLiteral("Open: \"%1\"").arg(expected)}));
    // Opening the manual reads no setting at all.
    QVERIFY(m_service->requests().isEmpty());

    // From inside the bundle, the folder beside the bundle: where the build puts the manuals.
    const QString bundle = QStringLiteral(ORV_BIN_DIR "/OrvaneVelmo.app/Contents/MacOS");
    // Given a bundle's MacOS folder, the path resolves to Resource in ORV_BIN_DIR. The real manual
    // there is then read and checked to be a whole PDF by its header and its closing %%EOF.
    const QString path = HelpPage::userManualPath(language, bundle);
    QCOMPARE(path, QStringLiteral(ORV_BIN_DIR "/Resource//") + name);
    QFile manual(path);
    QVERIFY2(manual.open(QIODevice::ReadOnly), qPrintable(path));
    const QByteArray pdf = manual.readAll();
    QVERIFY(pdf.startsWith("%PDF-1."));
    QVERIFY(pdf.trimmed().endsWith("%%EOF"));
}

void TestHelpPage::mailto_data()
{
    QTest::addColumn<QString>("enabled"); // the stored "Enabled", empty for none
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("body");

    // The rows cover: no alert settings at all, alerts off even though a server is stored,
    // characters that split a query (& = # ? + %), line breaks, non-ASCII text and blank fields.
    // Every row goes out by mailto, not SMTP.
    QTest::newRow("alerts never set") << ""
                                      << "Question"
                                      << "How do I allow my camera?";
    QTest::newRow("alerts off, a server stored") << "3:0"
                                                 << "Question"
                                                 << "Hello";
    QTest::newRow("delimiters") << ""
                                << "a&b=c#d?e+f%20g"
                                << "x&subject=evil#frag?q+1 100%";
    QTest::newRow("line breaks") << ""
                                 << "one"
                                 << "line 1\nline 2\n\nline 3\n";
    QTest::newRow("non-ASCII") << ""
                               << "Größe über ł"
                               << "Zażółć gęślą jaźń – €";
    QTest::newRow("blank subject goes as typed") << ""
                                                 << "   "
                                                 << "";
    QTest::newRow("empty") << ""
                           << ""
                           << "";
}

void TestHelpPage::mailto()
{
    QFETCH(QString, enabled);
    QFETCH(QString, subject);
    QFETCH(QString, body);

    // Enabled is read only when the service has it. With alerts off, SmtpServer is never read, and
    // comparing the exact list proves that no other read happens.
    QStringList reads = {"HAS:SETTING:Notifications/Enabled"};
    if (!enabled.isEmpty()) {
        m_service->setSetting("Notifications/Enabled", enabled.toStdString());
        m_service->setSetting("Notifications/SmtpServer", "10:127.0.0.2");
        reads << "GET:SETTING:Notifications/Enabled";
    }

    HelpPage page;
    type(&page, QStringLiteral("me@example.org"), subject, body);
    DesktopCatcher catcher(QStringLiteral("mailto"));
    QTest::mouseClick(child<QPushButton>(&page, "sendEmailPushButton"), Qt::LeftButton);

    QCOMPARE(m_service->requests(), reads);
    QCOMPARE(catcher.urls().size(), 1);
    const QUrl url = catcher.urls().at(0);
    QCOMPARE(url.scheme(), QStringLiteral("mailto"));
    QCOMPARE(url.path(), SUPPORT_EMAIL_ADDRESS);
    // What a mail program reads back: exactly two fields, each decoding to what was typed.
    const QStringList fields = url.query(QUrl::FullyEncoded).split(QLatin1Char('&'));
    // Splitting on a raw & must give two fields, so any & typed in the subject or body must be
    // percent-encoded. The subject a&b would otherwise make three fields.
    QCOMPARE(fields.size(), 2);
    QVERIFY(fields.at(0).startsWith(QLatin1String("subject=")));
    QVERIFY(fields.at(1).startsWith(QLatin1String("body=")));
    // mid(8) and mid(5) drop "subject=" and "body=". Decoding must give back exactly what was
    // typed, blanks and a trailing line break included.
    QCOMPARE(QUrl::fromPercentEncoding(fields.at(0).mid(8).toLatin1()), subject);
    QCOMPARE(QUrl::fromPercentEncoding(fields.at(1).mid(5).toLatin1()), body);
    // A raw # would start a fragment and cut off whatever follows it in a mail program.
    QVERIFY(!url.toString(QUrl::FullyEncoded).contains(QLatin1Char('#')));

    // The mailto road shows no verdict, leaves the button enabled and sets no busy cursor.
    QVERIFY(!child<QLabel>(&page, "statusEmailLabel")->isVisibleTo(&page));
    QVERIFY(child<QPushButton>(&page, "sendEmailPushButton")->isEnabled());
    QVERIFY(!QApplication::overrideCursor());
}

void TestHelpPage::contactSupportForm()
{
    ContactSupportForm form;
    QVERIFY(!child<QLabel>(&form, "statusEmailLabel")->isVisibleTo(&form));
    // The & marks the mnemonic letter of the label, not a literal character.
    QCOMPARE(child<QLabel>(&form, "label_4")->text(), QStringLiteral("&Content"));
    QSignalSpy shown(&form, &ContactSupportForm::widgetShown);
    form.show();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).at(0).toString(), QStringLiteral("Contact Support"));

    // An empty sender still goes by mailto. Read back through QUrlQuery, + and # must come out as
    // typed, not as a space or a cut-off body.
    type(&form, QString(), QStringLiteral("Hi & bye"), QStringLiteral("a+b\n#1"));
    DesktopCatcher catcher(QStringLiteral("mailto"));
    QTest::mouseClick(child<QPushButton>(&form, "sendEmailPushButton"), Qt::LeftButton);
    QCOMPARE(catcher.urls().size(), 1);
    const QUrlQuery query(catcher.urls().at(0));
    QCOMPARE(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
             QStringLiteral("Hi & bye"));
    QCOMPARE(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded),
             QStringLiteral("a+b\n#1"));
    QVERIFY(!QApplication::overrideCursor());
}

bool TestHelpPage::startSmtpServer()
{
    // Another test run may hold the port for a moment.
    m_smtp = std::make_unique<SmtpTestServer>();
    // Up to 30 tries, 100 ms apart, so about 3 seconds in all before the caller skips the test.
    for (int attempt = 0; attempt < 30; ++attempt) {
        if (m_smtp->start(SmtpHost, 25))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

void TestHelpPage::storeMailSettings(bool authenticate, const char *server)
{
    // The password is stored Base64-encoded, and the login and password are stored even when
    // authenticate is false.
    m_service->setSetting("Notifications/Enabled", "3:1");
    m_service->setSetting("Notifications/SmtpServer", std::string("10:") + server);
    m_service->setSetting("Notifications/SmtpAuthRequired", authenticate ? "3:1" : "3:0");
    m_service->setSetting("Notifications/SmtpUsername", "10:" + Login);
    m_service->setSetting("Notifications/SmtpPassword", "10:" + base64(Password));
}

void TestHelpPage::smtp_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("authenticate");
    QTest::addColumn<QString>("server");
    QTest::addColumn<Script>("script");
    QTest::addColumn<bool>("refusePassword");
    QTest::addColumn<QString>("sentSubject"); // empty: nothing may be sent

    const QString me = QStringLiteral("me@example.org");
    const QString host = QString::fromLatin1(SmtpHost);
    // Holds a line starting with a dot and, after a blank line, one that is just ". and a dot".
    // Both dot-stuffing on the wire and its undoing in the stored message are therefore tested.
    const QString body = QStringLiteral("Hello,\n.hidden line\n\n. and a dot\nBye");
    // Blanks around the subject are expected to be trimmed, and an all-blank subject is replaced
    // by the default one in the next row.
    QTest::newRow("sent") << me << "  Camera blocked  " << body << true << host << Script() << false
                          << "Camera blocked";
    QTest::newRow("blank subject: the default one")
        << me << "   " << QString() << true << host << Script() << false << "ORV Velmo Support";
    // The server's first reply is 421, so the dialogue must end without any mail.
    QTest::newRow("server not ready")
        << me << "Hi" << body << true << host << Script{SmtpTestServer::Step::reply("421 busy")}
        << false << "";
    // The server is given "other" as its password and refuses the stored one.
    QTest::newRow("password refused")
        << me << "Hi" << body << true << host << Script() << true << "";
    QTest::newRow("authentication off: no login to give")
        << me << "Hi" << body << false << host << Script() << false << "";
    QTest::newRow("no sender") << ""
                               << "Hi" << body << true << host << Script() << false << "";
    // A sender or subject carrying a line break must stop the sending. smtp then checks that no
    // session received the text after the break.
    QTest::newRow("sender with a line break")
        << "me@example.org\r\nRCPT TO:<evil@example.org>"
        << "Hi" << body << true << host << Script() << false << "";
    QTest::newRow("subject with a line break")
        << me << "Hi\nBcc: evil@example.org" << body << true << host << Script() << false << "";
    QTest::newRow("nothing listens there")
        << me << "Hi" << body << true << "127.0.0.3" << Script() << false << "";
}

void TestHelpPage::smtp()
{
    QFETCH(QString, sender);
    QFETCH(QString, subject);
    QFETCH(QString, body);
    QFETCH(bool, authenticate);
    QFETCH(QString, server);
    QFETCH(Script, script);
    QFETCH(bool, refusePassword);
    QFETCH(QString, sentSubject);

    if (!startSmtpServer())
        QSKIP("cannot listen on 127.0.0.2:25 here (it needs root and a free port)");
    m_smtp->setScript(script);
    m_smtp->setCredentials(Login, refusePassword ? "other" : Password);
    // The temporary Latin-1 buffer lives to the end of this statement. That is long enough, since
    // storeMailSettings copies it into a std::string.
    storeMailSettings(authenticate, server.toLatin1().constData());

    HelpPage page;
    auto *status = child<QLabel>(&page, "statusEmailLabel");
    auto *send = child<QPushButton>(&page, "sendEmailPushButton");
    type(&page, sender, subject, body);
    // Created after the fields are filled, so it catches only the sending's lines. The password's
    // Base64 form must never appear in them.
    LogCapture log;
    QTest::mouseClick(send, Qt::LeftButton);

    // The dialogue runs beside the window, under the busy cursor, one mail at a time.
    QVERIFY(!send->isEnabled());
    QVERIFY(QApplication::overrideCursor());
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
    QTRY_VERIFY_WITH_TIMEOUT(status->isVisibleTo(&page), 15000);
    QVERIFY(send->isEnabled());
    QVERIFY(!QApplication::overrideCursor());

    // Settings are read in this order, with login and password only when authentication is on,
    // even in rows that end without a mail.
    QStringList reads = {"HAS:SETTING:Notifications/Enabled", "GET:SETTING:Notifications/Enabled",
                         "GET:SETTING:Notifications/SmtpServer",
                         "GET:SETTING:Notifications/SmtpAuthRequired"};
    if (authenticate)
        reads << "GET:SETTING:Notifications/SmtpUsername"
              << "GET:SETTING:Notifications/SmtpPassword";
    QCOMPARE(m_service->requests(), reads);
    QVERIFY(!log.joined().contains(QString::fromStdString(base64(Password))));
    // Lets the server finish its session before messages, sessions and the transcript are read.
    QVERIFY(m_smtp->waitForIdle(30000));

    if (sentSubject.isEmpty()) {
        QCOMPARE(status->text(), NotSent);
        QCOMPARE(textColour(status), Red);
        QVERIFY(m_smtp->messages().empty());
        for (const SmtpTestServer::Session &session : m_smtp->sessions())
            QVERIFY(session.received.find("evil") == std::string::npos);
        return;
    }

    QCOMPARE(status->text(), Sent);
    QCOMPARE(textColour(status), DarkGreen);
    // The green is the same in all three colour groups, so the verdict looks alike in an unfocused
    // or disabled window.
    for (const QPalette::ColorGroup group :
         {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        QCOMPARE(status->palette().color(group, QPalette::WindowText), DarkGreen);

    QCOMPARE(m_smtp->messages().size(), size_t(1));
    const SmtpTestServer::Message message = m_smtp->messages().front();
    QCOMPARE(message.login, Login);
    QCOMPARE(message.password, Password);
    // The stored body is the unstuffed text with CR LF line ends plus one blank line. For example,
    // "Hello,\n.hidden line" arrives as "Hello,\r\n.hidden line" followed by "\r\n\r\n".
    QCOMPARE(QString::fromStdString(message.body()),
             QString::fromStdString(crLf(body, false) + "\r\n\r\n"));

    // The whole dialogue, byte for byte, but for the time in the Date line.
    const std::string from = sender.toStdString();
    const std::string support = SUPPORT_EMAIL_ADDRESS.toStdString();
    // An empty host name falls back to localhost in the EHLO line.
    const std::string localHost = QSysInfo::machineHostName().isEmpty()
                                      ? std::string("localhost")
                                      : QSysInfo::machineHostName().toStdString();
    // Order on the wire: EHLO, then AUTH LOGIN with the Base64 login and password, then the
    // envelope, then DATA with fixed headers, the stuffed body, the lone dot and QUIT. The sender
    // appears in MAIL FROM, From and Reply-To.
    const std::string expected =
        "EHLO " + localHost + "\r\nAUTH LOGIN\r\n" + base64(Login) + "\r\n" + base64(Password) +
        "\r\nMAIL FROM:<" + from + ">\r\nRCPT TO:<" + support +
        ">\r\nDATA\r\nDate: (time)\r\nFrom: ORV_Velmo_Support <" + from +
        ">\r\nX-Mailer: Mailer/0.1 (Windows;)\r\nReply-To: " + from +
        "\r\nX-Priority: 3 (Normal)\r\nTo: <" + support +
        ">\r\nSubject: " + sentSubject.toStdString() +
        "\r\nMIME-Version: 1.0\r\nContent-type: text/plain; charset=US-ASCII\r\n"
        "Content-Transfer-Encoding: 7bit\r\n\r\n" +
        crLf(body) + "\r\n\r\n.\r\nQUIT\r\n";
    QString transcript = QString::fromStdString(m_smtp->transcript());
    // Matches a two-digit day, an English month abbreviation, a four-digit year and hh:mm:ss, with
    // no weekday and no zone. A Date line in any other format stays in the transcript and makes
    // the comparison fail.
    transcript.replace(QRegularExpression(QStringLiteral(
                           "Date: \\d\\d (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
                           "\\d{4} \\d\\d:\\d\\d:\\d\\d\r\n")),
                       QStringLiteral("Date: (time)\r\n"));
    QCOMPARE(transcript, QString::fromStdString(expected));
}

void TestHelpPage::verdictFollowsTheLastSending_data()
{
    QTest::addColumn<bool>("helpPage");
    // The same sequence runs on the Help page and on the stand-alone form.
    QTest::newRow("Help page") << true;
    QTest::newRow("contact form") << false;
}

// Green, then red, then green again on one widget; a click while a mail is on its way starts
// no second one.
void TestHelpPage::verdictFollowsTheLastSending()
{
    QFETCH(bool, helpPage);
    if (!startSmtpServer())
        QSKIP("cannot listen on 127.0.0.2:25 here (it needs root and a free port)");
    m_smtp->setCredentials(Login, Password);
    storeMailSettings(true);

    // Held as a QWidget so one body serves both types. sendEmail is found by name through the
    // meta-object, so both must keep it invokable.
    std::unique_ptr<QWidget> form;
    if (helpPage)
        form = std::make_unique<HelpPage>();
    else
        form = std::make_unique<ContactSupportForm>();
    auto *status = child<QLabel>(form.get(), "statusEmailLabel");
    type(form.get(), QStringLiteral("me@example.org"), QStringLiteral("Hi"),
         QStringLiteral("Hello"));
    // A direct call with no mouse click, so the second call reaches sendEmail while the first
    // sending is still waiting for its greeting.
    const auto sendNow = [&form] {
        QMetaObject::invokeMethod(form.get(), "sendEmail", Qt::DirectConnection);
    };

    // The first session's greeting comes 300 ms late, which keeps the first mail on its way while
    // the second call arrives. A single connection afterwards shows that the second call started
    // nothing.
    m_smtp->queueScript({SmtpTestServer::Step::reply("220 ready").after(300)});
    sendNow();
    sendNow();
    QTRY_VERIFY_WITH_TIMEOUT(status->isVisibleTo(form.get()), 15000);
    QCOMPARE(status->text(), Sent);
    QCOMPARE(textColour(status), DarkGreen);
    QVERIFY(m_smtp->waitForIdle(30000));
    QCOMPARE(m_smtp->connectionCount(), size_t(1));

    // The next session opens with 421, so this sending fails. The label must switch to the failure
    // text in red and stay visible.
    m_smtp->queueScript({SmtpTestServer::Step::reply("421 closing")});
    sendNow();
    QTRY_COMPARE_WITH_TIMEOUT(status->text(), NotSent, 15000);
    QCOMPARE(textColour(status), Red);
    QVERIFY(status->isVisibleTo(form.get()));

    // No further script is queued, so this sending gets the server's normal dialogue and the
    // verdict turns green again. Two messages in all means the first and this one.
    sendNow();
    QTRY_COMPARE_WITH_TIMEOUT(status->text(), Sent, 15000);
    QCOMPARE(textColour(status), DarkGreen);
    QCOMPARE(m_smtp->messages().size(), size_t(2));
    QVERIFY(!QApplication::overrideCursor());
}

// Expands to this test program's main for TestHelpPage, from SettingsTestMain.h.
ORV_SETTINGS_TEST_MAIN(TestHelpPage)
#include "tst_HelpPage.moc"
