/*
 * Connects one user task to the rights service. Three external selectors are handled: two open and
 * close the rights service for this client, and one forwards the device enumeration to the
 * provider. The client also owns a data queue whose memory the task maps to read device events.
 * start builds the queue and remembers the provider under the client's arbitration lock. The
 * rights service then pushes records through notifyDeviceStatusChanged, and stop detaches from the
 * provider, queues the stop record and drops the queue. Each use of the provider goes through
 * copyProvider, which returns a retained pointer or null once stop has cleared it.
 */
#include "ORVDeviceRightsUserClient.h"

#include "ORVDeviceRights.h"

#include <IODataQueue.h>
#include <IOMemoryDescriptor.h>
#include <OSBoolean.h>
#include <OSDictionary.h>
#include <OSString.h>

#include <stdio.h>

KSIM_DEFINE_CLASS(com_tarnix_driver_ORVDeviceRightsUserClient, IOUserClient)

namespace {
const UInt32 kQueueCapacity = ORV_EVENT_QUEUE_CAPACITY;
const UInt8 kStopRecord = ORV_EVENT_STOP_RECORD;

inline UInt32 swap32(UInt32 value)
{
    return __builtin_bswap32(value);
}
} // namespace

// Indexed by selector. The zero scalar counts and the structure sizes let
// IOUserClient::externalMethod refuse arguments of any other size before a static handler runs, so
// enumeration always receives an 8-byte key and a full DevEnumData buffer.
const IOExternalMethodDispatch
    com_tarnix_driver_ORVDeviceRightsUserClient::sMethods[kOrvUserClientMethodCount] = {
        {&com_tarnix_driver_ORVDeviceRightsUserClient::sOpenUserClient, 0, 0, 0, 0},
        {&com_tarnix_driver_ORVDeviceRightsUserClient::sCloseUserClient, 0, 0, 0, 0},
        {&com_tarnix_driver_ORVDeviceRightsUserClient::sStructIStructO, 0, sizeof(DevEnumKey), 0,
         sizeof(DevEnumData)},
};

bool com_tarnix_driver_ORVDeviceRightsUserClient::initWithTask(task_t owningTask, void *securityID,
                                                               UInt32 type,
                                                               OSDictionary *properties)
{
    const bool initialised = IOUserClient::initWithTask(owningTask, securityID, type, properties);
    m_crossEndian = false;
    // The cross-endian flag is set only when the base init succeeded, the caller asked for it, and
    // the compatibility property could be set. In every other case enumeration fields pass through
    // unswapped.
    if (initialised && properties && properties->getObject("IOUserClientCrossEndian")) {
        OSBoolean *yes = OSBoolean::withBoolean(true);
        if (setProperty("IOUserClientCrossEndianCompatible", yes))
            m_crossEndian = true;
        yes->release();
    }
    // These are cleared here so that stop, clientMemoryForType and the event path see null when
    // start never ran or failed.
    m_owningTask = owningTask;
    m_provider = nullptr;
    m_eventQueue = nullptr;
    m_queueMemory = nullptr;
    return initialised;
}

bool com_tarnix_driver_ORVDeviceRightsUserClient::start(IOService *provider)
{
    com_tarnix_driver_ORVDeviceRights *rights = ioCast<com_tarnix_driver_ORVDeviceRights>(provider);
    // Only the rights service can be the provider. Any other provider refuses start before
    // anything is allocated.
    if (!rights)
        return false;
    IODataQueue *queue = IODataQueue::withCapacity(kQueueCapacity);
    if (!queue)
        return false;
    IOMemoryDescriptor *memory = queue->getMemoryDescriptor();
    // On each failure path the client holds nothing, so stop has nothing to drop.
    if (!memory) {
        queue->release();
        return false;
    }
    // The three fields are published together under the arbitration lock. Every reader takes this
    // same lock, so none sees a provider without its queue.
    lockForArbitration();
    m_provider = rights;
    m_eventQueue = queue;
    m_queueMemory = memory;
    unlockForArbitration();
    return IOUserClient::start(provider);
}

void com_tarnix_driver_ORVDeviceRightsUserClient::stop(IOService *provider)
{
    // Events stop coming here before the queue goes.
    if (com_tarnix_driver_ORVDeviceRights *rights = copyProvider()) {
        // The rights service forgets this client first, so it stops sending events here. The stop
        // record is then queued for the reader, and only after that are the provider and queue
        // cleared.
        rights->onUserClientClose(this);
        rights->release();
    }
    stopDeviceEventListener();
    lockForArbitration();
    m_provider = nullptr;
    // Both references are dropped and nulled under the lock. From then on, clientMemoryForType
    // reports no memory, registerNotificationPort reports an error, and events are ignored.
    if (m_queueMemory)
        m_queueMemory->release();
    m_queueMemory = nullptr;
    if (m_eventQueue)
        m_eventQueue->release();
    m_eventQueue = nullptr;
    unlockForArbitration();
    IOUserClient::stop(provider);
}

