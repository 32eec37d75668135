/*
 * Sends a support mail from the form's sender, subject and body fields through an owned
 * SupportMail, then shows the verdict in a coloured status label. A click runs sendEmail, and
 * SupportMail's finished signal brings the result to showMailResult, which re-enables the button.
 */
#include "ContactSupportForm.h"
#include "ui_ContactSupportForm.h"

#include "SupportMail.h"

#include <QEvent>

ContactSupportForm::ContactSupportForm(QWidget *parent)
    : QWidget(parent), ui(new Ui::ContactSupportForm), m_mail(new SupportMail(this))
{
    ui->setupUi(this);
    // Hidden until the first verdict arrives.
    ui->statusEmailLabel->hide();
    connect(ui->sendEmailPushButton, &QPushButton::clicked, this, &ContactSupportForm::sendEmail);
    connect(m_mail, &SupportMail::finished, this, &ContactSupportForm::showMailResult);
}

ContactSupportForm::~ContactSupportForm()
{
    delete ui;
}

void ContactSupportForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    emit widgetShown(tr("Contact Support"));
}

void ContactSupportForm::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Reapplies the form's texts in the newly installed language.
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
}

void ContactSupportForm::sendEmail()
{
    // A click while a mail is still being sent does nothing.
    if (m_mail->isSending())
        return;
    const SupportMail::Road road =
        m_mail->send(ui->senderEmailLineEdit->text(), ui->subjectLineEdit->text(),
                     ui->contentPlainTextEdit->toPlainText(), tr("ORV Velmo Support"));
    // One mail at a time: the button comes back with the verdict.
    if (road == SupportMail::Smtp)
        ui->sendEmailPushButton->setEnabled(false);
}

void ContactSupportForm::showMailResult(bool sent)
{
    ui->sendEmailPushButton->setEnabled(true);
    // A fresh palette with only the text colour set: green when sent, red on failure.
    QPalette palette;
    if (sent) {
        palette.setColor(QPalette::WindowText, QColor(0, 128, 0));
        ui->statusEmailLabel->setText(tr("E-mail sent successfully! Our Support Department will "
                                         "contact you in the shortest time possible."));
    } else {
        palette.setColor(QPalette::WindowText, QColor(255, 0, 0));
        ui->statusEmailLabel->setText(tr("There was an error while trying to send the e-mail. "
                                         "Please check your e-mail settings."));
    }
    ui->statusEmailLabel->setPalette(palette);
    ui->statusEmailLabel->show();
}
