// orv-service: the stand-in for the device-control service.
#include "RequestHandler.h"
#include "ServiceServer.h"
#include "ServiceStore.h"

#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>

namespace {

const char Usage[] = "usage: orv-service --db PATH [--socket PATH]\n"
                     "  --db PATH      the service's database (created when missing)\n"
                     "  --socket PATH  where to listen (default /tmp/orv-zc239fd3)\n";

// mkdir -p for the database's folder, private to the user.
bool makeParentDirectories(const std::string &file)
{
    for (size_t slash = file.find('/', 1); slash != std::string::npos;
         slash = file.find('/', slash + 1)) {
        const std::string dir = file.substr(0, slash);
        if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    std::string db;
    ServiceServer::Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--db" && i + 1 < argc) {
            db = argv[++i];
        } else if (arg == "--socket" && i + 1 < argc) {
            options.path = argv[++i];
        } else if (arg == "--help" || arg == "-h") {
            std::cout << Usage;
            return 0;
        } else {
            std::cerr << "orv-service: unexpected argument " << arg << "\n" << Usage;
            return 2;
        }
    }
    if (db.empty()) {
        std::cerr << Usage;
        return 2;
    }

    // Signals are taken by sigwait below, never by the serving threads.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    try {
        if (!makeParentDirectories(db)) {
            std::cerr << "orv-service: cannot create the folder of " << db << ": "
                      << std::strerror(errno) << "\n";
            return 1;
        }
        ServiceStore store(db);
        // Walk the log's time order once now, so the applications' first count (the status
        // header) is answered at once.
        const int64_t entries = store.logCount(LogFilter());
        RequestHandler handler(store);
        ServiceServer server(
            [&handler](const std::string &request) { return handler.handle(request); }, options);
        std::string error;
        if (!server.start(&error)) {
            std::cerr << "orv-service: " << error << "\n";
            return 1;
        }
        std::cerr << "orv-service: listening on " << server.path() << ", database " << db << " ("
                  << entries << " log entries)" << std::endl;

        int signal = 0;
        sigwait(&stopSignals, &signal);
        std::cerr << "orv-service: stopping (" << strsignal(signal) << ")" << std::endl;
        server.stop();
    } catch (const std::exception &error) {
        std::cerr << "orv-service: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
