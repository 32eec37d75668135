#pragma once

#include <QSet>
#include <QString>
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

    // Stores the value unless its read failed and the user has not changed the field since.
    void store(class ServiceSettings &settings, const QString &key, const QVariant &value);

    Ui::SystemAlertsPage *ui;
    // The keys whose fields show a default after a failed read; the user's change of a field
    // takes its key out.
    QSet<QString> m_unread;
};
