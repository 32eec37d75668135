/*
 * Declares the program-wide texts that are defined once in OrvConstants.cpp. Marking them extern
 * const keeps a single shared copy instead of one per file that includes the header.
 */
#pragma once

#include <QString>

// Program-wide texts shared by both applications: ids, names, settings keys, message
// names, reply words and web addresses. Built once during static initialisation.

extern const QString APPLICATION_MUTEX_NAME;
extern const QString NOTIFIER_MUTEX_NAME;
extern const QString ORGANIZATION_NAME;
extern const QString APPLICATION_NAME;
extern const QString APPLICATION_VERSION;
extern const QString DOMAIN_COM;

// The values are the two-letter codes set in the definitions.
extern const QString LANGUAGE_EN;
extern const QString LANGUAGE_DE;
extern const QString LANGUAGE_FR;

// Each key must keep its exact spelling, or values already saved under it will no longer be found.
extern const QString SETTING_LANGUAGE;
extern const QString SETTING_GEOMETRY;
extern const QString SETTING_DEVICES_HEADER;
extern const QString SETTING_LOGS_HEADER;
extern const QString SETTING_HASH;
extern const QString SETTING_HINT;
extern const QString SETTING_PRUNE_TYPE;
extern const QString SETTING_PRUNE_VALUE;
extern const QString SETTING_PRUNE_UNIT;
extern const QString SETTING_GROUP_NOTIFICATIONS;
extern const QString SETTING_ENABLED;
extern const QString SETTING_FROM;
extern const QString SETTING_TO;
extern const QString SETTING_CC;
extern const QString SETTING_BCC;
extern const QString SETTING_SUBJECT;
extern const QString SETTING_SMTP_AUTH_REQUIRED;
extern const QString SETTING_SMTP_SERVER;
extern const QString SETTING_SMTP_USERNAME;
extern const QString SETTING_SMTP_PASSWORD;
extern const QString SETTING_MODE_TRAY;

// Two of these texts still hold a %1 that must be filled with QString::arg before use: the
// download address and the manual file name.
extern const QString SUPPORT_EMAIL_ADDRESS;
extern const QString PRODUCT_WEB_SITE_URL;
extern const QString UPDATE_VERSION_FILE_URL;
extern const QString UPDATE_DOWNLOAD_URL;
extern const QString NETWORKED_EDITION_URL;
extern const QString SUPPORT_PAGE_URL;
extern const QString EULA_URL;
extern const QString USER_MANUAL_FILE_NAME;

// The message names are compared as exact text on the receiving side.
extern const QString MESSAGE_DEVICE_CHANGED;
extern const QString MESSAGE_NEED_REBOOT;
extern const QString MESSAGE_LANGUAGE_CHANGE;
extern const QString MESSAGE_ACTIVATE;
extern const QString MESSAGE_SHOW_NOTIFIER;

// Replies are matched against these words whole.
extern const QString REPLY_OK;
extern const QString REPLY_ERROR;
extern const QString REPLY_YES;

