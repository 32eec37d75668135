// Every page and dialog of the settings application in each language it carries: the
// language's texts are there, and every text shows whole, in a window built in the language
// and in one switched to it from English while open. Measured with the application's style
// sheet and the fonts fontconfig gives, the fonts the product shows on the desktop, on the
// screen TestScreen gives (CTest runs it on 1280 x 800, 1366 x 768, 1024 x 600 and 911 x 512,
// a 1366 x 768 screen at a scale of 1.5): every window lies on the screen's available area,
// every control can be reached, and in English the windows open at the sizes of their forms
// where the screen has room for them.
#include "ActionLabel.h"
#include "CustomToolBox.h"
#include "CustomToolBoxItem.h"
#include "LanguageChooserDialog.h"
#include "LoginDialog.h"
#include "MinimizeInformationMessageBox.h"
#include "OrvVelmoDialog.h"
#include "RightsDeployment.h"
#include "RightsWizardDialog.h"
#include "SettingsServiceFake.h"
#include "SettingsTestMain.h"
#include "TipsDialog.h"
#include "UsbDevice.h"
#include "WidgetTestUtil.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTextDocumentFragment>

#include <memory>

namespace {

const QStringList Languages = {QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("fr"),
                               QStringLiteral("hu"), QStringLiteral("pl"), QStringLiteral("ro")};

// Two devices as "GET:LISTALL" gives them: a USB stick, connected and allowed, with a user
// description, and a FireWire disk seen before.
const char DeviceList[] =
    "1\ta\tb\tc\td\te\tf\tStick\t\t1921\t21863\t4C530001130922117525\tSanDisk Corporation"
    "\tCruzer Blade\t1\tMarketing stick\t1\t1\t16008609792\t\t0\t\t2026-12-17 14:03:59\n"
    "2\ta\tb\tc\td\te\tf\tDisk\tLaCie d2 Quadra\t4303\t4660\tLC0912345678\tLaCie Ltd"
    "\td2 Quadra\t0\t\t8\t0\t2000398934016\t\t0\t\t2026-11-30 09:15:00\n";

// The log's first records as "GET:LOG:FILTER:" gives them, the same few over again for every
// row of the window: a plug, file traces with a long path, an unplug.
std::string logWindow()
{
    const char *const records[] = {
        "5567\t0781\t4C530001130922117525\t\t2026-12-17 14:03:59\t1\tStick\t"
        "SanDisk Cruzer Blade\tCruzer Blade\tSanDisk Corporation\t\tadministrator\t\t\t\t\t"
        "Marketing stick\t\t\n",
        "5567\t0781\t4C530001130922117525\t\t2026-12-17 14:05:12\t7\tStick\t"
        "SanDisk Cruzer Blade\tCruzer Blade\tSanDisk Corporation\t\tadministrator\t\t"
        "/Volumes/CRUZER/Reports/Quarterly report 2026.xlsx\t\t\tMarketing stick\t\txlsx\n",
        "1234\t10cf\tLC0912345678\t\t2026-12-17 15:30:00\t2\tDisk\tLaCie d2 Quadra\t"
        "d2 Quadra\tLaCie Ltd\t\tadministrator\t\t\t\t\t\t\t\n"};
    std::string window;
    for (int row = 0; row < 31; ++row)
        window += records[row % 3];
    return window;
}

// An address the alert fields must show whole.
const QString Address = QStringLiteral("admin@example.org");

// Lets every layout that a change invalidated lay out again: a nested layout asks its parent
// in turn, and a window that grew hears of its new size from the platform, so this goes
// round a few times.
void settleLayouts()
{
    for (int round = 0; round < 8; ++round)
        QCoreApplication::processEvents();
}

void deliverLanguageChange()
{
    // Translators announce themselves with posted events.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    settleLayouts();
}

QString describe(const QWidget *widget)
{
    QStringList path;
    for (const QWidget *w = widget; w; w = w->parentWidget())
        path.prepend(w->objectName().isEmpty() ? QLatin1String(w->metaObject()->className())
                                               : w->objectName());
    return path.join(QLatin1Char('/'));
}

QString shownText(const QLabel *label)
{
    if (!label->pixmap().isNull() || label->movie())
        return QString();
    const QString text = label->text();
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    return (rich ? QTextDocumentFragment::fromHtml(text).toPlainText() : text).trimmed();
}

QString line(const QWidget *widget, const QString &text, const QSize &given, const QSize &needed)
{
    return QStringLiteral("%1 \"%2\": %3x%4, needs %5x%6")
        .arg(describe(widget), text)
        .arg(given.width())
        .arg(given.height())
        .arg(needed.width())
        .arg(needed.height());
}

// The part of the widget that its ancestors up to the window leave visible; a scroll area's
// content counts whole, since it can be scrolled into view.
QRect visiblePart(const QWidget *widget, const QWidget *window)
{
    QRect visible = widget->rect();
    QPoint offset;
    for (const QWidget *w = widget; w != window && w->parentWidget(); w = w->parentWidget()) {
        offset += w->pos();
        const QWidget *parent = w->parentWidget();
        if (qobject_cast<const QAbstractScrollArea *>(parent->parentWidget()))
            break;
        visible &= parent->rect().translated(-offset);
    }
    return visible;
}

// Where a group box draws its title, its padding left out.
QRect titleRect(const QGroupBox *box, const QString &title)
{
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = title;
    option.textAlignment = box->alignment();
    option.lineWidth = 1;
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    if (box->isCheckable())
        option.subControls |= QStyle::SC_GroupBoxCheckBox;
    return box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel,
                                        box);
}

