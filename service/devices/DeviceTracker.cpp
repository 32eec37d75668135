#include "DeviceTracker.h"

#include "AlertMailer.h"
#include "ConsoleUser.h"
#include "RightsList.h"
#include "ServiceStore.h"

#include <algorithm>
#include <exception>

namespace {

const int64_t LogConnected = 1;
const int64_t LogDisconnected = 2;

// Waits between tries of writing what the database did not take: doubling from the first to
// the longest, which is the database's own wait.
const std::chrono::milliseconds FirstRetryDelay(250);
const std::chrono::milliseconds LongestRetryDelay(5000);

} // namespace

DeviceTracker::DeviceTracker(ServiceStore &store, Push push, Capacity capacity, AlertMailer *mailer)
    : m_store(store), m_push(std::move(push)), m_capacity(std::move(capacity)), m_mailer(mailer),
      m_clock([] { return std::time(nullptr); })
{
    // The log names the users logged in: the one at the console.
    getConsoleUser(&m_userName, nullptr, nullptr);
}

void DeviceTracker::setClock(std::function<std::time_t()> clock)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_clock = std::move(clock);
}

void DeviceTracker::setKernelLines(const std::vector<std::string> &kernelLines)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_kernelLines = kernelLines;
}

DeviceTracker::Key DeviceTracker::keyOf(const DeviceEvent &event)
{
    return Key(event.type, event.vendorId, event.productId, event.serialNumber);
}

std::string DeviceTracker::changedMessage(const DeviceRecord &device)
{
    return std::string("kvt_device_changed:") + (device.connected ? "1" : "0") + ":" +
           (device.isAuthorized() ? "1" : "0");
}

std::string DeviceTracker::utc(std::time_t time) const
{
    std::tm parts = {};
    char text[32] = {};
    if (!gmtime_r(&time, &parts) ||
        std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &parts) == 0)
        return std::string();
    return text;
}

DeviceRecord DeviceTracker::seenDevice(const DeviceEvent &event, bool connected) const
{
    DeviceRecord seen;
    seen.type = event.type;
    seen.vendorId = event.vendorId;
    seen.productId = event.productId;
    seen.serialNumber = event.serialNumber;
    seen.vendorName = event.vendorName;
    seen.productName = event.productName;
    seen.fallbackDescription = deviceClassName(event.type);
    seen.connected = connected;
    seen.right = -1;
    return seen;
}

DeviceRecord DeviceTracker::attachedDevice(const DeviceEvent &event) const
{
    DeviceRecord seen = seenDevice(event, true);
    seen.right = RightsList::rightFor(m_kernelLines, event.type, event.vendorId, event.productId,
                                      event.serialNumber);
    seen.capacity = static_cast<int64_t>(m_capacity ? m_capacity(event.dataString) : 0);
    return seen;
}

int64_t DeviceTracker::appliedRight(const DeviceEvent &event) const
{
    if (event.right)
        return static_cast<int64_t>(*event.right);
    return RightsList::rightFor(m_kernelLines, event.type, event.vendorId, event.productId,
                                event.serialNumber);
}

std::vector<DeviceEvent> DeviceTracker::keptAnd(const std::vector<DeviceEvent> &pending) const
{
    std::vector<DeviceEvent> events;
    events.reserve(m_kept.size() + pending.size());
    for (const Kept &kept : m_kept)
        events.push_back(kept.event);
    events.insert(events.end(), pending.begin(), pending.end());
    return events;
}

std::map<DeviceTracker::Key, DeviceTracker::Held>
DeviceTracker::heldBefore(const std::vector<DeviceEvent> &attached,
                          const std::vector<DeviceEvent> &pending)
{
    std::map<Key, Held> held;
    for (const DeviceEvent &device : attached) {
        Held &h = held[keyOf(device)];
        ++h.media;
        h.device = &device;
    }
    for (const DeviceEvent &event : pending) {
        Held &h = held[keyOf(event)];
        if (event.kind == DeviceEvent::Attached)
            --h.media;
        else if (event.kind == DeviceEvent::Detached)
            ++h.media;
        if (!h.device)
            h.device = &event;
    }
    return held;
}

void DeviceTracker::start(const std::vector<DeviceEvent> &attached,
                          const std::vector<DeviceEvent> &pending)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_media.clear();
    m_kept.clear();
    for (const auto &[key, h] : heldBefore(attached, pending))
        if (h.media > 0)
            m_media[key] = Presence{h.media, *h.device};
    m_store.setDevicesConnected([this](const DeviceRecord &device) {
        return m_media.count(Key(static_cast<uint32_t>(device.type),
                                 static_cast<uint32_t>(device.vendorId),
                                 static_cast<uint32_t>(device.productId), device.serialNumber)) > 0;
    });
    // A device attached before we listened is in the list all the same.
    for (const auto &[key, presence] : m_media)
        m_store.noteDevice(attachedDevice(presence.device), 0, m_userName);
}

DeviceTracker::Outcome DeviceTracker::take(const std::vector<DeviceEvent> &records,
                                           const std::vector<DeviceEvent> *attached, bool now)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const std::time_t seen = m_clock();
    for (const DeviceEvent &record : records)
        if (record.kind == DeviceEvent::Attached || record.kind == DeviceEvent::Detached)
            m_kept.push_back(Kept{record, seen});
    Outcome outcome;
    const auto clock = std::chrono::steady_clock::now();
    if (!m_failure.empty() && !now && clock < m_retryAt) {
        outcome.done = false;
        outcome.failure = m_failure;
        return outcome;
    }
    const bool anyKept = !m_kept.empty();
    std::vector<Told> told;
    try {
        writeRights();
        // First what the records do not tell (a disc taken out, records the full queue
        // dropped), so that each record finds the device as it was; then exactly what the
        // kernel holds.
        if (attached)
            align(*attached, keptAnd({}), seen, &told, &outcome.corrected);
        writeKept(&told);
        if (attached && anyKept)
            align(*attached, {}, seen, &told, &outcome.corrected);
        m_failure.clear();
        m_retryDelay = std::chrono::milliseconds(0);
    } catch (const std::exception &failure) {
        outcome.done = false;
        outcome.failure = failure.what();
        m_failure = outcome.failure.empty() ? std::string("failed") : outcome.failure;
        m_retryDelay = std::min(std::max(m_retryDelay * 2, FirstRetryDelay), LongestRetryDelay);
        m_retryAt = std::chrono::steady_clock::now() + m_retryDelay;
    }
    lock.unlock();

    tell(told);
    return outcome;
}

