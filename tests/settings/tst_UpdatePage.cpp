// The Update page against an update server on loopback: the version test, the frames it
// shows, the busy cursor, the download into a private folder, and the start of a signed
// installer (a small script that leaves a marker) or its refusal.
#include "CodeSignature.h"
#include "HttpTestServer.h"
#include "LogCapture.h"
#include "OrvBuildSettings.h"
#include "OrvConstants.h"
#include "SettingsTestMain.h"
#include "UpdatePage.h"
#include "Updater.h"
#include "WidgetTestUtil.h"

#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace {

// These are the request targets the test server answers. They match the build's addresses with the
// host swapped out, as form() checks.
const QString ServerFolder = QStringLiteral("liveupdate/ORV-Velmo/Generic_TRX/");
const QByteArray VersionPath = "/liveupdate/ORV-Velmo/Generic_TRX/ORVVelmo.ver";
const QByteArray InstallerPath = "/liveupdate/ORV-Velmo/Generic_TRX/ORVVelmo_x86_32.exe";
// The texts are copied character for character from the page's log lines, because the log checks
// compare exact text.
const char *const NotStarted = "Installatin process did not start successfully!";
const char *const Started = "Installatin process started successfully! Quit current application";

bool shown(QObject *page, const char *name)
{
    // isHidden reflects the widget's own show or hide state. isVisible would be false for every
    // frame of a page that is not itself on screen, as most pages in these tests are.
    return !child<QWidget>(page, name)->isHidden();
}

QByteArray withTrailer(const QByteArray &installer, const CodeSignature::PrivateKey &key)
{
    // The signature trailer is computed over the installer bytes with the given key and appended.
    // m_key matches the public key the page is given, and m_otherKey does not.
    const auto *data = reinterpret_cast<const std::uint8_t *>(installer.constData());
    const std::vector<std::uint8_t> trailer =
        CodeSignature::trailerFor(data, std::size_t(installer.size()), key);
    return installer +
           QByteArray(reinterpret_cast<const char *>(trailer.data()), qsizetype(trailer.size()));
}

// An installer that writes the path it was started from into the marker file.
QByteArray markerScript(const QString &marker)
{
    // $0 is the path the script was started from. The test later compares the marker's content
    // with the saved file path to show that the checked file itself ran.
    return "#!/bin/sh\nprintf '%s' \"$0\" > '" + QFile::encodeName(marker) + "'\nexit 0\n";
}

mode_t modeOf(const QString &path)
{
    struct stat status = {};
    // lstat reports a symbolic link as itself rather than its target. A path that cannot be read
    // yields 0, which never equals an expected 0700.
    if (lstat(QFile::encodeName(path).constData(), &status) != 0)
        return 0;
    // Only the permission bits and the setuid, setgid and sticky bits are kept, so the result
    // compares directly with values such as 0700.
    return status.st_mode & 07777;
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file gives an empty array, the same as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file below a folder, folders left out.
QStringList filesBelow(const QString &folder)
{
    QStringList files;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo &entry : entries)
        files << (entry.isDir() ? filesBelow(entry.filePath()) : QStringList(entry.filePath()));
    return files;
}

} // namespace

class TestUpdatePage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void form();
    void updater_data();
    void updater();
    void check_data();
    void check();
    void framesStayShown();
    void busyCursorOncePerCheck();
    void languageChangeKeepsFilledInLines();
    void download();
    void installerAddressEndingInSlash();
    void downloadFailures_data();
    void downloadFailures();
    void cancelSavesNothing();
    void saveFileName_data();
    void saveFileName();
    void installRefused_data();
    void installRefused();
    void installWithoutDownload();
    void installStartsAndQuits();

private:
    std::unique_ptr<UpdatePage> makePage();
    void checkNow(UpdatePage *page);
    void downloadNow(UpdatePage *page);
    int runClickingInstall(UpdatePage *page);
    void serve(const QByteArray &version, const QByteArray &installer);

    // Installers signed with m_key are the ones the page should accept. m_otherKey signs the
    // "another publisher" case.
    CodeSignature::PrivateKey m_key;
    CodeSignature::PublicKey m_publicKey{};
    CodeSignature::PrivateKey m_otherKey;
    std::unique_ptr<QTemporaryDir> m_temp;
    std::unique_ptr<HttpTestServer> m_server;
    // This holds TMPDIR as it was before any test. A null value means it was unset, which cleanup
    // restores by unsetting.
    QByteArray m_savedTmpDir;
};

