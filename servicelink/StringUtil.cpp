/*
 * Converts between QString and C strings. Null pointers become null QStrings. The to-array
 * functions allocate with new[] and always terminate the result; freeArray is their release, using
 * delete[] and nulling the caller's pointer.
 */
#include "StringUtil.h"

#include <cstring>

namespace StringUtil {

QString toQString(const char *text)
{
    return text ? QString::fromUtf8(text) : QString();
}

QString toQString(const wchar_t *text)
{
    return text ? QString::fromWCharArray(text) : QString();
}

int toWideArray(wchar_t **out, const QString &text)
{
    // A code point never needs more wide characters than UTF-16 units.
    *out = new wchar_t[text.size() + 1];
    const int written = text.toWCharArray(*out);
    (*out)[written] = 0;
    return written;
}

void toCharArray(char **out, const QString &text)
{
    const QByteArray local = text.toLocal8Bit();
    const size_t length = std::strlen(local.constData());
    *out = new char[length + 1];
    std::memcpy(*out, local.constData(), length);
    (*out)[length] = '\0';
}

void freeArray(char **array)
{
    // A null pointer or one already freed is ignored, so freeing twice does nothing.
    if (array && *array) {
        delete[] *array;
        *array = nullptr;
    }
}

void freeArray(wchar_t **array)
{
    if (array && *array) {
        delete[] *array;
        *array = nullptr;
    }
}

} // namespace StringUtil
