#include "UpdatePage.h"
#include "ui_UpdatePage.h"

#include "OrvBuildSettings.h"
#include "OrvConstants.h"
#include "StyleSheetResource.h"
#include "Updater.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QProgressDialog>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// No byte for this long ends a request as failed, so a silent server never leaves the busy
// cursor or a disabled Download button behind.
const int TransferTimeoutMs = QNetworkRequest::DefaultTransferTimeoutConstant;

// Owner only: nobody else may put a file in our place between its check and its start.
const mode_t PrivateMode = S_IRWXU;

bool isSuccess(const QNetworkReply *reply)
{
    return reply->error() == QNetworkReply::NoError &&
           reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
}

QNetworkRequest plainRequest(const QString &address)
{
    QNetworkRequest request{QUrl(address)};
    request.setTransferTimeout(TransferTimeoutMs);
    return request;
}

bool writeAll(QFile *file, QIODevice *data)
{
    while (!data->atEnd()) {
        const QByteArray chunk = data->read(1 << 20);
        if (chunk.isEmpty() || file->write(chunk) != chunk.size())
            return false;
    }
    return file->flush();
}

// Ask the application to quit. The main window runs modally, outside the application's own
// loop, so the loops are ended directly once the windows have closed as the user would.
void quitApplication()
{
    QApplication::closeAllWindows();
    QCoreApplication::exit(0);
}

} // namespace

UpdatePage::UpdatePage(QWidget *parent)
    : QWidget(parent), ui(new Ui::UpdatePage), updater(new Updater(this)),
      manager(new QNetworkAccessManager(this)),
      progressDialog(new QProgressDialog(this, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint |
                                                   Qt::WindowCloseButtonHint))
{
    ui->setupUi(this);
    ui->versionLabel->setText(APPLICATION_VERSION);
    ui->downloadWidget->hide();
    ui->installWidget->hide();
    ui->noUpdatesWidget->hide();

    progressDialog->setStyleSheet(
        StyleSheetResource::read(QStringLiteral(":/resources/qss/ProgressDialogStyleSheet.qss")));
    // Shown for a download only, never by the dialog's own timer.
    progressDialog->reset();

    m_publisherKnown = CodeSignature::parseHex(ORV_UPDATE_PUBLISHER_KEY, &m_publisher);
    m_versionFileUrl = UPDATE_VERSION_FILE_URL;
    m_downloadUrlPattern = UPDATE_DOWNLOAD_URL;

    connect(ui->checkUpdatePushButton, &QPushButton::clicked, this, &UpdatePage::checkForUpdate);
    connect(progressDialog, &QProgressDialog::canceled, this, &UpdatePage::cancelDownload);
    connect(manager, &QNetworkAccessManager::finished, this, &UpdatePage::downloadFinished);
    connect(ui->downloadPushButton, &QPushButton::clicked, this, &UpdatePage::downloadFile);
    connect(ui->installPushButton, &QPushButton::clicked, this, &UpdatePage::installNewVersion);
}

UpdatePage::~UpdatePage()
{
    // Replies that go now end unheard.
    disconnect(manager, nullptr, this, nullptr);
    delete versionReply;
    delete downloadReply;
    if (m_busyCursor)
        QApplication::restoreOverrideCursor();
    // A started installer may still need its file; anything else is ours to tidy away.
    if (!m_downloadFolder.isEmpty() && !m_installerStarted)
        QDir(m_downloadFolder).removeRecursively();
    delete ui;
}

void UpdatePage::setUpdateSource(const QString &versionFileUrl, const QString &downloadUrlPattern,
                                 const CodeSignature::PublicKey &publisher)
{
    m_versionFileUrl = versionFileUrl;
    m_downloadUrlPattern = downloadUrlPattern;
    m_publisher = publisher;
    m_publisherKnown = true;
}

QString UpdatePage::savedFilePath() const
{
    return savedFile ? savedFile->fileName() : QString();
}

void UpdatePage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    emit widgetShown(tr("Update"));
}

void UpdatePage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        // The form's words follow the language; the lines the page filled in keep theirs
        // rather than fall back to the form's "%1" placeholders.
        const QString version = ui->versionLabel->text();
        const QString available = ui->downloadVersionLabel->text();
        const QString ready = ui->installLabel->text();
        ui->retranslateUi(this);
        ui->versionLabel->setText(version);
        ui->downloadVersionLabel->setText(available);
        ui->installLabel->setText(ready);
    }
}

