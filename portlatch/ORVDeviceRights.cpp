/*
 * Keeps the device rights list, the texts of connected devices, and text/medium pairs for media
 * that are not filtered, and serves one user client. setProperties replaces the list and tells
 * each storage filter. findDeviceRight picks the best-scoring rule for a device.
 * notifyDeviceStatusChanged records attach and detach events and passes them to the client.
 * StructIStructO pages the connected list out. The arbitration lock guards the sets and the client
 * slot; m_eventLock orders events and snapshots and is always taken before it.
 */
#include "ORVDeviceRights.h"

#include "DeviceInfo.h"
#include "DeviceRightItem.h"
#include "ORVDeviceRightsUserClient.h"
#include "ORVStorageFilter.h"

#include <IOUserClient.h>
#include <OSCollectionIterator.h>
#include <OSDictionary.h>
#include <OSNumber.h>
#include <OSSet.h>
#include <OSString.h>

#include <stdio.h>
#include <string.h>

KSIM_DEFINE_CLASS(com_tarnix_driver_ORVDeviceRights, IOService)

bool com_tarnix_driver_ORVDeviceRights::init(OSDictionary *properties)
{
    // The pointers are nulled before IOService::init, so that free, if it follows a failed init,
    // releases only what was actually made.
    m_rightsSet = nullptr;
    m_userClient = nullptr;
    m_connectedSet = nullptr;
    m_userClientReserved = false;
    m_unfilteredSet = nullptr;
    m_eventLock = nullptr;
    if (!IOService::init(properties))
        return false;
    m_rightsSet = OSSet::withCapacity(0);
    m_connectedSet = OSSet::withCapacity(0);
    m_unfilteredSet = OSSet::withCapacity(0);
    m_eventLock = IOLockAlloc();
    return m_rightsSet && m_connectedSet && m_unfilteredSet && m_eventLock;
}

void com_tarnix_driver_ORVDeviceRights::free()
{
    lockForArbitration();
    if (m_rightsSet)
        m_rightsSet->release();
    m_rightsSet = nullptr;
    if (m_connectedSet)
        m_connectedSet->release();
    m_connectedSet = nullptr;
    if (m_unfilteredSet)
        m_unfilteredSet->release();
    m_unfilteredSet = nullptr;
    unlockForArbitration();
    if (m_eventLock)
        IOLockFree(m_eventLock);
    m_eventLock = nullptr;
    IOService::free();
}

IOService *com_tarnix_driver_ORVDeviceRights::probe(IOService *provider, SInt32 *score)
{
    return IOService::probe(provider, score);
}

bool com_tarnix_driver_ORVDeviceRights::start(IOService *provider)
{
    const bool started = IOService::start(provider);
    if (started)
        registerService();
    return started;
}

void com_tarnix_driver_ORVDeviceRights::stop(IOService *provider)
{
    IOService::stop(provider);
}

IOReturn com_tarnix_driver_ORVDeviceRights::setProperties(OSObject *properties)
{
    // Any local process could otherwise install an allow-everything list.
    if (IOUserClient::clientHasPrivilege(currentTask(), kClientPrivilegeAdministrator) !=
        kIOReturnSuccess)
        return kIOReturnNotPrivileged;
    OSDictionary *dictionary = ioCast<OSDictionary>(properties);
    if (!dictionary)
        return kIOReturnBadArgument;

    if (OSSet *list = ioCast<OSSet>(dictionary->getObject(ORV_RIGHTS_LIST_KEY))) {
        // The iterator comes first: without it the old list stays as it is.
        OSCollectionIterator *it = OSCollectionIterator::withCollection(list);
        if (!it)
            return kIOReturnNoMemory;
        unsigned int invalidLines = 0;
        lockForArbitration();
        // The flush and the refill happen under one lock hold, so findDeviceRight never sees a
        // half-built list.
        m_rightsSet->flushCollection();
        while (OSObject *object = it->getNextObject()) {
            OSString *text = ioCast<OSString>(object);
            if (!text) {
                ++invalidLines; // a stray object is a bad line, not the end of the list
                continue;
            }
            com_tarnix_driver_DeviceRightItem *item = new com_tarnix_driver_DeviceRightItem;
            if (item && item->init(text->getCStringNoCopy()))
                m_rightsSet->setObject(item);
            else
                ++invalidLines;
            if (item)
                item->release();
        }
        unlockForArbitration();
        it->release();
        // Lines that parsed stay installed. A list with any bad line still returns an error, and
        // the filters are not told to recheck.
        if (invalidLines)
            return kIOReturnBadArgument;
        notifyRightsObservers();
        return kIOReturnSuccess;
    }

    // Without a rights list, the dictionary must carry the stop key; any value other than the stop
    // value is accepted and ignored.
    OSNumber *stop = ioCast<OSNumber>(dictionary->getObject(ORV_STOP_LISTEN_EVENTS_KEY));
    if (!stop)
        return kIOReturnBadArgument;
    if (stop->unsigned32BitValue() == ORV_STOP_LISTEN_EVENTS_VALUE) {
        if (com_tarnix_driver_ORVDeviceRightsUserClient *client = copyUserClient()) {
            client->stopDeviceEventListener();
            client->release();
        }
    }
    return kIOReturnSuccess;
}

