/*
 * Runs the "Select Right" dialog for one device. initialize enables the read-only choice by device
 * type, puts the vendor into the description and checks the button of the device's current right.
 * The OK button's saveRight ends the modal run with the chosen right, or with NoChange when it
 * equals the current one. Escape and closing the window end it with NoChange, and every other key
 * is swallowed.
 */
#include "RightsWizardDialog.h"
#include "ui_RightsWizardDialog.h"

#include "OrvTypes.h"
#include "UsbDevice.h"

#include <QCloseEvent>
#include <QDebug>
#include <QKeyEvent>

namespace {

// Device types whose media can be mounted read-only.
bool offersReadOnly(int type)
{
    switch (type) {
    case odUsbStorage:
    case odFirewire:
    case odInternalCd:
    case odInternalFloppy:
    case odCardReaderMtd:
    case odCardReaderScsi:
        return true;
    default:
        return false;
    }
}

} // namespace

RightsWizardDialog::RightsWizardDialog(UsbDevice *device, QWidget *parent)
    : QDialog(parent), ui(new Ui::RightsWizardDialog)
{
    ui->setupUi(this);
    initialize(device);
}

RightsWizardDialog::~RightsWizardDialog()
{
    delete ui;
}

void RightsWizardDialog::initialize(UsbDevice *device)
{
    // The button is only disabled: a device whose current right is read-only still gets it checked
    // below.
    ui->readOnlyRadioButton->setEnabled(offersReadOnly(device->type()));

    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    // The vendor only: the product name would make the line too long.
    QString text = ui->deviceDescriptionLabel->text();
    text.replace(QLatin1String("%1"),
                 UsbDevice::formatNameAndId(device->vendorName(), device->vendorId()));
    ui->deviceDescriptionLabel->setText(text);

    m_deviceRight = device->right();
    qDebug() << "RightsWizardDialog::initialize: device has right: " << m_deviceRight;

    switch (m_deviceRight) {
    case orReadOnly:
        ui->readOnlyRadioButton->setChecked(true);
        break;
    case orAllow:
        ui->allowRadioButton->setChecked(true);
        break;
    case orDeny:
        ui->denyRadioButton->setChecked(true);
        break;
    default:
        break;
    }

    connect(ui->okPushButton, &QPushButton::clicked, this, &RightsWizardDialog::saveRight);
}

void RightsWizardDialog::saveRight()
{
    // Deny is the result when no button is checked, as for a device whose right matched none of
    // the cases in initialize and that the user left unchosen.
    int right = orDeny;
    if (ui->denyRadioButton->isChecked())
        right = orDeny;
    else if (ui->allowRadioButton->isChecked())
        right = orAllow;
    else if (ui->readOnlyRadioButton->isChecked())
        right = orReadOnly;

    if (right == m_deviceRight) {
        qDebug() << "Nothing to save!";
        done(NoChange);
        return;
    }
    qDebug() << "Save right: " << right;
    done(right);
}

void RightsWizardDialog::keyPressEvent(QKeyEvent *event)
{
    // Escape means "no change"; the base class would reject with 0, which is Deny Access.
    // No other key may act on the dialog: Return and Enter must not save.
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        done(NoChange);
        return;
    }
    // The event is accepted without calling the base class, so Return and Enter never press the
    // default button.
    event->accept();
}

void RightsWizardDialog::closeEvent(QCloseEvent *event)
{
    qDebug() << "RightsWizardDialog::closeEvent";
    // The close itself is ignored; done(NoChange) hides the dialog and ends the run, instead of
    // the base class's reject with 0.
    event->ignore();
    done(NoChange);
}
