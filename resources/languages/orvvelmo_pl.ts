<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pl_PL">
<context>
    <name>AboutPage</name>
    <message>
        <source>About</source>
        <translation>O programie</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Formularz</translation>
    </message>
    <message>
        <source>Product Information</source>
        <translation>Informacje o produkcie</translation>
    </message>
    <message>
        <source>&lt;b&gt;Orvane Velmo &lt;h6&gt;version %1&lt;/h6&gt;&lt;/b&gt;</source>
        <translation>&lt;b&gt;Orvane Velmo &lt;h6&gt;wersja %1&lt;/h6&gt;&lt;/b&gt;</translation>
    </message>
    <message>
        <source>Copyright © Tarnix. All rights reserved.</source>
        <translation>Copyright © Tarnix. Wszelkie prawa zastrzeżone.</translation>
    </message>
    <message>
        <source>End User License Agreement</source>
        <translation>Umowa licencyjna użytkownika końcowego</translation>
    </message>
</context>
<context>
    <name>ComputerSettingsPage</name>
    <message>
        <source>English</source>
        <translation>Polski</translation>
    </message>
    <message>
        <source>General Settings</source>
        <translation>Ustawienia ogólne</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Formularz</translation>
    </message>
    <message>
        <source>File Tracing</source>
        <translation>Śledzenie plików</translation>
    </message>
    <message>
        <source>All files transferred to/from devices are monitored</source>
        <translation>Wszystkie pliki kopiowane na urządzenia i z urządzeń są monitorowane</translation>
    </message>
    <message>
        <source>Status:</source>
        <translation>Stan:</translation>
    </message>
    <message>
        <source>Security - Application Password Protection</source>
        <translation>Bezpieczeństwo - ochrona aplikacji hasłem</translation>
    </message>
    <message>
        <source>&amp;Old password:</source>
        <translation>&amp;Stare hasło:</translation>
    </message>
    <message>
        <source>&amp;New password:</source>
        <translation>&amp;Nowe hasło:</translation>
    </message>
    <message>
        <source>&amp;Confirm new password:</source>
        <translation>&amp;Potwierdź nowe hasło:</translation>
    </message>
    <message>
        <source>Password &amp;hint:</source>
        <translation>Po&amp;dpowiedź do hasła:</translation>
    </message>
    <message>
        <source>Reset password</source>
        <translation>Usuń hasło</translation>
    </message>
    <message>
        <source>Set password</source>
        <translation>Ustaw hasło</translation>
    </message>
    <message>
        <source>Application Language</source>
        <translation>Język aplikacji</translation>
    </message>
    <message>
        <source>Set current &amp;language:</source>
        <translation>Bieżący &amp;język:</translation>
    </message>
    <message>
        <source>User Notification</source>
        <translation>Powiadomienia użytkownika</translation>
    </message>
    <message>
        <source>The user will see a notification when an unauthorized device is connected. (Default - Activated)</source>
        <translation>Użytkownik zobaczy powiadomienie, gdy zostanie podłączone niedozwolone urządzenie. (Domyślnie - włączone)</translation>
    </message>
    <message>
        <source>Current status:</source>
        <translation>Bieżący stan:</translation>
    </message>
    <message>
        <source>Enabled</source>
        <translation>Włączone</translation>
    </message>
    <message>
        <source>Disable</source>
        <translation>Wyłącz</translation>
    </message>
    <message>
        <source>Disabled</source>
        <translation>Wyłączone</translation>
    </message>
    <message>
        <source>Enable</source>
        <translation>Włącz</translation>
    </message>
    <message>
        <source>File Tracing has been successfully disabled.</source>
        <translation>Śledzenie plików zostało wyłączone.</translation>
    </message>
    <message>
        <source>File Tracing has been successfully enabled.</source>
        <translation>Śledzenie plików zostało włączone.</translation>
    </message>
    <message>
        <source>Not yet protected by a password.</source>
        <translation>Aplikacja nie jest jeszcze chroniona hasłem.</translation>
    </message>
    <message>
        <source>&lt;a href =&quot;sss&quot;&gt;Set Password&lt;/a&gt;</source>
        <translation>&lt;a href =&quot;sss&quot;&gt;Ustaw hasło&lt;/a&gt;</translation>
    </message>
    <message>
        <source>Password protection set.</source>
        <translation>Ochrona hasłem jest włączona.</translation>
    </message>
    <message>
        <source>&lt;a href =&quot;sss&quot;&gt;Change password&lt;/a&gt;</source>
        <translation>&lt;a href =&quot;sss&quot;&gt;Zmień hasło&lt;/a&gt;</translation>
    </message>
    <message>
        <source>Error: the password could not be read. Please try again.</source>
        <translation>Błąd: nie udało się odczytać hasła. Spróbuj ponownie.</translation>
    </message>
    <message>
        <source>Error: Incorrect password</source>
        <translation>Błąd: nieprawidłowe hasło</translation>
    </message>
    <message>
        <source>Error, passwords don&apos;t match.</source>
        <translation>Błąd: hasła nie są zgodne.</translation>
    </message>
    <message>
        <source>Started</source>
        <translation>Włączone</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Zatrzymaj</translation>
    </message>
    <message>
        <source>Stopped</source>
        <translation>Wyłączone</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Uruchom</translation>
    </message>
