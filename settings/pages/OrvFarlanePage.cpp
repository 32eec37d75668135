/*
 * Shows the networked-edition notice, with both links pointing to the product site for the current
 * interface language. The notice is rebuilt on every show and every language change, because its
 * text is formatted in code and retranslateUi would reset it to the form's version.
 */
#include "OrvFarlanePage.h"
#include "ui_OrvFarlanePage.h"

#include "LanguageList.h"
#include "ProductWebSite.h"

#include <QDebug>
#include <QEvent>

OrvFarlanePage::OrvFarlanePage(QWidget *parent) : QWidget(parent), ui(new Ui::OrvFarlanePage)
{
    ui->setupUi(this);
}

OrvFarlanePage::~OrvFarlanePage()
{
    delete ui;
}

void OrvFarlanePage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Announces the page before refreshing the notice.
    emit widgetShown(tr("Orvane Farlane"));
    // The language may have changed while another page was shown.
    retranslateUserCreatedStrings();
}

void OrvFarlanePage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        retranslateUserCreatedStrings();
    }
}

void OrvFarlanePage::retranslateUserCreatedStrings()
{
    // The language is read again on each call rather than kept.
    const QString language = LanguageList::currentCode();
    const QString webSite = ProductWebSite::url(language);
    const QString networkedEdition = ProductWebSite::networkedEditionUrl(language);
    qDebug().noquote() << "OrvFarlanePage::retranslateUserCreatedStrings web site:" << webSite;
    qDebug().noquote() << "OrvFarlanePage::retranslateUserCreatedStrings networked edition:"
                       << networkedEdition;
    // One arg call with two strings fills %1 and %2 together; each address is HTML-escaped so that
    // it cannot break the href attributes.
    ui->protectComputersLabel->setText(
        tr("To protect all computers in your network from one central place use <a "
           "href=\"%1\">Orvane</a>. It offers protection for Windows and Mac computers and lets "
           "you manage them through a web-based interface. Orvane offers you also additional "
           "security and monitoring features that are required in a larger network.<p>Try "
           "Orvane today <a href=\"%2\">here.</a></p>")
            .arg(webSite.toHtmlEscaped(), networkedEdition.toHtmlEscaped()));
}
