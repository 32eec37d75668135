#pragma once

#include "DeviceEvent.h"
#include "DeviceRecord.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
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
// The applications are told, and the alert mail queued, as soon as the kernel's event is
// taken in, whatever the database is doing: only the record waits. Records are written in
// order by a thread of the tracker's own; one the database does not take (busy past its
// wait, a full disk) is kept, with the moment it was seen, and tried again before anything
// newer, so nothing is lost and nothing told twice. What is still kept when the service
// stops is handed over (finish) to be kept on disk, and given back at the next start.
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
    // One line of the service's output.
    using Log = std::function<void(const std::string &line)>;

    // A record not written yet: the device as the extension named it, the entry it makes (1
    // "Connected", 2 "Disconnected", 0 none: it only refreshes the list), the right the
    // extension applied (a "Connected" entry's), the device's capacity and when it was seen.
    struct Kept
    {
        DeviceEvent event;
        int64_t logType = 0;
        int64_t logRight = -1;
        int64_t capacity = 0;
        std::time_t seen = 0;
    };

    DeviceTracker(ServiceStore &store, Push push, Capacity capacity, AlertMailer *mailer,
                  Log log = Log());
    // Stops writing; what is still kept is dropped (finish first to keep it).
    ~DeviceTracker();
    DeviceTracker(const DeviceTracker &) = delete;
    DeviceTracker &operator=(const DeviceTracker &) = delete;

    // The service starts: the extension holds `attached` once the records `pending` (not
    // handled yet, to be handled next) have happened. The devices it held before them count
    // as connected, every other device of the list as not connected. No entries and no
    // pushes. The records kept at the last stop (`earlier`) are written first, at their
    // moments; those the database does not take stay kept, first in line, and `written` is
    // called after each of them that is written later, with how many are left. Throws when
    // the database does not take the list's connected flags.
    void start(const std::vector<DeviceEvent> &attached,
               const std::vector<DeviceEvent> &pending = {}, std::vector<Kept> earlier = {},
               std::function<void(size_t left)> written = {});

    // What one look at the kernel found: its records, in order, and, when it could be taken
    // in step with them, the devices the extension holds once they have happened. Lines the
    // counts up with what it held before the records, counts the records, then lines up with
    // what it holds; tells the applications of each change at once and keeps the records for
    // the writer. After a failure, writing waits a while before it is tried again (longer
    // after each failure, at most as long as the database's own wait), so that the service is
    // not always waiting for the database; `now` has it tried at once.
    struct Outcome
    {
        int corrected = 0;   // devices whose count an alignment changed
        bool done = true;    // false: something is kept, not written yet
        std::string failure; // why the last try failed, when it did
    };
    Outcome take(const std::vector<DeviceEvent> &records, const std::vector<DeviceEvent> *attached,
                 bool now = false);

    // The extension holds `attached` once the records `pending` (not handled yet) have
    // happened: the counts are set to what it held before them. With no pending records, to
    // what it holds. A device that connects or disconnects by this is logged, pushed and
    // mailed about as by its record. The number of devices whose count changed.
    int lineUp(const std::vector<DeviceEvent> &attached, const std::vector<DeviceEvent> &pending);

    // The rights list the kernel holds.
    void setKernelLines(const std::vector<std::string> &kernelLines);
    // How many records the writer has written so far.
    uint64_t writtenSoFar();
    // A new rights list is in force, and the device list was given its rights with it when
    // the writer had written `writtenBefore`: a record written since, or still to be written,
    // may carry a right of the earlier lines, so the list's rights are written again after it.
    void rightsChanged(const std::vector<std::string> &kernelLines, uint64_t writtenBefore);

    // Waits until every kept record is written, having the writer try at once; false when a
    // try begun after the call failed (`failure` says why), or after timeoutMs.
    bool waitUntilWritten(unsigned timeoutMs, std::string *failure = nullptr);

    // The service stops: the writer stops, one last try is made at once, and what the
    // database still did not take is given back, in order, with why (`failure`). Nothing is
    // written afterwards.
    std::vector<Kept> finish(std::string *failure = nullptr);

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
    // Under m_mutex: counting, what to tell and what to write.
    void count(const DeviceEvent &event, std::time_t seen, std::vector<Told> *told);
    void connect(const Key &key, const DeviceEvent &device, int media, std::time_t when,
                 std::vector<Told> *told);
    void disconnect(const Key &key, std::time_t when, std::vector<Told> *told);
    void align(const std::vector<DeviceEvent> &attached, const std::vector<DeviceEvent> &pending,
               std::time_t now, std::vector<Told> *told, int *corrected);
    bool hasWork() const { return !m_kept.empty() || m_rightsToWrite; }

    // The writer's thread, and one try: writes what is kept, in order, until the database
    // does not take a record. Called with `lock` held; lets go of it while writing.
    void writeLoop();
    void write(std::unique_lock<std::mutex> &lock);
    // The device list's side of a kept record, as the list shows it now.
    DeviceRecord listed(const Kept &kept) const;

    // Tells the applications of each change, and mails when a device connected unauthorized.
    void tell(const std::vector<Told> &told);
    DeviceRecord seenDevice(const DeviceEvent &event, bool connected) const;
    // The right the extension applied when the device attached: its line's, or when the line
    // lost it, the list's.
    int64_t appliedRight(const DeviceEvent &event) const;
    int64_t listRight(const DeviceEvent &event) const;
    std::string utc(std::time_t time) const;
    void log(const std::string &line) const;

    ServiceStore &m_store;
    Push m_push;
    Capacity m_capacity;
    AlertMailer *m_mailer;
    Log m_log;
    std::function<std::time_t()> m_clock;
    std::string m_userName;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<Key, Presence> m_media;
    std::deque<Kept> m_kept;
    std::vector<std::string> m_kernelLines;
    bool m_rightsToWrite = false; // the list does not show the lines' rights yet
    // The records kept at the last stop still among m_kept (first in line), and whom to tell
    // when one is written.
    size_t m_earlier = 0;
    std::function<void(size_t left)> m_earlierWritten;
    // The writer: whether it is writing, its tries (the last one that failed), a try at once
    // asked for, and after a failure the last one and when writing is tried again.
    bool m_writing = false;
    bool m_stopping = false;
    bool m_tryNow = false;
    uint64_t m_tries = 0;
    uint64_t m_written = 0;
    uint64_t m_lastFailedTry = 0;
    std::string m_failure;
    std::chrono::milliseconds m_retryDelay{0};
    std::chrono::steady_clock::time_point m_retryAt;
    std::thread m_writer;
};