</context>
<context>
    <name>ContactSupportForm</name>
    <message>
        <source>Form</source>
        <translation>Formularz</translation>
    </message>
    <message>
        <source>Sender &amp;e-mail:</source>
        <translation>&amp;E-mail nadawcy:</translation>
    </message>
    <message>
        <source>&amp;Subject:</source>
        <translation>&amp;Temat:</translation>
    </message>
    <message>
        <source>&amp;Content</source>
        <translation>T&amp;reść</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>Wyślij</translation>
    </message>
    <message>
        <source>E-mail sent successfully! Our Support Department will contact you in the shortest time possible.</source>
        <translation>Wiadomość została wysłana! Nasz dział wsparcia skontaktuje się z Tobą najszybciej, jak to możliwe.</translation>
    </message>
    <message>
        <source>Contact Support</source>
        <translation>Kontakt z pomocą techniczną</translation>
    </message>
    <message>
        <source>ORV Velmo Support</source>
        <translation>Wsparcie ORV Velmo</translation>
    </message>
    <message>
        <source>There was an error while trying to send the e-mail. Please check your e-mail settings.</source>
        <translation>Podczas wysyłania wiadomości wystąpił błąd. Sprawdź ustawienia poczty e-mail.</translation>
    </message>
</context>
<context>
    <name>DeviceClassesPage</name>
    <message>
        <source>Edit Device Type Rights</source>
        <translation>Edytuj uprawnienia typów urządzeń</translation>
    </message>
    <message>
        <source>Example: when you select Deny Access for Local Printers, your printers will be blocked!</source>
        <translation>Przykład: jeśli dla typu Drukarki lokalne wybierzesz „Odmów dostępu”, Twoje drukarki zostaną zablokowane!</translation>
    </message>
    <message>
        <source>Plumwick Secure</source>
        <translation>Plumwick Secure</translation>
    </message>
    <message>
        <source>Deny Access</source>
        <translation>Odmów dostępu</translation>
    </message>
    <message>
        <source>Allow Access</source>
        <translation>Zezwól na dostęp</translation>
    </message>
    <message>
        <source>Read Only Access</source>
        <translation>Dostęp tylko do odczytu</translation>
    </message>
    <message>
        <source>USB Storage Device</source>
        <translation>Pamięć masowa USB</translation>
    </message>
    <message>
        <source>Internal CD or DVD RW</source>
        <translation>Wewnętrzna nagrywarka CD lub DVD</translation>
    </message>
    <message>
        <source>Internal Card Reader</source>
        <translation>Wewnętrzny czytnik kart</translation>
    </message>
    <message>
        <source>Internal Floppy Drive</source>
        <translation>Wewnętrzna stacja dyskietek</translation>
    </message>
    <message>
        <source>Local Printers</source>
        <translation>Drukarki lokalne</translation>
    </message>
    <message>
        <source>Windows Portable Device</source>
        <translation>Przenośne urządzenie Windows</translation>
    </message>
    <message>
        <source>Digital Camera</source>
        <translation>Aparat cyfrowy</translation>
    </message>
    <message>
        <source>BlackBerry</source>
        <translation>BlackBerry</translation>
    </message>
    <message>
        <source>Mobile Phones (Sony Ericsson, etc.)</source>
        <translation>Telefony komórkowe (Sony Ericsson itp.)</translation>
    </message>
    <message>
        <source>SmartPhone (USB Sync)</source>
        <translation>Smartfon (synchronizacja USB)</translation>
    </message>
    <message>
        <source>SmartPhone (Windows CE)</source>
        <translation>Smartfon (Windows CE)</translation>
    </message>
    <message>
        <source>SmartPhone (Symbian)</source>
        <translation>Smartfon (Symbian)</translation>
    </message>
    <message>
        <source>Webcam</source>
        <translation>Kamera internetowa</translation>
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
        <translation>Magistrala FireWire</translation>
    </message>
    <message>
        <source>Serial ATA Controller</source>
        <translation>Kontroler Serial ATA</translation>
    </message>
    <message>
        <source>PCMCIA Device</source>
        <translation>Urządzenie PCMCIA</translation>
    </message>
    <message>
        <source>Card Reader Device (MTD)</source>
        <translation>Czytnik kart (MTD)</translation>
    </message>
    <message>
        <source>Card Reader Device (SCSI)</source>
        <translation>Czytnik kart (SCSI)</translation>
    </message>
    <message>
        <source>ZIP Drive</source>
        <translation>Napęd ZIP</translation>
    </message>
    <message>
        <source>Allow All</source>
        <translation>Zezwól na wszystkie</translation>
    </message>
    <message>
        <source>Block All</source>
        <translation>Zablokuj wszystkie</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Zapisz</translation>
    </message>
