<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ro_RO">
<context>
    <name>AboutPage</name>
    <message>
        <source>About</source>
        <translation>Despre</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Formular</translation>
    </message>
    <message>
        <source>Product Information</source>
        <translation>Informații despre produs</translation>
    </message>
    <message>
        <source>&lt;b&gt;Orvane Velmo &lt;h6&gt;version %1&lt;/h6&gt;&lt;/b&gt;</source>
        <translation>&lt;b&gt;Orvane Velmo &lt;h6&gt;versiunea %1&lt;/h6&gt;&lt;/b&gt;</translation>
    </message>
    <message>
        <source>Copyright © Tarnix. All rights reserved.</source>
        <translation>Copyright © Tarnix. Toate drepturile rezervate.</translation>
    </message>
    <message>
        <source>End User License Agreement</source>
        <translation>Acord de licență pentru utilizatorul final</translation>
    </message>
</context>
<context>
    <name>ComputerSettingsPage</name>
    <message>
        <source>English</source>
        <translation>Română</translation>
    </message>
    <message>
        <source>General Settings</source>
        <translation>Setări generale</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Formular</translation>
    </message>
    <message>
        <source>File Tracing</source>
        <translation>Urmărirea fișierelor</translation>
    </message>
    <message>
        <source>All files transferred to/from devices are monitored</source>
        <translation>Toate fișierele copiate pe dispozitive sau de pe acestea sunt monitorizate</translation>
    </message>
    <message>
        <source>Status:</source>
        <translation>Stare:</translation>
    </message>
    <message>
        <source>Security - Application Password Protection</source>
        <translation>Securitate - protejarea aplicației prin parolă</translation>
    </message>
    <message>
        <source>&amp;Old password:</source>
        <translation>Parola &amp;veche:</translation>
    </message>
    <message>
        <source>&amp;New password:</source>
        <translation>Parola &amp;nouă:</translation>
    </message>
    <message>
        <source>&amp;Confirm new password:</source>
        <translation>&amp;Confirmați parola nouă:</translation>
    </message>
    <message>
        <source>Password &amp;hint:</source>
        <translation>&amp;Indiciu pentru parolă:</translation>
    </message>
    <message>
        <source>Reset password</source>
        <translation>Șterge parola</translation>
    </message>
    <message>
        <source>Set password</source>
        <translation>Setează parola</translation>
    </message>
    <message>
        <source>Application Language</source>
        <translation>Limba aplicației</translation>
    </message>
    <message>
        <source>Set current &amp;language:</source>
        <translation>&amp;Limba curentă:</translation>
    </message>
    <message>
        <source>User Notification</source>
        <translation>Notificarea utilizatorului</translation>
    </message>
    <message>
        <source>The user will see a notification when an unauthorized device is connected. (Default - Activated)</source>
        <translation>Utilizatorul va vedea o notificare atunci când se conectează un dispozitiv neautorizat. (Implicit - activat)</translation>
    </message>
    <message>
        <source>Current status:</source>
        <translation>Starea curentă:</translation>
    </message>
    <message>
        <source>Enabled</source>
        <translation>Activat</translation>
    </message>
    <message>
        <source>Disable</source>
        <translation>Dezactivează</translation>
    </message>
    <message>
        <source>Disabled</source>
        <translation>Dezactivat</translation>
    </message>
    <message>
        <source>Enable</source>
        <translation>Activează</translation>
    </message>
    <message>
        <source>File Tracing has been successfully disabled.</source>
        <translation>Urmărirea fișierelor a fost dezactivată.</translation>
    </message>
    <message>
        <source>File Tracing has been successfully enabled.</source>
        <translation>Urmărirea fișierelor a fost activată.</translation>
    </message>
    <message>
        <source>Not yet protected by a password.</source>
        <translation>Aplicația nu este încă protejată prin parolă.</translation>
    </message>
    <message>
        <source>&lt;a href =&quot;sss&quot;&gt;Set Password&lt;/a&gt;</source>
        <translation>&lt;a href =&quot;sss&quot;&gt;Setează parola&lt;/a&gt;</translation>
    </message>
    <message>
        <source>Password protection set.</source>
        <translation>Protejarea prin parolă este activă.</translation>
    </message>
    <message>
        <source>&lt;a href =&quot;sss&quot;&gt;Change password&lt;/a&gt;</source>
        <translation>&lt;a href =&quot;sss&quot;&gt;Schimbă parola&lt;/a&gt;</translation>
    </message>
    <message>
        <source>Error: the password could not be read. Please try again.</source>
        <translation>Eroare: parola nu a putut fi citită. Vă rugăm să încercați din nou.</translation>
    </message>
    <message>
        <source>Error: Incorrect password</source>
        <translation>Eroare: parolă incorectă</translation>
    </message>
    <message>
        <source>Error, passwords don&apos;t match.</source>
        <translation>Eroare: parolele nu coincid.</translation>
    </message>
    <message>
        <source>Started</source>
        <translation>Pornit</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Oprește</translation>
    </message>
    <message>
        <source>Stopped</source>
        <translation>Oprit</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Pornește</translation>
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
        <translation>&amp;E-mail expeditor:</translation>
    </message>
    <message>
        <source>&amp;Subject:</source>
        <translation>&amp;Subiect:</translation>
    </message>
    <message>
        <source>&amp;Content</source>
        <translation>&amp;Conținut</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>Trimite</translation>
    </message>
    <message>
        <source>E-mail sent successfully! Our Support Department will contact you in the shortest time possible.</source>
        <translation>E-mailul a fost trimis cu succes! Departamentul nostru de asistență vă va contacta în cel mai scurt timp posibil.</translation>
    </message>
    <message>
        <source>Contact Support</source>
        <translation>Contactați asistența</translation>
    </message>
    <message>
        <source>ORV Velmo Support</source>
        <translation>Asistență ORV Velmo</translation>
    </message>
    <message>
        <source>There was an error while trying to send the e-mail. Please check your e-mail settings.</source>
        <translation>A apărut o eroare la trimiterea e-mailului. Vă rugăm să verificați setările de e-mail.</translation>
    </message>
