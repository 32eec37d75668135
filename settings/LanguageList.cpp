/*
 * Lists the available languages and names each one by the text its own translation gives. A
 * language chosen by that name is applied in three steps: apply sets the application's
 * translators, stores the code in the service's settings and tells the notifier. Each function
 * falls back to English when no application object exists.
 */
#include "LanguageList.h"

#include "OrvConstants.h"
#include "OrvVelmoApplication.h"
#include "ServiceClient.h"
#include "ServiceSettings.h"

#include <QComboBox>
#include <QTranslator>

namespace LanguageList {

QStringList codes()
{
    if (!gApplication)
        return QStringList(LANGUAGE_EN);
    return gApplication->availableLanguages();
}

QString displayName(const QString &code)
{
    if (code == LANGUAGE_EN)
        return QStringLiteral("English");
    if (!gApplication)
        return QString();
    // A translator of its own: the installed one speaks the current language only.
    QTranslator translator;
    (void)translator.load(gApplication->translationPrefix() + QLatin1Char('_') + code,
                          gApplication->languagesPath());
    // Gives the language's own name, or an empty string when its file did not load.
    return translator.translate("ComputerSettingsPage", "English");
}

int indexOf(const QString &code)
{
    const qsizetype index = codes().indexOf(code);
    // An unknown code picks index 0, which is English, since codes always lists it first.
    return index < 0 ? 0 : int(index);
}

void fill(QComboBox *combo)
{
    for (const QString &code : codes()) {
        const QString name = displayName(code);
        // The item data is the name too; apply maps a name back to its code.
        combo->addItem(name, name);
    }
}

QString currentCode()
{
    return gApplication ? gApplication->language() : LANGUAGE_EN;
}

QString storedCode()
{
    const QString code = ServiceSettings().value(SETTING_LANGUAGE, LANGUAGE_EN).toString();
    // An empty stored value counts as English.
    return code.isEmpty() ? LANGUAGE_EN : code;
}

QString apply(const QString &name)
{
    const QString code = gApplication ? gApplication->languageCodeForName(name) : LANGUAGE_EN;
    if (gApplication)
        gApplication->setLanguage(code);
    ServiceSettings().setValue(SETTING_LANGUAGE, code);
    ServiceClient(L"notifier")
        .sendRequest(QStringLiteral("%1:%2").arg(MESSAGE_LANGUAGE_CHANGE, code));
    return code;
}

} // namespace LanguageList
