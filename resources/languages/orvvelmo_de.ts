<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>AboutPage</name>
    <message>
        <source>About</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Formular</translation>
    </message>
    <message>
        <source>Product Information</source>
        <translation>Produktinformationen</translation>
    </message>
    <message>
        <source>&lt;b&gt;Orvane Velmo &lt;h6&gt;version %1&lt;/h6&gt;&lt;/b&gt;</source>
        <translation>&lt;b&gt;Orvane Velmo &lt;h6&gt;Version %1&lt;/h6&gt;&lt;/b&gt;</translation>
    </message>
    <message>
        <source>Copyright © Tarnix. All rights reserved.</source>
        <translation>Copyright © Tarnix. Alle Rechte vorbehalten.</translation>
    </message>
    <message>
        <source>End User License Agreement</source>
        <translation>Endbenutzer-Lizenzvertrag</translation>
    </message>
</context>
<context>
    <name>ComputerSettingsPage</name>
    <message>
        <source>English</source>
        <translation>Deutsch</translation>
    </message>
    <message>
        <source>General Settings</source>
        <translation>Allgemeine Einstellungen</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Formular</translation>
    </message>
    <message>
        <source>File Tracing</source>
        <translation>Dateiverfolgung</translation>
    </message>
    <message>
        <source>All files transferred to/from devices are monitored</source>
        <translation>Alle Dateien, die auf Geräte oder von Geräten übertragen werden, werden überwacht</translation>
    </message>
    <message>
        <source>Status:</source>
        <translation>Status:</translation>
    </message>
    <message>
        <source>Security - Application Password Protection</source>
        <translation>Sicherheit - Kennwortschutz der Anwendung</translation>
    </message>
    <message>
        <source>&amp;Old password:</source>
        <translation>&amp;Altes Kennwort:</translation>
    </message>
    <message>
        <source>&amp;New password:</source>
        <translation>&amp;Neues Kennwort:</translation>
    </message>
    <message>
        <source>&amp;Confirm new password:</source>
        <translation>Neues Kennwort &amp;bestätigen:</translation>
    </message>
    <message>
        <source>Password &amp;hint:</source>
        <translation>Kennwort&amp;hinweis:</translation>
    </message>
    <message>
        <source>Reset password</source>
        <translation>Kennwort zurücksetzen</translation>
    </message>
    <message>
        <source>Set password</source>
        <translation>Kennwort festlegen</translation>
    </message>
    <message>
        <source>Application Language</source>
        <translation>Sprache der Anwendung</translation>
    </message>
    <message>
        <source>Set current &amp;language:</source>
        <translation>Aktuelle &amp;Sprache:</translation>
    </message>
    <message>
        <source>User Notification</source>
        <translation>Benachrichtigung des Benutzers</translation>
    </message>
    <message>
        <source>The user will see a notification when an unauthorized device is connected. (Default - Activated)</source>
        <translation>Der Benutzer sieht eine Benachrichtigung, wenn ein nicht autorisiertes Gerät angeschlossen wird. (Standard - Aktiviert)</translation>
    </message>
    <message>
        <source>Current status:</source>
        <translation>Aktueller Status:</translation>
    </message>
    <message>
        <source>Enabled</source>
        <translation>Aktiviert</translation>
    </message>
    <message>
        <source>Disable</source>
        <translation>Deaktivieren</translation>
    </message>
    <message>
        <source>Disabled</source>
        <translation>Deaktiviert</translation>
    </message>
    <message>
        <source>Enable</source>
        <translation>Aktivieren</translation>
    </message>
    <message>
        <source>File Tracing has been successfully disabled.</source>
        <translation>Die Dateiverfolgung wurde erfolgreich deaktiviert.</translation>
    </message>
    <message>
        <source>File Tracing has been successfully enabled.</source>
        <translation>Die Dateiverfolgung wurde erfolgreich aktiviert.</translation>
    </message>
    <message>
        <source>Not yet protected by a password.</source>
        <translation>Noch nicht durch ein Kennwort geschützt.</translation>
    </message>
    <message>
        <source>&lt;a href =&quot;sss&quot;&gt;Set Password&lt;/a&gt;</source>
        <translation>&lt;a href =&quot;sss&quot;&gt;Kennwort festlegen&lt;/a&gt;</translation>
    </message>
    <message>
        <source>Password protection set.</source>
        <translation>Kennwortschutz eingerichtet.</translation>
    </message>
    <message>
        <source>&lt;a href =&quot;sss&quot;&gt;Change password&lt;/a&gt;</source>
        <translation>&lt;a href =&quot;sss&quot;&gt;Kennwort ändern&lt;/a&gt;</translation>
    </message>
    <message>
        <source>Error: the password could not be read. Please try again.</source>
        <translation>Fehler: Das Kennwort konnte nicht gelesen werden. Bitte versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>Error: Incorrect password</source>
        <translation>Fehler: Falsches Kennwort</translation>
    </message>
    <message>
        <source>Error, passwords don&apos;t match.</source>
        <translation>Fehler, die Kennwörter stimmen nicht überein.</translation>
    </message>
    <message>
        <source>Started</source>
        <translation>Gestartet</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Stopped</source>
        <translation>Beendet</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Starten</translation>
    </message>