</context>
<context>
    <name>DeviceClassesPage</name>
    <message>
        <source>Edit Device Type Rights</source>
        <translation>Editează drepturile tipurilor de dispozitive</translation>
    </message>
    <message>
        <source>Example: when you select Deny Access for Local Printers, your printers will be blocked!</source>
        <translation>Exemplu: dacă alegeți „Refuză accesul” pentru Imprimante locale, imprimantele dumneavoastră vor fi blocate!</translation>
    </message>
    <message>
        <source>Plumwick Secure</source>
        <translation>Plumwick Secure</translation>
    </message>
    <message>
        <source>Deny Access</source>
        <translation>Refuză accesul</translation>
    </message>
    <message>
        <source>Allow Access</source>
        <translation>Permite accesul</translation>
    </message>
    <message>
        <source>Read Only Access</source>
        <translation>Acces doar în citire</translation>
    </message>
    <message>
        <source>USB Storage Device</source>
        <translation>Dispozitiv de stocare USB</translation>
    </message>
    <message>
        <source>Internal CD or DVD RW</source>
        <translation>Inscriptor CD sau DVD intern</translation>
    </message>
    <message>
        <source>Internal Card Reader</source>
        <translation>Cititor de carduri intern</translation>
    </message>
    <message>
        <source>Internal Floppy Drive</source>
        <translation>Unitate de dischetă internă</translation>
    </message>
    <message>
        <source>Local Printers</source>
        <translation>Imprimante locale</translation>
    </message>
    <message>
        <source>Windows Portable Device</source>
        <translation>Dispozitiv portabil Windows</translation>
    </message>
    <message>
        <source>Digital Camera</source>
        <translation>Cameră foto digitală</translation>
    </message>
    <message>
        <source>BlackBerry</source>
        <translation>BlackBerry</translation>
    </message>
    <message>
        <source>Mobile Phones (Sony Ericsson, etc.)</source>
        <translation>Telefoane mobile (Sony Ericsson etc.)</translation>
    </message>
    <message>
        <source>SmartPhone (USB Sync)</source>
        <translation>Smartphone (sincronizare USB)</translation>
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
        <translation>Cameră web</translation>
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
        <translation>Magistrală FireWire</translation>
    </message>
    <message>
        <source>Serial ATA Controller</source>
        <translation>Controler Serial ATA</translation>
    </message>
    <message>
        <source>PCMCIA Device</source>
        <translation>Dispozitiv PCMCIA</translation>
    </message>
    <message>
        <source>Card Reader Device (MTD)</source>
        <translation>Cititor de carduri (MTD)</translation>
    </message>
    <message>
        <source>Card Reader Device (SCSI)</source>
        <translation>Cititor de carduri (SCSI)</translation>
    </message>
    <message>
        <source>ZIP Drive</source>
        <translation>Unitate ZIP</translation>
    </message>
    <message>
        <source>Allow All</source>
        <translation>Permite tot</translation>
    </message>
    <message>
        <source>Block All</source>
        <translation>Blochează tot</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Salvează</translation>
    </message>
