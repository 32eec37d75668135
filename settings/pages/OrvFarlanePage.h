#pragma once

#include <QWidget>

namespace Ui {
class OrvFarlanePage;
}

// The networked-edition page: a short notice about the edition that protects a whole
// network, with links to the product web site of the interface language.
class OrvFarlanePage : public QWidget
{
    Q_OBJECT

public:
    explicit OrvFarlanePage(QWidget *parent = nullptr);
    ~OrvFarlanePage() override;

    // The notice, translated, with both links filled in.
    void retranslateUserCreatedStrings();

signals:
    void widgetShown(QString locationString);

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    Ui::OrvFarlanePage *ui;
};