void TestUpdatePage::initTestCase()
{
    QVERIFY(CodeSignature::generateKey(&m_key));
    QVERIFY(CodeSignature::publicKeyOf(m_key, &m_publicKey));
    QVERIFY(CodeSignature::generateKey(&m_otherKey));
    // TMPDIR is read here, before init first replaces it for each test function.
    m_savedTmpDir = qgetenv("TMPDIR");
}

void TestUpdatePage::init()
{
    // Downloads land in a temporary folder of the test's own.
    m_temp = std::make_unique<QTemporaryDir>();
    QVERIFY(m_temp->isValid());
    // The page creates its download folder under TMPDIR, so each test starts with an empty folder
    // of its own that is deleted afterwards.
    qputenv("TMPDIR", QFile::encodeName(m_temp->path()));
    m_server = std::make_unique<HttpTestServer>();
    QVERIFY(m_server->listen());
}

void TestUpdatePage::cleanup()
{
    m_server.reset();
    // qgetenv returns a null array for an unset variable. This tells "unset" apart from "set to
    // empty".
    if (m_savedTmpDir.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", m_savedTmpDir);
    m_temp.reset();
    // languageChangeKeepsFilledInLines switches to German, so every test ends back in English.
    gApplication->setLanguage(QStringLiteral("en"));
    // No test may leave a busy cursor behind.
    QVERIFY(!QApplication::overrideCursor());
}

std::unique_ptr<UpdatePage> TestUpdatePage::makePage()
{
    auto page = std::make_unique<UpdatePage>();
    // The build's addresses with the test server in place of the update server's host.
    const QString host = QStringLiteral(ORV_UPDATE_SERVER_URL);
    // Only the host part is swapped. The download address keeps its %1 placeholder for the page to
    // fill, as form() shows with "32".
    page->setUpdateSource(QString(UPDATE_VERSION_FILE_URL).replace(host, m_server->baseUrl()),
                          QString(UPDATE_DOWNLOAD_URL).replace(host, m_server->baseUrl()),
                          m_publicKey);
    return page;
}

void TestUpdatePage::serve(const QByteArray &version, const QByteArray &installer)
{
    m_server->setAnswer(VersionPath, {200, version});
    m_server->setAnswer(InstallerPath, {200, installer});
}

void TestUpdatePage::checkNow(UpdatePage *page)
{
    // The spy is attached to the page's own network manager. QTRY_COMPARE keeps processing events
    // until exactly one reply has finished or the default timeout runs out.
    auto *manager = page->findChild<QNetworkAccessManager *>();
    QSignalSpy finished(manager, &QNetworkAccessManager::finished);
    child<QPushButton>(page, "checkUpdatePushButton")->click();
    QTRY_COMPARE(finished.size(), 1);
}

void TestUpdatePage::downloadNow(UpdatePage *page)
{
    auto *button = child<QPushButton>(page, "downloadPushButton");
    auto *manager = page->findChild<QNetworkAccessManager *>();
    QSignalSpy finished(manager, &QNetworkAccessManager::finished);
    button->click();
    // The download button stays disabled while its download runs and is enabled again once the
    // reply has finished.
    QVERIFY(!button->isEnabled());
    QTRY_COMPARE(finished.size(), 1);
    QVERIFY(button->isEnabled());
}

// Clicks Install inside a modal run, as the main window runs: 0 when the application was
// asked to quit, 7 when it stayed open.
int TestUpdatePage::runClickingInstall(UpdatePage *page)
{
    QDialog window;
    auto *layout = new QVBoxLayout(&window);
    page->setParent(&window);
    layout->addWidget(page);
    // The click does its work at once: a window still open afterwards was not asked to close.
    QTimer::singleShot(0, page, [page, &window] {
        child<QPushButton>(page, "installPushButton")->click();
        // If the click did not ask the application to quit, the dialog is still open and is ended
        // with 7. Otherwise exec returns 0.
        if (window.isVisible())
            window.done(7);
    });
    const int result = window.exec();
    // The page is taken out of the dialog before the dialog is destroyed. Otherwise the dialog
    // would delete a page that the caller's unique_ptr still owns.
    layout->removeWidget(page);
    page->setParent(nullptr);
    // Asking to quit ends every later loop at once until the application's own loop has
    // run; run it once so that the next waits work again.
    if (result != 7) {
        // The exit is queued first, so the application's own loop runs once and returns at once.
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }
    return result;
}

void TestUpdatePage::form()
{
    // The addresses the build gives: plain HTTP, fixed folder and file names.
    const QString host = QStringLiteral(ORV_UPDATE_SERVER_URL);
    // The update host must be plain HTTP. The installer address carries a placeholder that "32"
    // fills in.
    QVERIFY(host.startsWith(QLatin1String("http://")));
    QCOMPARE(UPDATE_VERSION_FILE_URL, host + ServerFolder + QStringLiteral("ORVVelmo.ver"));
    QCOMPARE(UPDATE_DOWNLOAD_URL.arg(QStringLiteral("32")),
             host + ServerFolder + QStringLiteral("ORVVelmo_x86_32.exe"));

    UpdatePage page;
    QCOMPARE(page.objectName(), QStringLiteral("UpdatePage"));
    QCOMPARE(child<QGroupBox>(&page, "groupBox")->title(), QStringLiteral("Version Information"));
    QCOMPARE(child<QLabel>(&page, "label")->text(), QStringLiteral("Current version installed:"));
    QCOMPARE(child<QLabel>(&page, "versionLabel")->text(), QStringLiteral("1.0.5.4"));
    QCOMPARE(child<QPushButton>(&page, "checkUpdatePushButton")->text(),
             QStringLiteral("Check for update"));
    QCOMPARE(child<QPushButton>(&page, "downloadPushButton")->text(),
             QStringLiteral("Download now"));
    QCOMPARE(child<QPushButton>(&page, "installPushButton")->text(), QStringLiteral("Install now"));
    QCOMPARE(child<QLabel>(&page, "noUpdatesLabel")->text(),
             QStringLiteral("Currently there is no update available. Please check again later."));
    // At construction, none of the three frames is shown.
    for (const char *frame : {"downloadWidget", "installWidget", "noUpdatesWidget"})
        QVERIFY2(!shown(&page, frame), frame);
    QVERIFY(page.savedFilePath().isEmpty());

    auto *progress = page.findChild<QProgressDialog *>();
    QVERIFY(progress);
    QVERIFY(progress->isWindow());
    QVERIFY(progress->windowFlags().testFlag(Qt::Dialog));
    QVERIFY(progress->styleSheet().contains(QLatin1String("#e7e9ec")));
    QVERIFY(progress->styleSheet().contains(QLatin1String(":/resources/images/progress.png")));
    QVERIFY(progress->findChild<QPushButton *>()); // the default Cancel button
    // Nothing may show it by itself a few seconds after start (the dialog's own timer).
    for (QTimer *timer : progress->findChildren<QTimer *>())
        QVERIFY(!timer->isActive());

    QSignalSpy location(&page, &UpdatePage::widgetShown);
    page.show();
    // Showing the page announces it once under the name "Update", without bringing up the progress
    // dialog.
    QCOMPARE(location.size(), 1);
    QCOMPARE(location.at(0).at(0).toString(), QStringLiteral("Update"));
    QVERIFY(!progress->isVisible());
}

void TestUpdatePage::updater_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("offered");
    QTest::addColumn<bool>("newer");

    const QString installed = APPLICATION_VERSION;
    QTest::newRow("next build") << installed << "1.0.5.5" << true;
    QTest::newRow("same") << installed << "1.0.5.4" << false;
    QTest::newRow("older") << installed << "1.0.5.3" << false;
    QTest::newRow("two-digit field") << installed << "1.0.10.0" << true;
    QTest::newRow("major only") << installed << "2" << true;
    QTest::newRow("older major, longer text") << installed << "0.9.99.99" << false;
    // A trailing zero field counts as equal, so the offer is not newer. A trailing 1 makes it
    // newer.
    QTest::newRow("trailing zero field") << installed << "1.0.5.4.0" << false;
    QTest::newRow("extra field") << installed << "1.0.5.4.1" << true;
    // White space around the version is ignored. Any other text around it, an empty field or a
    // number too large to hold makes the offer not newer.
    QTest::newRow("same with line break") << installed << "1.0.5.4\n" << false;
    QTest::newRow("newer with white space") << installed << "\t1.0.5.5\r\n" << true;
    QTest::newRow("empty") << installed << "" << false;
    QTest::newRow("html") << installed << "<html><body>1.0.9.9</body></html>" << false;
    QTest::newRow("words after") << installed << "1.0.5.5 beta" << false;
    QTest::newRow("letter before") << installed << "v1.0.5.5" << false;
    QTest::newRow("empty field") << installed << "1..6" << false;
    QTest::newRow("too large a number") << installed << "99999999999999999999" << false;
    QTest::newRow("installed with white space") << " 1.0.10.0 "
                                                << "1.0.9.0" << false;
    QTest::newRow("installed two-digit field") << "1.0.10.0"
                                               << "1.0.11.0" << true;
}