</context>
<context>
    <name>DevicesLogCache</name>
    <message>
        <source>Connected</source>
        <translation>Conectat</translation>
    </message>
    <message>
        <source>Enabled</source>
        <translation>Activat</translation>
    </message>
    <message>
        <source>Disabled</source>
        <translation>Dezactivat</translation>
    </message>
    <message>
        <source>File read</source>
        <translation>Fișier citit</translation>
    </message>
    <message>
        <source>File write</source>
        <translation>Fișier scris</translation>
    </message>
    <message>
        <source>File read-write</source>
        <translation>Fișier citit și scris</translation>
    </message>
    <message>
        <source>File rename</source>
        <translation>Fișier redenumit</translation>
    </message>
    <message>
        <source>File delete</source>
        <translation>Fișier șters</translation>
    </message>
    <message>
        <source>Kaldor Device</source>
        <translation>Dispozitiv Kaldor</translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation>Deconectat</translation>
    </message>
</context>
<context>
    <name>DevicesPage</name>
    <message>
        <source>Edit Device Rights</source>
        <translation>Editează drepturile dispozitivelor</translation>
    </message>
    <message>
        <source>User Description</source>
        <translation>Descriere utilizator</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>Descriere</translation>
    </message>
    <message>
        <source>Device Type</source>
        <translation>Tip dispozitiv</translation>
    </message>
    <message>
        <source>Last Connected</source>
        <translation>Ultima conectare</translation>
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
        <translation>Număr de serie</translation>
    </message>
    <message>
        <source>Capacity</source>
        <translation>Capacitate</translation>
    </message>
    <message>
        <source>Allow All</source>
        <translation>Permite tot</translation>
    </message>
    <message>
        <source>Block All</source>
        <translation>Blochează tot</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Reîmprospătează</translation>
    </message>
    <message>
        <source>To change the Rights for a device, just click on the colored bubble icon (red, yellow, green or gray).</source>
        <translation>Pentru a schimba drepturile unui dispozitiv, faceți clic pe pictograma colorată (roșie, galbenă, verde sau gri).</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Necunoscut</translation>
    </message>
    <message>
        <source>USB Storage Device</source>
        <translation>Dispozitiv de stocare USB</translation>
    </message>
    <message>
        <source>Digital Camera</source>
        <translation>Cameră foto digitală</translation>
    </message>
    <message>
        <source>Smartphone (USB Sync)</source>
        <translation>Smartphone (sincronizare USB)</translation>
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
        <translation>Cititor de carduri intern</translation>
    </message>
    <message>
        <source>PCMCIA Device</source>
        <translation>Dispozitiv PCMCIA</translation>
    </message>
    <message>
        <source>Firewire Bus</source>
        <translation>Magistrală FireWire</translation>
    </message>
    <message>
        <source>ZIP Drive</source>
        <translation>Unitate ZIP</translation>
    </message>
    <message>
        <source>Internal CD or DVD RW</source>
        <translation>Inscriptor CD sau DVD intern</translation>
    </message>
    <message>
        <source>Internal Floppy Drive</source>
        <translation>Unitate de dischetă internă</translation>
    </message>
    <message>
        <source>Memory Technology Driver Card Reader Device</source>
        <translation>Cititor de carduri (Memory Technology Driver)</translation>
    </message>
    <message>
        <source>SCSI Adapter Card Reader Device</source>
        <translation>Cititor de carduri pe adaptor SCSI</translation>
    </message>
    <message>
        <source>Windows Portable Device</source>
        <translation>Dispozitiv portabil Windows</translation>
    </message>
    <message>
        <source>Mobile Phone (Sony Ericsson, etc.)</source>
        <translation>Telefon mobil (Sony Ericsson etc.)</translation>
    </message>
    <message>
        <source>Local Printer</source>
        <translation>Imprimantă locală</translation>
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
        <translation>Cameră web</translation>
    </message>
    <message>
        <source>Serial Port</source>
        <translation>Port serial</translation>
    </message>
    <message>
        <source>Serial ATA Controller</source>
        <translation>Controler Serial ATA</translation>
    </message>
    <message>
        <source>Thunderbolt</source>
        <translation>Thunderbolt</translation>
    </message>
    <message>
        <source>Unknown Device</source>
        <translation>Dispozitiv necunoscut</translation>
    </message>
    <message>
        <source>The device is not authorized</source>
        <translation>Dispozitivul nu este autorizat</translation>
    </message>
    <message>
        <source>The device is authorized</source>
        <translation>Dispozitivul este autorizat</translation>
    </message>
    <message>
        <source>The device has read only access</source>
        <translation>Dispozitivul are acces doar în citire</translation>
    </message>
    <message>
        <source>The device is not connected</source>
        <translation>Dispozitivul nu este conectat</translation>
    </message>
    <message>
        <source>N\A</source>
        <translation>Indisp.</translation>
    </message>
    <message>
        <source>Explore Device</source>
        <translation>Explorează dispozitivul</translation>
    </message>
    <message>
        <source>Edit User Description</source>
        <translation>Editează descrierea utilizatorului</translation>
    </message>
    <message>
        <source>Select Right</source>
        <translation>Alege dreptul</translation>
    </message>
    <message>
        <source>Delete Device</source>
        <translation>Șterge dispozitivul</translation>
    </message>
