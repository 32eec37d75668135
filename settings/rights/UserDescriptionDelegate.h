#pragma once

#include <QItemDelegate>

// The Devices page's delegate for the User Description column: edits with a
// UserDescriptionCustomEditor and never changes an item on a mouse or key event of its own.
// The editor ends with Return, Escape or a click elsewhere in the window, not when the window
// loses activation: the context menu's window may still hold it when the editor opens.
class UserDescriptionDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    explicit UserDescriptionDelegate(QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;

protected:
    bool eventFilter(QObject *editor, QEvent *event) override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
};
