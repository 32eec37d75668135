/*
 * The activity-log page. totalLogCount asks the service on each call and turns an empty or error
 * reply into 0.
 */
#include "LogsReportPage.h"

#include "OrvConstants.h"
#include "ServiceClient.h"

#include <QEvent>

LogsReportPage::LogsReportPage(QWidget *parent) : QWidget(parent) {}

int LogsReportPage::totalLogCount() const
{
    const QString reply = ServiceClient(L"service").sendRequest(QStringLiteral("GET:LOG:COUNT:*"));
    if (reply.isEmpty() || reply.contains(REPLY_ERROR))
        return 0;
    // A reply that is not a number also gives 0.
    return reply.toInt();
}

void LogsReportPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    emit widgetShown(tr("Raw Logging"));
}

void LogsReportPage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
}