</context>
<context>
    <name>HelpPage</name>
    <message>
        <source>Help</source>
        <translation>Ajutor</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Formular</translation>
    </message>
    <message>
        <source>Get Help</source>
        <translation>Obțineți ajutor</translation>
    </message>
    <message>
        <source>Open the User Manual:</source>
        <translation>Deschideți manualul de utilizare:</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Deschide</translation>
    </message>
    <message>
        <source>Online Help</source>
        <translation>Ajutor online</translation>
    </message>
    <message>
        <source>Contact Support</source>
        <translation>Contactați asistența</translation>
    </message>
    <message>
        <source>Sender &amp;e-mail:</source>
        <translation>&amp;E-mail expeditor:</translation>
    </message>
    <message>
        <source>&amp;Subject:</source>
        <translation>&amp;Subiect:</translation>
    </message>
    <message>
        <source>&amp;Content:</source>
        <translation>&amp;Conținut:</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>Trimite</translation>
    </message>
    <message>
        <source>E-mail sent successfully! Our Support Department will contact you in the shortest time possible.</source>
        <translation>E-mailul a fost trimis cu succes! Departamentul nostru de asistență vă va contacta în cel mai scurt timp posibil.</translation>
    </message>
    <message>
        <source>ORV Velmo Support</source>
        <translation>Asistență ORV Velmo</translation>
    </message>
    <message>
        <source>There was an error while trying to send the e-mail. Please check your e-mail settings.</source>
        <translation>A apărut o eroare la trimiterea e-mailului. Vă rugăm să verificați setările de e-mail.</translation>
    </message>
    <message>
        <source>FAQ</source>
        <translation>Întrebări frecvente</translation>
    </message>
</context>
<context>
    <name>LanguageChooserDialog</name>
    <message>
        <source>Choose your language</source>
        <translation>Alegeți limba</translation>
    </message>
    <message>
        <source>Set current &amp;language:</source>
        <translation>&amp;Limba curentă:</translation>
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
        <translation>Autentificare</translation>
    </message>
    <message>
        <source>This application is password protected.</source>
        <translation>Această aplicație este protejată prin parolă.</translation>
    </message>
    <message>
        <source>Enter password:</source>
        <translation>Introduceți parola:</translation>
    </message>
    <message>
        <source>&lt;a href =&quot;s&quot;&gt;Password hint&lt;/a&gt;</source>
        <translation>&lt;a href =&quot;s&quot;&gt;Indiciu pentru parolă&lt;/a&gt;</translation>
    </message>
    <message>
        <source>Error: Incorrect password</source>
        <translation>Eroare: parolă incorectă</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>No hint defined!</source>
        <translation>Nu a fost definit niciun indiciu!</translation>
    </message>
