#include "LanguageChooserDialog.h"
#include "ui_LanguageChooserDialog.h"

#include "LanguageList.h"
#include "TextFit.h"

#include <QDebug>
#include <QEvent>

LanguageChooserDialog::LanguageChooserDialog(QWidget *parent)
    : QDialog(parent), ui(new Ui::LanguageChooserDialog)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    fillLanguages();
    // The form's size is the least; a longer label or a larger font makes it grow.
    TextFit::fitWindowToContents(this);
    connect(ui->okPushButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->languageComboBox, &QComboBox::activated, this,
            &LanguageChooserDialog::changeLanguage);
    selectStoredLanguage();
}

LanguageChooserDialog::~LanguageChooserDialog()
{
    delete ui;
}

void LanguageChooserDialog::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        TextFit::fitWindowToContents(this);
    }
}

void LanguageChooserDialog::fillLanguages()
{
    LanguageList::fill(ui->languageComboBox);
}

int LanguageChooserDialog::languageIndex(const QString &code)
{
    return LanguageList::indexOf(code);
}

void LanguageChooserDialog::selectStoredLanguage()
{
    bool read = false;
    const QString code = LanguageList::storedCode(&read);
    if (!read) {
        // "en" is then only a default: storing it would replace the user's language.
        const QString running = LanguageList::currentCode();
        qDebug() << "LanguageChooserDialog: language could not be read; keeping " << running
                 << " and the stored one";
        ui->languageComboBox->setCurrentIndex(languageIndex(running));
        return;
    }
    const int index = languageIndex(code);
    ui->languageComboBox->setCurrentIndex(index);
    // The stored language is applied, stored and announced again as the dialog opens.
    changeLanguage(index);
}

void LanguageChooserDialog::changeLanguage(int index)
{
    const QString name = ui->languageComboBox->itemData(index).toString();
    qDebug() << "change language: " << name;
    LanguageList::apply(name);
}
