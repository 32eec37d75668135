#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class QLabel;

namespace Ui {
class ComputerSettingsPage;
}

// The General Settings page: file tracing, the application password, the language and the
// notifier. It keeps nothing of its own: every state it shows is read from the service or
// the password store on each show and each language change.
class ComputerSettingsPage : public QWidget
{
    Q_OBJECT

public:
    explicit ComputerSettingsPage(QWidget *parent = nullptr);
    ~ComputerSettingsPage() override;

    // Each translation carries its language's own name under this text: the language list
    // reads it from the translation files.
    static const char *const LanguageNameSource;
    // The notifier program, relative to the working directory.
    static const char *const NotifierCommand;

    // The position of a language code in the language list; 0 when it is not there.
    static int languageIndex(const QString &code);

signals:
    void widgetShown(QString locationString);
    void languageChanged();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private slots:
    void changeLanguage(int languageIndex);
    void changeFileTracingStatus();
    void setNewPassword();
    void resetPassword();
    void showPasswordWidget();
    void changeNotifierStatus();

private:
    void initialize();
    void fillLanguages();
    void retranslateUserCreatedStrings();
    void updateFileTracingStatus();
    void updatePasswordStatus();
    void clearPasswordFields();
    bool storeNewPassword(QString &message);
    void adjustLanguageSpacer(const QString &code);
    void updateNotifierStatus();
    static void setTextColour(QLabel *label, const QColor &colour);

    Ui::ComputerSettingsPage *ui;
    // The hint field shows no stored hint after a failed read: until the user edits it, a
    // new password leaves the stored hint as it is.
    bool m_hintUnread = false;
};
