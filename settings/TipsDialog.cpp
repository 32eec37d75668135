/*
 * The dialog's sequence only logs its call and reports Rejected.
 */
#include "TipsDialog.h"

#include <QDebug>

TipsDialog::TipsDialog(QWidget *parent) : QDialog(parent) {}

int TipsDialog::runFirstTimeSequence()
{
    qDebug() << "TipsDialog::runFirstTimeSequence";
    return QDialog::Rejected;
}
