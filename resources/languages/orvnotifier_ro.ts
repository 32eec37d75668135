<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ro_RO">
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
        <translation>Ieșire</translation>
    </message>
    <message>
        <location line="+39"/>
        <source>Security Warning - %1</source>
        <translation>Avertisment de securitate - %1</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>An unauthorized device was connected to this PC. Remove the device now or contact the PCs administrator for authorization.</source>
        <translation>Un dispozitiv neautorizat a fost conectat la acest PC. Îndepărtați dispozitivul acum sau cereți autorizarea administratorului PC-ului.</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Restart needed</source>
        <translation>Este necesară repornirea</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>%1 detected that you need to restart your system for the latest device rights to be applied.</source>
        <translation>%1 a detectat că trebuie să reporniți sistemul pentru ca cele mai recente drepturi ale dispozitivelor să fie aplicate.</translation>
    </message>
</context>
</TS>
