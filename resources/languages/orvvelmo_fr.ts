<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>AboutPage</name>
    <message>
        <source>About</source>
        <translation>À propos</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Formulaire</translation>
    </message>
    <message>
        <source>Product Information</source>
        <translation>Informations sur le produit</translation>
    </message>
    <message>
        <source>&lt;b&gt;Orvane Velmo &lt;h6&gt;version %1&lt;/h6&gt;&lt;/b&gt;</source>
        <translation>&lt;b&gt;Orvane Velmo &lt;h6&gt;version %1&lt;/h6&gt;&lt;/b&gt;</translation>
    </message>
    <message>
        <source>Copyright © Tarnix. All rights reserved.</source>
        <translation>Copyright © Tarnix. Tous droits réservés.</translation>
    </message>
    <message>
        <source>End User License Agreement</source>
        <translation>Contrat de licence utilisateur final</translation>
    </message>
</context>
<context>
    <name>ComputerSettingsPage</name>
    <message>
        <source>English</source>
        <translation>Français</translation>
    </message>
    <message>
        <source>General Settings</source>
        <translation>Paramètres généraux</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Formulaire</translation>
    </message>
    <message>
        <source>File Tracing</source>
        <translation>Traçage des fichiers</translation>
    </message>
    <message>
        <source>All files transferred to/from devices are monitored</source>
        <translation>Tous les fichiers transférés vers ou depuis les périphériques sont surveillés</translation>
    </message>
    <message>
        <source>Status:</source>
        <translation>État :</translation>
    </message>
    <message>
        <source>Security - Application Password Protection</source>
        <translation>Sécurité - Protection de l&apos;application par mot de passe</translation>
    </message>
    <message>
        <source>&amp;Old password:</source>
        <translation>&amp;Ancien mot de passe :</translation>
    </message>
    <message>
        <source>&amp;New password:</source>
        <translation>&amp;Nouveau mot de passe :</translation>
    </message>
    <message>
        <source>&amp;Confirm new password:</source>
        <translation>&amp;Confirmer le nouveau mot de passe :</translation>
    </message>
    <message>
        <source>Password &amp;hint:</source>
        <translation>&amp;Indice du mot de passe :</translation>
    </message>
    <message>
        <source>Reset password</source>
        <translation>Réinitialiser</translation>
    </message>
    <message>
        <source>Set password</source>
        <translation>Définir le mot de passe</translation>
    </message>
    <message>
        <source>Application Language</source>
        <translation>Langue de l&apos;application</translation>
    </message>
    <message>
        <source>Set current &amp;language:</source>
        <translation>&amp;Langue actuelle :</translation>
    </message>
    <message>
        <source>User Notification</source>
        <translation>Notification de l&apos;utilisateur</translation>
    </message>
    <message>
        <source>The user will see a notification when an unauthorized device is connected. (Default - Activated)</source>
        <translation>L&apos;utilisateur verra une notification lorsqu&apos;un périphérique non autorisé est connecté. (Par défaut - Activé)</translation>
    </message>
    <message>
        <source>Current status:</source>
        <translation>État actuel :</translation>
    </message>
    <message>
        <source>Enabled</source>
        <translation>Activé</translation>
    </message>
    <message>
        <source>Disable</source>
        <translation>Désactiver</translation>
    </message>
    <message>
        <source>Disabled</source>
        <translation>Désactivé</translation>
    </message>
    <message>
        <source>Enable</source>
        <translation>Activer</translation>
    </message>
    <message>
        <source>File Tracing has been successfully disabled.</source>
        <translation>Le traçage des fichiers a été désactivé.</translation>
    </message>
    <message>
        <source>File Tracing has been successfully enabled.</source>
        <translation>Le traçage des fichiers a été activé.</translation>
    </message>
    <message>
        <source>Not yet protected by a password.</source>
        <translation>Pas encore protégé par un mot de passe.</translation>
    </message>
    <message>
        <source>&lt;a href =&quot;sss&quot;&gt;Set Password&lt;/a&gt;</source>
        <translation>&lt;a href =&quot;sss&quot;&gt;Définir le mot de passe&lt;/a&gt;</translation>
    </message>
    <message>
        <source>Password protection set.</source>
        <translation>Protection par mot de passe en place.</translation>
    </message>
    <message>
        <source>&lt;a href =&quot;sss&quot;&gt;Change password&lt;/a&gt;</source>
        <translation>&lt;a href =&quot;sss&quot;&gt;Changer le mot de passe&lt;/a&gt;</translation>
    </message>
    <message>
        <source>Error: the password could not be read. Please try again.</source>
        <translation>Erreur : le mot de passe n&apos;a pas pu être lu. Veuillez réessayer.</translation>
    </message>
    <message>
        <source>Error: Incorrect password</source>
        <translation>Erreur : mot de passe incorrect</translation>
    </message>
    <message>
        <source>Error, passwords don&apos;t match.</source>
        <translation>Erreur, les mots de passe ne correspondent pas.</translation>
    </message>
    <message>
        <source>Started</source>
        <translation>Démarré</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Arrêter</translation>
    </message>
    <message>
        <source>Stopped</source>
        <translation>Arrêté</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Démarrer</translation>
    </message>