</context>
<context>
    <name>ContactSupportForm</name>
    <message>
        <source>Form</source>
        <translation>Formular</translation>
    </message>
    <message>
        <source>Sender &amp;e-mail:</source>
        <translation>&amp;Absender-E-Mail:</translation>
    </message>
    <message>
        <source>&amp;Subject:</source>
        <translation>&amp;Betreff:</translation>
    </message>
    <message>
        <source>&amp;Content</source>
        <translation>&amp;Inhalt</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>Senden</translation>
    </message>
    <message>
        <source>E-mail sent successfully! Our Support Department will contact you in the shortest time possible.</source>
        <translation>E-Mail erfolgreich gesendet! Unser Support-Team wird sich so schnell wie möglich bei Ihnen melden.</translation>
    </message>
    <message>
        <source>Contact Support</source>
        <translation>Support kontaktieren</translation>
    </message>
    <message>
        <source>ORV Velmo Support</source>
        <translation>ORV Velmo Support</translation>
    </message>
    <message>
        <source>There was an error while trying to send the e-mail. Please check your e-mail settings.</source>
        <translation>Beim Senden der E-Mail ist ein Fehler aufgetreten. Bitte überprüfen Sie Ihre E-Mail-Einstellungen.</translation>
    </message>
</context>
<context>
    <name>DeviceClassesPage</name>
    <message>
        <source>Edit Device Type Rights</source>
        <translation>Rechte der Gerätetypen bearbeiten</translation>
    </message>
    <message>
        <source>Example: when you select Deny Access for Local Printers, your printers will be blocked!</source>
        <translation>Beispiel: Wenn Sie für Lokale Drucker „Zugriff verweigern“ wählen, werden Ihre Drucker gesperrt!</translation>
    </message>
    <message>
        <source>Plumwick Secure</source>
        <translation>Plumwick Secure</translation>
    </message>
    <message>
        <source>Deny Access</source>
        <translation>Zugriff verweigern</translation>
    </message>
    <message>
        <source>Allow Access</source>
        <translation>Zugriff erlauben</translation>
    </message>
    <message>
        <source>Read Only Access</source>
        <translation>Nur Lesezugriff</translation>
    </message>
    <message>
        <source>USB Storage Device</source>
        <translation>USB-Speichergerät</translation>
    </message>
    <message>
        <source>Internal CD or DVD RW</source>
        <translation>Internes CD- oder DVD-Laufwerk</translation>
    </message>
    <message>
        <source>Internal Card Reader</source>
        <translation>Interner Kartenleser</translation>
    </message>
    <message>
        <source>Internal Floppy Drive</source>
        <translation>Internes Diskettenlaufwerk</translation>
    </message>
    <message>
        <source>Local Printers</source>
        <translation>Lokale Drucker</translation>
    </message>
    <message>
        <source>Windows Portable Device</source>
        <translation>Windows-Mobilgerät</translation>
    </message>
    <message>
        <source>Digital Camera</source>
        <translation>Digitalkamera</translation>
    </message>
    <message>
        <source>BlackBerry</source>
        <translation>BlackBerry</translation>
    </message>
    <message>
        <source>Mobile Phones (Sony Ericsson, etc.)</source>
        <translation>Mobiltelefone (Sony Ericsson usw.)</translation>
    </message>
    <message>
        <source>SmartPhone (USB Sync)</source>
        <translation>Smartphone (USB-Sync)</translation>
    </message>
    <message>
        <source>SmartPhone (Windows CE)</source>
        <translation>Smartphone (Windows CE)</translation>
    </message>
    <message>
        <source>SmartPhone (Symbian)</source>
        <translation>Smartphone (Symbian)</translation>
    </message>
    <message>
        <source>Webcam</source>
        <translation>Webcam</translation>
    </message>
    <message>
        <source>WiFi</source>
        <translation>WLAN</translation>
    </message>
    <message>
        <source>Bluetooth</source>
        <translation>Bluetooth</translation>
    </message>
    <message>
        <source>FireWire Bus</source>
        <translation>FireWire-Bus</translation>
    </message>
    <message>
        <source>Serial ATA Controller</source>
        <translation>Serial-ATA-Controller</translation>
    </message>
    <message>
        <source>PCMCIA Device</source>
        <translation>PCMCIA-Gerät</translation>
    </message>
    <message>
        <source>Card Reader Device (MTD)</source>
        <translation>Kartenleser (MTD)</translation>
    </message>
    <message>
        <source>Card Reader Device (SCSI)</source>
        <translation>Kartenleser (SCSI)</translation>
    </message>
    <message>
        <source>ZIP Drive</source>
        <translation>ZIP-Laufwerk</translation>
    </message>
    <message>
        <source>Allow All</source>
        <translation>Alle erlauben</translation>
    </message>
    <message>
        <source>Block All</source>
        <translation>Alle sperren</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