// Where the cursor is drawn once it is at the start or at the end of the text; a line edit
// scrolls its text to the cursor as it paints.
int cursorX(QLineEdit *edit, bool atEnd)
{
    if (atEnd)
        edit->end(false);
    else
        edit->home(false);
    edit->repaint();
    return edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().x();
}

// How many pixels of a line edit's text do not show at once: going from its start to its
// end, the cursor moves less far than the text is wide by as much as the text scrolls.
int hiddenWidth(QLineEdit *edit)
{
    const int start = cursorX(edit, false);
    return edit->fontMetrics().horizontalAdvance(edit->text()) - (cursorX(edit, true) - start);
}

// The least room a push button leaves between its text and its frame, at either end.
const int ButtonTextRoom = 4;

// The text a push button or a combo box draws: its mnemonic marks are not drawn.
int drawnWidth(const QFontMetrics &metrics, QString text)
{
    text.replace(QLatin1String("&&"), QLatin1String("\x01")).remove(QLatin1Char('&'));
    return metrics.horizontalAdvance(text.replace(QLatin1String("\x01"), QLatin1String("&")));
}

// Every item of a combo box that would not show whole in its field once chosen.
QStringList comboCuts(const QComboBox *combo)
{
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    option.frame = combo->hasFrame();
    option.subControls = QStyle::SC_All;
    // The style draws the text one pixel in from either side of the field.
    const QRect field =
        combo->style()
            ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo)
            .adjusted(1, 0, -1, 0);
    const QFontMetrics metrics(combo->font());
    QStringList cuts;
    for (int item = 0; item < combo->count(); ++item) {
        const QString text = combo->itemText(item);
        int needed = metrics.horizontalAdvance(text);
        if (!combo->itemIcon(item).isNull())
            needed += combo->iconSize().width() + 4;
        if (field.width() < needed || field.height() < metrics.height())
            cuts << line(combo, text, field.size(), QSize(needed, metrics.height()));
    }
    return cuts;
}

// The rows of a table that must show whole: about a screenful.
const int FirstRows = 30;

// Every cell of the table's first rows whose text the view draws cut, with "...": the style
// draws a cell's text within its rectangle less a margin at each end.
QStringList cellCuts(const QTableView *table)
{
    QStringList cuts;
    const QAbstractItemModel *model = table->model();
    if (!model)
        return cuts;
    const QStyle *style = table->style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1;
    const QFontMetrics metrics(table->font());
    const int rows = qMin(model->rowCount(), FirstRows);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex index =
                model->index(table->verticalHeader()->logicalIndex(row), column);
            const QString text = index.data(Qt::DisplayRole).toString();
            if (table->isColumnHidden(column) || text.isEmpty())
                continue;
            QStyleOptionViewItem option;
            option.initFrom(table);
            option.font = table->font();
            option.rect = table->visualRect(index);
            option.text = text;
            option.features = QStyleOptionViewItem::HasDisplay;
            option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
            const QRect textRect =
                style->subElementRect(QStyle::SE_ItemViewItemText, &option, table);
            const int needed = metrics.horizontalAdvance(text) + 2 * margin;
            if (textRect.width() < needed)
                cuts << line(table, text, textRect.size(), QSize(needed, textRect.height()));
        }
    }
    return cuts;
}

