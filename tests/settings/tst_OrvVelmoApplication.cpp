// The application object: command line, languages, translators and its fonts.
#include "FormFonts.h"
#include "LogCapture.h"
#include "SettingsTestMain.h"

#include <QFontInfo>
#include <QLabel>
#include <QVBoxLayout>

// Each slot runs against gApplication, the running application object.
class TestOrvVelmoApplication : public QObject
{
    Q_OBJECT

private slots:
    void commandLine_data();
    void commandLine();
    void availableLanguages();
    void languageCodeForName_data();
    void languageCodeForName();
    void setLanguage();
    void styleSheetsAreEmbedded();
    void pointsAsPixels_data();
    void pointsAsPixels();
    void ourFontsAtTheScaleOfTheForms();
};

void TestOrvVelmoApplication::commandLine_data()
{
    QTest::addColumn<QList<QByteArray>>("arguments");
    QTest::addColumn<bool>("firstTime");
    QTest::addColumn<bool>("upgrade");

    const QByteArray program = "./OrvaneVelmo";
    QTest::newRow("nothing") << QList<QByteArray>{program} << false << false;
    QTest::newRow("first time") << QList<QByteArray>{program, "-firstTime"} << true << false;
    // -isUpgrade counts only when followed by a value longer than 10 bytes: 11 bytes pass, 10
    // fail, and ten two-byte characters, 20 bytes, pass.
    QTest::newRow("upgrade, 11 bytes")
        << QList<QByteArray>{program, "-isUpgrade", "12345678901"} << false << true;
    QTest::newRow("upgrade, 10 bytes")
        << QList<QByteArray>{program, "-isUpgrade", "1234567890"} << false << false;
    QTest::newRow("upgrade, 10 characters in 20 bytes")
        << QList<QByteArray>{program, "-isUpgrade",
                             QString::fromUtf8(
                                 "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9")
                                 .toUtf8()}
        << false << true;
    // With nothing after -isUpgrade there is no value to measure, so no upgrade.
    QTest::newRow("upgrade as the last argument")
        << QList<QByteArray>{program, "-isUpgrade"} << false << false;
    QTest::newRow("both") << QList<QByteArray>{program, "-firstTime", "-isUpgrade", "12345678901"}
                          << true << true;
    // Matching is exact: a different case or a double dash is not a switch.
    QTest::newRow("switches are exact")
        << QList<QByteArray>{program, "-firsttime", "--isUpgrade", "12345678901"} << false << false;
    // The first argument is not skipped as the program path: a lone "-firstTime" still sets
    // firstTime.
    QTest::newRow("the program path counts") << QList<QByteArray>{"-firstTime"} << true << false;
}

void TestOrvVelmoApplication::commandLine()
{
    QFETCH(QList<QByteArray>, arguments);
    QFETCH(bool, firstTime);
    QFETCH(bool, upgrade);

    LogCapture log;
    const OrvVelmoApplication::CommandLine parsed =
        OrvVelmoApplication::parseCommandLine(arguments);
    QCOMPARE(parsed.firstTime, firstTime);
    QCOMPARE(parsed.upgrade, upgrade);
    // One log line per argument, the first one included.
    QCOMPARE(log.lines().size(), arguments.size()); // every argument is written out
}

void TestOrvVelmoApplication::availableLanguages()
{
    // English comes first, then the other languages in this order.
    QCOMPARE(gApplication->availableLanguages(), (QStringList{"en", "de", "fr", "hu", "pl", "ro"}));
}

void TestOrvVelmoApplication::languageCodeForName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("code");

    QTest::newRow("German") << "Deutsch"
                            << "de";
    QTest::newRow("French") << QString::fromUtf8("Fran\u00e7ais") << "fr";
    QTest::newRow("Romanian") << QString::fromUtf8("Rom\u00e2n\u0103") << "ro";
    QTest::newRow("English") << "English"
                             << "en";
    // An empty or unknown name falls back to "en".
    QTest::newRow("empty") << ""
                           << "en";
    QTest::newRow("unknown") << "Klingon"
                             << "en";
}

void TestOrvVelmoApplication::languageCodeForName()
{
    QFETCH(QString, name);
    QFETCH(QString, code);
    QCOMPARE(gApplication->languageCodeForName(name), code);
}

void TestOrvVelmoApplication::setLanguage()
{
    // "English" in the ComputerSettingsPage context, whose German translation is "Deutsch".
    const auto english = [] {
        return QCoreApplication::translate("ComputerSettingsPage", "English");
    };
    QCOMPARE(gApplication->language(), QStringLiteral("en"));
    QCOMPARE(english(), QStringLiteral("English"));

    gApplication->setLanguage(QStringLiteral("de"));
    QCOMPARE(gApplication->language(), QStringLiteral("de"));
    QCOMPARE(english(), QStringLiteral("Deutsch"));
    // Qt's own strings are translated too, so a Qt translator is loaded along with the
    // application's.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));

    // The same language again loads nothing.
    LogCapture log;
    // A second call with the current language still logs the request, and the texts stay German.
    gApplication->setLanguage(QStringLiteral("de"));
    QCOMPARE(english(), QStringLiteral("Deutsch"));
    QVERIFY(log.contains(QStringLiteral("ORV Velmo Setting language to:")));

    // A language without a file leaves the translators empty: English.
    gApplication->setLanguage(QStringLiteral("en"));
    QCOMPARE(english(), QStringLiteral("English"));
    QCOMPARE(gApplication->language(), QStringLiteral("en"));
}