</context>
<context>
    <name>DevicesLogCache</name>
    <message>
        <source>Connected</source>
        <translation>Verbunden</translation>
    </message>
    <message>
        <source>Enabled</source>
        <translation>Aktiviert</translation>
    </message>
    <message>
        <source>Disabled</source>
        <translation>Deaktiviert</translation>
    </message>
    <message>
        <source>File read</source>
        <translation>Datei gelesen</translation>
    </message>
    <message>
        <source>File write</source>
        <translation>Datei geschrieben</translation>
    </message>
    <message>
        <source>File read-write</source>
        <translation>Datei gelesen und geschrieben</translation>
    </message>
    <message>
        <source>File rename</source>
        <translation>Datei umbenannt</translation>
    </message>
    <message>
        <source>File delete</source>
        <translation>Datei gelöscht</translation>
    </message>
    <message>
        <source>Kaldor Device</source>
        <translation>Kaldor-Gerät</translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation>Getrennt</translation>
    </message>
</context>
<context>
    <name>DevicesPage</name>
    <message>
        <source>Edit Device Rights</source>
        <translation>Geräterechte bearbeiten</translation>
    </message>
    <message>
        <source>User Description</source>
        <translation>Benutzerbeschreibung</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>Beschreibung</translation>
    </message>
    <message>
        <source>Device Type</source>
        <translation>Gerätetyp</translation>
    </message>
    <message>
        <source>Last Connected</source>
        <translation>Zuletzt verbunden</translation>
    </message>
    <message>
        <source>VID</source>
        <translation>VID</translation>
    </message>
    <message>
        <source>PID</source>
        <translation>PID</translation>
    </message>
    <message>
        <source>Serial Number</source>
        <translation>Seriennummer</translation>
    </message>
    <message>
        <source>Capacity</source>
        <translation>Kapazität</translation>
    </message>
    <message>
        <source>Allow All</source>
        <translation>Alle zulassen</translation>
    </message>
    <message>
        <source>Block All</source>
        <translation>Alle sperren</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Aktualisieren</translation>
    </message>
    <message>
        <source>To change the Rights for a device, just click on the colored bubble icon (red, yellow, green or gray).</source>
        <translation>Um die Rechte eines Geräts zu ändern, klicken Sie einfach auf das farbige Blasensymbol (rot, gelb, grün oder grau).</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Unbekannt</translation>
    </message>
    <message>
        <source>USB Storage Device</source>
        <translation>USB-Speichergerät</translation>
    </message>
    <message>
        <source>Digital Camera</source>
        <translation>Digitalkamera</translation>
    </message>
    <message>
        <source>Smartphone (USB Sync)</source>
        <translation>Smartphone (USB-Sync)</translation>
    </message>
    <message>
        <source>Smartphone (Windows CE)</source>
        <translation>Smartphone (Windows CE)</translation>
    </message>
    <message>
        <source>Smartphone (Nokia N73)</source>
        <translation>Smartphone (Nokia N73)</translation>
    </message>
    <message>
        <source>Internal Card Reader</source>
        <translation>Interner Kartenleser</translation>
    </message>
    <message>
        <source>PCMCIA Device</source>
        <translation>PCMCIA-Gerät</translation>
    </message>
    <message>
        <source>Firewire Bus</source>
        <translation>FireWire-Bus</translation>
    </message>
    <message>
        <source>ZIP Drive</source>
        <translation>ZIP-Laufwerk</translation>
    </message>
    <message>
        <source>Internal CD or DVD RW</source>
        <translation>Interner CD- oder DVD-Brenner</translation>
    </message>
    <message>
        <source>Internal Floppy Drive</source>
        <translation>Internes Diskettenlaufwerk</translation>
    </message>
    <message>
        <source>Memory Technology Driver Card Reader Device</source>
        <translation>Kartenleser (Memory Technology Driver)</translation>
    </message>
    <message>
        <source>SCSI Adapter Card Reader Device</source>
        <translation>Kartenleser am SCSI-Adapter</translation>
    </message>
    <message>
        <source>Windows Portable Device</source>
        <translation>Tragbares Windows-Gerät</translation>
    </message>
    <message>
        <source>Mobile Phone (Sony Ericsson, etc.)</source>
        <translation>Mobiltelefon (Sony Ericsson usw.)</translation>
    </message>
    <message>
        <source>Local Printer</source>
        <translation>Lokaler Drucker</translation>
    </message>
    <message>
        <source>Bluetooth</source>
        <translation>Bluetooth</translation>
    </message>
    <message>
        <source>WiFi</source>
        <translation>WLAN</translation>
    </message>
    <message>
        <source>BlackBerry</source>
        <translation>BlackBerry</translation>
    </message>
    <message>
        <source>Webcam</source>
        <translation>Webcam</translation>
    </message>
    <message>
        <source>Serial Port</source>
        <translation>Serielle Schnittstelle</translation>
    </message>
    <message>
        <source>Serial ATA Controller</source>
        <translation>Serial-ATA-Controller</translation>
    </message>
    <message>
        <source>Thunderbolt</source>
        <translation>Thunderbolt</translation>
    </message>
    <message>
        <source>Unknown Device</source>
        <translation>Unbekanntes Gerät</translation>
    </message>
    <message>
        <source>The device is not authorized</source>
        <translation>Das Gerät ist nicht zugelassen</translation>
    </message>
    <message>
        <source>The device is authorized</source>
        <translation>Das Gerät ist zugelassen</translation>
    </message>
    <message>
        <source>The device has read only access</source>
        <translation>Das Gerät hat nur Lesezugriff</translation>
    </message>
    <message>
        <source>The device is not connected</source>
        <translation>Das Gerät ist nicht angeschlossen</translation>
    </message>
    <message>
        <source>N\A</source>
        <translation>k. A.</translation>
    </message>
    <message>
        <source>Explore Device</source>
        <translation>Gerät durchsuchen</translation>
    </message>
    <message>
        <source>Edit User Description</source>
        <translation>Benutzerbeschreibung bearbeiten</translation>
    </message>
    <message>
        <source>Select Right</source>
        <translation>Recht auswählen</translation>
    </message>
    <message>
        <source>Delete Device</source>
        <translation>Gerät löschen</translation>
    </message>
