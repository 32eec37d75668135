#pragma once

#include <QWidget>

class SupportMail;

namespace Ui {
class ContactSupportForm;
}

// The contact form on its own, with the Help page's sending routine.
class ContactSupportForm : public QWidget
{
    Q_OBJECT

public:
    explicit ContactSupportForm(QWidget *parent = nullptr);
    ~ContactSupportForm() override;

signals:
    void widgetShown(QString locationString);

public slots:
    void sendEmail();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void showMailResult(bool sent);

    Ui::ContactSupportForm *ui;
    SupportMail *m_mail;
};
