#include "TextFit.h"

#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>

#include <algorithm>

namespace TextFit {

namespace {

// About a screenful of rows: the first window of a long log, the whole of a device list.
const int FirstRows = 30;

// The widths the user gave the header's sections by dragging their edges, this run.
class UserSectionWidths : public QObject
{
public:
    static constexpr const char *Name = "orvUserSectionWidths";

    explicit UserSectionWidths(QHeaderView *header) : QObject(header), m_header(header)
    {
        setObjectName(QLatin1String(Name));
        header->viewport()->installEventFilter(this);
        connect(header, &QHeaderView::sectionResized, this, [this](int section, int, int size) {
            if (m_dragging)
                m_widths.insert(section, size);
        });
    }

    static UserSectionWidths *of(QHeaderView *header)
    {
        auto *widths =
            header->findChild<UserSectionWidths *>(QLatin1String(Name), Qt::FindDirectChildrenOnly);
        return widths ? widths : new UserSectionWidths(header);
    }

    // Whether the section has the width the user left it at.
    bool isUsers(int section) const
    {
        const auto found = m_widths.constFind(section);
        return found != m_widths.constEnd() && m_header->sectionSize(section) == *found;
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress ||
            event->type() == QEvent::MouseButtonDblClick)
            m_dragging = true;
        else if (event->type() == QEvent::MouseButtonRelease)
            m_dragging = false;
        return false;
    }

private:
    QHeaderView *m_header;
    QHash<int, int> m_widths;
    bool m_dragging = false;
};

} // namespace

void fitSectionsToContents(QTableView *table)
{
    QHeaderView *header = table->horizontalHeader();
    const UserSectionWidths *users = UserSectionWidths::of(header);
    QAbstractItemModel *model = table->model();
    const bool cells = model && table->isVisible();
    if (cells)
        table->ensurePolished(); // the font the cells are drawn in
    const int rows = cells ? qMin(model->rowCount(table->rootIndex()), FirstRows) : 0;
    const QHeaderView *rowHeader = table->verticalHeader();
    const int grid = table->showGrid() ? 1 : 0;
    for (int section = 0; section < header->count(); ++section) {
        if (header->isSectionHidden(section) ||
            header->sectionResizeMode(section) != QHeaderView::Interactive ||
            users->isUsers(section))
            continue;
        int needed = header->sectionSizeHint(section);
        for (int row = 0; row < rows; ++row) {
            const QModelIndex index =
                model->index(rowHeader->logicalIndex(row), section, table->rootIndex());
            needed = qMax(needed, table->sizeHintForIndex(index).width() + grid);
        }
        if (header->sectionSize(section) < needed)
            header->resizeSection(section, needed);
    }
}

void fitSectionsToContentsSoon(QTableView *table)
{
    // Dropped with the table.
    QMetaObject::invokeMethod(
        table, [table] { fitSectionsToContents(table); }, Qt::QueuedConnection);
}

void fitLineEditTo(QLineEdit *edit, const QString &sample)
{
    // The size hint makes room for 17 x's, frame and margins included.
    edit->ensurePolished();
    const QFontMetrics metrics(edit->font());
    const int more =
        metrics.horizontalAdvance(sample) - 17 * metrics.horizontalAdvance(QLatin1Char('x'));
    if (more > 0)
        edit->setMinimumWidth(edit->sizeHint().width() + more + 1); // and the cursor
}

void fitWindowToContents(QWidget *window)
{
    // The form's minimum stays the least; what the texts need now comes on top, also when
    // the window was bigger for a longer language before.
    const char *const formMinimum = "formMinimumSize";
    if (!window->property(formMinimum).isValid())
        window->setProperty(formMinimum, window->minimumSize());
    // The sizes depend on the fonts the style sheets give.
    window->ensurePolished();
    QSize minimum = window->property(formMinimum).toSize();
    if (QLayout *layout = window->layout())
        minimum = minimum.expandedTo(layout->totalMinimumSize());
    window->setMinimumSize(minimum);
    window->adjustSize();
}

namespace {

class WrappedTextHeight : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Resize && event->type() != QEvent::LayoutRequest)
            return false;
        auto *page = static_cast<QWidget *>(watched);
        QLayout *layout = page->layout();
        if (!layout || !layout->hasHeightForWidth())
            return false;
        layout->activate(); // the nested layouts' sizes are those of the current texts
        const int needed = layout->totalMinimumHeightForWidth(page->width());
        if (page->minimumHeight() != needed)
            page->setMinimumHeight(needed);
        return false;
    }
};

