/*
 * Runs the General Settings page. It shows and toggles file tracing through the "service" channel,
 * sets or clears the application password in the password store, switches the interface language,
 * and starts or stops the notifier through the "notifier" channel and the stored tray switch. Each
 * status is read again on every show and every language change, so the labels follow changes made
 * elsewhere. Each toggle first reads the current state afresh and does nothing when that read
 * fails, rather than act on a default. After each password status update, the password fields are
 * refilled from the store, and m_hintUnread records whether the hint they show was really read.
 */
#include "ComputerSettingsPage.h"
#include "ui_ComputerSettingsPage.h"

#include "LanguageList.h"
#include "OrvConstants.h"
#include "OsHelpers.h"
#include "PasswordStore.h"
#include "ServiceClient.h"
#include "ServiceSettings.h"

#include <QDebug>
#include <QEvent>
#include <QProcess>

namespace {

// Status colours for labels: red marks an unprotected password, a failed password change or a
// disabled tracing report, and dark green marks the opposite outcomes.
const QColor Red(255, 0, 0);
const QColor DarkGreen(0, 128, 0);

// The stored notifier switch: 1 (the default) runs the notifier, 0 stops it.
uint trayMode(bool *read = nullptr)
{
    // A missing setting reads as 1, so the page shows the notifier as started. When given, read
    // tells whether the settings could be read, and callers check it before acting.
    return ServiceSettings().value(SETTING_MODE_TRAY, QVariant::fromValue<uint>(1), read).toUInt();
}

} // namespace

// QT_TR_NOOP only marks the text for the translation tools; the pointer keeps the untranslated
// "English".
const char *const ComputerSettingsPage::LanguageNameSource = QT_TR_NOOP("English");
const char *const ComputerSettingsPage::NotifierCommand =
    "./OrvVelmoNotifier.app/Contents/MacOS/OrvVelmoNotifier";

ComputerSettingsPage::ComputerSettingsPage(QWidget *parent)
    : QWidget(parent), ui(new Ui::ComputerSettingsPage)
{
    // setupUi must come before initialize, which reaches into the generated widgets straight away.
    ui->setupUi(this);
    initialize();
}

ComputerSettingsPage::~ComputerSettingsPage()
{
    delete ui;
}

void ComputerSettingsPage::initialize()
{
    // Appends to the existing sheet so earlier rules are kept; the rule sets the font of every
    // child widget.
    setStyleSheet(styleSheet() + QStringLiteral("QWidget {font: 13pt;}"));

    // The password editor appears only after the link is activated, and the tracing report only
    // after a successful switch.
    ui->passwordWidget->hide();
    ui->fileTracingReportLabel->hide();

    connect(ui->languageComboBox, &QComboBox::activated, this,
            &ComputerSettingsPage::changeLanguage);
    connect(ui->fileTracingStatusButton, &QPushButton::clicked, this,
            &ComputerSettingsPage::changeFileTracingStatus);
    connect(ui->setPasswordButton, &QPushButton::clicked, this,
            &ComputerSettingsPage::setNewPassword);
    connect(ui->resetPasswordPushButton, &QPushButton::clicked, this,
            &ComputerSettingsPage::resetPassword);
    connect(ui->changePasswordLinkLabel, &QLabel::linkActivated, this,
            &ComputerSettingsPage::showPasswordWidget);
    connect(ui->changeNotifierStatusButton, &QPushButton::clicked, this,
            &ComputerSettingsPage::changeNotifierStatus);
    // Once the user edits the hint, the field holds their choice, so storeNewPassword may store it
    // even though the old hint was never read.
    connect(ui->hintLineEdit, &QLineEdit::textEdited, this, [this] { m_hintUnread = false; });

    // The combo box must be filled before an index is chosen below.
    fillLanguages();

    bool read = false;
    const QString code = LanguageList::storedCode(&read);
    if (read) {
        qDebug() << "ComputerSettingsPage::initialize() language: " << code;
        // An unlisted stored code gives index 0, so the first listed language is then applied and
        // stored.
        const int index = languageIndex(code);
        ui->languageComboBox->setCurrentIndex(index);
        // Applies, stores and announces the language again at every start.
        changeLanguage(index);
    } else {
        // "en" is then only a default: storing it would replace the user's language.
        const QString running = LanguageList::currentCode();
        qDebug() << "ComputerSettingsPage::initialize() language could not be read; keeping "
                 << running << " and the stored one";
        ui->languageComboBox->setCurrentIndex(languageIndex(running));
        // Only the layout follows the running language here; nothing is applied, stored or
        // announced.
        adjustLanguageSpacer(running);
    }

    // The service records file activity from Mac OS X 10.5 on.
    int major = 0, minor = 0, fix = 0;
    // A failed version query is treated like an old system, and every tracing control is greyed
    // out.
    if (!getOsVersion(&major, &minor, &fix) || minor <= 4) {
        ui->fileTracingGroupBox->setEnabled(false);
        ui->monitoredLabel->setEnabled(false);
        ui->statusLabel->setEnabled(false);
        ui->fileTracingStatusLabel->setEnabled(false);
        ui->fileTracingStatusButton->setEnabled(false);
        ui->fileTracingReportLabel->setEnabled(false);
    }
}

