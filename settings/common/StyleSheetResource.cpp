/*
 * Reads a style sheet resource whole and decodes it as Latin-1 text.
 */
#include "StyleSheetResource.h"

#include <QFile>

QString StyleSheetResource::read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QByteArray bytes = file.readAll();
    // indexOf gives -1 when there is no NUL, and the whole text is then kept.
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    return QString::fromLatin1(bytes);
}
