#pragma once

#include "RightsDeployment.h"

#include <QDialog>
#include <QFuture>
#include <QFutureWatcher>
#include <QHash>
#include <QRect>
#include <QString>

class AboutPage;
class ComputerSettingsPage;
class CustomToolBoxItem;
class DeviceClassesPage;
class DevicesPage;
class HelpPage;
class LogsReportPage;
class OrvFarlanePage;
class QAction;
class QLocalServer;
class QProgressDialog;
class SystemAlertsPage;
class UpdatePage;

namespace Ui {
class OrvVelmoDialog;
}

// The settings application's main window: status header, navigation on the left, and the
// stack of pages on the right. Listens on "settings-console" for the service's device
// changes and for a second start's "activate".
class OrvVelmoDialog : public QDialog
{
    Q_OBJECT

public:
    // Stack indexes of the pages.
    enum PageIndex
    {
        DevicesPageIndex = 0,
        DeviceClassesPageIndex = 1,
        LogsReportPageIndex = 2,
        SystemAlertsPageIndex = 3,
        ComputerSettingsPageIndex = 4,
        HelpPageIndex = 5,
        AboutPageIndex = 6,
        UpdatePageIndex = 7,
        OrvFarlanePageIndex = 8
    };

    explicit OrvVelmoDialog(QWidget *parent = nullptr);
    ~OrvVelmoDialog() override;

    // The rights list kept for the deployment.
    const QString &rightsListToSend() const { return listToSend; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private slots:
    void deployRightsList(QString listToSend);
    void selectFirstActionInToolBox(int index);
    void refreshDevices();
    void updateStatusHeader();
    void goHome();
    void OnNewConnection();

private:
    void initialize();
    void createPages();
    void createToolBox();
    void retranslateUserCreatedStrings();
    void setSectionTitles(const QList<QPair<CustomToolBoxItem *, QString>> &titles);
    void fitStatusHeader();
    QString padSectionTitle(const QString &title) const;
    void startLocalServer();

    Ui::OrvVelmoDialog *ui;
    // The form's minimum width of the tool box; it grows from there for longer titles.
    int toolBoxLeastWidth = 0;
    // The status header's width and its widgets' places in the form: the least they get.
    int statusHeaderLeastWidth = 0;
    QHash<QWidget *, QRect> statusHeaderForm;

    DevicesPage *devicesPage = nullptr;
    DeviceClassesPage *deviceClassesPage = nullptr;
    ComputerSettingsPage *computerSettingsPage = nullptr;
    LogsReportPage *logsReportPage = nullptr;
    SystemAlertsPage *systemAlertsPage = nullptr;
    HelpPage *helpPage = nullptr;
    AboutPage *aboutPage = nullptr;
    UpdatePage *updatePage = nullptr;
    OrvFarlanePage *orvFarlanePage = nullptr;

    CustomToolBoxItem *rightsSection = nullptr;
    CustomToolBoxItem *reportsSection = nullptr;
    CustomToolBoxItem *alertsSection = nullptr;
    CustomToolBoxItem *settingsSection = nullptr;
    CustomToolBoxItem *supportSection = nullptr;
    CustomToolBoxItem *aboutSection = nullptr;

    QAction *devicesAction = nullptr;
    QAction *deviceTypesAction = nullptr;
    QAction *generalSettingsAction = nullptr;
    QAction *logsReportAction = nullptr;
    QAction *alertsSettingsAction = nullptr;
    QAction *helpAction = nullptr;
    QAction *aboutAction = nullptr;
    QAction *updateAction = nullptr;
    QAction *farlaneAction = nullptr;

    QProgressDialog *progressDialog = nullptr;
    QFutureWatcher<void> deployWatcher;
    QFuture<void> deployFuture;
    QString listToSend;
    RightsDeployment deployment;

    QLocalServer *server = nullptr;
    // Whether the stored geometry was read: a window that opened at its form size after a
    // failed read does not store that size over the user's.
    bool geometryRead = false;
};
