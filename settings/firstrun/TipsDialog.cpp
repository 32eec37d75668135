/*
 * Runs the first-run assistant as a two-page stack: the device-classes page is built with the
 * dialog, and the devices page is built on the first Next. Each page's rightsChanged goes to
 * saveRights, which shows the shared busy dialog and starts a deployment. The watcher's finished
 * signal closes that dialog and reloads both pages. runFirstTimeSequence shows the language
 * chooser, then runs this dialog with the local server listening, then shows the tray notice.
 * Messages that reach the server either reload the devices or bring the window forward.
 */
#include "TipsDialog.h"
#include "ui_TipsDialog.h"

#include "DeviceClassesPage.h"
#include "DevicesPage.h"
#include "LanguageChooserDialog.h"
#include "MinimizeInformationMessageBox.h"
#include "OrvConstants.h"
#include "PeerMessageReceiver.h"
#include "ServiceClient.h"
#include "TextFit.h"

#include <QDebug>
#include <QEvent>
#include <QLocalServer>
#include <QProgressDialog>

namespace {

// The name is turned into the listen path by ServiceClient::socketPath.
const QString ServerName = QStringLiteral("settings-console");

} // namespace

TipsDialog::TipsDialog(QWidget *parent) : QDialog(parent), ui(new Ui::TipsDialog)
{
    ui->setupUi(this);
    initialize();
}

TipsDialog::~TipsDialog()
{
    // Deleting the server first disconnects its newConnection signal, so OnNewConnection cannot
    // run while the rest is torn down.
    stopLocalServer();
    // A deployment asked for is never dropped.
    deployment.waitForDone();
    delete ui;
}

void TipsDialog::initialize()
{
    // One busy dialog serves every deployment; changeEvent sets its title again after a language
    // change.
    progressDialog = RightsDeployment::createBusyDialog(this, tr("Status"));

    // Qt::Window keeps it a window of its own even when it is given a parent.
    setWindowFlags(Qt::Window | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);

    deviceClassesPage = new DeviceClassesPage(this);
    TextFit::keepWrappedTextsWhole(deviceClassesPage);
    ui->stackedWidget->insertWidget(0, deviceClassesPage);
    // pageIndex is still 0 here, so the classes page shows and Previous stays hidden.
    ui->stackedWidget->setCurrentIndex(pageIndex);
    ui->prevButton->hide();

    connect(deviceClassesPage, &DeviceClassesPage::rightsChanged, this, &TipsDialog::saveRights);
    // Slots run in the order they were connected: the busy dialog closes first, then both pages
    // reload what the deployment wrote.
    connect(&deployWatcher, &QFutureWatcher<void>::finished, progressDialog, &QWidget::close);
    connect(&deployWatcher, &QFutureWatcher<void>::finished, this, &TipsDialog::refreshDevices);
}

void TipsDialog::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        progressDialog->setWindowTitle(tr("Status"));
    }
}

void TipsDialog::on_nextButton_clicked()
{
    // On the second page this button reads "Close", so a click ends exec with Rejected.
    if (pageIndex == 1) {
        reject();
        return;
    }
    pageIndex = 1;
    ui->nextButton->setText(tr("Close"));
    ui->prevButton->show();
    ui->locationLabel->setText(tr("Here you can edit rights for a particular connected device"));
    // The devices page is built on the first visit only and then kept; it sits at index 1, behind
    // the classes page at 0.
    if (!devicesPage) {
        devicesPage = new DevicesPage(this);
        TextFit::keepWrappedTextsWhole(devicesPage);
        ui->stackedWidget->insertWidget(1, devicesPage);
        connect(devicesPage, &DevicesPage::rightsChanged, this, &TipsDialog::saveRights);
    }
    ui->stackedWidget->setCurrentIndex(1);
}

void TipsDialog::on_prevButton_clicked()
{
    if (pageIndex != 1)
        return;
    pageIndex = 0;
    ui->stackedWidget->setCurrentIndex(0);
    ui->nextButton->setText(tr("Next"));
    ui->prevButton->hide();
    ui->locationLabel->setText(tr("Here you can edit rights for device classes"));
}

void TipsDialog::saveRights(const QString &rightsList)
{
    listToSend = rightsList;
    RightsDeployment::showBusyDialog(progressDialog,
                                     tr("Please wait while applying new rights on your devices."));
    // Queued after any deployment still under way; the watcher follows the last one.
    deployFuture = deployment.start(listToSend);
    deployWatcher.setFuture(deployFuture);
}

void TipsDialog::refreshDevices()
{
    // The devices page does not exist until the user has gone past the first page.
    if (devicesPage)
        devicesPage->refreshDevicesList();
    deviceClassesPage->loadRights();
}

bool TipsDialog::startLocalServer()
{
    // A second start replaces the earlier server; deleting null does nothing.
    delete server;
    // No parent: the server field owns it until stopLocalServer or the next start deletes it.
    server = new QLocalServer();
    qDebug() << "Start local server: " << ServerName;
    connect(server, &QLocalServer::newConnection, this, &TipsDialog::OnNewConnection);
    if (PeerMessageReceiver::listen(server, ServiceClient::socketPath(ServerName)))
        return true;
    qDebug() << "failed to listen on " << ServerName;
    return false;
}

void TipsDialog::stopLocalServer()
{
    delete server;
    server = nullptr;
}

void TipsDialog::OnNewConnection()
{
    // A null server means stopLocalServer has already run.
    if (!server)
        return;
    QString message;
    if (!PeerMessageReceiver::receive(server, &message))
        return;
    if (message.startsWith(MESSAGE_DEVICE_CHANGED)) {
        refreshDevices();
    } else if (message.startsWith(MESSAGE_ACTIVATE)) {
        // Only the minimized bit is cleared, so a window minimized while maximized comes back
        // maximized.
        if (isMinimized())
            setWindowState(windowState() & ~Qt::WindowMinimized);
        raise();
        activateWindow();
    }
}

int TipsDialog::runFirstTimeSequence()
{
    qDebug() << "TipsDialog::runFirstTimeSequence";
    {
        // The scope destroys the chooser before the assistant opens.
        LanguageChooserDialog chooser(nullptr);
        chooser.exec();
    }
    startLocalServer();
    exec();
    stopLocalServer();
    // Parented to this dialog, after the server has stopped.
    MinimizeInformationMessageBox notice(this);
    return notice.exec();
}
