#pragma once

#include <QItemDelegate>

// The Devices page's delegate for the User Description column: edits with a
// UserDescriptionCustomEditor and never changes an item on a mouse or key event of its own.
class UserDescriptionDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    explicit UserDescriptionDelegate(QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
};
