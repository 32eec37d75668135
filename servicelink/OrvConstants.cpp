/*
 * Defines the shared texts declared in OrvConstants.h. Each one is a QStringLiteral, so its
 * characters are fixed at compile time and need no conversion at run time. The web addresses are
 * joined at compile time from build macros by adjacent-literal concatenation. These are
 * namespace-scope globals, and their construction order relative to globals in other files is
 * unspecified, so no other file's static initialiser may read them.
 */
#include "OrvConstants.h"

#include "OrvBuildSettings.h"

// The doubled backslash is a C++ escape, so the stored name holds a single backslash after Global.
const QString APPLICATION_MUTEX_NAME = QStringLiteral("Global\\Orvane Velmo Application Mutex");
const QString NOTIFIER_MUTEX_NAME = QStringLiteral("Global\\Orvane Velmo Notifier Mutex");
const QString ORGANIZATION_NAME = QStringLiteral("Tarnix");
const QString APPLICATION_NAME = QStringLiteral("Orvane Velmo");
const QString APPLICATION_VERSION = QStringLiteral("1.0.5.4");
const QString DOMAIN_COM = QStringLiteral("com");

// Two-letter ISO 639-1 language codes.
const QString LANGUAGE_EN = QStringLiteral("en");
const QString LANGUAGE_DE = QStringLiteral("de");
const QString LANGUAGE_FR = QStringLiteral("fr");

// Settings keys are case-sensitive and are kept exactly as spelled, because a stored value is
// found only under the same spelling.
const QString SETTING_LANGUAGE = QStringLiteral("language");
const QString SETTING_GEOMETRY = QStringLiteral("geometry");
const QString SETTING_DEVICES_HEADER = QStringLiteral("devices.header");
const QString SETTING_LOGS_HEADER = QStringLiteral("logs.header");
const QString SETTING_HASH = QStringLiteral("Hash");
const QString SETTING_HINT = QStringLiteral("Hint");
const QString SETTING_PRUNE_TYPE = QStringLiteral("prune_type");
const QString SETTING_PRUNE_VALUE = QStringLiteral("prune_value");
const QString SETTING_PRUNE_UNIT = QStringLiteral("prune_unit");
const QString SETTING_GROUP_NOTIFICATIONS = QStringLiteral("Notifications");
const QString SETTING_ENABLED = QStringLiteral("Enabled");
const QString SETTING_FROM = QStringLiteral("From");
const QString SETTING_TO = QStringLiteral("To");
const QString SETTING_CC = QStringLiteral("Cc");
const QString SETTING_BCC = QStringLiteral("Bcc");
const QString SETTING_SUBJECT = QStringLiteral("Subject");
const QString SETTING_SMTP_AUTH_REQUIRED = QStringLiteral("SmtpAuthRequired");
const QString SETTING_SMTP_SERVER = QStringLiteral("SmtpServer");
const QString SETTING_SMTP_USERNAME = QStringLiteral("SmtpUsername");
const QString SETTING_SMTP_PASSWORD = QStringLiteral("SmtpPassword");
const QString SETTING_MODE_TRAY = QStringLiteral("mode.tray");

// Hosts come from the build (see cmake/OrvSettings.cmake); paths and file names are fixed.
const QString SUPPORT_EMAIL_ADDRESS = QStringLiteral(ORV_SUPPORT_EMAIL_ADDRESS);
const QString PRODUCT_WEB_SITE_URL = QStringLiteral(ORV_PRODUCT_WEB_SITE_URL);
// The path is appended straight onto the macro, so ORV_UPDATE_SERVER_URL must be a string literal
// that ends in a slash.
const QString UPDATE_VERSION_FILE_URL =
    QStringLiteral(ORV_UPDATE_SERVER_URL "liveupdate/ORV-Velmo/Generic_TRX/ORVVelmo.ver");
// The %1 is left for QString::arg to fill in where the address is used.
const QString UPDATE_DOWNLOAD_URL =
    QStringLiteral(ORV_UPDATE_SERVER_URL "liveupdate/ORV-Velmo/Generic_TRX/ORVVelmo_x86_%1.exe");
const QString NETWORKED_EDITION_URL =
    QStringLiteral(ORV_PRODUCT_WEB_SITE_URL "lp/ORV_Velmo_to_ORV.html");
const QString SUPPORT_PAGE_URL = QStringLiteral(ORV_MAKER_WEB_SITE_URL "support.html");
const QString EULA_URL = QStringLiteral(ORV_MAKER_WEB_SITE_URL "eula/seat/en.html");
// As with the download address, %1 waits for arg() before this name can be used.
const QString USER_MANUAL_FILE_NAME = QStringLiteral("Orvane_Velmo_User_Manual_%1.pdf");

// Message words travel between the programs as plain text, so sender and receiver match only when
// the spelling is identical.
const QString MESSAGE_DEVICE_CHANGED = QStringLiteral("kvt_device_changed");
const QString MESSAGE_NEED_REBOOT = QStringLiteral("need-reboot");
const QString MESSAGE_LANGUAGE_CHANGE = QStringLiteral("language");
const QString MESSAGE_ACTIVATE = QStringLiteral("activate");
const QString MESSAGE_SHOW_NOTIFIER = QStringLiteral("kvt_show_notifier");

// Reply words are compared as whole texts, so case and spelling must stay as written.
const QString REPLY_OK = QStringLiteral("OK");
const QString REPLY_ERROR = QStringLiteral("ERROR");
const QString REPLY_YES = QStringLiteral("YES");
