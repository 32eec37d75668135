/*
 * The alerts page, whose widgetShown signal carries the title shown in the main window's location
 * label.
 */
#pragma once

#include <QWidget>

// The e-mail alerts page.
class SystemAlertsPage : public QWidget
{
    Q_OBJECT

public:
    explicit SystemAlertsPage(QWidget *parent = nullptr);
signals:
    void widgetShown(QString locationString);

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
};
