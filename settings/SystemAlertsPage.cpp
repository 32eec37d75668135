/*
 * A page with no content of its own that sends its title, "E-mail Alerts", to the location label
 * each time it is shown.
 */
#include "SystemAlertsPage.h"

#include <QEvent>

SystemAlertsPage::SystemAlertsPage(QWidget *parent) : QWidget(parent) {}

void SystemAlertsPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    emit widgetShown(tr("E-mail Alerts"));
}

void SystemAlertsPage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
}