</context>
<context>
    <name>ContactSupportForm</name>
    <message>
        <source>Form</source>
        <translation>Formulaire</translation>
    </message>
    <message>
        <source>Sender &amp;e-mail:</source>
        <translation>&amp;E-mail de l’expéditeur :</translation>
    </message>
    <message>
        <source>&amp;Subject:</source>
        <translation>&amp;Objet :</translation>
    </message>
    <message>
        <source>&amp;Content</source>
        <translation>&amp;Contenu</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>Envoyer</translation>
    </message>
    <message>
        <source>E-mail sent successfully! Our Support Department will contact you in the shortest time possible.</source>
        <translation>E-mail envoyé avec succès ! Notre service d’assistance vous contactera dans les plus brefs délais.</translation>
    </message>
    <message>
        <source>Contact Support</source>
        <translation>Contacter l’assistance</translation>
    </message>
    <message>
        <source>ORV Velmo Support</source>
        <translation>Assistance ORV Velmo</translation>
    </message>
    <message>
        <source>There was an error while trying to send the e-mail. Please check your e-mail settings.</source>
        <translation>Une erreur s’est produite lors de l’envoi de l’e-mail. Veuillez vérifier vos paramètres de messagerie.</translation>
    </message>
</context>
<context>
    <name>DeviceClassesPage</name>
    <message>
        <source>Edit Device Type Rights</source>
        <translation>Modifier les droits des types de périphériques</translation>
    </message>
    <message>
        <source>Example: when you select Deny Access for Local Printers, your printers will be blocked!</source>
        <translation>Exemple : si vous choisissez Refuser l&apos;accès pour Imprimantes locales, vos imprimantes seront bloquées !</translation>
    </message>
    <message>
        <source>Plumwick Secure</source>
        <translation>Plumwick Secure</translation>
    </message>
    <message>
        <source>Deny Access</source>
        <translation>Refuser l&apos;accès</translation>
    </message>
    <message>
        <source>Allow Access</source>
        <translation>Autoriser l&apos;accès</translation>
    </message>
    <message>
        <source>Read Only Access</source>
        <translation>Accès en lecture seule</translation>
    </message>
    <message>
        <source>USB Storage Device</source>
        <translation>Périphérique de stockage USB</translation>
    </message>
    <message>
        <source>Internal CD or DVD RW</source>
        <translation>Graveur CD ou DVD interne</translation>
    </message>
    <message>
        <source>Internal Card Reader</source>
        <translation>Lecteur de cartes interne</translation>
    </message>
    <message>
        <source>Internal Floppy Drive</source>
        <translation>Lecteur de disquettes interne</translation>
    </message>
    <message>
        <source>Local Printers</source>
        <translation>Imprimantes locales</translation>
    </message>
    <message>
        <source>Windows Portable Device</source>
        <translation>Appareil portable Windows</translation>
    </message>
    <message>
        <source>Digital Camera</source>
        <translation>Appareil photo numérique</translation>
    </message>
    <message>
        <source>BlackBerry</source>
        <translation>BlackBerry</translation>
    </message>
    <message>
        <source>Mobile Phones (Sony Ericsson, etc.)</source>
        <translation>Téléphones mobiles (Sony Ericsson, etc.)</translation>
    </message>
    <message>
        <source>SmartPhone (USB Sync)</source>
        <translation>Smartphone (synchro USB)</translation>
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
        <translation>Wi-Fi</translation>
    </message>
    <message>
        <source>Bluetooth</source>
        <translation>Bluetooth</translation>
    </message>
    <message>
        <source>FireWire Bus</source>
        <translation>Bus FireWire</translation>
    </message>
    <message>
        <source>Serial ATA Controller</source>
        <translation>Contrôleur Serial ATA</translation>
    </message>
    <message>
        <source>PCMCIA Device</source>
        <translation>Périphérique PCMCIA</translation>
    </message>
    <message>
        <source>Card Reader Device (MTD)</source>
        <translation>Lecteur de cartes (MTD)</translation>
    </message>
    <message>
        <source>Card Reader Device (SCSI)</source>
        <translation>Lecteur de cartes (SCSI)</translation>
    </message>
    <message>
        <source>ZIP Drive</source>
        <translation>Lecteur ZIP</translation>
    </message>
    <message>
        <source>Allow All</source>
        <translation>Tout autoriser</translation>
    </message>
    <message>
        <source>Block All</source>
        <translation>Tout bloquer</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Enregistrer</translation>
    </message>
