/*
 * Supplies the log table's rows and columns from a DevicesLogCache that each model owns. The cache
 * is given the WHERE text and an optional ORDER text when the model is made. Row count and cells
 * are read from the cache on each call, and the header titles are the ones passed in. A sort turns
 * the column into its database ORDER text, puts the direction after each column of the list, and
 * sets it on the cache inside a layout change so that views read the rows again.
 */
#include "LogsReportTableModel.h"

#include "DevicesLogCache.h"
#include "OrvConstants.h"
#include "ServiceClient.h"

#include <QDebug>
#include <QMessageBox>

namespace {

// The separator of the multi-column lists in orderExpression; withInnerDirections splits on it.
const QString ListSeparator = QStringLiteral(", ");

QString directionWord(Qt::SortOrder order)
{
    // Any order other than descending gives ASC.
    return order == Qt::DescendingOrder ? QStringLiteral("DESC") : QStringLiteral("ASC");
}

// Every ", " of the list becomes " DIR, "; the caller appends the last " DIR".
QString withInnerDirections(const QString &list, const QString &word)
{
    QString text = list;
    // Example: "dl.vendor_name, dl.vendor_id" with DESC becomes "dl.vendor_name DESC,
    // dl.vendor_id", and orderText then appends the final " DESC". A one-column list comes back
    // unchanged.
    return text.replace(ListSeparator, QLatin1Char(' ') + word + ListSeparator);
}

} // namespace

LogsReportTableModel::LogsReportTableModel(const QStringList &headers, const QString &where,
                                           QObject *parent)
    : LogsReportTableModel(headers, where, QString(), parent)
{
}

LogsReportTableModel::LogsReportTableModel(const QStringList &headers, const QString &where,
                                           const QString &order, QObject *parent)
    : QAbstractTableModel(parent), m_headers(headers), m_cache(new DevicesLogCache)
{
    // The filter stays the same for the model's whole life; only the order changes later, through
    // sort.
    m_cache->setFilter(where, order);
}

LogsReportTableModel::~LogsReportTableModel() = default;

int LogsReportTableModel::rowCount(const QModelIndex &) const
{
    return m_cache->count();
}

int LogsReportTableModel::columnCount(const QModelIndex &) const
{
    return int(m_headers.size());
}

QVariant LogsReportTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return QVariant();
    // Display and tooltip roles return the same cell value, so the tooltip repeats the cell's
    // text.
    return m_cache->cell(index.row(), index.column());
}

QVariant LogsReportTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Gives only horizontal display titles; vertical sections and other roles get nothing.
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return QVariant();
    if (section < 0 || section >= m_headers.size())
        return QVariant();
    return m_headers.at(section);
}

QString LogsReportTableModel::orderExpression(int column)
{
    switch (column) {
    case 0:
        return QStringLiteral("dl.event_time");
    case 1:
        return QStringLiteral("d.description, dl.product_name, dl.vendor_name");
    case 2:
        return QStringLiteral("d.user_description");
    case 3:
        return QStringLiteral("dl.vendor_name, dl.vendor_id");
    case 4:
        return QStringLiteral("dl.product_name, dl.product_id");
    case 5:
        return QStringLiteral("dl.serial_number");
    case 6:
        return QStringLiteral("dl.user_name");
    case 7:
        return QStringLiteral("dl.event_type");
    case 8:
    case 9: // the file type sorts with the file name
        return QStringLiteral("dl.file_name");
    default:
        return QString();
    }
}

QString LogsReportTableModel::orderText(int column, Qt::SortOrder order)
{
    const QString list = orderExpression(column);
    if (list.isEmpty())
        return QString();
    const QString word = directionWord(order);
    return withInnerDirections(list, word) + QLatin1Char(' ') + word;
}

void LogsReportTableModel::sort(int column, Qt::SortOrder order)
{
    qDebug() << "Sort by column: " << column;
    // Builds the same text that orderText builds, kept here in steps so that each step can be
    // logged.
    const QString list = orderExpression(column);
    if (list.isEmpty())
        return;
    const QString word = directionWord(order);
    const QString replaced = withInnerDirections(list, word);
    const QString text = replaced + QLatin1Char(' ') + word;
    qDebug() << "Before replace: " << list;
    qDebug() << "After replace: " << replaced;
    qDebug() << "Sort by: " << text;

    // Announced first, so that no view reads rows of the old order in between.
    emit layoutAboutToBeChanged();
    // Set between the two layout signals, so after layoutChanged the views read rows from the
    // cache in the new order.
    m_cache->setOrder(text);
    // The count is asked again; indexes past its end have gone.
    const QModelIndexList persistent = persistentIndexList();
    // Persistent indexes that still fall within the count keep their row numbers; those past it
    // become invalid.
    for (const QModelIndex &index : persistent)
        if (index.row() >= m_cache->count())
            changePersistentIndex(index, QModelIndex());
    emit layoutChanged();
}

int LogsReportTableModel::totalLogCount() const
{
    return m_cache->totalCount();
}

const QString &LogsReportTableModel::whereText() const
{
    return m_cache->where();
}

const QString &LogsReportTableModel::orderText() const
{
    return m_cache->order();
}

void LogsReportTableModel::deleteAllLogs()
{
    // No is the default button, so pressing Enter alone does not clear the log.
    const QMessageBox::StandardButton answer = QMessageBox::question(
        nullptr, tr("Confirm clear log"), tr("Are you sure you want to clear the log?"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes) {
        qDebug() << "Do not clear the log!";
        return;
    }
    qDebug() << "Clear the log!";
    const QString reply = ServiceClient(L"service").sendRequest(QStringLiteral("GET:CLEARLOG"));
    if (reply.isEmpty() || reply.contains(REPLY_ERROR))
        return;
    QMessageBox::information(nullptr, tr("Status"), tr("The Log File was successfully cleared."),
                             QMessageBox::Ok);
    emit dataChanged(QModelIndex(), QModelIndex());
}
