/*
 * Language helpers that reach the application through ApplicationLanguages::current() and fall
 * back to "en" when there is none. apply is the only writer. It switches the application's
 * language, marks it settled, stores the code in the service settings and sends the change to
 * another process. displayName loads one translator per code to find that language's own name.
 */
#include "LanguageList.h"

#include "ApplicationLanguages.h"
#include "OrvConstants.h"
#include "ServiceClient.h"
#include "ServiceSettings.h"

#include <QComboBox>
#include <QTranslator>

namespace LanguageList {

QStringList codes()
{
    const ApplicationLanguages *application = ApplicationLanguages::current();
    // Without an application object, "en" is the only language offered.
    if (!application)
        return QStringList(LANGUAGE_EN);
    return application->availableLanguages();
}

QString displayName(const QString &code)
{
    if (code == LANGUAGE_EN)
        return QStringLiteral("English");
    const ApplicationLanguages *application = ApplicationLanguages::current();
    if (!application)
        return QString();
    // A translator of its own: the installed one speaks the current language only.
    QTranslator translator;
    (void)translator.load(application->translationPrefix() + QLatin1Char('_') + code,
                          application->languagesPath());
    // If the load failed, the translator holds nothing and translate gives an empty string, so
    // that item's name is empty.
    return translator.translate("ComputerSettingsPage", "English");
}

int indexOf(const QString &code)
{
    const qsizetype index = codes().indexOf(code);
    // An unknown code gives 0 rather than -1, so callers can pass the result straight to a combo
    // box.
    return index < 0 ? 0 : int(index);
}

void fill(QComboBox *combo)
{
    for (const QString &code : codes()) {
        const QString name = displayName(code);
        // The name is also the user data, since apply takes a display name and turns it back into
        // a code.
        combo->addItem(name, name);
    }
}

QString currentCode()
{
    const ApplicationLanguages *application = ApplicationLanguages::current();
    return application ? application->language() : LANGUAGE_EN;
}

QString storedCode(bool *read)
{
    const QString code = ServiceSettings().value(SETTING_LANGUAGE, LANGUAGE_EN, read).toString();
    // An empty stored value is treated like a missing one.
    return code.isEmpty() ? LANGUAGE_EN : code;
}

QString apply(const QString &name)
{
    ApplicationLanguages *application = ApplicationLanguages::current();
    const QString code = application ? application->languageCodeForName(name) : LANGUAGE_EN;
    if (application) {
        application->setLanguage(code);
        application->setLanguageSettled(true);
    }
    // Stored and announced even without an application, as "en".
    ServiceSettings().setValue(SETTING_LANGUAGE, code);
    ServiceClient(L"notifier")
        .sendRequest(QStringLiteral("%1:%2").arg(MESSAGE_LANGUAGE_CHANGE, code));
    return code;
}

} // namespace LanguageList
