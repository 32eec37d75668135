#pragma once

#include "TrayIcon.h"

#include <QIcon>
#include <QList>
#include <QMenu>
#include <QPointer>

// A menu-bar icon that records what the notifier asked of it.
class RecordingTrayIcon : public TrayIcon
{
    Q_OBJECT

public:
    struct Balloon
    {
        QString title;
        QString text;
        QSystemTrayIcon::MessageIcon icon;
        int msecs;
        bool menuOpen; // the context menu was on the screen as the balloon came
    };

    using TrayIcon::TrayIcon;

    void setIcon(const QIcon &icon) override { m_icon = icon; }
    void setToolTip(const QString &toolTip) override { m_toolTip = toolTip; }
    void setContextMenu(QMenu *menu) override { m_menu = menu; }
    QMenu *contextMenu() const override { return m_menu; }
    void setVisible(bool visible) override { m_visible = visible; }
    bool isVisible() const override { return m_visible; }
    void showMessage(const QString &title, const QString &text, QSystemTrayIcon::MessageIcon icon,
                     int msecs) override
    {
        m_balloons.append({title, text, icon, msecs, m_menu && m_menu->isVisible()});
    }

    // What the platform does on a click.
    void click(QSystemTrayIcon::ActivationReason reason) { emit activated(reason); }

    QIcon m_icon;
    QString m_toolTip;
    QPointer<QMenu> m_menu;
    bool m_visible = false;
    QList<Balloon> m_balloons;
};
