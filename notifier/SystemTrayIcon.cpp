#include "SystemTrayIcon.h"

#include <QDebug>
#include <QIcon>

SystemTrayIcon::SystemTrayIcon(QObject *parent)
    : TrayIcon(parent), m_icon(new QSystemTrayIcon(this))
{
    connect(m_icon, &QSystemTrayIcon::activated, this, &TrayIcon::activated);
}

SystemTrayIcon::~SystemTrayIcon() = default;

void SystemTrayIcon::setIcon(const QIcon &icon)
{
    m_icon->setIcon(icon);
}

void SystemTrayIcon::setToolTip(const QString &toolTip)
{
    m_icon->setToolTip(toolTip);
}

void SystemTrayIcon::setContextMenu(QMenu *menu)
{
    m_icon->setContextMenu(menu);
}

QMenu *SystemTrayIcon::contextMenu() const
{
    return m_icon->contextMenu();
}

void SystemTrayIcon::setVisible(bool visible)
{
    // Without a panel to hold it the icon and its warnings go unseen; say so in the log.
    if (visible && !QSystemTrayIcon::isSystemTrayAvailable())
        qDebug() << "SystemTrayIcon: no system tray available";
    m_icon->setVisible(visible);
}

bool SystemTrayIcon::isVisible() const
{
    return m_icon->isVisible();
}

void SystemTrayIcon::showMessage(const QString &title, const QString &text,
                                 QSystemTrayIcon::MessageIcon icon, int msecs)
{
    // Security warnings leave a trace, whether or not a desktop shows them.
    qDebug() << "SystemTrayIcon::showMessage: " << title;
    m_icon->showMessage(title, text, icon, msecs);
}
