#include "DeviceTracker.h"

#include "AlertMailer.h"
#include "ConsoleUser.h"
#include "RightsList.h"
#include "ServiceStore.h"

#include <algorithm>
#include <exception>
#include <iostream>

namespace {

const int64_t LogConnected = 1;
const int64_t LogDisconnected = 2;

// Waits between tries of writing what the database did not take: doubling from the first to
// the longest, which is the database's own wait.
const std::chrono::milliseconds FirstRetryDelay(250);
const std::chrono::milliseconds LongestRetryDelay(5000);

} // namespace

DeviceTracker::DeviceTracker(ServiceStore &store, Push push, Capacity capacity, AlertMailer *mailer,
                             Log log)
    : m_store(store), m_push(std::move(push)), m_capacity(std::move(capacity)), m_mailer(mailer),
      m_log(std::move(log)), m_clock([] { return std::time(nullptr); })
{
    // The log names the users logged in: the one at the console.
    getConsoleUser(&m_userName, nullptr, nullptr);
    m_writer = std::thread(&DeviceTracker::writeLoop, this);
}

DeviceTracker::~DeviceTracker()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    if (m_writer.joinable())
        m_writer.join();
}

void DeviceTracker::log(const std::string &line) const
{
    if (m_log)
        m_log(line);
    else
        std::cerr << "orv-service: " << line << std::endl;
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

uint64_t DeviceTracker::writtenSoFar()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_written;
}

void DeviceTracker::rightsChanged(const std::vector<std::string> &kernelLines,
                                  uint64_t writtenBefore)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_kernelLines = kernelLines;
        if (!hasWork() && !m_writing && m_written == writtenBefore)
            return;
        m_rightsToWrite = true;
    }
    m_changed.notify_all();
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

int64_t DeviceTracker::listRight(const DeviceEvent &event) const
{
    return RightsList::rightFor(m_kernelLines, event.type, event.vendorId, event.productId,
                                event.serialNumber);
}

int64_t DeviceTracker::appliedRight(const DeviceEvent &event) const
{
    if (event.right)
        return static_cast<int64_t>(*event.right);
    return listRight(event);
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
                          const std::vector<DeviceEvent> &pending, std::vector<Kept> earlier,
                          std::function<void(size_t left)> written)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_writing; });
    m_media.clear();
    m_kept.assign(earlier.begin(), earlier.end());
    m_earlier = earlier.size();
    m_earlierWritten = std::move(written);
    for (const auto &[key, h] : heldBefore(attached, pending))
        if (h.media > 0)
            m_media[key] = Presence{h.media, *h.device};
    // The records of the last run first, at their moments, so that what follows finds the
    // devices as they left them.
    if (!m_kept.empty())
        write(lock);
    m_store.setDevicesConnected([this](const DeviceRecord &device) {
        return m_media.count(Key(static_cast<uint32_t>(device.type),
                                 static_cast<uint32_t>(device.vendorId),
                                 static_cast<uint32_t>(device.productId), device.serialNumber)) > 0;
    });
    // A device attached before we listened is in the list all the same.
    for (const auto &[key, presence] : m_media) {
        DeviceRecord seen = seenDevice(presence.device, true);
        seen.right = listRight(presence.device);
        seen.capacity =
            static_cast<int64_t>(m_capacity ? m_capacity(presence.device.dataString) : 0);
        m_store.noteDevice(seen, 0, m_userName);
    }
}

DeviceTracker::Outcome DeviceTracker::take(const std::vector<DeviceEvent> &records,
                                           const std::vector<DeviceEvent> *attached, bool now)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const std::time_t seen = m_clock();
    Outcome outcome;
    std::vector<Told> told;
    // First what the records do not tell (a disc taken out, records the full queue dropped),
    // so that each record finds the device as it was; then exactly what the kernel holds.
    if (attached)
        align(*attached, records, seen, &told, &outcome.corrected);
    bool counted = false;
    for (const DeviceEvent &record : records) {
        if (record.kind != DeviceEvent::Attached && record.kind != DeviceEvent::Detached)
            continue;
        count(record, seen, &told);
        counted = true;
    }
    if (attached && counted)
        align(*attached, {}, seen, &told, &outcome.corrected);
    outcome.done = !hasWork() && !m_writing;
    outcome.failure = m_failure;
    if (now)
        m_tryNow = true;
    lock.unlock();
    m_changed.notify_all();

    tell(told);
    return outcome;
}

