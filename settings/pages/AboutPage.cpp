#include "AboutPage.h"
#include "ui_AboutPage.h"

#include "LanguageList.h"
#include "OrvBuildSettings.h"
#include "OrvConstants.h"
#include "ProductWebSite.h"

#include <QDesktopServices>
#include <QEvent>
#include <QUrl>

AboutPage::AboutPage(QWidget *parent) : QWidget(parent), ui(new Ui::AboutPage)
{
    ui->setupUi(this);
    // The maker's address is only there for the cursor and the click; the click opens the
    // product site of the interface language instead.
    ui->tarnixLogoLabel->setText(
        QStringLiteral("<a href=\"%1\"><img src=\":/resources/images/tarnix_small.png\"/></a>")
            .arg(QStringLiteral(ORV_MAKER_WEB_SITE_URL).toHtmlEscaped()));
    connect(ui->tarnixLogoLabel, &QLabel::linkActivated, this, &AboutPage::openOrvWebSite);
    retranslateUserCreatedStrings();
}

AboutPage::~AboutPage()
{
    delete ui;
}

void AboutPage::openOrvWebSite()
{
    QDesktopServices::openUrl(QUrl(ProductWebSite::url(LanguageList::currentCode())));
}

void AboutPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    emit widgetShown(tr("About"));
}

void AboutPage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        // retranslateUi puts back the form's plain words, so the filled-in texts come after it.
        ui->retranslateUi(this);
        retranslateUserCreatedStrings();
    }
}

void AboutPage::retranslateUserCreatedStrings()
{
    ui->versionLabel->setText(
        tr("<b>Orvane Velmo <h6>version %1</h6></b>").arg(APPLICATION_VERSION));
    // The same English agreement for every language; only the link's words are translated.
    ui->eulaLabel->setText(QStringLiteral("<a href=\"%1\">").arg(EULA_URL.toHtmlEscaped()) +
                           tr("End User License Agreement") + QStringLiteral("</a>"));
}
