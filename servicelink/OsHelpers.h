#pragma once

#include <QString>

// The running system's version (major, minor, fix level); false when any part of the
// query fails, leaving the later outputs unwritten.
bool getOsVersion(int *major, int *minor, int *fix);

// The user's documents folder.
QString documentsLocation();

// Whether the effective user id is 0.
bool isRunningAsRoot();
