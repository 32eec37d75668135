#pragma once

#include <QWidget>

// The activity log page.
class LogsReportPage : public QWidget
{
    Q_OBJECT

public:
    explicit LogsReportPage(QWidget *parent = nullptr);

    // All activity-log records, asked of the service on every call; 0 when it fails.
    int totalLogCount() const;

signals:
    void widgetShown(QString locationString);

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
};
