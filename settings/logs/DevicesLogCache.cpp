/*
 * Keeps the count of matching log records and one window of their display rows, fetched from the
 * service by text requests. displayRow and cell check holds and call fetchWindow when the asked
 * row lies outside the window. storeRows fills m_rows from the reply through LogRecord::fromLine
 * and displayTexts. openExport switches the cache to export mode and enlarges m_rows to 500 rows.
 * fetchExportWindow then fills those rows, and closeExport, which every recount calls, brings the
 * cache back to 35.
 */
#include "DevicesLogCache.h"

#include "LogRecord.h"
#include "OrvConstants.h"
#include "ServiceClient.h"
#include "UsbDevice.h"

#include <QDebug>

#include <algorithm>

namespace {

// A fetch reaches this many rows back from the row that caused it, and the rest forward, so
// reading from top to bottom fetches each record about once.
const int RowsBefore = 4;

// Each call makes its own ServiceClient and returns its reply text.
QString sendToService(const QString &request)
{
    return ServiceClient(L"service").sendRequest(request);
}

} // namespace

// m_rows starts with WindowCapacity empty rows, so storeRows has room before the first fetch.
DevicesLogCache::DevicesLogCache() : m_rows(WindowCapacity) {}

DevicesLogCache::~DevicesLogCache()
{
    // Lets the service release an open export; with none open it does nothing.
    closeExport();
}

QString DevicesLogCache::filterTexts() const
{
    // For example, where "a=1" and order "b" give "WHERE:a=1:ORDER:b", an empty where gives
    // "ORDER:b", and both empty give an empty text.
    QString texts;
    if (!m_where.isEmpty())
        texts += QStringLiteral("WHERE:") + m_where + QLatin1Char(':');
    if (!m_order.isEmpty())
        texts += QStringLiteral("ORDER:") + m_order;
    return texts;
}

void DevicesLogCache::emptyWindow()
{
    // The rows keep their old texts, but with size 0 holds is false for every row.
    m_windowStart = 0;
    m_windowSize = 0;
}

QString DevicesLogCache::askForExport(const QString &request)
{
    qDebug() << "Send SQL Command to service: " << request;
    ServiceOutcome outcome = ServiceOutcome::Answered;
    m_exportReply = ServiceClient(L"service").sendRequest(request, &outcome);
    // Every export request has a reply: nothing at all is no answer either.
    if (!isAnswered(outcome) || m_exportReply.isEmpty()) {
        // The reply is cleared so that exportReply shows nothing when there was no answer.
        m_exportFailure = ExportFailure::NoAnswer;
        m_exportReply.clear();
    } else {
        m_exportFailure = ExportFailure::None;
    }
    return m_exportReply;
}

bool DevicesLogCache::openExport(const QString &where, const QString &order)
{
    // An earlier export is released first, so only one is open at a time.
    closeExport();
    m_where = where;
    m_order = order;
    // "<export id>:<number of records>"
    const QString reply = askForExport(QStringLiteral("GET:LOG:EXPORT:OPEN:") + filterTexts());
    // For "17:230", colon is 2, id is 17 and count is 230; a reply without a colon is rejected
    // below whatever left and mid give.
    const int colon = int(reply.indexOf(QLatin1Char(':')));
    bool idOk = false;
    bool countOk = false;
    const qint64 id = reply.left(colon).toLongLong(&idOk, 10);
    const int count = reply.mid(colon + 1).toInt(&countOk, 10);
    emptyWindow();
    if (colon < 0 || !idOk || !countOk || id < 0 || count < 0) {
        // A NoAnswer from askForExport is kept; only an answer that cannot be read becomes
        // Refused.
        if (m_exportFailure == ExportFailure::None)
            m_exportFailure = ExportFailure::Refused;
        m_count = 0;
        return false;
    }
    m_exportId = id;
    m_count = count;
    // Room for a whole export window; closeExport shrinks it back to WindowCapacity.
    m_rows.resize(ExportWindowCapacity);
    return true;
}

