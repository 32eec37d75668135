#pragma once

#include <QWidget>

// The Devices page: every known device with its right.
class DevicesPage : public QWidget
{
    Q_OBJECT

public:
    explicit DevicesPage(QWidget *parent = nullptr);

    // Counters of the last device list: allowed devices, and all others.
    int allowedDevicesCount() const { return m_allowedDevicesCount; }
    int blockedDevicesCount() const { return m_blockedDevicesCount; }

signals:
    void widgetShown(QString locationString);
    void rightsChanged(QString localRightsList);

public slots:
    void populateTable();
    void refreshDevicesList();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    int m_allowedDevicesCount = 0;
    int m_blockedDevicesCount = 0;
};
