#include "Translators.h"

#include <QCoreApplication>
#include <QTranslator>

namespace {

const QString languagesPath = QStringLiteral(":/resources/languages");

void reload(QTranslator *translator, const QString &fileName)
{
    QCoreApplication::removeTranslator(translator);
    // A failed load leaves the translator empty; installing an empty one changes nothing.
    (void)translator->load(fileName, languagesPath);
    QCoreApplication::installTranslator(translator);
}

} // namespace

void loadTranslators(const QString &language, const QString &prefix)
{
    // Made on the first call and kept for the life of the process.
    static QTranslator *qtTranslator = new QTranslator;
    static QTranslator *appTranslator = new QTranslator;

    reload(qtTranslator, QStringLiteral("qt_") + language);
    reload(appTranslator, prefix + QLatin1Char('_') + language);
}