int DeviceTracker::lineUp(const std::vector<DeviceEvent> &attached,
                          const std::vector<DeviceEvent> &pending)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    int corrected = 0;
    std::vector<Told> told;
    align(attached, pending, m_clock(), &told, &corrected);
    lock.unlock();
    m_changed.notify_all();
    tell(told);
    return corrected;
}

void DeviceTracker::connect(const Key &key, const DeviceEvent &device, int media, std::time_t when,
                            std::vector<Told> *told)
{
    // Named by a pending detach, when an alignment found the attach dropped.
    DeviceEvent attached = device;
    attached.kind = DeviceEvent::Attached;
    const int64_t applied = appliedRight(attached);
    const int64_t capacity = static_cast<int64_t>(m_capacity ? m_capacity(attached.dataString) : 0);
    m_media[key] = Presence{media, attached};
    m_kept.push_back(Kept{attached, LogConnected, applied, capacity, when});
    DeviceRecord shown = seenDevice(attached, true);
    shown.right = applied;
    shown.capacity = capacity;
    shown.lastConnected = utc(when);
    told->push_back(Told{shown, when});
}

void DeviceTracker::disconnect(const Key &key, std::time_t when, std::vector<Told> *told)
{
    const auto found = m_media.find(key);
    DeviceEvent device = found->second.device;
    device.kind = DeviceEvent::Detached;
    m_media.erase(found);
    DeviceRecord shown = seenDevice(device, false);
    shown.right = listRight(device);
    m_kept.push_back(Kept{std::move(device), LogDisconnected, -1, 0, when});
    told->push_back(Told{shown, when});
}

void DeviceTracker::count(const DeviceEvent &event, std::time_t seen, std::vector<Told> *told)
{
    const Key key = keyOf(event);
    const auto found = m_media.find(key);
    if (event.kind == DeviceEvent::Attached) {
        if (found == m_media.end()) {
            connect(key, event, 1, seen, told);
            return;
        }
        // Another medium of a connected device: what the list shows, nothing to tell.
        ++found->second.media;
        found->second.device = event;
        const int64_t capacity =
            static_cast<int64_t>(m_capacity ? m_capacity(event.dataString) : 0);
        m_kept.push_back(Kept{event, 0, -1, capacity, seen});
        return;
    }
    if (found == m_media.end()) {
        // Not known to be attached: make sure the list does not say so, quietly.
        m_kept.push_back(Kept{event, 0, -1, 0, seen});
        return;
    }
    if (found->second.media > 1) {
        --found->second.media; // another medium of the device is still there
        return;
    }
    disconnect(key, seen, told);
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
            disconnect(key, now, told);
        } else if (counted == 0) {
            // There without an attach we saw: its record was dropped. It connected, also when
            // the pending records take it away again (their detach disconnects it); a record
            // of this attach that came after all would only count another medium. Its line
            // carries the right it attached with.
            connect(key, *h.device, media, now, told);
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
        if (!change.device.connected || change.device.isAuthorized() || !m_mailer)
            continue;
        DeviceRecord device = change.device;
        try {
            // The description the list may give it; the mail does not wait for the record.
            if (const auto listed = m_store.device(device.type, device.vendorId, device.productId,
                                                   device.serialNumber)) {
                device.description = listed->description;
                if (!listed->fallbackDescription.empty())
                    device.fallbackDescription = listed->fallbackDescription;
            }
        } catch (const std::exception &) {
            // Mailed with the names the kernel gave.
        }
        try {
            m_mailer->unauthorizedDeviceConnected(device, m_store.localTime(change.when),
                                                  m_userName);
        } catch (const std::exception &failure) {
            log(std::string("alert mail not sent: the mail settings could not be read (") +
                failure.what() + ")");
        }
    }
}

