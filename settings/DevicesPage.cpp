/*
 * Refreshing the device list logs a line and rebuilds the table through populateTable; the page
 * also emits its translated title each time it is shown.
 */
#include "DevicesPage.h"

#include <QDebug>
#include <QEvent>

DevicesPage::DevicesPage(QWidget *parent) : QWidget(parent) {}

void DevicesPage::populateTable() {}

void DevicesPage::refreshDevicesList()
{
    qDebug() << "Refresh device list";
    populateTable();
}

void DevicesPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    emit widgetShown(tr("Edit Device Rights"));
}

void DevicesPage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
}