</context>
<context>
    <name>DevicesLogCache</name>
    <message>
        <source>Connected</source>
        <translation>Podłączono</translation>
    </message>
    <message>
        <source>Enabled</source>
        <translation>Włączono</translation>
    </message>
    <message>
        <source>Disabled</source>
        <translation>Wyłączono</translation>
    </message>
    <message>
        <source>File read</source>
        <translation>Odczyt pliku</translation>
    </message>
    <message>
        <source>File write</source>
        <translation>Zapis pliku</translation>
    </message>
    <message>
        <source>File read-write</source>
        <translation>Odczyt i zapis pliku</translation>
    </message>
    <message>
        <source>File rename</source>
        <translation>Zmiana nazwy pliku</translation>
    </message>
    <message>
        <source>File delete</source>
        <translation>Usunięcie pliku</translation>
    </message>
    <message>
        <source>Kaldor Device</source>
        <translation>Urządzenie Kaldor</translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation>Odłączono</translation>
    </message>
</context>
<context>
    <name>DevicesPage</name>
    <message>
        <source>Edit Device Rights</source>
        <translation>Edytuj uprawnienia urządzeń</translation>
    </message>
    <message>
        <source>User Description</source>
        <translation>Opis użytkownika</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>Opis</translation>
    </message>
    <message>
        <source>Device Type</source>
        <translation>Typ urządzenia</translation>
    </message>
    <message>
        <source>Last Connected</source>
        <translation>Ostatnie podłączenie</translation>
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
        <translation>Numer seryjny</translation>
    </message>
    <message>
        <source>Capacity</source>
        <translation>Pojemność</translation>
    </message>
    <message>
        <source>Allow All</source>
        <translation>Zezwól na wszystkie</translation>
    </message>
    <message>
        <source>Block All</source>
        <translation>Zablokuj wszystkie</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Odśwież</translation>
    </message>
    <message>
        <source>To change the Rights for a device, just click on the colored bubble icon (red, yellow, green or gray).</source>
        <translation>Aby zmienić uprawnienia urządzenia, kliknij kolorową ikonę bąbelka (czerwoną, żółtą, zieloną lub szarą).</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Nieznane</translation>
    </message>
    <message>
        <source>USB Storage Device</source>
        <translation>Pamięć masowa USB</translation>
    </message>
    <message>
        <source>Digital Camera</source>
        <translation>Aparat cyfrowy</translation>
    </message>
    <message>
        <source>Smartphone (USB Sync)</source>
        <translation>Smartfon (synchronizacja USB)</translation>
    </message>
    <message>
        <source>Smartphone (Windows CE)</source>
        <translation>Smartfon (Windows CE)</translation>
    </message>
    <message>
        <source>Smartphone (Nokia N73)</source>
        <translation>Smartfon (Nokia N73)</translation>
    </message>
    <message>
        <source>Internal Card Reader</source>
        <translation>Wewnętrzny czytnik kart</translation>
    </message>
    <message>
        <source>PCMCIA Device</source>
        <translation>Urządzenie PCMCIA</translation>
    </message>
    <message>
        <source>Firewire Bus</source>
        <translation>Magistrala FireWire</translation>
    </message>
    <message>
        <source>ZIP Drive</source>
        <translation>Napęd ZIP</translation>
    </message>
    <message>
        <source>Internal CD or DVD RW</source>
        <translation>Wewnętrzna nagrywarka CD lub DVD</translation>
    </message>
    <message>
        <source>Internal Floppy Drive</source>
        <translation>Wewnętrzna stacja dyskietek</translation>
    </message>
    <message>
        <source>Memory Technology Driver Card Reader Device</source>
        <translation>Czytnik kart (Memory Technology Driver)</translation>
    </message>
    <message>
        <source>SCSI Adapter Card Reader Device</source>
        <translation>Czytnik kart na adapterze SCSI</translation>
    </message>
    <message>
        <source>Windows Portable Device</source>
        <translation>Przenośne urządzenie Windows</translation>
    </message>
    <message>
        <source>Mobile Phone (Sony Ericsson, etc.)</source>
        <translation>Telefon komórkowy (Sony Ericsson itp.)</translation>
    </message>
    <message>
        <source>Local Printer</source>
        <translation>Drukarka lokalna</translation>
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
        <translation>Kamera internetowa</translation>
    </message>
    <message>
        <source>Serial Port</source>
        <translation>Port szeregowy</translation>
    </message>
    <message>
        <source>Serial ATA Controller</source>
        <translation>Kontroler Serial ATA</translation>
    </message>
    <message>
        <source>Thunderbolt</source>
        <translation>Thunderbolt</translation>
    </message>
    <message>
        <source>Unknown Device</source>
        <translation>Nieznane urządzenie</translation>
    </message>
    <message>
        <source>The device is not authorized</source>
        <translation>Urządzenie nie jest dozwolone</translation>
    </message>
    <message>
        <source>The device is authorized</source>
        <translation>Urządzenie jest dozwolone</translation>
    </message>
    <message>
        <source>The device has read only access</source>
        <translation>Urządzenie ma dostęp tylko do odczytu</translation>
    </message>
    <message>
        <source>The device is not connected</source>
        <translation>Urządzenie nie jest podłączone</translation>
    </message>
    <message>
        <source>N\A</source>
        <translation>b.d.</translation>
    </message>
    <message>
        <source>Explore Device</source>
        <translation>Przeglądaj urządzenie</translation>
    </message>
    <message>
        <source>Edit User Description</source>
        <translation>Edytuj opis użytkownika</translation>
    </message>
    <message>
        <source>Select Right</source>
        <translation>Wybierz uprawnienie</translation>
    </message>
    <message>
        <source>Delete Device</source>
        <translation>Usuń urządzenie</translation>
    </message>
