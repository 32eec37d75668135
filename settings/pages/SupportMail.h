#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <string>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
template <typename T> class QFutureWatcher;

// One sending of the contact form, shared by the Help page and the contact form: straight to
// the user's SMTP server with the e-mail alert settings when those alerts are on, otherwise
// through the desktop's mail program ("mailto:"). The SMTP dialogue runs on the thread pool,
// so a slow or silent server never freezes the window; the busy cursor stays until it ends.
class SupportMail : public QObject
{
    Q_OBJECT

public:
    enum Road
    {
        MailProgram,
        Smtp
    };

    // What is handed to the SMTP client, already in its narrow form.
    struct SmtpJob
    {
        std::string server;
        bool authenticate = false;
        std::string login;
        std::string password;
        std::string recipient;
        std::string sender; // empty: no sender and no reply address are set
        std::string subject;
        std::string body;
    };

    // The contact form's widgets; the Help page and the contact form name them alike.
    struct Form
    {
        QLineEdit *sender;
        QLineEdit *subject;
        QPlainTextEdit *content;
        QPushButton *send;
        QLabel *status;
    };
    template <typename Ui> static Form formOf(Ui *ui)
    {
        return {ui->senderEmailLineEdit, ui->subjectLineEdit, ui->contentPlainTextEdit,
                ui->sendEmailPushButton, ui->statusEmailLabel};
    }

    explicit SupportMail(QObject *parent = nullptr);
    ~SupportMail() override;

    // Starts one sending with the form's texts as typed; defaultSubject stands in for a blank
    // subject on the SMTP road. On the SMTP road `finished` follows once the dialogue ends.
    Road send(const QString &sender, const QString &subject, const QString &body,
              const QString &defaultSubject);
    bool isSending() const;
    // The form's Send button: one mail at a time, the button comes back with the verdict.
    void sendFrom(const Form &form, const QString &defaultSubject);
    // The verdict under the form: dark green when sent, red when not.
    static void showVerdict(const Form &form, bool sent, const QString &text);

    // The "mailto:" address of a support mail: subject and body percent-encoded whole, so
    // that '&', '#', '?', '+' and line breaks reach the mail program as typed.
    static QUrl mailtoUrl(const QString &subject, const QString &body);
    // One whole SMTP dialogue; false on any failure.
    static bool sendThroughSmtp(const SmtpJob &job);

signals:
    void finished(bool sent);

private:
    void smtpEnded();

    QFutureWatcher<bool> *m_watcher;
};
