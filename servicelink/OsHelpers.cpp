/*
 * Thin wrappers over system queries: the OS version through SystemVersion, the documents folder
 * through QStandardPaths, and the effective user id.
 */
#include "OsHelpers.h"

#include "SystemVersion.h"

#include <QStandardPaths>

#include <unistd.h>

bool getOsVersion(int *major, int *minor, int *fix)
{
    using namespace SystemVersion;
    // A single scratch value is reused, and each output is written only after its own query
    // succeeds.
    std::int32_t value = 0;
    if (query(SelectorMajor, &value) != NoErr)
        return false;
    *major = value;
    if (query(SelectorMinor, &value) != NoErr)
        return false;
    *minor = value;
    if (query(SelectorFix, &value) != NoErr)
        return false;
    *fix = value;
    return true;
}

QString documentsLocation()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

bool isRunningAsRoot()
{
    // This checks the effective uid, not the real one, so a setuid run counts as root.
    return geteuid() == 0;
}
