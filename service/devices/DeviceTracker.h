#pragma once

#include "DeviceEvent.h"
#include "DeviceRecord.h"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <deque>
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
// A "Connected" entry, its push and its mail tell the right the extension applied when the
// device attached, which its line carries; the list shows the right of the list in force,
// which a later change of rights may have changed since.
//
// A change is counted once it is written: one the database does not take (busy past its
// wait, say) is kept, with the moment it was seen, and tried again before anything newer, so
// nothing is lost and nothing told twice.
//
// The counts are lined up with the extension's enumeration whenever one is taken in step
// with the records: a medium left to the system reports no detach, and a full queue drops
// records. What the records did not tell is told at the moment of the alignment: a device
// found there that we never saw connect gets its "Connected" entry, push and alert mail, one
// found gone its "Disconnected" entry and push. A record that comes after the alignment that
// told its change only counts media, so nothing is told twice. What the kernel's formats
// cannot show is not told: a device that went and came back while its records were dropped
// is there before and after, and its line is the same.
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

    // What one look at the kernel found: its records, in order, and, when it could be taken
    // in step with them, the devices the extension holds once they have happened. Lines the
    // counts up with what it held before the records (and before any change still kept),
    // writes the kept changes and the records in order, then lines up with what it holds.
    // Stops at the first change the database does not take. After such a failure, writing
    // waits a while before it is tried again (longer after each failure, at most as long as
    // the database's own wait), so that the service is not always waiting for the database
    // on its behalf; the records only join the kept ones meanwhile. `now` tries at once.
    struct Outcome
    {
        int corrected = 0;   // devices whose count an alignment changed
        bool done = true;    // false: something is kept, to be tried at the next look
        std::string failure; // why, when not done
    };
    Outcome take(const std::vector<DeviceEvent> &records, const std::vector<DeviceEvent> *attached,
                 bool now = false);

    // The extension holds `attached` once the records `pending` (not handled yet) have
    // happened: the counts are set to what it held before them (and before the changes still
    // kept). With no pending records, to what it holds. A device that connects or disconnects
    // by this is logged, pushed and mailed about as by its record. The number of devices
    // whose count changed. Throws when the database did not take a change.
    int lineUp(const std::vector<DeviceEvent> &attached, const std::vector<DeviceEvent> &pending);
    // A new rights list is in force: every listed device takes the right the lines give it.
    // The number of devices whose right changed. Throws when the database did not take it;
    // the next look tries again.
    int64_t rightsChanged(const std::vector<std::string> &kernelLines);

    // The rights list the kernel holds.
    void setKernelLines(const std::vector<std::string> &kernelLines);

    // The clock for "last connected" and the log entries; tests set their own.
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

    // A record not written yet, and when it was seen.
    struct Kept
    {
        DeviceEvent event;
        std::time_t seen = 0;
    };

    // A change to tell the applications, with the right the extension applied.
    struct Told
    {
        DeviceRecord device;
        std::time_t when = 0;
    };

    static Key keyOf(const DeviceEvent &event);
    // What the extension held before the pending records, by the enumeration taken after
    // them; a count below 0 when a record of the device was dropped after those pending.
    static std::map<Key, Held> heldBefore(const std::vector<DeviceEvent> &attached,
                                          const std::vector<DeviceEvent> &pending);
    // Under m_mutex. Each throws when the database does not take a change; what was written
    // before it is counted and in `told`.
    int64_t writeRights();
    void writeKept(std::vector<Told> *told);
    void write(const Kept &kept, std::vector<Told> *told);
    void align(const std::vector<DeviceEvent> &attached, const std::vector<DeviceEvent> &pending,
               std::time_t now, std::vector<Told> *told, int *corrected);
    // The kept records followed by `pending`.
    std::vector<DeviceEvent> keptAnd(const std::vector<DeviceEvent> &pending) const;

    // Tells the applications of each change, and mails when a device connected unauthorized.
    void tell(const std::vector<Told> &told);
    DeviceRecord seenDevice(const DeviceEvent &event, bool connected) const;
    // An attached medium's device, with the right of the list in force and its capacity.
    DeviceRecord attachedDevice(const DeviceEvent &event) const;
    // The right the extension applied when the device attached: its line's, or when the line
    // lost it, the list's.
    int64_t appliedRight(const DeviceEvent &event) const;
    std::string utc(std::time_t time) const;

    ServiceStore &m_store;
    Push m_push;
    Capacity m_capacity;
    AlertMailer *m_mailer;
    std::function<std::time_t()> m_clock;
    std::string m_userName;

    std::mutex m_mutex;
    std::map<Key, Presence> m_media;
    std::deque<Kept> m_kept;
    std::vector<std::string> m_kernelLines;
    bool m_rightsToWrite = false; // the list does not show the lines' rights yet
    // After a failure: the last one, and when writing is tried again.
    std::string m_failure;
    std::chrono::milliseconds m_retryDelay{0};
    std::chrono::steady_clock::time_point m_retryAt;
};
