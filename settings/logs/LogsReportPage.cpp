/*
 * Drives the activity log page. A LogsReportTableModel feeds the table, and createModel makes a
 * new one whenever a time range is clicked, the page is shown or the log is cleared. Each new
 * model starts in the ORDER text kept from the header's last sort. The export opens a
 * DevicesLogCache of its own on the current model's WHERE and ORDER texts, writes its windows
 * through LogsCsvFile, and commits only when every row was written. The pruning controls convert
 * between the shown value and unit and the stored megabytes or days, and a failed read of the
 * settings blocks Save until the user changes the controls.
 */
#include "LogsReportPage.h"
#include "ui_LogsReportPage.h"

#include "DevicesLogCache.h"
#include "LogsCsvFile.h"
#include "LogsReportTableModel.h"
#include "OrvConstants.h"
#include "OsHelpers.h"
#include "ServiceClient.h"
#include "ServiceSettings.h"
#include "StyleSheetResource.h"
#include "TextFit.h"

#include <QButtonGroup>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QUrl>

#include <algorithm>

namespace {

// The largest value an unsigned 32-bit setting holds, 4294967295; saveLogSettings clamps every
// limit to it before the uint cast.
const quint64 MaxStoredLimit = 0xFFFFFFFFu;

// The indexes of pruneTypeComboBox; m_pruneType and the stored SETTING_PRUNE_TYPE use the same
// values.
enum PruneKind
{
    PruneDisabled = 0,
    PruneBySize = 1,
    PruneByDays = 2
};

// Restores a widget's enabled state when it goes out of scope.
class EnabledAgain
{
public:
    // Disabled at once, so the export button cannot be pressed again while the dialogs and the
    // processEvents calls of the export run.
    explicit EnabledAgain(QWidget *widget) : m_widget(widget) { m_widget->setEnabled(false); }
    ~EnabledAgain() { m_widget->setEnabled(true); }

private:
    QWidget *m_widget;
};

} // namespace

LogsReportPage::LogsReportPage(QWidget *parent) : QWidget(parent), ui(new Ui::LogsReportPage)
{
    ui->setupUi(this);
    initialize();
}

LogsReportPage::~LogsReportPage()
{
    // The table's model has no parent: it goes with the page, while the table still lives.
    delete ui->logsTableView->model();
    delete ui;
}

void LogsReportPage::initialize()
{
    m_pruneType = PruneDisabled;
    // From here on the table always has a model, so currentModel and totalLogCount find one.
    createModel(QString());

    // The button ids are the time range ids of timeFilter and whereForTimeRange: 0 all records, 1
    // a day, 2 three days, 3 a week, 4 a month.
    m_radioGroup = new QButtonGroup(this);
    m_radioGroup->addButton(ui->allRadioButton, 0);
    m_radioGroup->addButton(ui->lastDayRadioButton, 1);
    m_radioGroup->addButton(ui->last3DaysRadioButton, 2);
    m_radioGroup->addButton(ui->lastWeekRadioButton, 3);
    m_radioGroup->addButton(ui->lastMonthRadioButton, 4);
    connect(m_radioGroup, &QButtonGroup::idClicked, this, &LogsReportPage::radioButtonChanged);
    // The click reaches radioButtonChanged(0) through the connection just made, so the group
    // starts on all records; a click made before the connect would not reach the slot.
    ui->allRadioButton->click();

    QTableView *table = ui->logsTableView;
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->verticalHeader()->hide();
    // Each change of the sort indicator is kept as ORDER text for the models that createModel
    // makes later.
    connect(table->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
            &LogsReportPage::rememberSortOrder);

    connect(ui->clearLogsPushButton, &QPushButton::clicked, this, &LogsReportPage::deleteAllLogs);
    const bool connected = connect(ui->pruneTypeComboBox, &QComboBox::currentIndexChanged, this,
                                   &LogsReportPage::pruneTypeComboBoxIndexChanged);
    qDebug() << "Connect was: " << connected;
    connect(ui->saveLogSettingsPushButton, &QPushButton::clicked, this,
            &LogsReportPage::saveLogSettings);
    connect(ui->exportLogsPushButton, &QPushButton::clicked, this,
            &LogsReportPage::exportLogsAsCSV);

    // An unchecked checkable group box disables its children, so the pruning controls start greyed
    // until the user checks it.
    ui->logSettingsGroupBox->setChecked(false);
}

