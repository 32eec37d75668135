#pragma once

#include <QDialog>

namespace Ui {
class LoginDialog;
}

// Asks for the application password at start-up. Accepted once the typed password matches
// the stored digest; closing the window or pressing Escape rejects it.
class LoginDialog : public QDialog
{
    Q_OBJECT

public:
    explicit LoginDialog(QWidget *parent = nullptr);
    ~LoginDialog() override;

protected:
    void changeEvent(QEvent *event) override;

private slots:
    void showHint();
    void computeHash();

private:
    void fitContents();

    Ui::LoginDialog *ui;
};
