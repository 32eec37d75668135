#pragma once

#include "AlertMailer.h"
#include "DeviceTracker.h"
#include "KernelLink.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>

class ServiceStore;

// The service's side of the road of a device and of a change of rights: it hosts the kernel
// (the simulated framework with the kernel extension) in this process, keeps the extension's
// rights list in step with the stored one, and turns the extension's events into the device
// list, the activity log, the applications' messages and the alert mails.
class DeviceControl
{
public:
    struct Options
    {
        // Where the applications listen; empty: the console user's paths.
        std::string settingsConsolePath;
        std::string notifierPath;
        AlertMailer::Logger log; // diagnostics; standard error when not set
    };

    DeviceControl(ServiceStore &store, Options options);
    ~DeviceControl();
    DeviceControl(const DeviceControl &) = delete;
    DeviceControl &operator=(const DeviceControl &) = delete;

    // Boots the kernel, loads the extension and waits for its rights service; opens the user
    // client, enumerates the devices already attached, sets the stored rights list and
    // starts listening. False with a reason when the kernel does not come up.
    bool start(std::string *error);
    // Stops the listener by the stop record, closes the user client and shuts the kernel
    // down.
    void stop();

    // "PUT:RIGHTS:": converts the list, sets it as "rights-list" and stores it when the
    // kernel took every line; the reply is "OK" or "ERROR " and the reason. A line that does
    // not convert, or that the kernel extension's rights item does not read, refuses the
    // list before anything reaches the kernel: the rights in force never change for it.
    // Should the kernel still refuse a list, or the database not store it, it is not stored,
    // and the kernel goes back to the stored one, so attached devices keep their rights.
    // Devices that attach while the list is set are recorded with the right their filters
    // applied.
    std::string putRights(const std::string &list);

    // Waits until the kernel has settled and every event it queued has been handled, with
    // the device list lined up with the kernel's enumeration. On timeout, `why` (when given)
    // says what was still under way.
    static constexpr unsigned SettleMs = 20000;
    bool settle(unsigned timeoutMs = SettleMs, std::string *why = nullptr);

    AlertMailer &mailer() { return m_mailer; }
    KernelLink &kernel() { return m_kernel; }

private:
    // What the listener found: the device list follows the records and the enumeration.
    // False while something is kept for the database to take.
    bool take(const KernelLink::Events &events);
    // After a list that is not to be in force after all: the kernel goes back to the list in
    // force before it, the stored one.
    void restoreRightsInForce();
    void log(const std::string &line) const;
    void push(const std::string &message);

    ServiceStore &m_store;
    Options m_options;
    AlertMailer m_mailer;
    DeviceTracker m_tracker;
    KernelLink m_kernel;
    bool m_started = false;
    bool m_heldBack = false;  // events are kept for the database (under the listener's lock)
    std::mutex m_rightsMutex; // one rights list at a time, stored and set together
    std::vector<std::string> m_linesInForce; // the stored list, as the kernel holds it
};