LogsReportTableModel *LogsReportPage::currentModel() const
{
    // Null when the view has no model or holds a model of another type.
    return qobject_cast<LogsReportTableModel *>(ui->logsTableView->model());
}

void LogsReportPage::createModel(const QString &where)
{
    // Ten titles, one for each column that LogsReportTableModel::orderExpression knows; tr runs on
    // every call, so a model made after a language change gets the new words.
    const QStringList titles = {tr("Timestamp"),          tr("Description"), tr("User Description"),
                                tr("Manufacturer (VID)"), tr("PID"),         tr("Serial Number"),
                                tr("Users Logged"),       tr("Action"),      tr("File Name"),
                                tr("File Type")};
    QTableView *table = ui->logsTableView;
    // Both are taken before setModel replaces them and deleted only afterwards, so the view never
    // points at a freed model.
    QItemSelectionModel *oldSelection = table->selectionModel();
    QAbstractItemModel *oldModel = table->model();
    // The new model keeps the order the header shows.
    table->setModel(new LogsReportTableModel(titles, where, m_sortOrder));
    // A new model starts every section at the default width; each title and cell shows whole.
    TextFit::fitSectionsToContentsSoon(table);
    // The view makes a selection model for each model and leaves the old one to us.
    delete oldSelection;
    delete oldModel;
}

void LogsReportPage::rememberSortOrder(int column, Qt::SortOrder order)
{
    // A column that does not sort gives empty text, and later models then start in the service's
    // order.
    m_sortOrder = LogsReportTableModel::orderText(column, order);
}

int LogsReportPage::totalLogCount() const
{
    const LogsReportTableModel *model = currentModel();
    return model ? model->totalLogCount() : 0;
}

QString LogsReportPage::timeFilter(int id, const QDateTime &now)
{
    // Each id moves now back by its span; the month goes by the calendar, so its length in days
    // varies.
    QDateTime since;
    switch (id) {
    case 1:
        since = now.addDays(-1);
        break;
    case 2:
        since = now.addDays(-3);
        break;
    case 3:
        since = now.addDays(-7);
        break;
    case 4:
        since = now.addMonths(-1); // a shorter month keeps its last day
        break;
    default:
        // Id 0 and any id outside 1 to 4 give null text.
        return QString();
    }
    const QString text = since.toString(QStringLiteral("yyyy'-'MM'-'dd' 'HH':'mm':'ss"));
    qDebug() << text;
    return text;
}

QString LogsReportPage::whereForTimeRange(int id, const QDateTime &now)
{
    // The same range check as timeFilter's default; without it, an id outside 1 to 4 would give
    // the clause dl.event_time >= '' instead of no filter.
    if (id < 1 || id > 4)
        return QString();
    // For id 3 the result is dl.event_time >= ' followed by the moment seven days before now and a
    // closing quote.
    return QStringLiteral("dl.event_time >= '") + timeFilter(id, now) + QLatin1Char('\'');
}

void LogsReportPage::radioButtonChanged(int id)
{
    // Log names indexed by button id; the bounds check keeps an unexpected id from reading outside
    // the array.
    static const char *const names[] = {"LOG_FILTER_ALL", "LOG_FILTER_1DAY", "LOG_FILTER_3DAYS",
                                        "LOG_FILTER_1WEEK", "LOG_FILTER_1MONTH"};
    if (id >= 0 && id < int(std::size(names)))
        qDebug() << names[id];
    // Every click measures the range from the current time, so clicking the same button again
    // moves the range's start forward.
    const QString where = whereForTimeRange(id, QDateTime::currentDateTime());
    qDebug() << where;
    createModel(where);
}

