#pragma once

#include <QDialog>
#include <QLocalServer>
#include <QSystemTrayIcon>

#include <functional>

class QAction;
class QMenu;
class TrayIcon;

// The notifier's window. It is never shown: it owns the menu-bar icon and its menu, the
// local server "notifier" that the service and the settings application push messages to,
// and the handling of those messages.
class OrvVelmoNotifier : public QDialog
{
    Q_OBJECT

public:
    // Makes the menu-bar icon; the default makes the system's own.
    using TrayIconFactory = std::function<TrayIcon *(QObject *parent)>;

    explicit OrvVelmoNotifier(QWidget *parent = nullptr);
    OrvVelmoNotifier(const TrayIconFactory &trayIconFactory, QWidget *parent);
    ~OrvVelmoNotifier() override;

    void processMessage(const QString &message);

    // Runs the window's own event loop until the program ends, as a modal run would, but
    // modal to nothing: the window is never shown, and no other window of the program, the
    // icon's own where the panel embeds it, loses its input to it.
    int exec() override;

    TrayIcon *trayIcon() const { return m_trayIcon; }
    QAction *openAction() const { return m_openAction; }
    QAction *quitAction() const { return m_quitAction; }

public slots:
    void startOrvVelmo(const QString &param);
    void startOrvVelmo();
    void trayActivated(QSystemTrayIcon::ActivationReason reason);
    void OnNewConnection();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void initNotifier(const TrayIconFactory &trayIconFactory);
    void syncLanguage();
    // A balloon with the critical icon, the tray menu closed first.
    void showWarning(const QString &title, const QString &text);
    void applyTrayMode();
    void createTrayMenu();
    void retranslateNotifier();
    void startPipesServer();

    TrayIcon *m_trayIcon = nullptr;
    QAction *m_quitAction = nullptr;
    QAction *m_openAction = nullptr;
    QMenu *m_trayMenu = nullptr;
    int m_changeLanguageEvent = 0;
    QLocalServer m_localServer;
};
