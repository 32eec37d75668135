#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

// The child of parent with that object name; a warning names it when there is none.
template <typename T> T *child(QObject *parent, const char *name)
{
    T *found = parent->findChild<T *>(QLatin1String(name));
    if (!found)
        qWarning("no child %s", name);
    return found;
}

// Takes what is handed to the desktop (QDesktopServices::openUrl) for one URL scheme while
// it exists, instead of a browser or a viewer.
class DesktopCatcher : public QObject
{
    Q_OBJECT

public:
    explicit DesktopCatcher(const QString &scheme);
    ~DesktopCatcher() override;
    const QList<QUrl> &urls() const { return m_urls; }

public slots:
    void openUrl(const QUrl &url) { m_urls << url; }

private:
    QString m_scheme;
    QList<QUrl> m_urls;
};
