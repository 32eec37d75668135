#pragma once

#include <QMargins>
#include <QObject>
#include <QRect>

class QScrollArea;
class QStackedWidget;
class QWidget;

// No window of ours is larger than the screen it is on, or lies off it: a small screen makes
// a page scroll inside its window, never the window run past the screen's edge.
namespace ScreenFit {

// The part of the window's screen that windows may take (the screen less the desktop's
// panels), within the screen's own pixels at any scale.
QRect availableArea(const QWidget *window);

// Whether the desktop has the window fill the available area (maximized, full screen, or
// about to be): its size and frame then are the desktop's, not the ones to fit it with.
bool filledByDesktop(const QWidget *window);

// The frame that the desktop draws around the window, title bar included: its own once the
// window is on the screen, else that of another window that is, else a usual one. The desktop
// tells a window's own frame only once it has framed it, after it was shown: a window fitted
// with a guess until then is fitted again with its own (WindowsOnScreen).
QMargins frameMargins(const QWidget *window);

// Makes the window, its frame included, no larger than its screen's available area, as far as
// its least size lets it, and moves it onto that area, title bar first.
void keepOnScreen(QWidget *window);

// Installed on the application: every window is kept on its screen whenever it is shown,
// grows or is moved by the program.
class WindowsOnScreen : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// Installed on the application: a control that holds a choice (a combo box, a spin box, a
// slider) inside a scrolling page takes the mouse wheel only when it has the focus. Else the
// wheel scrolls the page, and a pointer passing over a right on its way down changes nothing.
class WheelScrollsPages : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// Puts the stack's pages into a scroll area that takes the stack's place in its layout. The
// area is as wide as the widest page needs and as tall as the page shown needs, each as far
// as the window can grow on its screen; beyond that the page scrolls, up and down, and
// sideways only on a screen too narrow for the widest page (the window then no narrower than
// 800 pixels). A page that needs less leaves the window as it is.
QScrollArea *scrollPages(QStackedWidget *stack);

} // namespace ScreenFit
