#pragma once

#include <QObject>
#include <QString>

// The two version texts of the Update page: the installed one and the one the update server
// offers, and whether the offered one is newer.
class Updater : public QObject
{
    Q_OBJECT

public:
    explicit Updater(QObject *parent = nullptr);

    QString currentVersion() const { return m_currentVersion; }
    QString newVersion() const { return m_newVersion; }
    void setCurrentVersion(const QString &version) { m_currentVersion = version; }
    void setNewVersion(const QString &version) { m_newVersion = version; }

    // Dot-separated numbers compared field by field, so 1.0.10.0 is newer than 1.0.5.4.
    // Surrounding white space does not count, missing fields count as 0, and a text that
    // is not wholly a version (an empty body, an HTML page) is never newer.
    bool isNewerVersionAvailable() const;

private:
    QString m_currentVersion;
    QString m_newVersion;
};
