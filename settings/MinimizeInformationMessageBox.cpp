/*
 * A designer-built dialog that retranslates its texts on a language change.
 */
#include "MinimizeInformationMessageBox.h"
#include "ui_MinimizeInformationMessageBox.h"

#include <QEvent>

MinimizeInformationMessageBox::MinimizeInformationMessageBox(QWidget *parent)
    : QDialog(parent), ui(new Ui::MinimizeInformationMessageBox)
{
    ui->setupUi(this);
    // Replaces all window flags, so the title bar offers only a close button.
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
}

MinimizeInformationMessageBox::~MinimizeInformationMessageBox()
{
    delete ui;
}

void MinimizeInformationMessageBox::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
}
