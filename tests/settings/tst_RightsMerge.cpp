// Order and merge of rights lists.
#include "RightsMerge.h"

#include <QtTest>

#include <string>
#include <utility>
#include <vector>

namespace {

// A class rule or a device rule as the pages write them, without the line feed.
QString rule(int deviceClass, const char *vendor, const char *product, const QString &serial,
             int right)
{
    // Fields are tab-separated: class, vendor, product, serial, right, then "0", an empty field
    // and "1"; the order rows show that only the first four make the key. For example, rule(1,
    // "0781", "5567", "ABC", 0) gives "1\t0781\t5567\tABC\t0\t0\t\t1". The first arg() fills %1,
    // the three-argument arg() fills %2 to %4, and the last fills %5.
    return QStringLiteral("%1\t%2\t%3\t%4\t%5\t0\t\t1")
        .arg(deviceClass)
        .arg(QLatin1String(vendor), QLatin1String(product), serial)
        .arg(right);
}

QString classRule(int deviceClass, int right)
{
    // A class rule has vendor and product "0" and an empty serial, so classRule(2, 1) is
    // "2\t0\t0\t\t1\t0\t\t1".
    return rule(deviceClass, "0", "0", QString(), right);
}

// Joins with no final line feed, so the expected text matches the merge result, which never ends
// with '\n'.
QString lines(const QStringList &each)
{
    return each.join(QLatin1Char('\n'));
}

} // namespace

class TestRightsMerge : public QObject
{
    Q_OBJECT

private slots:
    void order_data();
    void order();
    void merge_data();
    void merge();
    void twoCurrentLinesWithOneKey();
    void mergeSequencesKeepsTheSecondRangesElement();
};

void TestRightsMerge::order_data()
{
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b");
    QTest::addColumn<int>("expected"); // -1: a first, 0: the same key, 1: b first

    // The class is compared as a number: 2 comes before 10, although the text "10" would sort
    // before "2".
    QTest::newRow("class first") << QByteArray("2\t0\t0\t\t1") << QByteArray("10\t0\t0\t\t1") << -1;
    // The vendor is read as hexadecimal, so 9 is below 0x10 (16).
    QTest::newRow("vendor in hexadecimal")
        << QByteArray("1\t9\t0\t\t1") << QByteArray("1\t10\t0\t\t1") << -1;
    QTest::newRow("vendor before product")
        << QByteArray("1\t0781\tffff\tA\t1") << QByteArray("1\t0782\t0001\tA\t1") << -1;
    // 0781 equals 781 and 5567 equals 05567, so the two lines share one key even though their
    // rights differ.
    QTest::newRow("leading zeros")
        << QByteArray("1\t0781\t5567\tX\t1") << QByteArray("1\t781\t05567\tX\t0") << 0;
    QTest::newRow("serial without case")
        << QByteArray("1\t781\t5567\tABC\t1") << QByteArray("1\t781\t5567\tabc\t0") << 0;
    QTest::newRow("later fields do not count")
        << QByteArray("1\t0\t0\tS\t1\t0\t\t1") << QByteArray("1\t0\t0\tS\t10\t7\tx\t0") << 0;
    QTest::newRow("empty serial first")
        << QByteArray("1\t0\t0\t\t1") << QByteArray("1\t0\t0\ta\t1") << -1;
    QTest::newRow("serial bytes") << QByteArray("1\t0\t0\tAB\t1") << QByteArray("1\t0\t0\tac\t1")
                                  << -1;
    // Bytes from 0x80 up are negative: before the tab and before the end of the line.
    QTest::newRow("high byte first") << QByteArray("1\t0\t0\t\xc3\x84"
                                                   "1\t1")
                                     << QByteArray("1\t0\t0\t\t1") << -1;
    // The serial "ab" ending at the end of the line sorts before the same serial ending at a tab.
    QTest::newRow("end of line before tab")
        << QByteArray("1\t0\t0\tab") << QByteArray("1\t0\t0\tab\t1") << -1;
    // An empty line sorts before any rule.
    QTest::newRow("empty line") << QByteArray("") << QByteArray("1\t0\t0\t\t1") << -1;
    // Here b, the empty line, sorts before "x".
    QTest::newRow("fields without digits") << QByteArray("x") << QByteArray("") << 1;
}

void TestRightsMerge::order()
{
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    QFETCH(int, expected);

    // less(a, b) must hold only for -1 and less(b, a) only for 1. For 0 neither may hold, which
    // makes the two lines equivalent, and a line is never less than itself.
    const detail::RightStrLess less;
    const std::string sa = a.toStdString(), sb = b.toStdString();
    QCOMPARE(less(sa, sb), expected < 0);
    QCOMPARE(less(sb, sa), expected > 0);
    QVERIFY(!less(sa, sa));
}