</context>
<context>
    <name>HelpPage</name>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Formular</translation>
    </message>
    <message>
        <source>Get Help</source>
        <translation>Hilfe erhalten</translation>
    </message>
    <message>
        <source>Open the User Manual:</source>
        <translation>Benutzerhandbuch öffnen:</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>Online Help</source>
        <translation>Online-Hilfe</translation>
    </message>
    <message>
        <source>Contact Support</source>
        <translation>Support kontaktieren</translation>
    </message>
    <message>
        <source>Sender &amp;e-mail:</source>
        <translation>&amp;Absender-E-Mail:</translation>
    </message>
    <message>
        <source>&amp;Subject:</source>
        <translation>&amp;Betreff:</translation>
    </message>
    <message>
        <source>&amp;Content:</source>
        <translation>&amp;Inhalt:</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>Senden</translation>
    </message>
    <message>
        <source>E-mail sent successfully! Our Support Department will contact you in the shortest time possible.</source>
        <translation>E-Mail erfolgreich gesendet! Unser Support-Team wird sich so schnell wie möglich bei Ihnen melden.</translation>
    </message>
    <message>
        <source>ORV Velmo Support</source>
        <translation>ORV Velmo Support</translation>
    </message>
    <message>
        <source>There was an error while trying to send the e-mail. Please check your e-mail settings.</source>
        <translation>Beim Senden der E-Mail ist ein Fehler aufgetreten. Bitte überprüfen Sie Ihre E-Mail-Einstellungen.</translation>
    </message>
    <message>
        <source>FAQ</source>
        <translation>FAQ</translation>
    </message>
