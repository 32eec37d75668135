#pragma once

#include <QWidget>

// The general settings page: file tracing, password, language, notifier.
class ComputerSettingsPage : public QWidget
{
    Q_OBJECT

public:
    explicit ComputerSettingsPage(QWidget *parent = nullptr);

    // Each translation carries its language's own name under this text: the language list
    // reads it from the translation files.
    static const char *const LanguageNameSource;
signals:
    void widgetShown(QString locationString);
    void languageChanged();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
};
