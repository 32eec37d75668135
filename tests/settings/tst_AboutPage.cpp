// The About section's pages: the About page (version, licence link, the logo that opens the
// product site of the interface language) and the networked-edition page (its notice and
// links).
#include "AboutPage.h"
#include "LogCapture.h"
#include "OrvConstants.h"
#include "OrvFarlanePage.h"
#include "SettingsTestMain.h"
#include "WidgetTestUtil.h"

#include <QDesktopServices>
#include <QGroupBox>
#include <QLabel>
#include <QRegularExpression>
#include <QSignalSpy>

namespace {

// Collects the value of each double-quoted href attribute, in the order it appears; for example, a
// notice with a site link and then an edition link gives those two addresses in that order.
QStringList hrefs(const QString &text)
{
    QStringList found;
    const QRegularExpression href(QStringLiteral("href=\"([^\"]*)\""));
    for (auto it = href.globalMatch(text); it.hasNext();)
        found << it.next().captured(1);
    return found;
}

// The English version label exactly as the page builds it; languageChange checks the translated
// labels against the same outer markup.
const QString Version = QStringLiteral("<b>Orvane Velmo <h6>version 1.0.5.4</h6></b>");

} // namespace

// cleanup runs after every test function and row, so each one starts with English as the language.
class TestAboutPage : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void form();
    void languageChange_data();
    void languageChange();
    void siteByLanguage_data();
    void siteByLanguage();

    void farlaneForm();
    void farlaneLinksByLanguage_data();
    void farlaneLinksByLanguage();
};

// Going back to English here keeps a row's language from reaching the next row, which may build
// its page before it sets its own language.
void TestAboutPage::cleanup()
{
    // processEvents lets the events queued by the switch be handled before the next test function
    // starts.
    gApplication->setLanguage(QStringLiteral("en"));
    QCoreApplication::processEvents();
}

// Checks the English page as built, before it is ever shown.
void TestAboutPage::form()
{
    AboutPage page;
    auto *version = child<QLabel>(&page, "versionLabel");
    QCOMPARE(version->text(), Version);
    QVERIFY(version->font().bold());
    QCOMPARE(version->font().pointSize(), 9);
    QVERIFY(!version->wordWrap());

    auto *eula = child<QLabel>(&page, "eulaLabel");
    QCOMPARE(eula->text(),
             QStringLiteral("<a href=\"%1\">End User License Agreement</a>").arg(EULA_URL));
    QVERIFY(EULA_URL.startsWith(QLatin1String("http://")));
    QVERIFY(EULA_URL.endsWith(QLatin1String("/eula/seat/en.html")));
    QVERIFY(eula->openExternalLinks());

    // The logo is a link for the cursor only: the page opens the address itself.
    auto *logo = child<QLabel>(&page, "tarnixLogoLabel");
    // With openExternalLinks off, a click on the logo is not opened by the label itself;
    // siteByLanguage checks the address that is opened instead.
    QVERIFY(!logo->openExternalLinks());
    QCOMPARE(logo->textFormat(), Qt::RichText);
    QVERIFY(
        logo->text().contains(QLatin1String("<img src=\":/resources/images/tarnix_small.png\"/>")));
    QCOMPARE(hrefs(logo->text()).size(), 1);
    QVERIFY(!QPixmap(QStringLiteral(":/resources/images/tarnix_small.png")).isNull());

    QCOMPARE(child<QGroupBox>(&page, "aboutGroupBox")->title(),
             QStringLiteral("Product Information"));
    QVERIFY(!child<QLabel>(&page, "label")->text().isEmpty());

    // Each show emits widgetShown once with the page's location, so show, hide and show again give
    // two emissions, and hiding gives none.
    QSignalSpy shown(&page, &AboutPage::widgetShown);
    page.show();
    page.hide();
    page.show();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.at(1).at(0).toString(), QStringLiteral("About"));
}

// One row per translated language: the code, the version text (Hungarian puts the number first),
// the licence link's words and the location that widgetShown announces.
void TestAboutPage::languageChange_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("eulaWords");
    QTest::addColumn<QString>("location");
    QTest::newRow("de") << "de"
                        << "Version 1.0.5.4"
                        << "Endbenutzer-Lizenzvertrag"
                        << "Info";
    QTest::newRow("fr") << "fr"
                        << "version 1.0.5.4"
                        << "Contrat de licence utilisateur final"
                        << "À propos";
    QTest::newRow("hu") << "hu"
                        << "1.0.5.4 verzió"
                        << "Végfelhasználói licencszerződés"
                        << "Névjegy";
    QTest::newRow("pl") << "pl"
                        << "wersja 1.0.5.4"
                        << "Umowa licencyjna użytkownika końcowego"
                        << "O programie";
    QTest::newRow("ro") << "ro"
                        << "versiunea 1.0.5.4"
                        << "Acord de licență pentru utilizatorul final"
                        << "Despre";
}