void TestOrvVelmoApplication::styleSheetsAreEmbedded()
{
    // Each style sheet must be in the resources, under the qss folder with its name.
    for (const char *name : {"ApplicationStyleSheet", "CustomToolBoxItemTemplate",
                             "IndeterminateProgressDialogStyleSheet"})
        QVERIFY2(QFile::exists(QStringLiteral(":/resources/qss/%1.qss").arg(QLatin1String(name))),
                 name);
    // Each image must load from the resources as a non-null pixmap.
    for (const char *image : {":/resources/images/buttonempty.png",
                              ":/resources/images/login_bg.png", ":/rights", ":/about"})
        QVERIFY2(!QPixmap(QLatin1String(image)).isNull(), image);
}

void TestOrvVelmoApplication::pointsAsPixels_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QString>("converted");
    // Every number followed by pt becomes the same number followed by px, fractions and several
    // lengths in one rule included; px stays, and a pt inside a name or path, as in opt12pt or
    // 10pt.png, is left alone.
    QTest::newRow("the application's rules") << "QWidget {font: 13pt;}QGroupBox {font: 13pt;}"
                                             << "QWidget {font: 13px;}QGroupBox {font: 13px;}";
    QTest::newRow("a form's rule") << "QLabel{\n\tfont: bold 9pt \"Tahoma\";\n}"
                                   << "QLabel{\n\tfont: bold 9px \"Tahoma\";\n}";
    QTest::newRow("without blank, with a fraction") << "* {font-size:8.5pt}"
                                                    << "* {font-size:8.5px}";
    QTest::newRow("more than one length") << "padding: 2pt 3pt;"
                                          << "padding: 2px 3px;";
    QTest::newRow("pixels stay") << "min-width: 120px;"
                                 << "min-width: 120px;";
    QTest::newRow("names and paths stay") << "QLabel#opt12pt { image: url(:/images/10pt.png); }"
                                          << "QLabel#opt12pt { image: url(:/images/10pt.png); }";
}

void TestOrvVelmoApplication::pointsAsPixels()
{
    QFETCH(QString, sheet);
    QFETCH(QString, converted);
    QCOMPARE(FormFonts::pointsAsPixels(sheet), converted);
}

void TestOrvVelmoApplication::ourFontsAtTheScaleOfTheForms()
{
    // A point is more than a pixel here, as on any desktop of more than 72 dpi.
    QVERIFY(QFontInfo(QFont(QStringLiteral("Tahoma"), 9)).pixelSize() > 9);
    // Kept to check at the end that none of this changes the application's font.
    const QFont desktop = QApplication::font();

    // A form's font and a widget's style sheet, without the application's rules.
    {
        QWidget window;
        auto *form = new QLabel(QStringLiteral("form"));
        form->setFont(QFont(QStringLiteral("Tahoma"), 9));
        auto *sheet = new QLabel(QStringLiteral("sheet"));
        sheet->setStyleSheet(QStringLiteral("font: bold 9pt \"Tahoma\";"));
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(form);
        layout->addWidget(sheet);
        // Polishing applies the style sheets before the fonts are measured.
        window.ensurePolished();
        // Set on a polished widget, a 9-point font measures 9 pixels, unlike the bare 9-point font
        // checked above.
        QCOMPARE(QFontInfo(form->font()).pixelSize(), 9);
        QCOMPARE(QFontInfo(sheet->font()).pixelSize(), 9);
        QVERIFY(QFontInfo(sheet->font()).bold());
        // A style sheet set later too.
        sheet->setStyleSheet(QStringLiteral("font: 11pt;"));
        // 11pt becomes 11 pixels, so the conversion also covers a sheet set after polishing.
        QCOMPARE(QFontInfo(sheet->font()).pixelSize(), 11);
    }

    // The application's rules: 13 pixels wherever nothing else is said.
    gApplication->applyStyleSheet();
    QVERIFY(qApp->styleSheet().contains(QLatin1String("font: 13px;")));
    {
        QLabel plain(QStringLiteral("plain"));
        plain.ensurePolished();
        // A plain label with no font or sheet of its own takes the application's 13 pixels.
        QCOMPARE(QFontInfo(plain.font()).pixelSize(), 13);
    }
    // Clearing the application's sheet keeps its 13-pixel rule from reaching later slots, before
    // the desktop font is compared with the one kept at the start.
    qApp->setStyleSheet(QString());

    // The desktop's font stays as the desktop sets it.
    QCOMPARE(QApplication::font(), desktop);
}

ORV_SETTINGS_TEST_MAIN(TestOrvVelmoApplication)
#include "tst_OrvVelmoApplication.moc"
