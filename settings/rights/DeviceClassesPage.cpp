/*
 * Shows one right per device class as a combo box with a status icon. Class codes map to their
 * widgets through m_combos and m_statusIcons. loadRights fills the combos from DeviceListUtil's
 * class rights and remembers each right it loaded. Save, Allow all and Block all each turn the
 * page into a tab-separated list, one line per code from odFirst to odLast, and emit it through
 * rightsChanged.
 */
#include "DeviceClassesPage.h"
#include "ui_DeviceClassesPage.h"

#include "DeviceListUtil.h"
#include "TextFit.h"

#include <QDebug>
#include <QEvent>

DeviceClassesPage::DeviceClassesPage(QWidget *parent)
    : QWidget(parent), ui(new Ui::DeviceClassesPage)
{
    ui->setupUi(this);
    initialize();
}

DeviceClassesPage::~DeviceClassesPage()
{
    delete ui;
}

// One row of the page: its class code, its widgets, and whether the user may change it.
#define ORV_ROW(type, stem, editable)                                                              \
    {                                                                                              \
        type, ui->stem##Label, ui->stem##StatusIcon, ui->stem##ComboBox, editable                  \
    }

void DeviceClassesPage::initialize()
{
    struct Row
    {
        OrvDevice type;
        QLabel *label;
        QLabel *icon;
        QComboBox *combo;
        bool editable;
    };
    // 21, 26 and 27 have no row. Disabled rows are classes this edition cannot control: they
    // show their right and still go into a saved list, but cannot be changed.
    const Row rows[] = {
        ORV_ROW(odUsbStorage, usbStorage, true),
        ORV_ROW(odInternalCd, internalCd, true),
        ORV_ROW(odInternalCardReader, internalCardReader, true),
        ORV_ROW(odInternalFloppy, internalFloppy, true),
        ORV_ROW(odLocalPrinters, localPrinters, true),
        ORV_ROW(odWindowsPortable, windowsPortable, false),
        ORV_ROW(odDigitalCamera, digitalCamera, false),
        ORV_ROW(odBlackBerry, blackBerry, false),
        ORV_ROW(odMobilePhones, mobilePhones, false),
        ORV_ROW(odSmartUsbSync, smartUsbSynch, false),
        ORV_ROW(odSmartWindows, smartWindows, false),
        ORV_ROW(odSmartSymbian, smartSymbian, false),
        ORV_ROW(odIPhone, iPhone, true),
        ORV_ROW(odIPad, iPad, true),
        ORV_ROW(odIPod, iPod, true),
        ORV_ROW(odWebcam, webcam, true),
        ORV_ROW(odWifi, wifi, true),
        ORV_ROW(odBluetooth, bluetooth, true),
        ORV_ROW(odFirewire, firewire, true),
        ORV_ROW(odThunderbolt, serialPort, true),
        ORV_ROW(odSerialAta, serialATA, false),
        ORV_ROW(odPcmcia, pcmcia, false),
        ORV_ROW(odCardReaderMtd, cardReaderMTD, false),
        ORV_ROW(odCardReaderScsi, cardReaderSCSI, false),
        ORV_ROW(odZipDrive, zipDrive, false),
    };
    for (const Row &row : rows) {
        m_combos[row.type] = row.combo;
        m_statusIcons[row.type] = row.icon;
    }

    connect(ui->savePushButton, &QPushButton::clicked, this, &DeviceClassesPage::saveSettings);
    connect(ui->allowAllPushButton, &QPushButton::clicked, this,
            &DeviceClassesPage::allowAllPushed);
    connect(ui->blockAllPushButton, &QPushButton::clicked, this,
            &DeviceClassesPage::blockAllPushed);

    // Translation comes before loading because loadRights copies each combo's current item text
    // into its icon's tooltip.
    retranslateUserCreatedStrings();
    loadRights();

    ui->plumwickSecureComboBox->hide();
    ui->plumwickSecureStatusIcon->hide();
    ui->plumwickSecureLabel->hide();

    // Both columns side by side, whatever the texts: the rows scroll only up and down.
    TextFit::keepContentWidth(ui->scrollArea);

    // Rows are disabled only after loading, so a locked combo still shows the right it was loaded
    // with.
    for (const Row &row : rows) {
        if (!row.editable) {
            row.label->setEnabled(false);
            row.combo->setEnabled(false);
        }
    }
}

#undef ORV_ROW

QComboBox *DeviceClassesPage::comboForType(OrvDevice type) const
{
    // Codes outside odFirst..odLast give null rather than index past the arrays, and every caller
    // skips a null.
    return type >= odFirst && type <= odLast ? m_combos[type] : nullptr;
}

QLabel *DeviceClassesPage::statusIconForType(OrvDevice type) const
{
    return type >= odFirst && type <= odLast ? m_statusIcons[type] : nullptr;
}

