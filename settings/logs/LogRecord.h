#pragma once

#include <QString>
#include <QStringView>

// Event-type codes of a log line.
enum LogEventType
{
    letConnected = 1,
    letDisconnected = 2,
    letEnabled = 3,
    letDisabled = 4,
    letFileRead = 5,
    letFileWrite = 6,
    letFileReadWrite = 7,
    letFileRename = 8,
    letFileDelete = 9,
    letKaldorDevice = 10
};

// One line of the service's "GET:LOG:FILTER:" reply: tab-separated fields, of which the
// fields 3, 10, 12, 14, 15 and 17 are not read.
struct LogRecord
{
    // Lines with fewer fields are not records; more are allowed.
    static const int MinimumFieldCount = 19;

    quint32 productId = 0;       // field 0, hexadecimal
    quint32 vendorId = 0;        // field 1, hexadecimal
    QString serialNumber;        // field 2
    QString eventTime;           // field 4, shown as it comes
    int eventType = 0;           // field 5, a LogEventType code
    QString fallbackDescription; // field 6
    QString description;         // field 7
    QString productName;         // field 8
    QString vendorName;          // field 9
    QString userName;            // field 11, the users logged in
    QString fileName;            // field 13
    QString userDescription;     // field 16
    QString fileType;            // field 18

    // Fills a record from one line; false, leaving it untouched, when the line has fewer
    // than MinimumFieldCount fields. Unreadable ids and event types read as 0.
    static bool fromLine(QStringView line, LogRecord *record);
};
