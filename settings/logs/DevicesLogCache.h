#pragma once

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

struct LogRecord;

// The application's view of the service's activity log: the number of records under the
// current filter, and one window of at most 35 display rows, fetched with one request when
// a row outside it is asked for. The WHERE and ORDER texts are the service's to read; the
// cache only carries them. No widgets, signals or threads: the GUI thread's alone.
//
// An export reads through a cache of its own opened with openExport: the service keeps the
// list of the records that matched at that moment, in their order, so the export holds
// exactly those, once each, whatever is added while it runs (less any that a prune removes
// meanwhile: their positions come back empty).
class DevicesLogCache
{
    Q_DECLARE_TR_FUNCTIONS(DevicesLogCache)

public:
    static constexpr int WindowCapacity = 35;
    // An export's window: the records of one request.
    static constexpr int ExportWindowCapacity = 500;
    static constexpr int ColumnCount = 10;

    DevicesLogCache();
    ~DevicesLogCache();
    DevicesLogCache(const DevicesLogCache &) = delete;
    DevicesLogCache &operator=(const DevicesLogCache &) = delete;

    // Why an export request failed.
    enum class ExportFailure
    {
        None,
        NoAnswer, // the service did not answer (not running, not in time, or with nothing)
        Refused   // it answered with an error, or with nothing the cache can read
    };

    // Asks the service to keep the records under the texts as they are now; from then on
    // count() is their number (the export's positions). False, leaving the cache empty,
    // when the service does not.
    bool openExport(const QString &where, const QString &order);
    // Lets the service drop what it kept for the export; the cache is empty again.
    void closeExport();
    bool isExport() const { return m_exportId >= 0; }
    // The export's window from position first on, up to ExportWindowCapacity positions:
    // its rows (windowSize() of them, from windowRow(0)) are the records of those positions
    // still in the log. positions becomes the number of positions it covers. False when the
    // service did not give them.
    bool fetchExportWindow(int first, int *positions);
    const QStringList &windowRow(int i) const { return m_rows.at(i); }
    // Why the last export request failed, and the service's reply then.
    ExportFailure exportFailure() const { return m_exportFailure; }
    const QString &exportReply() const { return m_exportReply; }

    int count() const { return m_count; }
    const QString &where() const { return m_where; }
    const QString &order() const { return m_order; }
    int windowStart() const { return m_windowStart; }
    int windowSize() const { return m_windowSize; }

    // Each stores its texts, recounts and empties the window; the result is the new count.
    int setWhere(const QString &where);
    int setOrder(const QString &order);
    // The ORDER text is kept as it was when the given one is empty.
    int setFilter(const QString &where, const QString &order);

    // All records, whatever the WHERE text; changes nothing here.
    int totalCount() const;

    // The text of one cell, fetching its window when needed; invalid when there is none.
    QVariant cell(int row, int column);
    // The display row of a record, fetching its window when needed; null when it cannot be
    // had. Valid until the next fetch or recount.
    const QStringList *displayRow(int row);

    // One "GET:LOG:FILTER:" request for the window around the row; true when it stored at
    // least one row. A rejected reply leaves the window as it was. Not for an export.
    bool fetchWindow(int row);
    // One count request; 0 for no answer, an error or anything but a number.
    int queryCount(const QString &request) const;

    // The ten display texts of a record, in the log table's column order.
    static QStringList displayTexts(const LogRecord &record);
    // "Name (0781)", the name alone for id 0, "781" without a name, "0000" for neither.
    static QString formatNameAndId(const QString &name, quint32 id);
    static QString eventTypeName(int code);

private:
    int recount();
    bool holds(int row) const;
    void emptyWindow();
    // ["WHERE:" where ":"] ["ORDER:" order], as a window or an export asks them.
    QString filterTexts() const;
    // Stores the records of a reply, up to the rows' room; their number.
    int storeRows(const QString &reply);
    // An export request's reply; empty, with the failure noted, when it is no answer.
    QString askForExport(const QString &request);

    int m_count = 0;
    int m_windowStart = 0;
    int m_windowSize = 0;
    QList<QStringList> m_rows;
    QString m_where;
    QString m_order;
    qint64 m_exportId = -1;
    ExportFailure m_exportFailure = ExportFailure::None;
    QString m_exportReply;
};
