#include "LanguageList.h"

#include "OrvConstants.h"
#include "OrvVelmoApplication.h"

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
    return translator.translate("ComputerSettingsPage", "English");
}

int indexOf(const QString &code)
{
    const qsizetype index = codes().indexOf(code);
    return index < 0 ? 0 : int(index);
}

void fill(QComboBox *combo)
{
    for (const QString &code : codes()) {
        const QString name = displayName(code);
        combo->addItem(name, name);
    }
}

} // namespace LanguageList
