#pragma once

#include "SingleApplication.h"

#include <QString>

class OrvVelmoNotifier;

// The notifier's application object: one instance per user, the current language, and the
// hidden window whose event loop runs for the whole life of the program.
class OrvNotifierApplication : public SingleApplication
{
    Q_OBJECT

public:
    OrvNotifierApplication(const QString &id, int &argc, char **argv);
    ~OrvNotifierApplication() override;

    // Reinstalls the translators for code, unless code is already the current language.
    void setLanguage(const QString &code);
    const QString &language() const { return m_language; }

    int exitCode() const { return m_exitCode; }

    // Builds the window and runs it until the program ends. False when another instance
    // runs, and also when the window's loop ends normally (the Exit entry).
    bool init();

    OrvVelmoNotifier *notifier() const { return m_notifier; }

private:
    int m_exitCode = 0;
    OrvVelmoNotifier *m_notifier = nullptr;
    QString m_language;
};

// The one application object of the program; the window reads and sets the language
// through it.
extern OrvNotifierApplication *gNotifierApplication;
