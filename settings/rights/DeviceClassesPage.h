#pragma once

#include "OrvTypes.h"

#include <QPixmap>
#include <QString>
#include <QWidget>

#include <array>
#include <optional>

class QComboBox;
class QLabel;

namespace Ui {
class DeviceClassesPage;
}

// The Device Types page: one right per device class. Its buttons hand a list of class rules
// to the page's owner (rightsChanged), which deploys it and then calls loadRights.
class DeviceClassesPage : public QWidget
{
    Q_OBJECT

public:
    explicit DeviceClassesPage(QWidget *parent = nullptr);
    ~DeviceClassesPage() override;

    // Reloads every row from the service's class rules.
    void loadRights();
    // Denied classes among Local Printers, Bluetooth and WiFi, never less than 1.
    int blockedPortsCount();
    // The texts the form does not hold: the combo items.
    void retranslateUserCreatedStrings();

signals:
    void widgetShown(QString locationString);
    void rightsChanged(QString localRightsList);

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private slots:
    void saveSettings();
    void allowAllPushed();
    void blockAllPushed();

private:
    enum ListMode
    {
        BlockAllMode = 0,
        AllowAllMode = 1,
        SaveMode = 2
    };

    void initialize();
    QComboBox *comboForType(OrvDevice type) const;
    QLabel *statusIconForType(OrvDevice type) const;
    static QPixmap iconForRight(OrvRight right);
    static QString rightTextForCombo(QComboBox *combo);
    QString buildRightsList(int mode) const;

    Ui::DeviceClassesPage *ui;
    int m_blockedPortsCount = 0;
    // The right each class code had in the last load that named it. Save writes it back for
    // the codes it cannot read from a combo.
    std::array<std::optional<int>, odLast + 1> m_loadedRights;
    // Each class code's row widgets; null for the codes without a row.
    std::array<QComboBox *, odLast + 1> m_combos = {};
    std::array<QLabel *, odLast + 1> m_statusIcons = {};
};
