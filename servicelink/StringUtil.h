#pragma once

#include <QString>

// Conversions between Qt text and the narrow and wide C strings the rest of the link uses.
// Arrays handed out belong to the caller, who releases them with freeArray.
namespace StringUtil {

QString toQString(const char *text);
QString toQString(const wchar_t *text);

// A new array of the text's wide characters and a terminating 0; returns how many were written.
int toWideArray(wchar_t **out, const QString &text);
// A new NUL-terminated array holding the text's local 8-bit form, cut at an inner NUL.
void toCharArray(char **out, const QString &text);

void freeArray(char **array);
void freeArray(wchar_t **array);

} // namespace StringUtil
