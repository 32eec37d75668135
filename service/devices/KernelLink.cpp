#include "KernelLink.h"

#include "ORVStorageFilter.h"
#include "PortlatchModule.h"
#include "portlatch.h"

#include <IOMedia.h>
#include <KernelSim.h>
#include <OSDictionary.h>
#include <OSIterator.h>
#include <OSNumber.h>
#include <OSSet.h>
#include <OSString.h>
#include <UserClientApi.h>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

// How long the rights service may take to come up, and the filters wait for it as long.
const uint64_t RightsServiceWaitNs = 15ULL * 1000 * 1000 * 1000;
// The reader also wakes this often without a notification: records queued before the port
// was given, and a stop record lost to a full queue, are noticed all the same.
const unsigned ListenerWakeMs = 250;
// Enumerations a look tries before it leaves the lining up to the next one, when records keep
// arriving meanwhile.
const int InStepAttempts = 3;
// Enumerations of more than one answer taken before giving up, when devices keep leaving.
const int AgreeingAttempts = 6;

std::string errorText(const char *what, IOReturn result)
{
    char code[16];
    std::snprintf(code, sizeof code, "0x%08x", static_cast<unsigned>(result));
    return std::string(what) + " (" + code + ")";
}

bool extensionLoaded = false;

} // namespace

bool SimulatedKernel::start(std::string *error)
{
    if (iokitsim::isBooted() && extensionLoaded)
        return true;
    iokitsim::boot();
    extensionLoaded = true;
    if (!portlatch_load()) {
        *error = "the kernel extension's personalities could not be loaded";
        stop();
        return false;
    }
    IOService *rights = iokitsim::findService(ORV_RIGHTS_SERVICE_NAME, RightsServiceWaitNs);
    if (!rights) {
        *error = "the kernel extension's rights service did not come up";
        stop();
        return false;
    }
    rights->release();
    return true;
}

void SimulatedKernel::stop()
{
    if (!iokitsim::isBooted())
        return;
    iokitsim::waitIdle();
    if (extensionLoaded)
        portlatch_unload();
    extensionLoaded = false;
    iokitsim::shutdown();
}

KernelLink::KernelLink() = default;

KernelLink::~KernelLink()
{
    disconnect();
}

bool KernelLink::connect(std::string *error)
{
    if (isConnected())
        return true;
    // A root daemon: only root may open the rights service's user client and set its
    // commands.
    m_task = iokitsim::UserTask::create(0, "orv-service");
    m_rights = iokitsim::findService(ORV_RIGHTS_SERVICE_NAME, RightsServiceWaitNs);
    if (!m_rights) {
        *error = "the kernel extension's rights service is not there";
        disconnect();
        return false;
    }
    IOReturn result = iokitsim::UserConnection::open(*m_task, m_rights, 0, &m_connection);
    if (result != kIOReturnSuccess) {
        *error = errorText("the kernel extension refused the connection", result);
        disconnect();
        return false;
    }
    result = m_connection->mapMemory(0, &m_memory);
    if (result != kIOReturnSuccess) {
        *error = errorText("the event queue could not be mapped", result);
        disconnect();
        return false;
    }
    m_reader = std::make_unique<iokitsim::DataQueueReader>(*m_memory);
    m_port = std::make_unique<iokitsim::NotificationPort>();
    result = m_connection->setNotificationPort(*m_port);
    if (result != kIOReturnSuccess) {
        *error = errorText("the notification port was refused", result);
        disconnect();
        return false;
    }
    return true;
}

bool KernelLink::isConnected() const
{
    return m_connection && m_connection->isOpen();
}

bool KernelLink::enumerate(std::vector<DeviceEvent> *devices)
{
    devices->clear();
    if (!isConnected())
        return false;
    // Devices only leave the kernel's list, or are added at its end, without moving the
    // others: two enumerations in a row that agree were taken while nothing moved between
    // the end of the first and the end of the second, the second from one list all along.
    std::string previous;
    for (int attempt = 0; attempt < AgreeingAttempts; ++attempt) {
        std::string text;
        int answers = 0;
        if (!enumerateOnce(&text, &answers))
            return false;
        if (answers <= 1 || (attempt > 0 && text == previous)) {
            *devices = DeviceEvent::fromEnumeration(text);
            return true;
        }
        previous = std::move(text);
    }
    return false;
}

