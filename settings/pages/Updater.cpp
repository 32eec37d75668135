/*
 * Decides whether the offered version text is newer than the installed one. It parses each text
 * strictly and compares the parsed numbers segment by segment.
 */
#include "Updater.h"

#include "OrvConstants.h"

#include <QDebug>
#include <QVersionNumber>

namespace {

// Null unless the whole text, apart from surrounding white space, is a version.
QVersionNumber parseVersion(const QString &text)
{
    const QString trimmed = text.trimmed();
    qsizetype end = 0;
    const QVersionNumber version = QVersionNumber::fromString(trimmed, &end);
    // end is where parsing stopped. For "1.2abc" it is 3, not 6, so the text counts as no version.
    if (version.isNull() || end != trimmed.size())
        return QVersionNumber();
    // Normalizing drops trailing zeros, so 1.2.0 and 1.2 compare equal.
    return version.normalized();
}

} // namespace

Updater::Updater(QObject *parent) : QObject(parent), m_currentVersion(APPLICATION_VERSION) {}

bool Updater::isNewerVersionAvailable() const
{
    qDebug().nospace() << "Current version: " << m_currentVersion;
    qDebug().nospace() << "New version: " << m_newVersion;
    const QVersionNumber offered = parseVersion(m_newVersion);
    if (offered.isNull())
        return false;
    return QVersionNumber::compare(parseVersion(m_currentVersion), offered) < 0;
}
