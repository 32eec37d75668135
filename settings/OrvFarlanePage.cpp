/*
 * The networked-edition page, which only emits its translated title through widgetShown on each
 * show.
 */
#include "OrvFarlanePage.h"

#include <QEvent>

OrvFarlanePage::OrvFarlanePage(QWidget *parent) : QWidget(parent) {}

void OrvFarlanePage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    emit widgetShown(tr("Orvane Farlane"));
}

void OrvFarlanePage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
}
