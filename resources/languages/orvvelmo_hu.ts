<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="hu_HU">
<context>
    <name>AboutPage</name>
    <message>
        <source>About</source>
        <translation>Névjegy</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Űrlap</translation>
    </message>
    <message>
        <source>Product Information</source>
        <translation>Termékinformáció</translation>
    </message>
    <message>
        <source>&lt;b&gt;Orvane Velmo &lt;h6&gt;version %1&lt;/h6&gt;&lt;/b&gt;</source>
        <translation>&lt;b&gt;Orvane Velmo &lt;h6&gt;%1 verzió&lt;/h6&gt;&lt;/b&gt;</translation>
    </message>
    <message>
        <source>Copyright © Tarnix. All rights reserved.</source>
        <translation>Copyright © Tarnix. Minden jog fenntartva.</translation>
    </message>
    <message>
        <source>End User License Agreement</source>
        <translation>Végfelhasználói licencszerződés</translation>
    </message>
</context>
<context>
    <name>ComputerSettingsPage</name>
    <message>
        <source>English</source>
        <translation>Magyar</translation>
    </message>
    <message>
        <source>General Settings</source>
        <translation>Általános beállítások</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Űrlap</translation>
    </message>
    <message>
        <source>File Tracing</source>
        <translation>Fájlkövetés</translation>
    </message>
    <message>
        <source>All files transferred to/from devices are monitored</source>
        <translation>Az eszközökre és az eszközökről másolt összes fájl megfigyelés alatt áll</translation>
    </message>
    <message>
        <source>Status:</source>
        <translation>Állapot:</translation>
    </message>
    <message>
        <source>Security - Application Password Protection</source>
        <translation>Biztonság - Az alkalmazás jelszavas védelme</translation>
    </message>
    <message>
        <source>&amp;Old password:</source>
        <translation>&amp;Régi jelszó:</translation>
    </message>
    <message>
        <source>&amp;New password:</source>
        <translation>Ú&amp;j jelszó:</translation>
    </message>
    <message>
        <source>&amp;Confirm new password:</source>
        <translation>Új jelszó &amp;megerősítése:</translation>
    </message>
    <message>
        <source>Password &amp;hint:</source>
        <translation>Jelszó&amp;emlékeztető:</translation>
    </message>
    <message>
        <source>Reset password</source>
        <translation>Jelszó törlése</translation>
    </message>
    <message>
        <source>Set password</source>
        <translation>Jelszó beállítása</translation>
    </message>
    <message>
        <source>Application Language</source>
        <translation>Az alkalmazás nyelve</translation>
    </message>
    <message>
        <source>Set current &amp;language:</source>
        <translation>Jelenlegi &amp;nyelv:</translation>
    </message>
    <message>
        <source>User Notification</source>
        <translation>A felhasználó értesítése</translation>
    </message>
    <message>
        <source>The user will see a notification when an unauthorized device is connected. (Default - Activated)</source>
        <translation>A felhasználó értesítést kap, ha nem engedélyezett eszközt csatlakoztatnak. (Alapértelmezés - Bekapcsolva)</translation>
    </message>
    <message>
        <source>Current status:</source>
        <translation>Jelenlegi állapot:</translation>
    </message>
    <message>
        <source>Enabled</source>
        <translation>Bekapcsolva</translation>
    </message>
    <message>
        <source>Disable</source>
        <translation>Kikapcsolás</translation>
    </message>
    <message>
        <source>Disabled</source>
        <translation>Kikapcsolva</translation>
    </message>
    <message>
        <source>Enable</source>
        <translation>Bekapcsolás</translation>
    </message>
    <message>
        <source>File Tracing has been successfully disabled.</source>
        <translation>A fájlkövetés sikeresen kikapcsolva.</translation>
    </message>
    <message>
        <source>File Tracing has been successfully enabled.</source>
        <translation>A fájlkövetés sikeresen bekapcsolva.</translation>
    </message>
    <message>
        <source>Not yet protected by a password.</source>
        <translation>Az alkalmazást még nem védi jelszó.</translation>
    </message>
    <message>
        <source>&lt;a href =&quot;sss&quot;&gt;Set Password&lt;/a&gt;</source>
        <translation>&lt;a href =&quot;sss&quot;&gt;Jelszó beállítása&lt;/a&gt;</translation>
    </message>
    <message>
        <source>Password protection set.</source>
        <translation>A jelszavas védelem be van állítva.</translation>
    </message>
    <message>
        <source>&lt;a href =&quot;sss&quot;&gt;Change password&lt;/a&gt;</source>
        <translation>&lt;a href =&quot;sss&quot;&gt;Jelszó módosítása&lt;/a&gt;</translation>
    </message>
    <message>
        <source>Error: the password could not be read. Please try again.</source>
        <translation>Hiba: a jelszót nem sikerült beolvasni. Kérjük, próbálja újra.</translation>
    </message>
    <message>
        <source>Error: Incorrect password</source>
        <translation>Hiba: helytelen jelszó</translation>
    </message>
    <message>
        <source>Error, passwords don&apos;t match.</source>
        <translation>Hiba: a két jelszó nem egyezik.</translation>
    </message>
    <message>
        <source>Started</source>
        <translation>Fut</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Leállítás</translation>
    </message>
    <message>
        <source>Stopped</source>
        <translation>Leállítva</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Indítás</translation>
    </message>