// A language change puts the form's plain words back; the filled-in texts must follow it.
void TestAboutPage::languageChange()
{
    QFETCH(QString, language);
    QFETCH(QString, version);
    QFETCH(QString, eulaWords);
    QFETCH(QString, location);

    // The spy starts before the first show, so it counts that show in English as well as the later
    // show after the switch.
    AboutPage page;
    QSignalSpy shown(&page, &AboutPage::widgetShown);
    // The page is already shown when the language changes, so the change reaches a live page
    // rather than a new one.
    page.show();
    gApplication->setLanguage(language);
    QCoreApplication::processEvents();

    const QString versionText = child<QLabel>(&page, "versionLabel")->text();
    QCOMPARE(versionText, QStringLiteral("<b>Orvane Velmo <h6>%1</h6></b>").arg(version));
    // Makes sure the version number was put into the translated pattern and not left as a
    // placeholder.
    QVERIFY(!versionText.contains(QLatin1String("%1")));
    // The English agreement whatever the language; only its words change.
    QCOMPARE(child<QLabel>(&page, "eulaLabel")->text(),
             QStringLiteral("<a href=\"%1\">%2</a>").arg(EULA_URL, eulaWords));
    QVERIFY(child<QGroupBox>(&page, "aboutGroupBox")->title() !=
            QLatin1String("Product Information"));

    // A new show after the change must announce the translated location, so the second emission
    // carries the row's location.
    page.hide();
    page.show();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.at(1).at(0).toString(), location);
}

// Only German and French have their own site suffix; every other language, including an unknown
// code such as "xx", uses "com".
void TestAboutPage::siteByLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("en") << "en"
                        << "com";
    QTest::newRow("de") << "de"
                        << "de";
    QTest::newRow("fr") << "fr"
                        << "fr";
    QTest::newRow("hu") << "hu"
                        << "com";
    QTest::newRow("pl") << "pl"
                        << "com";
    QTest::newRow("ro") << "ro"
                        << "com";
    // The code is read as a locale: its language decides, not its spelling.
    QTest::newRow("de_AT") << "de_AT"
                           << "de";
    QTest::newRow("fr_CA") << "fr_CA"
                           << "fr";
    QTest::newRow("not a language") << "xx"
                                    << "com";
}

// Clicking the logo and the licence link hands both addresses to the desktop.
void TestAboutPage::siteByLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, suffix);
    // The language is set before the page is built, so the page starts in it and no change event
    // is involved.
    gApplication->setLanguage(language);
    QCoreApplication::processEvents();

    AboutPage page;
    // A fixed size puts the labels in the same place on every screen, so the click points below
    // land on them.
    page.resize(572, 448);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // urls() below lists, in click order, the http addresses that the two clicks hand to the
    // desktop.
    DesktopCatcher desktop(QStringLiteral("http"));
    QTest::mouseClick(child<QLabel>(&page, "tarnixLogoLabel"), Qt::LeftButton, {}, QPoint(10, 10));
    auto *eula = child<QLabel>(&page, "eulaLabel");
    // Clicked three pixels from the left edge at mid height, so the click hits the start of the
    // link's words.
    QTest::mouseClick(eula, Qt::LeftButton, {}, QPoint(3, eula->height() / 2));

    QCOMPARE(desktop.urls().size(), 2);
    const QUrl site = desktop.urls().at(0);
    // For example, "de_AT" gives PRODUCT_WEB_SITE_URL filled with "de", so the host must end in
    // ".de".
    QCOMPARE(site, QUrl(PRODUCT_WEB_SITE_URL.arg(suffix)));
    QVERIFY(site.host().endsWith(QLatin1Char('.') + suffix));
    // The opened address differs from the one written in the logo's own href, which shows that the
    // page builds the address from the language.
    QVERIFY(site != QUrl(hrefs(child<QLabel>(&page, "tarnixLogoLabel")->text()).value(0)));
    QCOMPARE(desktop.urls().at(1), QUrl(EULA_URL));
}

