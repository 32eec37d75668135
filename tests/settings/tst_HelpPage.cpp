// The Help page and the stand-alone contact form: the form, the two links and the manual
// handed to the desktop, and the support mail on its two roads.
#include "ContactSupportForm.h"
#include "HelpPage.h"
#include "LogCapture.h"
#include "OrvConstants.h"
#include "SettingsServiceFake.h"
#include "SettingsTestMain.h"

#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QUrlQuery>

#include <memory>

namespace {

template <typename T> T *child(QObject *parent, const char *name)
{
    T *found = parent->findChild<T *>(QLatin1String(name));
    if (!found)
        qWarning("no child %s", name);
    return found;
}

class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void openUrl(const QUrl &url) { urls << url; }
};

// Catches what is handed to the desktop for one scheme while it exists.
class DesktopCatcher
{
public:
    explicit DesktopCatcher(const QString &scheme) : m_scheme(scheme)
    {
        QDesktopServices::setUrlHandler(m_scheme, &m_catcher, "openUrl");
    }
    ~DesktopCatcher() { QDesktopServices::unsetUrlHandler(m_scheme); }
    const QList<QUrl> &urls() const { return m_catcher.urls; }

private:
    QString m_scheme;
    UrlCatcher m_catcher;
};

QString href(const QLabel *label)
{
    const QString text = label->text();
    const int start = text.indexOf(QLatin1String("href=\"")) + 6;
    return text.mid(start, text.indexOf(QLatin1Char('"'), start) - start);
}

QColor textColour(const QLabel *label)
{
    return label->palette().color(QPalette::Active, QPalette::WindowText);
}

// Fills the contact fields of either widget.
void type(QWidget *form, const QString &sender, const QString &subject, const QString &body)
{
    child<QLineEdit>(form, "senderEmailLineEdit")->setText(sender);
    child<QLineEdit>(form, "subjectLineEdit")->setText(subject);
    child<QPlainTextEdit>(form, "contentPlainTextEdit")->setPlainText(body);
}

} // namespace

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

private:
    std::unique_ptr<SettingsServiceFake> m_service;
};

void TestHelpPage::init()
{
    m_service = std::make_unique<SettingsServiceFake>();
    QVERIFY(m_service->start());
}

void TestHelpPage::cleanup()
{
    m_service.reset();
    gApplication->setLanguage(QStringLiteral("en"));
    QCoreApplication::processEvents();
}

void TestHelpPage::formAndLinks()
{
    HelpPage page;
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

    const QUrl faqUrl(href(faq).replace(QLatin1String("&amp;"), QLatin1String("&")));
    QCOMPARE(faqUrl.path(), QStringLiteral("/app4.php"));
    QCOMPARE(faqUrl.host(), QUrl(SUPPORT_PAGE_URL).host());
    QList<QPair<QString, QString>> items = QUrlQuery(faqUrl).queryItems();
    QCOMPARE(items.size(), 6);
    const QStringList keys = {"la", "n2", "short", "fullpath", "type", "top"};
    const QStringList values = {"en", "Orvane_Velmo", "", "", "app", ""};
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(items.at(i).first, keys.at(i));
        QCOMPARE(items.at(i).second, values.at(i));
    }
    QVERIFY(faqUrl.toString(QUrl::FullyEncoded).contains(QLatin1String("&short=&")));
    QVERIFY(faq->text().endsWith(QLatin1String("\">FAQ</a>")));

    QSignalSpy shown(&page, &HelpPage::widgetShown);
    page.show();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).at(0).toString(), QStringLiteral("Help"));

    // A language change puts the form's plain words back; the links must survive it.
    gApplication->setLanguage(QStringLiteral("de"));
    QCoreApplication::processEvents();
    QCOMPARE(online->text(),
             QStringLiteral("<a href=\"%1\">Online-Hilfe</a>").arg(SUPPORT_PAGE_URL));
    QCOMPARE(href(faq), faqUrl.toString(QUrl::FullyEncoded).toHtmlEscaped());
    QCOMPARE(child<QPushButton>(&page, "sendEmailPushButton")->text(), QStringLiteral("Senden"));
}

void TestHelpPage::linksHandedToTheDesktop()
{
    HelpPage page;
    page.resize(600, 600);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    DesktopCatcher catcher(QStringLiteral("http"));
    for (const char *name : {"label_2", "label_3"}) {
        auto *label = child<QLabel>(&page, name);
        const QPoint onTheWords(3, label->height() / 2);
        QTest::mouseClick(label, Qt::LeftButton, {}, onTheWords);
    }
    QCOMPARE(catcher.urls().size(), 2);
    QCOMPARE(catcher.urls().at(0), QUrl(SUPPORT_PAGE_URL));
    QCOMPARE(catcher.urls().at(1), HelpPage::faqUrl());
}

void TestHelpPage::userManual_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("fileLanguage");
    for (const char *code : {"en", "de", "fr", "hu", "pl"})
        QTest::newRow(code) << QString::fromLatin1(code) << QString::fromLatin1(code);
    QTest::newRow("ro reads English") << QStringLiteral("ro") << QStringLiteral("en");
}

void TestHelpPage::userManual()
{
    QFETCH(QString, language);
    QFETCH(QString, fileLanguage);
    const QString name = QStringLiteral("Orvane_Velmo_User_Manual_%1.pdf").arg(fileLanguage);

    HelpPage page;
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
    QVERIFY(m_service->requests().isEmpty());

    // From inside the bundle, the folder beside the bundle: where the build puts the manuals.
    const QString bundle = QStringLiteral(ORV_BIN_DIR "/OrvaneVelmo.app/Contents/MacOS");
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
    QCOMPARE(fields.size(), 2);
    QVERIFY(fields.at(0).startsWith(QLatin1String("subject=")));
    QVERIFY(fields.at(1).startsWith(QLatin1String("body=")));
    QCOMPARE(QUrl::fromPercentEncoding(fields.at(0).mid(8).toLatin1()), subject);
    QCOMPARE(QUrl::fromPercentEncoding(fields.at(1).mid(5).toLatin1()), body);
    QVERIFY(!url.toString(QUrl::FullyEncoded).contains(QLatin1Char('#')));

    QVERIFY(!child<QLabel>(&page, "statusEmailLabel")->isVisibleTo(&page));
    QVERIFY(child<QPushButton>(&page, "sendEmailPushButton")->isEnabled());
    QVERIFY(!QApplication::overrideCursor());
}

void TestHelpPage::contactSupportForm()
{
    ContactSupportForm form;
    QVERIFY(!child<QLabel>(&form, "statusEmailLabel")->isVisibleTo(&form));
    QCOMPARE(child<QLabel>(&form, "label_4")->text(), QStringLiteral("&Content"));
    QSignalSpy shown(&form, &ContactSupportForm::widgetShown);
    form.show();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).at(0).toString(), QStringLiteral("Contact Support"));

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

ORV_SETTINGS_TEST_MAIN(TestHelpPage)
#include "tst_HelpPage.moc"