</context>
<context>
    <name>ContactSupportForm</name>
    <message>
        <source>Form</source>
        <translation>Űrlap</translation>
    </message>
    <message>
        <source>Sender &amp;e-mail:</source>
        <translation>Feladó &amp;e-mail címe:</translation>
    </message>
    <message>
        <source>&amp;Subject:</source>
        <translation>&amp;Tárgy:</translation>
    </message>
    <message>
        <source>&amp;Content</source>
        <translation>T&amp;artalom</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>Küldés</translation>
    </message>
    <message>
        <source>E-mail sent successfully! Our Support Department will contact you in the shortest time possible.</source>
        <translation>Az e-mail sikeresen elküldve! Ügyfélszolgálatunk a lehető legrövidebb időn belül felveszi Önnel a kapcsolatot.</translation>
    </message>
    <message>
        <source>Contact Support</source>
        <translation>Kapcsolat az ügyfélszolgálattal</translation>
    </message>
    <message>
        <source>ORV Velmo Support</source>
        <translation>ORV Velmo ügyfélszolgálat</translation>
    </message>
    <message>
        <source>There was an error while trying to send the e-mail. Please check your e-mail settings.</source>
        <translation>Hiba történt az e-mail küldése közben. Kérjük, ellenőrizze az e-mail beállításait.</translation>
    </message>
