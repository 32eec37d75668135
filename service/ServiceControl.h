#pragma once

#include <iosfwd>
#include <string>
#include <vector>

class ServiceStore;
struct DeviceRecord;

// orv-servicectl: drives the service's database directly, for people and tests. Adds and
// changes devices and log entries, answers any request as the service would, and pushes
// messages to the applications exactly as the service does.
class ServiceControl
{
public:
    // args without the program name. Returns the exit status.
    static int run(const std::vector<std::string> &args, std::ostream &out, std::ostream &err);

    static std::string usage();

private:
    struct Options
    {
        std::string db;
        std::string simSocket;
        std::string settingsConsolePath;
        std::string notifierPath;
        bool push = true;
    };

    static int runCommand(const Options &options, ServiceStore &store,
                          const std::vector<std::string> &args, std::ostream &out,
                          std::ostream &err);
    static bool applyFields(DeviceRecord *device, const std::vector<std::string> &fields,
                            size_t from, std::ostream &err);
    static void pushDeviceChanged(const Options &options, const DeviceRecord &device,
                                  std::ostream &err);
    static bool push(const std::string &path, const std::string &message, std::ostream &err);
    // Sends a command to the running service's simulation; its reply goes to out.
    static int simulate(const std::string &socketPath, const std::vector<std::string> &command,
                        std::ostream &out, std::ostream &err);
};
