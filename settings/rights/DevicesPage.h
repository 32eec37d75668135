#pragma once

#include "OrvTypes.h"

#include <QHash>
#include <QList>
#include <QSharedPointer>
#include <QWidget>

class QAction;
class QMenu;
class QMovie;
class QTableWidget;
class QTableWidgetItem;
class UsbDevice;
class UserDescriptionDelegate;

namespace Ui {
class DevicesPage;
}

// The Devices page: every device of the service's list with its right. A click on a
// device's status bubble opens the rights wizard; the page emits the resulting rights lines
// and leaves their deployment to the window.
class DevicesPage : public QWidget
{
    Q_OBJECT

public:
    // Records are shared so that a reload inside a modal loop (the rights wizard, the
    // context menu) cannot free a record that the loop's caller still uses.
    using DeviceList = QList<QSharedPointer<UsbDevice>>;

    struct TableCounts
    {
        int allowed = 0;
        int blocked = 0;
    };

    explicit DevicesPage(QWidget *parent = nullptr);
    ~DevicesPage() override;

    // Counters of the last device list: allowed devices, and all others.
    int allowedDevicesCount() const { return m_allowedDevicesCount; }
    int blockedDevicesCount() const { return m_blockedDevicesCount; }

    // Rebuilds a devices table (the page's form) with one row per record, sorted by the
    // header's sort column; the table step of populateTable.
    static TableCounts fillTable(QTableWidget *table, const DeviceList &devices);

signals:
    void widgetShown(QString locationString);
    void rightsChanged(QString localRightsList);

public slots:
    void populateTable();
    void refreshDevicesList();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private slots:
    void changeMouseCursor(QTableWidgetItem *item);
    void openRightsWizard(QTableWidgetItem *item);
    void allowAllPushed();
    void blockAllPushed();
    void exploreDevice();
    void editUserDescription();
    void selectRight();
    void deleteDevice();
    void saveUserDescription(QWidget *editor);
    void setCurrentSelectedDevice();

private:
    static QString deviceTypeName(OrvDevice type);
    QString rightsLineForDevice(UsbDevice *device, int mode);
    QString rightsListForAllDevices(int mode);
    void buildContextMenu();
    void initialize();
    QSharedPointer<UsbDevice> deviceForId(int id) const;

    Ui::DevicesPage *ui;
    DeviceList m_devices;
    QHash<int, QSharedPointer<UsbDevice>> m_devicesById;
    QSharedPointer<UsbDevice> m_currentSelectedDevice;
    QTableWidgetItem *m_currentUserDescriptionItem = nullptr;
    int m_allowedDevicesCount = 0;
    int m_blockedDevicesCount = 0;
    UserDescriptionDelegate *m_userDescriptionDelegate = nullptr;
    QMenu *m_contextMenu = nullptr;
    bool m_contextMenuRunning = false;
    QAction *m_exploreAction = nullptr;
    QAction *m_editUserDescriptionAction = nullptr;
    QAction *m_selectRightAction = nullptr;
    QAction *m_deleteDeviceAction = nullptr;
    QMovie *m_animation = nullptr;
    // Whether the header state was read at the last show: one that was not is not stored
    // over the user's at the hide.
    bool m_headerRead = false;
};