</context>
<context>
    <name>LanguageChooserDialog</name>
    <message>
        <source>Choose your language</source>
        <translation>Wählen Sie Ihre Sprache</translation>
    </message>
    <message>
        <source>Set current &amp;language:</source>
        <translation>Aktuelle &amp;Sprache:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>LoginDialog</name>
    <message>
        <source>Login</source>
        <translation>Anmeldung</translation>
    </message>
    <message>
        <source>This application is password protected.</source>
        <translation>Diese Anwendung ist kennwortgeschützt.</translation>
    </message>
    <message>
        <source>Enter password:</source>
        <translation>Kennwort eingeben:</translation>
    </message>
    <message>
        <source>&lt;a href =&quot;s&quot;&gt;Password hint&lt;/a&gt;</source>
        <translation>&lt;a href =&quot;s&quot;&gt;Kennworthinweis&lt;/a&gt;</translation>
    </message>
    <message>
        <source>Error: Incorrect password</source>
        <translation>Fehler: Falsches Kennwort</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>No hint defined!</source>
        <translation>Kein Hinweis festgelegt!</translation>
    </message>
</context>
<context>
    <name>LogsReportPage</name>
    <message>
        <source>Raw Logging</source>
        <translation>Protokoll</translation>
    </message>
    <message>
        <source>Log Settings </source>
        <translation>Protokolleinstellungen </translation>
    </message>
    <message>
        <source>Limit logs database size:</source>
        <translation>Größe der Protokolldatenbank begrenzen:</translation>
    </message>
    <message>
        <source>Disabled</source>
        <translation>Deaktiviert</translation>
    </message>
    <message>
        <source>By Size</source>
        <translation>Nach Größe</translation>
    </message>
    <message>
        <source>By Days</source>
        <translation>Nach Tagen</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Time Range</source>
        <translation>Zeitraum</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Alle</translation>
    </message>
    <message>
        <source>Last 24h</source>
        <translation>Letzte 24 Std.</translation>
    </message>
    <message>
        <source>Last 3 days</source>
        <translation>Letzte 3 Tage</translation>
    </message>
    <message>
        <source>Last week</source>
        <translation>Letzte Woche</translation>
    </message>
    <message>
        <source>Last month</source>
        <translation>Letzter Monat</translation>
    </message>
    <message>
        <source>Export Logs</source>
        <translation>Protokoll exportieren</translation>
    </message>
    <message>
        <source>Clear Logs</source>
        <translation>Protokoll leeren</translation>
    </message>
    <message>
        <source>Timestamp</source>
        <translation>Zeitpunkt</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>Beschreibung</translation>
    </message>
    <message>
        <source>User Description</source>
        <translation>Benutzerbeschreibung</translation>
    </message>
    <message>
        <source>Manufacturer (VID)</source>
        <translation>Hersteller (VID)</translation>
    </message>
    <message>
        <source>PID</source>
        <translation>PID</translation>
    </message>
    <message>
        <source>Serial Number</source>
        <translation>Seriennummer</translation>
    </message>
    <message>
        <source>Users Logged</source>
        <translation>Angemeldete Benutzer</translation>
    </message>
    <message>
        <source>Action</source>
        <translation>Aktion</translation>
    </message>
    <message>
        <source>File Name</source>
        <translation>Dateiname</translation>
    </message>
    <message>
        <source>File Type</source>
        <translation>Dateityp</translation>
    </message>
    <message>
        <source>Kilobytes</source>
        <translation>Kilobyte</translation>
    </message>
    <message>
        <source>Megabytes</source>
        <translation>Megabyte</translation>
    </message>
    <message>
        <source>Gigabytes</source>
        <translation>Gigabyte</translation>
    </message>
    <message>
        <source>Days</source>
        <translation>Tage</translation>
    </message>
    <message>
        <source>Weeks</source>
        <translation>Wochen</translation>
    </message>
    <message>
        <source>Months</source>
        <translation>Monate</translation>
    </message>
    <message>
        <source>Comma Separated Values (*.csv)</source>
        <translation>Kommagetrennte Werte (*.csv)</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>Your logs have been successfully exported.</source>
        <translation>Ihr Protokoll wurde erfolgreich exportiert.</translation>
    </message>
    <message>
        <source>Your logs could not be exported.</source>
        <translation>Ihr Protokoll konnte nicht exportiert werden.</translation>
    </message>
    <message>
        <source>The file could not be written: %1</source>
        <translation>Die Datei konnte nicht geschrieben werden: %1</translation>
    </message>
    <message>
        <source>The service did not answer.</source>
        <translation>Der Dienst hat nicht geantwortet.</translation>
    </message>
    <message>
        <source>Too many exports are running at once. Try again when one of them has finished.</source>
        <translation>Es laufen zu viele Exporte gleichzeitig. Versuchen Sie es erneut, sobald einer davon beendet ist.</translation>
    </message>
    <message>
        <source>The log was cleared during the export.</source>
        <translation>Das Protokoll wurde während des Exports geleert.</translation>
    </message>
    <message>
        <source>The service no longer holds this export: it was restarted, or the export was left unread for too long.</source>
        <translation>Der Dienst hält diesen Export nicht mehr bereit: Er wurde neu gestartet, oder der Export blieb zu lange ungelesen.</translation>
    </message>
    <message>
        <source>The service could not read the log: %1</source>
        <translation>Der Dienst konnte das Protokoll nicht lesen: %1</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Please wait while your logs are being exported.</source>
        <translation>Bitte warten Sie, während Ihr Protokoll exportiert wird.</translation>
    </message>
    <message>
        <source>Confirm clear log</source>
        <translation>Leeren des Protokolls bestätigen</translation>
    </message>
    <message>
        <source>Are you sure you want to clear the log?</source>
        <translation>Möchten Sie das Protokoll wirklich leeren?</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Ja</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Nein</translation>
    </message>
    <message>
        <source>The Log File was successfully cleared.</source>
        <translation>Das Protokoll wurde erfolgreich geleert.</translation>
    </message>
