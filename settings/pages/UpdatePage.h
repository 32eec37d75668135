#pragma once

#include "CodeSignature.h"

#include <QString>
#include <QUrl>
#include <QWidget>

class QFile;
class QIODevice;
class QNetworkAccessManager;
class QNetworkReply;
class QProgressDialog;
class Updater;

namespace Ui {
class UpdatePage;
}

// The "Version Information" page: asks the update server for the latest version, downloads
// its installer into a private folder of ours and, once the installer's signature checks
// out, starts it and quits.
class UpdatePage : public QWidget
{
    Q_OBJECT

public:
    explicit UpdatePage(QWidget *parent = nullptr);
    ~UpdatePage() override;

    // Where updates come from and whose signature an installer must carry. The build's
    // settings unless changed here (the tests serve their own).
    void setUpdateSource(const QString &versionFileUrl, const QString &downloadUrlPattern,
                         const CodeSignature::PublicKey &publisher);

    // The installer saved by the last download, until a start attempt; empty when none.
    QString savedFilePath() const;

    // The name a download is saved under: the last segment of its address's path.
    static QString saveFileName(const QUrl &url);

signals:
    void widgetShown(QString locationString);

public slots:
    void checkForUpdate();
    void updateDownloadProgress(qint64 bytesReceived, qint64 bytesTotal);
    void downloadFinished(QNetworkReply *reply);
    void downloadFile();
    void cancelDownload();
    void installNewVersion();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void versionFileFinished(QNetworkReply *reply);
    void installerFinished(QNetworkReply *reply);
    bool saveDownload(const QString &fileName, QIODevice *data);
    QString downloadFolder();
    void releaseSavedFile();

    Ui::UpdatePage *ui;
    Updater *updater;
    QNetworkAccessManager *manager;
    QNetworkReply *versionReply = nullptr;
    QNetworkReply *downloadReply = nullptr;
    QProgressDialog *progressDialog;
    QFile *savedFile = nullptr;

    QString m_versionFileUrl;
    QString m_downloadUrlPattern;
    CodeSignature::PublicKey m_publisher{};
    bool m_publisherKnown = false;
    // Set by a check and restored once, when that check's reply is in.
    bool m_busyCursor = false;
    // Made at the first download; left behind only for an installer that was started.
    QString m_downloadFolder;
    bool m_installerStarted = false;
};
