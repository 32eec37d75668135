/*
 * Sends one support mail from a contact form. send picks the road: when the notification setting
 * is missing or off, a mailto address goes to the desktop mail program at once; otherwise the
 * stored SMTP settings are packed into an SmtpJob and sent on the thread pool. A QFutureWatcher
 * reports the end, and smtpEnded restores the cursor and emits finished. sendFrom allows one
 * sending at a time, and the form's button comes back through showVerdict.
 */
#include "SupportMail.h"

#include "CSmtp.h"
#include "OrvConstants.h"
#include "ServiceSettings.h"
#include "StringUtil.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFutureWatcher>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtConcurrent>

namespace {

// The narrow form every text takes on its way to the SMTP client.
std::string narrow(const QString &text)
{
    // toCharArray allocates the buffer and freeArray releases it; the copy stops at the first NUL.
    char *array = nullptr;
    StringUtil::toCharArray(&array, text);
    std::string result(array);
    StringUtil::freeArray(&array);
    return result;
}

} // namespace

SupportMail::SupportMail(QObject *parent)
    : QObject(parent), m_watcher(new QFutureWatcher<bool>(this))
{
    // The watcher reports on this object's thread, so smtpEnded can touch the cursor and emit
    // signals.
    connect(m_watcher, &QFutureWatcher<bool>::finished, this, &SupportMail::smtpEnded);
}

SupportMail::~SupportMail()
{
    // The dialogue cannot be stopped; it ends on its own, and nothing of ours outlives it
    // but the cursor.
    if (isSending())
        QApplication::restoreOverrideCursor();
}

bool SupportMail::isSending() const
{
    return m_watcher->isRunning();
}

SupportMail::Road SupportMail::send(const QString &sender, const QString &subject,
                                    const QString &body, const QString &defaultSubject)
{
    // The busy cursor is restored once per road: at once for the mail program, in smtpEnded (or
    // the destructor) for SMTP.
    QApplication::setOverrideCursor(Qt::BusyCursor);

    ServiceSettings settings;
    settings.beginGroup(SETTING_GROUP_NOTIFICATIONS);
    // A missing setting counts as off, so the mail goes through the mail program.
    if (!settings.contains(SETTING_ENABLED) || !settings.value(SETTING_ENABLED).toBool()) {
        QDesktopServices::openUrl(mailtoUrl(subject, body));
        settings.endGroup();
        QApplication::restoreOverrideCursor();
        return MailProgram;
    }

    SmtpJob job;
    job.server = narrow(settings.value(SETTING_SMTP_SERVER).toString());
    job.authenticate = settings.value(SETTING_SMTP_AUTH_REQUIRED).toBool();
    if (job.authenticate) {
        job.login = narrow(settings.value(SETTING_SMTP_USERNAME).toString());
        // Stored as Base64 of the password's UTF-8 bytes; those bytes are what the server
        // checks, so they go on unchanged (up to a NUL) rather than re-encoded.
        const QByteArray password =
            QByteArray::fromBase64(settings.value(SETTING_SMTP_PASSWORD).toByteArray());
        // qstrnlen stops at the first NUL within the decoded bytes.
        job.password =
            std::string(password.constData(), qstrnlen(password.constData(), password.size()));
    }
    settings.endGroup();

    job.recipient = narrow(SUPPORT_EMAIL_ADDRESS);
    job.sender = narrow(sender);
    const QString trimmed = subject.trimmed();
    // Example: a subject of only spaces is sent as defaultSubject; the mail program road uses the
    // subject untrimmed.
    job.subject = narrow(trimmed.isEmpty() ? defaultSubject : trimmed);
    job.body = narrow(body);

    // The job is moved into the task, so the worker holds its own copy of every string.
    m_watcher->setFuture(QtConcurrent::run(&SupportMail::sendThroughSmtp, std::move(job)));
    return Smtp;
}

void SupportMail::smtpEnded()
{
    QApplication::restoreOverrideCursor();
    emit finished(m_watcher->result());
}

QUrl SupportMail::mailtoUrl(const QString &subject, const QString &body)
{
    const QString address =
        QStringLiteral("mailto:%1?subject=%2&body=%3")
            .arg(SUPPORT_EMAIL_ADDRESS, QString::fromLatin1(QUrl::toPercentEncoding(subject)),
                 QString::fromLatin1(QUrl::toPercentEncoding(body)));
    return QUrl(address, QUrl::StrictMode);
}

bool SupportMail::sendThroughSmtp(const SmtpJob &job)
{
    // Whatever goes wrong, the user sees the same text; the code is of no use to them.
    try {
        CSmtp mail;
        mail.SetServer(job.server.c_str(), 0);
        if (job.authenticate) {
            mail.SetLogin(job.login.c_str());
            mail.SetPassword(job.password.c_str());
        }
        mail.SetSenderName("ORV_Velmo_Support");
        if (!job.sender.empty()) {
            mail.SetSenderMail(job.sender.c_str());
            mail.SetReplyTo(job.sender.c_str());
        }
        mail.AddRecipient(job.recipient.c_str());
        mail.SetPriority(3);
        mail.SetXMailer("Mailer/0.1 (Windows;)");
        mail.SetSubject(job.subject.c_str());
        mail.AddMessageLine(job.body.c_str());
        mail.Send();
        return true;
    } catch (...) {
        return false;
    }
}

void SupportMail::sendFrom(const Form &form, const QString &defaultSubject)
{
    // A click while a sending is still under way does nothing.
    if (isSending())
        return;
    // Only the SMTP road disables the button, because only that road gives a verdict later.
    if (send(form.sender->text(), form.subject->text(), form.content->toPlainText(),
             defaultSubject) == Smtp)
        form.send->setEnabled(false);
}

void SupportMail::showVerdict(const Form &form, bool sent, const QString &text)
{
    form.send->setEnabled(true);
    // A fresh palette, not the label's own one, so the label's other colours are reset to
    // defaults.
    QPalette palette;
    palette.setColor(QPalette::WindowText, sent ? QColor(0, 128, 0) : QColor(255, 0, 0));
    form.status->setText(text);
    form.status->setPalette(palette);
    form.status->show();
}
