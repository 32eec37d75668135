/*
 * Sets up the welcome form, reports its title through widgetShown on each show, and retranslates
 * the form when the language changes.
 */
#include "WelcomePage.h"
#include "ui_WelcomePage.h"

#include <QEvent>

WelcomePage::WelcomePage(QWidget *parent) : QWidget(parent), ui(new Ui::WelcomePage)
{
    ui->setupUi(this);
}

WelcomePage::~WelcomePage()
{
    delete ui;
}

void WelcomePage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    emit widgetShown(tr("Welcome"));
}

void WelcomePage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
}
