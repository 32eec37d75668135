#pragma once

#include "AlertMailer.h"
#include "DeviceTracker.h"
#include "EventJournal.h"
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
        // Where the device events the database has not taken at a stop are kept for the next
        // start, which records them first; empty: nowhere (they are lost at a stop).
        std::string keptEventsPath;
    };

    DeviceControl(ServiceStore &store, Options options);
    ~DeviceControl();
    DeviceControl(const DeviceControl &) = delete;
    DeviceControl &operator=(const DeviceControl &) = delete;

    // Boots the kernel, loads the extension and waits for its rights service; opens the user
    // client, enumerates the devices already attached, records the events kept at the last
    // stop, sets the stored rights list and starts listening. False with a reason when the
    // kernel does not come up.
    bool start(std::string *error);
    // Stops the listener by the stop record; makes one last try of the device events the
    // database has not taken and keeps what is left in the kept events' file (the output says
    // which); closes the user client and shuts the kernel down.
    void stop();

    // "PUT:RIGHTS:": converts the list, stores it (with every listed device's new right) and
    // then sets it as "rights-list"; the reply is "OK" or "ERROR " and the reason. A list is
    // in force only once it is stored: one the database does not store never reaches the
    // kernel. A line that does not convert, or that the kernel extension's rights item does
    // not read, refuses the list before anything is stored. Should the kernel still refuse a
    // stored list, the list before it is stored and set again, so attached devices keep their
    // rights. Devices that attach while the list is set are recorded with the right their
    // filters applied.
    std::string putRights(const std::string &list);

    // Waits until the kernel has settled, every event it queued has been handled, with the
    // device list lined up with the kernel's enumeration, and the database has taken their
    // records. Otherwise, on timeout or when the database did not take a record, `why` (when
    // given) says what was still under way.
    static constexpr unsigned SettleMs = 20000;
    bool settle(unsigned timeoutMs = SettleMs, std::string *why = nullptr);

    AlertMailer &mailer() { return m_mailer; }
    KernelLink &kernel() { return m_kernel; }

private:
    // What the listener found: the device list follows the records and the enumeration.
    bool take(const KernelLink::Events &events);
    // The events kept at the last stop: given to the tracker to record first.
    std::vector<DeviceTracker::Kept> keptAtLastStop();
    // At a stop: what the database did not take goes to the kept events' file.
    void keepWhatIsNotRecorded();
    void log(const std::string &line) const;
    void push(const std::string &message);

    ServiceStore &m_store;
    Options m_options;
    AlertMailer m_mailer;
    DeviceTracker m_tracker;
    KernelLink m_kernel;
    bool m_started = false;
    std::mutex m_rightsMutex;                // one rights list at a time, stored and set together
    std::vector<std::string> m_linesInForce; // the stored list, as the kernel holds it
    // The events kept at the last stop not recorded yet (the file keeps them meanwhile).
    std::mutex m_earlierMutex;
    std::vector<DeviceTracker::Kept> m_earlier;
};