</context>
<context>
    <name>DeviceClassesPage</name>
    <message>
        <source>Edit Device Type Rights</source>
        <translation>Eszköztípusok jogainak szerkesztése</translation>
    </message>
    <message>
        <source>Example: when you select Deny Access for Local Printers, your printers will be blocked!</source>
        <translation>Példa: ha a Helyi nyomtatók típusnál a „Hozzáférés megtagadása” lehetőséget választja, a nyomtatói le lesznek tiltva!</translation>
    </message>
    <message>
        <source>Plumwick Secure</source>
        <translation>Plumwick Secure</translation>
    </message>
    <message>
        <source>Deny Access</source>
        <translation>Hozzáférés megtagadása</translation>
    </message>
    <message>
        <source>Allow Access</source>
        <translation>Hozzáférés engedélyezése</translation>
    </message>
    <message>
        <source>Read Only Access</source>
        <translation>Csak olvasási hozzáférés</translation>
    </message>
    <message>
        <source>USB Storage Device</source>
        <translation>USB-tárolóeszköz</translation>
    </message>
    <message>
        <source>Internal CD or DVD RW</source>
        <translation>Belső CD- vagy DVD-író</translation>
    </message>
    <message>
        <source>Internal Card Reader</source>
        <translation>Belső kártyaolvasó</translation>
    </message>
    <message>
        <source>Internal Floppy Drive</source>
        <translation>Belső hajlékonylemez-meghajtó</translation>
    </message>
    <message>
        <source>Local Printers</source>
        <translation>Helyi nyomtatók</translation>
    </message>
    <message>
        <source>Windows Portable Device</source>
        <translation>Windows hordozható eszköz</translation>
    </message>
    <message>
        <source>Digital Camera</source>
        <translation>Digitális fényképezőgép</translation>
    </message>
    <message>
        <source>BlackBerry</source>
        <translation>BlackBerry</translation>
    </message>
    <message>
        <source>Mobile Phones (Sony Ericsson, etc.)</source>
        <translation>Mobiltelefonok (Sony Ericsson stb.)</translation>
    </message>
    <message>
        <source>SmartPhone (USB Sync)</source>
        <translation>Okostelefon (USB-szinkronizálás)</translation>
    </message>
    <message>
        <source>SmartPhone (Windows CE)</source>
        <translation>Okostelefon (Windows CE)</translation>
    </message>
    <message>
        <source>SmartPhone (Symbian)</source>
        <translation>Okostelefon (Symbian)</translation>
    </message>
    <message>
        <source>Webcam</source>
        <translation>Webkamera</translation>
    </message>
    <message>
        <source>WiFi</source>
        <translation>Wi-Fi</translation>
    </message>
    <message>
        <source>Bluetooth</source>
        <translation>Bluetooth</translation>
    </message>
    <message>
        <source>FireWire Bus</source>
        <translation>FireWire-busz</translation>
    </message>
    <message>
        <source>Serial ATA Controller</source>
        <translation>Serial ATA-vezérlő</translation>
    </message>
    <message>
        <source>PCMCIA Device</source>
        <translation>PCMCIA-eszköz</translation>
    </message>
    <message>
        <source>Card Reader Device (MTD)</source>
        <translation>Kártyaolvasó (MTD)</translation>
    </message>
    <message>
        <source>Card Reader Device (SCSI)</source>
        <translation>Kártyaolvasó (SCSI)</translation>
    </message>
    <message>
        <source>ZIP Drive</source>
        <translation>ZIP-meghajtó</translation>
    </message>
    <message>
        <source>Allow All</source>
        <translation>Összes engedélyezése</translation>
    </message>
    <message>
        <source>Block All</source>
        <translation>Összes letiltása</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Mentés</translation>
    </message>
</context>
<context>
    <name>DevicesLogCache</name>
    <message>
        <source>Connected</source>
        <translation>Csatlakoztatva</translation>
    </message>
    <message>
        <source>Enabled</source>
        <translation>Engedélyezve</translation>
    </message>
    <message>
        <source>Disabled</source>
        <translation>Letiltva</translation>
    </message>
    <message>
        <source>File read</source>
        <translation>Fájl olvasása</translation>
    </message>
    <message>
        <source>File write</source>
        <translation>Fájl írása</translation>
    </message>
    <message>
        <source>File read-write</source>
        <translation>Fájl olvasása és írása</translation>
    </message>
    <message>
        <source>File rename</source>
        <translation>Fájl átnevezése</translation>
    </message>
    <message>
        <source>File delete</source>
        <translation>Fájl törlése</translation>
    </message>
    <message>
        <source>Kaldor Device</source>
        <translation>Kaldor-eszköz</translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation>Leválasztva</translation>
    </message>
