<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pl_PL">
<context>
    <name>AboutPage</name>
    <message>
        <source>About</source>
        <translation type="unfinished"></translation>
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
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DeviceClassesPage</name>
    <message>
        <source>Edit Device Type Rights</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Example: when you select Deny Access for Local Printers, your printers will be blocked!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Plumwick Secure</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Deny Access</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Allow Access</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Read Only Access</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>USB Storage Device</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Internal CD or DVD RW</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Internal Card Reader</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Internal Floppy Drive</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Local Printers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Windows Portable Device</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Digital Camera</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>BlackBerry</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mobile Phones (Sony Ericsson, etc.)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SmartPhone (USB Sync)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SmartPhone (Windows CE)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SmartPhone (Symbian)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Webcam</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>WiFi</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bluetooth</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>FireWire Bus</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Serial ATA Controller</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PCMCIA Device</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Card Reader Device (MTD)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Card Reader Device (SCSI)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ZIP Drive</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Allow All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Block All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DevicesPage</name>
    <message>
        <source>Edit Device Rights</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>HelpPage</name>
    <message>
        <source>Help</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LoginDialog</name>
    <message>
        <source>Login</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This application is password protected.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter password:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;a href =&quot;s&quot;&gt;Password hint&lt;/a&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error: Incorrect password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No hint defined!</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LogsReportPage</name>
    <message>
        <source>Raw Logging</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>OrvFarlanePage</name>
    <message>
        <source>Orvane Farlane</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>OrvVelmoDialog</name>
    <message>
        <source>Orvane Velmo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Protection Status</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Threats prevented</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ports blocked</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Devices blocked</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Devices allowed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Status</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Devices</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device Types</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>General Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Logs Report</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Alerts Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Help</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>About ORV Velmo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Farlane</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rights</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reports and Analysis</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>E-mail Alerts</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Support</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>About</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device Control Enabled</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please wait while applying new rights on your devices.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SystemAlertsPage</name>
    <message>
        <source>E-mail Alerts</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UpdatePage</name>
    <message>
        <source>Update</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
