#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>

class SupportMail;

namespace Ui {
class HelpPage;
}

// The "Get Help" page: the user manual in the interface language, links to the online help
// and the FAQ, and the contact form that writes to support.
class HelpPage : public QWidget
{
    Q_OBJECT

public:
    explicit HelpPage(QWidget *parent = nullptr);
    ~HelpPage() override;

    // The manual of a language, in the folder "Resource" beside the program (the folder that
    // holds the bundle when the program runs from one). Romanian readers get the English one.
    static QString userManualPath(const QString &language, const QString &applicationDir);
    static QUrl faqUrl();

signals:
    void widgetShown(QString locationString);

public slots:
    void sendEmail();
    void openUserManual();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void updateLinks();
    void showMailResult(bool sent);

    Ui::HelpPage *ui;
    SupportMail *m_mail;
};
