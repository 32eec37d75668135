// Writes the user manuals, one PDF per language, into the folder given:
//   orv-makemanuals <folder>
// The build runs it so that the manuals sit in bin/Resource beside the programs. Romanian
// readers get the English manual, so there is no Romanian file.
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QString>
#include <QTextDocument>

#include <cstdio>
#include <vector>

namespace {

// One heading with its paragraph. html() turns each Section into an h2 element followed by a p
// element.
struct Section
{
    // UTF-8 plain text, not HTML. html() escapes it, so any tag written here would show up in the
    // PDF as literal characters.
    const char *title;
    // A single paragraph. It holds no line breaks or lists, because html() wraps it whole in one p
    // element.
    const char *text;
};

// Holds everything that goes into one PDF. main() writes one file per entry of manuals(), so
// adding a language means adding an entry there.
struct Manual
{
    // Becomes the end of the file name, so "de" gives a name ending in _de.pdf. Each entry needs
    // its own code, or a later entry silently overwrites the file of an earlier one.
    const char *code;
    // Used twice: as the visible h1 heading and as the title in the PDF's metadata.
    const char *title;
    // The first paragraph, placed right under the h1 heading and before any section.
    const char *intro;
    // Rendered in vector order. An empty vector yields a manual with only the heading and the
    // intro.
    std::vector<Section> sections;
};

// The texts are UTF-8.
const std::vector<Manual> &manuals()
{
    // A function-local static, so the table is built once, on the first call, and lives until the
    // program ends. It is returned by reference, so callers iterate it without copying it. main()
    // writes the five entries in the order listed here.
    static const std::vector<Manual> all = {
        {"en",
         "Orvane Velmo User Manual",
         "Orvane Velmo decides which devices this computer may use. Every device class and every "
         "device seen so far has a right: deny access, allow access or read-only access. Storage "
         "media follow these rights as soon as they are plugged in, and the notifier warns you at "
         "once when an unauthorized device is connected.",
         {{"Device Types",
           "Choose a right for each device class (USB storage devices, FireWire, Thunderbolt, "
           "card readers, CD and DVD drives, phones, cameras, printers and more) and save. The "
           "new rights apply at once, also to the devices already connected."},
          {"Devices",
           "Every device that has been connected is listed with its class, vendor, product and "
           "serial number. Give a single device a right of its own, which goes before the right "
           "of its class, or describe it in your own words."},
          {"Logs Report",
           "The activity log shows when devices were connected and disconnected and, with file "
           "tracing on, which files were read, written, renamed or deleted. Filter it by time, "
           "sort it, export it as a CSV file or clear it."},
          {"E-mail Alerts",
           "Enter a sender, the recipients and your SMTP server to receive an e-mail whenever an "
           "unauthorized device is connected. \u201cSend test e-mail\u201d checks the settings."},
          {"General Settings",
           "Switch file tracing and the notifier on or off, protect the application with a "
           "password and choose the language."},
          {"Help", "The Help page opens this manual, the online help and the FAQ, and sends your "
                   "questions to our support team."}}},
        {"de",
         "Orvane Velmo Benutzerhandbuch",
         "Orvane Velmo legt fest, welche Geräte dieser Computer verwenden darf. Jede Geräteklasse "
         "und jedes bisher erkannte Gerät hat ein Recht: Zugriff verweigern, Zugriff erlauben "
         "oder nur Lesezugriff. Speichermedien folgen diesen Rechten, sobald sie angeschlossen "
         "werden, und der Notifier warnt Sie sofort, wenn ein nicht autorisiertes Gerät "
         "angeschlossen wird.",
         {{"Gerätetypen",
           "Wählen Sie für jede Geräteklasse (USB-Speichergeräte, FireWire, Thunderbolt, "
           "Kartenleser, CD- und DVD-Laufwerke, Telefone, Kameras, Drucker und weitere) ein Recht "
           "und speichern Sie. Die neuen Rechte gelten sofort, auch für bereits angeschlossene "
           "Geräte."},
          {"Geräte",
           "Jedes Gerät, das angeschlossen war, wird mit Klasse, Hersteller, Produkt und "
           "Seriennummer aufgeführt. Geben Sie einem einzelnen Gerät ein eigenes Recht, das vor "
           "dem Recht seiner Klasse gilt, oder beschreiben Sie es mit eigenen Worten."},
          {"Protokoll",
           "Das Aktivitätsprotokoll zeigt, wann Geräte angeschlossen und getrennt wurden, und bei "
           "eingeschalteter Dateiverfolgung, welche Dateien gelesen, geschrieben, umbenannt oder "
           "gelöscht wurden. Filtern Sie es nach Zeit, sortieren Sie es, exportieren Sie es als "
           "CSV-Datei oder leeren Sie es."},
          {"E-Mail-Benachrichtigungen",
           "Geben Sie Absender, Empfänger und Ihren SMTP-Server an, um eine E-Mail zu erhalten, "
           "sobald ein nicht autorisiertes Gerät angeschlossen wird. \u201eTest-E-Mail "
           "senden\u201c prüft die Einstellungen."},
          {"Allgemeine Einstellungen",
           "Schalten Sie die Dateiverfolgung und den Notifier ein oder aus, schützen Sie die "
           "Anwendung mit einem Kennwort und wählen Sie die Sprache."},
          {"Hilfe",
           "Die Hilfeseite öffnet dieses Handbuch, die Online-Hilfe und die FAQ und sendet Ihre "
           "Fragen an unser Support-Team."}}},
        {"fr",
         "Orvane Velmo Manuel de l\u2019utilisateur",
         "Orvane Velmo décide quels périphériques cet ordinateur peut utiliser. Chaque classe de "
         "périphériques et chaque périphérique déjà vu a un droit : accès refusé, accès autorisé "
         "ou accès en lecture seule. Les supports de stockage suivent ces droits dès leur "
         "branchement, et le notificateur vous avertit aussitôt qu\u2019un périphérique non "
         "autorisé est connecté.",
         {{"Types de périphériques",
           "Choisissez un droit pour chaque classe de périphériques (stockage USB, FireWire, "
           "Thunderbolt, lecteurs de cartes, lecteurs CD et DVD, téléphones, appareils photo, "
           "imprimantes et autres) puis enregistrez. Les nouveaux droits s\u2019appliquent "
           "aussitôt, y compris aux périphériques déjà connectés."},
          {"Périphériques",
           "Chaque périphérique déjà connecté est listé avec sa classe, son fabricant, son "
           "produit et son numéro de série. Donnez à un périphérique un droit qui lui est propre, "
           "prioritaire sur celui de sa classe, ou décrivez-le avec vos propres mots."},
          {"Journal",
           "Le journal d\u2019activité indique quand des périphériques ont été connectés et "
           "déconnectés et, si le suivi des fichiers est actif, quels fichiers ont été lus, "
           "écrits, renommés ou supprimés. Filtrez-le par période, triez-le, exportez-le au "
           "format CSV ou videz-le."},
          {"Alertes par e-mail",
           "Indiquez un expéditeur, les destinataires et votre serveur SMTP pour recevoir un "
           "e-mail dès qu\u2019un périphérique non autorisé est connecté. « Envoyer un e-mail de "
           "test » vérifie les paramètres."},
          {"Paramètres généraux",
           "Activez ou désactivez le suivi des fichiers et le notificateur, protégez "
           "l\u2019application par un mot de passe et choisissez la langue."},
          {"Aide",
           "La page d\u2019aide ouvre ce manuel, l\u2019aide en ligne et la FAQ, et transmet vos "
           "questions à notre équipe de support."}}},
        {"hu",
         "Orvane Velmo felhasználói kézikönyv",
         "Az Orvane Velmo dönti el, mely eszközöket használhatja ez a számítógép. Minden "
         "eszközosztálynak és minden eddig észlelt eszköznek van egy joga: hozzáférés tiltva, "
         "hozzáférés engedélyezve vagy csak olvasás. A tárolóeszközök a csatlakoztatás "
         "pillanatától ezeket a jogokat követik, és az értesítő azonnal figyelmeztet, ha nem "
         "engedélyezett eszközt csatlakoztatnak.",
         {{"Eszköztípusok",
           "Válasszon jogot minden eszközosztályhoz (USB-tárolók, FireWire, Thunderbolt, "
           "kártyaolvasók, CD- és DVD-meghajtók, telefonok, fényképezőgépek, nyomtatók és "
           "egyebek), majd mentse. Az új jogok azonnal érvényesek, a már csatlakoztatott "
           "eszközökre is."},
          {"Eszközök",
           "Minden valaha csatlakoztatott eszköz szerepel a listában osztályával, gyártójával, "
           "termékével és sorozatszámával. Adjon egy eszköznek saját jogot, amely megelőzi az "
           "osztálya jogát, vagy írja le saját szavaival."},
          {"Napló",
           "A tevékenységnapló mutatja, mikor csatlakoztattak és választottak le eszközöket, "
           "bekapcsolt fájlkövetés mellett pedig azt is, mely fájlokat olvasták, írták, "
           "nevezték át vagy törölték. Szűrje idő szerint, rendezze, exportálja CSV-fájlba "
           "vagy ürítse ki."},
          {"E-mail értesítések",
           "Adja meg a feladót, a címzetteket és az SMTP-kiszolgálót, és e-mailt kap, "
           "valahányszor nem engedélyezett eszközt csatlakoztatnak. A próba e-mail küldése "
           "ellenőrzi a beállításokat."},
          {"Általános beállítások",
           "Kapcsolja be vagy ki a fájlkövetést és az értesítőt, védje jelszóval az alkalmazást, "
           "és válassza ki a nyelvet."},
          {"Súgó", "A Súgó oldal megnyitja ezt a kézikönyvet, az online súgót és a GYIK-ot, és "
                   "továbbítja kérdéseit ügyfélszolgálatunknak."}}},
        {"pl",
         "Orvane Velmo podręcznik użytkownika",
         "Orvane Velmo decyduje, z których urządzeń może korzystać ten komputer. Każda klasa "
         "urządzeń i każde dotąd wykryte urządzenie ma swoje prawo: brak dostępu, pełny dostęp "
         "lub dostęp tylko do odczytu. Nośniki danych stosują się do tych praw od chwili "
         "podłączenia, a powiadamiacz natychmiast ostrzega o podłączeniu nieautoryzowanego "
         "urządzenia.",
         {{"Typy urządzeń",
           "Wybierz prawo dla każdej klasy urządzeń (pamięci USB, FireWire, Thunderbolt, czytniki "
           "kart, napędy CD i DVD, telefony, aparaty, drukarki i inne) i zapisz. Nowe prawa "
           "obowiązują od razu, także dla urządzeń już podłączonych."},
          {"Urządzenia",
           "Każde podłączone kiedykolwiek urządzenie widnieje na liście z klasą, producentem, "
           "produktem i numerem seryjnym. Nadaj pojedynczemu urządzeniu własne prawo, ważniejsze "
           "od prawa jego klasy, albo opisz je własnymi słowami."},
          {"Dziennik",
           "Dziennik aktywności pokazuje, kiedy urządzenia podłączano i odłączano, a przy "
           "włączonym śledzeniu plików także, które pliki odczytano, zapisano, przemianowano lub "
           "usunięto. Filtruj go według czasu, sortuj, eksportuj do pliku CSV lub wyczyść."},
          {"Powiadomienia e-mail",
           "Podaj nadawcę, odbiorców i swój serwer SMTP, aby otrzymywać wiadomość za każdym "
           "razem, gdy podłączone zostanie nieautoryzowane urządzenie. Wiadomość testowa "
           "sprawdza ustawienia."},
          {"Ustawienia ogólne",
           "Włącz lub wyłącz śledzenie plików i powiadamiacz, zabezpiecz aplikację hasłem i "
           "wybierz język."},
          {"Pomoc",
           "Strona pomocy otwiera ten podręcznik, pomoc online i FAQ oraz przekazuje Twoje "
           "pytania naszemu zespołowi wsparcia."}}},
    };
    return all;
}

// Builds the HTML for a whole manual as one string: an h1 heading and the intro paragraph, then an
// h2 heading and a paragraph for each section. Each piece is decoded from UTF-8 and escaped, so a
// text such as "CD & DVD" would come out as "CD &amp; DVD" in the HTML and print as written.
QString html(const Manual &manual)
{
    // The two-argument arg() replaces %1 and %2 in a single pass. A "%2" that happened to sit
    // inside the escaped title is therefore never filled with the intro. fromUtf8 is needed
    // because the literals are UTF-8 bytes; decoding them as Latin-1 would garble letters such as
    // ő or ł.
    QString text = QStringLiteral("<h1>%1</h1><p>%2</p>")
                       .arg(QString::fromUtf8(manual.title).toHtmlEscaped(),
                            QString::fromUtf8(manual.intro).toHtmlEscaped());
    // Headings and paragraphs are simply appended in sequence, so the order in the PDF is the
    // order of the sections vector.
    for (const Section &section : manual.sections)
        text += QStringLiteral("<h2>%1</h2><p>%2</p>")
                    .arg(QString::fromUtf8(section.title).toHtmlEscaped(),
                         QString::fromUtf8(section.text).toHtmlEscaped());
    return text;
}

// Renders one manual to a PDF in the given folder. It returns true only if the file exists with a
// non-zero size after printing, because QPdfWriter reports no error itself when it cannot open its
// output file. QFileInfo gives 0 for a file that does not exist, so an unwritable path yields
// false.
bool write(const Manual &manual, const QDir &folder)
{
    // filePath() joins the folder and the file name with the separator Qt uses. An existing file
    // of the same name is replaced.
    const QString path =
        folder.filePath(QStringLiteral("Orvane_Velmo_User_Manual_%1.pdf").arg(manual.code));
    // Nothing is written at construction. The file is filled in when print() paints on the writer.
    QPdfWriter writer(path);
    writer.setTitle(QString::fromUtf8(manual.title));
    writer.setCreator(QStringLiteral("Orvane Velmo"));
    // The page layout is set before print(), since the document is paginated to the writer's page
    // size. Here that is A4 portrait with 20 mm margins on every side, giving a text area of 170
    // by 257 mm.
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter));
    QTextDocument document;
    // 11 pt is the base size for text that sets no font of its own. The named family has to cover
    // the accented letters of every language in the table; if it is not installed, Qt substitutes
    // another family.
    document.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 11));
    // The default font is set on the line above, before the HTML is loaded.
    document.setHtml(html(manual));
    // Lays the text out across as many pages as it needs, paints them and finishes the PDF before
    // returning. That is why the size check after this call sees the complete file.
    document.print(&writer);
    return QFileInfo(path).size() > 0;
}

} // namespace

