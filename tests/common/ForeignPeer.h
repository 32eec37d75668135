#pragma once

#include <sys/types.h>

#include <string>

// A peer running under another user, for the tests of our peer checks. Each call forks a
// child that drops to `uid` (root is needed to do that: see canRunAsOtherUser) and does one
// thing with plain socket calls.
namespace ForeignPeer {

constexpr uid_t NobodyUid = 65534;

bool canRunAsOtherUser();

// Listens on path and answers every connection with reply, for lifetimeMs.
// The directory of path must let uid create files. Returns the child's pid, or -1.
pid_t listenAs(uid_t uid, const std::string &path, const std::string &reply, int lifetimeMs);

// Connects to path, writes message, shuts down its sending side and reads until the other
// end closes. Returns the child's pid at once (the caller's event loop may be what answers);
// see exitStatus.
pid_t sendAs(uid_t uid, const std::string &path, const std::string &message);

// Waits for a child and gives its exit status (0: the message was written), or -1.
int exitStatus(pid_t pid);

// Ends a child started by listenAs and reaps it.
void finish(pid_t pid);

} // namespace ForeignPeer
