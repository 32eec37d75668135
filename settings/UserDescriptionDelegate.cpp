/*
 * Gives the view a UserDescriptionCustomEditor for every edit. Returning false from editorEvent
 * leaves mouse and key events unhandled by the delegate, so it changes no item on its own.
 */
#include "UserDescriptionDelegate.h"

#include "UserDescriptionCustomEditor.h"

#include <QDebug>

UserDescriptionDelegate::UserDescriptionDelegate(QObject *parent) : QItemDelegate(parent) {}

QWidget *UserDescriptionDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                               const QModelIndex &) const
{
    qDebug() << "Create editor";
    // Parented to the widget the view passes, which ties the editor's lifetime to it. Option and
    // index play no part.
    return new UserDescriptionCustomEditor(parent);
}

bool UserDescriptionDelegate::editorEvent(QEvent *, QAbstractItemModel *,
                                          const QStyleOptionViewItem &, const QModelIndex &)
{
    // No check-box toggling or other item changes from clicks and keys.
    return false;
}
