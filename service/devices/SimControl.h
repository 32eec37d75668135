#pragma once

#include <SimHardware.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// The simulation's control channel: plugs and unplugs simulated devices in the kernel this
// process hosts, and shows what they lead to (the media, the volumes that would mount, and
// whether a write reaches the device). One request is a command and its arguments, one a
// line; the reply is text, "ERROR " and a reason when the command could not run.
//
//   plug KIND [FIELD=VALUE ...]   usb-stick, firewire-disk, card-reader, cd-dvd, thunderbolt;
//                                 answers the device's tag
//   unplug TAG
//   devices                       the plugged devices
//   media TAG                     the device's media: the whole one, the filter's child,
//                                 partitions
//   volumes [TAG]                 what is mounted (of the device)
//   write-test TAG                writes to each mounted volume of the device
class SimControl
{
public:
    // Waits until the kernel has settled and the service has handled its events; false on
    // timeout, or when the database has not taken their records, with what was still under
    // way in `why`.
    using Settle = std::function<bool(std::string *why)>;

    explicit SimControl(Settle settle);
    ~SimControl();
    SimControl(const SimControl &) = delete;
    SimControl &operator=(const SimControl &) = delete;

    std::string handle(const std::string &request);
    // The same, with the arguments apart.
    std::string run(const std::vector<std::string> &args);

    // Unplugs every device (before the kernel shuts down).
    void unplugAll();

    static std::string usage();

private:
    std::string plug(const std::vector<std::string> &args);
    std::string unplug(const std::string &tag);
    // Settles; empty when it did, else the line that says it did not and why.
    std::string settled();
    std::string devices() const;
    std::string media(const std::string &tag) const;
    std::string volumes(const std::string &tag) const;
    std::string writeTest(const std::string &tag);
    iokitsim::SimDevicePtr find(const std::string &tag) const;

    struct Plugged
    {
        std::string kind;
        std::string identity;
        iokitsim::SimDevicePtr device;
    };

    Settle m_settle;
    mutable std::mutex m_mutex; // one command at a time
    std::vector<Plugged> m_devices;
};
