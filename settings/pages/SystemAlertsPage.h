#pragma once

#include <QWidget>

class QLineEdit;

namespace Ui {
class SystemAlertsPage;
}

// The E-mail Alerts page: the settings group "Notifications" that the service sends its
// alert mails with, loaded once at construction and written on Save and before each test
// mail. The page never sends mail itself; "Send test e-mail" asks the service to.
class SystemAlertsPage : public QWidget
{
    Q_OBJECT

public:
    explicit SystemAlertsPage(QWidget *parent = nullptr);
    ~SystemAlertsPage() override;

signals:
    void widgetShown(QString locationString);

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private slots:
    void sendTestMail();
    void saveEmailSettings();
    void loadEmailSettings();

private:
    void initialize();
    void showTestResult(const QString &text, const QColor &colour);

    Ui::SystemAlertsPage *ui;
};