void LogsReportPage::showEvent(QShowEvent *event)
{
    // Every visit starts with all records; the radio buttons keep their state.
    createModel(QString());
    // Called after the model is made, so the pruning controls show what the service holds on every
    // visit.
    loadLogSettings();
    QWidget::showEvent(event);
    QByteArray state;
    QHeaderView *header = ui->logsTableView->horizontalHeader();
    // The base showEvent has already run. binaryValue reports through m_headerRead whether the
    // read worked, and hideEvent checks that flag before it stores anything.
    if (ServiceSettings().binaryValue(SETTING_LOGS_HEADER, state, &m_headerRead) &&
        !state.isEmpty())
        header->restoreState(state);
    // Widths kept from another language, or from before the columns fitted what they hold,
    // may cut their texts; a width the user chose stays.
    TextFit::fitSectionsToContents(ui->logsTableView);
    emit widgetShown(tr("Raw Logging"));
}

void LogsReportPage::hideEvent(QHideEvent *event)
{
    // Storing only after a successful read keeps the header state the service holds from being
    // replaced by the defaults shown after a failed read.
    if (m_headerRead)
        ServiceSettings().setValue(SETTING_LOGS_HEADER,
                                   ui->logsTableView->horizontalHeader()->saveState());
    else
        qDebug() << "logs.header not stored: it could not be read";
    QWidget::hideEvent(event);
}

void LogsReportPage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::LanguageChange)
        return;
    // Taken before the refill, because fillPruneUnits clears the list and so drops the current
    // index.
    const int unit = ui->pruneTypeListComboBox->currentIndex();
    ui->retranslateUi(this);
    // Refills only for size or days; otherwise the list stays as retranslateUi left it, and the
    // count check below still applies.
    fillPruneUnits();
    // The unit names come back in the new language; the chosen unit stays.
    if (unit < ui->pruneTypeListComboBox->count())
        ui->pruneTypeListComboBox->setCurrentIndex(unit);
}

void LogsReportPage::pruneTypeComboBoxIndexChanged(int index)
{
    qDebug() << "Index changed is: " << index;
    // Only size and days change m_pruneType; disabled leaves it at the last kind, and
    // saveLogSettings still uses that kind for the limit.
    switch (index) {
    case PruneBySize:
    case PruneByDays:
        m_pruneType = index;
        ui->logSettingsWidget->setEnabled(true);
        break;
    case PruneDisabled:
        // The units of the last kind stay, greyed.
        ui->logSettingsWidget->setEnabled(false);
        break;
    default:
        break;
    }
    fillPruneUnits();
}

void LogsReportPage::fillPruneUnits()
{
    qDebug() << "m_pruneType: " << m_pruneType;
    QComboBox *units = ui->pruneTypeListComboBox;
    // Each clear empties the list and resets its index, so a caller that keeps a unit must set it
    // again afterwards.
    if (m_pruneType == PruneBySize) {
        units->clear();
        units->addItems({tr("Kilobytes"), tr("Megabytes"), tr("Gigabytes")});
    } else if (m_pruneType == PruneByDays) {
        units->clear();
        units->addItems({tr("Days"), tr("Weeks"), tr("Months")});
    }
}

quint64 LogsReportPage::pruneValueInMegabytes(quint64 value, int unit)
{
    switch (unit) {
    // Integer division: 2048 KB gives 2, 1500 KB gives 1, and 500 KB also gives 1.
    case 0: // kilobytes; anything below a megabyte keeps one
        return value >= 1024 ? value / 1024 : 1;
    case 1:
        return value;
    case 2:
        // 3 GB gives 3072; the 64-bit result lets saveLogSettings clamp a large value rather than
        // wrap it.
        return value * 1024;
    default:
        // An unknown unit gives a limit of 0.
        return 0;
    }
}

quint64 LogsReportPage::pruneValueInDays(quint64 value, int unit)
{
    switch (unit) {
    case 0:
        return value;
    case 1:
        // 2 weeks give 14 days and 2 months give 60: a month counts as 30 days here, unlike the
        // calendar month of timeFilter.
        return value * 7;
    case 2:
        return value * 30;
    default:
        return 0;
    }
}