</context>
<context>
    <name>HelpPage</name>
    <message>
        <source>Help</source>
        <translation>Pomoc</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Formularz</translation>
    </message>
    <message>
        <source>Get Help</source>
        <translation>Uzyskaj pomoc</translation>
    </message>
    <message>
        <source>Open the User Manual:</source>
        <translation>Otwórz podręcznik użytkownika:</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Otwórz</translation>
    </message>
    <message>
        <source>Online Help</source>
        <translation>Pomoc online</translation>
    </message>
    <message>
        <source>Contact Support</source>
        <translation>Kontakt z pomocą techniczną</translation>
    </message>
    <message>
        <source>Sender &amp;e-mail:</source>
        <translation>&amp;E-mail nadawcy:</translation>
    </message>
    <message>
        <source>&amp;Subject:</source>
        <translation>&amp;Temat:</translation>
    </message>
    <message>
        <source>&amp;Content:</source>
        <translation>T&amp;reść:</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>Wyślij</translation>
    </message>
    <message>
        <source>E-mail sent successfully! Our Support Department will contact you in the shortest time possible.</source>
        <translation>Wiadomość została wysłana! Nasz dział wsparcia skontaktuje się z Tobą najszybciej, jak to możliwe.</translation>
    </message>
    <message>
        <source>ORV Velmo Support</source>
        <translation>Wsparcie ORV Velmo</translation>
    </message>
    <message>
        <source>There was an error while trying to send the e-mail. Please check your e-mail settings.</source>
        <translation>Podczas wysyłania wiadomości wystąpił błąd. Sprawdź ustawienia poczty e-mail.</translation>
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
        <translation>Wybierz język</translation>
    </message>
    <message>
        <source>Set current &amp;language:</source>
        <translation>Bieżący &amp;język:</translation>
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
        <translation>Logowanie</translation>
    </message>
    <message>
        <source>This application is password protected.</source>
        <translation>Ta aplikacja jest chroniona hasłem.</translation>
    </message>
    <message>
        <source>Enter password:</source>
        <translation>Wpisz hasło:</translation>
    </message>
    <message>
        <source>&lt;a href =&quot;s&quot;&gt;Password hint&lt;/a&gt;</source>
        <translation>&lt;a href =&quot;s&quot;&gt;Podpowiedź do hasła&lt;/a&gt;</translation>
    </message>
    <message>
        <source>Error: Incorrect password</source>
        <translation>Błąd: nieprawidłowe hasło</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>No hint defined!</source>
        <translation>Nie ustawiono podpowiedzi!</translation>
    </message>