</context>
<context>
    <name>DevicesLogCache</name>
    <message>
        <source>Connected</source>
        <translation>Connecté</translation>
    </message>
    <message>
        <source>Enabled</source>
        <translation>Activé</translation>
    </message>
    <message>
        <source>Disabled</source>
        <translation>Désactivé</translation>
    </message>
    <message>
        <source>File read</source>
        <translation>Lecture de fichier</translation>
    </message>
    <message>
        <source>File write</source>
        <translation>Écriture de fichier</translation>
    </message>
    <message>
        <source>File read-write</source>
        <translation>Lecture-écriture de fichier</translation>
    </message>
    <message>
        <source>File rename</source>
        <translation>Fichier renommé</translation>
    </message>
    <message>
        <source>File delete</source>
        <translation>Fichier supprimé</translation>
    </message>
    <message>
        <source>Kaldor Device</source>
        <translation>Périphérique Kaldor</translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation>Déconnecté</translation>
    </message>
</context>
<context>
    <name>DevicesPage</name>
    <message>
        <source>Edit Device Rights</source>
        <translation>Modifier les droits des périphériques</translation>
    </message>
    <message>
        <source>User Description</source>
        <translation>Description utilisateur</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>Device Type</source>
        <translation>Type de périphérique</translation>
    </message>
    <message>
        <source>Last Connected</source>
        <translation>Dernière connexion</translation>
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
        <translation>Numéro de série</translation>
    </message>
    <message>
        <source>Capacity</source>
        <translation>Capacité</translation>
    </message>
    <message>
        <source>Allow All</source>
        <translation>Tout autoriser</translation>
    </message>
    <message>
        <source>Block All</source>
        <translation>Tout bloquer</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Actualiser</translation>
    </message>
    <message>
        <source>To change the Rights for a device, just click on the colored bubble icon (red, yellow, green or gray).</source>
        <translation>Pour modifier les droits d&apos;un périphérique, cliquez simplement sur l&apos;icône en forme de bulle colorée (rouge, jaune, verte ou grise).</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Inconnu</translation>
    </message>
    <message>
        <source>USB Storage Device</source>
        <translation>Périphérique de stockage USB</translation>
    </message>
    <message>
        <source>Digital Camera</source>
        <translation>Appareil photo numérique</translation>
    </message>
    <message>
        <source>Smartphone (USB Sync)</source>
        <translation>Smartphone (synchronisation USB)</translation>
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
        <translation>Lecteur de cartes interne</translation>
    </message>
    <message>
        <source>PCMCIA Device</source>
        <translation>Périphérique PCMCIA</translation>
    </message>
    <message>
        <source>Firewire Bus</source>
        <translation>Bus FireWire</translation>
    </message>
    <message>
        <source>ZIP Drive</source>
        <translation>Lecteur ZIP</translation>
    </message>
    <message>
        <source>Internal CD or DVD RW</source>
        <translation>Graveur CD ou DVD interne</translation>
    </message>
    <message>
        <source>Internal Floppy Drive</source>
        <translation>Lecteur de disquettes interne</translation>
    </message>
    <message>
        <source>Memory Technology Driver Card Reader Device</source>
        <translation>Lecteur de cartes (Memory Technology Driver)</translation>
    </message>
    <message>
        <source>SCSI Adapter Card Reader Device</source>
        <translation>Lecteur de cartes sur adaptateur SCSI</translation>
    </message>
    <message>
        <source>Windows Portable Device</source>
        <translation>Périphérique portable Windows</translation>
    </message>
    <message>
        <source>Mobile Phone (Sony Ericsson, etc.)</source>
        <translation>Téléphone mobile (Sony Ericsson, etc.)</translation>
    </message>
    <message>
        <source>Local Printer</source>
        <translation>Imprimante locale</translation>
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
        <translation>Webcam</translation>
    </message>
    <message>
        <source>Serial Port</source>
        <translation>Port série</translation>
    </message>
    <message>
        <source>Serial ATA Controller</source>
        <translation>Contrôleur Serial ATA</translation>
    </message>
    <message>
        <source>Thunderbolt</source>
        <translation>Thunderbolt</translation>
    </message>
    <message>
        <source>Unknown Device</source>
        <translation>Périphérique inconnu</translation>
    </message>
    <message>
        <source>The device is not authorized</source>
        <translation>Le périphérique n&apos;est pas autorisé</translation>
    </message>
    <message>
        <source>The device is authorized</source>
        <translation>Le périphérique est autorisé</translation>
    </message>
    <message>
        <source>The device has read only access</source>
        <translation>Le périphérique est en lecture seule</translation>
    </message>
    <message>
        <source>The device is not connected</source>
        <translation>Le périphérique n&apos;est pas connecté</translation>
    </message>
    <message>
        <source>N\A</source>
        <translation>N/D</translation>
    </message>
    <message>
        <source>Explore Device</source>
        <translation>Explorer le périphérique</translation>
    </message>
    <message>
        <source>Edit User Description</source>
        <translation>Modifier la description utilisateur</translation>
    </message>
    <message>
        <source>Select Right</source>
        <translation>Choisir le droit</translation>
    </message>
    <message>
        <source>Delete Device</source>
        <translation>Supprimer le périphérique</translation>
    </message>
