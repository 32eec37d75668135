#pragma once

#include "TrayIcon.h"

// The menu-bar icon on the desktop: on Linux it sits in the panel and its balloons become
// desktop notifications.
class SystemTrayIcon : public TrayIcon
{
    Q_OBJECT

public:
    explicit SystemTrayIcon(QObject *parent = nullptr);
    ~SystemTrayIcon() override;

    void setIcon(const QIcon &icon) override;
    void setToolTip(const QString &toolTip) override;
    void setContextMenu(QMenu *menu) override;
    QMenu *contextMenu() const override;
    void setVisible(bool visible) override;
    bool isVisible() const override;
    void showMessage(const QString &title, const QString &text, QSystemTrayIcon::MessageIcon icon,
                     int msecs) override;

private:
    QSystemTrayIcon *m_icon;
};