</context>
<context>
    <name>LogsReportPage</name>
    <message>
        <source>Raw Logging</source>
        <translation>Dziennik zdarzeń</translation>
    </message>
    <message>
        <source>Log Settings </source>
        <translation>Ustawienia dziennika </translation>
    </message>
    <message>
        <source>Limit logs database size:</source>
        <translation>Ogranicz rozmiar bazy dziennika:</translation>
    </message>
    <message>
        <source>Disabled</source>
        <translation>Wyłączone</translation>
    </message>
    <message>
        <source>By Size</source>
        <translation>Według rozmiaru</translation>
    </message>
    <message>
        <source>By Days</source>
        <translation>Według czasu</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Zapisz</translation>
    </message>
    <message>
        <source>Time Range</source>
        <translation>Zakres czasu</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Wszystkie</translation>
    </message>
    <message>
        <source>Last 24h</source>
        <translation>Ostatnie 24 h</translation>
    </message>
    <message>
        <source>Last 3 days</source>
        <translation>Ostatnie 3 dni</translation>
    </message>
    <message>
        <source>Last week</source>
        <translation>Ostatni tydzień</translation>
    </message>
    <message>
        <source>Last month</source>
        <translation>Ostatni miesiąc</translation>
    </message>
    <message>
        <source>Export Logs</source>
        <translation>Eksportuj dziennik</translation>
    </message>
    <message>
        <source>Clear Logs</source>
        <translation>Wyczyść dziennik</translation>
    </message>
    <message>
        <source>Timestamp</source>
        <translation>Czas</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>Opis</translation>
    </message>
    <message>
        <source>User Description</source>
        <translation>Opis użytkownika</translation>
    </message>
    <message>
        <source>Manufacturer (VID)</source>
        <translation>Producent (VID)</translation>
    </message>
    <message>
        <source>PID</source>
        <translation>PID</translation>
    </message>
    <message>
        <source>Serial Number</source>
        <translation>Numer seryjny</translation>
    </message>
    <message>
        <source>Users Logged</source>
        <translation>Zalogowani użytkownicy</translation>
    </message>
    <message>
        <source>Action</source>
        <translation>Zdarzenie</translation>
    </message>
    <message>
        <source>File Name</source>
        <translation>Nazwa pliku</translation>
    </message>
    <message>
        <source>File Type</source>
        <translation>Typ pliku</translation>
    </message>
    <message>
        <source>Kilobytes</source>
        <translation>Kilobajty</translation>
    </message>
    <message>
        <source>Megabytes</source>
        <translation>Megabajty</translation>
    </message>
    <message>
        <source>Gigabytes</source>
        <translation>Gigabajty</translation>
    </message>
    <message>
        <source>Days</source>
        <translation>Dni</translation>
    </message>
    <message>
        <source>Weeks</source>
        <translation>Tygodnie</translation>
    </message>
    <message>
        <source>Months</source>
        <translation>Miesiące</translation>
    </message>
    <message>
        <source>Comma Separated Values (*.csv)</source>
        <translation>Wartości rozdzielane przecinkami (*.csv)</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Informacja</translation>
    </message>
    <message>
        <source>Your logs have been successfully exported.</source>
        <translation>Dziennik został wyeksportowany.</translation>
    </message>
    <message>
        <source>Your logs could not be exported.</source>
        <translation>Nie udało się wyeksportować dziennika.</translation>
    </message>
    <message>
        <source>The file could not be written: %1</source>
        <translation>Nie można zapisać pliku: %1</translation>
    </message>
    <message>
        <source>The service did not answer.</source>
        <translation>Usługa nie odpowiedziała.</translation>
    </message>
    <message>
        <source>Too many exports are running at once. Try again when one of them has finished.</source>
        <translation>Zbyt wiele eksportów trwa jednocześnie. Spróbuj ponownie, gdy jeden z nich się zakończy.</translation>
    </message>
    <message>
        <source>The log was cleared during the export.</source>
        <translation>Dziennik został wyczyszczony podczas eksportu.</translation>
    </message>
    <message>
        <source>The service no longer holds this export: it was restarted, or the export was left unread for too long.</source>
        <translation>Usługa nie przechowuje już tego eksportu: została uruchomiona ponownie lub eksport zbyt długo pozostawał nieodczytany.</translation>
    </message>
    <message>
        <source>The service could not read the log: %1</source>
        <translation>Usługa nie mogła odczytać dziennika: %1</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Otwórz</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Stan</translation>
    </message>
    <message>
        <source>Please wait while your logs are being exported.</source>
        <translation>Poczekaj, trwa eksportowanie dziennika.</translation>
    </message>
    <message>
        <source>Confirm clear log</source>
        <translation>Potwierdź wyczyszczenie dziennika</translation>
    </message>
    <message>
        <source>Are you sure you want to clear the log?</source>
        <translation>Czy na pewno chcesz wyczyścić dziennik?</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Tak</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Nie</translation>
    </message>
    <message>
        <source>The Log File was successfully cleared.</source>
        <translation>Dziennik został wyczyszczony.</translation>
    </message>
