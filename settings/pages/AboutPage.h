#pragma once

#include <QWidget>

namespace Ui {
class AboutPage;
}

// The About page: product name and version, the rights notice, the licence agreement and
// the maker's logo, which opens the product web site of the interface language.
class AboutPage : public QWidget
{
    Q_OBJECT

public:
    explicit AboutPage(QWidget *parent = nullptr);
    ~AboutPage() override;

    // The texts the form cannot hold: the filled-in version and the licence link.
    void retranslateUserCreatedStrings();

signals:
    void widgetShown(QString locationString);

public slots:
    void openOrvWebSite();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    Ui::AboutPage *ui;
};
