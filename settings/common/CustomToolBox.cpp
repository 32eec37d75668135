/*
 * An accordion of sections, with m_current as the open one. A title click reaches selectItem
 * through the section's groupBoxClicked signal. makeCurrent closes the section open before, or
 * clears m_current when the same section was clicked again. A newly current section activates its
 * first entry. manualSelectItem opens the section itself, for callers in code. setCurrentItem only
 * records a section, and showEvent opens it.
 */
#include "CustomToolBox.h"

#include "CustomToolBoxItem.h"

#include <QDebug>
#include <QVBoxLayout>

CustomToolBox::CustomToolBox(QWidget *parent) : QWidget(parent), m_layout(new QVBoxLayout(this))
{
    qDebug() << "CustomToolBox constructor!";
}

void CustomToolBox::addItem(CustomToolBoxItem *item)
{
    m_layout->addWidget(item);
    // selectItem finds the clicked section through sender(), so it serves every section.
    connect(item, &CustomToolBoxItem::groupBoxClicked, this, &CustomToolBox::selectItem);
}

void CustomToolBox::setCurrentItem(CustomToolBoxItem *item)
{
    m_current = item;
}

bool CustomToolBox::makeCurrent(CustomToolBoxItem *item)
{
    m_selected = item;
    qDebug() << "CustomToolBox::selectItem " << item;
    if (m_current) {
        if (m_current == m_selected) {
            m_current = nullptr;
            return false;
        }
        m_current->toogleGroupBox(false);
    }
    m_current = m_selected;
    return true;
}

void CustomToolBox::selectItem()
{
    auto *item = qobject_cast<CustomToolBoxItem *>(sender());
    // The slot does nothing when invoked other than by a section's signal.
    if (!item)
        return;
    // The click itself has already opened the section.
    if (makeCurrent(item))
        m_selected->activateFirstAction();
}

void CustomToolBox::manualSelectItem(CustomToolBoxItem *item)
{
    // A null item is ignored.
    if (!item || !makeCurrent(item))
        return;
    m_selected->toogleGroupBox(true);
    m_selected->activateFirstAction();
}

void CustomToolBox::showEvent(QShowEvent *event)
{
    qDebug() << "CustomToolBox::showEvent";
    qDebug() << "We have previous: ? " << m_current;
    // Runs on every show, so the recorded section is reopened and its first page is activated
    // again.
    if (m_current) {
        m_current->toogleGroupBox(true);
        m_current->activateFirstAction();
    }
    QWidget::showEvent(event);
}