</context>
<context>
    <name>LogsReportTableModel</name>
    <message>
        <source>Confirm clear log</source>
        <translation>Potwierdź wyczyszczenie dziennika</translation>
    </message>
    <message>
        <source>Are you sure you want to clear the log?</source>
        <translation>Czy na pewno chcesz wyczyścić dziennik?</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Stan</translation>
    </message>
    <message>
        <source>The Log File was successfully cleared.</source>
        <translation>Dziennik został wyczyszczony.</translation>
    </message>
</context>
<context>
    <name>MinimizeInformationMessageBox</name>
    <message>
        <source>Orvane Velmo will be minimized to the system tray!</source>
        <translation>Orvane Velmo zostanie zminimalizowany do zasobnika systemowego!</translation>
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
        <translation>Formularz</translation>
    </message>
    <message>
        <source>To protect all computers in your network from one central place use &lt;a href=&quot;%1&quot;&gt;Orvane&lt;/a&gt;. It offers protection for Windows and Mac computers and lets you manage them through a web-based interface. Orvane offers you also additional security and monitoring features that are required in a larger network.&lt;p&gt;Try Orvane today &lt;a href=&quot;%2&quot;&gt;here.&lt;/a&gt;&lt;/p&gt;</source>
        <translation>Aby chronić wszystkie komputery w sieci z jednego centralnego miejsca, użyj &lt;a href=&quot;%1&quot;&gt;Orvane&lt;/a&gt;. Chroni komputery z systemem Windows i Mac i pozwala zarządzać nimi przez interfejs WWW. Orvane oferuje również dodatkowe funkcje bezpieczeństwa i monitorowania, potrzebne w większej sieci.&lt;p&gt;Wypróbuj Orvane już dziś &lt;a href=&quot;%2&quot;&gt;tutaj.&lt;/a&gt;&lt;/p&gt;</translation>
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
        <translation>Stan ochrony</translation>
    </message>
    <message>
        <source>Threats prevented</source>
        <translation>Zablokowane zagrożenia</translation>
    </message>
    <message>
        <source>Ports blocked</source>
        <translation>Zablokowane porty</translation>
    </message>
    <message>
        <source>Devices blocked</source>
        <translation>Zablokowane urządzenia</translation>
    </message>
    <message>
        <source>Devices allowed</source>
        <translation>Dozwolone urządzenia</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Stan</translation>
    </message>
    <message>
        <source>Devices</source>
        <translation>Urządzenia</translation>
    </message>
    <message>
        <source>Device Types</source>
        <translation>Typy urządzeń</translation>
    </message>
    <message>
        <source>General Settings</source>
        <translation>Ustawienia ogólne</translation>
    </message>
    <message>
        <source>Logs Report</source>
        <translation>Raport dziennika</translation>
    </message>
    <message>
        <source>Alerts Settings</source>
        <translation>Ustawienia alertów</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Pomoc</translation>
    </message>
    <message>
        <source>About ORV Velmo</source>
        <translation>O programie ORV Velmo</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Aktualizacja</translation>
    </message>
    <message>
        <source>Farlane</source>
        <translation>Farlane</translation>
    </message>
    <message>
        <source>Rights</source>
        <translation>Uprawnienia</translation>
    </message>
    <message>
        <source>Reports and Analysis</source>
        <translation>Raporty i analizy</translation>
    </message>
    <message>
        <source>E-mail Alerts</source>
        <translation>Alerty e-mail</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Ustawienia</translation>
    </message>
    <message>
        <source>Support</source>
        <translation>Wsparcie</translation>
    </message>
    <message>
        <source>About</source>
        <translation>O programie</translation>
    </message>
    <message>
        <source>Device Control Enabled</source>
        <translation>Kontrola urządzeń włączona</translation>
    </message>
    <message>
        <source>Please wait while applying new rights on your devices.</source>
        <translation>Poczekaj, trwa stosowanie nowych uprawnień do urządzeń.</translation>
    </message>