void TestUpdatePage::updater()
{
    QFETCH(QString, current);
    QFETCH(QString, offered);
    QFETCH(bool, newer);

    Updater updater;
    QCOMPARE(updater.currentVersion(), APPLICATION_VERSION);
    QVERIFY(updater.newVersion().isEmpty());
    QVERIFY(!updater.isNewerVersionAvailable());
    updater.setCurrentVersion(current);
    updater.setNewVersion(offered);
    QCOMPARE(updater.currentVersion(), current);
    QCOMPARE(updater.newVersion(), offered);
    // The capture starts after the setters, so only the two lines logged by the comparison are
    // counted: the current version first, then the offered one.
    LogCapture log;
    QCOMPARE(updater.isNewerVersionAvailable(), newer);
    QCOMPARE(log.lines().size(), 2);
    QCOMPARE(log.lines().at(0), QStringLiteral("Current version: \"%1\"").arg(current));
    QVERIFY(log.lines().at(1).startsWith(QLatin1String("New version: \"")));
}

void TestUpdatePage::check_data()
{
    QTest::addColumn<int>("status"); // 0: nobody listens
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("offered"); // empty: the no-update frame

    QTest::newRow("newer") << 200 << QByteArray("1.0.5.5") << "1.0.5.5";
    QTest::newRow("same") << 200 << QByteArray("1.0.5.4") << "";
    QTest::newRow("two-digit field") << 200 << QByteArray("1.0.10.0") << "1.0.10.0";
    QTest::newRow("same with line break") << 200 << QByteArray("1.0.5.4\n") << "";
    QTest::newRow("newer with line break") << 200 << QByteArray("1.0.5.5\r\n") << "1.0.5.5";
    // The body is 12 bytes long including the NUL. Only the text before the NUL is read as the
    // version.
    QTest::newRow("up to the first NUL") << 200 << QByteArray("1.0.5.5\0junk", 12) << "1.0.5.5";
    QTest::newRow("empty") << 200 << QByteArray() << "";
    QTest::newRow("html page") << 200 << QByteArray("<html>1.0.9.9</html>") << "";
    // Any status other than 200 shows the no-update frame, even when the body holds a newer
    // version.
    QTest::newRow("404 page") << 404 << QByteArray("<html>1.0.9.9 Not Found</html>") << "";
    QTest::newRow("404 with a version") << 404 << QByteArray("1.0.9.9") << "";
    QTest::newRow("500 with a version") << 500 << QByteArray("1.0.9.9") << "";
    QTest::newRow("nobody listens") << 0 << QByteArray() << "";
}