// Every label, button, check box, group box title, line edit, combo box item, header
// section and cell of a table's first rows among the window's visible widgets that does not show
// its text whole: the size it was given is less than its size hint (for text that elides: its
// elided text differs from its text), or its parents cut it off. A push button whose text comes
// closer to its frame than ButtonTextRoom counts too.
QStringList cutTexts(const QWidget *window)
{
    QStringList cuts;
    QList<const QWidget *> widgets = {window};
    for (const QWidget *w : window->findChildren<QWidget *>())
        widgets << w;
    for (const QWidget *widget : widgets) {
        if (!widget->isVisible())
            continue;
        QString text;
        QSize needed;
        if (const auto *label = qobject_cast<const QLabel *>(widget)) {
            text = shownText(label);
            needed = label->wordWrap() ? QSize(label->minimumSizeHint().width(),
                                               label->heightForWidth(label->width()))
                                       : label->sizeHint();
        } else if (const auto *button = qobject_cast<const QAbstractButton *>(widget)) {
            text = button->text();
            needed = button->sizeHint();
            if (qobject_cast<const QPushButton *>(button) && !text.isEmpty()) {
                const int room = button->width() - drawnWidth(button->fontMetrics(), text);
                if (room < 2 * ButtonTextRoom)
                    needed = needed.expandedTo(
                        QSize(button->width() + 2 * ButtonTextRoom - room, button->height()));
            }
        } else if (const auto *combo = qobject_cast<const QComboBox *>(widget)) {
            cuts << comboCuts(combo);
            text = combo->currentText();
        } else if (const auto *box = qobject_cast<const QGroupBox *>(widget)) {
            text = box->title().trimmed(); // the tool box pads its titles on purpose
            const QRect title = titleRect(box, text);
            if (!text.isEmpty() && !box->rect().contains(title))
                needed = QSize(title.right() + 1, title.bottom() + 1).expandedTo(box->size());
        } else if (const auto *edit = qobject_cast<const QLineEdit *>(widget)) {
            text = edit->text();
            const int hidden = text.isEmpty() ? 0 : hiddenWidth(const_cast<QLineEdit *>(edit));
            if (hidden > 0)
                needed = edit->size() + QSize(hidden, 0);
        } else if (const auto *entry = qobject_cast<const ActionLabel *>(widget)) {
            // It elides what does not fit after its icon.
            text = entry->action()->text();
            const QFontMetrics metrics(QApplication::font());
            const int room = widget->width() - (entry->action()->icon().isNull() ? 3 : 23);
            if (metrics.elidedText(text, Qt::ElideRight, room) != text)
                needed = QSize(metrics.horizontalAdvance(text) + widget->width() - room,
                               widget->height());
        } else if (const auto *area = qobject_cast<const QScrollArea *>(widget)) {
            // Its content may scroll up and down, and sideways, where texts run off, only in
            // a window as wide as its screen lets it be.
            const QScrollBar *sideways = area->horizontalScrollBar();
            const int room = window->screen()->availableGeometry().width() -
                             (window->frameGeometry().width() - window->width());
            if (sideways->maximum() > 0 && window->width() < room)
                cuts << line(widget, QStringLiteral("(scrolls sideways)"), area->size(),
                             area->size() + QSize(sideways->maximum(), 0));
            continue;
        } else if (const auto *table = qobject_cast<const QTableView *>(widget)) {
            cuts << cellCuts(table);
            continue;
        } else if (const auto *header = qobject_cast<const QHeaderView *>(widget)) {
            for (int section = 0; section < header->count(); ++section) {
                const QString title =
                    header->model()
                        ->headerData(section, header->orientation(), Qt::DisplayRole)
                        .toString();
                if (header->isSectionHidden(section) || title.isEmpty())
                    continue;
                const int given = header->sectionSize(section);
                const int hint = header->sectionSizeHint(section);
                if (given < hint)
                    cuts << line(widget, title, QSize(given, header->height()),
                                 QSize(hint, header->height()));
            }
            continue;
        }
        if (text.isEmpty())
            continue;
        const QSize given = widget->size();
        if (needed.isValid() &&
            (given.width() < needed.width() || given.height() < needed.height()))
            cuts << line(widget, text, given, needed);
        else if (visiblePart(widget, window) != widget->rect())
            cuts << line(widget, text, visiblePart(widget, window).size(), given);
    }
    return cuts;
}

// One warning per fault, so that none is lost to the length of a failure message.
bool noFaults(QStringList faults)
{
    faults.removeDuplicates();
    for (const QString &fault : faults)
        qWarning("fault: %s", qPrintable(fault));
    return faults.isEmpty();
}

// Every window shown that does not lie, its frame included, within its screen's available
// area.
QStringList offScreen()
{
    QStringList lines;
    for (const QWidget *window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || window->windowType() == Qt::ToolTip)
            continue;
        const QRect frame = window->frameGeometry();
        const QRect area = window->screen()->availableGeometry();
        if (!area.contains(frame))
            lines << QStringLiteral("%1 at %2,%3 %4x%5, off the screen's %6,%7 %8x%9")
                         .arg(describe(window))
                         .arg(frame.x())
                         .arg(frame.y())
                         .arg(frame.width())
                         .arg(frame.height())
                         .arg(area.x())
                         .arg(area.y())
                         .arg(area.width())
                         .arg(area.height());
    }
    return lines;
}

