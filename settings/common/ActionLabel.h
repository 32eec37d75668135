#pragma once

#include <QWidget>

class QAction;

// One clickable entry of the navigation: shows a QAction's icon and text and, when
// clicked, announces the stack index of the page it opens.
class ActionLabel : public QWidget
{
    Q_OBJECT

public:
    ActionLabel(QAction *action, int stackIndex, bool extraHeight, QWidget *parent = nullptr);

    QAction *action() const { return m_action; }
    int stackIndex() const { return m_stackIndex; }
    bool isHovered() const { return m_hovered; }

    QSize minimumSizeHint() const override;

    // Extra pixels of height for the labels of a section built with the extra-height flag.
    static const int ExtraHeight = 14;

signals:
    void pressed();
    void released();
    void clicked();
    void activated(int stackIndex);
    void contextMenu();

public slots:
    void actionChanged();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QFont labelFont() const;

    QAction *m_action;
    int m_stackIndex;
    bool m_hovered = false;
    bool m_handCursorOnHover = true;
    bool m_underlineOnHover = true;
    bool m_extraHeight;
};
