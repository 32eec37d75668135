// The notifier's application object: its language, and the end of the program from the menu.
#include "LogCapture.h"
#include "NotifierTestUtil.h"
#include "OrvConstants.h"
#include "OrvNotifierApplication.h"
#include "OrvVelmoNotifier.h"
#include "TrayIcon.h"

#include <QAction>
#include <QMenu>
#include <QTimer>
#include <QUuid>
#include <QtTest>

using NotifierTestUtil::LanguageChangeCounter;

namespace {

QString exitText()
{
    return QCoreApplication::translate("OrvVelmoNotifier", "Exit");
}

} // namespace

class TestOrvNotifierApplication : public QObject
{
    Q_OBJECT

private slots:
    void startsInEnglish();
    void setLanguage_data();
    void setLanguage();
    // Last: it ends every event loop of the process.
    void exitEntryEndsTheProgram();
};

void TestOrvNotifierApplication::startsInEnglish()
{
    QCOMPARE(gNotifierApplication, qobject_cast<OrvNotifierApplication *>(qApp));
    QCOMPARE(gNotifierApplication->language(), LANGUAGE_EN);
    QCOMPARE(gNotifierApplication->exitCode(), 0);
    QCOMPARE(gNotifierApplication->notifier(), nullptr);
    QCOMPARE(exitText(), QStringLiteral("Exit"));
}

void TestOrvNotifierApplication::setLanguage_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("reloads");
    QTest::addColumn<QString>("exit");

    QTest::newRow("German") << "en"
                            << "de" << true << "Beenden";
    QTest::newRow("same again") << "de"
                                << "de" << false << "Beenden";
    QTest::newRow("back to English") << "de"
                                     << "en" << true << "Exit";
    QTest::newRow("Hungarian holds no translations") << "pl"
                                                     << "hu" << true << "Exit";
    QTest::newRow("Romanian") << "en"
                              << "ro" << true << QString::fromUtf8("Ieșire");
    QTest::newRow("unknown code") << "fr"
                                  << "xx" << true << "Exit";
    QTest::newRow("empty code") << "fr"
                                << "" << true << "Exit";
}

void TestOrvNotifierApplication::setLanguage()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(bool, reloads);
    QFETCH(QString, exit);

    gNotifierApplication->setLanguage(from);
    LogCapture log;
    LanguageChangeCounter changes;
    gNotifierApplication->setLanguage(to);
    QVERIFY(log.contains(QStringLiteral("OrvNotifierApplication: setting language to: ")));
    QCOMPARE(changes.count > 0, reloads);
    QCOMPARE(gNotifierApplication->language(), to);
    QCOMPARE(exitText(), exit);
}

void TestOrvNotifierApplication::exitEntryEndsTheProgram()
{
    gNotifierApplication->setLanguage(LANGUAGE_EN);
    QString exitEntry;
    bool hidden = false;
    bool timedOut = false;
    QTimer guard; // never hang; gone with the test
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, this, [&] {
        timedOut = true;
        QCoreApplication::exit(1);
    });
    QTimer::singleShot(0, this, [&] {
        OrvVelmoNotifier *notifier = gNotifierApplication->notifier();
        hidden = notifier->testAttribute(Qt::WA_DontShowOnScreen);
        QAction *exit = notifier->trayIcon()->contextMenu()->actions().last();
        exitEntry = exit->text();
        exit->trigger();
        guard.start(30000); // the loop should end with this turn
    });

    QVERIFY(!gNotifierApplication->init());
    QVERIFY2(!timedOut, "the Exit entry did not end the window's loop");
    QCOMPARE(exitEntry, QStringLiteral("Exit"));
    QVERIFY(hidden);
    QCOMPARE(gNotifierApplication->exitCode(), 0);
}

int main(int argc, char **argv)
{
    // An id of its own: a notifier running for this user does not stop the test.
    OrvNotifierApplication app(QStringLiteral("Global\\Orvane Velmo Notifier Test ") +
                                   QUuid::createUuid().toString(),
                               argc, argv);
    TestOrvNotifierApplication test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_OrvNotifierApplication.moc"
