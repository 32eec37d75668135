#include "SystemAlertsPage.h"
#include "ui_SystemAlertsPage.h"

#include "OrvConstants.h"
#include "ServiceClient.h"
#include "ServiceSettings.h"
#include "TextFit.h"

#include <QApplication>
#include <QDebug>
#include <QEvent>

namespace {

// A stored value of exactly one space stands for "nothing": it leaves the field as it is.
void loadText(const ServiceSettings &settings, const QString &key, QLineEdit *field)
{
    const QString value = settings.value(key, QString()).toString();
    if (value != QLatin1String(" "))
        field->setText(value);
}

// Restores the cursor however the test mail ends.
struct BusyCursor
{
    BusyCursor() { QApplication::setOverrideCursor(Qt::BusyCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

} // namespace

SystemAlertsPage::SystemAlertsPage(QWidget *parent) : QWidget(parent), ui(new Ui::SystemAlertsPage)
{
    ui->setupUi(this);
    initialize();
}

SystemAlertsPage::~SystemAlertsPage()
{
    delete ui;
}

void SystemAlertsPage::initialize()
{
    ui->emailSettingsGroupBox->setEnabled(false);
    ui->smtpAuthenticationWidget->setEnabled(false);
    ui->testEmailStatusLabel->hide();
    // The form's fields are as wide as their size hint, too narrow for an everyday address in
    // our fonts: each gets room for one.
    for (QLineEdit *field :
         {ui->fromLineEdit, ui->toLineEdit, ui->ccLineEdit, ui->bccLineEdit, ui->subjectLineEdit,
          ui->smtpServerLineEdit, ui->usernameLineEdit, ui->passwordLineEdit})
        TextFit::fitLineEditTo(field, QStringLiteral("administrator@example.org"));

    connect(ui->sendTestMailPushButton, &QPushButton::clicked, this,
            &SystemAlertsPage::sendTestMail);
    connect(ui->savePushButton, &QPushButton::clicked, this, &SystemAlertsPage::saveEmailSettings);
    connect(ui->enableAlertsCheckBox, &QCheckBox::toggled, ui->emailSettingsGroupBox,
            &QWidget::setEnabled);
    connect(ui->authenticationCheckBox, &QCheckBox::toggled, ui->smtpAuthenticationWidget,
            &QWidget::setEnabled);

    loadEmailSettings();
}

void SystemAlertsPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    emit widgetShown(tr("E-mail Alerts"));
}

void SystemAlertsPage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
}

void SystemAlertsPage::loadEmailSettings()
{
    ServiceSettings settings;
    settings.beginGroup(SETTING_GROUP_NOTIFICATIONS);
    if (settings.contains(SETTING_ENABLED) && settings.value(SETTING_ENABLED).toUInt() != 0) {
        ui->enableAlertsCheckBox->setChecked(true);
        loadText(settings, SETTING_FROM, ui->fromLineEdit);
        loadText(settings, SETTING_TO, ui->toLineEdit);
        loadText(settings, SETTING_CC, ui->ccLineEdit);
        loadText(settings, SETTING_BCC, ui->bccLineEdit);
        loadText(settings, SETTING_SUBJECT, ui->subjectLineEdit);
        loadText(settings, SETTING_SMTP_SERVER, ui->smtpServerLineEdit);
        ui->authenticationCheckBox->setChecked(
            settings.value(SETTING_SMTP_AUTH_REQUIRED).toUInt() != 0);
        loadText(settings, SETTING_SMTP_USERNAME, ui->usernameLineEdit);
        // Stored as Base64 of the UTF-8 bytes, so it is read back as UTF-8: any other reading
        // would mangle a non-ASCII password, and the next save would store the mangled form.
        const QByteArray password = settings.value(SETTING_SMTP_PASSWORD).toByteArray();
        ui->passwordLineEdit->setText(QString::fromUtf8(QByteArray::fromBase64(password)));
    }
    settings.endGroup();
}

void SystemAlertsPage::saveEmailSettings()
{
    ServiceSettings settings;
    settings.beginGroup(SETTING_GROUP_NOTIFICATIONS);
    const bool enabled = ui->enableAlertsCheckBox->isChecked();
    settings.setValue(SETTING_ENABLED, QVariant::fromValue<uint>(enabled ? 1 : 0));
    if (enabled) {
        if (!ui->fromLineEdit->text().isEmpty())
            settings.setValue(SETTING_FROM, ui->fromLineEdit->text());
        settings.setValue(SETTING_TO, ui->toLineEdit->text());
        settings.setValue(SETTING_CC, ui->ccLineEdit->text());
        settings.setValue(SETTING_BCC, ui->bccLineEdit->text());
        settings.setValue(SETTING_SUBJECT, ui->subjectLineEdit->text());
        settings.setValue(SETTING_SMTP_SERVER, ui->smtpServerLineEdit->text());
        settings.setValue(
            SETTING_SMTP_AUTH_REQUIRED,
            QVariant::fromValue<uint>(ui->authenticationCheckBox->isChecked() ? 1 : 0));
        settings.setValue(SETTING_SMTP_USERNAME, ui->usernameLineEdit->text());
        // An empty field keeps the stored password.
        const QString password = ui->passwordLineEdit->text();
        if (!password.isEmpty())
            settings.setValue(SETTING_SMTP_PASSWORD,
                              QString::fromLatin1(password.toUtf8().toBase64()));
    }
    settings.endGroup();
}

void SystemAlertsPage::sendTestMail()
{
    const BusyCursor busy;
    // The service mails with what it holds: store what the form shows first.
    saveEmailSettings();
    const QString reply = ServiceClient(L"service").sendRequest(QStringLiteral("PUT:TESTMAIL"));
    qDebug() << "SystemAlertsPage::sendTestMail reply from server: " << reply;
    if (reply.startsWith(REPLY_ERROR))
        showTestResult(
            tr("There was an error while trying to send the e-mail. Please check your settings."),
            QColor(255, 0, 0));
    else if (reply.startsWith(REPLY_OK))
        showTestResult(tr("E-mail sent successfully!"), QColor(0, 128, 0));
}

void SystemAlertsPage::showTestResult(const QString &text, const QColor &colour)
{
    QPalette palette;
    palette.setColor(QPalette::WindowText, colour);
    ui->testEmailStatusLabel->setPalette(palette);
    ui->testEmailStatusLabel->setText(text);
    ui->testEmailStatusLabel->show();
}
