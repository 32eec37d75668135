#pragma once

#include "ApplicationLanguages.h"
#include "SingleApplication.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class OrvVelmoDialog;

// The settings application: one instance per user, the current UI language, and the
// start-up sequence that ends in the main window or the first-run assistant.
class OrvVelmoApplication : public SingleApplication, public ApplicationLanguages
{
    Q_OBJECT

public:
    OrvVelmoApplication(const QString &id, int &argc, char **argv);
    ~OrvVelmoApplication() override;

    // False ends the program; closing the main window ends its run with 0, so in practice
    // every path returns false.
    bool init(int argc, char **argv);

    // The shipped style sheet with the font rules after it, as init applies it.
    void applyStyleSheet();

    // The stored language, as init takes it first; after a failed read English, but not
    // settled (ApplicationLanguages::languageSettled).
    void loadStoredLanguage();

    void setLanguage(const QString &code) override;
    QStringList availableLanguages() const override;
    QString languageCodeForName(const QString &name) const override;

    int exitCode() const { return m_exitCode; }
    OrvVelmoDialog *mainDialog() const { return m_mainDialog; }
    QString language() const override { return m_language; }
    QString languagesPath() const override { return m_languagesPath; }
    QString translationPrefix() const override { return m_translationPrefix; }

    // The two switches of the command line, read as init reads them.
    struct CommandLine
    {
        bool firstTime = false;
        bool upgrade = false;
    };
    static CommandLine parseCommandLine(const QList<QByteArray> &arguments);

    // The font rules appended to the shipped style sheet.
    static const char *const FontRules;

private:
    int m_exitCode = 0;
    QString m_language;
    QString m_languagesPath;
    QString m_translationPrefix;
    OrvVelmoDialog *m_mainDialog = nullptr;
};

// The one application object, set by main.
extern OrvVelmoApplication *gApplication;
