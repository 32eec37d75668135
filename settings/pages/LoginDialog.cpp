/*
 * Shows the start-up password prompt and checks the typed text against the password store. A wrong
 * entry keeps the dialog open with a warning; the hint appears on request. After every change to
 * the shown text, the window is refitted to its contents.
 */
#include "LoginDialog.h"
#include "ui_LoginDialog.h"

#include "PasswordStore.h"
#include "TextFit.h"

#include <QEvent>

LoginDialog::LoginDialog(QWidget *parent) : QDialog(parent), ui(new Ui::LoginDialog)
{
    ui->setupUi(this);
    // The title bar keeps only the close button.
    setWindowFlags(Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    ui->hintLabel->hide();
    ui->incorrectPassLabel->hide();
    connect(ui->okPushButton, &QPushButton::clicked, this, &LoginDialog::computeHash);
    connect(ui->showHintLabel, &QLabel::linkActivated, this, &LoginDialog::showHint);
    fitContents();
}

void LoginDialog::fitContents()
{
    // 320 x 160 is the least; longer translations and larger fonts make it grow.
    TextFit::fitWindowToContents(this);
}

LoginDialog::~LoginDialog()
{
    delete ui;
}

void LoginDialog::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        fitContents();
    }
}

void LoginDialog::showHint()
{
    // A blank stored hint is replaced by a notice, so the label is never shown empty.
    QString text = PasswordStore::instance().hint();
    if (text.isEmpty())
        text = tr("No hint defined!");
    ui->hintLabel->setText(text);
    ui->hintLabel->show();
    fitContents();
}

void LoginDialog::computeHash()
{
    const QString typed = ui->passwordLineEdit->text();
    if (PasswordStore::instance().checkPassword(typed)) {
        accept();
        return;
    }
    // The warning stays shown after the first failure, and the window grows to fit it.
    ui->incorrectPassLabel->show();
    fitContents();
    // The typed text is selected so that the next attempt replaces it.
    ui->passwordLineEdit->selectAll();
    ui->passwordLineEdit->setFocus(Qt::OtherFocusReason);
}
