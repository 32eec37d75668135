#pragma once

#include <QWidget>

namespace Ui {
class WelcomePage;
}

// A welcome page in the shape of the window's pages: two captions and a picture. The
// window does not hold it yet.
class WelcomePage : public QWidget
{
    Q_OBJECT

public:
    explicit WelcomePage(QWidget *parent = nullptr);
    ~WelcomePage() override;

signals:
    void widgetShown(QString locationString);

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    Ui::WelcomePage *ui;
};