</context>
<context>
    <name>RightsWizardDialog</name>
    <message>
        <source>Select Right</source>
        <translation>Wybierz uprawnienie</translation>
    </message>
    <message>
        <source>Select right for device %1.</source>
        <translation>Wybierz uprawnienie dla urządzenia %1.</translation>
    </message>
    <message>
        <source>Deny Access</source>
        <translation>Odmów dostępu</translation>
    </message>
    <message>
        <source>Allow Access</source>
        <translation>Zezwól na dostęp</translation>
    </message>
    <message>
        <source>Read Only Access</source>
        <translation>Dostęp tylko do odczytu</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Zapisz</translation>
    </message>
</context>
<context>
    <name>SystemAlertsPage</name>
    <message>
        <source>E-mail Alerts</source>
        <translation>Alerty e-mail</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Formularz</translation>
    </message>
    <message>
        <source>Enable e-mail notifications for device activity on your protected PC.</source>
        <translation>Włącz powiadomienia e-mail o aktywności urządzeń na chronionym komputerze.</translation>
    </message>
    <message>
        <source>You can receive a notification via e-mail if an unauthorized mass storage device was connected to your PC.</source>
        <translation>Możesz otrzymywać powiadomienia e-mail, gdy do komputera zostanie podłączone niedozwolone urządzenie pamięci masowej.</translation>
    </message>
    <message>
        <source>E-mail Settings</source>
        <translation>Ustawienia poczty e-mail</translation>
    </message>
    <message>
        <source>&amp;From:</source>
        <translation>&amp;Od:</translation>
    </message>
    <message>
        <source>&amp;To:</source>
        <translation>&amp;Do:</translation>
    </message>
    <message>
        <source>&amp;Cc:</source>
        <translation>D&amp;W:</translation>
    </message>
    <message>
        <source>&amp;Bcc:</source>
        <translation>&amp;UDW:</translation>
    </message>
    <message>
        <source>&amp;Subject:</source>
        <translation>&amp;Temat:</translation>
    </message>
    <message>
        <source>SMTP Serve&amp;r:</source>
        <translation>Serwer S&amp;MTP:</translation>
    </message>
    <message>
        <source>SMTP Server requires authentication</source>
        <translation>Serwer SMTP wymaga uwierzytelniania</translation>
    </message>
    <message>
        <source>&amp;Username:</source>
        <translation>&amp;Nazwa użytkownika:</translation>
    </message>
    <message>
        <source>&amp;Password:</source>
        <translation>&amp;Hasło:</translation>
    </message>
    <message>
        <source>Send test e-mail</source>
        <translation>Wyślij wiadomość testową</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Zapisz</translation>
    </message>
    <message>
        <source>There was an error while trying to send the e-mail. Please check your settings.</source>
        <translation>Podczas wysyłania wiadomości wystąpił błąd. Sprawdź ustawienia.</translation>
    </message>
    <message>
        <source>E-mail sent successfully!</source>
        <translation>Wiadomość została wysłana!</translation>
    </message>
