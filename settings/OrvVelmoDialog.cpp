/*
 * Builds the settings main window from its form: nine pages in a stacked widget, six tool-box
 * sections whose actions switch those pages, and a status header of counts. The order of
 * construction matters: createPages runs before createToolBox and updateStatusHeader, and
 * retranslateUserCreatedStrings runs after initialize, because it sets texts on actions and
 * sections that initialize creates. A rights change from either rights page starts a
 * RightsDeployment job, and its watcher then closes the busy dialog and reloads the pages. A local
 * server receives short messages that refresh the device list or bring the window forward, and
 * closing stores geometry and language only when they were read.
 */
#include "OrvVelmoDialog.h"
#include "ui_OrvVelmoDialog.h"

#include "AboutPage.h"
#include "ComputerSettingsPage.h"
#include "CustomToolBoxItem.h"
#include "DeviceClassesPage.h"
#include "DevicesPage.h"
#include "HelpPage.h"
#include "LogsReportPage.h"
#include "OrvBuildSettings.h"
#include "OrvConstants.h"
#include "OrvFarlanePage.h"
#include "OrvVelmoApplication.h"
#include "PeerMessageReceiver.h"
#include "RightsDeployment.h"
#include "ScreenFit.h"
#include "ServiceClient.h"
#include "ServiceSettings.h"
#include "SystemAlertsPage.h"
#include "TextFit.h"
#include "UpdatePage.h"

#include <QAction>
#include <QCloseEvent>
#include <QDebug>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLayout>
#include <QLocalServer>
#include <QProgressDialog>

#include <sys/stat.h>

namespace {

// The name of the local socket; ServiceClient::socketPath turns it into the path the server
// listens on.
const QString ServerName = QStringLiteral("settings-console");

} // namespace