bool com_tarnix_driver_ORVDeviceRightsUserClient::willTerminate(IOService *provider,
                                                                IOOptionBits options)
{
    return IOUserClient::willTerminate(provider, options);
}

bool com_tarnix_driver_ORVDeviceRightsUserClient::didTerminate(IOService *provider,
                                                               IOOptionBits options, bool *defer)
{
    // A terminating client gives up its open on the rights service so that a later client can open
    // it. Clearing defer lets termination proceed without waiting.
    closeUserClient();
    if (defer)
        *defer = false;
    return IOUserClient::didTerminate(provider, options, defer);
}

bool com_tarnix_driver_ORVDeviceRightsUserClient::terminate(IOOptionBits options)
{
    return IOUserClient::terminate(options);
}

IOReturn com_tarnix_driver_ORVDeviceRightsUserClient::message(UInt32 type, IOService *provider,
                                                              void *argument)
{
    return IOUserClient::message(type, provider, argument);
}

IOReturn com_tarnix_driver_ORVDeviceRightsUserClient::externalMethod(
    UInt32 selector, IOExternalMethodArguments *arguments, IOExternalMethodDispatch *dispatch,
    OSObject *target, void *reference)
{
    com_tarnix_driver_ORVDeviceRights *rights = nullptr;
    // Selectors past the table keep the caller's dispatch, which is null by default, and are
    // answered by the base class.
    if (selector < kOrvUserClientMethodCount) {
        dispatch = const_cast<IOExternalMethodDispatch *>(&sMethods[selector]);
        if (!target) {
            // Enumeration runs on the provider, retained for the whole call and released after it.
            // The open and close selectors run on this client unless a target was given.
            if (selector == kOrvEnumerateDevices) {
                rights = copyProvider();
                if (!rights)
                    return kIOReturnNotAttached;
                target = rights;
            } else {
                target = this;
            }
        }
    }
    const IOReturn result =
        IOUserClient::externalMethod(selector, arguments, dispatch, target, reference);
    if (rights)
        rights->release();
    return result;
}

com_tarnix_driver_ORVDeviceRights *com_tarnix_driver_ORVDeviceRightsUserClient::copyProvider()
{
    // The provider is retained under the lock, so it stays valid for the caller even if stop
    // clears the field right after.
    lockForArbitration();
    com_tarnix_driver_ORVDeviceRights *rights = m_provider;
    if (rights)
        rights->retain();
    unlockForArbitration();
    return rights;
}

IOReturn com_tarnix_driver_ORVDeviceRightsUserClient::sOpenUserClient(OSObject *target, void *,
                                                                      IOExternalMethodArguments *)
{
    // ioCast yields null for a target of another class, which is answered with
    // kIOReturnBadArgument.
    auto *client = ioCast<com_tarnix_driver_ORVDeviceRightsUserClient>(target);
    return client ? client->openUserClient() : kIOReturnBadArgument;
}

IOReturn com_tarnix_driver_ORVDeviceRightsUserClient::sCloseUserClient(OSObject *target, void *,
                                                                       IOExternalMethodArguments *)
{
    auto *client = ioCast<com_tarnix_driver_ORVDeviceRightsUserClient>(target);
    return client ? client->closeUserClient() : kIOReturnBadArgument;
}

IOReturn
com_tarnix_driver_ORVDeviceRightsUserClient::sStructIStructO(OSObject *target, void *,
                                                             IOExternalMethodArguments *arguments)
{
    // Enumeration needs the rights service as target. Anything else gets kIOReturnBadArgument.
    auto *rights = ioCast<com_tarnix_driver_ORVDeviceRights>(target);
    if (!rights)
        return kIOReturnBadArgument;
    // The input is the kernel's own copy of what the task passed.
    return rights->StructIStructO(
        static_cast<DevEnumKey *>(const_cast<void *>(arguments->structureInput)),
        static_cast<DevEnumData *>(arguments->structureOutput), arguments->structureInputSize,
        &arguments->structureOutputSize);
}

IOReturn com_tarnix_driver_ORVDeviceRightsUserClient::openUserClient()
{
    com_tarnix_driver_ORVDeviceRights *rights = copyProvider();
    if (!rights)
        return kIOReturnNotAttached;
    IOReturn result = kIOReturnNotAttached;
    // A provider that is terminating counts as not attached. When the rights service refuses the
    // open, the result is exclusive access.
    if (!rights->isInactive())
        result = rights->open(this, 0, nullptr) ? kIOReturnSuccess : kIOReturnExclusiveAccess;
    rights->release();
    return result;
}

IOReturn com_tarnix_driver_ORVDeviceRightsUserClient::closeUserClient()
{
    com_tarnix_driver_ORVDeviceRights *rights = copyProvider();
    if (!rights)
        return kIOReturnNotAttached;
    IOReturn result = kIOReturnNotOpen;
    // Closing is reported as not open when this client does not hold the rights service open.
    if (rights->isOpen(this)) {
        rights->close(this, 0);
        result = kIOReturnSuccess;
    }
    rights->release();
    return result;
}

