#include "OrvVelmoNotifier.h"

#include "OrvConstants.h"
#include "OrvNotifierApplication.h"
#include "PeerMessageReceiver.h"
#include "ServiceClient.h"
#include "ServiceSettings.h"
#include "StringUtil.h"
#include "SystemTrayIcon.h"

#include <QAction>
#include <QCoreApplication>
#include <QDebug>
#include <QEvent>
#include <QEventLoop>
#include <QIcon>
#include <QMenu>
#include <QProcess>

#include <string>

namespace {

const QString notifierServerName = QStringLiteral("notifier");
const QString settingsProgram = QStringLiteral("./OrvaneVelmo.app/Contents/MacOS/OrvaneVelmo");
const int balloonMs = 5000;

} // namespace

OrvVelmoNotifier::OrvVelmoNotifier(QWidget *parent) : OrvVelmoNotifier(TrayIconFactory(), parent) {}

OrvVelmoNotifier::OrvVelmoNotifier(const TrayIconFactory &trayIconFactory, QWidget *parent)
    : QDialog(parent)
{
    initNotifier(trayIconFactory);
    applyTrayMode();
}

OrvVelmoNotifier::~OrvVelmoNotifier()
{
    delete m_trayIcon;
    m_trayIcon = nullptr;
}

void OrvVelmoNotifier::initNotifier(const TrayIconFactory &trayIconFactory)
{
    m_changeLanguageEvent = QEvent::registerEventType();
    installEventFilter(this);

    ServiceSettings settings;
    gNotifierApplication->setLanguage(settings.value(SETTING_LANGUAGE).toString());

    setAttribute(Qt::WA_DontShowOnScreen);

    createTrayMenu();

    m_trayIcon = trayIconFactory ? trayIconFactory(this) : new SystemTrayIcon(this);
    m_trayIcon->setIcon(QIcon(QStringLiteral(":/resources/images/logo-big.png")));
    m_trayIcon->setContextMenu(m_trayMenu);
    m_trayIcon->setToolTip(tr("Orvane Velmo"));
    connect(m_trayIcon, &TrayIcon::activated, this, &OrvVelmoNotifier::trayActivated);

    retranslateNotifier();
    startPipesServer();
}

int OrvVelmoNotifier::exec()
{
    // A dialog's own exec() makes it application modal, and a modal window takes the mouse
    // and the keys from every other window of the program, shown on the screen or not: the
    // icon that an XEmbed panel embeds would open no menu and take no double click.
    setResult(0);
    QEventLoop loop;
    connect(this, &QDialog::finished, &loop, &QEventLoop::exit);
    return loop.exec(QEventLoop::DialogExec);
}

void OrvVelmoNotifier::createTrayMenu()
{
    m_openAction = new QAction(QIcon(QStringLiteral(":/orvicon")), tr("Orvane Velmo"), this);
    connect(m_openAction, &QAction::triggered, this,
            QOverload<>::of(&OrvVelmoNotifier::startOrvVelmo));

    m_quitAction = new QAction(this);
    // The window's own loop is the one that runs, so a plain quit request would go unheard
    // (there is no application loop to end); exit ends every running loop.
    connect(m_quitAction, &QAction::triggered, this, [] { QCoreApplication::exit(0); });

    m_trayMenu = new QMenu(this);
    m_trayMenu->addAction(m_openAction);
    m_trayMenu->addSeparator();
    m_trayMenu->addAction(m_quitAction);
    m_trayMenu->setDefaultAction(m_openAction);
}

void OrvVelmoNotifier::retranslateNotifier()
{
    if (m_quitAction)
        m_quitAction->setText(tr("Exit"));
}

void OrvVelmoNotifier::startPipesServer()
{
    qDebug() << "Start pipes server: " << notifierServerName;
    connect(&m_localServer, &QLocalServer::newConnection, this, &OrvVelmoNotifier::OnNewConnection);
    // A socket file left by a run that crashed is taken over; one that answers is left alone.
    if (!PeerMessageReceiver::listen(&m_localServer, ServiceClient::socketPath(notifierServerName)))
        qDebug() << "failed to listen on " << notifierServerName;
}

void OrvVelmoNotifier::applyTrayMode()
{
    ServiceSettings settings;
    if (settings.value(SETTING_MODE_TRAY, 1).toInt() != 0)
        m_trayIcon->setVisible(true);
    else
        qDebug() << "icon not shown because mode is NOTIFIER_MODE_HIDE";
}

