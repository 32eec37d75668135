#pragma once

#include <string>

// The user logged in at the console: the owner of /dev/console. Each output is optional.
// Returns whether a name was found when one was asked for, else whether the uid is not 0.
bool getConsoleUser(std::string *name, int *uid, int *gid);
