// orv-service: the stand-in for the device-control service. It hosts the kernel extension
// on the simulated driver framework in this process and drives it.
#include "DeviceControl.h"
#include "MailSender.h"
#include "RequestHandler.h"
#include "ServiceServer.h"
#include "ServiceStore.h"
#include "SimControl.h"
#include "TestMail.h"

#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>

namespace {

const char Usage[] =
    "usage: orv-service --db PATH [--socket PATH] [--sim-socket PATH]\n"
    "                   [--settings-console-path PATH] [--notifier-path PATH]\n"
    "                   [--smtp-port PORT]\n"
    "  --db PATH          the service's database (created when missing); device events it\n"
    "                     has not taken at a stop are kept in PATH.kept-events until the next\n"
    "                     start records them\n"
    "  --socket PATH      where to listen (default /tmp/orv-zc239fd3)\n"
    "  --sim-socket PATH  the simulation's control socket, where orv-servicectl plugs and\n"
    "                     unplugs simulated devices (default: the database's path and .sim)\n"
    "  --settings-console-path PATH, --notifier-path PATH\n"
    "                     where the applications listen (default: the console user's paths)\n"
    "  --smtp-port PORT   the port of the mail server for alert and test mails (default: the\n"
    "                     \"mail\" service's port, or 25); a testing aid\n"
    "ORV_IOKIT_TIME_SCALE in the environment shortens the simulated kernel's waits.\n";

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

bool parsePort(const std::string &text, unsigned short *port)
{
    if (text.empty() || text.size() > 5 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const unsigned long value = std::stoul(text);
    if (value == 0 || value > 65535)
        return false;
    *port = static_cast<unsigned short>(value);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    std::string db;
    std::string simSocket;
    ServiceServer::Options options;
    DeviceControl::Options deviceOptions;
    ServiceStore::Options storeOptions;
    // A prune of a large log goes on beside the requests and the devices' events.
    storeOptions.pruneInBackground = true;
    unsigned short smtpPort = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--db" && hasValue) {
            db = argv[++i];
        } else if (arg == "--socket" && hasValue) {
            options.path = argv[++i];
        } else if (arg == "--sim-socket" && hasValue) {
            simSocket = argv[++i];
        } else if (arg == "--settings-console-path" && hasValue) {
            deviceOptions.settingsConsolePath = argv[++i];
        } else if (arg == "--notifier-path" && hasValue) {
            deviceOptions.notifierPath = argv[++i];
        } else if (arg == "--smtp-port" && hasValue) {
            if (!parsePort(argv[++i], &smtpPort)) {
                std::cerr << "orv-service: not a port: " << argv[i] << "\n" << Usage;
                return 2;
            }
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
    if (simSocket.empty())
        simSocket = db + ".sim";
    // Beside the database, as its write-ahead log is.
    deviceOptions.keptEventsPath = db + ".kept-events";

    // Signals are taken by sigwait below, never by the serving threads (nor the kernel's,
    // which start later and inherit the mask).
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    // Each client's connection is a descriptor: take all the system lets us have.
    ServiceServer::raiseDescriptorLimit();

    try {
        if (!makeParentDirectories(db)) {
            std::cerr << "orv-service: cannot create the folder of " << db << ": "
                      << std::strerror(errno) << "\n";
            return 1;
        }
        ServiceStore store(db, storeOptions);
        // Walk the log's time order once now, so the applications' first count (the status
        // header) is answered at once; the other orders warm up in the background.
        const int64_t entries = store.logCount(LogFilter());
        store.startWarming();

        // Alert and test mails take the same road to the mail server. The sender is in place
        // before the kernel reports the devices already attached.
        const MailSender mail(smtpPort);
        DeviceControl devices(store, deviceOptions);
        devices.mailer().setSender(mail);
        std::string error;
        if (!devices.start(&error)) {
            std::cerr << "orv-service: the kernel did not come up: " << error << "\n";
            return 1;
        }

        TestMail testMail(store, mail);

        RequestHandler handler(store);
        handler.setTestMailSender([&testMail] { return testMail.request(); });
        handler.setRightsSetter(
            [&devices](const std::string &list) { return devices.putRights(list); });
        ServiceServer server(
            [&handler](const std::string &request) { return handler.handle(request); }, options);

        // Plugging waits for the kernel to settle: one worker is plenty, and a generous
        // time to take the reply.
        SimControl simulation(
            [&devices](std::string *why) { return devices.settle(DeviceControl::SettleMs, why); });
        ServiceServer::Options simOptions;
        simOptions.path = simSocket;
        simOptions.workers = 2;
        simOptions.maxRequestBytes = 64 * 1024;
        simOptions.maxConnections = 64;
        ServiceServer simServer(
            [&simulation](const std::string &request) { return simulation.handle(request); },
            simOptions);

        // The control socket first: once the service answers, both are there.
        std::string simError;
        const bool simListening = simServer.start(&simError);
        if (!server.start(&error)) {
            std::cerr << "orv-service: " << error << "\n";
            simServer.stop();
            devices.stop();
            return 1;
        }
        if (!simListening)
            std::cerr << "orv-service: no control socket for simulated devices: " << simError
                      << std::endl;
        std::cerr << "orv-service: listening on " << server.path() << ", database " << db << " ("
                  << entries << " log entries), simulated devices through " << simSocket
                  << std::endl;

        int signal = 0;
        sigwait(&stopSignals, &signal);
        std::cerr << "orv-service: stopping (" << strsignal(signal) << ")" << std::endl;
        server.stop();
        simServer.stop();
        // The listener goes first, by the stop record: what the simulated hardware does as
        // the kernel goes down is not the user's activity.
        devices.kernel().stopListening();
        simulation.unplugAll();
        devices.stop();
        store.stopWarming();
    } catch (const std::exception &error) {
        std::cerr << "orv-service: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
