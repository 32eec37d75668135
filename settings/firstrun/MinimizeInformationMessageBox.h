#pragma once

#include <QDialog>

namespace Ui {
class MinimizeInformationMessageBox;
}

// The last notice of the first run: the application lives on in the system tray.
class MinimizeInformationMessageBox : public QDialog
{
    Q_OBJECT

public:
    explicit MinimizeInformationMessageBox(QWidget *parent = nullptr);
    ~MinimizeInformationMessageBox() override;

protected:
    void changeEvent(QEvent *event) override;

private:
    Ui::MinimizeInformationMessageBox *ui;
};
