#include "DeviceTracker.h"

#include "AlertMailer.h"
#include "ConsoleUser.h"
#include "RightsList.h"
#include "ServiceStore.h"

namespace {

const int64_t LogConnected = 1;
const int64_t LogDisconnected = 2;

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

std::string DeviceTracker::utcNow() const
{
    const std::time_t now = m_clock();
    std::tm parts = {};
    char text[32] = {};
    if (!gmtime_r(&now, &parts) ||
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

void DeviceTracker::handle(const DeviceEvent &event)
{
    if (event.kind != DeviceEvent::Attached && event.kind != DeviceEvent::Detached)
        return;
    std::unique_lock<std::mutex> lock(m_mutex);
    const Key key = keyOf(event);
    DeviceRecord device;
    if (event.kind == DeviceEvent::Attached) {
        Presence &presence = m_media[key];
        const bool first = ++presence.media == 1;
        presence.device = event;
        DeviceRecord seen = attachedDevice(event);
        if (first)
            seen.lastConnected = utcNow();
        device = m_store.noteDevice(seen, first ? LogConnected : 0, m_userName);
        if (!first)
            return;
    } else {
        const auto found = m_media.find(key);
        if (found == m_media.end()) {
            // Not known to be attached: make sure the list does not say so, quietly.
            m_store.noteDevice(seenDevice(event, false), 0, m_userName);
            return;
        }
        if (--found->second.media > 0)
            return; // another medium of the device is still there
        m_media.erase(found);
        device = m_store.noteDevice(seenDevice(event, false), LogDisconnected, m_userName);
    }
    const std::time_t now = m_clock();
    lock.unlock();

    tell(device, now);
}

void DeviceTracker::tell(const DeviceRecord &device, std::time_t when)
{
    m_push(changedMessage(device));
    if (device.connected && !device.isAuthorized() && m_mailer)
        m_mailer->unauthorizedDeviceConnected(device, m_store.localTime(when), m_userName);
}

int DeviceTracker::lineUp(const std::vector<DeviceEvent> &attached,
                          const std::vector<DeviceEvent> &pending)
{
    // What the kernel held before the pending records.
    std::map<Key, Held> held = heldBefore(attached, pending);

    std::unique_lock<std::mutex> lock(m_mutex);
    for (const auto &[key, presence] : m_media)
        held.try_emplace(key);
    // What the records would have told, told now: the alignment is the nearest moment we know.
    std::vector<DeviceRecord> changed;
    int corrected = 0;
    for (const auto &[key, h] : held) {
        // Below 0 when a record of the device was dropped after those pending; the lining up
        // after them puts that right.
        const int media = h.media > 0 ? h.media : 0;
        const auto found = m_media.find(key);
        const int counted = found == m_media.end() ? 0 : found->second.media;
        if (media == counted)
            continue;
        ++corrected;
        if (media == 0) {
            // Gone without a detach we saw: a medium left to the system, or a dropped record.
            changed.push_back(m_store.noteDevice(seenDevice(found->second.device, false),
                                                 LogDisconnected, m_userName));
            m_media.erase(found);
        } else if (counted == 0) {
            // There without an attach we saw: its record was dropped. It connected, also when
            // the pending records take it away again (their detach disconnects it); a record
            // of this attach that came after all would only count another medium.
            DeviceRecord seen = attachedDevice(*h.device);
            seen.lastConnected = utcNow();
            changed.push_back(m_store.noteDevice(seen, LogConnected, m_userName));
            m_media[key] = Presence{media, *h.device};
        } else {
            found->second.media = media;
        }
    }
    const std::time_t now = m_clock();
    lock.unlock();

    for (const DeviceRecord &device : changed)
        tell(device, now);
    return corrected;
}

int64_t DeviceTracker::rightsChanged(const std::vector<std::string> &kernelLines)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_kernelLines = kernelLines;
    return m_store.setDeviceRights([&kernelLines](const DeviceRecord &device) {
        return RightsList::rightFor(kernelLines, static_cast<uint32_t>(device.type),
                                    static_cast<uint32_t>(device.vendorId),
                                    static_cast<uint32_t>(device.productId), device.serialNumber);
    });
}