void TestUpdatePage::check()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, offered);

    std::unique_ptr<UpdatePage> page = makePage();
    if (status == 0) {
        const int port = QUrl(m_server->baseUrl()).port();
        m_server.reset(); // the port is free again, and nobody answers there
        page->setUpdateSource(QStringLiteral("http://127.0.0.1:%1/v").arg(port),
                              QStringLiteral("http://127.0.0.1:%1/%2").arg(port), m_publicKey);
    } else {
        m_server->setAnswer(VersionPath, {status, body});
    }

    LogCapture log;
    checkNow(page.get());
    // The busy cursor is gone once the check has finished, whatever its outcome.
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(shown(page.get(), "downloadWidget"), !offered.isEmpty());
    QCOMPARE(shown(page.get(), "noUpdatesWidget"), offered.isEmpty());
    QVERIFY(!shown(page.get(), "installWidget"));
    if (!offered.isEmpty())
        QCOMPARE(child<QLabel>(page.get(), "downloadVersionLabel")->text(),
                 QStringLiteral("Version %1 is available.").arg(offered));
    // The error is logged exactly when the status is not 200, which includes the row where nobody
    // listens.
    QCOMPARE(log.contains(QStringLiteral("There was an error: ")), status != 200);

    // In the row where nobody listens, the server is gone and there is no request list to check.
    if (m_server) {
        QCOMPARE(m_server->requests().size(), 1);
        QCOMPARE(m_server->requests().at(0).method, QByteArray("GET"));
        QCOMPARE(m_server->requests().at(0).target, VersionPath);
    }
}