</context>
<context>
    <name>LogsReportTableModel</name>
    <message>
        <source>Confirm clear log</source>
        <translation>Leeren des Protokolls bestätigen</translation>
    </message>
    <message>
        <source>Are you sure you want to clear the log?</source>
        <translation>Möchten Sie das Protokoll wirklich leeren?</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>The Log File was successfully cleared.</source>
        <translation>Das Protokoll wurde erfolgreich geleert.</translation>
    </message>
</context>
<context>
    <name>MinimizeInformationMessageBox</name>
    <message>
        <source>Orvane Velmo will be minimized to the system tray!</source>
        <translation>Orvane Velmo wird in den Infobereich minimiert!</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>OrvFarlanePage</name>
    <message>
        <source>Orvane Farlane</source>
        <translation>Orvane Farlane</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Formular</translation>
    </message>
    <message>
        <source>To protect all computers in your network from one central place use &lt;a href=&quot;%1&quot;&gt;Orvane&lt;/a&gt;. It offers protection for Windows and Mac computers and lets you manage them through a web-based interface. Orvane offers you also additional security and monitoring features that are required in a larger network.&lt;p&gt;Try Orvane today &lt;a href=&quot;%2&quot;&gt;here.&lt;/a&gt;&lt;/p&gt;</source>
        <translation>Um alle Computer in Ihrem Netzwerk von einer zentralen Stelle aus zu schützen, verwenden Sie &lt;a href=&quot;%1&quot;&gt;Orvane&lt;/a&gt;. Es schützt Windows- und Mac-Computer und lässt Sie diese über eine webbasierte Oberfläche verwalten. Orvane bietet Ihnen außerdem zusätzliche Sicherheits- und Überwachungsfunktionen, die in einem größeren Netzwerk erforderlich sind.&lt;p&gt;Testen Sie Orvane noch heute &lt;a href=&quot;%2&quot;&gt;hier.&lt;/a&gt;&lt;/p&gt;</translation>
    </message>