</context>
<context>
    <name>LogsReportPage</name>
    <message>
        <source>Raw Logging</source>
        <translation>Jurnal de evenimente</translation>
    </message>
    <message>
        <source>Log Settings </source>
        <translation>Setări jurnal </translation>
    </message>
    <message>
        <source>Limit logs database size:</source>
        <translation>Limitează dimensiunea jurnalului:</translation>
    </message>
    <message>
        <source>Disabled</source>
        <translation>Dezactivat</translation>
    </message>
    <message>
        <source>By Size</source>
        <translation>După dimensiune</translation>
    </message>
    <message>
        <source>By Days</source>
        <translation>După vechime</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Salvează</translation>
    </message>
    <message>
        <source>Time Range</source>
        <translation>Interval de timp</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Toate</translation>
    </message>
    <message>
        <source>Last 24h</source>
        <translation>Ultimele 24 h</translation>
    </message>
    <message>
        <source>Last 3 days</source>
        <translation>Ultimele 3 zile</translation>
    </message>
    <message>
        <source>Last week</source>
        <translation>Ultima săptămână</translation>
    </message>
    <message>
        <source>Last month</source>
        <translation>Ultima lună</translation>
    </message>
    <message>
        <source>Export Logs</source>
        <translation>Exportă jurnalul</translation>
    </message>
    <message>
        <source>Clear Logs</source>
        <translation>Golește jurnalul</translation>
    </message>
    <message>
        <source>Timestamp</source>
        <translation>Data și ora</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>Descriere</translation>
    </message>
    <message>
        <source>User Description</source>
        <translation>Descriere utilizator</translation>
    </message>
    <message>
        <source>Manufacturer (VID)</source>
        <translation>Producător (VID)</translation>
    </message>
    <message>
        <source>PID</source>
        <translation>PID</translation>
    </message>
    <message>
        <source>Serial Number</source>
        <translation>Număr de serie</translation>
    </message>
    <message>
        <source>Users Logged</source>
        <translation>Utilizatori autentificați</translation>
    </message>
    <message>
        <source>Action</source>
        <translation>Acțiune</translation>
    </message>
    <message>
        <source>File Name</source>
        <translation>Nume fișier</translation>
    </message>
    <message>
        <source>File Type</source>
        <translation>Tip fișier</translation>
    </message>
    <message>
        <source>Kilobytes</source>
        <translation>Kiloocteți</translation>
    </message>
    <message>
        <source>Megabytes</source>
        <translation>Megaocteți</translation>
    </message>
    <message>
        <source>Gigabytes</source>
        <translation>Gigaocteți</translation>
    </message>
    <message>
        <source>Days</source>
        <translation>Zile</translation>
    </message>
    <message>
        <source>Weeks</source>
        <translation>Săptămâni</translation>
    </message>
    <message>
        <source>Months</source>
        <translation>Luni</translation>
    </message>
    <message>
        <source>Comma Separated Values (*.csv)</source>
        <translation>Valori separate prin virgulă (*.csv)</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Informații</translation>
    </message>
    <message>
        <source>Your logs have been successfully exported.</source>
        <translation>Jurnalul a fost exportat cu succes.</translation>
    </message>
    <message>
        <source>Your logs could not be exported.</source>
        <translation>Jurnalul nu a putut fi exportat.</translation>
    </message>
    <message>
        <source>The file could not be written: %1</source>
        <translation>Fișierul nu a putut fi scris: %1</translation>
    </message>
    <message>
        <source>The service did not answer.</source>
        <translation>Serviciul nu a răspuns.</translation>
    </message>
    <message>
        <source>Too many exports are running at once. Try again when one of them has finished.</source>
        <translation>Rulează prea multe exporturi în același timp. Încercați din nou după ce unul dintre ele s-a terminat.</translation>
    </message>
    <message>
        <source>The log was cleared during the export.</source>
        <translation>Jurnalul a fost golit în timpul exportului.</translation>
    </message>
    <message>
        <source>The service no longer holds this export: it was restarted, or the export was left unread for too long.</source>
        <translation>Serviciul nu mai păstrează acest export: a fost repornit sau exportul a rămas necitit prea mult timp.</translation>
    </message>
    <message>
        <source>The service could not read the log: %1</source>
        <translation>Serviciul nu a putut citi jurnalul: %1</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Deschide</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Stare</translation>
    </message>
    <message>
        <source>Please wait while your logs are being exported.</source>
        <translation>Vă rugăm să așteptați: jurnalul se exportă.</translation>
    </message>
    <message>
        <source>Confirm clear log</source>
        <translation>Confirmați golirea jurnalului</translation>
    </message>
    <message>
        <source>Are you sure you want to clear the log?</source>
        <translation>Sigur doriți să goliți jurnalul?</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Da</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Nu</translation>
    </message>
    <message>
        <source>The Log File was successfully cleared.</source>
        <translation>Jurnalul a fost golit cu succes.</translation>
    </message>