void TestUpdatePage::framesStayShown()
{
    std::unique_ptr<UpdatePage> page = makePage();
    serve("1.0.5.4", QByteArray());
    checkNow(page.get());
    QVERIFY(shown(page.get(), "noUpdatesWidget"));
    QVERIFY(!shown(page.get(), "downloadWidget"));

    serve("1.0.5.5", QByteArray());
    checkNow(page.get());
    // A later check does not hide the frame that an earlier check showed, so both frames are shown
    // together.
    QVERIFY(shown(page.get(), "downloadWidget"));
    QVERIFY(shown(page.get(), "noUpdatesWidget"));
    QCOMPARE(child<QLabel>(page.get(), "downloadVersionLabel")->text(),
             QStringLiteral("Version 1.0.5.5 is available."));
}

void TestUpdatePage::busyCursorOncePerCheck()
{
    // A cursor of someone else's underneath: it must be neither popped nor buried.
    QApplication::setOverrideCursor(Qt::CrossCursor);
    // The 300 ms delay keeps the first check pending while the second click happens.
    HttpTestServer::Answer slow{200, "1.0.5.5"};
    slow.delayMs = 300;
    m_server->setAnswer(VersionPath, slow);
    m_server->setAnswer(InstallerPath, {200, withTrailer("#!/bin/sh\nexit 0\n", m_key)});

    {
        std::unique_ptr<UpdatePage> page = makePage();
        auto *manager = page->findChild<QNetworkAccessManager *>();
        QSignalSpy finished(manager, &QNetworkAccessManager::finished);
        auto *check = child<QPushButton>(page.get(), "checkUpdatePushButton");
        check->click();
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
        check->click(); // the first check is replaced, not doubled
        QTRY_VERIFY(shown(page.get(), "downloadWidget"));
        // After both clicks, the spy must have seen a single finished reply.
        QCOMPARE(finished.size(), 1);
        // The page removed only its own busy cursor, so the test's cross cursor is on top again.
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::CrossCursor);

        // A download neither sets nor restores it.
        downloadNow(page.get());
        QVERIFY(shown(page.get(), "installWidget"));
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::CrossCursor);

        // A page that goes while its check runs takes its cursor with it.
        check->click();
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
    }
    // Destroying the page while its check ran removed its busy cursor. This line pops the test's
    // own cursor, so cleanup finds none left.
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::CrossCursor);
    QApplication::restoreOverrideCursor();
}

void TestUpdatePage::languageChangeKeepsFilledInLines()
{
    // The installer is needed so that the install frame gets filled in before the language
    // changes.
    serve("1.0.5.5", withTrailer("#!/bin/sh\nexit 0\n", m_key));
    std::unique_ptr<UpdatePage> page = makePage();
    checkNow(page.get());
    downloadNow(page.get());

    gApplication->setLanguage(QStringLiteral("de"));
    QCoreApplication::processEvents();
    QCOMPARE(child<QPushButton>(page.get(), "checkUpdatePushButton")->text(),
             QStringLiteral("Nach Aktualisierungen suchen"));
    // Lines filled in before the change keep their English text, while translated fixed texts such
    // as the button's change.
    QCOMPARE(child<QLabel>(page.get(), "versionLabel")->text(), QStringLiteral("1.0.5.4"));
    QCOMPARE(child<QLabel>(page.get(), "downloadVersionLabel")->text(),
             QStringLiteral("Version 1.0.5.5 is available."));
    QCOMPARE(child<QLabel>(page.get(), "installLabel")->text(),
             QStringLiteral("Version 1.0.5.5 is ready to be installed."));

    // Lines filled in after the change are in the new language.
    serve("1.0.5.6", QByteArray());
    checkNow(page.get());
    QCOMPARE(child<QLabel>(page.get(), "downloadVersionLabel")->text(),
             QStringLiteral("Version 1.0.5.6 ist verfügbar."));
}

