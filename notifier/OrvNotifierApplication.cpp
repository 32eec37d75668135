/*
 * Sets up the one-per-user application object, publishes it through a global pointer for the
 * window, and tracks the current language. init() stops when another instance runs; otherwise it
 * builds the hidden window and blocks in that window's loop until the program ends.
 */
#include "OrvNotifierApplication.h"

#include "OrvConstants.h"
#include "OrvVelmoNotifier.h"
#include "Translators.h"

#include <QDebug>

OrvNotifierApplication *gNotifierApplication = nullptr;

OrvNotifierApplication::OrvNotifierApplication(const QString &id, int &argc, char **argv)
    : SingleApplication(id, argc, argv)
{
    gNotifierApplication = this;
    setLanguage(LANGUAGE_EN);
}

OrvNotifierApplication::~OrvNotifierApplication()
{
    delete m_notifier;
    m_notifier = nullptr;
    // Cleared only while it still points here, so a pointer set by a later object survives.
    if (gNotifierApplication == this)
        gNotifierApplication = nullptr;
}

void OrvNotifierApplication::setLanguage(const QString &code)
{
    qDebug() << "OrvNotifierApplication: setting language to: " << code;
    if (code == m_language)
        return;
    loadTranslators(code, QStringLiteral("orvnotifier"));
    m_language = code;
}

bool OrvNotifierApplication::init()
{
    if (isRunning()) {
        qDebug() << "Application already running: EXITING";
        return false;
    }
    m_notifier = new OrvVelmoNotifier(nullptr);
    return m_notifier->exec() != 0;
}
