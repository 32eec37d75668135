#include "TipsDialog.h"

TipsDialog::TipsDialog(QWidget *parent) : QDialog(parent) {}

int TipsDialog::runFirstTimeSequence()
{
    return QDialog::Rejected;
}