// Exit codes: 2 for a wrong argument count, 1 when the folder cannot be made or a manual cannot be
// written, and 0 when every manual is written.
int main(int argc, char **argv)
{
    // A QGuiApplication must exist before fonts are resolved and text is laid out for the PDF
    // writer. It is therefore created first, before the arguments are even checked.
    QGuiApplication app(argc, argv);
    // Exactly one argument, the output folder, is accepted. Anything else prints the usage line.
    if (argc != 2) {
        std::fprintf(stderr, "usage: orv-makemanuals <folder>\n");
        return 2;
    }
    // Command-line bytes arrive in the locale's encoding, so fromLocal8Bit decodes them. This
    // keeps a folder name with non-ASCII letters intact.
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    // mkpath(".") creates the folder together with any missing parent folders. It also succeeds
    // when the folder already exists, so running the program again is fine.
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "orv-makemanuals: cannot create %s\n", argv[1]);
        return 1;
    }
    // Stops at the first manual that fails. Files written before it stay on disk, and the manuals
    // after it are not attempted.
    for (const Manual &manual : manuals()) {
        if (!write(manual, folder)) {
            // The error names the language code, so the failing manual can be identified from the
            // build log.
            std::fprintf(stderr, "orv-makemanuals: cannot write the %s manual\n", manual.code);
            return 1;
        }
    }
    return 0;
}
