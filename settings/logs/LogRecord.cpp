/*
 * Reads one tab-separated reply line into a LogRecord by fixed field positions, parsing the ids as
 * hexadecimal and the event type as decimal.
 */
#include "LogRecord.h"

#include <QList>

bool LogRecord::fromLine(QStringView line, LogRecord *record)
{
    const QList<QStringView> fields = line.split(u'\t');
    // The check comes before any write, so a short line leaves the record untouched; 19 fields
    // reach field 18, the highest one read.
    if (fields.size() < MinimumFieldCount)
        return false;

    bool ok = false;
    // For example, "0781" reads as 0x781; text that does not parse gives 0, not an error.
    const uint productId = fields[0].toUInt(&ok, 16);
    record->productId = ok ? productId : 0;
    const uint vendorId = fields[1].toUInt(&ok, 16);
    record->vendorId = ok ? vendorId : 0;
    record->serialNumber = fields[2].toString();
    record->eventTime = fields[4].toString();
    const int eventType = fields[5].toInt(&ok, 10);
    record->eventType = ok ? eventType : 0;
    record->fallbackDescription = fields[6].toString();
    record->description = fields[7].toString();
    record->productName = fields[8].toString();
    record->vendorName = fields[9].toString();
    record->userName = fields[11].toString();
    record->fileName = fields[13].toString();
    record->userDescription = fields[16].toString();
    record->fileType = fields[18].toString();
    return true;
}