bool KernelLink::enumerateOnce(std::string *text, int *answers)
{
    int32_t start = 0;
    for (;;) {
        DevEnumKey key = {0, start};
        DevEnumData data;
        size_t size = sizeof data;
        const IOReturn result = m_connection->callMethod(kOrvEnumerateDevices, {}, &key, sizeof key,
                                                         nullptr, &data, &size);
        if (result != kIOReturnSuccess)
            return false;
        ++*answers;
        if (data.status == desNone)
            return true;
        text->append(data.text, strnlen(data.text, sizeof data.text));
        // A line too long for one answer would never come: stop rather than ask forever.
        if (data.status != desMore || data.count == 0)
            return true;
        start += static_cast<int32_t>(data.count);
    }
}

IOReturn KernelLink::setRightsList(const std::vector<std::string> &lines)
{
    if (!isConnected())
        return kIOReturnNotAttached;
    OSSet *set = OSSet::withCapacity(static_cast<unsigned>(lines.size()));
    OSDictionary *command = OSDictionary::withCapacity(1);
    IOReturn result = set && command ? kIOReturnSuccess : kIOReturnNoMemory;
    for (size_t i = 0; i < lines.size() && result == kIOReturnSuccess; ++i) {
        OSString *line = OSString::withCString(lines[i].c_str());
        if (!line || !set->setObject(line))
            result = kIOReturnNoMemory;
        if (line)
            line->release();
    }
    if (result == kIOReturnSuccess && !command->setObject(ORV_RIGHTS_LIST_KEY, set))
        result = kIOReturnNoMemory;
    if (result == kIOReturnSuccess)
        result = iokitsim::setServiceProperties(*m_task, m_rights, command);
    if (command)
        command->release();
    if (set)
        set->release();
    return result;
}

IOReturn KernelLink::setStopListenEvents(uint32_t value)
{
    if (!isConnected())
        return kIOReturnNotAttached;
    OSNumber *number = OSNumber::withNumber(value, 32);
    OSDictionary *command = OSDictionary::withCapacity(1);
    IOReturn result = kIOReturnNoMemory;
    if (number && command && command->setObject(ORV_STOP_LISTEN_EVENTS_KEY, number))
        result = iokitsim::setServiceProperties(*m_task, m_rights, command);
    if (command)
        command->release();
    if (number)
        number->release();
    return result;
}

void KernelLink::startListening(EventHandler handler, bool lookAgain)
{
    if (!isConnected() || isListening())
        return;
    if (m_listener.joinable())
        m_listener.join(); // a reader that an earlier stop record ended
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_handler = std::move(handler);
        m_handlerPending = lookAgain;
        m_stopping = false;
        m_listening = true;
    }
    m_listener = std::thread(&KernelLink::listen, this);
}

void KernelLink::listen()
{
    unsigned waitMs = 0; // records queued before we listened are taken at once
    for (;;) {
        const bool notified = m_port->wait(waitMs);
        std::lock_guard<std::mutex> lock(m_mutex);
        // Ended by the stop record (which a waiting caller may have taken), or asked to stop
        // without one coming: the full queue dropped it.
        if (!m_listening || !look(false) || (m_stopping && !notified)) {
            m_listening = false;
            return;
        }
        waitMs = m_inStepPending ? 0 : ListenerWakeMs;
    }
}

bool KernelLink::takeRecords(std::vector<DeviceEvent> *records)
{
    while (auto record = m_reader->dequeue()) {
        std::optional<DeviceEvent> event = DeviceEvent::fromRecord(*record);
        if (!event)
            continue;
        if (event->kind == DeviceEvent::Stop)
            return true;
        records->push_back(std::move(*event));
    }
    return false;
}

