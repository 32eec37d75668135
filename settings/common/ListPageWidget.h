#pragma once

#include <QList>
#include <QPair>
#include <QWidget>

class ActionLabel;
class QAction;

// A plain vertical list of navigation entries, with the same signal as a tool-box section.
class ListPageWidget : public QWidget
{
    Q_OBJECT

public:
    ListPageWidget(const QList<QPair<QString, int>> &entries, QWidget *parent = nullptr);
    ListPageWidget(const QList<QPair<QAction *, int>> &actionPairs, QWidget *parent = nullptr);

    const QList<ActionLabel *> &labels() const { return m_labels; }

signals:
    void changeStackIndex(int stackIndex);

private slots:
    void actionActivated(int stackIndex);

private:
    void addLabels(const QList<QPair<QAction *, int>> &actionPairs);

    QList<QPair<QString, int>> m_entries;
    QList<QAction *> m_actions;
    QList<ActionLabel *> m_labels;
};
