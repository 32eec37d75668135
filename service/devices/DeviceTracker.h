#pragma once

#include "DeviceEvent.h"
#include "DeviceRecord.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

class AlertMailer;
class ServiceStore;

// Turns what the kernel extension reports into the service's device list and activity log,
// and tells the applications.
//
// The extension reports one attach per filtered medium (the whole disk and, once it is
// published, each partition), so the tracker counts the media of each device: the first one
// connects the device (a "Connected" entry, a push, an alert mail when it is unauthorized),
// the last one to go disconnects it; the others only refresh what the list shows.
//
// The counts are lined up with the extension's enumeration whenever one is taken in step
// with the records: a medium left to the system reports no detach, and a full queue drops
// records. What the records did not tell is told as they would have told it, at the moment
// of the alignment: a device found there that we never saw connect gets its "Connected" entry,
// push and alert mail, one found gone its "Disconnected" entry and push. A record that comes
// after the alignment that told its change only counts media, so nothing is told twice.
class DeviceTracker
{
public:
    // Sends one message to both applications.
    using Push = std::function<void(const std::string &message)>;
    // The capacity in bytes of the device a data line names; 0 when unknown.
    using Capacity = std::function<uint64_t(const std::string &dataString)>;

    DeviceTracker(ServiceStore &store, Push push, Capacity capacity, AlertMailer *mailer);

    // The service starts: the extension holds `attached` once the records `pending` (not
    // handled yet, to be handled next) have happened. The devices it held before them count
    // as connected, every other device of the list as not connected. No entries and no
    // pushes.
    void start(const std::vector<DeviceEvent> &attached,
               const std::vector<DeviceEvent> &pending = {});
    // One event from the queue.
    void handle(const DeviceEvent &event);
    // The extension holds `attached` once the records `pending` (not handled yet) have
    // happened: the counts are set to what it held before them. With no pending records, to
    // what it holds. A device that connects or disconnects by this is logged, pushed and
    // mailed about as by its record. The number of devices whose count changed.
    int lineUp(const std::vector<DeviceEvent> &attached, const std::vector<DeviceEvent> &pending);
    // A new rights list is in force: every listed device takes the right the lines give it.
    // The number of devices whose right changed.
    int64_t rightsChanged(const std::vector<std::string> &kernelLines);

    // The rights list the kernel holds.
    void setKernelLines(const std::vector<std::string> &kernelLines);

    // The clock for "last connected"; tests set their own.
    void setClock(std::function<std::time_t()> clock);

    // "kvt_device_changed:<connected>:<authorized>".
    static std::string changedMessage(const DeviceRecord &device);

private:
    using Key = std::tuple<uint32_t, uint32_t, uint32_t, std::string>;
    // A device the extension holds media of: how many, and how it named the device.
    struct Presence
    {
        int media = 0;
        DeviceEvent device;
    };

    // A device the extension held at some moment: how many media, and how it named it.
    struct Held
    {
        int media = 0;
        const DeviceEvent *device = nullptr;
    };

    static Key keyOf(const DeviceEvent &event);
    // What the extension held before the pending records, by the enumeration taken after
    // them; a count below 0 when a record of the device was dropped after those pending.
    static std::map<Key, Held> heldBefore(const std::vector<DeviceEvent> &attached,
                                          const std::vector<DeviceEvent> &pending);
    // Tells the applications of a change, and mails when a device connected unauthorized.
    void tell(const DeviceRecord &device, std::time_t when);
    DeviceRecord seenDevice(const DeviceEvent &event, bool connected) const;
    // An attached medium's device, with the right of the list in force (the line's own right
    // is the one its filter started with) and its capacity.
    DeviceRecord attachedDevice(const DeviceEvent &event) const;
    std::string utcNow() const;

    ServiceStore &m_store;
    Push m_push;
    Capacity m_capacity;
    AlertMailer *m_mailer;
    std::function<std::time_t()> m_clock;
    std::string m_userName;

    std::mutex m_mutex;
    std::map<Key, Presence> m_media;
    std::vector<std::string> m_kernelLines;
};
