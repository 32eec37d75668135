#pragma once

#include <QWidget>

// The Device Types page: one right per device class.
class DeviceClassesPage : public QWidget
{
    Q_OBJECT

public:
    explicit DeviceClassesPage(QWidget *parent = nullptr);

    void loadRights();
    // Denied classes among Local Printers, Bluetooth and WiFi, never less than 1.
    int blockedPortsCount();

signals:
    void widgetShown(QString locationString);
    void rightsChanged(QString localRightsList);

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    int m_blockedPortsCount = 0;
};