// The highest score wins, and with equal scores the item the iterator yields first keeps it. A
// device that no rule matches gets drDeny.
DeviceRight com_tarnix_driver_ORVDeviceRights::findDeviceRight(const DeviceInfo *info)
{
    if (!info)
        return drDeny;
    lockForArbitration();
    OSCollectionIterator *it =
        m_rightsSet ? OSCollectionIterator::withCollection(m_rightsSet) : nullptr;
    if (!it) {
        unlockForArbitration();
        return drDeny;
    }
    unsigned int bestScore = 0;
    DeviceRight bestRight = drDeny;
    while (OSObject *object = it->getNextObject()) {
        const com_tarnix_driver_DeviceRightItem *item =
            ioCast<com_tarnix_driver_DeviceRightItem>(object);
        // Only DeviceRightItem objects are ever added to the list, so this stops only on a list
        // that is not that.
        if (!item)
            break;
        const unsigned int score = item->matchDevice(info->getDeviceType(), info->getVendorId(),
                                                     info->getProductId(), info->getSerialNumber());
        if (score > bestScore) {
            bestScore = score;
            bestRight = item->getRight();
        }
    }
    it->release();
    unlockForArbitration();
    return bestRight;
}

void com_tarnix_driver_ORVDeviceRights::notifyDeviceStatusChanged(DeviceEventMessages event,
                                                                  OSString *text,
                                                                  IOService *unfilteredMedium)
{
    if (!text || !m_eventLock)
        return;
    // m_eventLock is taken first and held across the client call, so events reach the client in
    // the order they were recorded. The arbitration lock is dropped before that call.
    IOLockLock(m_eventLock);
    lockForArbitration();
    if (m_connectedSet) {
        if (event == DeviceAttached) {
            m_connectedSet->setObject(text);
            OSDictionary *entry = unfilteredMedium ? OSDictionary::withCapacity(2) : nullptr;
            // Without its entry the string stays, as it would without a medium to watch.
            if (entry && entry->setObject("text", text) &&
                entry->setObject("medium", unfilteredMedium))
                m_unfilteredSet->setObject(entry);
            if (entry)
                entry->release();
        } else if (event == DeviceDetached) {
            m_connectedSet->removeObject(text);
        }
        // Runs on every event, so the texts of media that went away without a detach are dropped
        // too.
        forgetGoneMedia();
    }
    unlockForArbitration();
    if (com_tarnix_driver_ORVDeviceRightsUserClient *client = copyUserClient()) {
        client->notifyDeviceStatusChanged(event, text);
        client->release();
    }
    IOLockUnlock(m_eventLock);
}

void com_tarnix_driver_ORVDeviceRights::forgetGoneMedia()
{
    if (!m_unfilteredSet || !m_connectedSet)
        return;
    // The walk goes backwards, so removing entry i leaves the indices still to visit unchanged. An
    // entry that is malformed or whose medium is inactive is dropped along with its device text.
    for (unsigned int i = m_unfilteredSet->getCount(); i-- > 0;) {
        OSDictionary *entry = ioCast<OSDictionary>(m_unfilteredSet->iteratorObjectAt(i));
        IOService *medium = entry ? ioCast<IOService>(entry->getObject("medium")) : nullptr;
        if (medium && !medium->isInactive())
            continue;
        if (entry)
            m_connectedSet->removeObject(entry->getObject("text"));
        m_unfilteredSet->removeObject(m_unfilteredSet->iteratorObjectAt(i));
    }
}

// Returns how many storage filters accepted the change.
int com_tarnix_driver_ORVDeviceRights::notifyRightsObservers()
{
    OSDictionary *matching = IOService::nameMatching(ORV_STORAGE_FILTER_NAME);
    if (!matching)
        return 0;
    OSIterator *filters = IOService::getMatchingServices(matching);
    matching->release();
    if (!filters)
        return 0;
    int succeeded = 0;
    while (OSObject *object = filters->getNextObject()) {
        com_tarnix_driver_ORVStorageFilter *filter =
            ioCast<com_tarnix_driver_ORVStorageFilter>(object);
        if (filter && filter->onRightsChangeNotification())
            ++succeeded;
    }
    filters->release();
    return succeeded;
}