OrvVelmoDialog::OrvVelmoDialog(QWidget *parent) : QDialog(parent), ui(new Ui::OrvVelmoDialog)
{
    ui->setupUi(this);
    // Taken before any title is set: setSectionTitles always widens from this form minimum, so
    // after a language change the tool box can shrink back as well as grow.
    toolBoxLeastWidth = ui->customToolBox->minimumWidth();
    // Each direct child of the header frame is recorded at its form geometry, and fitStatusHeader
    // always lays out from these places, so repeated fits never add up their shifts.
    for (QWidget *widget :
         ui->multiplyFrame->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        statusHeaderForm.insert(widget, widget->geometry());
    statusHeaderLeastWidth = ui->multiplyFrame->minimumWidth();
    // Only a link for the cursor and the click; it is never opened.
    ui->leftLogoLabel->setText(
        QStringLiteral("<a href=\"" ORV_MAKER_WEB_SITE_URL
                       "\"><img src=\":/resources/images/orv_velmo_logo_small.png\"/></a>"));
    // initialize creates the actions, sections and busy dialog that retranslateUserCreatedStrings
    // sets texts on; in the other order it would call through null pointers.
    initialize();
    retranslateUserCreatedStrings();
}

OrvVelmoDialog::~OrvVelmoDialog()
{
    // A deployment asked for is never dropped, not even at the very end.
    deployment.waitForDone();
    delete ui;
}

void OrvVelmoDialog::initialize()
{
    progressDialog = RightsDeployment::createBusyDialog(this, tr("Status"));

    // CustomizeWindowHint turns the default hints off, so the window gets only the hints listed
    // here, minimize and maximize included, and no context help button.
    setWindowFlags(Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);

    createPages();
    // A page that needs more height than the screen gives scrolls inside the window.
    ScreenFit::scrollPages(ui->mainStackedWidget);
    createToolBox();
    // Reads its counts from the pages, so it can only run after createPages.
    updateStatusHeader();

    connect(devicesPage, &DevicesPage::rightsChanged, this, &OrvVelmoDialog::deployRightsList);
    connect(deviceClassesPage, &DeviceClassesPage::rightsChanged, this,
            &OrvVelmoDialog::deployRightsList);
    // The link's address is dropped, because goHome takes no argument: clicking the logo only
    // navigates.
    connect(ui->leftLogoLabel, &QLabel::linkActivated, this, &OrvVelmoDialog::goHome);
    // Both connections fire on the same finished signal: one hides the busy dialog, the other
    // reloads the pages and the header counts.
    connect(&deployWatcher, &QFutureWatcher<void>::finished, progressDialog, &QWidget::close);
    connect(&deployWatcher, &QFutureWatcher<void>::finished, this, &OrvVelmoDialog::refreshDevices);
    // After a language change the device list is rebuilt.
    connect(computerSettingsPage, &ComputerSettingsPage::languageChanged, devicesPage,
            &DevicesPage::refreshDevicesList);

    startLocalServer();

    // ServiceSettings::value fills geometryRead through the pointer; closeEvent checks that flag
    // before it stores anything.
    const QByteArray geometry =
        ServiceSettings().value(SETTING_GEOMETRY, QByteArray(), &geometryRead).toByteArray();
    if (!geometryRead)
        qDebug() << "geometry could not be read; the stored one is kept";
    // Nothing stored yet, or a failed read, leaves the window at its form size.
    if (!geometry.isEmpty())
        restoreGeometry(geometry);
}

void OrvVelmoDialog::createPages()
{
    // Each page is created as a child of the dialog and later placed in the stack by insertWidget.
    devicesPage = new DevicesPage(this);
    deviceClassesPage = new DeviceClassesPage(this);
    computerSettingsPage = new ComputerSettingsPage(this);
    logsReportPage = new LogsReportPage(this);
    systemAlertsPage = new SystemAlertsPage(this);
    helpPage = new HelpPage(this);
    aboutPage = new AboutPage(this);
    updatePage = new UpdatePage(this);
    orvFarlanePage = new OrvFarlanePage(this);

    for (QWidget *page : std::initializer_list<QWidget *>{
             devicesPage, deviceClassesPage, computerSettingsPage, logsReportPage, systemAlertsPage,
             helpPage, aboutPage, updatePage, orvFarlanePage})
        TextFit::keepWrappedTextsWhole(page);

    QStackedWidget *stack = ui->mainStackedWidget;
    // In this order an index past the end appends, which gives the order of PageIndex.
    stack->insertWidget(DevicesPageIndex, devicesPage);
    stack->insertWidget(DeviceClassesPageIndex, deviceClassesPage);
    stack->insertWidget(ComputerSettingsPageIndex, computerSettingsPage);
    stack->insertWidget(LogsReportPageIndex, logsReportPage);
    stack->insertWidget(SystemAlertsPageIndex, systemAlertsPage);
    stack->insertWidget(HelpPageIndex, helpPage);
    stack->insertWidget(AboutPageIndex, aboutPage);
    stack->insertWidget(UpdatePageIndex, updatePage);
    stack->insertWidget(OrvFarlanePageIndex, orvFarlanePage);

    // Each page's widgetShown carries its title into the location label, so the label follows
    // whichever page the stack shows; the alerts page, for example, sends "E-mail Alerts".
    QLabel *location = ui->locationLabel;
    connect(devicesPage, &DevicesPage::widgetShown, location, &QLabel::setText);
    connect(deviceClassesPage, &DeviceClassesPage::widgetShown, location, &QLabel::setText);
    connect(computerSettingsPage, &ComputerSettingsPage::widgetShown, location, &QLabel::setText);
    connect(logsReportPage, &LogsReportPage::widgetShown, location, &QLabel::setText);
    connect(systemAlertsPage, &SystemAlertsPage::widgetShown, location, &QLabel::setText);
    connect(helpPage, &HelpPage::widgetShown, location, &QLabel::setText);
    connect(aboutPage, &AboutPage::widgetShown, location, &QLabel::setText);
    connect(updatePage, &UpdatePage::widgetShown, location, &QLabel::setText);
    connect(orvFarlanePage, &OrvFarlanePage::widgetShown, location, &QLabel::setText);
}

void OrvVelmoDialog::createToolBox()
{
    // The actions are created without text; retranslateUserCreatedStrings gives them their text at
    // start-up and again on every language change.
    devicesAction = new QAction(this);
    deviceTypesAction = new QAction(this);
    generalSettingsAction = new QAction(this);
    logsReportAction = new QAction(this);
    alertsSettingsAction = new QAction(this);
    helpAction = new QAction(this);
    aboutAction = new QAction(this);
    updateAction = new QAction(this);
    farlaneAction = new QAction(this);

    using Pairs = QList<CustomToolBoxItem::ActionPair>;
    rightsSection = new CustomToolBoxItem(
        Pairs{{devicesAction, DevicesPageIndex}, {deviceTypesAction, DeviceClassesPageIndex}}, 0,
        this, true);
    reportsSection =
        new CustomToolBoxItem(Pairs{{logsReportAction, LogsReportPageIndex}}, 1, this, false);
    alertsSection =
        new CustomToolBoxItem(Pairs{{alertsSettingsAction, SystemAlertsPageIndex}}, 2, this, false);
    settingsSection = new CustomToolBoxItem(
        Pairs{{generalSettingsAction, ComputerSettingsPageIndex}}, 3, this, false);
    supportSection = new CustomToolBoxItem(Pairs{{helpAction, HelpPageIndex}}, 4, this, false);
    aboutSection = new CustomToolBoxItem(Pairs{{aboutAction, AboutPageIndex},
                                               {updateAction, UpdatePageIndex},
                                               {farlaneAction, OrvFarlanePageIndex}},
                                         5, this, false);

    const QList<CustomToolBoxItem *> sections = {rightsSection,   reportsSection, alertsSection,
                                                 settingsSection, supportSection, aboutSection};
    for (CustomToolBoxItem *section : sections) {
        // A section's changeStackIndex goes straight to the stack, so the index in each pair must
        // match the position createPages gave that page.
        connect(section, &CustomToolBoxItem::changeStackIndex, ui->mainStackedWidget,
                &QStackedWidget::setCurrentIndex);
        ui->customToolBox->addItem(section);
        // The rights section is made current as it is added; goHome returns to the same section.
        if (section == rightsSection)
            ui->customToolBox->setCurrentItem(rightsSection);
    }
}

void OrvVelmoDialog::retranslateUserCreatedStrings()
{
    devicesAction->setText(tr("Devices"));
    deviceTypesAction->setText(tr("Device Types"));
    generalSettingsAction->setText(tr("General Settings"));
    logsReportAction->setText(tr("Logs Report"));
    alertsSettingsAction->setText(tr("Alerts Settings"));
    helpAction->setText(tr("Help"));
    aboutAction->setText(tr("About ORV Velmo"));
    updateAction->setText(tr("Update"));
    farlaneAction->setText(tr("Farlane"));

    // All titles are passed together, so the width is worked out from every title before any of
    // them is padded to it.
    setSectionTitles({{rightsSection, tr("Rights")},
                      {reportsSection, tr("Reports and Analysis")},
                      {alertsSection, tr("E-mail Alerts")},
                      {settingsSection, tr("Settings")},
                      {supportSection, tr("Support")},
                      {aboutSection, tr("About")}});

    // The busy dialog is created with its title in the starting language, so it is set again here
    // for each change.
    progressDialog->setWindowTitle(tr("Status"));

    // Refits the header as well, since the translated status text can change the width of its
    // column.
    updateStatusHeader();
}

void OrvVelmoDialog::setSectionTitles(const QList<QPair<CustomToolBoxItem *, QString>> &titles)
{
    // The tool box is at least as wide as the widest section needs for its title as it is;
    // the padding then reaches across that width.
    ui->customToolBox->ensurePolished();
    const QMargins margins = ui->customToolBox->layout()->contentsMargins();
    int width = toolBoxLeastWidth;
    // The style draws a title a few pixels in from where it measures it: room for the first
    // blank of the padding covers that.
    for (const auto &[section, title] : titles)
        width = qMax(width, margins.left() + section->widthFor(title + QLatin1Char(' ')) +
                                margins.right());
    // Set before padding: raising the minimum above the current width resizes the tool box, and
    // padSectionTitle reads that width.
    ui->customToolBox->setMinimumWidth(width);
    for (const auto &[section, title] : titles)
        section->setTitle(padSectionTitle(title));
}

QString OrvVelmoDialog::padSectionTitle(const QString &title) const
{
    // The blanks are measured in a fixed Tahoma 9 font, not the section's own font. A tool box of
    // 220 pixels with a 3-pixel blank gives 73 blanks. An advance of zero adds no blanks and
    // avoids a division by zero.
    const QFontMetrics metrics(QFont(QStringLiteral("Tahoma"), 9));
    const int spaceWidth = metrics.horizontalAdvance(QLatin1Char(' '));
    const int count = spaceWidth > 0 ? ui->customToolBox->width() / spaceWidth : 0;
    return title + QString(count, QLatin1Char(' '));
}

void OrvVelmoDialog::updateStatusHeader()
{
    qDebug() << "OrvVelmoDialog::updateStatusHeader";
    ui->nrDevicesAllowedLabel->setText(QString::number(devicesPage->allowedDevicesCount()));
    ui->nrDevicesBlockedLabel->setText(QString::number(devicesPage->blockedDevicesCount()));
    qDebug() << "Ports blocked: " << deviceClassesPage->blockedPortsCount();
    ui->nrPortsLabel->setText(QString::number(deviceClassesPage->blockedPortsCount()));
    // The threats count shown is the total count of logs.
    ui->nrThreatsLabel->setText(QString::number(logsReportPage->totalLogCount()));
    ui->deviceControlStatusLabel->setText(tr("Device Control Enabled"));
    // Fitted after the texts are set, because each widget's width comes from the size hint of its
    // new text.
    fitStatusHeader();
}

void OrvVelmoDialog::fitStatusHeader()
{
    // Three columns at the form's places and widths, unless a text or a count needs more:
    // then that column widens, and the columns after it move right with their separators,
    // keeping the form's gaps. The header grows with them.
    struct Column
    {
        QList<QWidget *> rows;
        QWidget *separatorBefore;
    };
    const QList<Column> columns = {
        {{ui->layoutWidget, ui->layoutWidget1}, nullptr},
        {{ui->layoutWidget2, ui->layoutWidget3}, ui->statusSeparator1},
        {{ui->protectionStatusLabel, ui->deviceControlStatusLabel}, ui->statusSeparator2}};
    ui->multiplyFrame->ensurePolished(); // the sizes come from the style sheet's fonts
    // shift only grows across columns: a later column never moves back left of where an earlier
    // one pushed it.
    int shift = 0;
    int formRight = 0;
    int right = 0;
    for (const Column &column : columns) {
        // As far right as the column before outgrew its place in the form.
        shift = qMax(shift, right - formRight);
        if (column.separatorBefore)
            column.separatorBefore->move(statusHeaderForm.value(column.separatorBefore).topLeft() +
                                         QPoint(shift, 0));
        formRight = 0;
        right = 0;
        for (QWidget *row : column.rows) {
            // Example: the first column ends at 100 in the form but its count needs to reach 130,
            // so the second column and its separator move 30 right; if the second then ends at 250
            // instead of its form's 200, the third column moves 50.
            QRect place = statusHeaderForm.value(row).translated(shift, 0);
            // A widget is never narrower than in the form; it only widens to fit its size hint.
            place.setWidth(qMax(place.width(), row->sizeHint().width()));
            row->setGeometry(place);
            formRight = qMax(formRight, statusHeaderForm.value(row).right() + 1);
            right = qMax(right, place.right() + 1);
        }
    }
    // The header keeps its form gap after the last column. For example, a least width of 400, a
    // form right of 380 and an actual right of 410 give 410 + 20 = 430; without any overflow it
    // stays at 400.
    ui->multiplyFrame->setFixedWidth(
        qMax(statusHeaderLeastWidth, right + (statusHeaderLeastWidth - formRight)));
}

void OrvVelmoDialog::deployRightsList(QString list)
{
    // Kept so rightsListToSend returns the last list asked for.
    listToSend = list;
    // The busy dialog is shown before the job starts, so it is already up even if the job finishes
    // at once.
    RightsDeployment::showBusyDialog(progressDialog,
                                     tr("Please wait while applying new rights on your devices."));
    // The job runs after any deployment still under way and merges over its result. The
    // watcher follows the last one, so the pages reload once everything asked for is done.
    deployFuture = deployment.start(listToSend);
    deployWatcher.setFuture(deployFuture);
}

void OrvVelmoDialog::selectFirstActionInToolBox(int index)
{
    static const int firstPages[] = {DevicesPageIndex,      LogsReportPageIndex,
                                     SystemAlertsPageIndex, ComputerSettingsPageIndex,
                                     HelpPageIndex,         AboutPageIndex};
    // Indexes outside 0 to 5 are ignored; the others follow the order of the tool-box sections, so
    // 1 opens LogsReportPageIndex, which is 2.
    if (index < 0 || index >= int(std::size(firstPages)))
        return;
    ui->mainStackedWidget->setCurrentIndex(firstPages[index]);
}

void OrvVelmoDialog::refreshDevices()
{
    devicesPage->refreshDevicesList();
    // Both rights pages reload before the header reads its counts from them.
    deviceClassesPage->loadRights();
    updateStatusHeader();
}

void OrvVelmoDialog::goHome()
{
    qDebug() << "Go HOME!";
    ui->customToolBox->manualSelectItem(rightsSection);
    ui->customToolBox->setCurrentItem(rightsSection);
}

void OrvVelmoDialog::keyPressEvent(QKeyEvent *event)
{
    // Neither Escape nor Return may close the window: it closes only through its close button.
    if (event->key() == Qt::Key_Escape)
        event->ignore();
    else
        event->accept();
}

void OrvVelmoDialog::closeEvent(QCloseEvent *event)
{
    // The busy dialog can be closed on its own; the window still lets no deployment go.
    deployment.waitForDone();
    // When the read failed, the window may be showing the form size rather than the user's size,
    // so nothing is written.
    if (geometryRead)
        ServiceSettings().setValue(SETTING_GEOMETRY, saveGeometry());
    else
        qDebug() << "geometry not stored: it could not be read";
    // The plain widget handling: no reject, so the modal run ends with 0 once hidden.
    QWidget::closeEvent(event);
    // Without an application object, no language is stored.
    if (gApplication) {
        // languageSettled is false after a failed read of the stored language, and then the
        // fallback is not written over the stored one.
        if (gApplication->languageSettled())
            ServiceSettings().setValue(SETTING_LANGUAGE, gApplication->language());
        else
            qDebug() << "language not stored: it could not be read";
    }
}

void OrvVelmoDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
}

