#pragma once

#include <QByteArray>
#include <QString>

// Local-socket chores of the tests that stand in for the service or for a crashed run.

// Leaves a socket file at path that nobody listens on, as a crashed run does (an older file
// there is removed first).
bool leaveStaleSocket(const QString &path);

// Writes message on a fresh connection to path and closes it, the way the service pushes its
// messages; false when nobody listens.
bool pushMessage(const QString &path, const QByteArray &message);
