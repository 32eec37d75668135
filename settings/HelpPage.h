/*
 * Declares the help page, a widget that reports its title through widgetShown whenever it is
 * shown.
 */
#pragma once

#include <QWidget>

// The help and support page.
class HelpPage : public QWidget
{
    Q_OBJECT

public:
    explicit HelpPage(QWidget *parent = nullptr);
signals:
    void widgetShown(QString locationString);

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
};
