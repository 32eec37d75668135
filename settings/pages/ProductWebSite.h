#pragma once

#include <QString>

// Addresses on the product web site, whose country suffix follows the user-interface
// language: German "de", French "fr", every other language "com".
namespace ProductWebSite {

// The code is read as a locale, so "de_AT" is German too; a code that names no language
// gets "com".
QString domainForLanguage(const QString &languageCode);
QString url(const QString &languageCode);
QString networkedEditionUrl(const QString &languageCode);

} // namespace ProductWebSite
