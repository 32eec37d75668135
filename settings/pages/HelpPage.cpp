/*
 * Runs the Help page. It opens the user manual for the interface language from the Resource
 * folder, shows links to the online help and to the FAQ, and sends the contact form through a
 * SupportMail owned by the page, just as the standalone contact form does. The link texts are
 * built in code, so they are rebuilt after every language change.
 */
#include "HelpPage.h"
#include "ui_HelpPage.h"

#include "LanguageList.h"
#include "OrvBuildSettings.h"
#include "OrvConstants.h"
#include "SupportMail.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QUrlQuery>

HelpPage::HelpPage(QWidget *parent)
    : QWidget(parent), ui(new Ui::HelpPage), m_mail(new SupportMail(this))
{
    ui->setupUi(this);
    ui->statusEmailLabel->hide();
    connect(ui->sendEmailPushButton, &QPushButton::clicked, this, &HelpPage::sendEmail);
    connect(ui->openUserManualPushButton, &QPushButton::clicked, this, &HelpPage::openUserManual);
    connect(m_mail, &SupportMail::finished, this, &HelpPage::showMailResult);
    // The links are filled here and again after retranslateUi, which resets the labels to the
    // form's texts.
    updateLinks();
}

HelpPage::~HelpPage()
{
    delete ui;
}

void HelpPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    emit widgetShown(tr("Help"));
}

void HelpPage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        updateLinks();
    }
}

QString HelpPage::userManualPath(const QString &language, const QString &applicationDir)
{
    // Example: "ro" looks for the manual named with "en"; every other code is used as given.
    const QString code = language == QLatin1String("ro") ? LANGUAGE_EN : language;
    QDir folder(applicationDir);
    // Example: "/Apps/Orv.app/Contents/MacOS" climbs to "/Apps". The chain stops at the first
    // mismatch, possibly after some steps up, so the path is reset below.
    const bool inBundle = folder.dirName() == QLatin1String("MacOS") && folder.cdUp() &&
                          folder.dirName() == QLatin1String("Contents") && folder.cdUp() &&
                          folder.dirName().endsWith(QLatin1String(".app")) && folder.cdUp();
    if (!inBundle)
        folder.setPath(applicationDir);
    return folder.filePath(QStringLiteral("Resource//") + USER_MANUAL_FILE_NAME.arg(code));
}

QUrl HelpPage::faqUrl()
{
    // The FAQ query always asks for English, whatever the interface language; the empty items
    // still appear as bare keys.
    QUrl url(QStringLiteral(ORV_MAKER_WEB_SITE_URL "app4.php"));
    QUrlQuery query;
    const QString none(QLatin1String(""));
    query.addQueryItem(QStringLiteral("la"), LANGUAGE_EN);
    query.addQueryItem(QStringLiteral("n2"), QStringLiteral(ORV_FAQ_PRODUCT_NAME));
    query.addQueryItem(QStringLiteral("short"), none);
    query.addQueryItem(QStringLiteral("fullpath"), none);
    query.addQueryItem(QStringLiteral("type"), QStringLiteral("app"));
    query.addQueryItem(QStringLiteral("top"), none);
    url.setQuery(query);
    return url;
}

void HelpPage::openUserManual()
{
    qDebug() << "Open User manual!";
    const QString path =
        userManualPath(LanguageList::currentCode(), QCoreApplication::applicationDirPath());
    qDebug().nospace() << "Open: " << path;
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void HelpPage::sendEmail()
{
    m_mail->sendFrom(SupportMail::formOf(ui), tr("ORV Velmo Support"));
}

void HelpPage::showMailResult(bool sent)
{
    SupportMail::showVerdict(SupportMail::formOf(ui), sent,
                             sent ? tr("E-mail sent successfully! Our Support Department will "
                                       "contact you in the shortest time possible.")
                                  : tr("There was an error while trying to send the e-mail. "
                                       "Please check your e-mail settings."));
}

// Both addresses are made from settings of the build (the host, the FAQ's product name),
// which the form cannot hold.
void HelpPage::updateLinks()
{
    // Each address is HTML-escaped so that characters such as '&' in the query cannot break the
    // href attribute.
    ui->label_2->setText(QStringLiteral("<a href=\"%1\">").arg(SUPPORT_PAGE_URL.toHtmlEscaped()) +
                         tr("Online Help") + QStringLiteral("</a>"));
    ui->label_3->setText(QStringLiteral("<a href=\"%1\">")
                             .arg(faqUrl().toString(QUrl::FullyEncoded).toHtmlEscaped()) +
                         tr("FAQ") + QStringLiteral("</a>"));
}