// Whether the user can work the widget: a button, a field, a list, a link.
bool isControl(const QWidget *widget)
{
    if (qobject_cast<const QScrollBar *>(widget))
        return false; // a part of its scroll area
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return label->text().contains(QLatin1String("<a "));
    if (const auto *box = qobject_cast<const QGroupBox *>(widget))
        return box->isCheckable();
    return qobject_cast<const QAbstractButton *>(widget) ||
           qobject_cast<const QComboBox *>(widget) || qobject_cast<const QLineEdit *>(widget) ||
           qobject_cast<const QAbstractScrollArea *>(widget) ||
           qobject_cast<const QAbstractSpinBox *>(widget) ||
           qobject_cast<const ActionLabel *>(widget);
}

// Every control among the window's visible widgets that cannot be reached: its parents cut it
// off (a scroll area's content counts whole, it can be scrolled into view), or it was given
// less height than it needs.
QStringList unreachable(const QWidget *window)
{
    QStringList lines;
    for (const QWidget *widget : window->findChildren<QWidget *>()) {
        if (!widget->isVisible() || !isControl(widget))
            continue;
        const QRect visible = visiblePart(widget, window);
        if (visible != widget->rect() || widget->height() < qMin(widget->minimumSizeHint().height(),
                                                                 widget->sizeHint().height()))
            lines << QStringLiteral("%1 cannot be reached: %2x%3 of %4x%5 shown")
                         .arg(describe(widget))
                         .arg(visible.width())
                         .arg(visible.height())
                         .arg(widget->width())
                         .arg(widget->height());
    }
    return lines;
}

// What a window shows wrong: texts cut, controls out of reach, windows off the screen.
QStringList faults(const QWidget *window)
{
    return cutTexts(window) + unreachable(window) + offScreen();
}

// Whether the screen has room for a window of that size, its frame included.
bool screenHasRoomFor(const QWidget *window, const QSize &size)
{
    const QRect frame = window->frameGeometry();
    const QRect inner = window->geometry();
    const QSize frameSize = frame.size() - inner.size();
    const QSize area = window->screen()->availableGeometry().size();
    return size.width() + frameSize.width() <= area.width() &&
           size.height() + frameSize.height() <= area.height();
}

// English opens every window at its form's size where the screen has room for it.
void checkFormSize(const QWidget *window, const QSize &form, bool switched)
{
    if (gApplication->language() != QLatin1String("en") || switched ||
        !screenHasRoomFor(window, form))
        return;
    QCOMPARE(window->size(), form);
}

// The texts each page and dialog shows only after something happened, shown: the result
// lines, the password box, the update offers.
void showLaterTexts(QWidget *page)
{
    const QString name = page->objectName();
    if (name == QLatin1String("ComputerSettingsPage")) {
        emit child<QLabel>(page, "changePasswordLinkLabel")->linkActivated(QString());
        child<QPushButton>(page, "fileTracingStatusButton")->click(); // "OK": a result line
    } else if (name == QLatin1String("SystemAlertsPage")) {
        child<QCheckBox>(page, "enableAlertsCheckBox")->setChecked(true);
        child<QCheckBox>(page, "authenticationCheckBox")->setChecked(true);
        for (const char *field : {"fromLineEdit", "toLineEdit", "ccLineEdit", "bccLineEdit"})
            child<QLineEdit>(page, field)->setText(Address);
        child<QPushButton>(page, "sendTestMailPushButton")->click(); // "ERROR": a result line
    } else if (name == QLatin1String("HelpPage")) {
        child<QLabel>(page, "statusEmailLabel")->show();
    } else if (name == QLatin1String("UpdatePage")) {
        for (const char *offer : {"downloadWidget", "installWidget", "noUpdatesWidget"})
            child<QWidget>(page, offer)->show();
        for (QLabel *label : page->findChildren<QLabel *>())
            label->setText(label->text().replace(QLatin1String("%1"), QLatin1String("1.0.6.0")));
    }
    settleLayouts();
}

} // namespace

class TestLanguages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void fontsAreTheDesktops();
    void translated_data();
    void translated();
    void mainWindowFits_data();
    void mainWindowFits();
    void firstRunFits_data();
    void firstRunFits();
    void otherDialogsFit_data();
    void otherDialogsFit();

