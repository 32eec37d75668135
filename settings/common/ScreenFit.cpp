#include "ScreenFit.h"

#include "TextFit.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QLayout>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QWindow>

#include <cmath>
#include <utility>

namespace ScreenFit {

namespace {

QMargins marginsOf(const QWidget *window)
{
    const QRect frame = window->frameGeometry();
    const QRect inner = window->geometry();
    return QMargins(inner.left() - frame.left(), inner.top() - frame.top(),
                    frame.right() - inner.right(), frame.bottom() - inner.bottom());
}

// The frame a window and what it holds were last fitted with: its own, or a guess.
const char *const FittedFrame = "orvFittedFrame";

void noteFitted(QWidget *window, const QMargins &frame)
{
    window->setProperty(FittedFrame, QVariant::fromValue(frame));
}

// The windows the desktop frames and the user moves; not menus, tool tips and the like.
bool isFramedWindow(const QWidget *widget)
{
    if (!widget->isWindow() || (widget->windowFlags() & Qt::FramelessWindowHint))
        return false;
    const Qt::WindowType type = widget->windowType();
    return type == Qt::Window || type == Qt::Dialog;
}

} // namespace

QRect availableArea(const QWidget *window)
{
    const QScreen *screen = QGuiApplication::screenAt(window->frameGeometry().center());
    if (!screen)
        screen = window->screen();
    if (!screen)
        return QRect();
    QRect area = screen->availableGeometry();
    // At a scale such as 1.5, Qt's pixels are rounded from the screen's: the area may end a
    // fraction of a pixel past the screen, and a window's frame, rounded on its own, may end
    // past it too. One pixel less on the right and bottom keeps the frame on the screen.
    const qreal ratio = screen->devicePixelRatio();
    if (ratio != std::floor(ratio))
        area.adjust(0, 0, -1, -1);
    return area;
}

namespace {

// The size the program last gave the window, and whether the window manager has given it
// another since: the user's drag, or a maximize it has not yet told of.
const char *const ProgramSize = "orvProgramSize";
const char *const DesktopSized = "orvDesktopSized";

void noteResize(QWidget *window, const QResizeEvent *event)
{
    if (!event->spontaneous()) {
        window->setProperty(ProgramSize, event->size());
        window->setProperty(DesktopSized, false);
    } else {
        window->setProperty(DesktopSized, event->size() != window->property(ProgramSize).toSize());
    }
}

} // namespace

bool filledByDesktop(const QWidget *window)
{
    if (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return true;
    if (window->property(DesktopSized).toBool())
        return true;
    // The window manager may size a window it maximizes before it says so.
    const QScreen *screen = window->screen();
    return screen && window->frameGeometry() == screen->availableGeometry();
}

QMargins frameMargins(const QWidget *window)
{
    if (!isFramedWindow(window))
        return QMargins();
    const QMargins own = marginsOf(window);
    if (!own.isNull())
        return own;
    // Not on the screen yet: the desktop frames its windows alike.
    for (const QWidget *other : QApplication::topLevelWidgets()) {
        if (other != window && other->isVisible() && isFramedWindow(other)) {
            const QMargins theirs = marginsOf(other);
            if (!theirs.isNull())
                return theirs;
        }
    }
    return QMargins(4, 30, 4, 4); // a title bar and a thin border, as desktops draw them
}

namespace {

// The size the window, its frame included, may take on the area.
QSize roomFor(const QWidget *window, const QRect &area)
{
    const QMargins frame = frameMargins(window);
    return QSize(area.width() - frame.left() - frame.right(),
                 area.height() - frame.top() - frame.bottom());
}

void shrinkToScreen(QWidget *window, const QRect &area)
{
    noteFitted(window, frameMargins(window));
    const QSize size =
        window->size().boundedTo(roomFor(window, area)).expandedTo(window->minimumSize());
    if (size != window->size())
        window->resize(size);
}

} // namespace

void keepOnScreen(QWidget *window)
{
    if (!isFramedWindow(window) || window->windowState() != Qt::WindowNoState ||
        filledByDesktop(window))
        return;
    const QRect area = availableArea(window);
    if (area.isEmpty())
        return;
    shrinkToScreen(window, area);
    // The frame onto the area; where it cannot lie within, its top left corner (the title bar
    // and its buttons) is on the area.
    const QMargins frame = frameMargins(window);
    noteFitted(window, frame);
    const QRect inner = window->geometry();
    const QRect outer = inner.marginsAdded(frame);
    QPoint corner = outer.topLeft();
    corner.setX(qMax(area.left(), qMin(corner.x(), area.right() + 1 - outer.width())));
    corner.setY(qMax(area.top(), qMin(corner.y(), area.bottom() + 1 - outer.height())));
    if (corner != outer.topLeft())
        window->setGeometry(QRect(corner + QPoint(frame.left(), frame.top()), inner.size()));
}

namespace {

// Whether the desktop has framed the window since it was fitted, with a frame of its own.
bool framedAnew(const QWidget *window, QMargins *own)
{
    *own = marginsOf(window);
    return !own->isNull() && window->property(FittedFrame).value<QMargins>() != *own;
}

// Fits the window and what it holds again, with its own frame: what it holds takes the room
// the frame leaves it first, and its layout gives the window its least size.
void fitToOwnFrame(QWidget *window, const QMargins &own, bool sizeOnly)
{
    noteFitted(window, own);
    QEvent request(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(window, &request);
    if (!sizeOnly) {
        keepOnScreen(window);
    } else if (const QRect area = availableArea(window); !area.isEmpty()) {
        shrinkToScreen(window, area);
    }
}

} // namespace

bool WindowsOnScreen::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Expose && watched->isWindowType()) {
        // A desktop frames a window as it maps it, without moving or resizing it: the first
        // exposure is the first moment its own frame is known.
        const auto *exposed = static_cast<QWindow *>(watched);
        if (!exposed->isExposed())
            return false;
        for (QWidget *window : QApplication::topLevelWidgets()) {
            QMargins own;
            if (window->windowHandle() == exposed && isFramedWindow(window) &&
                window->isVisible() && window->windowState() == Qt::WindowNoState &&
                !filledByDesktop(window) && framedAnew(window, &own))
                fitToOwnFrame(window, own, false);
        }
        return false;
    }
    // A size the window manager gives (the user's drag, a maximize or its undoing) is the
    // user's: refitted while the window manager maximizes, it would become the size that the
    // window returns to.
    if (type == QEvent::Resize && watched->isWidgetType() &&
        static_cast<QWidget *>(watched)->isWindow())
        noteResize(static_cast<QWidget *>(watched), static_cast<QResizeEvent *>(event));
    if (type == QEvent::Resize && event->spontaneous())
        return false;
    if ((type == QEvent::Show || type == QEvent::ShowToParent || type == QEvent::Resize ||
         type == QEvent::Move) &&
        watched->isWidgetType()) {
        auto *window = static_cast<QWidget *>(watched);
        if (!isFramedWindow(window) || !window->isVisible() ||
            window->windowState() != Qt::WindowNoState || filledByDesktop(window))
            return false;
        auto *dialog = qobject_cast<QDialog *>(window);
        const bool placedByDialog =
            type == QEvent::Show && dialog && !window->testAttribute(Qt::WA_Moved);
        QMargins own;
        if (framedAnew(window, &own)) {
            fitToOwnFrame(window, own, placedByDialog);
        } else if (placedByDialog) {
            // The dialog centres itself next, on what it is given; only its size is ours.
            const QRect area = availableArea(window);
            if (!area.isEmpty())
                shrinkToScreen(window, area);
        } else if (type == QEvent::Move) {
            // Moved, by the program or as the desktop framed it: its title bar stays where it
            // can be taken. Partly off to a side is the user's choice.
            const QRect outer = window->frameGeometry();
            const QRect titleBar(outer.topLeft(),
                                 QSize(outer.width(), qMax(1, frameMargins(window).top())));
            const QRect area = availableArea(window);
            if (outer.top() < area.top() || !area.intersects(titleBar))
                keepOnScreen(window);
        } else {
            keepOnScreen(window);
        }
    }
    return false;
}

namespace {

bool holdsAChoice(const QObject *object)
{
    if (qobject_cast<const QComboBox *>(object) || qobject_cast<const QAbstractSpinBox *>(object))
        return true;
    // A scroll bar is the page's own way of scrolling.
    return qobject_cast<const QAbstractSlider *>(object) &&
           !qobject_cast<const QScrollBar *>(object);
}

// Whether the widget lies on the content of a scroll area, as the pages do.
bool onScrollingContent(const QWidget *widget)
{
    for (const QWidget *w = widget->parentWidget(); w; w = w->parentWidget()) {
        if (const auto *area = qobject_cast<const QAbstractScrollArea *>(w->parentWidget());
            area && area->viewport() == w)
            return true;
        if (w->isWindow())
            break;
    }
    return false;
}

} // namespace

bool WheelScrollsPages::eventFilter(QObject *watched, QEvent *event)
{
    if ((event->type() != QEvent::Polish && event->type() != QEvent::Wheel) ||
        !holdsAChoice(watched))
        return false;
    auto *control = static_cast<QWidget *>(watched);
    if (event->type() == QEvent::Polish) {
        // The wheel would give it the focus first, and then the choice.
        if (control->focusPolicy() == Qt::WheelFocus)
            control->setFocusPolicy(Qt::StrongFocus);
    } else if (event->type() == QEvent::Wheel && !control->hasFocus() &&
               onScrollingContent(control)) {
        // Ignored, the wheel goes on to the parents, up to the scroll area that holds them.
        event->ignore();
        return true;
    }
    return false;
}

namespace {

// How narrow a window may get on a narrow screen, its pages scrolling sideways too; below
// that, the window stays this wide and its title bar on the screen.
const int LeastWindowWidth = 800;

class PageScroller : public QObject
{
public:
    PageScroller(QScrollArea *area, QStackedWidget *stack)
        : QObject(area), m_area(area), m_stack(stack)
    {
        m_area->viewport()->installEventFilter(this);
        m_area->window()->installEventFilter(this);
        for (int index = 0; index < m_stack->count(); ++index)
            m_stack->widget(index)->installEventFilter(this);
        connect(m_stack, &QStackedWidget::currentChanged, this, [this] { fit(); });
    }

