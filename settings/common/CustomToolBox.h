#pragma once

#include <QWidget>

class CustomToolBoxItem;
class QVBoxLayout;

// The navigation accordion: a column of sections of which at most one is open.
class CustomToolBox : public QWidget
{
    Q_OBJECT

public:
    explicit CustomToolBox(QWidget *parent = nullptr);

    void addItem(CustomToolBoxItem *item);
    // Only records the section; it is opened when the tool box is shown.
    void setCurrentItem(CustomToolBoxItem *item);

    CustomToolBoxItem *currentItem() const { return m_current; }

public slots:
    void selectItem();
    void manualSelectItem(CustomToolBoxItem *item);

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Returns false when item was the open section: the click has just closed it.
    bool makeCurrent(CustomToolBoxItem *item);

    QVBoxLayout *m_layout;
    CustomToolBoxItem *m_current = nullptr;
    CustomToolBoxItem *m_selected = nullptr;
};