private:
    void addLanguageRows();
    // The language every window is built in: the row's, or English when the row switches.
    void startIn(const QString &language);
    void switchTo(const QString &language);

    std::unique_ptr<SettingsServiceFake> m_service;
};

void TestLanguages::initTestCase()
{
    // The windows' diagnostic lines would crowd out the lines that name a cut text.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    gApplication->applyStyleSheet();
    // The screen asked for, not the platform's own.
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), TestScreen::size());
}

void TestLanguages::init()
{
    m_service = std::make_unique<SettingsServiceFake>();
    m_service->setReply("GET:LISTALL", DeviceList);
    m_service->setReply("GET:FILETRACING", "YES");
    m_service->setReply("PUT:FILETRACING:0", "OK");
    m_service->setReply("PUT:TESTMAIL", "ERROR no server");
    m_service->setReply("GET:LOG:COUNT:*", "12345");
    m_service->setReplyForPrefix("GET:LOG:FILTER:", logWindow());
    m_service->setSetting("Hash", "12:YWJj"); // a password is set: its box shows every row
    QVERIFY(m_service->start());
}

void TestLanguages::cleanup()
{
    m_service.reset();
    gApplication->setLanguage(QStringLiteral("en"));
    deliverLanguageChange();
}

void TestLanguages::fontsAreTheDesktops()
{
    // The offscreen platform resolves fonts through fontconfig, as the desktop does: the
    // forms' Tahoma and the default font come out as fc-match names them.
    QProcess match;
    match.start(QStringLiteral("fc-match"),
                {QStringLiteral("-f"), QStringLiteral("%{family}"), QStringLiteral("Tahoma")});
    if (!match.waitForFinished(30000) || match.exitCode() != 0)
        QSKIP("fc-match is not available");
    const QString family = QString::fromUtf8(match.readAllStandardOutput()).section(',', 0, 0);
    QCOMPARE(QFontInfo(QFont(QStringLiteral("Tahoma"), 9)).family(), family);
    QCOMPARE(QFontInfo(QApplication::font()).family(), family);
}