</context>
<context>
    <name>LogsReportTableModel</name>
    <message>
        <source>Confirm clear log</source>
        <translation>Confirmați golirea jurnalului</translation>
    </message>
    <message>
        <source>Are you sure you want to clear the log?</source>
        <translation>Sigur doriți să goliți jurnalul?</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Stare</translation>
    </message>
    <message>
        <source>The Log File was successfully cleared.</source>
        <translation>Jurnalul a fost golit cu succes.</translation>
    </message>
</context>
<context>
    <name>MinimizeInformationMessageBox</name>
    <message>
        <source>Orvane Velmo will be minimized to the system tray!</source>
        <translation>Orvane Velmo va fi minimizat în zona de notificare!</translation>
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
        <translation>Pentru a proteja toate calculatoarele din rețea dintr-un singur loc central, folosiți &lt;a href=&quot;%1&quot;&gt;Orvane&lt;/a&gt;. Oferă protecție pentru calculatoarele Windows și Mac și vă permite să le administrați printr-o interfață web. Orvane vă oferă și funcții suplimentare de securitate și monitorizare, necesare într-o rețea mai mare.&lt;p&gt;Încercați Orvane astăzi &lt;a href=&quot;%2&quot;&gt;aici.&lt;/a&gt;&lt;/p&gt;</translation>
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
        <translation>Starea protecției</translation>
    </message>
    <message>
        <source>Threats prevented</source>
        <translation>Amenințări blocate</translation>
    </message>
    <message>
        <source>Ports blocked</source>
        <translation>Porturi blocate</translation>
    </message>
    <message>
        <source>Devices blocked</source>
        <translation>Dispozitive blocate</translation>
    </message>
    <message>
        <source>Devices allowed</source>
        <translation>Dispozitive permise</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Stare</translation>
    </message>
    <message>
        <source>Devices</source>
        <translation>Dispozitive</translation>
    </message>
    <message>
        <source>Device Types</source>
        <translation>Tipuri de dispozitive</translation>
    </message>
    <message>
        <source>General Settings</source>
        <translation>Setări generale</translation>
    </message>
    <message>
        <source>Logs Report</source>
        <translation>Raport jurnal</translation>
    </message>
    <message>
        <source>Alerts Settings</source>
        <translation>Setări alerte</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Ajutor</translation>
    </message>
    <message>
        <source>About ORV Velmo</source>
        <translation>Despre ORV Velmo</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Actualizare</translation>
    </message>
    <message>
        <source>Farlane</source>
        <translation>Farlane</translation>
    </message>
    <message>
        <source>Rights</source>
        <translation>Drepturi</translation>
    </message>
    <message>
        <source>Reports and Analysis</source>
        <translation>Rapoarte și analiză</translation>
    </message>
    <message>
        <source>E-mail Alerts</source>
        <translation>Alerte prin e-mail</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Setări</translation>
    </message>
    <message>
        <source>Support</source>
        <translation>Asistență</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Despre</translation>
    </message>
    <message>
        <source>Device Control Enabled</source>
        <translation>Controlul dispozitivelor activat</translation>
    </message>
    <message>
        <source>Please wait while applying new rights on your devices.</source>
        <translation>Vă rugăm să așteptați: noile drepturi se aplică pe dispozitive.</translation>
    </message>
</context>
<context>
    <name>RightsWizardDialog</name>
    <message>
        <source>Select Right</source>
        <translation>Alege dreptul</translation>
    </message>
    <message>
        <source>Select right for device %1.</source>
        <translation>Alegeți dreptul pentru dispozitivul %1.</translation>
    </message>
    <message>
        <source>Deny Access</source>
        <translation>Refuză accesul</translation>
    </message>
    <message>
        <source>Allow Access</source>
        <translation>Permite accesul</translation>
    </message>
    <message>
        <source>Read Only Access</source>
        <translation>Acces doar în citire</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Salvează</translation>
    </message>
