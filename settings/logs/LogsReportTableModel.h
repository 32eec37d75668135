#pragma once

#include <QAbstractTableModel>
#include <QStringList>

#include <memory>

class DevicesLogCache;

// The log table's model: ten read-only columns whose rows come window by window from its
// own cache; a header click becomes the cache's ORDER text. One model per filter state.
class LogsReportTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    LogsReportTableModel(const QStringList &headers, const QString &where,
                         QObject *parent = nullptr);
    // The same, starting out in the given order (an ORDER text; empty for the service's).
    LogsReportTableModel(const QStringList &headers, const QString &where, const QString &order,
                         QObject *parent = nullptr);
    ~LogsReportTableModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // All log records, whatever this model's WHERE text.
    int totalLogCount() const;

    const QString &whereText() const;
    const QString &orderText() const;

    // The database columns a column sorts by; empty for a column that does not sort.
    static QString orderExpression(int column);
    // The ORDER text of a column and direction; empty for a column that does not sort.
    static QString orderText(int column, Qt::SortOrder order);

public slots:
    void deleteAllLogs();

private:
    QStringList m_headers;
    std::unique_ptr<DevicesLogCache> m_cache;
};
