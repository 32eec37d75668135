/*
 * Resizes widgets so that the texts they show now fit. Some functions measure once, when called:
 * header sections, line edits and windows. The others install event filters that measure again on
 * each layout request or resize, so sizes follow later text changes. Header sections and push
 * buttons are only ever grown. The two private filters set their exact need, so they can also
 * shrink a page or an area. No filter here ever consumes an event.
 */
#include "TextFit.h"

#include <QEvent>
#include <QHeaderView>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

namespace TextFit {

// Grows each visible interactive section to its size hint. A section already wider keeps its
// width.
void fitSectionsToTitles(QHeaderView *header)
{
    for (int section = 0; section < header->count(); ++section) {
        // Sections in the stretch, fixed or resize-to-contents modes are sized by the header
        // itself. Hidden sections stay hidden.
        if (header->isSectionHidden(section) ||
            header->sectionResizeMode(section) != QHeaderView::Interactive)
            continue;
        const int needed = header->sectionSizeHint(section);
        if (header->sectionSize(section) < needed)
            header->resizeSection(section, needed);
    }
}

void fitLineEditTo(QLineEdit *edit, const QString &sample)
{
    // The size hint makes room for 17 x's, frame and margins included.
    edit->ensurePolished();
    // Measured after polishing, so a font from a style sheet counts. Example: a sample 200 px wide
    // against 17 x's of 7 px (119) gives more = 81, and the minimum becomes the size hint's width
    // + 82. A sample no wider than 17 x's changes nothing.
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
    // Recorded only on the first call, before any text has raised the minimum. Each later call
    // starts again from it, so the window can shrink back for a shorter language.
    if (!window->property(formMinimum).isValid())
        window->setProperty(formMinimum, window->minimumSize());
    // The sizes depend on the fonts the style sheets give.
    window->ensurePolished();
    QSize minimum = window->property(formMinimum).toSize();
    if (QLayout *layout = window->layout())
        minimum = minimum.expandedTo(layout->totalMinimumSize());
    window->setMinimumSize(minimum);
    // The resize is bounded below by the minimum just set.
    window->adjustSize();
}

namespace {

// Filter for a page whose layout has height-for-width, such as wrapped labels. It keeps the page's
// minimum height at what the layout needs for the page's current width, so no wrapped line is cut
// off.
class WrappedTextHeight : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Resize && event->type() != QEvent::LayoutRequest)
            return false;
        // Installed only through keepWrappedTextsWhole, which passes a QWidget.
        auto *page = static_cast<QWidget *>(watched);
        QLayout *layout = page->layout();
        if (!layout || !layout->hasHeightForWidth())
            return false;
        layout->activate(); // the nested layouts' sizes are those of the current texts
        const int needed = layout->totalMinimumHeightForWidth(page->width());
        // Set only on a change, so a repeated event with the same need does nothing.
        if (page->minimumHeight() != needed)
            page->setMinimumHeight(needed);
        return false;
    }
};

// Filter on a scroll area's content widget. It keeps the area's minimum width at the content's
// minimum width plus a vertical scroll bar and both frame sides, so the content is never cut off
// horizontally. It is parented to the area and deleted with it.
class ContentWidth : public QObject
{
public:
    explicit ContentWidth(QScrollArea *area) : QObject(area), m_area(area) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Polish)
            fit();
        return false;
    }

private:
    void fit()
    {
        QWidget *content = m_area->widget();
        if (QLayout *layout = content->layout())
            layout->activate(); // the nested layouts' sizes are those of the current texts
        // Example: content 300, scroll bar hint 17, frame 1 gives 300 + 17 + 2 = 319. The scroll
        // bar is counted even while hidden.
        const int needed = content->minimumSizeHint().width() +
                           m_area->verticalScrollBar()->sizeHint().width() +
                           2 * m_area->frameWidth();
        if (m_area->minimumWidth() != needed)
            m_area->setMinimumWidth(needed);
    }

    QScrollArea *m_area;
};

} // namespace

void keepWrappedTextsWhole(QWidget *page)
{
    // The filter is parented to the page and goes with it.
    page->installEventFilter(new WrappedTextHeight(page));
}

void keepContentWidth(QScrollArea *area)
{
    // The area must already have its widget, which is dereferenced here. Its layout requests are
    // what change the needed width.
    area->widget()->installEventFilter(new ContentWidth(area));
}

// Installed on a container. On its layout request, each direct child push button grows to its size
// hint. Buttons inside nested children are not reached.
bool PushButtonWidths::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest && watched->isWidgetType()) {
        const QList<QPushButton *> buttons =
            watched->findChildren<QPushButton *>(Qt::FindDirectChildrenOnly);
        for (QPushButton *button : buttons) {
            const int needed = button->sizeHint().width();
            if (button->minimumWidth() < needed)
                button->setMinimumWidth(needed);
        }
    }
    // The base returns false, so the event goes on to the widget.
    return QObject::eventFilter(watched, event);
}

} // namespace TextFit