void TestRightsMerge::merge_data()
{
    QTest::addColumn<QString>("newList");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("merged");

    // "Ä1" as a QString; its UTF-8 bytes are C3 84 followed by '1'.
    const QString ae = QStringLiteral("\u00c41");
    QTest::newRow("a class rule replaces the current one") << classRule(1, 0) + "\n"
                                                           << classRule(1, 1) << classRule(1, 0);
    QTest::newRow("leading zeros make one key")
        << rule(1, "781", "5567", "ABC", 0) + "\n"
        << rule(1, "0781", "5567", "ABC", 1) << rule(1, "781", "5567", "ABC", 0);
    QTest::newRow("case makes no difference in the serial")
        << rule(1, "0781", "5567", "ABC", 0) << rule(1, "0781", "5567", "abc", 1)
        << rule(1, "0781", "5567", "ABC", 0);
    // Unmatched current lines stay, and the whole result is sorted by key: the class 1 device rule
    // comes first, then class 2, then class 8.
    QTest::newRow("unmatched current lines stay, in key order")
        << classRule(2, 0) + "\n"
        << lines({classRule(8, 1), rule(1, "0781", "5567", "ABC", 1), classRule(2, 1)})
        << lines({rule(1, "0781", "5567", "ABC", 1), classRule(2, 0), classRule(8, 1)});
    QTest::newRow("empty current list gives the new lines sorted")
        << lines({classRule(3, 1), classRule(1, 0), classRule(2, 10)}) + "\n"
        << QString() << lines({classRule(1, 0), classRule(2, 10), classRule(3, 1)});
    QTest::newRow("empty new list gives the current lines sorted")
        << QString() << lines({classRule(2, 1), classRule(1, 1)})
        << lines({classRule(1, 1), classRule(2, 1)});
    QTest::newRow("both empty") << QString() << QString() << QString();
    // The empty line is kept and sorts before every rule.
    QTest::newRow("empty middle line stays and comes first")
        << lines({classRule(2, 0), QString(), classRule(1, 0)}) << classRule(3, 1)
        << lines({QString(), classRule(1, 0), classRule(2, 0), classRule(3, 1)});
    QTest::newRow("final line feeds add no line") << classRule(1, 0) + "\n"
                                                  << classRule(2, 1) + "\n"
                                                  << lines({classRule(1, 0), classRule(2, 1)});
    // A lone line feed gives one empty line, whereas a line feed after a rule adds none.
    QTest::newRow("a lone line feed is one empty line")
        << QStringLiteral("\n") << classRule(1, 1) << lines({QString(), classRule(1, 1)});
    // Expected order: the class rule (empty serial) first, then "Ä1" (byte 0x84, -124 as signed),
    // then "ä1" (0xA4, -92), then "A1", whose positive 0x41 sorts after the negative high bytes.
    QTest::newRow("non-ASCII serials come back as they went in")
        << rule(1, "0781", "5567", ae, 0) + "\n" + classRule(1, 1)
        << lines({rule(1, "0781", "5567", QStringLiteral("\u00e41"), 1),
                  rule(1, "0781", "5567", QStringLiteral("A1"), 1)})
        // Lower-casing covers ASCII only: "Ä1" and "ä1" are two keys.
        << lines({classRule(1, 1), rule(1, "0781", "5567", ae, 0),
                  rule(1, "0781", "5567", QStringLiteral("\u00e41"), 1),
                  rule(1, "0781", "5567", QStringLiteral("A1"), 1)});
    // Everything after the NUL is dropped, including classRule(2, 0).
    QTest::newRow("a NUL ends the text")
        << classRule(1, 0) + QChar(u'\0') + "\n" + classRule(2, 0) << classRule(3, 1)
        << lines({classRule(1, 0), classRule(3, 1)});
}

void TestRightsMerge::merge()
{
    QFETCH(QString, newList);
    QFETCH(QString, current);
    QFETCH(QString, merged);

    const QString result = mergeRightsLists(newList, current);
    QCOMPARE(result, merged);
    // Also comparing the UTF-8 bytes checks that non-ASCII serials survive the round trip
    // unchanged.
    QCOMPARE(result.toUtf8(), merged.toUtf8());
    QVERIFY(!result.endsWith(QLatin1Char('\n')));
}

void TestRightsMerge::twoCurrentLinesWithOneKey()
{
    // Which of the two goes is not fixed; exactly one stays, after the new line.
    const QString result =
        mergeRightsLists(classRule(1, 0), lines({classRule(1, 1), classRule(1, 10)}));
    // Exactly two lines must remain: the new rule and one of the two current rules with the same
    // key.
    const QStringList parts = result.split(QLatin1Char('\n'));
    QCOMPARE(parts.size(), 2);
    QCOMPARE(parts.at(0), classRule(1, 0));
    QVERIFY2(parts.at(1) == classRule(1, 1) || parts.at(1) == classRule(1, 10), qPrintable(result));
}

// The result shows that each added element replaces one equal current element and comes out in its
// place. Key 2 has two current elements and one added, giving {2,'n'} and then a single {2,'c'}.
// Key 9 gives only {9,'n'}.
void TestRightsMerge::mergeSequencesKeepsTheSecondRangesElement()
{
    using Item = std::pair<int, char>; // key, origin
    const auto less = [](const Item &a, const Item &b) { return a.first < b.first; };
    const std::vector<Item> current = {{1, 'c'}, {2, 'c'}, {2, 'c'}, {5, 'c'}, {9, 'c'}};
    const std::vector<Item> added = {{0, 'n'}, {2, 'n'}, {3, 'n'}, {9, 'n'}, {12, 'n'}};
    std::vector<Item> out;
    mergeSequences(current.begin(), current.end(), added.begin(), added.end(), out, less);
    const std::vector<Item> expected = {{0, 'n'}, {1, 'c'}, {2, 'n'}, {2, 'c'},
                                        {3, 'n'}, {5, 'c'}, {9, 'n'}, {12, 'n'}};
    QCOMPARE(out, expected);
}

QTEST_GUILESS_MAIN(TestRightsMerge)
#include "tst_RightsMerge.moc"