</context>
<context>
    <name>HelpPage</name>
    <message>
        <source>Help</source>
        <translation>Aide</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Formulaire</translation>
    </message>
    <message>
        <source>Get Help</source>
        <translation>Obtenir de l’aide</translation>
    </message>
    <message>
        <source>Open the User Manual:</source>
        <translation>Ouvrir le manuel de l’utilisateur :</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Ouvrir</translation>
    </message>
    <message>
        <source>Online Help</source>
        <translation>Aide en ligne</translation>
    </message>
    <message>
        <source>Contact Support</source>
        <translation>Contacter l’assistance</translation>
    </message>
    <message>
        <source>Sender &amp;e-mail:</source>
        <translation>&amp;E-mail de l’expéditeur :</translation>
    </message>
    <message>
        <source>&amp;Subject:</source>
        <translation>&amp;Objet :</translation>
    </message>
    <message>
        <source>&amp;Content:</source>
        <translation>&amp;Contenu :</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>Envoyer</translation>
    </message>
    <message>
        <source>E-mail sent successfully! Our Support Department will contact you in the shortest time possible.</source>
        <translation>E-mail envoyé avec succès ! Notre service d’assistance vous contactera dans les plus brefs délais.</translation>
    </message>
    <message>
        <source>ORV Velmo Support</source>
        <translation>Assistance ORV Velmo</translation>
    </message>
    <message>
        <source>There was an error while trying to send the e-mail. Please check your e-mail settings.</source>
        <translation>Une erreur s’est produite lors de l’envoi de l’e-mail. Veuillez vérifier vos paramètres de messagerie.</translation>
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
        <translation>Choisissez votre langue</translation>
    </message>
    <message>
        <source>Set current &amp;language:</source>
        <translation>&amp;Langue actuelle :</translation>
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
        <translation>Connexion</translation>
    </message>
    <message>
        <source>This application is password protected.</source>
        <translation>Cette application est protégée par un mot de passe.</translation>
    </message>
    <message>
        <source>Enter password:</source>
        <translation>Mot de passe :</translation>
    </message>
    <message>
        <source>&lt;a href =&quot;s&quot;&gt;Password hint&lt;/a&gt;</source>
        <translation>&lt;a href =&quot;s&quot;&gt;Indice du mot de passe&lt;/a&gt;</translation>
    </message>
    <message>
        <source>Error: Incorrect password</source>
        <translation>Erreur : mot de passe incorrect</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>No hint defined!</source>
        <translation>Aucun indice défini !</translation>
    </message>