void TestUpdatePage::download()
{
    // The script would write into a folder that does not exist, so it leaves nothing behind.
    // Different marker paths give the two downloads different bytes.
    const QByteArray first = withTrailer(markerScript(QStringLiteral("/nonexistent/a")), m_key);
    serve("1.0.5.5", first);
    std::unique_ptr<UpdatePage> page = makePage();
    checkNow(page.get());

    LogCapture log;
    downloadNow(page.get());
    auto *progress = page->findChild<QProgressDialog *>();
    QCOMPARE(progress->windowTitle(), QStringLiteral("Status"));
    QCOMPARE(progress->labelText(), QStringLiteral("Downloading version 1.0.5.5 of Orvane Velmo."));
    QVERIFY(!progress->isVisible());
    QVERIFY(shown(page.get(), "installWidget"));
    QCOMPARE(child<QLabel>(page.get(), "installLabel")->text(),
             QStringLiteral("Version 1.0.5.5 is ready to be installed."));
    QVERIFY(log.contains(QStringLiteral("\"ORVVelmo_x86_32.exe\" successfully saved to disk")));

    // Saved in a folder of our own under the temporary folder; only we may touch either.
    const QString saved = page->savedFilePath();
    const QFileInfo info(saved);
    QCOMPARE(info.fileName(), QStringLiteral("ORVVelmo_x86_32.exe"));
    QCOMPARE(info.dir().dirName().left(16), QStringLiteral("orvvelmo-update-"));
    QCOMPARE(QFileInfo(info.path()).path(), m_temp->path());
    QCOMPARE(modeOf(info.path()), mode_t(0700));
    QCOMPARE(modeOf(saved), mode_t(0700));
    QCOMPARE(info.ownerId(), uint(geteuid()));
    QCOMPARE(contents(saved), first);

    // The next download replaces the file of the same name.
    const QByteArray second = withTrailer(markerScript(QStringLiteral("/nonexistent/b")), m_key);
    m_server->setAnswer(InstallerPath, {200, second});
    log.clear();
    downloadNow(page.get());
    // The second download keeps the same path, logs the removal of the old file and restores mode
    // 0700 on the new one.
    QCOMPARE(page->savedFilePath(), saved);
    QCOMPARE(contents(saved), second);
    QCOMPARE(modeOf(saved), mode_t(0700));
    QVERIFY(log.contains(QStringLiteral("File already exists: remove it")));
    QVERIFY(log.contains(QStringLiteral("Successfully removed file!")));

    // Nothing was started, so nothing is left behind.
    page.reset();
    // Destroying the page removes its folder when nothing was started. installStartsAndQuits
    // checks the opposite case.
    QVERIFY(!QFileInfo::exists(info.path()));
}

void TestUpdatePage::installerAddressEndingInSlash()
{
    const QByteArray installer = withTrailer("#!/bin/sh\nexit 0\n", m_key);
    m_server->setAnswer(VersionPath, {200, "1.0.5.5"});
    // The template "liveupdate/%1/" becomes "/liveupdate/32/", so the server answers at this
    // target. mid(1) drops the leading slash before the version path is joined to the base
    // address.
    m_server->setAnswer("/liveupdate/32/", {200, installer});
    std::unique_ptr<UpdatePage> page = makePage();
    page->setUpdateSource(m_server->baseUrl() + QString::fromLatin1(VersionPath.mid(1)),
                          m_server->baseUrl() + QStringLiteral("liveupdate/%1/"), m_publicKey);
    checkNow(page.get());
    downloadNow(page.get());
    // An address whose last segment is empty saves under the fallback name "download".
    QCOMPARE(QFileInfo(page->savedFilePath()).fileName(), QStringLiteral("download"));
    QCOMPARE(contents(page->savedFilePath()), installer);
}

void TestUpdatePage::downloadFailures_data()
{
    QTest::addColumn<int>("status");
    // A value of -1 means the whole body is sent.
    QTest::addColumn<qint64>("sent"); // -1: the whole body
    QTest::addColumn<bool>("tempFolderUsable");

    QTest::newRow("404") << 404 << qint64(-1) << true;
    QTest::newRow("500") << 500 << qint64(-1) << true;
    QTest::newRow("connection closed early") << 200 << qint64(10) << true;
    QTest::newRow("temporary folder unusable") << 200 << qint64(-1) << false;
}

