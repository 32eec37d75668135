#include "UserDescriptionDelegate.h"

#include "UserDescriptionCustomEditor.h"

#include <QDebug>
#include <QFocusEvent>

UserDescriptionDelegate::UserDescriptionDelegate(QObject *parent) : QItemDelegate(parent) {}

QWidget *UserDescriptionDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                               const QModelIndex &) const
{
    qDebug() << "Create editor";
    return new UserDescriptionCustomEditor(parent);
}

bool UserDescriptionDelegate::editorEvent(QEvent *, QAbstractItemModel *,
                                          const QStyleOptionViewItem &, const QModelIndex &)
{
    // No check-box toggling or other item changes from clicks and keys.
    return false;
}

bool UserDescriptionDelegate::eventFilter(QObject *editor, QEvent *event)
{
    // Opened from the context menu, the editor takes the focus while the menu's window may
    // still be the active one; the platform hands activation back (or to nobody) only later.
    // Losing the focus that way is no reason to close it; the window gives the focus back to
    // the editor when it is active again.
    if (event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            return false;
    }
    return QItemDelegate::eventFilter(editor, event);
}