void ComputerSettingsPage::showEvent(QShowEvent *event)
{
    // Hiding the report first keeps a message from an earlier visit from showing again.
    ui->fileTracingReportLabel->hide();
    updatePasswordStatus();
    updateFileTracingStatus();
    updateNotifierStatus();
    QWidget::showEvent(event);
    // Sends the location text for this page each time it becomes visible.
    emit widgetShown(tr("General Settings"));
}

void ComputerSettingsPage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Both the texts set in code and the form's own texts are redone under the new translator.
    if (event->type() == QEvent::LanguageChange) {
        retranslateUserCreatedStrings();
        ui->retranslateUi(this);
    }
}

void ComputerSettingsPage::retranslateUserCreatedStrings()
{
    qDebug() << "ComputerSettingsPage::retranslateUserCreatedStrings";
    // Re-running the updates calls tr() again under the current translator; each update also
    // queries the service or the store again.
    updatePasswordStatus();
    updateFileTracingStatus();
    updateNotifierStatus();
}

void ComputerSettingsPage::setTextColour(QLabel *label, const QColor &colour)
{
    // Only WindowText is changed, on a copy of the label's own palette, so its other roles stay as
    // they were.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

// File tracing

void ComputerSettingsPage::updateFileTracingStatus()
{
    // Any reply other than REPLY_YES, a failed connection included, is shown as Disabled.
    const QString reply = ServiceClient(L"service").sendRequest(QStringLiteral("GET:FILETRACING"));
    if (reply == REPLY_YES) {
        ui->fileTracingStatusLabel->setText(tr("Enabled"));
        ui->fileTracingStatusButton->setText(tr("Disable"));
    } else {
        ui->fileTracingStatusLabel->setText(tr("Disabled"));
        ui->fileTracingStatusButton->setText(tr("Enable"));
    }
}

void ComputerSettingsPage::changeFileTracingStatus()
{
    const ServiceClient service(L"service");
    // The state on screen may be old: ask again.
    ServiceOutcome outcome = ServiceOutcome::ConnectFailed;
    // The fresh answer sets the direction: on sends 0 and off sends 1.
    const bool on = service.sendRequest(QStringLiteral("GET:FILETRACING"), &outcome) == REPLY_YES;
    if (!isAnswered(outcome)) {
        // Unread, "off" is a guess: the switch would turn on what may be on.
        qDebug() << "file tracing state could not be read; not switched";
        updateFileTracingStatus();
        return;
    }
    // Example: the reply REPLY_YES makes on true, so "PUT:FILETRACING:0" is sent and tracing is
    // turned off.
    const QString reply = service.sendRequest(QStringLiteral("PUT:FILETRACING:") +
                                              (on ? QLatin1Char('0') : QLatin1Char('1')));
    // Without a reply that begins with REPLY_OK, no report is shown, and the refresh below shows
    // what the service now reports.
    if (reply.startsWith(REPLY_OK)) {
        if (on) {
            ui->fileTracingReportLabel->setText(tr("File Tracing has been successfully disabled."));
            setTextColour(ui->fileTracingReportLabel, Red);
        } else {
            ui->fileTracingReportLabel->setText(tr("File Tracing has been successfully enabled."));
            setTextColour(ui->fileTracingReportLabel, DarkGreen);
        }
        ui->fileTracingReportLabel->show();
    }
    // The labels come from the service's answer, not from the request that was sent.
    updateFileTracingStatus();
}

// Application password

void ComputerSettingsPage::updatePasswordStatus()
{
    ui->changePasswordLinkLabel->show();
    ui->passwordWidget->hide();
    // With no password there is nothing to check, so the old-password field is hidden and the link
    // offers to set one.
    if (PasswordStore::instance().isPasswordEmpty()) {
        setTextColour(ui->passwordStatusLabel, Red);
        ui->passwordStatusLabel->setText(tr("Not yet protected by a password."));
        ui->changePasswordLinkLabel->setText(tr("<a href =\"sss\">Set Password</a>"));
        ui->oldPasswordLabel->hide();
        ui->oldPasswordLineEdit->hide();
    } else {
        setTextColour(ui->passwordStatusLabel, DarkGreen);
        ui->passwordStatusLabel->setText(tr("Password protection set."));
        ui->changePasswordLinkLabel->setText(tr("<a href =\"sss\">Change password</a>"));
        ui->oldPasswordLabel->show();
        ui->oldPasswordLineEdit->show();
    }
    // Every status update therefore throws away typed passwords and reloads the hint.
    clearPasswordFields();
}

void ComputerSettingsPage::clearPasswordFields()
{
    ui->oldPasswordLineEdit->clear();
    ui->newPasswordLineEdit->clear();
    ui->confirmPasswordLineEdit->clear();
    bool read = false;
    ui->hintLineEdit->setText(PasswordStore::instance().hint(&read));
    // Only a successful read lets a later password change overwrite the stored hint.
    m_hintUnread = !read;
    if (m_hintUnread)
        qDebug() << "password hint could not be read; the stored one is kept";
}

void ComputerSettingsPage::showPasswordWidget()
{
    ui->passwordWidget->show();
    ui->changePasswordLinkLabel->hide();
    // Focus goes to the first field the user must fill.
    if (PasswordStore::instance().isPasswordEmpty())
        ui->newPasswordLineEdit->setFocus(Qt::OtherFocusReason);
    else
        ui->oldPasswordLineEdit->setFocus(Qt::OtherFocusReason);
}

// Checks run in order: the store can be read, the old password matches when one is set, and the
// confirmation matches. Nothing is written until all three pass, and message holds the error for
// the first check that fails.
bool ComputerSettingsPage::storeNewPassword(QString &message)
{
    PasswordStore &store = PasswordStore::instance();
    bool read = false;
    // storedHash is used here because, unlike isPasswordEmpty, it reports whether the read
    // succeeded.
    const bool empty = store.storedHash(&read).isEmpty();
    if (!read) {
        // Whether a password is set is not known: the old one cannot be checked.
        message = tr("Error: the password could not be read. Please try again.");
        return false;
    }
    // When no password is set, the old-password field is hidden and is not checked.
    if (!empty && !store.checkPassword(ui->oldPasswordLineEdit->text())) {
        message = tr("Error: Incorrect password");
        return false;
    }
    if (ui->confirmPasswordLineEdit->text() != ui->newPasswordLineEdit->text()) {
        message = tr("Error, passwords don't match.");
        return false;
    }
    // The hint is written only after the password, and only when it may replace the stored one.
    store.setPassword(ui->newPasswordLineEdit->text());
    if (m_hintUnread)
        qDebug() << "password hint not stored: it could not be read";
    else
        store.setHint(ui->hintLineEdit->text());
    message.clear();
    return true;
}

// On failure, the typed fields stay as they are so that the user can correct them; on success, the
// status update below replaces the empty message.
void ComputerSettingsPage::setNewPassword()
{
    QString message;
    if (storeNewPassword(message)) {
        setTextColour(ui->passwordStatusLabel, DarkGreen);
        ui->passwordStatusLabel->setText(message);
        // Hides the editor, clears the fields and sets the status text and colour from the store.
        updatePasswordStatus();
    } else {
        setTextColour(ui->passwordStatusLabel, Red);
        ui->passwordStatusLabel->setText(message);
    }
}

// Clears the password and the hint without asking for the old password; the status then shows the
// page as unprotected.
void ComputerSettingsPage::resetPassword()
{
    PasswordStore &store = PasswordStore::instance();
    store.setPassword(QString());
    store.setHint(QString());
    updatePasswordStatus();
}

// Application language

void ComputerSettingsPage::fillLanguages()
{
    LanguageList::fill(ui->languageComboBox);
}

int ComputerSettingsPage::languageIndex(const QString &code)
{
    return LanguageList::indexOf(code);
}

void ComputerSettingsPage::changeLanguage(int languageIndex)
{
    // The item data, not the shown text, is the name passed to LanguageList::apply, which returns
    // the code used for the spacer.
    const QString name = ui->languageComboBox->itemData(languageIndex).toString();
    qDebug() << "Language of item: " << languageIndex << "is: " << name;
    adjustLanguageSpacer(LanguageList::apply(name));
    // Sent again so the location text is redone in the new language.
    emit widgetShown(tr("General Settings"));
    emit languageChanged();
}

void ComputerSettingsPage::adjustLanguageSpacer(const QString &code)
{
    // German's button texts are longer.
    int width = 0;
    // Example: "de" gives a spacer 109 pixels wide and "en" one 87 pixels wide; any other code
    // leaves the spacer at its last size.
    if (code == LANGUAGE_EN)
        width = 87;
    else if (code == LANGUAGE_DE)
        width = 109;
    else
        return;
    ui->passwordButtonsSpacer->changeSize(width, 20, QSizePolicy::Fixed, QSizePolicy::Minimum);
    // The layout has to be invalidated before it uses the new spacer size.
    ui->passwordButtonsLayout->invalidate();
}

// User notification

void ComputerSettingsPage::updateNotifierStatus()
{
    // Any non-zero value, the unread default included, counts as started.
    const uint mode = trayMode();
    if (mode != 0) {
        ui->notifierStatusLabel->setText(tr("Started"));
        ui->changeNotifierStatusButton->setText(tr("Stop"));
    } else {
        ui->notifierStatusLabel->setText(tr("Stopped"));
        ui->changeNotifierStatusButton->setText(tr("Start"));
    }
}

void ComputerSettingsPage::changeNotifierStatus()
{
    bool read = false;
    const uint mode = trayMode(&read);
    qDebug() << "ComputerSettingsPage::changeNotifierStatus mode.tray value is: " << mode;
    if (!read) {
        // Unread, 1 is a guess: toggling it could stop the notifier the user runs.
        qDebug() << "mode.tray could not be read; not switched";
    } else if (mode == 0 || mode == 1) {
        // Example: a stored 1 gives next 0, so the notifier is sent MESSAGE_SHOW_NOTIFIER followed
        // by ":0".
        const uint next = mode == 1 ? 0 : 1;
        // The running notifier hears it first; one that starts below reads the stored value.
        const QString reply = ServiceClient(L"notifier")
                                  .sendRequest(QStringLiteral("%1:%2").arg(MESSAGE_SHOW_NOTIFIER,
                                                                           QString::number(next)));
        qDebug() << "ComputerSettingsPage::changeNotifierStatus reply from server: " << reply;
        // Stored whatever the reply, so a notifier that is not running picks up the new value when
        // it starts.
        ServiceSettings().setValue(SETTING_MODE_TRAY, QVariant::fromValue<uint>(next));
        updateNotifierStatus();
    }

    // A notifier that runs already stays the only one: the new one ends at once.
    const QString command = QString::fromLatin1(NotifierCommand);
    qDebug() << "Start ORVVelmoNotifier with param cmd: " << command;
    // Runs on every click, including unread and stopping cases; startDetached does not wait for
    // the program.
    if (!QProcess::startDetached(command, QStringList()))
        qDebug() << "could not start " << command;
}