void DevicesLogCache::closeExport()
{
    if (m_exportId < 0)
        return;
    sendToService(QStringLiteral("GET:LOG:EXPORT:CLOSE:") + QString::number(m_exportId));
    m_exportId = -1;
    m_count = 0;
    emptyWindow();
    m_rows.resize(WindowCapacity);
}

bool DevicesLogCache::fetchExportWindow(int first, int *positions)
{
    *positions = 0;
    emptyWindow();
    // A position outside the export counts as refused, and positions stays 0.
    if (!isExport() || first < 0 || first >= m_count) {
        m_exportFailure = ExportFailure::Refused;
        return false;
    }
    // For example, m_count 1200 and first 1000 ask for 200 positions, not 500.
    const int number = std::min(ExportWindowCapacity, m_count - first);
    const QString reply = askForExport(
        QStringLiteral("GET:LOG:EXPORT:") + QString::number(m_exportId) + QLatin1Char(':') +
        QString::number(first) + QLatin1Char(':') + QString::number(number));
    // The failure, NoAnswer, was already noted by askForExport.
    if (m_exportFailure != ExportFailure::None)
        return false;
    if (reply.startsWith(REPLY_ERROR)) {
        m_exportFailure = ExportFailure::Refused;
        return false;
    }
    // "EMPTY": every record of these positions was pruned since the export began.
    m_windowStart = first;
    // Pruned records leave fewer rows than positions, but positions still reports all of them, so
    // the caller moves on by the whole span.
    m_windowSize = reply == QLatin1String("EMPTY") ? 0 : storeRows(reply);
    *positions = number;
    return true;
}

int DevicesLogCache::setWhere(const QString &where)
{
    m_where = where;
    return recount();
}

int DevicesLogCache::setOrder(const QString &order)
{
    m_order = order;
    return recount();
}

int DevicesLogCache::setFilter(const QString &where, const QString &order)
{
    m_where = where;
    // Setting only a WHERE text this way keeps the sort the view already has.
    if (!order.isEmpty())
        m_order = order;
    return recount();
}

int DevicesLogCache::recount()
{
    // A recount ends export mode and restores the normal window size.
    closeExport();
    const QString request = m_where.isEmpty() ? QStringLiteral("GET:LOG:COUNT:*")
                                              : QStringLiteral("GET:LOG:COUNT:WHERE:") + m_where;
    m_count = queryCount(request);
    emptyWindow();
    return m_count;
}

int DevicesLogCache::totalCount() const
{
    // Asks the same count without WHERE, and m_count is left untouched.
    return queryCount(QStringLiteral("GET:LOG:COUNT:*"));
}

int DevicesLogCache::queryCount(const QString &request) const
{
    const QString reply = sendToService(request);
    // Any reply that contains the error marker anywhere, not only at its start, counts as 0.
    if (reply.isEmpty() || reply.contains(REPLY_ERROR))
        return 0;
    bool ok = false;
    const int number = reply.toInt(&ok, 10);
    return ok ? number : 0;
}

bool DevicesLogCache::holds(int row) const
{
    // With size 0 no row is held, so a fresh or emptied window always triggers a fetch.
    return row >= m_windowStart && row - m_windowStart < m_windowSize;
}

bool DevicesLogCache::fetchWindow(int row)
{
    if (isExport())
        return false;
    qint64 start = 0;
    qint64 end = m_count;
    // With 35 rows and RowsBefore 4, row 50 of 100 gives rows 46 to 80. Row 98 gives start 94 and
    // end 129, which exceeds 100, so the window shifts back to rows 65 to 99. A count of 20 gives
    // all of rows 0 to 19.
    if (m_count > WindowCapacity) {
        // A log that fits in one window is fetched whole, whichever row is asked for.
        start = qint64(row) - RowsBefore;
        end = qint64(row) + (WindowCapacity - RowsBefore);
        if (m_count < end) {
            start -= end - m_count;
            end = m_count;
        }
        // Near the top the window is cut rather than moved: row 2 gives start -2, clamped to 0,
        // and end 33, so 33 rows are asked for.
        start = std::max<qint64>(start, 0);
        end = std::max<qint64>(end, 0);
    }
    // The arithmetic is done in qint64 so that row plus the capacity cannot overflow int.
    const qint64 number = end - start;

    const QString request = QStringLiteral("GET:LOG:FILTER:") + QString::number(start) +
                            QLatin1Char(':') + QString::number(number) + QLatin1Char(':') +
                            filterTexts();
    qDebug() << "Send SQL Command to service: " << request;

    const QString reply = sendToService(request);
    // Rejected replies return before the window changes, so the old rows stay as they were.
    if (reply.isEmpty() || reply.startsWith(REPLY_ERROR) || reply == QLatin1String("EMPTY"))
        return false;

    const int stored = storeRows(reply);
    m_windowStart = int(start);
    m_windowSize = stored;
    return stored > 0;
}