</context>
<context>
    <name>LogsReportPage</name>
    <message>
        <source>Raw Logging</source>
        <translation>Journal</translation>
    </message>
    <message>
        <source>Log Settings </source>
        <translation>Paramètres du journal </translation>
    </message>
    <message>
        <source>Limit logs database size:</source>
        <translation>Limiter la taille de la base du journal :</translation>
    </message>
    <message>
        <source>Disabled</source>
        <translation>Désactivé</translation>
    </message>
    <message>
        <source>By Size</source>
        <translation>Par taille</translation>
    </message>
    <message>
        <source>By Days</source>
        <translation>Par jours</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Enregistrer</translation>
    </message>
    <message>
        <source>Time Range</source>
        <translation>Période</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Tout</translation>
    </message>
    <message>
        <source>Last 24h</source>
        <translation>Dernières 24 h</translation>
    </message>
    <message>
        <source>Last 3 days</source>
        <translation>3 derniers jours</translation>
    </message>
    <message>
        <source>Last week</source>
        <translation>Dernière semaine</translation>
    </message>
    <message>
        <source>Last month</source>
        <translation>Dernier mois</translation>
    </message>
    <message>
        <source>Export Logs</source>
        <translation>Exporter le journal</translation>
    </message>
    <message>
        <source>Clear Logs</source>
        <translation>Effacer le journal</translation>
    </message>
    <message>
        <source>Timestamp</source>
        <translation>Horodatage</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>User Description</source>
        <translation>Description utilisateur</translation>
    </message>
    <message>
        <source>Manufacturer (VID)</source>
        <translation>Fabricant (VID)</translation>
    </message>
    <message>
        <source>PID</source>
        <translation>PID</translation>
    </message>
    <message>
        <source>Serial Number</source>
        <translation>Numéro de série</translation>
    </message>
    <message>
        <source>Users Logged</source>
        <translation>Utilisateurs connectés</translation>
    </message>
    <message>
        <source>Action</source>
        <translation>Action</translation>
    </message>
    <message>
        <source>File Name</source>
        <translation>Nom du fichier</translation>
    </message>
    <message>
        <source>File Type</source>
        <translation>Type de fichier</translation>
    </message>
    <message>
        <source>Kilobytes</source>
        <translation>Kilo-octets</translation>
    </message>
    <message>
        <source>Megabytes</source>
        <translation>Méga-octets</translation>
    </message>
    <message>
        <source>Gigabytes</source>
        <translation>Giga-octets</translation>
    </message>
    <message>
        <source>Days</source>
        <translation>Jours</translation>
    </message>
    <message>
        <source>Weeks</source>
        <translation>Semaines</translation>
    </message>
    <message>
        <source>Months</source>
        <translation>Mois</translation>
    </message>
    <message>
        <source>Comma Separated Values (*.csv)</source>
        <translation>Valeurs séparées par des virgules (*.csv)</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>Your logs have been successfully exported.</source>
        <translation>Votre journal a été exporté avec succès.</translation>
    </message>
    <message>
        <source>Your logs could not be exported.</source>
        <translation>Votre journal n&apos;a pas pu être exporté.</translation>
    </message>
    <message>
        <source>The file could not be written: %1</source>
        <translation>Le fichier n&apos;a pas pu être écrit : %1</translation>
    </message>
    <message>
        <source>The service did not answer.</source>
        <translation>Le service n&apos;a pas répondu.</translation>
    </message>
    <message>
        <source>Too many exports are running at once. Try again when one of them has finished.</source>
        <translation>Trop d&apos;exportations sont en cours en même temps. Réessayez quand l&apos;une d&apos;elles sera terminée.</translation>
    </message>
    <message>
        <source>The log was cleared during the export.</source>
        <translation>Le journal a été effacé pendant l&apos;exportation.</translation>
    </message>
    <message>
        <source>The service no longer holds this export: it was restarted, or the export was left unread for too long.</source>
        <translation>Le service ne conserve plus cette exportation : il a été redémarré, ou l&apos;exportation est restée trop longtemps sans être lue.</translation>
    </message>
    <message>
        <source>The service could not read the log: %1</source>
        <translation>Le service n&apos;a pas pu lire le journal : %1</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Ouvrir</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>État</translation>
    </message>
    <message>
        <source>Please wait while your logs are being exported.</source>
        <translation>Veuillez patienter pendant l&apos;exportation de votre journal.</translation>
    </message>
    <message>
        <source>Confirm clear log</source>
        <translation>Confirmer l&apos;effacement du journal</translation>
    </message>
    <message>
        <source>Are you sure you want to clear the log?</source>
        <translation>Voulez-vous vraiment effacer le journal ?</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Oui</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Non</translation>
    </message>
    <message>
        <source>The Log File was successfully cleared.</source>
        <translation>Le journal a été effacé avec succès.</translation>
    </message>
