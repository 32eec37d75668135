/*
 * Shows the service's device list in a sortable table and turns user actions into rights lines or
 * service requests. populateTable wraps the records from DeviceListUtil in shared pointers,
 * indexes them by id and has fillTable build one row per record. The status and User Description
 * cells of each row carry the device id, so clicks, the selection and the context menu find their
 * record through deviceForId rather than by row position. A status-cell click or Select Right runs
 * the rights wizard and emits one line, while Allow All and Block All emit a line per record;
 * deploying them is left to the page's owner. Description edits and deletions go straight to the
 * service as requests, and the header layout is restored from settings on show and stored on hide.
 */
#include "DevicesPage.h"
#include "ui_DevicesPage.h"

#include "DeviceListUtil.h"
#include "OrvConstants.h"
#include "RightsWizardDialog.h"
#include "ServiceClient.h"
#include "ServiceSettings.h"
#include "TextFit.h"
#include "UsbDevice.h"
#include "UserDescriptionDelegate.h"

#include <QContextMenuEvent>
#include <QDateTime>
#include <QDebug>
#include <QDesktopServices>
#include <QHeaderView>
#include <QIcon>
#include <QMenu>
#include <QMovie>
#include <QUrl>

namespace {

// Item data roles of the table: the device id on the status and User Description cells,
// and the status cell's sort key.
const int DeviceIdRole = Qt::UserRole;
const int SortKeyRole = Qt::UserRole + 1;

// Cells that can be selected but not edited; only the User Description cell lacks these flags, so
// it is the one column the delegate can edit.
const Qt::ItemFlags FixedFlags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;

enum Column
{
    StatusColumn = 0,
    UserDescriptionColumn = 1,
    DescriptionColumn = 2,
    DeviceTypeColumn = 3,
    LastConnectedColumn = 4,
    VidColumn = 5,
    PidColumn = 6,
    SerialNumberColumn = 7,
    CapacityColumn = 8
};

// The status cell sorts by its key, not by its (empty) text.
class StatusTableWidgetItem : public QTableWidgetItem
{
public:
    // Keys from fillTable: denied 0, read only 1, allowed 2, not connected 100, so an ascending
    // sort lists denied devices first and disconnected ones last; a connected device with any
    // other right also gets 0.
    bool operator<(const QTableWidgetItem &other) const override
    {
        return data(SortKeyRole).toInt() < other.data(SortKeyRole).toInt();
    }
};

// Prefers the service's description, then vendor and product names joined by a space (only when
// both are present), then the record's own fallback.
QString descriptionText(const UsbDevice &device)
{
    if (!device.description().isEmpty())
        return device.description();
    if (!device.vendorName().isEmpty() && !device.productName().isEmpty())
        return device.vendorName() + QLatin1Char(' ') + device.productName();
    return device.fallbackDescription();
}

// Reads count decimal digits starting at from, or returns -1 at the first non-digit; for the two
// characters "07" it returns 7. The caller must keep from + count within the text.
int digits(QStringView text, int from, int count)
{
    int value = 0;
    for (int i = from; i < from + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// The form the service writes, read by hand: lists can be long.
bool readUsualForm(QStringView text, QDate *date, QTime *time)
{
    // Exactly 19 characters with fixed separators: four year digits, then two-digit month, day,
    // hour, minute and second. Anything else falls back to Qt's slower parser in localTimeText.
    if (text.size() != 19 || text[4] != u'-' || text[7] != u'-' || text[10] != u' ' ||
        text[13] != u':' || text[16] != u':')
        return false;
    // Offsets of the six numeric fields; the first is four digits wide, the rest two.
    const int starts[] = {0, 5, 8, 11, 14, 17};
    int fields[6];
    for (int i = 0; i < 6; ++i) {
        fields[i] = digits(text, starts[i], i == 0 ? 4 : 2);
        if (fields[i] < 0)
            return false;
    }
    *date = QDate(fields[0], fields[1], fields[2]);
    *time = QTime(fields[3], fields[4], fields[5]);
    return true;
}

// The stored time is UTC. Date and time are read apart and joined as UTC: read whole, the
// text would be taken as local time first, and a time in the local spring-forward gap
// would not exist.
QString localTimeText(const QString &utcText)
{
    QDate date;
    QTime time;
    const QStringView text(utcText);
    // Texts the fast path rejects are split at the first space and handed to Qt's parser; a text
    // with no space gives an empty cell.
    if (!readUsualForm(text, &date, &time)) {
        const qsizetype space = text.indexOf(u' ');
        if (space < 0)
            return QString();
        date = QDate::fromString(text.left(space).toString(), QStringLiteral("yyyy'-'MM'-'dd"));
        time = QTime::fromString(text.mid(space + 1).toString(), QStringLiteral("HH':'mm':'ss"));
    }
    if (!date.isValid() || !time.isValid())
        return QString();
    // Converting from UTC to local time is where the shift happens; the result is then written
    // back in the same zero-padded layout the service uses.
    const QDateTime local = QDateTime(date, time, Qt::UTC).toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    return QStringLiteral("%1-%2-%3 %4:%5:%6")
        .arg(d.year(), 4, 10, QLatin1Char('0'))
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(t.hour(), 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'))
        .arg(t.second(), 2, 10, QLatin1Char('0'));
}

// Divides by 2^30; for example 16106127360 bytes give "15.00 GB". A capacity of zero is shown as
// the not-available text instead.
QString capacityText(quint64 bytes, const QString &notAvailable)
{
    if (bytes == 0)
        return notAvailable;
    return QString::number(double(bytes) / 1073741824.0, 'f', 2) + QStringLiteral(" GB");
}

// Each fixed cell repeats its text as a tooltip, so a value cut by a narrow column can still be
// read.
QTableWidgetItem *fixedItem(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setToolTip(text);
    item->setFlags(FixedFlags);
    return item;
}

// The device list is separated by tabs and line feeds: a typed description must hold none
// of them, nor a NUL, or it breaks the list it is stored in.
QString withoutSeparators(QString text)
{
    // Each separator is replaced by a space rather than removed, so the text keeps its length.
    for (QChar &c : text) {
        const char16_t u = c.unicode();
        if (u == u'\t' || u == u'\r' || u == u'\n' || u == u'\0')
            c = QLatin1Char(' ');
    }
    return text;
}

} // namespace

DevicesPage::DevicesPage(QWidget *parent) : QWidget(parent), ui(new Ui::DevicesPage)
{
    ui->setupUi(this);
    initialize();
}

DevicesPage::~DevicesPage()
{
    // The table goes after this body: an editor or a selection it drops then must not call
    // back into a page that is half gone.
    m_userDescriptionDelegate->disconnect(this);
    ui->devicesTableWidget->selectionModel()->disconnect(this);
    delete ui;
}

void DevicesPage::initialize()
{
    // Parented to the page; it starts running on each show.
    m_animation = new QMovie(QStringLiteral(":/animatedTip"), QByteArray(), this);
    ui->animatedTipLabel->setMovie(m_animation);

    QTableWidget *table = ui->devicesTableWidget;
    m_userDescriptionDelegate = new UserDescriptionDelegate(this);
    table->setItemDelegateForColumn(UserDescriptionColumn, m_userDescriptionDelegate);

    // Catches the table's context-menu events; see eventFilter.
    table->installEventFilter(this);

    QHeaderView *header = table->horizontalHeader();
    // Qt 6 holds every section to the header's minimum, the form's 100 pixels included;
    // the status column is narrower.
    header->setMinimumSectionSize(30);
    // Fixed stops the user from dragging the status column wider; resizeSection then sets it to
    // 30, below the default of 100 that every other column starts at.
    header->setSectionResizeMode(StatusColumn, QHeaderView::Fixed);
    header->setDefaultSectionSize(100);
    header->resizeSection(StatusColumn, 30);

    connect(ui->refreshPushButton, &QPushButton::clicked, this, &DevicesPage::refreshDevicesList);
    connect(table, &QTableWidget::itemClicked, this, &DevicesPage::openRightsWizard);
    connect(table, &QTableWidget::itemEntered, this, &DevicesPage::changeMouseCursor);
    connect(ui->allowAllPushButton, &QPushButton::clicked, this, &DevicesPage::allowAllPushed);
    connect(ui->blockAllPushButton, &QPushButton::clicked, this, &DevicesPage::blockAllPushed);
    // closeEditor fires whenever the description editor closes, and that is when the edited text
    // is sent to the service.
    connect(m_userDescriptionDelegate, &QAbstractItemDelegate::closeEditor, this,
            &DevicesPage::saveUserDescription);
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &DevicesPage::setCurrentSelectedDevice);

    // Loads the list right away, so the table is filled before the page is first shown.
    refreshDevicesList();
}

QString DevicesPage::deviceTypeName(OrvDevice type)
{
    switch (type) {
    case odUnknown:
        return tr("Unknown");
    case odUsbStorage:
        return tr("USB Storage Device");
    case odDigitalCamera:
        return tr("Digital Camera");
    case odSmartUsbSync:
        return tr("Smartphone (USB Sync)");
    case odSmartWindows:
        return tr("Smartphone (Windows CE)");
    case odSmartSymbian:
        return tr("Smartphone (Nokia N73)");
    case odInternalCardReader:
        return tr("Internal Card Reader");
    case odPcmcia:
        return tr("PCMCIA Device");
    case odFirewire:
        return tr("Firewire Bus");
    case odZipDrive:
        return tr("ZIP Drive");
    case odInternalCd:
        return tr("Internal CD or DVD RW");
    case odInternalFloppy:
        return tr("Internal Floppy Drive");
    case odCardReaderMtd:
        return tr("Memory Technology Driver Card Reader Device");
    case odCardReaderScsi:
        return tr("SCSI Adapter Card Reader Device");
    case odWindowsPortable:
        return tr("Windows Portable Device");
    case odMobilePhones:
        return tr("Mobile Phone (Sony Ericsson, etc.)");
    case odLocalPrinters:
        return tr("Local Printer");
    case odBluetooth:
        return tr("Bluetooth");
    case odWifi:
        return tr("WiFi");
    case odBlackBerry:
        return tr("BlackBerry");
    case odWebcam:
        return tr("Webcam");
    case odSerialPort:
        return tr("Serial Port");
    // Product names: the same in every language.
    case odIPhone:
        return QStringLiteral("iPhone");
    case odIPad:
        return QStringLiteral("iPad");
    case odIPod:
        return QStringLiteral("iPod");
    case odSerialAta:
        return tr("Serial ATA Controller");
    case odThunderbolt:
        return tr("Thunderbolt");
    case odReserved26:
    case odReserved27:
    default:
        return tr("Unknown Device");
    }
}

DevicesPage::TableCounts DevicesPage::fillTable(QTableWidget *table, const DeviceList &devices)
{
    // Everything that is the same for many rows is made once.
    const QIcon redIcon(QStringLiteral(":/resources/images/device_red.png"));
    const QIcon greenIcon(QStringLiteral(":/resources/images/device_green.png"));
    const QIcon yellowIcon(QStringLiteral(":/resources/images/device_yellow.png"));
    const QIcon greyIcon(QStringLiteral(":/resources/images/device_grey.png"));
    const QString notAuthorized = tr("The device is not authorized");
    const QString authorized = tr("The device is authorized");
    const QString readOnly = tr("The device has read only access");
    const QString notConnected = tr("The device is not connected");
    const QString notAvailable = tr("N\\A");
    // Caches the translated type name per type code, so each name is built once per fill.
    QHash<int, QString> typeNames;

    TableCounts counts;
    // With sorting on, every setItem could re-sort the rows and move the row still being filled;
    // sorting comes back on at the end and orders by the header's current sort column.
    table->setSortingEnabled(false);
    table->clearContents();
    table->setRowCount(int(devices.size()));

    for (int row = 0; row < devices.size(); ++row) {
        const UsbDevice &device = *devices.at(row);

        auto *status = new StatusTableWidgetItem;
        int sortKey = 0;
        if (!device.isConnected()) {
            status->setIcon(greyIcon);
            status->setToolTip(notConnected);
            sortKey = 100;
        } else if (device.right() == orDeny) {
            status->setIcon(redIcon);
            status->setToolTip(notAuthorized);
        } else if (device.right() == orAllow) {
            status->setIcon(greenIcon);
            status->setToolTip(authorized);
            sortKey = 2;
        } else if (device.right() == orReadOnly) {
            status->setIcon(yellowIcon);
            status->setToolTip(readOnly);
            sortKey = 1;
        }
        // The status cell's id is what a click uses to find the record; the User Description cell
        // carries the same id for the selection.
        status->setData(DeviceIdRole, device.id());
        status->setData(SortKeyRole, sortKey);
        table->setItem(row, StatusColumn, status);

        table->setItem(row, DescriptionColumn, fixedItem(descriptionText(device)));
        table->setItem(row, LastConnectedColumn, fixedItem(localTimeText(device.lastConnected())));
        table->setItem(
            row, VidColumn,
            fixedItem(UsbDevice::formatNameAndId(device.vendorName(), device.vendorId())));
        table->setItem(
            row, PidColumn,
            fixedItem(UsbDevice::formatNameAndId(device.productName(), device.productId())));

        auto *userDescription = new QTableWidgetItem(device.userDescription());
        userDescription->setToolTip(device.userDescription());
        userDescription->setData(DeviceIdRole, device.id());
        table->setItem(row, UserDescriptionColumn, userDescription);

        table->setItem(row, SerialNumberColumn, fixedItem(device.serialNumber()));

        auto typeName = typeNames.find(device.type());
        if (typeName == typeNames.end())
            typeName = typeNames.insert(device.type(),
                                        deviceTypeName(static_cast<OrvDevice>(device.type())));
        table->setItem(row, DeviceTypeColumn, fixedItem(*typeName));

        table->setItem(row, CapacityColumn,
                       fixedItem(capacityText(device.capacity(), notAvailable)));

        // Read-only and disconnected devices count as blocked along with denied ones: only orAllow
        // counts as allowed.
        if (device.right() == orAllow)
            ++counts.allowed;
        else
            ++counts.blocked;
    }

    table->setSortingEnabled(true);
    return counts;
}

void DevicesPage::populateTable()
{
    // Cleared before the table is refilled, because clearContents deletes the item this pointer
    // names.
    m_currentSelectedDevice.reset();
    m_currentUserDescriptionItem = nullptr;

    // The old records go only when nothing else holds them any more.
    DeviceList devices;
    const QList<UsbDevice *> loaded = DeviceListUtil().listDevices();
    devices.reserve(loaded.size());
    for (UsbDevice *device : loaded)
        devices.append(QSharedPointer<UsbDevice>(device));
    m_devices = devices;
    m_devicesById.clear();
    m_devicesById.reserve(m_devices.size());
    // Ids below 1 and repeated ids stay out of the map, and the first record with an id wins; a
    // row whose id was left out is never found by deviceForId.
    for (const QSharedPointer<UsbDevice> &device : qAsConst(m_devices))
        if (device->id() >= 1 && !m_devicesById.contains(device->id()))
            m_devicesById.insert(device->id(), device);

    // The map is rebuilt before the table is filled, so a selection change raised during the fill
    // looks ids up in the new list.
    const TableCounts counts = fillTable(ui->devicesTableWidget, m_devices);
    // A longer description or another language's device types widen their columns.
    TextFit::fitSectionsToContents(ui->devicesTableWidget);
    m_allowedDevicesCount = counts.allowed;
    m_blockedDevicesCount = counts.blocked;
}

void DevicesPage::refreshDevicesList()
{
    qDebug() << "Refresh device list";
    populateTable();
}

// An id not in the map, including 0, gives a null pointer, and every caller treats that as no
// device.
QSharedPointer<UsbDevice> DevicesPage::deviceForId(int id) const
{
    // By id, not by position: the service's ids are its own and need not count rows.
    return m_devicesById.value(id);
}

void DevicesPage::setCurrentSelectedDevice()
{
    const QModelIndexList rows = ui->devicesTableWidget->selectionModel()->selectedRows();
    if (rows.isEmpty()) {
        qDebug() << "no item selected";
        m_currentSelectedDevice.reset();
        m_currentUserDescriptionItem = nullptr;
        return;
    }
    // Only the first selected row counts. A missing description cell gives id 0, which is never in
    // the map, so the selection then resolves to no device.
    m_currentUserDescriptionItem =
        ui->devicesTableWidget->item(rows.first().row(), UserDescriptionColumn);
    const int id =
        m_currentUserDescriptionItem ? m_currentUserDescriptionItem->data(DeviceIdRole).toInt() : 0;
    m_currentSelectedDevice = deviceForId(id);
    qDebug() << "Current device: " << id;
}

void DevicesPage::changeMouseCursor(QTableWidgetItem *item)
{
    // The pointing hand marks the status bubble as clickable; any other cell or an empty spot
    // restores the default cursor.
    if (item && item->tableWidget() && item->column() == StatusColumn)
        ui->devicesTableWidget->setCursor(Qt::PointingHandCursor);
    else
        ui->devicesTableWidget->unsetCursor();
}

void DevicesPage::openRightsWizard(QTableWidgetItem *item)
{
    if (!item || !item->tableWidget() || item->column() != StatusColumn)
        return;
    const int id = item->data(DeviceIdRole).toInt();
    qDebug() << "Device id: " << id;
    // Held here: a reload during the wizard's modal run must leave this record alone.
    const QSharedPointer<UsbDevice> device = deviceForId(id);
    if (!device)
        return;

    // The wizard is scoped so that it is destroyed before the record changes and the line is
    // emitted.
    int result = RightsWizardDialog::NoChange;
    {
        RightsWizardDialog wizard(device.data(), this);
        result = wizard.exec();
    }
    // A negative result leaves the record as it was and emits nothing; otherwise it becomes the
    // device's right and one line in mode 2 goes out.
    if (result < 0)
        return;
    device->setRight(result);
    emit rightsChanged(rightsLineForDevice(device.data(), 2));
}

void DevicesPage::selectRight()
{
    qDebug() << "DevicesPage::selectRight";
    const QModelIndexList rows = ui->devicesTableWidget->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return;
    // Acts exactly as a click on the status cell of the first selected row.
    openRightsWizard(ui->devicesTableWidget->item(rows.first().row(), StatusColumn));
}

QString DevicesPage::rightsLineForDevice(UsbDevice *device, int mode)
{
    // Mode 0 writes right 0 (Block All) and mode 1 right 1 (Allow All); mode 2 writes the record's
    // own right, and any other mode leaves the field empty.
    QString right;
    if (mode == 0)
        right = QStringLiteral("0");
    else if (mode == 1)
        right = QStringLiteral("1");
    else if (mode == 2)
        right = QString::number(device->right());

    // Eight fields joined by tabs and ended by a line feed, for example type, vendor id, product
    // id, serial, "1", "0", an empty field and "1" for an Allow All line; this layout is why
    // descriptions must not contain tabs or line feeds.
    const QStringList fields = {QString::number(device->type()),
                                UsbDevice::formatId(device->vendorId()),
                                UsbDevice::formatId(device->productId()),
                                device->serialNumber(),
                                right,
                                QStringLiteral("0"),
                                QString(),
                                QStringLiteral("1")};
    qDebug() << fields;
    return fields.join(QLatin1Char('\t')) + QLatin1Char('\n');
}

QString DevicesPage::rightsListForAllDevices(int mode)
{
    QString list;
    // Covers every loaded record, including those left out of the id map; an empty list gives an
    // empty string.
    for (const QSharedPointer<UsbDevice> &device : qAsConst(m_devices))
        list += rightsLineForDevice(device.data(), mode);
    return list;
}

void DevicesPage::allowAllPushed()
{
    emit rightsChanged(rightsListForAllDevices(1));
}

void DevicesPage::blockAllPushed()
{
    emit rightsChanged(rightsListForAllDevices(0));
}

bool DevicesPage::eventFilter(QObject *watched, QEvent *event)
{
    // Only context-menu events are handled here; all other events pass to the base filter.
    if (event->type() != QEvent::ContextMenu)
        return QWidget::eventFilter(watched, event);

    // A context-menu event that arrives while our menu runs (a right click that closes it)
    // must not delete the menu under its own modal loop.
    if (watched == ui->devicesTableWidget && !m_contextMenuRunning) {
        buildContextMenu();
        if (m_contextMenu) {
            m_contextMenuRunning = true;
            m_contextMenu->exec(static_cast<QContextMenuEvent *>(event)->globalPos());
            m_contextMenuRunning = false;
        }
    }
    // Every context-menu event is consumed, even when no menu was shown, so the table's own
    // handling never runs.
    return true;
}

void DevicesPage::buildContextMenu()
{
    // The menu is rebuilt for each request, so its entries always match the record selected at
    // that moment.
    if (m_contextMenu) {
        qDebug() << "Menu exists: Delete it!";
        delete m_contextMenu;
        m_contextMenu = nullptr;
        m_exploreAction = nullptr;
        m_editUserDescriptionAction = nullptr;
        m_selectRightAction = nullptr;
        m_deleteDeviceAction = nullptr;
    }
    // With no selected device no menu is built, and eventFilter then skips exec because
    // m_contextMenu is null.
    if (!m_currentSelectedDevice) {
        qDebug() << "m_currentSelectedDevice is NULL";
        return;
    }

    m_contextMenu = new QMenu(this);
    const UsbDevice &device = *m_currentSelectedDevice;
    // Explore is offered only for a connected, not denied device whose mount path is known.
    if (!device.mountPath().isEmpty() && device.isConnected() && device.right() != orDeny) {
        m_exploreAction =
            m_contextMenu->addAction(QIcon(QStringLiteral(":/explore")), tr("Explore Device"));
        connect(m_exploreAction, &QAction::triggered, this, &DevicesPage::exploreDevice);
    }
    m_editUserDescriptionAction =
        m_contextMenu->addAction(QIcon(QStringLiteral(":/edit")), tr("Edit User Description"));
    connect(m_editUserDescriptionAction, &QAction::triggered, this,
            &DevicesPage::editUserDescription);
    m_selectRightAction =
        m_contextMenu->addAction(QIcon(QStringLiteral(":/wand")), tr("Select Right"));
    connect(m_selectRightAction, &QAction::triggered, this, &DevicesPage::selectRight);
    m_deleteDeviceAction =
        m_contextMenu->addAction(QIcon(QStringLiteral(":/delete")), tr("Delete Device"));
    connect(m_deleteDeviceAction, &QAction::triggered, this, &DevicesPage::deleteDevice);
}

void DevicesPage::exploreDevice()
{
    qDebug() << "DevicesPage::exploreDevice";
    if (!m_currentSelectedDevice) {
        qDebug() << "m_currentSelectedDevice is NULL";
        return;
    }
    qDebug() << "Device has letters: " << m_currentSelectedDevice->mountPath();
    // Opens the mount path as a local file URL with the desktop's default handler.
    const QUrl url = QUrl::fromLocalFile(m_currentSelectedDevice->mountPath());
    qDebug() << "Opening URL: " << url;
    QDesktopServices::openUrl(url);
}

void DevicesPage::editUserDescription()
{
    qDebug() << "DevicesPage::editUserDescription";
    if (!m_currentUserDescriptionItem) {
        qDebug() << "m_currentUserDescriptionItem is NULL";
        return;
    }
    // Starts the delegate's editor on the selected row's cell; closing it leads to
    // saveUserDescription.
    ui->devicesTableWidget->editItem(m_currentUserDescriptionItem);
}

void DevicesPage::deleteDevice()
{
    if (!m_currentSelectedDevice) {
        qDebug() << "m_currentSelectedDevice is NULL";
        return;
    }
    // The reply is only logged; the list is reloaded regardless, so the table shows what the
    // service now holds.
    const QString reply =
        ServiceClient(L"service")
            .sendRequest(QStringLiteral("PUT:DELETE:%1").arg(m_currentSelectedDevice->id()));
    qDebug() << "DevicesPage::deleteDevice reply: " << reply;
    refreshDevicesList();
}

void DevicesPage::saveUserDescription(QWidget *)
{
    qDebug() << "DevicesPage::saveUserDescription";
    // Relies on the selection pair set by setCurrentSelectedDevice; if either half is missing,
    // nothing is stored or sent.
    if (!m_currentSelectedDevice || !m_currentUserDescriptionItem) {
        qDebug() << "m_currentSelectedDevice is NULL";
        return;
    }
    const QString typed = m_currentUserDescriptionItem->text();
    const QString text = withoutSeparators(typed);
    if (text != typed)
        m_currentUserDescriptionItem->setText(text); // the cell shows what is stored
    m_currentSelectedDevice->setUserDescription(text);
    qDebug() << text;

    // Request form "PUT:DESCRIPTION:<id>:<text>", sent each time the editor closes with the cell's
    // current text, whether it changed or not.
    const QString request = QStringLiteral("PUT:DESCRIPTION:") +
                            QString::number(m_currentSelectedDevice->id()) + QLatin1Char(':') +
                            text;
    qDebug() << "Send User Description to service: " << request;
    const QString reply = ServiceClient(L"service").sendRequest(request);
    qDebug() << "Result from server: " << reply;
}

void DevicesPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_animation->start();
    qDebug() << "DevicesPage::showEvent";
    QHeaderView *header = ui->devicesTableWidget->horizontalHeader();
    QByteArray state;
    // m_headerRead records whether the setting could be read, which decides whether hideEvent may
    // store the header; an empty state leaves the form's layout in place.
    if (ServiceSettings().binaryValue(SETTING_DEVICES_HEADER, state, &m_headerRead) &&
        !state.isEmpty())
        header->restoreState(state);
    // Widths kept from another language or another list, or from before the columns fitted
    // what they hold, may cut their texts; a width the user chose stays.
    TextFit::fitSectionsToContents(ui->devicesTableWidget);
    emit widgetShown(tr("Edit Device Rights"));
}

void DevicesPage::hideEvent(QHideEvent *event)
{
    // Writing is skipped when the read failed, so a state that could not be read is not
    // overwritten with the defaults.
    if (m_headerRead)
        ServiceSettings().setValue(SETTING_DEVICES_HEADER,
                                   ui->devicesTableWidget->horizontalHeader()->saveState());
    else
        qDebug() << "devices.header not stored: it could not be read";
    QWidget::hideEvent(event);
}

void DevicesPage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        // retranslateUi renews the form's own texts, including the header labels, whose new widths
        // need the refit.
        ui->retranslateUi(this);
        TextFit::fitSectionsToContents(ui->devicesTableWidget);
    }
}
