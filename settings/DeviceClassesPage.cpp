/*
 * The device-type page. blockedPortsCount raises the stored count to 1 whenever it is lower, so it
 * never returns 0. The page emits its title when shown.
 */
#include "DeviceClassesPage.h"

#include <QEvent>

DeviceClassesPage::DeviceClassesPage(QWidget *parent) : QWidget(parent) {}

void DeviceClassesPage::loadRights() {}

int DeviceClassesPage::blockedPortsCount()
{
    if (m_blockedPortsCount < 1)
        m_blockedPortsCount = 1;
    return m_blockedPortsCount;
}

void DeviceClassesPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    emit widgetShown(tr("Edit Device Type Rights"));
}

void DeviceClassesPage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
}