void TestLanguages::translated_data()
{
    QTest::addColumn<QString>("language");
    // In this order: the status header, then per page of the main window its title and a
    // text of its form, then the first-run dialogs, the login and the rights wizard.
    QTest::addColumn<QStringList>("texts");

    QTest::newRow("en") << "en"
                        << QStringList{
                               QStringLiteral("Threats prevented"),
                               QStringLiteral("Edit Device Rights"),
                               QStringLiteral("Allow All"),
                               QStringLiteral("Edit Device Type Rights"),
                               QStringLiteral("USB Storage Device"),
                               QStringLiteral("Raw Logging"),
                               QStringLiteral("Export Logs"),
                               QStringLiteral("E-mail Alerts"),
                               QStringLiteral("Send test e-mail"),
                               QStringLiteral("General Settings"),
                               QStringLiteral("Application Language"),
                               QStringLiteral("Help"),
                               QStringLiteral("Contact Support"),
                               QStringLiteral("About"),
                               QStringLiteral("Product Information"),
                               QStringLiteral("Update"),
                               QStringLiteral("Check for update"),
                               QStringLiteral("Rights Configuration Assistant"),
                               QStringLiteral("Choose your language"),
                               QStringLiteral("Orvane Velmo will be minimized to the system tray!"),
                               QStringLiteral("This application is password protected."),
                               QStringLiteral("Read Only Access")};
    QTest::newRow("de") << "de"
                        << QStringList{
                               QStringLiteral("Abgewehrte Bedrohungen"),
                               QStringLiteral("Ger\u00e4terechte bearbeiten"),
                               QStringLiteral("Alle zulassen"),
                               QStringLiteral("Rechte der Ger\u00e4tetypen bearbeiten"),
                               QStringLiteral("USB-Speicherger\u00e4t"),
                               QStringLiteral("Protokoll"),
                               QStringLiteral("Protokoll exportieren"),
                               QStringLiteral("E-Mail-Benachrichtigungen"),
                               QStringLiteral("Test-E-Mail senden"),
                               QStringLiteral("Allgemeine Einstellungen"),
                               QStringLiteral("Sprache der Anwendung"),
                               QStringLiteral("Hilfe"),
                               QStringLiteral("Support kontaktieren"),
                               QStringLiteral("Info"),
                               QStringLiteral("Produktinformationen"),
                               QStringLiteral("Aktualisierung"),
                               QStringLiteral("Nach Aktualisierungen suchen"),
                               QStringLiteral("Assistent f\u00fcr die Rechtekonfiguration"),
                               QStringLiteral("W\u00e4hlen Sie Ihre Sprache"),
                               QStringLiteral("Orvane Velmo wird in den Infobereich minimiert!"),
                               QStringLiteral("Diese Anwendung ist kennwortgesch\u00fctzt."),
                               QStringLiteral("Nur Lesezugriff")};
    QTest::newRow("fr")
        << "fr"
        << QStringList{
               QStringLiteral("Menaces \u00e9vit\u00e9es"),
               QStringLiteral("Modifier les droits des p\u00e9riph\u00e9riques"),
               QStringLiteral("Tout autoriser"),
               QStringLiteral("Modifier les droits des types de p\u00e9riph\u00e9riques"),
               QStringLiteral("P\u00e9riph\u00e9rique de stockage USB"),
               QStringLiteral("Journal"),
               QStringLiteral("Exporter le journal"),
               QStringLiteral("Alertes par e-mail"),
               QStringLiteral("Envoyer un e-mail de test"),
               QStringLiteral("Param\u00e8tres g\u00e9n\u00e9raux"),
               QStringLiteral("Langue de l'application"),
               QStringLiteral("Aide"),
               QStringLiteral("Contacter l\u2019assistance"),
               QStringLiteral("\u00c0 propos"),
               QStringLiteral("Informations sur le produit"),
               QStringLiteral("Mise \u00e0 jour"),
               QStringLiteral("Rechercher une mise \u00e0 jour"),
               QStringLiteral("Assistant de configuration des droits"),
               QStringLiteral("Choisissez votre langue"),
               QStringLiteral("Orvane Velmo sera r\u00e9duit dans la zone de notification !"),
               QStringLiteral("Cette application est prot\u00e9g\u00e9e par un mot de passe."),
               QStringLiteral("Acc\u00e8s en lecture seule")};
    QTest::newRow("hu")
        << "hu"
        << QStringList{QStringLiteral("Elh\u00e1r\u00edtott fenyeget\u00e9sek"),
                       QStringLiteral("Eszk\u00f6zjogok szerkeszt\u00e9se"),
                       QStringLiteral("\u00d6sszes enged\u00e9lyez\u00e9se"),
                       QStringLiteral("Eszk\u00f6zt\u00edpusok jogainak szerkeszt\u00e9se"),
                       QStringLiteral("USB-t\u00e1rol\u00f3eszk\u00f6z"),
                       QStringLiteral("Esem\u00e9nynapl\u00f3"),
                       QStringLiteral("Napl\u00f3 export\u00e1l\u00e1sa"),
                       QStringLiteral("E-mail-\u00e9rtes\u00edt\u00e9sek"),
                       QStringLiteral("Teszt e-mail k\u00fcld\u00e9se"),
                       QStringLiteral("\u00c1ltal\u00e1nos be\u00e1ll\u00edt\u00e1sok"),
                       QStringLiteral("Az alkalmaz\u00e1s nyelve"),
                       QStringLiteral("S\u00fag\u00f3"),
                       QStringLiteral("Kapcsolat az \u00fcgyf\u00e9lszolg\u00e1lattal"),
                       QStringLiteral("N\u00e9vjegy"),
                       QStringLiteral("Term\u00e9kinform\u00e1ci\u00f3"),
                       QStringLiteral("Friss\u00edt\u00e9s"),
                       QStringLiteral("Friss\u00edt\u00e9s keres\u00e9se"),
                       QStringLiteral("Jogbe\u00e1ll\u00edt\u00f3 var\u00e1zsl\u00f3"),
                       QStringLiteral("V\u00e1lassza ki a nyelvet"),
                       QStringLiteral("Az Orvane Velmo a t\u00e1lca \u00e9rtes\u00edt\u00e9si "
                                      "ter\u00fclet\u00e9re ker\u00fcl!"),
                       QStringLiteral("Az alkalmaz\u00e1st jelsz\u00f3 v\u00e9di."),
                       QStringLiteral("Csak olvas\u00e1si hozz\u00e1f\u00e9r\u00e9s")};
    QTest::newRow("pl")
        << "pl"
        << QStringList{
               QStringLiteral("Zablokowane zagro\u017cenia"),
               QStringLiteral("Edytuj uprawnienia urz\u0105dze\u0144"),
               QStringLiteral("Zezw\u00f3l na wszystkie"),
               QStringLiteral("Edytuj uprawnienia typ\u00f3w urz\u0105dze\u0144"),
               QStringLiteral("Pami\u0119\u0107 masowa USB"),
               QStringLiteral("Dziennik zdarze\u0144"),
               QStringLiteral("Eksportuj dziennik"),
               QStringLiteral("Alerty e-mail"),
               QStringLiteral("Wy\u015blij wiadomo\u015b\u0107 testow\u0105"),
               QStringLiteral("Ustawienia og\u00f3lne"),
               QStringLiteral("J\u0119zyk aplikacji"),
               QStringLiteral("Pomoc"),
               QStringLiteral("Kontakt z pomoc\u0105 techniczn\u0105"),
               QStringLiteral("O programie"),
               QStringLiteral("Informacje o produkcie"),
               QStringLiteral("Aktualizacja"),
               QStringLiteral("Sprawd\u017a aktualizacje"),
               QStringLiteral("Kreator konfiguracji uprawnie\u0144"),
               QStringLiteral("Wybierz j\u0119zyk"),
               QStringLiteral("Orvane Velmo zostanie zminimalizowany do zasobnika systemowego!"),
               QStringLiteral("Ta aplikacja jest chroniona has\u0142em."),
               QStringLiteral("Dost\u0119p tylko do odczytu")};
    QTest::newRow("ro")
        << "ro"
        << QStringList{
               QStringLiteral("Amenin\u021b\u0103ri blocate"),
               QStringLiteral("Editeaz\u0103 drepturile dispozitivelor"),
               QStringLiteral("Permite tot"),
               QStringLiteral("Editeaz\u0103 drepturile tipurilor de dispozitive"),
               QStringLiteral("Dispozitiv de stocare USB"),
               QStringLiteral("Jurnal de evenimente"),
               QStringLiteral("Export\u0103 jurnalul"),
               QStringLiteral("Alerte prin e-mail"),
               QStringLiteral("Trimite un e-mail de test"),
               QStringLiteral("Set\u0103ri generale"),
               QStringLiteral("Limba aplica\u021biei"),
               QStringLiteral("Ajutor"),
               QStringLiteral("Contacta\u021bi asisten\u021ba"),
               QStringLiteral("Despre"),
               QStringLiteral("Informa\u021bii despre produs"),
               QStringLiteral("Actualizare"),
               QStringLiteral("C\u0103uta\u021bi actualiz\u0103ri"),
               QStringLiteral("Asistent de configurare a drepturilor"),
               QStringLiteral("Alege\u021bi limba"),
               QStringLiteral("Orvane Velmo va fi minimizat \u00een zona de notificare!"),
               QStringLiteral("Aceast\u0103 aplica\u021bie este protejat\u0103 prin parol\u0103."),
               QStringLiteral("Acces doar \u00een citire")};
}

