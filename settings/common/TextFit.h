#pragma once

#include <QObject>

class QHeaderView;
class QLineEdit;
class QScrollArea;
class QTableView;
class QWidget;

// Our forms were drawn for a desktop with smaller fonts than the ones they meet, and our
// translations run longer than English. These keep texts whole where a form's sizes alone
// would cut them, without changing the forms' layouts.
namespace TextFit {

// Widens every section that is narrower than its title or one of the cells of the first rows
// needs, so that none of them shows "...". The cells count only while the table is shown: a
// hidden one would fetch rows nobody sees. A section the user made narrower by hand keeps its
// width for as long as it has it; fixed and hidden sections stay as they are. A stretched last
// section keeps this width where the others leave it no room to stretch. Sections are never
// narrowed.
void fitSectionsToContents(QTableView *table);
// The same once the event loop takes its next turn, when the table is about to paint: a model
// that fetches its rows as they are asked for fetches the first ones then, as it would for
// the paint, and no sooner.
void fitSectionsToContentsSoon(QTableView *table);

// Widens a line edit, when needed, so that a text like the sample shows whole in it.
void fitLineEditTo(QLineEdit *edit, const QString &sample);

// Keeps a scroll area at least as wide as its content needs beside its vertical scroll bar:
// the content scrolls up and down, never sideways, so no text runs off to the side.
void keepContentWidth(QScrollArea *area);

// Makes the layouts in the widget and below forget the sizes they took from their items. Qt
// lays out only what is shown: a hidden widget's nested layouts keep the sizes of the texts
// they were last laid out with, whatever their widgets show now.
void forgetLayoutSizes(QWidget *root);

// Brings the least sizes of a hidden widget up to date with the texts and fonts it shows now,
// the scroll areas kept as wide as their contents (keepContentWidth) among them.
void measureHidden(QWidget *root);

// Gives a window the size its layout asks for, never less than its minimum size: the form's
// size is the least, longer texts make it grow.
void fitWindowToContents(QWidget *window);

// Holds the page's minimum height to what its layout needs at the page's width. A window
// takes its minimum height from its layout without asking a wrapped text how many lines it
// takes at the width it gets, so a page with one could be laid out too short and squeeze
// what lies below it. For pages of a window's stack.
void keepWrappedTextsWhole(QWidget *page);

// Installed on the application. A style sheet's min-width becomes a push button's fixed
// minimum, and a layout with stretch factors squeezes the button down to it, whatever its
// text needs; a combo box sizes itself to its items only when it is first shown, and keeps
// the least width of the items it had then, shorter ones when the language changes later.
// This makes every combo box follow its items, and holds every push button and combo box at
// least as wide as its size hint: before a widget lays out its children, and when the control
// is shown or takes a new language (a hidden one lays nothing out when its text changes).
class ControlWidths : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace TextFit
