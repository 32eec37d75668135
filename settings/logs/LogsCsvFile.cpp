#include "LogsCsvFile.h"

LogsCsvFile::LogsCsvFile(const QString &fileName) : m_file(fileName)
{
    // A file the user may write in a folder that he may not still takes the export.
    m_file.setDirectWriteFallback(true);
}

// An export not committed is dropped with the save file.
LogsCsvFile::~LogsCsvFile() = default;

bool LogsCsvFile::open()
{
    if (m_file.fileName().isEmpty())
        return false;
    m_failed = false;
    m_error.clear();
    if (m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return true;
    m_error = m_file.errorString();
    return false;
}

QByteArray LogsCsvFile::line(const QStringList &values)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0)
            bytes += ',';
        bytes += '"';
        QByteArray value = values.at(i).toUtf8();
        bytes += value.replace('"', "\"\"");
        bytes += '"';
    }
    bytes += '\n';
    return bytes;
}

bool LogsCsvFile::writeLine(const QStringList &values)
{
    if (m_failed || !m_file.isOpen())
        return false;
    const QByteArray bytes = line(values);
    if (m_file.write(bytes) != bytes.size())
        fail();
    return !m_failed;
}

bool LogsCsvFile::commit()
{
    if (!m_file.isOpen())
        return false;
    if (!m_failed && !m_file.flush())
        fail();
    if (m_failed) {
        cancel();
        return false;
    }
    if (m_file.commit())
        return true;
    m_failed = true;
    m_error = m_file.errorString();
    return false;
}

void LogsCsvFile::fail()
{
    m_failed = true;
    if (m_error.isEmpty())
        m_error = m_file.errorString();
}

void LogsCsvFile::cancel()
{
    if (!m_file.isOpen())
        return;
    m_file.cancelWriting();
    m_file.commit(); // only closes: the writing was cancelled
}

QString LogsCsvFile::errorString() const
{
    return m_error;
}