void TestLanguages::translated()
{
    QFETCH(QString, language);
    QFETCH(QStringList, texts);

    startIn(language);
    QStringList seen;
    {
        OrvVelmoDialog window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        seen << child<QLabel>(&window, "threatsLabel")->text();
        auto *stack = child<QStackedWidget>(&window, "mainStackedWidget");
        const QList<QPair<int, const char *>> pages = {
            {0, "allowAllPushButton"},     {1, "usbStorageLabel"},      {2, "exportLogsPushButton"},
            {3, "sendTestMailPushButton"}, {4, "groupBox_2"},           {5, "groupBox_2"},
            {6, "aboutGroupBox"},          {7, "checkUpdatePushButton"}};
        for (const auto &[index, name] : pages) {
            stack->setCurrentIndex(index);
            seen << child<QLabel>(&window, "locationLabel")->text();
            QWidget *widget = child<QWidget>(stack->widget(index), name);
            if (auto *box = qobject_cast<QGroupBox *>(widget))
                seen << box->title();
            else if (auto *label = qobject_cast<QLabel *>(widget))
                seen << label->text();
            else
                seen << qobject_cast<QAbstractButton *>(widget)->text();
        }
    }
    seen << TipsDialog().windowTitle() << LanguageChooserDialog().windowTitle()
         << child<QLabel>(std::make_unique<MinimizeInformationMessageBox>().get(), "label")->text()
         << child<QLabel>(std::make_unique<LoginDialog>().get(), "headerLabel")->text();
    UsbDevice device;
    seen << child<QRadioButton>(std::make_unique<RightsWizardDialog>(&device).get(),
                                "readOnlyRadioButton")
                ->text();
    QCOMPARE(seen, texts);
}

void TestLanguages::addLanguageRows()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("switched");
    for (const QString &language : Languages) {
        QTest::addRow("built in %s", qPrintable(language)) << language << false;
        if (language != QLatin1String("en"))
            QTest::addRow("switched to %s", qPrintable(language)) << language << true;
    }
}

void TestLanguages::startIn(const QString &language)
{
    // The General Settings page applies the stored language as it is built.
    m_service->setSetting("language", "10:" + language.toStdString());
    gApplication->setLanguage(language);
    deliverLanguageChange();
}

