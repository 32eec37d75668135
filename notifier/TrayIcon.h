#pragma once

#include <QObject>
#include <QSystemTrayIcon>

class QIcon;
class QMenu;

// What the notifier asks of its menu-bar icon. The real one is the system tray icon; tests
// put a recording one in its place, since a panel may not be there to show anything.
class TrayIcon : public QObject
{
    Q_OBJECT

public:
    explicit TrayIcon(QObject *parent = nullptr);
    ~TrayIcon() override;

    virtual void setIcon(const QIcon &icon) = 0;
    virtual void setToolTip(const QString &toolTip) = 0;
    virtual void setContextMenu(QMenu *menu) = 0;
    virtual QMenu *contextMenu() const = 0;
    virtual void setVisible(bool visible) = 0;
    virtual bool isVisible() const = 0;
    virtual void showMessage(const QString &title, const QString &text,
                             QSystemTrayIcon::MessageIcon icon, int msecs) = 0;

signals:
    void activated(QSystemTrayIcon::ActivationReason reason);
};