</context>
<context>
    <name>DevicesPage</name>
    <message>
        <source>Edit Device Rights</source>
        <translation>Eszközjogok szerkesztése</translation>
    </message>
    <message>
        <source>User Description</source>
        <translation>Felhasználói leírás</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>Leírás</translation>
    </message>
    <message>
        <source>Device Type</source>
        <translation>Eszköztípus</translation>
    </message>
    <message>
        <source>Last Connected</source>
        <translation>Utolsó csatlakozás</translation>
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
        <translation>Sorozatszám</translation>
    </message>
    <message>
        <source>Capacity</source>
        <translation>Kapacitás</translation>
    </message>
    <message>
        <source>Allow All</source>
        <translation>Összes engedélyezése</translation>
    </message>
    <message>
        <source>Block All</source>
        <translation>Összes letiltása</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Frissítés</translation>
    </message>
    <message>
        <source>To change the Rights for a device, just click on the colored bubble icon (red, yellow, green or gray).</source>
        <translation>Egy eszköz jogainak módosításához kattintson a színes buborék ikonra (piros, sárga, zöld vagy szürke).</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Ismeretlen</translation>
    </message>
    <message>
        <source>USB Storage Device</source>
        <translation>USB-tárolóeszköz</translation>
    </message>
    <message>
        <source>Digital Camera</source>
        <translation>Digitális fényképezőgép</translation>
    </message>
    <message>
        <source>Smartphone (USB Sync)</source>
        <translation>Okostelefon (USB-szinkronizálás)</translation>
    </message>
    <message>
        <source>Smartphone (Windows CE)</source>
        <translation>Okostelefon (Windows CE)</translation>
    </message>
    <message>
        <source>Smartphone (Nokia N73)</source>
        <translation>Okostelefon (Nokia N73)</translation>
    </message>
    <message>
        <source>Internal Card Reader</source>
        <translation>Belső kártyaolvasó</translation>
    </message>
    <message>
        <source>PCMCIA Device</source>
        <translation>PCMCIA-eszköz</translation>
    </message>
    <message>
        <source>Firewire Bus</source>
        <translation>FireWire-busz</translation>
    </message>
    <message>
        <source>ZIP Drive</source>
        <translation>ZIP-meghajtó</translation>
    </message>
    <message>
        <source>Internal CD or DVD RW</source>
        <translation>Belső CD- vagy DVD-író</translation>
    </message>
    <message>
        <source>Internal Floppy Drive</source>
        <translation>Belső hajlékonylemez-meghajtó</translation>
    </message>
    <message>
        <source>Memory Technology Driver Card Reader Device</source>
        <translation>Kártyaolvasó (Memory Technology Driver)</translation>
    </message>
    <message>
        <source>SCSI Adapter Card Reader Device</source>
        <translation>Kártyaolvasó SCSI-adapteren</translation>
    </message>
    <message>
        <source>Windows Portable Device</source>
        <translation>Windows hordozható eszköz</translation>
    </message>
    <message>
        <source>Mobile Phone (Sony Ericsson, etc.)</source>
        <translation>Mobiltelefon (Sony Ericsson stb.)</translation>
    </message>
    <message>
        <source>Local Printer</source>
        <translation>Helyi nyomtató</translation>
    </message>
    <message>
        <source>Bluetooth</source>
        <translation>Bluetooth</translation>
    </message>
    <message>
        <source>WiFi</source>
        <translation>Wi-Fi</translation>
    </message>
    <message>
        <source>BlackBerry</source>
        <translation>BlackBerry</translation>
    </message>
    <message>
        <source>Webcam</source>
        <translation>Webkamera</translation>
    </message>
    <message>
        <source>Serial Port</source>
        <translation>Soros port</translation>
    </message>
    <message>
        <source>Serial ATA Controller</source>
        <translation>Serial ATA-vezérlő</translation>
    </message>
    <message>
        <source>Thunderbolt</source>
        <translation>Thunderbolt</translation>
    </message>
    <message>
        <source>Unknown Device</source>
        <translation>Ismeretlen eszköz</translation>
    </message>
    <message>
        <source>The device is not authorized</source>
        <translation>Az eszköz nincs engedélyezve</translation>
    </message>
    <message>
        <source>The device is authorized</source>
        <translation>Az eszköz engedélyezve van</translation>
    </message>
    <message>
        <source>The device has read only access</source>
        <translation>Az eszköz csak olvasható</translation>
    </message>
    <message>
        <source>The device is not connected</source>
        <translation>Az eszköz nincs csatlakoztatva</translation>
    </message>
    <message>
        <source>N\A</source>
        <translation>N/A</translation>
    </message>
    <message>
        <source>Explore Device</source>
        <translation>Eszköz tallózása</translation>
    </message>
    <message>
        <source>Edit User Description</source>
        <translation>Felhasználói leírás szerkesztése</translation>
    </message>
    <message>
        <source>Select Right</source>
        <translation>Jog kiválasztása</translation>
    </message>
    <message>
        <source>Delete Device</source>
        <translation>Eszköz törlése</translation>
    </message>