</context>
<context>
    <name>LogsReportTableModel</name>
    <message>
        <source>Confirm clear log</source>
        <translation>Confirmer l&apos;effacement du journal</translation>
    </message>
    <message>
        <source>Are you sure you want to clear the log?</source>
        <translation>Voulez-vous vraiment effacer le journal ?</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>État</translation>
    </message>
    <message>
        <source>The Log File was successfully cleared.</source>
        <translation>Le journal a été effacé avec succès.</translation>
    </message>
</context>
<context>
    <name>MinimizeInformationMessageBox</name>
    <message>
        <source>Orvane Velmo will be minimized to the system tray!</source>
        <translation>Orvane Velmo sera réduit dans la zone de notification !</translation>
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
        <translation>Formulaire</translation>
    </message>
    <message>
        <source>To protect all computers in your network from one central place use &lt;a href=&quot;%1&quot;&gt;Orvane&lt;/a&gt;. It offers protection for Windows and Mac computers and lets you manage them through a web-based interface. Orvane offers you also additional security and monitoring features that are required in a larger network.&lt;p&gt;Try Orvane today &lt;a href=&quot;%2&quot;&gt;here.&lt;/a&gt;&lt;/p&gt;</source>
        <translation>Pour protéger tous les ordinateurs de votre réseau depuis un point central, utilisez &lt;a href=&quot;%1&quot;&gt;Orvane&lt;/a&gt;. Il protège les ordinateurs Windows et Mac et vous permet de les gérer depuis une interface web. Orvane vous offre aussi des fonctions de sécurité et de surveillance supplémentaires, nécessaires dans un réseau plus grand.&lt;p&gt;Essayez Orvane dès aujourd&apos;hui &lt;a href=&quot;%2&quot;&gt;ici.&lt;/a&gt;&lt;/p&gt;</translation>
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
        <translation>État de la protection</translation>
    </message>
    <message>
        <source>Threats prevented</source>
        <translation>Menaces évitées</translation>
    </message>
    <message>
        <source>Ports blocked</source>
        <translation>Ports bloqués</translation>
    </message>
    <message>
        <source>Devices blocked</source>
        <translation>Périphériques bloqués</translation>
    </message>
    <message>
        <source>Devices allowed</source>
        <translation>Périphériques autorisés</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>État</translation>
    </message>
    <message>
        <source>Devices</source>
        <translation>Périphériques</translation>
    </message>
    <message>
        <source>Device Types</source>
        <translation>Types de périphériques</translation>
    </message>
    <message>
        <source>General Settings</source>
        <translation>Paramètres généraux</translation>
    </message>
    <message>
        <source>Logs Report</source>
        <translation>Rapport du journal</translation>
    </message>
    <message>
        <source>Alerts Settings</source>
        <translation>Paramètres des alertes</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Aide</translation>
    </message>
    <message>
        <source>About ORV Velmo</source>
        <translation>À propos d&apos;ORV Velmo</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Mise à jour</translation>
    </message>
    <message>
        <source>Farlane</source>
        <translation>Farlane</translation>
    </message>
    <message>
        <source>Rights</source>
        <translation>Droits</translation>
    </message>
    <message>
        <source>Reports and Analysis</source>
        <translation>Rapports et analyse</translation>
    </message>
    <message>
        <source>E-mail Alerts</source>
        <translation>Alertes par e-mail</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Paramètres</translation>
    </message>
    <message>
        <source>Support</source>
        <translation>Assistance</translation>
    </message>
    <message>
        <source>About</source>
        <translation>À propos</translation>
    </message>
    <message>
        <source>Device Control Enabled</source>
        <translation>Contrôle des périphériques activé</translation>
    </message>
    <message>
        <source>Please wait while applying new rights on your devices.</source>
        <translation>Veuillez patienter pendant l&apos;application des nouveaux droits à vos périphériques.</translation>
    </message>