void UpdatePage::checkForUpdate()
{
    // A second check while one runs replaces it and keeps the one busy cursor.
    if (!m_busyCursor) {
        QApplication::setOverrideCursor(Qt::BusyCursor);
        m_busyCursor = true;
    }
    // Forgotten before it goes, so that an end it reports while being deleted is not taken
    // for this check's.
    delete std::exchange(versionReply, nullptr);
    versionReply = manager->get(plainRequest(m_versionFileUrl));
}

void UpdatePage::updateDownloadProgress(qint64 bytesReceived, qint64 bytesTotal)
{
    progressDialog->setMaximum(static_cast<int>(bytesTotal));
    progressDialog->setValue(static_cast<int>(bytesReceived));
}

void UpdatePage::downloadFinished(QNetworkReply *reply)
{
    qDebug().nospace() << "downloadFinished. Reply is: " << reply;
    if (reply == versionReply) {
        versionFileFinished(reply);
        if (m_busyCursor) {
            QApplication::restoreOverrideCursor();
            m_busyCursor = false;
        }
    } else if (reply == downloadReply) {
        installerFinished(reply);
    }
}

void UpdatePage::versionFileFinished(QNetworkReply *reply)
{
    qDebug().nospace() << "Url is: " << reply->url();
    if (reply->error() != QNetworkReply::NoError)
        qDebug().nospace() << "There was an error: " << reply->errorString();

    // An error page is no version text: only a whole reply with status 200 is read.
    QByteArray body;
    if (isSuccess(reply))
        body = reply->readAll();
    const qsizetype nul = body.indexOf('\0');
    if (nul >= 0)
        body.truncate(nul);
    const QString text = QString::fromLatin1(body);
    qDebug().nospace() << text << " length: " << text.size();

    updater->setNewVersion(text.trimmed());
    if (updater->isNewerVersionAvailable()) {
        ui->downloadVersionLabel->setText(
            tr("Version %1 is available.").arg(updater->newVersion()));
        ui->downloadWidget->show();
    } else {
        ui->noUpdatesWidget->show();
    }
}

void UpdatePage::installerFinished(QNetworkReply *reply)
{
    if (!progressDialog->wasCanceled()) {
        if (reply->error() != QNetworkReply::NoError)
            qDebug().nospace() << "There was an error: " << reply->errorString();
        // Only a whole installer that reached the disk is offered for installation.
        if (isSuccess(reply)) {
            const QString fileName = saveFileName(reply->url());
            if (saveDownload(fileName, reply)) {
                qDebug().nospace() << fileName << " successfully saved to disk";
                ui->installLabel->setText(
                    tr("Version %1 is ready to be installed.").arg(updater->newVersion()));
                ui->installWidget->show();
            } else {
                qDebug() << "Error saving the file to disk.";
            }
        } else if (reply->error() == QNetworkReply::NoError) {
            qDebug().nospace()
                << "UpdatePage: the server answered with status "
                << reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        }
    }
    // Hides a dialog that a failed download left short of its end, and clears a cancel, which
    // must not count for the next download.
    progressDialog->reset();
    ui->downloadPushButton->setEnabled(true);
}

void UpdatePage::downloadFile()
{
    ui->downloadPushButton->setEnabled(false);
    qDebug() << "UpdatePage::downloadFile: start download.";
    const QString address = m_downloadUrlPattern.arg(QStringLiteral("32"));
    qDebug().nospace() << "Download link is: " << address;
    delete std::exchange(downloadReply, nullptr);
    downloadReply = manager->get(plainRequest(address));
    connect(downloadReply, &QNetworkReply::downloadProgress, this,
            &UpdatePage::updateDownloadProgress);
    progressDialog->setWindowTitle(tr("Status"));
    progressDialog->setLabelText(
        tr("Downloading version %1 of Orvane Velmo.").arg(updater->newVersion()));
}

void UpdatePage::cancelDownload()
{
    if (downloadReply)
        downloadReply->abort();
}