QPixmap DeviceClassesPage::iconForRight(OrvRight right)
{
    switch (right) {
    case orDeny:
        return QPixmap(QStringLiteral(":/resources/images/device_red.png"));
    case orAllow:
        return QPixmap(QStringLiteral(":/resources/images/device_green.png"));
    case orReadOnly:
        return QPixmap(QStringLiteral(":/resources/images/device_yellow.png"));
    }
    return QPixmap();
}

QString DeviceClassesPage::rightTextForCombo(QComboBox *combo)
{
    // Index 0 gives "0", index 1 gives "1" and index 2 (read-only) gives "10". A missing combo, or
    // index -1 when no item is current, gives a null string, which buildRightsList checks for.
    switch (combo ? combo->currentIndex() : -1) {
    case 0:
        return QStringLiteral("0");
    case 1:
        return QStringLiteral("1");
    case 2:
        return QStringLiteral("10");
    default:
        return QString();
    }
}

void DeviceClassesPage::loadRights()
{
    QString rightsText;
    const QList<QPair<OrvDevice, OrvRight>> rights = DeviceListUtil().getClassRights(rightsText);

    m_blockedPortsCount = 0;
    for (const auto &[type, right] : rights) {
        // Only denied local printers, Bluetooth and Wi-Fi are counted.
        if ((type == odLocalPrinters || type == odBluetooth || type == odWifi) && right == orDeny)
            ++m_blockedPortsCount;
        // If a code comes twice, the last right wins.
        if (type >= odFirst && type <= odLast)
            m_loadedRights[type] = right;

        QComboBox *combo = comboForType(type);
        if (combo)
            combo->setCurrentIndex(right == orReadOnly ? 2 : right == orAllow ? 1 : 0);
        if (QLabel *icon = statusIconForType(type)) {
            icon->setPixmap(iconForRight(right));
            // A class with an icon but no combo gets an empty tooltip.
            icon->setToolTip(combo ? combo->currentText() : QString());
        }
    }
}

int DeviceClassesPage::blockedPortsCount()
{
    // A count of zero is both returned and stored as 1.
    if (m_blockedPortsCount < 1)
        m_blockedPortsCount = 1;
    return m_blockedPortsCount;
}

QString DeviceClassesPage::buildRightsList(int mode) const
{
    QString list;
    // Each code gives one line. Code 5 with Allow Access selected gives "5\t0\t0\t\t1\t0\t\t1\n",
    // and with read-only selected the fifth field becomes "10".
    for (int code = odFirst; code <= odLast; ++code) {
        QString right;
        switch (mode) {
        case BlockAllMode:
            right = QStringLiteral("0");
            break;
        case AllowAllMode:
            right = QStringLiteral("1");
            break;
        default:
            right = rightTextForCombo(comboForType(OrvDevice(code)));
            // No row (21, 26, 27) or no current item: the last loaded right goes back as it
            // came, and a code never loaded is left out, so the service keeps its own rule.
            // An empty right field would reach the kernel extension as a broken rule.
            if (right.isNull()) {
                if (!m_loadedRights[code])
                    continue;
                // The loaded right is written as its numeric enum value, not as a combo's text
                // code.
                right = QString::number(*m_loadedRights[code]);
            }
            break;
        }
        list += QString::number(code) + QStringLiteral("\t0\t0\t\t") + right +
                QStringLiteral("\t0\t\t1\n");
    }
    return list;
}

void DeviceClassesPage::saveSettings()
{
    emit rightsChanged(buildRightsList(SaveMode));
}

void DeviceClassesPage::allowAllPushed()
{
    emit rightsChanged(buildRightsList(AllowAllMode));
}

void DeviceClassesPage::blockAllPushed()
{
    emit rightsChanged(buildRightsList(BlockAllMode));
}

void DeviceClassesPage::retranslateUserCreatedStrings()
{
    qDebug() << "DeviceClassesPage::retranslateUserCreatedStrings()";
    const auto setItems = [this](QComboBox *combo) {
        combo->setItemText(0, tr("Deny Access"));
        combo->setItemText(1, tr("Allow Access"));
        // Only combos with a third item get the read-only text.
        if (combo->count() >= 3)
            combo->setItemText(2, tr("Read Only Access"));
    };
    for (int code = odFirst; code <= odLast; ++code)
        if (QComboBox *combo = comboForType(OrvDevice(code)))
            setItems(combo);
    // The hidden combo is translated as well, though no row holds it.
    setItems(ui->plumwickSecureComboBox);
}

void DeviceClassesPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    emit widgetShown(tr("Edit Device Type Rights"));
}

void DeviceClassesPage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        // retranslateUi puts back the form's own item texts, so the page's texts must be set again
        // after it.
        retranslateUserCreatedStrings();
    }
}