int DevicesLogCache::storeRows(const QString &reply)
{
    int stored = 0;
    LogRecord record;
    // Empty lines, such as the one after a trailing newline, and lines that fromLine rejects take
    // no row.
    for (const QStringView line : QStringView(reply).split(u'\n')) {
        // The room is 35 rows normally and 500 in an export; any further lines are dropped.
        if (stored == m_rows.size())
            break;
        if (line.isEmpty() || !LogRecord::fromLine(line, &record))
            continue;
        // One record serves every line: fromLine sets each field it reads, so nothing carries over
        // from the line before.
        m_rows[stored++] = displayTexts(record);
    }
    return stored;
}

const QStringList *DevicesLogCache::displayRow(int row)
{
    // Rows outside the count never cause a fetch.
    if (row < 0 || row >= m_count)
        return nullptr;
    if (!holds(row))
        fetchWindow(row);
    // The fetch failed or stored too few rows to reach this one.
    if (!holds(row))
        return nullptr;
    // The pointer goes into m_rows, whose texts the next storeRows overwrites.
    return &m_rows.at(row - m_windowStart);
}

QVariant DevicesLogCache::cell(int row, int column)
{
    const QStringList *texts = displayRow(row);
    if (!texts || column < 0 || column >= texts->size())
        return QVariant();
    return texts->at(column);
}

QStringList DevicesLogCache::displayTexts(const LogRecord &r)
{
    // The first non-empty choice wins: the description; else the vendor, with the product after it
    // when there is one ("Acme Stick"); else the fallback.
    QString description;
    if (!r.description.isEmpty())
        description = r.description;
    else if (!r.vendorName.isEmpty())
        description = r.productName.isEmpty() ? r.vendorName
                                              : r.vendorName + QLatin1Char(' ') + r.productName;
    else
        description = r.fallbackDescription;

    // Ten texts, as ColumnCount says; the file name is left blank for letKaldorDevice events.
    return QStringList{r.eventTime,
                       description,
                       r.userDescription,
                       formatNameAndId(r.vendorName, r.vendorId),
                       formatNameAndId(r.productName, r.productId),
                       r.serialNumber,
                       r.userName,
                       eventTypeName(r.eventType),
                       r.eventType == letKaldorDevice ? QString() : r.fileName,
                       r.fileType};
}

QString DevicesLogCache::formatNameAndId(const QString &name, quint32 id)
{
    // The same text as the Devices page's; the id's bits go through unchanged.
    return UsbDevice::formatNameAndId(name, static_cast<int>(id));
}

QString DevicesLogCache::eventTypeName(int code)
{
    // Unknown codes, including the 0 that an unreadable event type gives, show as "Disconnected".
    switch (code) {
    case letConnected:
        return tr("Connected");
    case letEnabled:
        return tr("Enabled");
    case letDisabled:
        return tr("Disabled");
    case letFileRead:
        return tr("File read");
    case letFileWrite:
        return tr("File write");
    case letFileReadWrite:
        return tr("File read-write");
    case letFileRename:
        return tr("File rename");
    case letFileDelete:
        return tr("File delete");
    case letKaldorDevice:
        return tr("Kaldor Device");
    case letDisconnected:
    default:
        return tr("Disconnected");
    }
}
