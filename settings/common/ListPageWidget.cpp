/*
 * A vertical list of ActionLabels on a gray background, where each label's activation is
 * re-emitted as changeStackIndex. One constructor makes its own actions from (text, stack index)
 * pairs. The other takes actions from the caller.
 */
#include "ListPageWidget.h"

#include "ActionLabel.h"

#include <QAction>
#include <QVBoxLayout>

namespace {

const char ListStyleSheet[] = "ListPageWidget{ background-color: #e7e9ec;}";

} // namespace

ListPageWidget::ListPageWidget(const QList<QPair<QString, int>> &entries, QWidget *parent)
    : QWidget(parent), m_entries(entries)
{
    QList<QPair<QAction *, int>> pairs;
    for (const auto &entry : entries)
        pairs.append(qMakePair(new QAction(entry.first, this), entry.second));
    addLabels(pairs);
    setStyleSheet(QLatin1String(ListStyleSheet));
}

ListPageWidget::ListPageWidget(const QList<QPair<QAction *, int>> &actionPairs, QWidget *parent)
    : QWidget(parent)
{
    setStyleSheet(QLatin1String(ListStyleSheet));
    addLabels(actionPairs);
}

void ListPageWidget::addLabels(const QList<QPair<QAction *, int>> &actionPairs)
{
    for (const auto &pair : actionPairs) {
        m_actions.append(pair.first);
        // Created without a parent; addWidget below reparents each label to this widget. Every
        // label gets the extra height.
        auto *label = new ActionLabel(pair.first, pair.second, true, nullptr);
        m_labels.append(label);
        connect(label, &ActionLabel::activated, this, &ListPageWidget::actionActivated);
    }
    // A new layout is made on each call, so labels are added once per widget, from the
    // constructor.
    auto *layout = new QVBoxLayout(this);
    for (ActionLabel *label : std::as_const(m_labels))
        layout->addWidget(label);
}

void ListPageWidget::actionActivated(int stackIndex)
{
    emit changeStackIndex(stackIndex);
}
