#include "MinimizeInformationMessageBox.h"
#include "ui_MinimizeInformationMessageBox.h"

#include "TextFit.h"

#include <QEvent>

MinimizeInformationMessageBox::MinimizeInformationMessageBox(QWidget *parent)
    : QDialog(parent), ui(new Ui::MinimizeInformationMessageBox)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    // The form's size is the least; a longer notice or a larger font makes it grow.
    TextFit::fitWindowToContents(this);
}

MinimizeInformationMessageBox::~MinimizeInformationMessageBox()
{
    delete ui;
}

void MinimizeInformationMessageBox::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        TextFit::fitWindowToContents(this);
    }
}