// Returns a retained copy that the caller releases, so it can be read with neither lock held.
OSSet *com_tarnix_driver_ORVDeviceRights::getConnectedDevices()
{
    if (!m_eventLock)
        return nullptr;
    IOLockLock(m_eventLock);
    lockForArbitration();
    forgetGoneMedia();
    OSSet *copy =
        m_connectedSet ? OSSet::withSet(m_connectedSet, m_connectedSet->getCount()) : nullptr;
    unlockForArbitration();
    IOLockUnlock(m_eventLock);
    return copy;
}

IOReturn com_tarnix_driver_ORVDeviceRights::StructIStructO(DevEnumKey *key, DevEnumData *data,
                                                           unsigned int inputSize,
                                                           unsigned int *outputSize)
{
    // Sizes are checked before anything is written.
    if (!key || !data || !outputSize || inputSize < sizeof(DevEnumKey) ||
        *outputSize < sizeof(DevEnumData))
        return kIOReturnBadArgument;
    // Zeroing clears count, length and status and leaves the text NUL-terminated.
    memset(data, 0, *outputSize);

    OSSet *snapshot = getConnectedDevices();
    if (!snapshot)
        return kIOReturnSuccess;
    OSCollectionIterator *it = OSCollectionIterator::withCollection(snapshot);
    if (!it) {
        snapshot->release();
        return kIOReturnNoMemory;
    }
    // Strings before startIndex are counted but not written. Example: startIndex 2 with five
    // strings writes the third through the fifth, for as long as they fit.
    const SInt32 startIndex = key->startIndex;
    char *position = data->text;
    unsigned int room = sizeof data->text;
    SInt32 index = 0;
    while (OSObject *object = it->getNextObject()) {
        OSString *text = ioCast<OSString>(object);
        if (!text)
            break;
        const SInt32 number = index++;
        if (number < startIndex)
            continue;
        const int length = snprintf(position, room, "%s\n", text->getCStringNoCopy());
        // snprintf returns the length it wanted; the +1 keeps room for the NUL, so a line that
        // would be cut ends the page with desMore.
        if (length < 0 || static_cast<unsigned int>(length) + 1 > room) {
            data->status = desMore;
            // No partial line is left behind the NUL.
            memset(position, 0, room);
            break;
        }
        data->length += static_cast<UInt32>(length);
        data->count += 1;
        position += length;
        room -= static_cast<unsigned int>(length);
    }
    // This holds when no string exists at or after startIndex, e.g. startIndex 3 with three
    // strings.
    if (index <= startIndex)
        data->status = desNone;
    // The length counts the terminating NUL too.
    data->length += 1;
    it->release();
    snapshot->release();
    return kIOReturnSuccess;
}

IOReturn com_tarnix_driver_ORVDeviceRights::newUserClient(task_t owningTask, void *securityID,
                                                          UInt32 type, OSDictionary *properties,
                                                          IOUserClient **handler)
{
    // The device feed and the open slot are for root only.
    if (IOUserClient::clientHasPrivilege(securityID, kClientPrivilegeAdministrator) !=
        kIOReturnSuccess)
        return kIOReturnNotPrivileged;
    lockForArbitration();
    // The reservation keeps a second open out while the lock is dropped around
    // IOService::newUserClient.
    if (m_userClient || m_userClientReserved) {
        unlockForArbitration();
        return kIOReturnNoResources;
    }
    m_userClientReserved = true;
    unlockForArbitration();

    const IOReturn result =
        IOService::newUserClient(owningTask, securityID, type, properties, handler);

    lockForArbitration();
    m_userClientReserved = false;
    if (result == kIOReturnSuccess && handler && *handler) {
        com_tarnix_driver_ORVDeviceRightsUserClient *client =
            ioCast<com_tarnix_driver_ORVDeviceRightsUserClient>(*handler);
        // A client already on its way out clears the slot in its stop; do not fill it again.
        if (client && !client->isInactive())
            m_userClient = client;
    }
    unlockForArbitration();
    return result;
}

void com_tarnix_driver_ORVDeviceRights::onUserClientClose(
    com_tarnix_driver_ORVDeviceRightsUserClient *client)
{
    lockForArbitration();
    // Only the current client clears the slot, so a late close of an older client leaves a newer
    // one in place.
    if (m_userClient == client)
        m_userClient = nullptr;
    unlockForArbitration();
}

// The result is retained, and the caller releases it once done.
com_tarnix_driver_ORVDeviceRightsUserClient *com_tarnix_driver_ORVDeviceRights::copyUserClient()
{
    lockForArbitration();
    com_tarnix_driver_ORVDeviceRightsUserClient *client = m_userClient;
    if (client)
        client->retain(); // the slot's pointer is valid until the client's stop clears it
    unlockForArbitration();
    return client;
}
