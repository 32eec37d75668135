/*
 * Fills the E-mail Alerts form from the service's Notifications settings and writes it back on
 * Save and before each test mail. Each read failure puts its key in m_unread. A user's edit of the
 * matching field takes the key out again. store skips any key still listed, so a default shown
 * after a failed read is never written over the stored value. sendTestMail saves first, then asks
 * the service to mail and colours the outcome into a status label.
 */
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
// False when the read failed.
bool loadText(const ServiceSettings &settings, const QString &key, QLineEdit *field)
{
    bool read = false;
    const QString value = settings.value(key, QString(), &read).toString();
    if (value != QLatin1String(" "))
        field->setText(value);
    // The field may already have been set when this returns false; the caller goes by the flag
    // alone to list the key as unread.
    return read;
}

// Restores the cursor however the test mail ends.
struct BusyCursor
{
    BusyCursor() { QApplication::setOverrideCursor(Qt::BusyCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    // A copy would restore the cursor twice and pop an override cursor that some other code set.
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

} // namespace

SystemAlertsPage::SystemAlertsPage(QWidget *parent) : QWidget(parent), ui(new Ui::SystemAlertsPage)
{
    // initialize reaches every widget through ui, so the form must exist first.
    ui->setupUi(this);
    initialize();
}

SystemAlertsPage::~SystemAlertsPage()
{
    delete ui;
}

void SystemAlertsPage::initialize()
{
    // These widgets start disabled, and the toggled connections below are what enable them.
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
    // What the user changes is theirs to store, read or not.
    const std::pair<QString, QLineEdit *> fields[] = {
        {SETTING_FROM, ui->fromLineEdit},
        {SETTING_TO, ui->toLineEdit},
        {SETTING_CC, ui->ccLineEdit},
        {SETTING_BCC, ui->bccLineEdit},
        {SETTING_SUBJECT, ui->subjectLineEdit},
        {SETTING_SMTP_SERVER, ui->smtpServerLineEdit},
        {SETTING_SMTP_USERNAME, ui->usernameLineEdit},
        {SETTING_SMTP_PASSWORD, ui->passwordLineEdit}};
    // Each key is copied into its lambda because fields is a local array that is gone once
    // initialize returns. textEdited fires for typing only, not for setText, so loading never
    // clears a key.
    for (const auto &[key, field] : fields)
        connect(field, &QLineEdit::textEdited, this, [this, key = key] { m_unread.remove(key); });
    // clicked rather than toggled: setChecked during loading emits only toggled, so only a user's
    // click counts as a change.
    connect(ui->enableAlertsCheckBox, &QCheckBox::clicked, this,
            [this] { m_unread.remove(SETTING_ENABLED); });
    connect(ui->authenticationCheckBox, &QCheckBox::clicked, this,
            [this] { m_unread.remove(SETTING_SMTP_AUTH_REQUIRED); });

    // This runs after the connections so that setChecked(true) in loading fires toggled and
    // enables the matching group.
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
    const auto failed = [this](const QString &key, bool read) {
        if (!read)
            m_unread.insert(key);
    };
    bool read = false;
    // A key that is present is read for its value. An absent key that was queried without error
    // leaves enabled false and read true. In that case neither branch below runs: the form keeps
    // its defaults and nothing is marked unread.
    bool enabled = settings.contains(SETTING_ENABLED, &read);
    if (read && enabled)
        enabled = settings.value(SETTING_ENABLED, QVariant(), &read).toUInt() != 0;
    if (!read) {
        // Nothing on the page is what the service holds: no field may be stored unchanged.
        qDebug() << "SystemAlertsPage: e-mail settings could not be read; the stored ones are kept";
        // All ten keys are listed, so Save writes none of them until the user changes the matching
        // control.
        m_unread = {SETTING_ENABLED,
                    SETTING_FROM,
                    SETTING_TO,
                    SETTING_CC,
                    SETTING_BCC,
                    SETTING_SUBJECT,
                    SETTING_SMTP_SERVER,
                    SETTING_SMTP_AUTH_REQUIRED,
                    SETTING_SMTP_USERNAME,
                    SETTING_SMTP_PASSWORD};
    } else if (enabled) {
        // The other fields are filled only when alerts are on. When alerts are off they stay
        // empty, and saving while off writes the enabled flag alone, so they are not overwritten.
        ui->enableAlertsCheckBox->setChecked(true);
        failed(SETTING_FROM, loadText(settings, SETTING_FROM, ui->fromLineEdit));
        failed(SETTING_TO, loadText(settings, SETTING_TO, ui->toLineEdit));
        failed(SETTING_CC, loadText(settings, SETTING_CC, ui->ccLineEdit));
        failed(SETTING_BCC, loadText(settings, SETTING_BCC, ui->bccLineEdit));
        failed(SETTING_SUBJECT, loadText(settings, SETTING_SUBJECT, ui->subjectLineEdit));
        failed(SETTING_SMTP_SERVER,
               loadText(settings, SETTING_SMTP_SERVER, ui->smtpServerLineEdit));
        ui->authenticationCheckBox->setChecked(
            settings.value(SETTING_SMTP_AUTH_REQUIRED, QVariant(), &read).toUInt() != 0);
        // read was reused by the value call just above, so it reports that call and not an earlier
        // one.
        failed(SETTING_SMTP_AUTH_REQUIRED, read);
        failed(SETTING_SMTP_USERNAME,
               loadText(settings, SETTING_SMTP_USERNAME, ui->usernameLineEdit));
        // Stored as Base64 of the UTF-8 bytes, so it is read back as UTF-8: any other reading
        // would mangle a non-ASCII password, and the next save would store the mangled form.
        const QByteArray password =
            settings.value(SETTING_SMTP_PASSWORD, QVariant(), &read).toByteArray();
        failed(SETTING_SMTP_PASSWORD, read);
        ui->passwordLineEdit->setText(QString::fromUtf8(QByteArray::fromBase64(password)));
        if (!m_unread.isEmpty())
            qDebug() << "SystemAlertsPage: not read, so kept as stored: " << m_unread.values();
    }
    settings.endGroup();
}

void SystemAlertsPage::saveEmailSettings()
{
    ServiceSettings settings;
    settings.beginGroup(SETTING_GROUP_NOTIFICATIONS);
    const bool enabled = ui->enableAlertsCheckBox->isChecked();
    store(settings, SETTING_ENABLED, QVariant::fromValue<uint>(enabled ? 1 : 0));
    // With alerts off, every key but the enabled flag keeps its stored value.
    if (enabled) {
        // An empty From keeps the stored sender. The other text fields are stored even when empty,
        // so clearing Cc stores an empty Cc.
        if (!ui->fromLineEdit->text().isEmpty())
            store(settings, SETTING_FROM, ui->fromLineEdit->text());
        store(settings, SETTING_TO, ui->toLineEdit->text());
        store(settings, SETTING_CC, ui->ccLineEdit->text());
        store(settings, SETTING_BCC, ui->bccLineEdit->text());
        store(settings, SETTING_SUBJECT, ui->subjectLineEdit->text());
        store(settings, SETTING_SMTP_SERVER, ui->smtpServerLineEdit->text());
        store(settings, SETTING_SMTP_AUTH_REQUIRED,
              QVariant::fromValue<uint>(ui->authenticationCheckBox->isChecked() ? 1 : 0));
        store(settings, SETTING_SMTP_USERNAME, ui->usernameLineEdit->text());
        // An empty field keeps the stored password.
        const QString password = ui->passwordLineEdit->text();
        // Base64 output is plain ASCII, so Latin-1 converts it to text without loss.
        if (!password.isEmpty())
            store(settings, SETTING_SMTP_PASSWORD,
                  QString::fromLatin1(password.toUtf8().toBase64()));
    }
    settings.endGroup();
}

void SystemAlertsPage::store(ServiceSettings &settings, const QString &key, const QVariant &value)
{
    if (m_unread.contains(key))
        qDebug() << "SystemAlertsPage: " << key << " not stored: it could not be read";
    else
        settings.setValue(key, value);
}

void SystemAlertsPage::sendTestMail()
{
    // The cursor is restored on every way out, including an exception thrown by the request.
    const BusyCursor busy;
    // The service mails with what it holds: store what the form shows first.
    saveEmailSettings();
    // sendRequest returns the reply text, so the page waits here, under the busy cursor, until the
    // service answers.
    const QString reply = ServiceClient(L"service").sendRequest(QStringLiteral("PUT:TESTMAIL"));
    qDebug() << "SystemAlertsPage::sendTestMail reply from server: " << reply;
    // A reply that starts with neither prefix shows nothing, and the label keeps whatever it
    // showed before.
    if (reply.startsWith(REPLY_ERROR))
        showTestResult(
            tr("There was an error while trying to send the e-mail. Please check your settings."),
            QColor(255, 0, 0));
    else if (reply.startsWith(REPLY_OK))
        showTestResult(tr("E-mail sent successfully!"), QColor(0, 128, 0));
}

void SystemAlertsPage::showTestResult(const QString &text, const QColor &colour)
{
    // The palette is built fresh rather than taken from the label; only the text colour is set on
    // it.
    QPalette palette;
    palette.setColor(QPalette::WindowText, colour);
    ui->testEmailStatusLabel->setPalette(palette);
    ui->testEmailStatusLabel->setText(text);
    ui->testEmailStatusLabel->show();
}