</context>
<context>
    <name>HelpPage</name>
    <message>
        <source>Help</source>
        <translation>Súgó</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Űrlap</translation>
    </message>
    <message>
        <source>Get Help</source>
        <translation>Segítség</translation>
    </message>
    <message>
        <source>Open the User Manual:</source>
        <translation>A felhasználói kézikönyv megnyitása:</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Megnyitás</translation>
    </message>
    <message>
        <source>Online Help</source>
        <translation>Online súgó</translation>
    </message>
    <message>
        <source>Contact Support</source>
        <translation>Kapcsolat az ügyfélszolgálattal</translation>
    </message>
    <message>
        <source>Sender &amp;e-mail:</source>
        <translation>Feladó &amp;e-mail címe:</translation>
    </message>
    <message>
        <source>&amp;Subject:</source>
        <translation>&amp;Tárgy:</translation>
    </message>
    <message>
        <source>&amp;Content:</source>
        <translation>T&amp;artalom:</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>Küldés</translation>
    </message>
    <message>
        <source>E-mail sent successfully! Our Support Department will contact you in the shortest time possible.</source>
        <translation>Az e-mail sikeresen elküldve! Ügyfélszolgálatunk a lehető legrövidebb időn belül felveszi Önnel a kapcsolatot.</translation>
    </message>
    <message>
        <source>ORV Velmo Support</source>
        <translation>ORV Velmo ügyfélszolgálat</translation>
    </message>
    <message>
        <source>There was an error while trying to send the e-mail. Please check your e-mail settings.</source>
        <translation>Hiba történt az e-mail küldése közben. Kérjük, ellenőrizze az e-mail beállításait.</translation>
    </message>
    <message>
        <source>FAQ</source>
        <translation>GYIK</translation>
    </message>
</context>
<context>
    <name>LanguageChooserDialog</name>
    <message>
        <source>Choose your language</source>
        <translation>Válassza ki a nyelvet</translation>
    </message>
    <message>
        <source>Set current &amp;language:</source>
        <translation>Jelenlegi &amp;nyelv:</translation>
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
        <translation>Bejelentkezés</translation>
    </message>
    <message>
        <source>This application is password protected.</source>
        <translation>Az alkalmazást jelszó védi.</translation>
    </message>
    <message>
        <source>Enter password:</source>
        <translation>Adja meg a jelszót:</translation>
    </message>
    <message>
        <source>&lt;a href =&quot;s&quot;&gt;Password hint&lt;/a&gt;</source>
        <translation>&lt;a href =&quot;s&quot;&gt;Jelszóemlékeztető&lt;/a&gt;</translation>
    </message>
    <message>
        <source>Error: Incorrect password</source>
        <translation>Hiba: helytelen jelszó</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>No hint defined!</source>
        <translation>Nincs megadva jelszóemlékeztető!</translation>
    </message>
