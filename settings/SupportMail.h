#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <string>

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

    explicit SupportMail(QObject *parent = nullptr);
    ~SupportMail() override;

    // Starts one sending with the form's texts as typed; defaultSubject stands in for a blank
    // subject on the SMTP road. On the SMTP road `finished` follows once the dialogue ends.
    Road send(const QString &sender, const QString &subject, const QString &body,
              const QString &defaultSubject);
    bool isSending() const;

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
