/*
 * Declares the update page widget, whose widgetShown signal carries its translated title on every
 * show.
 */
#pragma once

#include <QWidget>

// The software update page.
class UpdatePage : public QWidget
{
    Q_OBJECT

public:
    explicit UpdatePage(QWidget *parent = nullptr);
signals:
    void widgetShown(QString locationString);

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
};
