#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

// What the language lists ask of the application object: the languages it carries and the
// switch between them. The application implements it; the pages and dialogs below it reach it
// through here, as they may not include the application itself.
class ApplicationLanguages
{
public:
    // The application object, when it is ours; null before there is one, and under a plain
    // QApplication.
    static ApplicationLanguages *current()
    {
        return dynamic_cast<ApplicationLanguages *>(QCoreApplication::instance());
    }

    virtual void setLanguage(const QString &code) = 0;
    virtual QStringList availableLanguages() const = 0;
    virtual QString languageCodeForName(const QString &name) const = 0;
    virtual QString language() const = 0;
    virtual QString languagesPath() const = 0;
    virtual QString translationPrefix() const = 0;

    // Whether the language shown now is the user's: read from the service, or chosen since.
    // One taken from a default after a failed read is never stored over the user's.
    bool languageSettled() const { return m_languageSettled; }
    void setLanguageSettled(bool settled) { m_languageSettled = settled; }

protected:
    ~ApplicationLanguages() = default;

private:
    bool m_languageSettled = false;
};