</context>
<context>
    <name>SystemAlertsPage</name>
    <message>
        <source>E-mail Alerts</source>
        <translation>Alerte prin e-mail</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Formular</translation>
    </message>
    <message>
        <source>Enable e-mail notifications for device activity on your protected PC.</source>
        <translation>Activează notificările prin e-mail despre activitatea dispozitivelor pe calculatorul protejat.</translation>
    </message>
    <message>
        <source>You can receive a notification via e-mail if an unauthorized mass storage device was connected to your PC.</source>
        <translation>Puteți primi o notificare prin e-mail dacă la calculator a fost conectat un dispozitiv de stocare neautorizat.</translation>
    </message>
    <message>
        <source>E-mail Settings</source>
        <translation>Setări e-mail</translation>
    </message>
    <message>
        <source>&amp;From:</source>
        <translation>&amp;De la:</translation>
    </message>
    <message>
        <source>&amp;To:</source>
        <translation>Că&amp;tre:</translation>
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
        <translation>&amp;Subiect:</translation>
    </message>
    <message>
        <source>SMTP Serve&amp;r:</source>
        <translation>Serve&amp;r SMTP:</translation>
    </message>
    <message>
        <source>SMTP Server requires authentication</source>
        <translation>Serverul SMTP cere autentificare</translation>
    </message>
    <message>
        <source>&amp;Username:</source>
        <translation>&amp;Utilizator:</translation>
    </message>
    <message>
        <source>&amp;Password:</source>
        <translation>&amp;Parolă:</translation>
    </message>
    <message>
        <source>Send test e-mail</source>
        <translation>Trimite un e-mail de test</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Salvează</translation>
    </message>
    <message>
        <source>There was an error while trying to send the e-mail. Please check your settings.</source>
        <translation>A apărut o eroare la trimiterea e-mailului. Vă rugăm să verificați setările.</translation>
    </message>
    <message>
        <source>E-mail sent successfully!</source>
        <translation>E-mailul a fost trimis cu succes!</translation>
    </message>
</context>
<context>
    <name>TipsDialog</name>
    <message>
        <source>Rights Configuration Assistant</source>
        <translation>Asistent de configurare a drepturilor</translation>
    </message>
    <message>
        <source>Here you can edit rights for device classes</source>
        <translation>Aici puteți edita drepturile tipurilor de dispozitive</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>Înapoi</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Înainte</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Stare</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Închide</translation>
    </message>
    <message>
        <source>Here you can edit rights for a particular connected device</source>
        <translation>Aici puteți edita drepturile unui anumit dispozitiv conectat</translation>
    </message>
    <message>
        <source>Please wait while applying new rights on your devices.</source>
        <translation>Vă rugăm să așteptați: noile drepturi se aplică pe dispozitive.</translation>
    </message>
</context>
<context>
    <name>UpdatePage</name>
    <message>
        <source>Update</source>
        <translation>Actualizare</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Formular</translation>
    </message>
    <message>
        <source>Version Information</source>
        <translation>Informații despre versiune</translation>
    </message>
    <message>
        <source>Current version installed:</source>
        <translation>Versiunea instalată:</translation>
    </message>
    <message>
        <source>Check for update</source>
        <translation>Căutați actualizări</translation>
    </message>
    <message>
        <source>Version %1 is available</source>
        <translation>Versiunea %1 este disponibilă</translation>
    </message>
    <message>
        <source>Version %1 is available.</source>
        <translation>Versiunea %1 este disponibilă.</translation>
    </message>
    <message>
        <source>Download now</source>
        <translation>Descărcați acum</translation>
    </message>
    <message>
        <source>Version %1 is ready to be installed.</source>
        <translation>Versiunea %1 este pregătită pentru instalare.</translation>
    </message>
    <message>
        <source>Install now</source>
        <translation>Instalați acum</translation>
    </message>
    <message>
        <source>Currently there is no update available. Please check again later.</source>
        <translation>Momentan nu este disponibilă nicio actualizare. Vă rugăm să verificați din nou mai târziu.</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Stare</translation>
    </message>
    <message>
        <source>Downloading version %1 of Orvane Velmo.</source>
        <translation>Se descarcă versiunea %1 a Orvane Velmo.</translation>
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
        <translation>Imagine frumoasă:</translation>
    </message>
    <message>
        <source>Some shortcuts here?</source>
        <translation>Câteva scurtături aici?</translation>
    </message>
    <message>
        <source>Welcome</source>
        <translation>Bun venit</translation>
    </message>
</context>
</TS>
