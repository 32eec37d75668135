// The notifier's application object: its language, and the end of the program from the menu.
#include "LogCapture.h"
#include "NotifierTestUtil.h"
#include "OrvConstants.h"
#include "OrvNotifierApplication.h"
#include "OrvVelmoNotifier.h"
#include "TrayIcon.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QWindow>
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
    void runsModalToNothingUntilExit();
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

void TestOrvNotifierApplication::runsModalToNothingUntilExit()
{
    gNotifierApplication->setLanguage(LANGUAGE_EN);
    // Another window of the program, as the icon is where an XEmbed panel embeds it: what
    // the window's loop makes modal would take its clicks.
    QPushButton other(QStringLiteral("icon"));
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    int clicks = 0;
    connect(&other, &QPushButton::clicked, this, [&] { ++clicks; });

    QString exitEntry;
    bool hidden = false;
    QStringList modal;
    bool timedOut = false;
    QTimer guard; // never hang; gone with the test
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, this, [&] {
        timedOut = true;
        QCoreApplication::exit(1);
    });
    // Runs once the window's loop does.
    QMetaObject::invokeMethod(
        this,
        [&] {
            OrvVelmoNotifier *notifier = gNotifierApplication->notifier();
            hidden = notifier->testAttribute(Qt::WA_DontShowOnScreen);
            if (QGuiApplication::modalWindow())
                modal << QGuiApplication::modalWindow()->objectName();
            if (QApplication::activeModalWidget())
                modal << QLatin1String(QApplication::activeModalWidget()->metaObject()->className());
            for (QWidget *window : QApplication::topLevelWidgets())
                if (window->isModal() || window->windowModality() != Qt::NonModal)
                    modal << QLatin1String(window->metaObject()->className());
            // Through the platform's road, where a modal window blocks the others.
            QTest::mouseClick(other.windowHandle(), Qt::LeftButton, {}, other.rect().center());

            QAction *exit = notifier->trayIcon()->contextMenu()->actions().last();
            exitEntry = exit->text();
            exit->trigger();
            guard.start(30000); // the loop should end with this turn
        },
        Qt::QueuedConnection);

    QVERIFY(!gNotifierApplication->init());
    QVERIFY2(!timedOut, "the Exit entry did not end the window's loop");
    QCOMPARE(exitEntry, QStringLiteral("Exit"));
    QVERIFY(hidden);
    QCOMPARE(modal, QStringList());
    QCOMPARE(clicks, 1);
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
