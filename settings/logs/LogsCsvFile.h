#pragma once

#include <QByteArray>
#include <QSaveFile>
#include <QString>
#include <QStringList>

// The log's CSV export: UTF-8 text without byte-order mark; every value in double quotes,
// a quote inside it doubled; values separated by "," alone; every line, the last one too,
// ending in "\n". An existing file is replaced only once the whole export is written, so a
// failed export leaves it as it was.
class LogsCsvFile
{
public:
    explicit LogsCsvFile(const QString &fileName);
    ~LogsCsvFile();

    LogsCsvFile(const LogsCsvFile &) = delete;
    LogsCsvFile &operator=(const LogsCsvFile &) = delete;

    bool open();
    // False once anything written so far has failed.
    bool writeLine(const QStringList &values);
    // Flushes and puts the file in place; false when any write or the flush failed, in
    // which case nothing is left behind.
    bool commit();
    // Drops what was written; an existing file stays as it was.
    void cancel();

    // Why the export failed, as the file reported it first.
    QString errorString() const;

    static QByteArray line(const QStringList &values);

private:
    void fail();

    QSaveFile m_file;
    bool m_failed = false;
    QString m_error;
};