void OrvVelmoNotifier::OnNewConnection()
{
    QString message;
    if (PeerMessageReceiver::receive(&m_localServer, &message))
        processMessage(message);
}

void OrvVelmoNotifier::processMessage(const QString &message)
{
    qDebug() << "Message received: " << message;
    const QStringList fields =
        message.split(QLatin1Char(':'), Qt::KeepEmptyParts, Qt::CaseSensitive);

    if (fields.size() >= 3 && fields[0] == MESSAGE_DEVICE_CHANGED &&
        fields[1] == QLatin1String("1")) {
        // Connected and not authorized: the only pair that warns.
        if (fields[2] == QLatin1String("0"))
            showWarning(tr("Security Warning - %1").arg(APPLICATION_NAME),
                        tr("An unauthorized device was connected to this PC. Remove the "
                           "device now or contact the PCs administrator for "
                           "authorization."));
        return;
    }
    if (fields.size() >= 2 && fields[0] == MESSAGE_NEED_REBOOT) {
        showWarning(tr("Restart needed"),
                    tr("%1 detected that you need to restart your system for the "
                       "latest device rights to be applied.")
                        .arg(APPLICATION_NAME));
        return;
    }
    if (fields.size() >= 2 && fields[0] == MESSAGE_LANGUAGE_CHANGE) {
        // Handled after this message is done with; the code itself is read from the settings.
        qDebug() << "Got MESSAGE_LANGUAGE_CHANGE; posting changeLanguageEvent";
        QCoreApplication::postEvent(this,
                                    new QEvent(static_cast<QEvent::Type>(m_changeLanguageEvent)));
        return;
    }
    if (fields.size() >= 2 && fields[0] == MESSAGE_SHOW_NOTIFIER) {
        bool ok = false;
        int mode = fields[1].toInt(&ok, 10);
        if (!ok)
            mode = 0;
        if (mode == 1)
            m_trayIcon->setVisible(true);
        else if (mode == 0)
            m_trayIcon->setVisible(false);
    }
}

void OrvVelmoNotifier::showWarning(const QString &title, const QString &text)
{
    // The balloon comes up over an open menu: a click meant for the warning would land on
    // the entry beneath it (Exit, or a start of the settings application).
    if (m_trayMenu && m_trayMenu->isVisible())
        m_trayMenu->hide();
    m_trayIcon->showMessage(title, text, QSystemTrayIcon::Critical, balloonMs);
}

bool OrvVelmoNotifier::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this && event->type() == m_changeLanguageEvent) {
        qDebug() << "event->type() == m_changeLanguageEvent";
        syncLanguage();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void OrvVelmoNotifier::syncLanguage()
{
    ServiceSettings settings;
    bool read = false;
    const QString language = settings.value(SETTING_LANGUAGE, QVariant(), &read).toString();
    if (!read) {
        qDebug() << "language could not be read; keeping " << gNotifierApplication->language();
        return;
    }
    if (language != gNotifierApplication->language())
        gNotifierApplication->setLanguage(language);
}

void OrvVelmoNotifier::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslateNotifier();
}

void OrvVelmoNotifier::trayActivated(QSystemTrayIcon::ActivationReason reason)
{
    if (reason == QSystemTrayIcon::DoubleClick)
        m_openAction->trigger();
}

void OrvVelmoNotifier::startOrvVelmo()
{
    startOrvVelmo(QString());
}

void OrvVelmoNotifier::startOrvVelmo(const QString &param)
{
    qDebug() << "Start OrvVelmo with param: " << param;
    wchar_t *wide = nullptr;
    StringUtil::toWideArray(&wide, param);
    const std::wstring wideParam(wide);
    StringUtil::freeArray(&wide);
    qDebug() << "Start ORVVelmo with param: " << StringUtil::toQString(wideParam.c_str());

    QString command = settingsProgram;
    if (!param.isEmpty())
        command += QStringLiteral(" %1").arg(param);
    qDebug() << "Start ORVVelmo with param cmd: " << command;

    QStringList arguments = QProcess::splitCommand(command);
    const QString program = arguments.takeFirst();
    if (!QProcess::startDetached(program, arguments))
        qDebug() << "Failed to start ORVVelmo";
}