</context>
<context>
    <name>TipsDialog</name>
    <message>
        <source>Rights Configuration Assistant</source>
        <translation>Kreator konfiguracji uprawnień</translation>
    </message>
    <message>
        <source>Here you can edit rights for device classes</source>
        <translation>Tutaj możesz edytować uprawnienia typów urządzeń</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>Wstecz</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Dalej</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Stan</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Zamknij</translation>
    </message>
    <message>
        <source>Here you can edit rights for a particular connected device</source>
        <translation>Tutaj możesz edytować uprawnienia wybranego podłączonego urządzenia</translation>
    </message>
    <message>
        <source>Please wait while applying new rights on your devices.</source>
        <translation>Poczekaj, trwa stosowanie nowych uprawnień do urządzeń.</translation>
    </message>
</context>
<context>
    <name>UpdatePage</name>
    <message>
        <source>Update</source>
        <translation>Aktualizacja</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Formularz</translation>
    </message>
    <message>
        <source>Version Information</source>
        <translation>Informacje o wersji</translation>
    </message>
    <message>
        <source>Current version installed:</source>
        <translation>Zainstalowana wersja:</translation>
    </message>
    <message>
        <source>Check for update</source>
        <translation>Sprawdź aktualizacje</translation>
    </message>
    <message>
        <source>Version %1 is available</source>
        <translation>Dostępna jest wersja %1</translation>
    </message>
    <message>
        <source>Version %1 is available.</source>
        <translation>Dostępna jest wersja %1.</translation>
    </message>
    <message>
        <source>Download now</source>
        <translation>Pobierz teraz</translation>
    </message>
    <message>
        <source>Version %1 is ready to be installed.</source>
        <translation>Wersja %1 jest gotowa do instalacji.</translation>
    </message>
    <message>
        <source>Install now</source>
        <translation>Zainstaluj teraz</translation>
    </message>
    <message>
        <source>Currently there is no update available. Please check again later.</source>
        <translation>Obecnie nie ma dostępnych aktualizacji. Spróbuj ponownie później.</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Stan</translation>
    </message>
    <message>
        <source>Downloading version %1 of Orvane Velmo.</source>
        <translation>Pobieranie wersji %1 programu Orvane Velmo.</translation>
    </message>
</context>
<context>
    <name>WelcomePage</name>
    <message>
        <source>Form</source>
        <translation>Formularz</translation>
    </message>
    <message>
        <source>Nice picture:</source>
        <translation>Ładny obrazek:</translation>
    </message>
    <message>
        <source>Some shortcuts here?</source>
        <translation>Kilka skrótów tutaj?</translation>
    </message>
    <message>
        <source>Welcome</source>
        <translation>Witamy</translation>
    </message>
</context>
</TS>