</context>
<context>
    <name>LogsReportPage</name>
    <message>
        <source>Raw Logging</source>
        <translation>Eseménynapló</translation>
    </message>
    <message>
        <source>Log Settings </source>
        <translation>Naplóbeállítások </translation>
    </message>
    <message>
        <source>Limit logs database size:</source>
        <translation>A naplóadatbázis méretének korlátozása:</translation>
    </message>
    <message>
        <source>Disabled</source>
        <translation>Kikapcsolva</translation>
    </message>
    <message>
        <source>By Size</source>
        <translation>Méret szerint</translation>
    </message>
    <message>
        <source>By Days</source>
        <translation>Idő szerint</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Mentés</translation>
    </message>
    <message>
        <source>Time Range</source>
        <translation>Időszak</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Összes</translation>
    </message>
    <message>
        <source>Last 24h</source>
        <translation>Utolsó 24 óra</translation>
    </message>
    <message>
        <source>Last 3 days</source>
        <translation>Utolsó 3 nap</translation>
    </message>
    <message>
        <source>Last week</source>
        <translation>Utolsó hét</translation>
    </message>
    <message>
        <source>Last month</source>
        <translation>Utolsó hónap</translation>
    </message>
    <message>
        <source>Export Logs</source>
        <translation>Napló exportálása</translation>
    </message>
    <message>
        <source>Clear Logs</source>
        <translation>Napló törlése</translation>
    </message>
    <message>
        <source>Timestamp</source>
        <translation>Időpont</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>Leírás</translation>
    </message>
    <message>
        <source>User Description</source>
        <translation>Felhasználói leírás</translation>
    </message>
    <message>
        <source>Manufacturer (VID)</source>
        <translation>Gyártó (VID)</translation>
    </message>
    <message>
        <source>PID</source>
        <translation>PID</translation>
    </message>
    <message>
        <source>Serial Number</source>
        <translation>Sorozatszám</translation>
    </message>
    <message>
        <source>Users Logged</source>
        <translation>Bejelentkezett felhasználók</translation>
    </message>
    <message>
        <source>Action</source>
        <translation>Művelet</translation>
    </message>
    <message>
        <source>File Name</source>
        <translation>Fájlnév</translation>
    </message>
    <message>
        <source>File Type</source>
        <translation>Fájltípus</translation>
    </message>
    <message>
        <source>Kilobytes</source>
        <translation>Kilobájt</translation>
    </message>
    <message>
        <source>Megabytes</source>
        <translation>Megabájt</translation>
    </message>
    <message>
        <source>Gigabytes</source>
        <translation>Gigabájt</translation>
    </message>
    <message>
        <source>Days</source>
        <translation>Nap</translation>
    </message>
    <message>
        <source>Weeks</source>
        <translation>Hét</translation>
    </message>
    <message>
        <source>Months</source>
        <translation>Hónap</translation>
    </message>
    <message>
        <source>Comma Separated Values (*.csv)</source>
        <translation>Vesszővel tagolt értékek (*.csv)</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Információ</translation>
    </message>
    <message>
        <source>Your logs have been successfully exported.</source>
        <translation>A napló exportálása sikerült.</translation>
    </message>
    <message>
        <source>Your logs could not be exported.</source>
        <translation>A napló exportálása nem sikerült.</translation>
    </message>
    <message>
        <source>The file could not be written: %1</source>
        <translation>A fájl nem írható: %1</translation>
    </message>
    <message>
        <source>The service did not answer.</source>
        <translation>A szolgáltatás nem válaszolt.</translation>
    </message>
    <message>
        <source>Too many exports are running at once. Try again when one of them has finished.</source>
        <translation>Túl sok exportálás fut egyszerre. Próbálja újra, ha valamelyik befejeződött.</translation>
    </message>
    <message>
        <source>The log was cleared during the export.</source>
        <translation>A naplót az exportálás közben törölték.</translation>
    </message>
    <message>
        <source>The service no longer holds this export: it was restarted, or the export was left unread for too long.</source>
        <translation>A szolgáltatás már nem tárolja ezt az exportálást: újraindult, vagy az exportálást túl sokáig nem olvasták.</translation>
    </message>
    <message>
        <source>The service could not read the log: %1</source>
        <translation>A szolgáltatás nem tudta olvasni a naplót: %1</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Megnyitás</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Állapot</translation>
    </message>
    <message>
        <source>Please wait while your logs are being exported.</source>
        <translation>Kérjük, várjon, amíg a napló exportálása befejeződik.</translation>
    </message>
    <message>
        <source>Confirm clear log</source>
        <translation>A napló törlésének megerősítése</translation>
    </message>
    <message>
        <source>Are you sure you want to clear the log?</source>
        <translation>Biztosan törli a naplót?</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Igen</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Nem</translation>
    </message>
    <message>
        <source>The Log File was successfully cleared.</source>
        <translation>A napló törlése sikerült.</translation>
    </message>
</context>
<context>
    <name>LogsReportTableModel</name>
    <message>
        <source>Confirm clear log</source>
        <translation>A napló törlésének megerősítése</translation>
    </message>
    <message>
        <source>Are you sure you want to clear the log?</source>
        <translation>Biztosan törli a naplót?</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Állapot</translation>
    </message>
    <message>
        <source>The Log File was successfully cleared.</source>
        <translation>A napló törlése sikerült.</translation>
    </message>
