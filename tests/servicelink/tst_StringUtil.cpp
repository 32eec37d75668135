// String conversions, run-time translation switching and the OS helpers.
#include "OsHelpers.h"
#include "StringUtil.h"
#include "Translators.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QtTest>

#include <cstdlib>
#include <cwchar>
#include <unistd.h>

namespace {

// Counts the LanguageChange events delivered to this widget and then passes every event on to
// QWidget.
class LanguageChangeCounter : public QWidget
{
public:
    int count = 0;

protected:
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::LanguageChange)
            ++count;
        QWidget::changeEvent(event);
    }
};

// Looked up in the "TestContext" context, which the orvtest translation files cover; qtCancel
// instead looks up a string from Qt's own catalog.
QString hello()
{
    return QCoreApplication::translate("TestContext", "Hello");
}

QString qtCancel()
{
    return QCoreApplication::translate("QGnomeTheme", "&Cancel");
}

} // namespace

class TestStringUtil : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void conversions_data();
    void conversions();
    void emptyAndNull();
    void charArrayStopsAtNul();

    void switchesTranslationsAtRunTime();

    void osVersion_data();
    void osVersion();
    void documentsAndRoot();
};

void TestStringUtil::cleanup()
{
    // Clears the fake version after each function so that a value set by one osVersion row does
    // not leak into the next row or other tests.
    unsetenv("ORV_FAKE_OS_VERSION");
}

void TestStringUtil::conversions_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("ASCII") << QStringLiteral("Orvane Velmo");
    QTest::newRow("Latin-1") << QStringLiteral("Français Ärger");
    // A character outside the BMP takes one or two wchar_t depending on the platform, which is why
    // the count is checked against toStdWString rather than a fixed number.
    QTest::newRow("outside the BMP") << QString::fromUtf8("emoji \xf0\x9f\x94\x92 lock");
    QTest::newRow("tabs and colons") << QStringLiteral("1\t0781\t:x:");
}

void TestStringUtil::conversions()
{
    QFETCH(QString, text);

    wchar_t *wide = nullptr;
    // Allocates into wide and returns the number of characters without the terminator, so
    // wide[count] must hold the NUL.
    const int count = StringUtil::toWideArray(&wide, text);
    QCOMPARE(count, int(text.toStdWString().size()));
    QCOMPARE(wide[count], wchar_t(0));
    QCOMPARE(StringUtil::toQString(wide), text);
    // freeArray releases the buffer and sets the caller's pointer to null.
    StringUtil::freeArray(&wide);
    QVERIFY(wide == nullptr);

    char *narrow = nullptr;
    StringUtil::toCharArray(&narrow, text);
    QCOMPARE(StringUtil::toQString(narrow), text);
    StringUtil::freeArray(&narrow);
    QVERIFY(narrow == nullptr);
}

void TestStringUtil::emptyAndNull()
{
    wchar_t *wide = nullptr;
    // Even a null QString gives an allocated one-element array holding NUL, so callers can use the
    // result without a null check.
    QCOMPARE(StringUtil::toWideArray(&wide, QString()), 0);
    QVERIFY(wide != nullptr);
    QCOMPARE(wide[0], wchar_t(0));
    StringUtil::freeArray(&wide);

    char *null = nullptr;
    StringUtil::freeArray(&null); // does nothing
    wchar_t *nullWide = nullptr;
    StringUtil::freeArray(&nullWide);
    QVERIFY(StringUtil::toQString(static_cast<const char *>(nullptr)).isEmpty());
}

void TestStringUtil::charArrayStopsAtNul()
{
    char *narrow = nullptr;
    // The narrow result is a C string, so the embedded NUL ends it and only "ab" is visible.
    StringUtil::toCharArray(&narrow, QStringLiteral("ab") + QChar(0) + QStringLiteral("cd"));
    QCOMPARE(QByteArray(narrow), QByteArray("ab"));
    StringUtil::freeArray(&narrow);
}

void TestStringUtil::switchesTranslationsAtRunTime()
{
    LanguageChangeCounter widget;
    QCOMPARE(hello(), QStringLiteral("Hello"));

    // The translators' change is announced with posted events, so the widget counts it only after
    // processEvents.
    loadTranslators(QStringLiteral("de"), QStringLiteral("orvtest"));
    QCOMPARE(hello(), QStringLiteral("Hallo"));
    QCOMPARE(qtCancel(), QStringLiteral("&Abbrechen"));
    QCoreApplication::processEvents();
    QVERIFY2(widget.count > 0, "widgets are told the language changed");

    // Romanian: our own file, but Qt ships none.
    loadTranslators(QStringLiteral("ro"), QStringLiteral("orvtest"));
    QCOMPARE(hello(), QStringLiteral("Salut"));
    // With no Qt file for the new language, the Qt translation goes back to the source text
    // instead of keeping the German one.
    QCOMPARE(qtCancel(), QStringLiteral("&Cancel"));

    // English has no file: both translators end up empty.
    loadTranslators(QStringLiteral("de"), QStringLiteral("orvtest"));
    loadTranslators(QStringLiteral("en"), QStringLiteral("orvtest"));
    QCOMPARE(hello(), QStringLiteral("Hello"));
    QCOMPARE(qtCancel(), QStringLiteral("&Cancel"));
}

void TestStringUtil::osVersion_data()
{
    QTest::addColumn<QString>("environment");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<int>("fix");

    QTest::newRow("default") << "" << true << 10 << 6 << 8;
    QTest::newRow("10.4.11") << "10.4.11" << true << 10 << 4 << 11;
    // "fail:sysN" makes the Nth part fail: the parts before it stay set and the rest keep the -1
    // they started with.
    QTest::newRow("fails at minor") << "fail:sys2" << false << 10 << -1 << -1;
    QTest::newRow("fails at fix") << "fail:sys3" << false << 10 << 6 << -1;
    QTest::newRow("fails at major") << "fail:sys1" << false << -1 << -1 << -1;
}

void TestStringUtil::osVersion()
{
    QFETCH(QString, environment);
    QFETCH(bool, ok);
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(int, fix);

    if (!environment.isEmpty())
        setenv("ORV_FAKE_OS_VERSION", environment.toLatin1().constData(), 1);
    // Starting at -1 shows which outputs getOsVersion left untouched.
    int gotMajor = -1, gotMinor = -1, gotFix = -1;
    QCOMPARE(getOsVersion(&gotMajor, &gotMinor, &gotFix), ok);
    QCOMPARE(gotMajor, major);
    QCOMPARE(gotMinor, minor);
    QCOMPARE(gotFix, fix);
}

void TestStringUtil::documentsAndRoot()
{
    QVERIFY(!documentsLocation().isEmpty());
    // The helper is checked against the effective user id.
    QCOMPARE(isRunningAsRoot(), geteuid() == 0);
}

QTEST_MAIN(TestStringUtil)
#include "tst_StringUtil.moc"