void TestUpdatePage::downloadFailures()
{
    QFETCH(int, status);
    QFETCH(qint64, sent);
    QFETCH(bool, tempFolderUsable);

    HttpTestServer::Answer answer{status, withTrailer(QByteArray(1000, '#'), m_key)};
    answer.sent = sent;
    // The connection is closed after the sent bytes. In the early row, only 10 of the more than
    // 1000 bytes arrive.
    answer.hangUp = true;
    m_server->setAnswer(VersionPath, {200, "1.0.5.5"});
    m_server->setAnswer(InstallerPath, answer);
    std::unique_ptr<UpdatePage> page = makePage();
    checkNow(page.get());
    // TMPDIR is changed after the check and before the download, because the folder is made when
    // the download runs.
    if (!tempFolderUsable) {
        // A file where the temporary folder should be: no folder can be made in it.
        const QString notAFolder = m_temp->filePath(QStringLiteral("file"));
        QFile file(notAFolder);
        QVERIFY(file.open(QIODevice::WriteOnly));
        qputenv("TMPDIR", QFile::encodeName(notAFolder));
    }

    LogCapture log;
    downloadNow(page.get());
    QVERIFY(!shown(page.get(), "installWidget"));
    QVERIFY(page->savedFilePath().isEmpty());
    QVERIFY(!page->findChild<QProgressDialog *>()->isVisible());
    if (tempFolderUsable) {
        QVERIFY(log.contains(QStringLiteral("There was an error: ")));
        // A failed download leaves no file under the temporary folder.
        QVERIFY(filesBelow(m_temp->path()).isEmpty());
    } else {
        QVERIFY(log.contains(QStringLiteral("Error saving the file to disk.")));
    }
    QVERIFY(!log.joined().contains(QLatin1String("successfully saved")));

    // Install now takes the road of a start that failed.
    log.clear();
    // With nothing saved, a direct call must log that the start failed.
    page->installNewVersion();
    QVERIFY(log.contains(QLatin1String(NotStarted)));
}

void TestUpdatePage::cancelSavesNothing()
{
    const QByteArray installer = withTrailer(QByteArray(100000, '#'), m_key);
    HttpTestServer::Answer stalled{200, installer};
    // A body that trickles in and never completes keeps the download running until it is
    // cancelled.
    stalled.sent = 100; // and as many again now and then, never the whole
    stalled.trickleMs = 50;
    m_server->setAnswer(VersionPath, {200, "1.0.5.5"});
    m_server->setAnswer(InstallerPath, stalled);
    std::unique_ptr<UpdatePage> page = makePage();
    checkNow(page.get());

    auto *button = child<QPushButton>(page.get(), "downloadPushButton");
    auto *progress = page->findChild<QProgressDialog *>();
    button->click();
    QTRY_VERIFY(progress->value() > 0); // the download is under way
    // The maximum is the full body size, 100000 bytes plus the trailer, while only part of it has
    // arrived.
    QCOMPARE(progress->maximum(), int(installer.size()));
    QVERIFY(!button->isEnabled());
    progress->findChild<QPushButton *>()->click(); // Cancel
    QTRY_VERIFY(button->isEnabled());
    QVERIFY(!shown(page.get(), "installWidget"));
    QVERIFY(page->savedFilePath().isEmpty());
    // The partial file is gone after the cancel.
    QVERIFY(filesBelow(m_temp->path()).isEmpty());
    QVERIFY(!progress->isVisible());

    // The cancel counts for that download only.
    m_server->setAnswer(InstallerPath, {200, installer});
    downloadNow(page.get());
    QVERIFY(shown(page.get(), "installWidget"));
    QCOMPARE(contents(page->savedFilePath()), installer);
}

void TestUpdatePage::saveFileName_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("name");

    QTest::newRow("installer") << UPDATE_DOWNLOAD_URL.arg(QStringLiteral("32"))
                               << "ORVVelmo_x86_32.exe";
    QTest::newRow("query left out") << "http://127.0.0.1/a/setup.exe?x=1"
                                    << "setup.exe";
    // Addresses that end in a folder, have no path or end in ".." (plain or encoded) fall back to
    // "download". In the encoded-slash row, only the text after the encoded slash is kept as the
    // name.
    QTest::newRow("folder") << "http://127.0.0.1/liveupdate/"
                            << "download";
    QTest::newRow("no path") << "http://127.0.0.1"
                             << "download";
    QTest::newRow("dot dot") << "http://127.0.0.1/a/.."
                             << "download";
    QTest::newRow("encoded dot dot") << "http://127.0.0.1/a/%2E%2E"
                                     << "download";
    QTest::newRow("encoded slash") << "http://127.0.0.1/a/..%2Fsetup.exe"
                                   << "setup.exe";
}

void TestUpdatePage::saveFileName()
{
    QFETCH(QString, address);
    QFETCH(QString, name);
    QCOMPARE(UpdatePage::saveFileName(QUrl(address)), name);
}