QString UpdatePage::saveFileName(const QUrl &url)
{
    QString name = url.fileName();
    // Never a name that leads out of the download folder.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.contains(QChar(u'\0')))
        name = QStringLiteral("download");
    qDebug().nospace() << "UpdatePage::saveFileName: " << name;
    return name;
}

QString UpdatePage::downloadFolder()
{
    if (!m_downloadFolder.isEmpty()) {
        struct stat status = {};
        if (lstat(QFile::encodeName(m_downloadFolder).constData(), &status) == 0 &&
            S_ISDIR(status.st_mode) && status.st_uid == geteuid() &&
            (status.st_mode & 07777) == PrivateMode)
            return m_downloadFolder;
        m_downloadFolder.clear();
    }
    // Qt gives no temporary folder when the one configured does not exist.
    const QString tempPath = QDir::tempPath();
    if (tempPath.isEmpty()) {
        errno = ENOENT;
        return QString();
    }
    QByteArray pattern = QFile::encodeName(tempPath + QStringLiteral("/orvvelmo-update-XXXXXX"));
    if (!mkdtemp(pattern.data()))
        return QString();
    chmod(pattern.constData(), PrivateMode);
    m_downloadFolder = QFile::decodeName(pattern);
    return m_downloadFolder;
}

bool UpdatePage::saveDownload(const QString &fileName, QIODevice *data)
{
    const QString tempPath = QDir::tempPath();
    qDebug().nospace() << "tempPath:" << tempPath;

    const QString folder = downloadFolder();
    const int folderError = errno;
    const QString path = (folder.isEmpty() ? tempPath : folder) + QLatin1Char('/') + fileName;
    releaseSavedFile();
    savedFile = new QFile(path, this);
    if (folder.isEmpty()) {
        std::fprintf(stderr, "Could not open %s for writing: %s\n", path.toLocal8Bit().constData(),
                     std::strerror(folderError));
        releaseSavedFile();
        return false;
    }

    const QByteArray nativePath = QFile::encodeName(path);
    struct stat status = {};
    if (lstat(nativePath.constData(), &status) == 0) {
        qDebug() << "File already exists: remove it";
        if (unlink(nativePath.constData()) == 0)
            qDebug() << "Successfully removed file!";
        else
            qDebug() << "Error removing the file";
    }

    // Created here and now, by us alone, executable by its owner only.
    const int fd = open(nativePath.constData(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, PrivateMode);
    if (fd < 0) {
        std::fprintf(stderr, "Could not open %s for writing: %s\n", path.toLocal8Bit().constData(),
                     std::strerror(errno));
        releaseSavedFile();
        return false;
    }
    fchmod(fd, PrivateMode);
    QFile out;
    bool written = out.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle);
    if (!written)
        ::close(fd);
    written = written && writeAll(&out, data);
    out.close();
    if (!written) {
        qDebug().nospace() << "UpdatePage::saveDownload: could not write " << path << ": "
                           << out.errorString();
        unlink(nativePath.constData());
        releaseSavedFile();
        return false;
    }
    qDebug().nospace() << path << " saved in: " << folder;
    return true;
}

void UpdatePage::releaseSavedFile()
{
    if (savedFile) {
        savedFile->deleteLater();
        savedFile = nullptr;
    }
}

void UpdatePage::installNewVersion()
{
    qDebug() << "Start Installatin process";
    bool started = false;
    if (!savedFile) {
        qDebug() << "UpdatePage::installNewVersion: no installer has been downloaded";
    } else {
        const QString path = savedFile->fileName();
        const CodeSignature::Verdict verdict =
            m_publisherKnown
                ? CodeSignature::verifyFile(QFile::encodeName(path).toStdString(), m_publisher)
                : CodeSignature::Verdict::BadSignature;
        if (verdict != CodeSignature::Verdict::Valid) {
            qDebug().nospace() << "UpdatePage::installNewVersion: installer refused, "
                               << CodeSignature::describe(verdict);
        } else {
            started = QProcess::startDetached(path, QStringList());
        }
    }

    if (started) {
        m_installerStarted = true;
        qDebug() << "Installatin process started successfully! Quit current application";
        quitApplication();
    } else {
        qDebug() << "Installatin process did not start successfully!";
    }
    releaseSavedFile();
}
