/*
 * Forks children that act as socket peers under another user for tests. The child of listenAs
 * drops to uid, listens on a Unix socket, tells the parent through a pipe whether that worked, and
 * then answers connections until its lifetime ends. The child of sendAs connects, writes and
 * drains. The parent reaps children with exitStatus or finish, and a child leaves only by _exit.
 */
#include "ForeignPeer.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

namespace ForeignPeer {

namespace {

bool dropTo(uid_t uid)
{
    // The group is set first, because once setuid gives up root, setgid would be refused. The uid
    // is used as the gid too.
    return setgid(uid) == 0 && setuid(uid) == 0 && geteuid() == uid;
}

bool fillAddress(const std::string &path, sockaddr_un *address)
{
    std::memset(address, 0, sizeof(*address));
    address->sun_family = AF_UNIX;
    // A path as long as sun_path would leave no room for the terminating NUL, so it is refused.
    if (path.size() >= sizeof(address->sun_path))
        return false;
    std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
    return true;
}

long long nowMs()
{
    timespec ts = {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

} // namespace

bool canRunAsOtherUser()
{
    return geteuid() == 0;
}

pid_t listenAs(uid_t uid, const std::string &path, const std::string &reply, int lifetimeMs)
{
    int ready[2];
    if (pipe(ready) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid != 0) {
        close(ready[1]);
        char status = 0;
        // The parent blocks for the child's one status byte. A child that dies first closes the
        // pipe, so read returns 0, which counts as failure.
        const bool ok = pid > 0 && read(ready[0], &status, 1) == 1 && status == 1;
        close(ready[0]);
        if (!ok && pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return -1;
        }
        return pid;
    }

    close(ready[0]);
    sockaddr_un address;
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    // This runs before dropTo and so still as root: an older file at path is removed whoever owns
    // it, and bind can then create a new one.
    unlink(path.c_str());
    char status = 0;
    if (dropTo(uid) && fd >= 0 && fillAddress(path, &address) &&
        bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0 &&
        chmod(path.c_str(), 0777) == 0 && listen(fd, 8) == 0)
        status = 1;
    (void)!write(ready[1], &status, 1);
    close(ready[1]);
    // _exit, not exit: the forked copy must not run the test process's exit handlers.
    if (!status)
        _exit(1);

    const long long end = nowMs() + lifetimeMs;
    while (nowMs() < end) {
        pollfd pfd = {fd, POLLIN, 0};
        if (poll(&pfd, 1, 50) <= 0)
            continue;
        const int client = accept(fd, nullptr, nullptr);
        if (client < 0)
            continue;
        char buffer[4096];
        // Drains until the client shuts down its sending side, as sendAs does, and only then
        // replies once.
        while (recv(client, buffer, sizeof(buffer), 0) > 0) {
        }
        (void)!send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
        close(client);
    }
    unlink(path.c_str());
    _exit(0);
}

pid_t sendAs(uid_t uid, const std::string &path, const std::string &message)
{
    const pid_t pid = fork();
    if (pid == 0) {
        sockaddr_un address;
        if (!dropTo(uid) || !fillAddress(path, &address))
            _exit(1);
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0 || connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0)
            _exit(2);
        if (send(fd, message.data(), message.size(), MSG_NOSIGNAL) !=
            static_cast<ssize_t>(message.size()))
            _exit(3);
        shutdown(fd, SHUT_WR);
        char buffer[256];
        while (recv(fd, buffer, sizeof(buffer), 0) > 0) {
        }
        close(fd);
        _exit(0);
    }
    return pid;
}

int exitStatus(pid_t pid)
{
    int status = 0;
    // A failed fork's -1, a failed wait and a death by signal all give -1.
    if (pid <= 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

void finish(pid_t pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

} // namespace ForeignPeer
