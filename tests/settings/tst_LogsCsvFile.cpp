// The log's CSV file on its own: the bytes of each line (quotes, commas, non-ASCII, empty
// values, line ends), a whole file, and failures that must not pass for success nor spoil
// a file that was there.
#include "FileSizeLimit.h"
#include "LogsCsvFile.h"

#include <QtTest>

// Each slot is one Qt Test case; a slot ending in _data feeds the slot of the same name one row
// per QTest::newRow, and that slot reads the row back with QFETCH.
class TestLogsCsvFile : public QObject
{
    Q_OBJECT

private slots:
    void line_data();
    void line();
    void wholeFile();
    void headerAloneForAnEmptyLog();
    void replacesAnExistingFile();
    void cannotOpen_data();
    void cannotOpen();
    void failedWriteKeepsTheOldFile();
};

// Every value is wrapped in double quotes whatever it holds, and inner quotes are doubled. Commas,
// spaces and line breaks stay as they are inside the quotes. Each line ends with a single "\n",
// and an empty list gives that line end alone.
void TestLogsCsvFile::line_data()
{
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("plain") << QStringList{"a", "b", "c"} << QByteArray("\"a\",\"b\",\"c\"\n");
    QTest::newRow("empty values") << QStringList{"", "x", ""} << QByteArray("\"\",\"x\",\"\"\n");
    QTest::newRow("no values") << QStringList{} << QByteArray("\n");
    QTest::newRow("quotes doubled")
        << QStringList{"say \"hi\"", "\""} << QByteArray("\"say \"\"hi\"\"\",\"\"\"\"\n");
    QTest::newRow("commas kept inside")
        << QStringList{"a,b", " c "} << QByteArray("\"a,b\",\" c \"\n");
    // The expected bytes are the UTF-8 encoding of both strings, so values are written as UTF-8
    // rather than in a local 8-bit encoding.
    QTest::newRow("non-ASCII in UTF-8")
        << QStringList{QStringLiteral("Gerät ß"), QStringLiteral("日本")}
        << QByteArray("\"Ger\xc3\xa4t \xc3\x9f\",\"\xe6\x97\xa5\xe6\x9c\xac\"\n");
    QTest::newRow("line breaks stay inside the quotes")
        << QStringList{"two\nlines", "cr\r"} << QByteArray("\"two\nlines\",\"cr\r\"\n");
}

void TestLogsCsvFile::line()
{
    QFETCH(QStringList, values);
    QFETCH(QByteArray, bytes);
    QCOMPARE(LogsCsvFile::line(values), bytes);
}

// Reads the whole file. A file that cannot be opened yields "<missing>", which differs from any
// expected content, the empty one included.
static QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void TestLogsCsvFile::wholeFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log.csv"));
    LogsCsvFile file(path);
    // open, writeLine and commit must come in this order, and until commit succeeds the lines go
    // somewhere other than path.
    QVERIFY(file.open());
    QVERIFY(file.writeLine({"Timestamp", "Description"}));
    QVERIFY(file.writeLine({"2026-03-04 05:06:07", QStringLiteral("Clé \"USB\"")}));
    QVERIFY(!QFile::exists(path)); // in place only once complete
    QVERIFY(file.commit());
    QCOMPARE(contents(path), QByteArray("\"Timestamp\",\"Description\"\n"
                                        "\"2026-03-04 05:06:07\",\"Cl\xc3\xa9 \"\"USB\"\"\"\n"));
}

void TestLogsCsvFile::headerAloneForAnEmptyLog()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("empty.csv"));
    LogsCsvFile file(path);
    QVERIFY(file.open());
    QVERIFY(file.writeLine({"A", "B"}));
    QVERIFY(file.commit());
    QCOMPARE(contents(path), QByteArray("\"A\",\"B\"\n"));
}

// The old file is 5000 bytes, far longer than the new line, so writing over it without dropping
// the rest would leave a tail of 'x' and fail the comparison.
void TestLogsCsvFile::replacesAnExistingFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log.csv"));
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(5000, 'x'));
    }
    LogsCsvFile file(path);
    QVERIFY(file.open());
    QVERIFY(file.writeLine({"new"}));
    QVERIFY(file.commit());
    QCOMPARE(contents(path), QByteArray("\"new\"\n"));
}

void TestLogsCsvFile::cannotOpen_data()
{
    QTest::addColumn<QString>("name"); // relative to a fresh folder; empty: no name at all

    QTest::newRow("no name") << QString();
    QTest::newRow("missing folder") << QStringLiteral("missing/log.csv");
    QTest::newRow("a folder") << QStringLiteral("folder");
}

// Each failure must show in all three steps: once open has failed, writeLine and commit also
// return false instead of reporting success for a file that never opened.
void TestLogsCsvFile::cannotOpen()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    LogsCsvFile file(name.isEmpty() ? QString() : dir.filePath(name));
    QVERIFY(!file.open());
    QVERIFY(!file.writeLine({"a"}));
    QVERIFY(!file.commit());
    // With no name at all the error text is not checked; with a name it must not be empty.
    if (!name.isEmpty())
        QVERIFY(!file.errorString().isEmpty());
}

void TestLogsCsvFile::failedWriteKeepsTheOldFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log.csv"));
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("\"old\"\n");
    }
    bool committed = true;
    QString error;
    {
        LogsCsvFile file(path);
        QVERIFY(file.open());
        // FileSizeLimit caps how large a file this process may write. At 64 bytes, 2000 rows of
        // more than 40 characters each cannot fit, so the writing must fail on the way.
        FileSizeLimit limit(64);
        QVERIFY(limit.isSet());
        for (int i = 0; i < 2000; ++i)
            file.writeLine({QStringLiteral("row %1").arg(i), QString(40, QLatin1Char('v'))});
        committed = file.commit();
        error = file.errorString();
    }
    QVERIFY(!committed);
    QVERIFY(!error.isEmpty());
    QCOMPARE(contents(path), QByteArray("\"old\"\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"log.csv"}); // nothing left
}

QTEST_GUILESS_MAIN(TestLogsCsvFile)
#include "tst_LogsCsvFile.moc"