</context>
<context>
    <name>OrvVelmoDialog</name>
    <message>
        <source>Orvane Velmo</source>
        <translation>Orvane Velmo</translation>
    </message>
    <message>
        <source>Protection Status</source>
        <translation>Schutzstatus</translation>
    </message>
    <message>
        <source>Threats prevented</source>
        <translation>Abgewehrte Bedrohungen</translation>
    </message>
    <message>
        <source>Ports blocked</source>
        <translation>Gesperrte Anschlüsse</translation>
    </message>
    <message>
        <source>Devices blocked</source>
        <translation>Gesperrte Geräte</translation>
    </message>
    <message>
        <source>Devices allowed</source>
        <translation>Zugelassene Geräte</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Devices</source>
        <translation>Geräte</translation>
    </message>
    <message>
        <source>Device Types</source>
        <translation>Gerätetypen</translation>
    </message>
    <message>
        <source>General Settings</source>
        <translation>Allgemeine Einstellungen</translation>
    </message>
    <message>
        <source>Logs Report</source>
        <translation>Protokollbericht</translation>
    </message>
    <message>
        <source>Alerts Settings</source>
        <translation>Benachrichtigungen</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>About ORV Velmo</source>
        <translation>Über ORV Velmo</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Aktualisierung</translation>
    </message>
    <message>
        <source>Farlane</source>
        <translation>Farlane</translation>
    </message>
    <message>
        <source>Rights</source>
        <translation>Rechte</translation>
    </message>
    <message>
        <source>Reports and Analysis</source>
        <translation>Berichte und Analyse</translation>
    </message>
    <message>
        <source>E-mail Alerts</source>
        <translation>E-Mail-Benachrichtigungen</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Support</source>
        <translation>Support</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>Device Control Enabled</source>
        <translation>Gerätekontrolle aktiv</translation>
    </message>
    <message>
        <source>Please wait while applying new rights on your devices.</source>
        <translation>Bitte warten Sie, während die neuen Rechte auf Ihre Geräte angewendet werden.</translation>
    </message>
</context>
<context>
    <name>RightsWizardDialog</name>
    <message>
        <source>Select Right</source>
        <translation>Recht auswählen</translation>
    </message>
    <message>
        <source>Select right for device %1.</source>
        <translation>Wählen Sie das Recht für das Gerät %1.</translation>
    </message>
    <message>
        <source>Deny Access</source>
        <translation>Zugriff verweigern</translation>
    </message>
    <message>
        <source>Allow Access</source>
        <translation>Zugriff erlauben</translation>
    </message>
    <message>
        <source>Read Only Access</source>
        <translation>Nur Lesezugriff</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
