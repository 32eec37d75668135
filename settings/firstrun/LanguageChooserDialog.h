#pragma once

#include <QDialog>
#include <QString>

namespace Ui {
class LanguageChooserDialog;
}

// The first dialog of the first run: the languages the application carries, each under its
// own name. Picking one switches the application to it at once, stores it and tells the
// notifier; OK only closes the dialog.
class LanguageChooserDialog : public QDialog
{
    Q_OBJECT

public:
    explicit LanguageChooserDialog(QWidget *parent = nullptr);
    ~LanguageChooserDialog() override;

    // The position of a language code in the language list; 0 when it is not there.
    static int languageIndex(const QString &code);

protected:
    void changeEvent(QEvent *event) override;

private slots:
    void changeLanguage(int index);

private:
    void fillLanguages();
    void selectStoredLanguage();

    Ui::LanguageChooserDialog *ui;
};
