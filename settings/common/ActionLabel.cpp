/*
 * A navigation entry that mirrors a QAction. Its enabled state, visibility and tooltip are copied
 * in actionChanged. A left press emits pressed and a right press emits contextMenu. A left release
 * emits released, and if the cursor is still inside it also emits clicked and activated with the
 * stack index, then triggers the action. Entering and leaving track hover, which underlines the
 * text and pushes and pops a hand cursor. Painting draws a 16 px icon and then the text, elided to
 * fit.
 */
#include "ActionLabel.h"

#include <QAction>
#include <QApplication>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

ActionLabel::ActionLabel(QAction *action, int stackIndex, bool extraHeight, QWidget *parent)
    : QWidget(parent), m_action(action ? action : new QAction(this)), m_stackIndex(stackIndex),
      m_extraHeight(extraHeight)
{
    setFocusPolicy(Qt::StrongFocus);
    addAction(m_action);
    // Applies the action's current state once, at construction.
    actionChanged();
}

void ActionLabel::actionChanged()
{
    setEnabled(m_action->isEnabled());
    // A label is never a window of its own: without a parent yet, only hiding applies.
    if (!m_action->isVisible())
        hide();
    else if (parentWidget())
        show();
    // Tooltip only when it differs from the text. A QAction without its own tooltip reports its
    // text, so a plain action shows none.
    setToolTip(m_action->toolTip() == m_action->text() ? QString() : m_action->toolTip());
    updateGeometry(); // the text, and with it the size hint, may have changed
    update();
}

QSize ActionLabel::minimumSizeHint() const
{
    // Example: text 60 px wide in a font 14 px high gives 70 x 18, or 70 x 32 with extra height.
    // Without text the size is 10 x 4. The text is measured in a fixed font, not the one labelFont
    // paints with.
    QSize size(10, 4);
    if (!m_action->text().isEmpty()) {
        const QFontMetrics metrics(QFont(QStringLiteral("Tahoma"), 9));
        size =
            QSize(metrics.horizontalAdvance(m_action->text()) + 10, qMax(metrics.height() + 4, 4));
    }
    if (m_extraHeight)
        size.rheight() += ExtraHeight;
    return size;
}

void ActionLabel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton)
        emit contextMenu();
    else if (event->button() == Qt::LeftButton)
        emit pressed();
    update();
}

void ActionLabel::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        emit released();
        // Dragging off the label before releasing still emits released, but nothing more.
        if (rect().contains(event->position().toPoint())) {
            emit clicked();
            emit activated(m_stackIndex);
            m_action->trigger();
        }
    }
    update();
}

void ActionLabel::enterEvent(QEnterEvent *event)
{
    Q_UNUSED(event);
    m_hovered = true;
    // Each enter pushes the override cursor once and each leave pops it once under the same flag,
    // which keeps the application's cursor stack balanced.
    if (m_handCursorOnHover)
        QApplication::setOverrideCursor(QCursor(Qt::PointingHandCursor));
    m_action->hover();
    update();
}

void ActionLabel::leaveEvent(QEvent *event)
{
    Q_UNUSED(event);
    m_hovered = false;
    update();
    if (m_handCursorOnHover)
        QApplication::restoreOverrideCursor();
}

QFont ActionLabel::labelFont() const
{
    QFont font = QApplication::font();
    font.setWeight(QFont::Thin);
    font.setUnderline(isEnabled() && m_underlineOnHover && m_hovered);
    return font;
}

void ActionLabel::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    // The right edge is pulled in by one pixel.
    const QRect area = rect().adjusted(0, 0, -1, 0);

    const QPixmap pixmap = m_action->icon().pixmap(
        QSize(16, 16), isEnabled() ? QIcon::Normal : QIcon::Disabled, QIcon::Off);
    int textLeft = 2;
    if (!pixmap.isNull()) {
        painter.drawPixmap(QPoint(2, 0), pixmap);
        // A 16 px icon drawn at x 2 puts the text at x 22. Without an icon the text starts at x 2.
        textLeft = pixmap.width() + 6;
    }

    const QString text = m_action->text();
    if (text.isEmpty())
        return;
    painter.setFont(labelFont());
    painter.setPen(Qt::black);
    // Example: a label 100 wide has area.right() at 98, so text at 22 gets 77 px. The width never
    // goes below 0.
    const QRect textArea(textLeft, area.top(), qMax(0, area.right() - textLeft + 1), area.height());
    // Text that is too long ends with an ellipsis instead of being clipped.
    const QString elided = painter.fontMetrics().elidedText(text, Qt::ElideRight, textArea.width());
    painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter, elided);
}

void ActionLabel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
}