</context>
<context>
    <name>RightsWizardDialog</name>
    <message>
        <source>Select Right</source>
        <translation>Choisir le droit</translation>
    </message>
    <message>
        <source>Select right for device %1.</source>
        <translation>Choisissez le droit du périphérique %1.</translation>
    </message>
    <message>
        <source>Deny Access</source>
        <translation>Refuser l&apos;accès</translation>
    </message>
    <message>
        <source>Allow Access</source>
        <translation>Autoriser l&apos;accès</translation>
    </message>
    <message>
        <source>Read Only Access</source>
        <translation>Accès en lecture seule</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Enregistrer</translation>
    </message>
</context>
<context>
    <name>SystemAlertsPage</name>
    <message>
        <source>E-mail Alerts</source>
        <translation>Alertes par e-mail</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Formulaire</translation>
    </message>
    <message>
        <source>Enable e-mail notifications for device activity on your protected PC.</source>
        <translation>Activer les notifications par e-mail de l&apos;activité des périphériques sur votre PC protégé.</translation>
    </message>
    <message>
        <source>You can receive a notification via e-mail if an unauthorized mass storage device was connected to your PC.</source>
        <translation>Vous pouvez être averti par e-mail lorsqu&apos;un périphérique de stockage non autorisé a été connecté à votre PC.</translation>
    </message>
    <message>
        <source>E-mail Settings</source>
        <translation>Paramètres e-mail</translation>
    </message>
    <message>
        <source>&amp;From:</source>
        <translation>&amp;De :</translation>
    </message>
    <message>
        <source>&amp;To:</source>
        <translation>&amp;À :</translation>
    </message>
    <message>
        <source>&amp;Cc:</source>
        <translation>&amp;Cc :</translation>
    </message>
    <message>
        <source>&amp;Bcc:</source>
        <translation>Cc&amp;i :</translation>
    </message>
    <message>
        <source>&amp;Subject:</source>
        <translation>&amp;Objet :</translation>
    </message>
    <message>
        <source>SMTP Serve&amp;r:</source>
        <translation>Serveu&amp;r SMTP :</translation>
    </message>
    <message>
        <source>SMTP Server requires authentication</source>
        <translation>Le serveur SMTP exige une authentification</translation>
    </message>
    <message>
        <source>&amp;Username:</source>
        <translation>Nom d&apos;&amp;utilisateur :</translation>
    </message>
    <message>
        <source>&amp;Password:</source>
        <translation>Mot de &amp;passe :</translation>
    </message>
    <message>
        <source>Send test e-mail</source>
        <translation>Envoyer un e-mail de test</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Enregistrer</translation>
    </message>
    <message>
        <source>There was an error while trying to send the e-mail. Please check your settings.</source>
        <translation>Une erreur s&apos;est produite lors de l&apos;envoi de l&apos;e-mail. Veuillez vérifier vos paramètres.</translation>
    </message>
    <message>
        <source>E-mail sent successfully!</source>
        <translation>E-mail envoyé !</translation>
    </message>