bool KernelLink::gather(bool enumerate, Events *events)
{
    bool stopped = takeRecords(&events->records);
    if (!stopped && (enumerate || !events->records.empty() || m_inStepPending ||
                     m_kernelHoldsDevices || m_handlerPending)) {
        m_inStepPending = true;
        for (int attempt = 0; attempt < InStepAttempts && !stopped; ++attempt) {
            std::vector<DeviceEvent> attached;
            if (!this->enumerate(&attached)) {
                m_inStepPending = false; // nothing to line up with; the records go on alone
                break;
            }
            if (!m_reader->isDataAvailable()) {
                m_inStepPending = false;
                m_kernelHoldsDevices = !attached.empty();
                events->attached = std::move(attached);
                break;
            }
            stopped = takeRecords(&events->records);
        }
    }
    return stopped;
}

bool KernelLink::look(bool enumerate, bool settling)
{
    Events events;
    events.settling = settling;
    const bool stopped = gather(enumerate, &events);
    if (!events.records.empty() || events.attached || m_handlerPending)
        m_handlerPending = !m_handler(events);
    if (stopped)
        m_listening = false;
    return !stopped;
}

KernelLink::Events KernelLink::firstLook()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Events events;
    if (!m_reader)
        return events;
    // Before anybody listens the records can only be kept here; a stop record is not
    // expected yet, and the listener's own stop does not depend on it.
    gather(true, &events);
    return events;
}

void KernelLink::stopListening()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_listening && !m_listener.joinable())
            return;
        m_stopping = true;
    }
    if (isListening())
        setStopListenEvents(ORV_STOP_LISTEN_EVENTS_VALUE);
    if (m_listener.joinable())
        m_listener.join();
}

bool KernelLink::isListening() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_listening;
}

bool KernelLink::waitUntilHandled(unsigned timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::lock_guard<std::mutex> lock(m_mutex);
    while (m_listening && m_reader) {
        const bool stopped = !look(true, true);
        if (stopped || !m_inStepPending)
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
    }
    return true;
}

void KernelLink::disconnect()
{
    stopListening();
    if (m_connection) {
        m_connection->close();
        m_connection.reset();
    }
    m_reader.reset();
    m_memory.reset();
    m_port.reset();
    if (m_rights) {
        m_rights->release();
        m_rights = nullptr;
    }
    m_task.reset();
}

uint64_t KernelLink::capacityOf(const std::string &dataString)
{
    const std::optional<DeviceEvent> device =
        DeviceEvent::fromDataString(dataString, DeviceEvent::Attached);
    OSDictionary *matching = device ? IOService::nameMatching(ORV_STORAGE_FILTER_NAME) : nullptr;
    OSIterator *filters = matching ? IOService::getMatchingServices(matching) : nullptr;
    if (matching)
        matching->release();
    if (!filters)
        return 0;
    uint64_t capacity = 0;
    while (OSObject *object = filters->getNextObject()) {
        auto *filter = ioCast<com_tarnix_driver_ORVStorageFilter>(object);
        if (!filter)
            continue;
        // A filter builds its line on first use, under its own lock; a filter that has just
        // registered may be building it now, and two builds at once lose one string.
        filter->lockForArbitration();
        OSString *line = filter->getDeviceDataString();
        filter->unlockForArbitration();
        if (!line)
            continue;
        // Filters of one device name it alike but for the right, which each took when it
        // started.
        const std::optional<DeviceEvent> other =
            DeviceEvent::fromDataString(line->getCStringNoCopy(), DeviceEvent::Attached);
        line->release();
        // The medium is held by the snapshot: a filter that is leaving lets go of it meanwhile.
        OSIterator *providers =
            other && other->sameDevice(*device) ? filter->getProviderIterator() : nullptr;
        IOMedia *medium = providers ? ioCast<IOMedia>(providers->getNextObject()) : nullptr;
        // The whole medium is the device's capacity; a partition is only part of it.
        if (medium && medium->getSize() > capacity)
            capacity = medium->getSize();
        if (providers)
            providers->release();
    }
    filters->release();
    return capacity;
}