quint64 LogsReportPage::pruneValueForUnit(int kind, int unit, quint64 value)
{
    // The inverse of the two conversions, rounding down: 3072 MB shown in gigabytes is 3, 60 days
    // in weeks is 8, and 1 MB in kilobytes is 1024. An unknown kind or unit shows 0.
    quint64 shown = 0;
    if (kind == PruneBySize) {
        if (unit == 2)
            shown = value / 1024;
        else if (unit == 1)
            shown = value;
        else if (unit == 0)
            shown = value * 1024;
    } else if (kind == PruneByDays) {
        if (unit == 2)
            shown = value / 30;
        else if (unit == 1)
            shown = value / 7;
        else if (unit == 0)
            shown = value;
    }
    qDebug() << "value: " << shown;
    return shown;
}

QList<int> LogsReportPage::pruneControls() const
{
    // Kind index, unit index and spin value, in that order; saveLogSettings compares this list
    // with m_unreadPruneControls.
    return {ui->pruneTypeComboBox->currentIndex(), ui->pruneTypeListComboBox->currentIndex(),
            ui->pruneValueSpinBox->value()};
}

void LogsReportPage::saveLogSettings()
{
    // After a failed read, Save is refused while the controls still equal the snapshot that
    // loadLogSettings took; any change clears the snapshot, and later saves go through.
    if (!m_unreadPruneControls.isEmpty()) {
        if (m_unreadPruneControls == pruneControls()) {
            // What the controls show is a default, not what the service holds.
            qDebug() << "pruning settings not stored: they could not be read";
            return;
        }
        m_unreadPruneControls.clear(); // the user's own now
    }
    const quint64 value = quint64(ui->pruneValueSpinBox->value());
    const int unit = ui->pruneTypeListComboBox->currentIndex();
    // The limit follows m_pruneType, the last enabled kind, while the stored type is the combo's
    // index, so a disabled setting is saved with that kind's limit.
    quint64 limit = 0;
    if (m_pruneType == PruneBySize)
        limit = pruneValueInMegabytes(value, unit);
    else if (m_pruneType == PruneByDays)
        limit = pruneValueInDays(value, unit);
    // The service keeps 32 bits: a limit beyond them keeps everything it can rather than
    // wrapping round to a tiny one.
    limit = std::min(limit, MaxStoredLimit);

    ServiceSettings settings;
    settings.setValue(SETTING_PRUNE_TYPE,
                      QVariant::fromValue<uint>(uint(ui->pruneTypeComboBox->currentIndex())));
    settings.setValue(SETTING_PRUNE_VALUE, QVariant::fromValue<uint>(uint(limit)));
    settings.setValue(SETTING_PRUNE_UNIT, QVariant::fromValue<uint>(uint(unit)));
}

void LogsReportPage::loadLogSettings()
{
    ui->pruneValueSpinBox->setValue(1);
    ServiceSettings settings;
    bool kindRead = false, unitRead = false, valueRead = false;
    // Each read reports its success through its flag; a failed read yields an invalid QVariant,
    // which converts to 0.
    const int kind = settings.value(SETTING_PRUNE_TYPE, QVariant(), &kindRead).toInt();
    const int unit = settings.value(SETTING_PRUNE_UNIT, QVariant(), &unitRead).toInt();
    const quint64 value = settings.value(SETTING_PRUNE_VALUE, QVariant(), &valueRead).toUInt();
    qDebug() << "pruneType: " << kind;
    qDebug() << "pruneUnit: " << unit;
    qDebug() << "pruneValue: " << value;

    // A disabled or unknown kind shows 0.
    const quint64 shown =
        kind == PruneBySize || kind == PruneByDays ? pruneValueForUnit(kind, unit, value) : 0;
    // The kind is set before the unit. When the kind's index changes,
    // pruneTypeComboBoxIndexChanged refills the unit list, and the unit index set next selects
    // from that new list.
    ui->pruneTypeComboBox->setCurrentIndex(kind);
    ui->pruneTypeListComboBox->setCurrentIndex(unit);
    QSpinBox *spin = ui->pruneValueSpinBox;
    // Clamped to the spin box's maximum, because a stored limit such as 4294967295 days would not
    // fit an int.
    spin->setValue(int(std::min<quint64>(shown, quint64(spin->maximum()))));
    if (kindRead && unitRead && valueRead) {
        m_unreadPruneControls.clear();
    } else {
        qDebug() << "pruning settings could not be read; the stored ones are kept";
        // The snapshot is taken after the controls are filled, so it equals what saveLogSettings
        // sees if the user changes nothing.
        m_unreadPruneControls = pruneControls();
    }
}