// The form's notice text holds a line break before the paragraph; the text filled in on show has
// none, so comparing the two tells them apart.
void TestAboutPage::farlaneForm()
{
    OrvFarlanePage page;
    auto *notice = child<QLabel>(&page, "protectComputersLabel");
    QCOMPARE(child<QGroupBox>(&page, "groupBox")->title(), QStringLiteral("Orvane Farlane"));
    QCOMPARE(notice->textFormat(), Qt::RichText);
    QVERIFY(notice->wordWrap());
    QVERIFY(notice->openExternalLinks());
    const QString formText = notice->text();
    QVERIFY(formText.contains(QLatin1String("network.\n<p>Try Orvane")));

    // The location comes first, then the notice is filled in.
    QStringList textWhenAnnounced;
    // Records the location and the notice at the moment widgetShown fires; the untouched form text
    // there proves that the signal comes before the fill-in.
    connect(&page, &OrvFarlanePage::widgetShown, &page,
            [&](const QString &location) { textWhenAnnounced << location << notice->text(); });
    page.show();
    QCOMPARE(textWhenAnnounced, QStringList({QStringLiteral("Orvane Farlane"), formText}));
    QCOMPARE(notice->text(),
             QStringLiteral(
                 "To protect all computers in your network from one central place use <a "
                 "href=\"%1\">Orvane</a>. It offers protection for Windows and Mac computers and "
                 "lets you manage them through a web-based interface. Orvane offers you also "
                 "additional security and monitoring features that are required in a larger "
                 "network.<p>Try Orvane today <a href=\"%2\">here.</a></p>")
                 .arg(PRODUCT_WEB_SITE_URL.arg(QLatin1String("com")),
                      NETWORKED_EDITION_URL.arg(QLatin1String("com"))));
    QVERIFY(NETWORKED_EDITION_URL.endsWith(QLatin1String("/lp/ORV_Velmo_to_ORV.html")));
}

// As with siteByLanguage, only "de" and "fr" get their own suffix in both links; the others keep
// "com".
void TestAboutPage::farlaneLinksByLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("noticeStart");
    QTest::newRow("de") << "de"
                        << "de"
                        << "Um alle Computer";
    QTest::newRow("fr") << "fr"
                        << "fr"
                        << "Pour protéger";
    QTest::newRow("hu") << "hu"
                        << "com"
                        << "Ha hálózata";
    QTest::newRow("pl") << "pl"
                        << "com"
                        << "Aby chronić";
    QTest::newRow("ro") << "ro"
                        << "com"
                        << "Pentru a proteja";
    QTest::newRow("en") << "en"
                        << "com"
                        << "To protect";
}

// The language changes while the page is shown: title, notice and both links follow at once.
void TestAboutPage::farlaneLinksByLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, suffix);
    QFETCH(QString, noticeStart);

    // Starts from another language so that the row's language is always a real change; the "en"
    // row starts in German.
    gApplication->setLanguage(language == QLatin1String("en") ? QStringLiteral("de")
                                                              : QStringLiteral("en"));
    OrvFarlanePage page;
    page.show();
    // Created after the page is shown, so the log checks below see the lines written by the
    // language change.
    LogCapture log;
    gApplication->setLanguage(language);
    QCoreApplication::processEvents();

    const QString site = PRODUCT_WEB_SITE_URL.arg(suffix);
    const QString networkedEdition = NETWORKED_EDITION_URL.arg(suffix);
    auto *notice = child<QLabel>(&page, "protectComputersLabel");
    QVERIFY2(notice->text().startsWith(noticeStart), qPrintable(notice->text()));
    QCOMPARE(hrefs(notice->text()), QStringList({site, networkedEdition}));
    // The group's title is the product name and stays the same in every language.
    QCOMPARE(child<QGroupBox>(&page, "groupBox")->title(), QStringLiteral("Orvane Farlane"));
    QVERIFY(log.contains(
        QStringLiteral("OrvFarlanePage::retranslateUserCreatedStrings web site: ") + site));
    QVERIFY(log.contains(QStringLiteral("OrvFarlanePage::retranslateUserCreatedStrings networked "
                                        "edition: ") +
                         networkedEdition));
}

// Expands to main(): it sets up the test screen and the application object, then runs these slots.
ORV_SETTINGS_TEST_MAIN(TestAboutPage)
#include "tst_AboutPage.moc"