int DeviceTracker::lineUp(const std::vector<DeviceEvent> &attached,
                          const std::vector<DeviceEvent> &pending)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const std::time_t now = m_clock();
    int corrected = 0;
    std::vector<Told> told;
    std::exception_ptr failure;
    try {
        align(attached, keptAnd(pending), now, &told, &corrected);
    } catch (...) {
        failure = std::current_exception();
    }
    lock.unlock();

    // What was written before a failure is told all the same.
    tell(told);
    if (failure)
        std::rethrow_exception(failure);
    return corrected;
}

void DeviceTracker::writeKept(std::vector<Told> *told)
{
    while (!m_kept.empty()) {
        write(m_kept.front(), told);
        m_kept.pop_front();
    }
}

void DeviceTracker::write(const Kept &kept, std::vector<Told> *told)
{
    const DeviceEvent &event = kept.event;
    const Key key = keyOf(event);
    const auto found = m_media.find(key);
    if (event.kind == DeviceEvent::Attached) {
        if (found != m_media.end()) {
            // Another medium of a connected device: what the list shows, nothing to tell.
            m_store.noteDevice(attachedDevice(event), 0, m_userName);
            ++found->second.media;
            found->second.device = event;
            return;
        }
        DeviceRecord seen = attachedDevice(event);
        seen.lastConnected = utc(kept.seen);
        const int64_t right = appliedRight(event);
        DeviceRecord device = m_store.noteDevice(seen, LogConnected, m_userName, right, kept.seen);
        m_media[key] = Presence{1, event};
        device.right = right;
        told->push_back(Told{device, kept.seen});
        return;
    }
    if (found == m_media.end()) {
        // Not known to be attached: make sure the list does not say so, quietly.
        m_store.noteDevice(seenDevice(event, false), 0, m_userName);
        return;
    }
    if (found->second.media > 1) {
        --found->second.media; // another medium of the device is still there
        return;
    }
    const DeviceRecord device =
        m_store.noteDevice(seenDevice(event, false), LogDisconnected, m_userName, -1, kept.seen);
    m_media.erase(found);
    told->push_back(Told{device, kept.seen});
}

void DeviceTracker::align(const std::vector<DeviceEvent> &attached,
                          const std::vector<DeviceEvent> &pending, std::time_t now,
                          std::vector<Told> *told, int *corrected)
{
    // What the kernel held before the pending records.
    std::map<Key, Held> held = heldBefore(attached, pending);
    for (const auto &[key, presence] : m_media)
        held.try_emplace(key);
    // What the records would have told, told now: the alignment is the nearest moment we know.
    for (const auto &[key, h] : held) {
        // Below 0 when a record of the device was dropped after those pending; the lining up
        // after them puts that right.
        const int media = h.media > 0 ? h.media : 0;
        const auto found = m_media.find(key);
        const int counted = found == m_media.end() ? 0 : found->second.media;
        if (media == counted)
            continue;
        if (media == 0) {
            // Gone without a detach we saw: a medium left to the system, or a dropped record.
            const DeviceRecord device = m_store.noteDevice(seenDevice(found->second.device, false),
                                                           LogDisconnected, m_userName, -1, now);
            m_media.erase(found);
            told->push_back(Told{device, now});
        } else if (counted == 0) {
            // There without an attach we saw: its record was dropped. It connected, also when
            // the pending records take it away again (their detach disconnects it); a record
            // of this attach that came after all would only count another medium. Its line
            // carries the right it attached with.
            DeviceRecord seen = attachedDevice(*h.device);
            seen.lastConnected = utc(now);
            const int64_t right = appliedRight(*h.device);
            DeviceRecord device = m_store.noteDevice(seen, LogConnected, m_userName, right, now);
            m_media[key] = Presence{media, *h.device};
            device.right = right;
            told->push_back(Told{device, now});
        } else {
            found->second.media = media;
        }
        ++*corrected;
    }
}

void DeviceTracker::tell(const std::vector<Told> &told)
{
    for (const Told &change : told) {
        m_push(changedMessage(change.device));
        if (change.device.connected && !change.device.isAuthorized() && m_mailer)
            m_mailer->unauthorizedDeviceConnected(change.device, m_store.localTime(change.when),
                                                  m_userName);
    }
}

int64_t DeviceTracker::rightsChanged(const std::vector<std::string> &kernelLines)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_kernelLines = kernelLines;
    m_rightsToWrite = true;
    return writeRights();
}

int64_t DeviceTracker::writeRights()
{
    if (!m_rightsToWrite)
        return 0;
    const std::vector<std::string> &lines = m_kernelLines;
    const int64_t changed = m_store.setDeviceRights([&lines](const DeviceRecord &device) {
        return RightsList::rightFor(lines, static_cast<uint32_t>(device.type),
                                    static_cast<uint32_t>(device.vendorId),
                                    static_cast<uint32_t>(device.productId), device.serialNumber);
    });
    m_rightsToWrite = false;
    return changed;
}
