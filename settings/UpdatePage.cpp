/*
 * Emits its translated title through widgetShown on each show. Change events go to QWidget.
 */
#include "UpdatePage.h"

#include <QEvent>

UpdatePage::UpdatePage(QWidget *parent) : QWidget(parent) {}

void UpdatePage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    emit widgetShown(tr("Update"));
}

void UpdatePage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
}
