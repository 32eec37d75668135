/*
 * Draws nothing itself; each time the page becomes visible it emits its translated title through
 * widgetShown.
 */
#include "AboutPage.h"

#include <QEvent>

AboutPage::AboutPage(QWidget *parent) : QWidget(parent) {}

void AboutPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    emit widgetShown(tr("About"));
}

void AboutPage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
}
