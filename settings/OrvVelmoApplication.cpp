/*
 * Sets up the settings program. The constructor installs application-wide event filters and
 * English translators. init then loads the stored language and the style sheet, and quits early
 * for a second instance or an upgrade run. It asks for the password when one is set or cannot be
 * read, then shows either the first-run tips or the main dialog. Languages are found as
 * translation files under the resource path and matched by the name each file gives for "English".
 */
#include "OrvVelmoApplication.h"

#include "FormFonts.h"
#include "LoginDialog.h"
#include "OrvConstants.h"
#include "OrvVelmoDialog.h"
#include "PasswordStore.h"
#include "ScreenFit.h"
#include "ServiceClient.h"
#include "ServiceSettings.h"
#include "StyleSheetResource.h"
#include "TextFit.h"
#include "TipsDialog.h"
#include "Translators.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QTranslator>

OrvVelmoApplication *gApplication = nullptr;

const char *const OrvVelmoApplication::FontRules = "QWidget {font: 13pt;}QGroupBox {font: 13pt;}";

OrvVelmoApplication::OrvVelmoApplication(const QString &id, int &argc, char **argv)
    : SingleApplication(id, argc, argv), m_languagesPath(QStringLiteral(":/resources/languages")),
      m_translationPrefix(QStringLiteral("orvvelmo"))
{
    // Our point sizes at the scale of our forms, wherever a style sheet or a form gives them.
    installEventFilter(new FormFonts::PointsAsPixels(this));
    // No window larger than its screen or off it.
    installEventFilter(new ScreenFit::WindowsOnScreen(this));
    // A wheel over a right scrolls its page; it never changes the right.
    installEventFilter(new ScreenFit::WheelScrollsPages(this));
    // The style sheets' button widths must never cut a button's text, nor a combo box its
    // items'.
    installEventFilter(new TextFit::ControlWidths(this));
    setLanguage(LANGUAGE_EN);
}

OrvVelmoApplication::~OrvVelmoApplication()
{
    // The main dialog is created without a parent, so the application deletes it.
    delete m_mainDialog;
}

void OrvVelmoApplication::setLanguage(const QString &code)
{
    qDebug() << "ORV Velmo Setting language to:   " << code;
    // Reinstalling is skipped when the code is unchanged; the debug line still prints.
    if (code == m_language)
        return;
    loadTranslators(code, m_translationPrefix);
    m_language = code;
}

void OrvVelmoApplication::applyStyleSheet()
{
    // FontRules come after the sheet so their font sizes take precedence, and the whole text then
    // goes through pointsAsPixels.
    setStyleSheet(FormFonts::pointsAsPixels(
        StyleSheetResource::read(QStringLiteral(":/resources/qss/ApplicationStyleSheet.qss")) +
        QLatin1String(FontRules)));
}

QStringList OrvVelmoApplication::availableLanguages() const
{
    const QDir dir(m_languagesPath);
    qDebug() << "dirPath: " << dir.absolutePath();

    // English has no translation file, so it is added first by hand.
    QStringList codes(LANGUAGE_EN);
    const QStringList files =
        dir.entryList(QStringList(m_translationPrefix + QStringLiteral("_*.qm")),
                      QDir::Files | QDir::Readable, QDir::Name);
    for (const QString &file : files) {
        const QString baseName = QFileInfo(file).baseName();
        // For example, "orvvelmo_de.qm" gives base name "orvvelmo_de" and code "de".
        const QString code = baseName.split(QLatin1Char('_'), Qt::KeepEmptyParts).last();
        qDebug() << "Language: " << code;
        codes << code;
    }
    return codes;
}

QString OrvVelmoApplication::languageCodeForName(const QString &name) const
{
    const QStringList codes = availableLanguages();
    for (const QString &code : codes) {
        QTranslator translator;
        (void)translator.load(m_translationPrefix + QLatin1Char('_') + code, m_languagesPath);
        // A language matches when its file's own name for itself equals the given name.
        if (translator.translate("ComputerSettingsPage", "English") == name)
            return code;
    }
    return LANGUAGE_EN;
}

OrvVelmoApplication::CommandLine
OrvVelmoApplication::parseCommandLine(const QList<QByteArray> &arguments)
{
    CommandLine result;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QByteArray &argument = arguments.at(i);
        qDebug() << QString::fromLocal8Bit(argument);
        // Arguments are scanned in any order, argv[0] included; "-isUpgrade abc" sets nothing
        // because its token is only 3 bytes long.
        if (argument == "-firstTime") {
            result.firstTime = true;
        } else if (argument == "-isUpgrade" && i + 1 < arguments.size() &&
                   arguments.at(i + 1).size() > 10) {
            // Only an installer's upgrade run passes a long token after the switch.
            result.upgrade = true;
        }
    }
    return result;
}

void OrvVelmoApplication::loadStoredLanguage()
{
    bool read = false;
    setLanguage(ServiceSettings().value(SETTING_LANGUAGE, LANGUAGE_EN, &read).toString());
    // An unread language is shown as English but marked as not settled.
    setLanguageSettled(read);
    if (!read)
        qDebug() << "language could not be read; showing " << language()
                 << " until it is, and keeping the stored one";
}

bool OrvVelmoApplication::init(int argc, char **argv)
{
    loadStoredLanguage();

    applyStyleSheet();

    if (isRunning()) {
        qDebug() << "Application already running: EXITING";
        // The running window never answers, so this always ends in a no-response line.
        ServiceClient(L"settings-console").sendRequest(MESSAGE_ACTIVATE);
        return false;
    }

    QList<QByteArray> arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QByteArray(argv[i]);
    const CommandLine commandLine = parseCommandLine(arguments);

    // An upgrade run exits before any password prompt or window.
    if (commandLine.upgrade) {
        qDebug() << "Is upgrade: return!";
        return false;
    }

    bool hashRead = false;
    const bool protectedByPassword = !PasswordStore::instance().storedHash(&hashRead).isEmpty();
    if (!hashRead)
        // Unread, no digest does not mean no password: the window stays locked.
        qDebug() << "Application password could not be read: asking for it";
    else if (protectedByPassword)
        qDebug() << "Application password set: asking for it";
    if (protectedByPassword || !hashRead) {
        LoginDialog login(nullptr);
        // Cancelling the login ends init before any window opens.
        if (login.exec() == QDialog::Rejected)
            return false;
    }

    if (commandLine.firstTime) {
        TipsDialog tips(nullptr);
        tips.runFirstTimeSequence();
        // For this run the first-run sequence takes the place of the main dialog.
        return false;
    }

    m_mainDialog = new OrvVelmoDialog(nullptr);
    // True only when the main dialog closes with a non-zero result, such as Accepted.
    return m_mainDialog->exec() != 0;
}