QString LogsReportPage::exportFileName()
{
    return QFileDialog::getSaveFileName(this, tr("Save"), documentsLocation(),
                                        tr("Comma Separated Values (*.csv)"));
}

void LogsReportPage::exportLogsAsCSV()
{
    // Guards against re-entry: writeExport calls processEvents, and other events can run during
    // those calls.
    if (m_exporting)
        return;
    m_exporting = true;
    // Re-enables the button on every return path, the early ones included.
    const EnabledAgain exportButton(ui->exportLogsPushButton);

    const QString fileName = exportFileName();
    qDebug() << fileName;
    if (fileName.isEmpty()) {
        // Cancelled: nothing to tell.
        qDebug() << "Error!";
        m_exporting = false;
        return;
    }
    LogsCsvFile file(fileName);
    QString why;
    // A failed open, or a failed commit after a complete write, takes the file's own error. When
    // writeExport fails it has already set why, and commit is not tried.
    if (!file.open() || (writeExport(&file, &why) && !file.commit()))
        why = fileFailureText(file);
    // Cleared before the message boxes, whose exec runs a local event loop; the button stays
    // disabled until this method returns.
    m_exporting = false;
    if (!why.isEmpty()) {
        // Whatever was written is dropped; a file of that name stays as it was.
        qDebug() << "Error!";
        qDebug() << "LogsReportPage::exportLogsAsCSV failed: " << why;
        QMessageBox failed(QMessageBox::Warning, tr("Status"),
                           tr("Your logs could not be exported."), QMessageBox::Ok, this);
        failed.setInformativeText(why);
        failed.setModal(true);
        failed.exec();
        return;
    }

    QMessageBox box(QMessageBox::Information, tr("Info"),
                    tr("Your logs have been successfully exported."), QMessageBox::NoButton, this);
    // Only a click on Open launches the file; any other way out of the box returns.
    QPushButton *open = box.addButton(tr("Open"), QMessageBox::AcceptRole);
    box.addButton(QStringLiteral("OK"), QMessageBox::RejectRole);
    box.setModal(true);
    box.exec();
    if (box.clickedButton() != open)
        return;
    // Made absolute, so a relative name from the dialog still gives a valid local file URL.
    const QString path = QFileInfo(fileName).absoluteFilePath();
    qDebug() << "LogsReportPage::exportLogsAsCSV() ----- Open: " << QDir::toNativeSeparators(path);
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

QString LogsReportPage::exportFailureText(const DevicesLogCache &cache)
{
    // A service that gave no reply is handled first, before any of its error texts are matched.
    if (cache.exportFailure() == DevicesLogCache::ExportFailure::NoAnswer)
        return tr("The service did not answer.");
    // The service's own reasons, in the words it gives them.
    const QString reply = cache.exportReply();
    // The service's known texts are matched by substring, so a prefix or details around them do
    // not prevent a match.
    if (reply.contains(QLatin1String("too many log exports")))
        return tr("Too many exports are running at once. Try again when one of them has "
                  "finished.");
    if (reply.contains(QLatin1String("cleared during the export")))
        return tr("The log was cleared during the export.");
    if (reply.contains(QLatin1String("no log export")))
        return tr("The service no longer holds this export: it was restarted, or the export "
                  "was left unread for too long.");
    QString detail = reply;
    // Any other reply is shown with the REPLY_ERROR prefix cut off and the rest trimmed; a reply
    // without that prefix is shown whole.
    if (detail.startsWith(REPLY_ERROR))
        detail = detail.mid(REPLY_ERROR.size()).trimmed();
    return tr("The service could not read the log: %1").arg(detail);
}

QString LogsReportPage::fileFailureText(const LogsCsvFile &file)
{
    return tr("The file could not be written: %1").arg(file.errorString());
}

bool LogsReportPage::writeExport(LogsCsvFile *file, QString *why)
{
    // Sets why from the file's first error and returns false, so every write failure below ends
    // the same way.
    const auto fileFailed = [&] {
        *why = fileFailureText(*file);
        return false;
    };
    const LogsReportTableModel *model = currentModel();
    if (!model) {
        *why = tr("The service did not answer.");
        return false;
    }
    QStringList titles;
    // The first line holds the header titles in the current language, one for each model column.
    for (int column = 0; column < model->columnCount(); ++column)
        titles << model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    if (!file->writeLine(titles))
        return fileFailed();

    // A cache of the export's own, on the records of the table's filter and order as the
    // service holds them now: what is added meanwhile, and what happens to the table
    // (another time range, a new model), cannot reach it.
    DevicesLogCache cache;
    // The filter and order are those of the table's model when the export starts; the count taken
    // below stays fixed for the whole export.
    if (!cache.openExport(model->whereText(), model->orderText())) {
        qDebug() << "LogsReportPage::exportLogsAsCSV the service keeps no export";
        *why = exportFailureText(cache);
        return false;
    }
    const int count = cache.count();

    QProgressDialog progress(this, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint |
                                       Qt::WindowCloseButtonHint);
    // A null text, not a null button: that one comes back on a language change.
    progress.setCancelButtonText(QString());
    progress.setStyleSheet(
        StyleSheetResource::read(QStringLiteral(":/resources/qss/ProgressDialogStyleSheet.qss")));
    progress.setWindowTitle(tr("Status"));
    progress.setLabelText(tr("Please wait while your logs are being exported."));
    progress.setMaximum(count);
    progress.show();

    // Window by window; a record pruned since the export began leaves its position empty.
    for (int first = 0; first < count;) {
        int positions = 0;
        // positions is how many record positions the window covered. windowSize can be smaller
        // when records were pruned, so the loop advances by positions, not by rows written.
        if (!cache.fetchExportWindow(first, &positions)) {
            qDebug() << "LogsReportPage::exportLogsAsCSV window missing: " << first;
            *why = exportFailureText(cache);
            return false;
        }
        for (int i = 0; i < cache.windowSize(); ++i) {
            if (!file->writeLine(cache.windowRow(i)))
                return fileFailed();
            progress.setValue(first + i);
            // Lets the progress dialog paint between rows; m_exporting keeps this from starting a
            // second export.
            QCoreApplication::processEvents();
        }
        first += positions;
    }
    return true;
}

void LogsReportPage::deleteAllLogs()
{
    QMessageBox box(QMessageBox::Question, tr("Confirm clear log"),
                    tr("Are you sure you want to clear the log?"), QMessageBox::NoButton, this);
    // Yes is the default button and No the escape button, so Enter confirms and Escape cancels.
    QPushButton *yes = box.addButton(tr("Yes"), QMessageBox::ActionRole);
    QPushButton *no = box.addButton(tr("No"), QMessageBox::RejectRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    box.setModal(true);
    box.exec();
    if (box.clickedButton() != yes)
        return;

    qDebug() << "Clear the log!";
    // The clear request goes straight to the service; an empty reply, or one that contains
    // REPLY_ERROR, returns silently with the table unchanged.
    const QString reply = ServiceClient(L"service").sendRequest(QStringLiteral("GET:CLEARLOG"));
    if (reply.isEmpty() || reply.contains(REPLY_ERROR))
        return;
    QMessageBox::information(this, tr("Status"), tr("The Log File was successfully cleared."),
                             QMessageBox::Ok);
    // A new unfiltered model reads the emptied log again; the radio buttons keep their state.
    createModel(QString());
}