</context>
<context>
    <name>TipsDialog</name>
    <message>
        <source>Rights Configuration Assistant</source>
        <translation>Assistant de configuration des droits</translation>
    </message>
    <message>
        <source>Here you can edit rights for device classes</source>
        <translation>Ici, vous pouvez modifier les droits des classes de périphériques</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>Précédent</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Suivant</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>État</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>Here you can edit rights for a particular connected device</source>
        <translation>Ici, vous pouvez modifier les droits d&apos;un périphérique connecté</translation>
    </message>
    <message>
        <source>Please wait while applying new rights on your devices.</source>
        <translation>Veuillez patienter pendant l&apos;application des nouveaux droits à vos périphériques.</translation>
    </message>
</context>
<context>
    <name>UpdatePage</name>
    <message>
        <source>Update</source>
        <translation>Mise à jour</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Formulaire</translation>
    </message>
    <message>
        <source>Version Information</source>
        <translation>Informations sur la version</translation>
    </message>
    <message>
        <source>Current version installed:</source>
        <translation>Version installée :</translation>
    </message>
    <message>
        <source>Check for update</source>
        <translation>Rechercher une mise à jour</translation>
    </message>
    <message>
        <source>Version %1 is available</source>
        <translation>La version %1 est disponible</translation>
    </message>
    <message>
        <source>Version %1 is available.</source>
        <translation>La version %1 est disponible.</translation>
    </message>
    <message>
        <source>Download now</source>
        <translation>Télécharger maintenant</translation>
    </message>
    <message>
        <source>Version %1 is ready to be installed.</source>
        <translation>La version %1 est prête à être installée.</translation>
    </message>
    <message>
        <source>Install now</source>
        <translation>Installer maintenant</translation>
    </message>
    <message>
        <source>Currently there is no update available. Please check again later.</source>
        <translation>Aucune mise à jour n&apos;est disponible pour le moment. Veuillez réessayer plus tard.</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>État</translation>
    </message>
    <message>
        <source>Downloading version %1 of Orvane Velmo.</source>
        <translation>Téléchargement de la version %1 d&apos;Orvane Velmo.</translation>
    </message>
</context>
<context>
    <name>WelcomePage</name>
    <message>
        <source>Form</source>
        <translation>Formulaire</translation>
    </message>
    <message>
        <source>Nice picture:</source>
        <translation>Belle image :</translation>
    </message>
    <message>
        <source>Some shortcuts here?</source>
        <translation>Quelques raccourcis ici ?</translation>
    </message>
    <message>
        <source>Welcome</source>
        <translation>Bienvenue</translation>
    </message>
</context>
</TS>