    // Again while it lasts when something asks for it meanwhile: its own changes resize the
    // window and the viewport. Thorough, it measures the hidden pages anew too.
    void fit(bool thorough = false)
    {
        m_thorough = m_thorough || thorough;
        if (m_fitting) {
            m_again = true;
            return;
        }
        const QScopedValueRollback<bool> fitting(m_fitting, true);
        for (int round = 0; round < 4; ++round) {
            m_again = false;
            fitOnce(std::exchange(m_thorough, false));
            if (!m_again)
                break;
        }
        // A window that was held wider or taller than its screen lets it, by a least size
        // that has shrunk since, comes back within the screen.
        if (QWidget *window = m_area->window(); window->isVisible())
            keepOnScreen(window);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Polish:
        case QEvent::Show:
            fit(watched == m_area->window());
            break;
        case QEvent::LanguageChange:
            // Once every page has taken its new texts; once for the window and all its pages.
            if (!m_refitQueued) {
                m_refitQueued = true;
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        m_refitQueued = false;
                        fit(true);
                    },
                    Qt::QueuedConnection);
            }
            break;
        case QEvent::LayoutRequest:
            fit();
            break;
        case QEvent::Resize:
        case QEvent::Move:
            if (watched != m_stack->currentWidget())
                fit();
            break;
        default:
            break;
        }
        return false;
    }

