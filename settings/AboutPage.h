/*
 * Declares the about page, a widget whose one signal, widgetShown, carries its title when it is
 * shown.
 */
#pragma once

#include <QWidget>

// The about page.
class AboutPage : public QWidget
{
    Q_OBJECT

public:
    explicit AboutPage(QWidget *parent = nullptr);
signals:
    void widgetShown(QString locationString);

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
};