</context>
<context>
    <name>MinimizeInformationMessageBox</name>
    <message>
        <source>Orvane Velmo will be minimized to the system tray!</source>
        <translation>Az Orvane Velmo a tálca értesítési területére kerül!</translation>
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
        <translation>Űrlap</translation>
    </message>
    <message>
        <source>To protect all computers in your network from one central place use &lt;a href=&quot;%1&quot;&gt;Orvane&lt;/a&gt;. It offers protection for Windows and Mac computers and lets you manage them through a web-based interface. Orvane offers you also additional security and monitoring features that are required in a larger network.&lt;p&gt;Try Orvane today &lt;a href=&quot;%2&quot;&gt;here.&lt;/a&gt;&lt;/p&gt;</source>
        <translation>Ha hálózata összes számítógépét egyetlen központi helyről szeretné védeni, használja az &lt;a href=&quot;%1&quot;&gt;Orvane&lt;/a&gt; programot. Védelmet nyújt Windows és Mac számítógépeknek, és webes felületen keresztül kezelheti őket. Az Orvane további biztonsági és megfigyelési funkciókat is kínál, amelyekre egy nagyobb hálózatban szükség van.&lt;p&gt;Próbálja ki az Orvane-t még ma &lt;a href=&quot;%2&quot;&gt;itt.&lt;/a&gt;&lt;/p&gt;</translation>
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
        <translation>Védelem állapota</translation>
    </message>
    <message>
        <source>Threats prevented</source>
        <translation>Elhárított fenyegetések</translation>
    </message>
    <message>
        <source>Ports blocked</source>
        <translation>Letiltott portok</translation>
    </message>
    <message>
        <source>Devices blocked</source>
        <translation>Letiltott eszközök</translation>
    </message>
    <message>
        <source>Devices allowed</source>
        <translation>Engedélyezett eszközök</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Állapot</translation>
    </message>
    <message>
        <source>Devices</source>
        <translation>Eszközök</translation>
    </message>
    <message>
        <source>Device Types</source>
        <translation>Eszköztípusok</translation>
    </message>
    <message>
        <source>General Settings</source>
        <translation>Általános beállítások</translation>
    </message>
    <message>
        <source>Logs Report</source>
        <translation>Naplójelentés</translation>
    </message>
    <message>
        <source>Alerts Settings</source>
        <translation>Értesítési beállítások</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Súgó</translation>
    </message>
    <message>
        <source>About ORV Velmo</source>
        <translation>Az ORV Velmo névjegye</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Frissítés</translation>
    </message>
    <message>
        <source>Farlane</source>
        <translation>Farlane</translation>
    </message>
    <message>
        <source>Rights</source>
        <translation>Jogok</translation>
    </message>
    <message>
        <source>Reports and Analysis</source>
        <translation>Jelentések és elemzés</translation>
    </message>
    <message>
        <source>E-mail Alerts</source>
        <translation>E-mail-értesítések</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Beállítások</translation>
    </message>
    <message>
        <source>Support</source>
        <translation>Támogatás</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Névjegy</translation>
    </message>
    <message>
        <source>Device Control Enabled</source>
        <translation>Eszközvezérlés bekapcsolva</translation>
    </message>
    <message>
        <source>Please wait while applying new rights on your devices.</source>
        <translation>Kérjük, várjon, amíg az új jogok érvénybe lépnek az eszközein.</translation>
    </message>
</context>
<context>
    <name>RightsWizardDialog</name>
    <message>
        <source>Select Right</source>
        <translation>Jog kiválasztása</translation>
    </message>
    <message>
        <source>Select right for device %1.</source>
        <translation>Válassza ki a(z) %1 eszköz jogát.</translation>
    </message>
    <message>
        <source>Deny Access</source>
        <translation>Hozzáférés megtagadása</translation>
    </message>
    <message>
        <source>Allow Access</source>
        <translation>Hozzáférés engedélyezése</translation>
    </message>
    <message>
        <source>Read Only Access</source>
        <translation>Csak olvasási hozzáférés</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Mentés</translation>
    </message>