private:
    static int leastWidth(QWidget *page)
    {
        return qMax(page->minimumSizeHint().width(), page->minimumWidth());
    }
    static int leastHeight(QWidget *page, int width)
    {
        int height = qMax(page->minimumSizeHint().height(), page->minimumHeight());
        if (QLayout *layout = page->layout(); layout && layout->hasHeightForWidth())
            height = qMax(height, layout->totalMinimumHeightForWidth(width));
        return height;
    }

    void fitOnce(bool thorough);

    QScrollArea *m_area;
    QStackedWidget *m_stack;
    bool m_fitting = false;
    bool m_again = false;
    bool m_thorough = false;
    bool m_refitQueued = false;
};

void PageScroller::fitOnce(bool thorough)
{
    QWidget *window = m_area->window();

    // Qt measures only what it lays out: the hidden pages, with the fonts and texts they
    // show now.
    if (thorough)
        for (int index = 0; index < m_stack->count(); ++index)
            if (QWidget *page = m_stack->widget(index); !page->isVisible())
                TextFit::measureHidden(page);

    // As wide as the widest page needs beside the scroll bar, whichever page is shown: the
    // window keeps its width from page to page. Only a screen too narrow for that makes the
    // pages scroll sideways too, in a window as wide as the screen lets it be, though never
    // narrower than LeastWindowWidth.
    int width = 0;
    for (int index = 0; index < m_stack->count(); ++index)
        width = qMax(width, leastWidth(m_stack->widget(index)));
    const int frame = 2 * m_area->frameWidth();
    const int bar = m_area->verticalScrollBar()->sizeHint().width();
    if (QLayout *layout = window->layout())
        layout->activate();
    const QRect screen = availableArea(window);
    // Maximized, the desktop draws a thinner frame, or none: the room it leaves would become
    // the window's least size, and the window manager could give back no smaller size when
    // the user restores it. The frame of the window as it is restored decides.
    QMargins margins;
    if (filledByDesktop(window)) {
        const QVariant fitted = window->property(FittedFrame);
        margins = fitted.isValid() ? fitted.value<QMargins>() : frameMargins(window);
    } else {
        margins = frameMargins(window);
        noteFitted(window, margins);
    }
    int areaWidth = width + bar + frame;
    if (!screen.isEmpty()) {
        const int others = window->width() - m_area->width();
        const int room = screen.width() - margins.left() - margins.right() - others;
        areaWidth = qMin(areaWidth, qMax(room, LeastWindowWidth - others));
    }
    if (m_area->minimumWidth() != areaWidth)
        m_area->setMinimumWidth(areaWidth);
    // What scrolls sideways has its scroll bar below it.
    const int sideways =
        areaWidth < width + bar + frame ? m_area->horizontalScrollBar()->sizeHint().height() : 0;

    // As tall as the page shown needs at the width it gets, as far as the window can grow on
    // its screen.
    QWidget *page = m_stack->currentWidget();
    if (!page)
        return;
    if (QLayout *layout = window->layout())
        layout->activate();
    const int pageWidth = qMax(m_area->viewport()->width(), width);
    const int needed = leastHeight(page, pageWidth);
    const int others = window->height() - m_area->height();
    const int room = screen.height() - margins.top() - margins.bottom() - others - frame;
    const int least =
        qMax(0, screen.isEmpty() ? needed + sideways : qMin(needed + sideways, room)) + frame;
    if (m_area->minimumHeight() != least)
        m_area->setMinimumHeight(least);
    m_stack->resize(pageWidth, qMax(m_area->viewport()->height(), needed));
}

} // namespace

QScrollArea *scrollPages(QStackedWidget *stack)
{
    QWidget *parent = stack->parentWidget();
    auto *area = new QScrollArea(parent);
    area->setObjectName(stack->objectName() + QLatin1String("ScrollArea"));
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setSizePolicy(stack->sizePolicy());
    area->setWidgetResizable(false); // the scroller gives the pages their size
    if (QLayout *layout = parent->layout()) {
        // The stack may sit in a nested layout of the parent's.
        QLayoutItem *replaced = layout->replaceWidget(stack, area, Qt::FindChildrenRecursively);
        delete replaced;
    }
    area->setWidget(stack);
    auto *scroller = new PageScroller(area, stack);
    scroller->fit();
    return area;
}

} // namespace ScreenFit
