#pragma once

#include <QDialog>

class UsbDevice;

namespace Ui {
class RightsWizardDialog;
}

// "Select Right": the user picks the right of one device. The result of the modal run is
// the chosen right (0, 1 or 10), or -1 when there is nothing to change.
class RightsWizardDialog : public QDialog
{
    Q_OBJECT

public:
    // Result of the modal run when nothing is to change.
    static const int NoChange = -1;

    RightsWizardDialog(UsbDevice *device, QWidget *parent = nullptr);
    ~RightsWizardDialog() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private slots:
    void saveRight();

private:
    void initialize(UsbDevice *device);

    Ui::RightsWizardDialog *ui;
    int m_deviceRight = 0;
};
