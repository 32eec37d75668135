/*
 * Declares the networked-edition page: a bare widget whose only signal gives its title when it
 * appears.
 */
#pragma once

#include <QWidget>

// The networked-edition page.
class OrvFarlanePage : public QWidget
{
    Q_OBJECT

public:
    explicit OrvFarlanePage(QWidget *parent = nullptr);
signals:
    void widgetShown(QString locationString);

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
};
