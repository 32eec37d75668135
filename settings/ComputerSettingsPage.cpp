/*
 * Emits the page title on each show. LanguageNameSource only marks "English" for the translation
 * tools; translations are looked up elsewhere under this class's context.
 */
#include "ComputerSettingsPage.h"

#include <QEvent>

const char *const ComputerSettingsPage::LanguageNameSource = QT_TR_NOOP("English");

ComputerSettingsPage::ComputerSettingsPage(QWidget *parent) : QWidget(parent) {}

void ComputerSettingsPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    emit widgetShown(tr("General Settings"));
}

void ComputerSettingsPage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
}