DeviceRecord DeviceTracker::listed(const Kept &kept) const
{
    // Connected or not as the kernel holds it now: a record written late, or kept from the
    // last run, must not show a device that has gone since as there.
    const bool there = m_media.count(keyOf(kept.event)) > 0;
    DeviceRecord seen = seenDevice(kept.event, there);
    if (kept.event.kind == DeviceEvent::Attached)
        seen.right = listRight(kept.event);
    seen.capacity = kept.capacity;
    if (kept.logType == LogConnected)
        seen.lastConnected = utc(kept.seen);
    return seen;
}

void DeviceTracker::write(std::unique_lock<std::mutex> &lock)
{
    m_writing = true;
    const uint64_t attempt = ++m_tries;
    const bool wasFailing = !m_failure.empty();
    std::string failure;
    try {
        while (hasWork()) {
            if (m_rightsToWrite) {
                const std::vector<std::string> lines = m_kernelLines;
                m_rightsToWrite = false;
                lock.unlock();
                try {
                    m_store.setDeviceRights([&lines](const DeviceRecord &device) {
                        return RightsList::rightFor(lines, static_cast<uint32_t>(device.type),
                                                    static_cast<uint32_t>(device.vendorId),
                                                    static_cast<uint32_t>(device.productId),
                                                    device.serialNumber);
                    });
                } catch (...) {
                    lock.lock();
                    m_rightsToWrite = true;
                    throw;
                }
                lock.lock();
                continue;
            }
            const Kept kept = m_kept.front();
            const DeviceRecord seen = listed(kept);
            lock.unlock();
            try {
                m_store.noteDevice(seen, kept.logType, m_userName, kept.logRight, kept.seen);
            } catch (...) {
                lock.lock();
                throw;
            }
            lock.lock();
            // Only the writer takes records off the front.
            m_kept.pop_front();
            ++m_written;
            if (m_earlier > 0) {
                const size_t left = --m_earlier;
                if (m_earlierWritten) {
                    lock.unlock();
                    m_earlierWritten(left);
                    lock.lock();
                }
            }
        }
    } catch (const std::exception &error) {
        failure = error.what();
        if (failure.empty())
            failure = "failed";
    }
    m_writing = false;
    if (failure.empty()) {
        m_failure.clear();
        m_retryDelay = std::chrono::milliseconds(0);
    } else {
        m_failure = failure;
        m_lastFailedTry = attempt;
        m_retryDelay = std::min(std::max(m_retryDelay * 2, FirstRetryDelay), LongestRetryDelay);
        m_retryAt = std::chrono::steady_clock::now() + m_retryDelay;
    }
    lock.unlock();
    m_changed.notify_all();
    // Said once, not at every try.
    if (!failure.empty() && !wasFailing)
        log("a device event was not recorded: " + failure +
            " (it is kept, and recorded once the database takes it)");
    else if (failure.empty() && wasFailing)
        log("the device events kept back are recorded now");
    lock.lock();
}

void DeviceTracker::writeLoop()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        const auto ready = [this] {
            return m_stopping || (hasWork() && !m_writing &&
                                  (m_tryNow || m_failure.empty() ||
                                   std::chrono::steady_clock::now() >= m_retryAt));
        };
        if (!m_failure.empty() && hasWork())
            m_changed.wait_until(lock, m_retryAt, ready);
        else
            m_changed.wait(lock, ready);
        if (m_stopping)
            return;
        if (!ready())
            continue;
        m_tryNow = false;
        write(lock);
    }
}

bool DeviceTracker::waitUntilWritten(unsigned timeoutMs, std::string *failure)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock<std::mutex> lock(m_mutex);
    const uint64_t before = m_tries;
    m_tryNow = true;
    m_changed.notify_all();
    const bool written = m_changed.wait_until(lock, deadline, [&] {
        return (!hasWork() && !m_writing) || m_lastFailedTry > before || m_stopping;
    });
    if (!hasWork() && !m_writing)
        return true;
    if (failure)
        *failure = written && !m_failure.empty() ? m_failure : "the database has not answered yet";
    return false;
}

std::vector<DeviceTracker::Kept> DeviceTracker::finish(std::string *failure)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    if (m_writer.joinable())
        m_writer.join();
    // One last try, at once.
    std::unique_lock<std::mutex> lock(m_mutex);
    if (hasWork())
        write(lock);
    if (failure)
        *failure = m_failure;
    return std::vector<Kept>(m_kept.begin(), m_kept.end());
}