void OrvVelmoDialog::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // retranslateUi resets only the form's texts. The texts built in code follow, and they also
    // refit the tool-box width and the status header.
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        retranslateUserCreatedStrings();
    }
}

void OrvVelmoDialog::startLocalServer()
{
    qDebug() << "Start pipes server: " << ServerName;
    // A child of the dialog, so it is destroyed along with it.
    server = new QLocalServer(this);
    connect(server, &QLocalServer::newConnection, this, &OrvVelmoDialog::OnNewConnection);

    // The service runs as another user and must be able to connect.
    const mode_t previousMask = umask(011);
    // A failure is only logged; the window still works without the server.
    if (!PeerMessageReceiver::listen(server, ServiceClient::socketPath(ServerName)))
        qDebug() << "failed to listen on " << ServerName;
    // Restored at once, so files created later get the usual mask.
    umask(previousMask);
}

void OrvVelmoDialog::OnNewConnection()
{
    QString message;
    // If nothing can be received, the connection is dropped without any action.
    if (!PeerMessageReceiver::receive(server, &message))
        return;
    // Messages are matched by prefix, so text after the prefix is allowed; any other message is
    // ignored.
    if (message.startsWith(MESSAGE_DEVICE_CHANGED)) {
        devicesPage->refreshDevicesList();
    } else if (message.startsWith(MESSAGE_ACTIVATE)) {
        // Only the minimized bit is cleared, so a window that was maximized comes back maximized.
        if (isMinimized())
            setWindowState(windowState() & ~Qt::WindowMinimized);
        raise();
        activateWindow();
    }
}