</context>
<context>
    <name>SystemAlertsPage</name>
    <message>
        <source>E-mail Alerts</source>
        <translation>E-Mail-Benachrichtigungen</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Formular</translation>
    </message>
    <message>
        <source>Enable e-mail notifications for device activity on your protected PC.</source>
        <translation>E-Mail-Benachrichtigungen über Geräteaktivität auf Ihrem geschützten PC aktivieren.</translation>
    </message>
    <message>
        <source>You can receive a notification via e-mail if an unauthorized mass storage device was connected to your PC.</source>
        <translation>Sie können per E-Mail benachrichtigt werden, wenn ein nicht autorisiertes Massenspeichergerät an Ihren PC angeschlossen wurde.</translation>
    </message>
    <message>
        <source>E-mail Settings</source>
        <translation>E-Mail-Einstellungen</translation>
    </message>
    <message>
        <source>&amp;From:</source>
        <translation>&amp;Von:</translation>
    </message>
    <message>
        <source>&amp;To:</source>
        <translation>&amp;An:</translation>
    </message>
    <message>
        <source>&amp;Cc:</source>
        <translation>&amp;Cc:</translation>
    </message>
    <message>
        <source>&amp;Bcc:</source>
        <translation>&amp;Bcc:</translation>
    </message>
    <message>
        <source>&amp;Subject:</source>
        <translation>Be&amp;treff:</translation>
    </message>
    <message>
        <source>SMTP Serve&amp;r:</source>
        <translation>SMTP-Serve&amp;r:</translation>
    </message>
    <message>
        <source>SMTP Server requires authentication</source>
        <translation>SMTP-Server erfordert Authentifizierung</translation>
    </message>
    <message>
        <source>&amp;Username:</source>
        <translation>Ben&amp;utzername:</translation>
    </message>
    <message>
        <source>&amp;Password:</source>
        <translation>&amp;Kennwort:</translation>
    </message>
    <message>
        <source>Send test e-mail</source>
        <translation>Test-E-Mail senden</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>There was an error while trying to send the e-mail. Please check your settings.</source>
        <translation>Beim Senden der E-Mail ist ein Fehler aufgetreten. Bitte überprüfen Sie Ihre Einstellungen.</translation>
    </message>
    <message>
        <source>E-mail sent successfully!</source>
        <translation>E-Mail erfolgreich gesendet!</translation>
    </message>
</context>
<context>
    <name>TipsDialog</name>
    <message>
        <source>Rights Configuration Assistant</source>
        <translation>Assistent für die Rechtekonfiguration</translation>
    </message>
    <message>
        <source>Here you can edit rights for device classes</source>
        <translation>Hier können Sie die Rechte für Geräteklassen bearbeiten</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Weiter</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Here you can edit rights for a particular connected device</source>
        <translation>Hier können Sie die Rechte für ein bestimmtes angeschlossenes Gerät bearbeiten</translation>
    </message>
    <message>
        <source>Please wait while applying new rights on your devices.</source>
        <translation>Bitte warten Sie, während die neuen Rechte auf Ihre Geräte angewendet werden.</translation>
    </message>
</context>
<context>
    <name>UpdatePage</name>
    <message>
        <source>Update</source>
        <translation>Aktualisierung</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Formular</translation>
    </message>
    <message>
        <source>Version Information</source>
        <translation>Versionsinformationen</translation>
    </message>
    <message>
        <source>Current version installed:</source>
        <translation>Installierte Version:</translation>
    </message>
    <message>
        <source>Check for update</source>
        <translation>Nach Aktualisierungen suchen</translation>
    </message>
    <message>
        <source>Version %1 is available</source>
        <translation>Version %1 ist verfügbar</translation>
    </message>
    <message>
        <source>Version %1 is available.</source>
        <translation>Version %1 ist verfügbar.</translation>
    </message>
    <message>
        <source>Download now</source>
        <translation>Jetzt herunterladen</translation>
    </message>
    <message>
        <source>Version %1 is ready to be installed.</source>
        <translation>Version %1 ist bereit zur Installation.</translation>
    </message>
    <message>
        <source>Install now</source>
        <translation>Jetzt installieren</translation>
    </message>
    <message>
        <source>Currently there is no update available. Please check again later.</source>
        <translation>Derzeit ist keine Aktualisierung verfügbar. Bitte versuchen Sie es später erneut.</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Downloading version %1 of Orvane Velmo.</source>
        <translation>Version %1 von Orvane Velmo wird heruntergeladen.</translation>
    </message>
</context>
<context>
    <name>WelcomePage</name>
    <message>
        <source>Form</source>
        <translation>Formular</translation>
    </message>
    <message>
        <source>Nice picture:</source>
        <translation>Schönes Bild:</translation>
    </message>
    <message>
        <source>Some shortcuts here?</source>
        <translation>Hier einige Verknüpfungen?</translation>
    </message>
    <message>
        <source>Welcome</source>
        <translation>Willkommen</translation>
    </message>
</context>
</TS>
