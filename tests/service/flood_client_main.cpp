// One process that holds many connections to a socket, as a careless or hostile neighbour of
// the applications would: "hold" sends a whole request on each and never reads its reply;
// "trickle" sends one byte on each every 200 ms and never ends its request. A connection the
// service lets go is opened again at once. Prints "ready" once all are open, then "let go N"
// at each hundred let go; ends when its standard input closes.
//
//   orv-test-flood PATH COUNT hold|trickle [REQUEST]
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int connectTo(const std::string &path, bool hold, const std::string &request)
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    if (hold) {
        (void)!::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        ::shutdown(fd, SHUT_WR);
    } else {
        (void)!::send(fd, request.data(), 1, MSG_NOSIGNAL);
    }
    ::fcntl(fd, F_SETFL, O_NONBLOCK);
    return fd;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 4)
        return 2;
    const std::string path = argv[1];
    const size_t count = std::strtoul(argv[2], nullptr, 10);
    const bool hold = std::string(argv[3]) == "hold";
    const std::string request = argc > 4 ? argv[4] : "GET:SETTING:language";

    rlimit limit = {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }

    // Index 0 is standard input; the connections follow.
    std::vector<pollfd> fds(count + 1);
    fds[0] = {STDIN_FILENO, POLLIN, 0};
    for (size_t i = 1; i <= count; ++i) {
        fds[i] = {connectTo(path, hold, request), 0, 0};
        if (fds[i].fd < 0)
            return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);

    using Clock = std::chrono::steady_clock;
    Clock::time_point nextByte = Clock::now() + std::chrono::milliseconds(200);
    size_t letGo = 0;
    for (;;) {
        const int ms = hold ? -1
                            : static_cast<int>(std::max<long long>(
                                  0, std::chrono::duration_cast<std::chrono::milliseconds>(
                                         nextByte - Clock::now())
                                         .count()));
        const int n = ::poll(fds.data(), fds.size(), ms);
        if (n < 0)
            continue;
        if (fds[0].revents)
            return 0; // standard input closed (or anything on it): done
        for (size_t i = 1; i <= count; ++i) {
            // Only a hang-up or an error is asked for: a reply begun wakes nobody.
            if (!(fds[i].revents & (POLLHUP | POLLERR)))
                continue;
            ::close(fds[i].fd);
            fds[i].fd = connectTo(path, hold, request);
            if (fds[i].fd < 0)
                return 1;
            if (++letGo % 100 == 0) {
                std::printf("let go %zu\n", letGo);
                std::fflush(stdout);
            }
        }
        if (!hold && Clock::now() >= nextByte) {
            for (size_t i = 1; i <= count; ++i)
                (void)!::send(fds[i].fd, "E", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            nextByte = Clock::now() + std::chrono::milliseconds(200);
        }
    }
}