void TestLanguages::switchTo(const QString &language)
{
    m_service->setSetting("language", "10:" + language.toStdString());
    gApplication->setLanguage(language);
    deliverLanguageChange();
}

void TestLanguages::mainWindowFits_data()
{
    addLanguageRows();
}

void TestLanguages::mainWindowFits()
{
    QFETCH(QString, language);
    QFETCH(bool, switched);

    startIn(switched ? QStringLiteral("en") : language);
    OrvVelmoDialog window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    settleLayouts();
    checkFormSize(&window, QSize(900, 600), switched);
    if (switched)
        switchTo(language);

    // Every section open in turn, every page of it shown, each in the width the window took
    // at first (or on the switch): it fits the widest page from the start.
    const int width = window.width();
    QStringList cuts = faults(&window);
    auto *toolBox = window.findChild<CustomToolBox *>();
    auto *stack = child<QStackedWidget>(&window, "mainStackedWidget");
    for (CustomToolBoxItem *section : window.findChildren<CustomToolBoxItem *>()) {
        toolBox->manualSelectItem(section);
        QVERIFY(section->isOpen());
        for (ActionLabel *entry : section->findChildren<ActionLabel *>()) {
            stack->setCurrentIndex(entry->stackIndex());
            settleLayouts();
            if (window.width() != width)
                cuts << QStringLiteral("%1 widens the window from %2 to %3")
                            .arg(describe(stack->currentWidget()))
                            .arg(width)
                            .arg(window.width());
            cuts << faults(&window);
            showLaterTexts(stack->currentWidget());
            cuts << faults(&window);
        }
    }

    auto *busy = window.findChild<QProgressDialog *>();
    RightsDeployment::showBusyDialog(
        busy, QCoreApplication::translate(
                  "OrvVelmoDialog", "Please wait while applying new rights on your devices."));
    settleLayouts();
    cuts << faults(busy);
    busy->close();
    QVERIFY2(noFaults(cuts), "faults (see the warnings)");
}

void TestLanguages::firstRunFits_data()
{
    addLanguageRows();
}

void TestLanguages::firstRunFits()
{
    QFETCH(QString, language);
    QFETCH(bool, switched);

    // As the first run goes: the assistant is built before the chooser switches.
    startIn(switched ? QStringLiteral("en") : language);
    TipsDialog tips;
    LanguageChooserDialog chooser;
    chooser.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chooser));
    settleLayouts();
    checkFormSize(&chooser, QSize(300, 105), switched);
    if (switched)
        switchTo(language);
    QStringList cuts = faults(&chooser);
    chooser.close();

    tips.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tips));
    settleLayouts();
    cuts << faults(&tips);
    QTest::mouseClick(child<QPushButton>(&tips, "nextButton"), Qt::LeftButton);
    settleLayouts();
    cuts << faults(&tips);
    auto *busy = tips.findChild<QProgressDialog *>();
    RightsDeployment::showBusyDialog(
        busy, QCoreApplication::translate(
                  "TipsDialog", "Please wait while applying new rights on your devices."));
    settleLayouts();
    cuts << faults(busy);
    busy->close();

    MinimizeInformationMessageBox notice(&tips);
    notice.show();
    QVERIFY(QTest::qWaitForWindowExposed(&notice));
    settleLayouts();
    checkFormSize(&notice, QSize(465, 120), switched);
    cuts << faults(&notice);
    QVERIFY2(noFaults(cuts), "faults (see the warnings)");
}

void TestLanguages::otherDialogsFit_data()
{
    addLanguageRows();
}

void TestLanguages::otherDialogsFit()
{
    QFETCH(QString, language);
    QFETCH(bool, switched);

    startIn(switched ? QStringLiteral("en") : language);
    LoginDialog login(nullptr);
    UsbDevice device;
    device.setType(1);
    device.setVendorName(QStringLiteral("SanDisk Corporation"));
    device.setVendorId(0x0781);
    RightsWizardDialog wizard(&device, nullptr);
    const QList<QWidget *> dialogs = {&login, &wizard};
    for (QWidget *dialog : dialogs) {
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
    }
    settleLayouts();
    checkFormSize(&login, QSize(320, 160), switched);
    if (switched)
        switchTo(language);
    // The login's hint and its error line, shown.
    emit child<QLabel>(&login, "showHintLabel")->linkActivated(QString());
    child<QPushButton>(&login, "okPushButton")->click();
    settleLayouts();

    QStringList cuts;
    for (QWidget *dialog : dialogs)
        cuts << faults(dialog);
    QVERIFY2(noFaults(cuts), "faults (see the warnings)");
}

ORV_SETTINGS_TEST_MAIN(TestLanguages)
#include "tst_Languages.moc"
