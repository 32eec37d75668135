/*
 * The help page; on each show it emits its translated title through widgetShown.
 */
#include "HelpPage.h"

#include <QEvent>

HelpPage::HelpPage(QWidget *parent) : QWidget(parent) {}

void HelpPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    emit widgetShown(tr("Help"));
}

void HelpPage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
}
