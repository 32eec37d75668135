/*
 * Shows the contact form on its own and hands the sending to a SupportMail that the widget owns.
 * Send passes the form's widgets to SupportMail::sendFrom. When an SMTP sending ends, finished
 * reaches showMailResult, which re-enables the button and shows the verdict under the form.
 */
#include "ContactSupportForm.h"
#include "ui_ContactSupportForm.h"

#include "SupportMail.h"

#include <QEvent>

ContactSupportForm::ContactSupportForm(QWidget *parent)
    : QWidget(parent), ui(new Ui::ContactSupportForm), m_mail(new SupportMail(this))
{
    ui->setupUi(this);
    // The status label stays hidden until the first verdict.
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
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
}

void ContactSupportForm::sendEmail()
{
    // The default subject is used only when the typed subject is blank and the mail goes out over
    // SMTP.
    m_mail->sendFrom(SupportMail::formOf(ui), tr("ORV Velmo Support"));
}

void ContactSupportForm::showMailResult(bool sent)
{
    SupportMail::showVerdict(SupportMail::formOf(ui), sent,
                             sent ? tr("E-mail sent successfully! Our Support Department will "
                                       "contact you in the shortest time possible.")
                                  : tr("There was an error while trying to send the e-mail. "
                                       "Please check your e-mail settings."));
}
