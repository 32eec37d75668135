/*
 * Reads a connected peer's uid from the kernel and accepts only root or our own effective uid.
 */
#include "PeerCredentials.h"

#include <sys/socket.h>
#include <unistd.h>

namespace PeerCredentials {

bool peerUid(int fd, uid_t *uid)
{
    struct ucred cred = {};
    socklen_t len = sizeof(cred);
    // A length different from sizeof(ucred) means the kernel did not fill a whole record, so its
    // uid is not used.
    if (fd < 0 || getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof(cred))
        return false;
    *uid = cred.uid;
    return true;
}

bool isTrustedUid(uid_t uid)
{
    return uid == 0 || uid == geteuid();
}

bool isTrustedPeer(int fd, uid_t *uid)
{
    // Starts at -1 so that callers are always given a defined value, even when the uid cannot be
    // read.
    uid_t found = static_cast<uid_t>(-1);
    const bool known = peerUid(fd, &found);
    if (uid)
        *uid = found;
    return known && isTrustedUid(found);
}

} // namespace PeerCredentials
