#pragma once

#include <sys/types.h>

// Who is on the other end of a connected Unix-domain socket. The socket paths live in
// world-writable /tmp, so both ends check each other: only root and the user we run as
// are trusted to listen for our requests or to push messages to us.
namespace PeerCredentials {

// The peer's user id from the kernel (SO_PEERCRED); false when it cannot be read.
bool peerUid(int fd, uid_t *uid);

// uid 0 or our own effective uid.
bool isTrustedUid(uid_t uid);

// peerUid() and isTrustedUid() together; the peer's uid goes to *uid when given.
bool isTrustedPeer(int fd, uid_t *uid = nullptr);

} // namespace PeerCredentials
