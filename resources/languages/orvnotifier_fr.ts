<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>OrvVelmoNotifier</name>
    <message>
        <location filename="../../notifier/OrvVelmoNotifier.cpp" line="+59"/>
        <location line="+9"/>
        <source>Orvane Velmo</source>
        <translation>Orvane Velmo</translation>
    </message>
    <message>
        <location line="+19"/>
        <source>Exit</source>
        <translation>Quitter</translation>
    </message>
    <message>
        <location line="+39"/>
        <source>Security Warning - %1</source>
        <translation>Avertissement de sécurité - %1</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>An unauthorized device was connected to this PC. Remove the device now or contact the PCs administrator for authorization.</source>
        <translation>Un périphérique non autorisé a été connecté à ce PC. Retirez le périphérique maintenant ou demandez une autorisation à l&apos;administrateur du PC.</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Restart needed</source>
        <translation>Redémarrage nécessaire</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>%1 detected that you need to restart your system for the latest device rights to be applied.</source>
        <translation>%1 a détecté que vous devez redémarrer votre système pour que les derniers droits des périphériques soient appliqués.</translation>
    </message>
</context>
</TS>
