#pragma once

#include <QDateTime>
#include <QWidget>

class LogsReportTableModel;
class QButtonGroup;

namespace Ui {
class LogsReportPage;
}

// The activity log page: the log table by time range and sort order, the CSV export, the
// clearing of the log and the service's pruning settings.
class LogsReportPage : public QWidget
{
    Q_OBJECT

public:
    explicit LogsReportPage(QWidget *parent = nullptr);
    ~LogsReportPage() override;

    // All activity-log records, asked of the service on every call; 0 when it fails or the
    // table has no model.
    int totalLogCount() const;

    // The moment a time range starts, "yyyy-MM-dd HH:mm:ss" before now by 1 day (id 1),
    // 3 days (2), 7 days (3) or a calendar month (4); empty for any other id.
    static QString timeFilter(int id, const QDateTime &now);
    // The WHERE text of a time range; empty for all records.
    static QString whereForTimeRange(int id, const QDateTime &now);

    // The stored pruning limit (megabytes by size, days by days) for the shown value and
    // unit; 64-bit, so callers see an overflow instead of a wrapped value.
    static quint64 pruneValueInMegabytes(quint64 value, int unit);
    static quint64 pruneValueInDays(quint64 value, int unit);
    // The value to show in a unit for a stored limit.
    static quint64 pruneValueForUnit(int kind, int unit, quint64 value);

signals:
    void widgetShown(QString locationString);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

    // The save-file dialog of the export; empty when cancelled.
    virtual QString exportFileName();

private slots:
    void deleteAllLogs();
    void pruneTypeComboBoxIndexChanged(int index);
    void saveLogSettings();
    void radioButtonChanged(int id);
    void exportLogsAsCSV();
    void rememberSortOrder(int column, Qt::SortOrder order);

private:
    void initialize();
    void createModel(const QString &where);
    LogsReportTableModel *currentModel() const;
    void fillPruneUnits();
    void loadLogSettings();
    // Runs the export into an opened file; false when a window failed to arrive or a row to
    // be written, with why set to what to tell the user.
    bool writeExport(class LogsCsvFile *file, QString *why);
    // What to tell the user of a failed export request.
    static QString exportFailureText(const class DevicesLogCache &cache);
    static QString fileFailureText(const class LogsCsvFile &file);

    Ui::LogsReportPage *ui;
    int m_pruneType = 0;
    QButtonGroup *m_radioGroup = nullptr;
    // The ORDER text of the header's last sort, which every new model starts in.
    QString m_sortOrder;
    bool m_exporting = false;
    // Whether the header state was read at the last show: one that was not is not stored
    // over the user's at the hide.
    bool m_headerRead = false;
    // The pruning controls as a failed read left them, so that Save stores them only once
    // the user has changed them; empty after a read that succeeded.
    QList<int> m_unreadPruneControls;
    QList<int> pruneControls() const;
};