</context>
<context>
    <name>SystemAlertsPage</name>
    <message>
        <source>E-mail Alerts</source>
        <translation>E-mail-értesítések</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Űrlap</translation>
    </message>
    <message>
        <source>Enable e-mail notifications for device activity on your protected PC.</source>
        <translation>E-mail-értesítések küldése a védett számítógép eszköztevékenységeiről.</translation>
    </message>
    <message>
        <source>You can receive a notification via e-mail if an unauthorized mass storage device was connected to your PC.</source>
        <translation>E-mailben értesítést kaphat, ha nem engedélyezett háttértárat csatlakoztatnak a számítógépéhez.</translation>
    </message>
    <message>
        <source>E-mail Settings</source>
        <translation>E-mail-beállítások</translation>
    </message>
    <message>
        <source>&amp;From:</source>
        <translation>&amp;Feladó:</translation>
    </message>
    <message>
        <source>&amp;To:</source>
        <translation>&amp;Címzett:</translation>
    </message>
    <message>
        <source>&amp;Cc:</source>
        <translation>&amp;Másolat:</translation>
    </message>
    <message>
        <source>&amp;Bcc:</source>
        <translation>T&amp;itkos másolat:</translation>
    </message>
    <message>
        <source>&amp;Subject:</source>
        <translation>&amp;Tárgy:</translation>
    </message>
    <message>
        <source>SMTP Serve&amp;r:</source>
        <translation>SMTP-&amp;kiszolgáló:</translation>
    </message>
    <message>
        <source>SMTP Server requires authentication</source>
        <translation>Az SMTP-kiszolgáló hitelesítést kér</translation>
    </message>
    <message>
        <source>&amp;Username:</source>
        <translation>Felhasználó&amp;név:</translation>
    </message>
    <message>
        <source>&amp;Password:</source>
        <translation>&amp;Jelszó:</translation>
    </message>
    <message>
        <source>Send test e-mail</source>
        <translation>Teszt e-mail küldése</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Mentés</translation>
    </message>
    <message>
        <source>There was an error while trying to send the e-mail. Please check your settings.</source>
        <translation>Hiba történt az e-mail küldése közben. Kérjük, ellenőrizze a beállításokat.</translation>
    </message>
    <message>
        <source>E-mail sent successfully!</source>
        <translation>Az e-mail sikeresen elküldve!</translation>
    </message>
</context>
<context>
    <name>TipsDialog</name>
    <message>
        <source>Rights Configuration Assistant</source>
        <translation>Jogbeállító varázsló</translation>
    </message>
    <message>
        <source>Here you can edit rights for device classes</source>
        <translation>Itt szerkesztheti az eszköztípusok jogait</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>Vissza</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Tovább</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Állapot</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Bezárás</translation>
    </message>
    <message>
        <source>Here you can edit rights for a particular connected device</source>
        <translation>Itt szerkesztheti egy adott csatlakoztatott eszköz jogait</translation>
    </message>
    <message>
        <source>Please wait while applying new rights on your devices.</source>
        <translation>Kérjük, várjon, amíg az új jogok érvénybe lépnek az eszközein.</translation>
    </message>
</context>
<context>
    <name>UpdatePage</name>
    <message>
        <source>Update</source>
        <translation>Frissítés</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Űrlap</translation>
    </message>
    <message>
        <source>Version Information</source>
        <translation>Verzióinformáció</translation>
    </message>
    <message>
        <source>Current version installed:</source>
        <translation>Telepített verzió:</translation>
    </message>
    <message>
        <source>Check for update</source>
        <translation>Frissítés keresése</translation>
    </message>
    <message>
        <source>Version %1 is available</source>
        <translation>Elérhető a(z) %1 verzió</translation>
    </message>
    <message>
        <source>Version %1 is available.</source>
        <translation>Elérhető a(z) %1 verzió.</translation>
    </message>
    <message>
        <source>Download now</source>
        <translation>Letöltés most</translation>
    </message>
    <message>
        <source>Version %1 is ready to be installed.</source>
        <translation>A(z) %1 verzió telepítésre kész.</translation>
    </message>
    <message>
        <source>Install now</source>
        <translation>Telepítés most</translation>
    </message>
    <message>
        <source>Currently there is no update available. Please check again later.</source>
        <translation>Jelenleg nincs elérhető frissítés. Kérjük, próbálja újra később.</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Állapot</translation>
    </message>
    <message>
        <source>Downloading version %1 of Orvane Velmo.</source>
        <translation>Az Orvane Velmo %1 verziójának letöltése folyamatban.</translation>
    </message>
</context>
<context>
    <name>WelcomePage</name>
    <message>
        <source>Form</source>
        <translation>Űrlap</translation>
    </message>
    <message>
        <source>Nice picture:</source>
        <translation>Szép kép:</translation>
    </message>
    <message>
        <source>Some shortcuts here?</source>
        <translation>Néhány parancsikon ide?</translation>
    </message>
    <message>
        <source>Welcome</source>
        <translation>Üdvözöljük</translation>
    </message>
</context>
</TS>
