// The application object: command line, languages and translators.
#include "LogCapture.h"
#include "SettingsTestMain.h"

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
};

void TestOrvVelmoApplication::commandLine_data()
{
    QTest::addColumn<QList<QByteArray>>("arguments");
    QTest::addColumn<bool>("firstTime");
    QTest::addColumn<bool>("upgrade");

    const QByteArray program = "./OrvaneVelmo";
    QTest::newRow("nothing") << QList<QByteArray>{program} << false << false;
    QTest::newRow("first time") << QList<QByteArray>{program, "-firstTime"} << true << false;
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
    QTest::newRow("upgrade as the last argument")
        << QList<QByteArray>{program, "-isUpgrade"} << false << false;
    QTest::newRow("both") << QList<QByteArray>{program, "-firstTime", "-isUpgrade", "12345678901"}
                          << true << true;
    QTest::newRow("switches are exact")
        << QList<QByteArray>{program, "-firsttime", "--isUpgrade", "12345678901"} << false << false;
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
    QCOMPARE(log.lines().size(), arguments.size()); // every argument is written out
}

void TestOrvVelmoApplication::availableLanguages()
{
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
    const auto english = [] {
        return QCoreApplication::translate("ComputerSettingsPage", "English");
    };
    QCOMPARE(gApplication->language(), QStringLiteral("en"));
    QCOMPARE(english(), QStringLiteral("English"));

    gApplication->setLanguage(QStringLiteral("de"));
    QCOMPARE(gApplication->language(), QStringLiteral("de"));
    QCOMPARE(english(), QStringLiteral("Deutsch"));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));

    // The same language again loads nothing.
    LogCapture log;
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
    for (const char *name : {"ApplicationStyleSheet", "CustomToolBoxItemTemplate",
                             "IndeterminateProgressDialogStyleSheet"})
        QVERIFY2(QFile::exists(QStringLiteral(":/resources/qss/%1.qss").arg(QLatin1String(name))),
                 name);
    for (const char *image : {":/resources/images/buttonempty.png",
                              ":/resources/images/login_bg.png", ":/rights", ":/about"})
        QVERIFY2(!QPixmap(QLatin1String(image)).isNull(), image);
}

ORV_SETTINGS_TEST_MAIN(TestOrvVelmoApplication)
#include "tst_OrvVelmoApplication.moc"
