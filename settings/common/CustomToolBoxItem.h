#pragma once

#include <QList>
#include <QPair>
#include <QWidget>

class ActionLabel;
class QAction;

namespace Ui {
class CustomToolBoxItem;
}

// One section of the navigation: a checkable title with the section's icon and, under it,
// the entries that open pages of the main window's stack.
class CustomToolBoxItem : public QWidget
{
    Q_OBJECT

public:
    using ActionPair = QPair<QAction *, int>;

    CustomToolBoxItem(const QList<ActionPair> &actionPairs, int sectionType,
                      QWidget *parent = nullptr, bool extraHeight = false);
    ~CustomToolBoxItem() override;

    QString sectionName() const;
    static QString sectionName(int sectionType);
    void setTitle(const QString &title);
    QString title() const;
    // The width the section needs to show this title and its entries whole.
    int widthFor(const QString &title) const;

    // Open: the title is checked and the entries are visible.
    bool isOpen() const;
    const QList<ActionLabel *> &labels() const { return m_labels; }
    int sectionType() const { return m_sectionType; }

signals:
    void changeStackIndex(int stackIndex);
    void groupBoxClicked();

public slots:
    void toogleGroupBox(bool checked);
    void activateFirstAction();

protected:
    void changeEvent(QEvent *event) override;

private:
    void initialize();

    Ui::CustomToolBoxItem *ui;
    int m_sectionType;
    QList<ActionPair> m_actionPairs;
    QList<QAction *> m_actions;
    QList<ActionLabel *> m_labels;
    bool m_extraHeight;
};