void TestUpdatePage::installRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("tampered") << "tampered";
    QTest::newRow("unsigned") << "unsigned";
    QTest::newRow("another publisher") << "another publisher";
}

void TestUpdatePage::installRefused()
{
    QFETCH(QString, kind);

    const QString marker = m_temp->filePath(QStringLiteral("marker"));
    const QByteArray script = markerScript(marker);
    QByteArray installer;
    if (kind == QLatin1String("tampered")) {
        installer = withTrailer(script, m_key);
        // The trailer stays as it was signed, while one byte of the content differs from what was
        // signed.
        installer[script.indexOf("exit")] = ' '; // still runs, but is not what was signed
    } else if (kind == QLatin1String("unsigned")) {
        installer = script;
    } else {
        // This installer is validly signed, but with a key whose public key the page was never
        // given.
        installer = withTrailer(script, m_otherKey);
    }
    serve("1.0.5.5", installer);
    std::unique_ptr<UpdatePage> page = makePage();
    checkNow(page.get());
    downloadNow(page.get());
    QVERIFY(shown(page.get(), "installWidget"));
    const QString saved = page->savedFilePath();

    LogCapture log;
    // A result of 7 means the dialog stayed open, so the application was not asked to quit.
    QCOMPARE(runClickingInstall(page.get()), 7);
    QVERIFY(log.contains(QStringLiteral("Start Installatin process")));
    QVERIFY(
        log.joined().contains(QLatin1String("UpdatePage::installNewVersion: installer refused")));
    QVERIFY(log.contains(QLatin1String(NotStarted)));
    QVERIFY(!log.contains(QLatin1String(Started)));
    // The missing marker shows that the script never ran.
    QVERIFY(!QFileInfo::exists(marker));
    // The record is released; the file stays where it was.
    QVERIFY(page->savedFilePath().isEmpty());
    QCOMPARE(contents(saved), installer);

    // A second attempt without a new download does not start anything either.
    log.clear();
    // After a refusal there is no installer on record, so a second click has nothing to start.
    QCOMPARE(runClickingInstall(page.get()), 7);
    QVERIFY(log.contains(QLatin1String(NotStarted)));
}

void TestUpdatePage::installWithoutDownload()
{
    std::unique_ptr<UpdatePage> page = makePage();
    LogCapture log;
    QCOMPARE(runClickingInstall(page.get()), 7);
    QVERIFY(log.contains(QStringLiteral("Start Installatin process")));
    QVERIFY(log.contains(
        QStringLiteral("UpdatePage::installNewVersion: no installer has been downloaded")));
    QVERIFY(log.contains(QLatin1String(NotStarted)));
    // Install needs no network, so no request reaches the server.
    QVERIFY(m_server->requests().isEmpty());
}

void TestUpdatePage::installStartsAndQuits()
{
    const QString marker = m_temp->filePath(QStringLiteral("marker"));
    const QByteArray installer = withTrailer(markerScript(marker), m_key);
    serve("1.0.5.5", installer);
    std::unique_ptr<UpdatePage> page = makePage();
    checkNow(page.get());
    downloadNow(page.get());
    const QString saved = page->savedFilePath();

    LogCapture log;
    // A result of 0 means the click asked the application to quit.
    QCOMPARE(runClickingInstall(page.get()), 0);
    QVERIFY(log.contains(QLatin1String(Started)));
    QVERIFY(!log.contains(QLatin1String(NotStarted)));
    // Started as it was checked, from where it was checked.
    QTRY_COMPARE(contents(marker), QFile::encodeName(saved));
    QCOMPARE(contents(saved), installer);

    // The update server was asked twice: the version file, then the installer.
    const QList<HttpTestServer::Request> &requests = m_server->requests();
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests.at(0).method, QByteArray("GET"));
    QCOMPARE(requests.at(0).target, VersionPath);
    QCOMPARE(requests.at(1).method, QByteArray("GET"));
    QCOMPARE(requests.at(1).target, InstallerPath);

    // The installer may still need its file after we are gone.
    page.reset();
    QVERIFY(QFileInfo::exists(saved));

    // The event loops work again for whatever comes next.
    QEventLoop loop;
    QTimer::singleShot(10, &loop, [&loop] { loop.exit(3); });
    // A result of 3 shows the loop ran until its own timer rather than being ended at once by the
    // earlier request to quit.
    QCOMPARE(loop.exec(), 3);
}

ORV_SETTINGS_TEST_MAIN(TestUpdatePage)
#include "tst_UpdatePage.moc"
