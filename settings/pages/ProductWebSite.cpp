/*
 * Builds the product site addresses by putting the country suffix chosen from the language code
 * into two address patterns; both functions get that suffix from domainForLanguage.
 */
#include "ProductWebSite.h"

#include "OrvConstants.h"

#include <QLocale>

namespace ProductWebSite {

QString domainForLanguage(const QString &languageCode)
{
    switch (QLocale(languageCode).language()) {
    case QLocale::German:
        return LANGUAGE_DE;
    case QLocale::French:
        return LANGUAGE_FR;
    default:
        return DOMAIN_COM;
    }
}

QString url(const QString &languageCode)
{
    return PRODUCT_WEB_SITE_URL.arg(domainForLanguage(languageCode));
}

QString networkedEditionUrl(const QString &languageCode)
{
    return NETWORKED_EDITION_URL.arg(domainForLanguage(languageCode));
}

} // namespace ProductWebSite