IOReturn com_tarnix_driver_ORVDeviceRightsUserClient::clientClose()
{
    // The same order as stop: forget this client, close the rights service, then terminate. The
    // result is success whatever the steps returned.
    if (com_tarnix_driver_ORVDeviceRights *rights = copyProvider()) {
        rights->onUserClientClose(this);
        rights->release();
    }
    closeUserClient();
    terminate(0);
    return kIOReturnSuccess;
}

IOReturn com_tarnix_driver_ORVDeviceRightsUserClient::clientDied()
{
    return IOUserClient::clientDied();
}

IOReturn com_tarnix_driver_ORVDeviceRightsUserClient::registerNotificationPort(ipc_port_t port,
                                                                               UInt32, UInt32)
{
    lockForArbitration();
    // The port is set under the lock. Before start, or after stop, there is no queue and the call
    // fails.
    const bool haveQueue = m_eventQueue != nullptr;
    if (haveQueue)
        m_eventQueue->setNotificationPort(port);
    unlockForArbitration();
    return haveQueue ? kIOReturnSuccess : kIOReturnError;
}

IOReturn
com_tarnix_driver_ORVDeviceRightsUserClient::clientMemoryForType(UInt32 type, IOOptionBits *options,
                                                                 IOMemoryDescriptor **memory)
{
    // Outputs are zeroed before the argument check, so a caller never reads a stale descriptor.
    if (options)
        *options = 0;
    if (memory)
        *memory = nullptr;
    if (!options || !memory)
        return kIOReturnBadArgument;
    IOReturn result = kIOReturnNoMemory;
    lockForArbitration();
    // Only type 0 maps, and it maps the event queue's memory. The descriptor is retained for the
    // caller. Any other type, or a missing queue, gives kIOReturnNoMemory.
    if (type == 0 && m_queueMemory) {
        m_queueMemory->retain();
        *memory = m_queueMemory;
        result = kIOReturnSuccess;
    }
    unlockForArbitration();
    return result;
}

void com_tarnix_driver_ORVDeviceRightsUserClient::notifyDeviceStatusChanged(
    DeviceEventMessages event, OSString *text)
{
    if (!text)
        return;
    // The buffer holds one event byte, up to ORV_EVENT_TEXT_MAX characters, and a terminator.
    // snprintf cuts a longer string and always ends it with NUL.
    char record[1 + ORV_EVENT_TEXT_MAX + 1] = {0};
    record[0] = static_cast<char>(event);
    snprintf(record + 1, sizeof record - 1, "%s", text->getCStringNoCopy());
    const unsigned int length = text->getLength();
    // A short text is sent without its NUL: a 10-character text becomes 11 bytes. A text longer
    // than the maximum sends the whole buffer: with 254 characters allowed, a 300-character text
    // becomes 256 bytes, the event byte plus 254 characters and a NUL.
    const UInt32 size = length <= ORV_EVENT_TEXT_MAX ? 1 + length : sizeof record;
    lockForArbitration();
    // An event never takes the room the stop record needs.
    if (m_eventQueue &&
        m_eventQueue->getFreeSpace() >= IODataQueue::entrySize(size) + IODataQueue::entrySize(1))
        m_eventQueue->enqueue(record, size);
    unlockForArbitration();
}

bool com_tarnix_driver_ORVDeviceRightsUserClient::stopDeviceEventListener()
{
    lockForArbitration();
    UInt8 stop = kStopRecord;
    // The stop record goes in without a room check beyond the queue's own. The result is false
    // when there is no queue or enqueue fails.
    const bool queued = m_eventQueue && m_eventQueue->enqueue(&stop, 1);
    unlockForArbitration();
    return queued;
}

IOReturn com_tarnix_driver_ORVDeviceRightsUserClient::StructIStructO(DevEnumKey *key,
                                                                     DevEnumData *data,
                                                                     unsigned int inputSize,
                                                                     unsigned int *outputSize)
{
    com_tarnix_driver_ORVDeviceRights *rights = copyProvider();
    // Enumeration is refused when the provider is gone or terminating, and also when this client
    // has not opened it.
    if (!rights || rights->isInactive()) {
        if (rights)
            rights->release();
        return kIOReturnNotAttached;
    }
    if (!rights->isOpen(this)) {
        rights->release();
        return kIOReturnNotOpen;
    }
    if (m_crossEndian && key) {
        // The key is swapped in place before forwarding, and the result fields are swapped after
        // the call returns. Only these named fields are converted.
        key->reserved = swap32(key->reserved);
        key->startIndex = static_cast<int32_t>(swap32(static_cast<UInt32>(key->startIndex)));
    }
    const IOReturn result = rights->StructIStructO(key, data, inputSize, outputSize);
    if (m_crossEndian && data) {
        data->length = swap32(data->length);
        data->count = swap32(data->count);
        data->status = swap32(data->status);
    }
    rights->release();
    return result;
}
