#pragma once

#include "RightsDeployment.h"

#include <QDialog>
#include <QFuture>
#include <QFutureWatcher>
#include <QString>

class DeviceClassesPage;
class DevicesPage;
class QLocalServer;
class QProgressDialog;

namespace Ui {
class TipsDialog;
}

// The first-run assistant: the Device Types page, then the Devices page, with their rights
// deployed as the main window deploys them. runFirstTimeSequence puts the language chooser
// before it and the tray notice after it; while the assistant runs it listens on
// "settings-console" as the main window would.
class TipsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TipsDialog(QWidget *parent = nullptr);
    ~TipsDialog() override;

    // Language chooser, assistant, tray notice; gives the notice's result.
    int runFirstTimeSequence();

    // Whether the "settings-console" server listens.
    bool startLocalServer();
    void stopLocalServer();

    // The rights list kept for the deployment.
    const QString &rightsListToSend() const { return listToSend; }

protected:
    void changeEvent(QEvent *event) override;

private slots:
    void on_prevButton_clicked();
    void on_nextButton_clicked();
    void saveRights(const QString &rightsList);
    void refreshDevices();
    void OnNewConnection();

private:
    void initialize();

    Ui::TipsDialog *ui;
    DeviceClassesPage *deviceClassesPage = nullptr;
    DevicesPage *devicesPage = nullptr;
    int pageIndex = 0;

    QProgressDialog *progressDialog = nullptr;
    QFutureWatcher<void> deployWatcher;
    QFuture<void> deployFuture;
    QString listToSend;
    RightsDeployment deployment;

    QLocalServer *server = nullptr;
};