class ContentWidth : public QObject
{
public:
    explicit ContentWidth(QScrollArea *area) : QObject(area), m_area(area)
    {
        setObjectName(QLatin1String(Name));
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // A hidden content lays nothing out and asks for no layout when its texts change:
        // the change of language and the show make it fit too.
        switch (event->type()) {
        case QEvent::LayoutRequest:
        case QEvent::Polish:
        case QEvent::Show:
            fit();
            break;
        case QEvent::LanguageChange:
            // Once the content's children have taken their new texts too.
            QMetaObject::invokeMethod(this, &ContentWidth::fit, Qt::QueuedConnection);
            break;
        default:
            break;
        }
        return false;
    }

public:
    static constexpr const char *Name = "orvContentWidth";

    void fit()
    {
        QWidget *content = m_area->widget();
        // A content is polished before its children: polished now, they measure with the
        // fonts they show.
        for (QWidget *child : content->findChildren<QWidget *>())
            child->ensurePolished();
        // The nested layouts' sizes are those of the current texts.
        if (!content->isVisible())
            forgetLayoutSizes(content); // laying out what is hidden would come back here
        else if (QLayout *layout = content->layout())
            layout->activate();
        const int needed = content->minimumSizeHint().width() +
                           m_area->verticalScrollBar()->sizeHint().width() +
                           2 * m_area->frameWidth();
        if (m_area->minimumWidth() != needed)
            m_area->setMinimumWidth(needed);
    }

private:
    QScrollArea *m_area;
};

void forgetItemSizes(QLayout *layout)
{
    for (int index = 0; index < layout->count(); ++index) {
        QLayoutItem *item = layout->itemAt(index);
        item->invalidate();
        if (QLayout *nested = item->layout())
            forgetItemSizes(nested);
    }
    layout->invalidate();
}

} // namespace

void forgetLayoutSizes(QWidget *root)
{
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    for (QWidget *widget : std::as_const(widgets)) {
        // The size its parent's layout keeps for it; a widget laid out asks for this itself.
        widget->updateGeometry();
        if (QLayout *layout = widget->layout())
            forgetItemSizes(layout);
    }
}

void measureHidden(QWidget *root)
{
    for (QWidget *widget : root->findChildren<QWidget *>())
        widget->ensurePolished();
    forgetLayoutSizes(root);
    // Innermost first: an outer content's width takes in the inner areas' widths.
    QList<QScrollArea *> areas = root->findChildren<QScrollArea *>();
    std::reverse(areas.begin(), areas.end());
    for (QScrollArea *area : std::as_const(areas))
        if (QObject *keeper = area->findChild<QObject *>(QLatin1String(ContentWidth::Name),
                                                         Qt::FindDirectChildrenOnly))
            static_cast<ContentWidth *>(keeper)->fit();
}

void keepWrappedTextsWhole(QWidget *page)
{
    page->installEventFilter(new WrappedTextHeight(page));
}

void keepContentWidth(QScrollArea *area)
{
    area->widget()->installEventFilter(new ContentWidth(area));
}

namespace {

bool isSizedControl(const QObject *object)
{
    return qobject_cast<const QPushButton *>(object) || qobject_cast<const QComboBox *>(object);
}

void fitControlWidth(QWidget *control)
{
    const int needed = control->sizeHint().width();
    if (control->minimumWidth() < needed)
        control->setMinimumWidth(needed);
}

} // namespace

bool ControlWidths::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Polish:
        if (auto *combo = qobject_cast<QComboBox *>(watched);
            combo && combo->sizeAdjustPolicy() == QComboBox::AdjustToContentsOnFirstShow)
            combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        break;
    case QEvent::LayoutRequest:
        if (watched->isWidgetType()) {
            for (QObject *child : watched->children())
                if (child->isWidgetType() && isSizedControl(child))
                    fitControlWidth(static_cast<QWidget *>(child));
        }
        break;
    case QEvent::Show:
    case QEvent::LanguageChange:
        if (isSizedControl(watched))
            fitControlWidth(static_cast<QWidget *>(watched));
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace TextFit
