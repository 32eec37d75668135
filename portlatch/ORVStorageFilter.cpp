/*
 * A storage filter that sits on a medium whose provider chain shows a USB, FireWire, optical, SD
 * card reader or Thunderbolt device. It identifies the device, asks the rights service for the
 * device's right, and then takes one of three paths: it gives the medium up unfiltered, publishes
 * a writable or read-only child medium that forwards all I/O to the parent, or keeps the medium
 * with no usable child. start gathers the DeviceInfo, decides, registers and reports the attach.
 * onRightsChangeNotification repeats the decision through reapplyRight when the list changes,
 * replacing or terminating the child. The device's tab-separated data string is built once and
 * cached; it goes with each attach and detach report and is stored on the child so that probe
 * never stacks a filter on it. State changes happen under the filter's arbitration lock.
 */
#include "ORVStorageFilter.h"

#include "MacKernelUtil.h"
#include "ORVDeviceRights.h"

#include <IOBlockStorageDriver.h>
#include <IOMedia.h>
#include <OSData.h>
#include <OSDictionary.h>
#include <OSNumber.h>
#include <OSString.h>
#include <OSSymbol.h>

#include <stdio.h>
#include <string.h>

KSIM_DEFINE_CLASS(com_tarnix_driver_ORVStorageFilter, IOStorage)

namespace {

const UInt64 kSwitchWaitNs = 10 * kNanosecondsPerSecond;
const UInt64 kRightsServiceWaitNs = 15 * kNanosecondsPerSecond;

// Any of these values removes the child medium and keeps no usable medium for the device.
bool isDenyRight(DeviceRight right)
{
    return right == drDeny || right == drDeny101 || right == drDeny201 || right == drDeny301 ||
           right == drDeny401;
}

// Parent properties a child medium carries over, each only with this type.
struct CopiedProperty
{
    const char *key;
    const char *className;
};
// Each key is copied to the child only when the parent's value has the listed class.
const CopiedProperty kCopiedProperties[] = {
    {"Partition ID", "OSNumber"},
    {"Type", "OSString"},
    {"Information Version", "OSNumber"},
    {"Media Status", "OSNumber"},
    {"Medium Type", "OSNumber"},
    {"Medium Condition", "OSNumber"},
    {"Size", "OSNumber"},
    {"Volume Status", "OSNumber"},
    {"Write Protect Reason", "OSNumber"},
    {"Preferred Block Size", "OSNumber"},
    {"Removable", "OSBoolean"},
    {"Zone Information", "OSDictionary"},
    {"IOMediaIcon", "OSDictionary"},
    {"Medium Unique ID", "OSData"},
};

OSString *stringProperty(IORegistryEntry *entry, const char *key)
{
    return ioCast<OSString>(entry->getProperty(key));
}

OSNumber *numberProperty(IORegistryEntry *entry, const char *key)
{
    return ioCast<OSNumber>(entry->getProperty(key));
}

bool isOptical(const IOService *object)
{
    return object->metaCast("IOCDMedia") || object->metaCast("IODVDMedia");
}

bool isThunderboltPort(IOService *object)
{
    // A PCI device counts as a Thunderbolt port only when it carries a "Thunderbolt Path" string.
    return object->metaCast("IOPCIDevice") && stringProperty(object, "Thunderbolt Path");
}

// An optical medium: class 10, no ids; names from its registry name, burnable from "Type".
// True when it has a registry name.
bool readOptical(IOService *object, DeviceInfo &info)
{
    info.setDeviceType(dtCdDvd);
    info.setVendorId(0);
    info.setProductId(0);
    const bool named = object->hasName();
    if (named) {
        const char *name = object->getName();
        info.setSerialNumber(name, -1);
        // The name is split at its first space. "ACME DVD-RW" gives vendor "ACME" and product
        // "DVD-RW". A name with no space becomes both names, and the full name is always the
        // serial.
        const char *space = strchr(name, ' ');
        if (space) {
            info.setVendorName(name, static_cast<int>(space - name));
            info.setProductName(space + 1, -1);
        } else {
            info.setVendorName(name, -1);
            info.setProductName(name, -1);
        }
    }
    if (OSString *type = stringProperty(object, "Type"))
        info.setBurnable(orv_is_witeable_cd_dvd_media(type->getCStringNoCopy()) != 0);
    return named;
}

void readUsb(IOService *object, DeviceInfo &info)
{
    info.setDeviceType(dtUsbStorage);
    // Each property that is missing or of another class leaves its field as it was.
    if (OSString *serial = stringProperty(object, "USB Serial Number"))
        info.setSerialNumber(serial->getCStringNoCopy(), -1);
    if (OSNumber *vendor = numberProperty(object, "idVendor"))
        info.setVendorId(vendor->unsigned32BitValue());
    if (OSNumber *product = numberProperty(object, "idProduct"))
        info.setProductId(product->unsigned32BitValue());
    if (OSString *name = stringProperty(object, "USB Vendor Name"))
        info.setVendorName(name->getCStringNoCopy(), -1);
    if (OSString *name = stringProperty(object, "USB Product Name"))
        info.setProductName(name->getCStringNoCopy(), -1);
}

void readFireWire(IOService *object, DeviceInfo &info)
{
    info.setDeviceType(dtFireWire);
    if (OSNumber *guid = numberProperty(object, "GUID")) {
        char serial[24];
        // The GUID is written as unpadded upper-case hex, so 0x1A2B gives "1A2B". The 24 bytes
        // hold all 16 digits and the NUL.
        snprintf(serial, sizeof serial, "%llX",
                 static_cast<unsigned long long>(guid->unsigned64BitValue()));
        info.setSerialNumber(serial, -1);
    }
    if (OSNumber *vendor = numberProperty(object, "Vendor_ID"))
        info.setVendorId(vendor->unsigned32BitValue());
    if (OSNumber *model = numberProperty(object, "Model_ID"))
        info.setProductId(model->unsigned32BitValue());
    if (OSString *name = stringProperty(object, "FireWire Vendor Name"))
        info.setVendorName(name->getCStringNoCopy(), -1);
    if (OSString *name = stringProperty(object, "FireWire Product Name"))
        info.setProductName(name->getCStringNoCopy(), -1);
}

// Card reader: class 6 with the ids from "IONameMatched" ("pci<vendor>,<product>").
// True when that name is long enough to count.
bool readCardReader(IOService *object, DeviceInfo &info)
{
    info.setDeviceType(dtInternalCardReader);
    info.setVendorId(0);
    info.setProductId(0);
    bool recognised = false;
    if (OSString *matched = stringProperty(object, "IONameMatched")) {
        const char *text = matched->getCStringNoCopy();
        // The name counts only when it is longer than the three-letter prefix. The ids are parsed
        // only after a "pci" prefix, and the product is parsed only when the vendor digits end at
        // a comma.
        recognised = matched->getLength() > 3;
        if (strncmp(text, "pci", 3) == 0) {
            const char *end;
            info.setVendorId(static_cast<unsigned int>(orv_strtoul16(text + 3, &end)));
            if (*end == ',')
                info.setProductId(static_cast<unsigned int>(orv_strtoul16(end + 1, nullptr)));
        }
    }
    // The names are fixed and the serial is empty, whatever the matched name says.
    info.setVendorName("Apple", -1);
    info.setProductName("SDXC Card Reader", -1);
    info.setSerialNumber("", -1);
    return recognised;
}

// The registered switch with this UID, waiting at most 10 s; null when none comes or the
// lookup cannot be made.
IOService *findThunderboltSwitch(UInt64 uid)
{
    OSDictionary *matching = IOService::serviceMatching("IOThunderboltSwitch");
    const OSSymbol *key = OSSymbol::withCString("UID");
    OSNumber *number = OSNumber::withNumber(uid, 64);
    IOService *found = nullptr;
    // Each temporary object is released below whichever allocation failed. waitForMatchingService
    // returns the switch retained, and readThunderbolt releases it.
    if (matching && key && number) {
        if (OSDictionary *lookup = IOService::propertyMatching(key, number, matching)) {
            found = IOService::waitForMatchingService(lookup, kSwitchWaitNs);
            lookup->release();
        }
    }
    if (number)
        number->release();
    if (key)
        key->release();
    if (matching)
        matching->release();
    return found;
}

void readThunderbolt(IOService *object, DeviceInfo &info)
{
    // The defaults are set first, so a missing GUID or switch still leaves a complete record.
    info.setVendorName("Intel", -1);
    info.setProductName("Thunderbolt Controller", -1);
    info.setSerialNumber("000000", -1);
    info.setDeviceType(dtThunderbolt);
    info.setVendorId(0x8086);
    info.setProductId(0);
    OSData *guid = ioCast<OSData>(object->getProperty("Tunnel Endpoint GUID"));
    // The endpoint GUID needs at least 8 bytes. Its first 8 are taken in host order as the switch
    // UID.
    if (!guid || guid->getLength() < 8)
        return;
    UInt64 uid;
    memcpy(&uid, guid->getBytesNoCopy(), sizeof uid);
    IOService *tbSwitch = findThunderboltSwitch(uid);
    if (!tbSwitch)
        return;
    if (OSNumber *vendor = numberProperty(tbSwitch, "Device Vendor ID"))
        info.setVendorId(vendor->unsigned32BitValue());
    // The switch names are used only when it reports a model id.
    if (OSNumber *model = numberProperty(tbSwitch, "Device Model ID")) {
        info.setProductId(model->unsigned32BitValue());
        if (OSString *name = stringProperty(tbSwitch, "Device Vendor Name"))
            info.setVendorName(name->getCStringNoCopy(), -1);
        if (OSString *name = stringProperty(tbSwitch, "Device Model Name"))
            info.setProductName(name->getCStringNoCopy(), -1);
    }
    if (OSNumber *switchUid = numberProperty(tbSwitch, "UID")) {
        char serial[24];
        // The serial is the switch UID as 16 zero-padded hex digits, so 0x1A gives
        // "000000000000001A".
        snprintf(serial, sizeof serial, "%016llX",
                 static_cast<unsigned long long>(switchUid->unsigned64BitValue()));
        info.setSerialNumber(serial, -1);
    }
    tbSwitch->release();
}

} // namespace

// The hint is preferred and the content comes next. The result is null for a null medium or when
// both are empty, so callers can test it directly.
const char *getSafeContentHint(IOMedia *media)
{
    if (!media)
        return nullptr;
    const char *hint = media->getContentHint();
    if (hint && *hint)
        return hint;
    const char *content = media->getContent();
    if (content && *content)
        return content;
    return nullptr;
}

bool com_tarnix_driver_ORVStorageFilter::init(OSDictionary *properties)
{
    if (!IOStorage::init(properties))
        return false;
    m_childMedia = nullptr;
    // The right starts as drDeny until start asks the rights service.
    m_currentRight = drDeny;
    m_rightsService = nullptr;
    m_deviceDataString = nullptr;
    m_quiet = false;
    m_started = false;
    m_busyRaises = 0;
    return true;
}

void com_tarnix_driver_ORVStorageFilter::free()
{
    if (m_childMedia)
        m_childMedia->release();
    m_childMedia = nullptr;
    if (m_rightsService)
        m_rightsService->release();
    m_rightsService = nullptr;
    if (m_deviceDataString)
        m_deviceDataString->release();
    m_deviceDataString = nullptr;
    IOStorage::free();
}

IOReturn com_tarnix_driver_ORVStorageFilter::setProperties(OSObject *properties)
{
    return IOStorage::setProperties(properties);
}

bool com_tarnix_driver_ORVStorageFilter::requestTerminate(IOService *provider, IOOptionBits options)
{
    return IOStorage::requestTerminate(provider, options);
}

bool com_tarnix_driver_ORVStorageFilter::willTerminate(IOService *provider, IOOptionBits options)
{
    return IOStorage::willTerminate(provider, options);
}

bool com_tarnix_driver_ORVStorageFilter::didTerminate(IOService *provider, IOOptionBits options,
                                                      bool *defer)
{
    return IOStorage::didTerminate(provider, options, defer);
}

void com_tarnix_driver_ORVStorageFilter::detach(IOService *provider)
{
    IOStorage::detach(provider);
}

IOService *com_tarnix_driver_ORVStorageFilter::getProvider() const
{
    return IOStorage::getProvider();
}

IOMedia *com_tarnix_driver_ORVStorageFilter::parentMedia() const
{
    return ioCast<IOMedia>(getProvider());
}

IOService *com_tarnix_driver_ORVStorageFilter::probe(IOService *provider, SInt32 *score)
{
    if (!IOStorage::probe(provider, score))
        return nullptr;
    IOMedia *media = ioCast<IOMedia>(provider);
    if (!media)
        return nullptr;
    const DeviceType type = isDeviceInteresting(media);
    m_deviceInfo.setDeviceType(type);
    bool accept = type != dtNone;
    // A USB optical medium whose content is still unknown, with neither hint nor content, is not
    // filtered.
    if (type == dtUsbStorage && media->metaCast("IOCDMedia") && !getSafeContentHint(media))
        accept = false;
    // A medium published by a filter: filters never stack.
    if (ioCast<OSString>(media->getProperty(ORV_MATCH_KEY)))
        return nullptr;
    return accept ? this : nullptr;
}

bool com_tarnix_driver_ORVStorageFilter::start(IOService *provider)
{
    if (!IOStorage::start(provider))
        return false;
    IOMedia *media = ioCast<IOMedia>(provider);
    if (!media)
        return false;
    lockForArbitration();
    // Start decides under the arbitration lock, which onRightsChangeNotification also takes, so no
    // rights change interleaves with it. A device that cannot be identified is not filtered.
    if (!getDeviceInfo(media, m_deviceInfo.getDeviceType(), m_deviceInfo)) {
        unlockForArbitration();
        return false;
    }
    m_currentRight = queryCurrentRight();
    const DeviceType type = m_deviceInfo.getDeviceType();
    const DeviceRight right = m_currentRight;
    // Three cases go unfiltered: an allowed disc; a read-only disc that cannot be burned, since it
    // cannot be written anyway; and an allowed device marked do-not-attach. The attach names the
    // medium so that the rights service drops the string once the medium terminates.
    if ((type == dtCdDvd &&
         (right == drAllow || (right == drReadOnly && !m_deviceInfo.isBurnable()))) ||
        (m_deviceInfo.doNotAttachIfAllowed() && right == drAllow)) {
        // The medium is used without a filter.
        notifyDeviceStatusChanged(DeviceAttached, true, media);
        unlockForArbitration();
        return false;
    }
    // Here the child is forked for allow or read-only, and for a disc under any other right. In
    // that last case the child stays unregistered.
    if (right == drAllow || right == drReadOnly || type == dtCdDvd) {
        // Without its child, an allowed medium may go unfiltered; any other stays attached and
        // unusable (a disc is still withdrawn below).
        if (!forkMedia(media, right) && right == drAllow) {
            unlockForArbitration();
            return false;
        }
    }
    if (type == dtCdDvd) {
        // Every disc that reaches this point is withdrawn. Because reapplyRight does nothing when
        // the right equals m_currentRight, a failed withdrawal has to leave a different value
        // behind.
        const bool withdrawn = m_childMedia ? terminateChildMedia(drDeny) : withdrawDisc();
        if (!withdrawn)
            m_currentRight = drAllow; // the next rights list tries again
    }
    // m_started is set before registering, so that notifications arriving after registration are
    // applied instead of ignored.
    m_started = true;
    registerService();
    // The rights service announces a new list only to registered filters: one set since the
    // right was asked for reached no filter of ours, so ask again now. Lists set from here on
    // are announced, and wait on the lock until start is done.
    if (queryCurrentRight() != right) {
        reapplyRight();
        // Nothing outside this filter holds the device's line yet: built again, the attach
        // below names the right applied now, not the one asked for first.
        renewDeviceDataString();
    }
    // The attach is reported last, with the data string that carries the right now in force.
    notifyDeviceStatusChanged(DeviceAttached);
    unlockForArbitration();
    return true;
}

void com_tarnix_driver_ORVStorageFilter::stop(IOService *provider)
{
    lockForArbitration();
    // Clearing m_started first makes any later rights notification a no-op for this filter.
    m_started = false;
    // Stop runs on the one termination thread: it must not wait for the rights service.
    if (!m_quiet)
        notifyDeviceStatusChanged(DeviceDetached, false);
    // All busy raises made by message are undone together, so the termination is not held up by
    // them.
    if (m_busyRaises) {
        adjustBusy(-static_cast<SInt32>(m_busyRaises));
        m_busyRaises = 0;
    }
    unlockForArbitration();
    IOStorage::stop(provider);
}

bool com_tarnix_driver_ORVStorageFilter::terminate(IOOptionBits options)
{
    // Only this exact combination of options marks the filter quiet, and a quiet stop sends no
    // detach report.
    if (options == (kIOServiceRequired | kIOServiceSynchronous)) {
        lockForArbitration();
        m_quiet = true;
        unlockForArbitration();
    }
    return IOStorage::terminate(options);
}

IOReturn com_tarnix_driver_ORVStorageFilter::message(UInt32 type, IOService *provider,
                                                     void *argument)
{
    if (type == kIOMessageServiceIsRequestingClose) {
        lockForArbitration();
        // A close request clears quiet again, so a termination after it does report the detach.
        m_quiet = false;
        unlockForArbitration();
        return IOStorage::message(type, provider, argument);
    }
    if (type == kIOMessageServiceIsAttemptingOpen) {
        lockForArbitration();
        // While there is no child, another client's open attempt on the parent is refused with
        // busy. The busy count is raised at most once from zero and recorded, so stop can undo it.
        if (!m_childMedia && getBusyState() == 0) {
            adjustBusy(1);
            ++m_busyRaises;
        }
        unlockForArbitration();
        return kIOReturnBusy;
    }
    return IOStorage::message(type, provider, argument);
}

bool com_tarnix_driver_ORVStorageFilter::handleOpen(IOService *, IOOptionBits options, void *access)
{
    IOMedia *parent = parentMedia();
    // The child's clients open the parent with this filter as client. The access mode travels in
    // the pointer argument.
    return parent &&
           parent->open(this, options,
                        static_cast<IOStorageAccess>(reinterpret_cast<uintptr_t>(access)));
}

void com_tarnix_driver_ORVStorageFilter::handleClose(IOService *, IOOptionBits options)
{
    if (IOMedia *parent = parentMedia())
        parent->close(this, options);
}

bool com_tarnix_driver_ORVStorageFilter::handleIsOpen(const IOService *) const
{
    IOMedia *parent = parentMedia();
    return parent ? parent->isOpen(this) : false;
}

void com_tarnix_driver_ORVStorageFilter::read(IOService *, UInt64 byteStart,
                                              IOMemoryDescriptor *buffer,
                                              IOStorageAttributes *attributes,
                                              IOStorageCompletion *completion)
{
    IOMedia *parent = parentMedia();
    // With no parent, the request completes at once with kIOReturnNotAttached instead of being
    // forwarded.
    if (!parent) {
        complete(completion, kIOReturnNotAttached, 0);
        return;
    }
    parent->read(this, byteStart, buffer, attributes, completion);
}

void com_tarnix_driver_ORVStorageFilter::write(IOService *, UInt64 byteStart,
                                               IOMemoryDescriptor *buffer,
                                               IOStorageAttributes *attributes,
                                               IOStorageCompletion *completion)
{
    IOMedia *parent = parentMedia();
    if (!parent) {
        complete(completion, kIOReturnNotAttached, 0);
        return;
    }
    parent->write(this, byteStart, buffer, attributes, completion);
}

IOReturn com_tarnix_driver_ORVStorageFilter::synchronizeCache(IOService *)
{
    IOMedia *parent = parentMedia();
    return parent ? parent->synchronizeCache(this) : kIOReturnNotAttached;
}

com_tarnix_driver_ORVDeviceRights *
com_tarnix_driver_ORVStorageFilter::getOrvRightsService(bool wait)
{
    OSDictionary *matching = IOService::nameMatching(ORV_RIGHTS_SERVICE_NAME);
    if (!matching)
        return nullptr;
    // The lookup waits up to 15 s, or not at all, and the service comes back retained. A service
    // of another class is released and null is returned.
    IOService *service =
        IOService::waitForMatchingService(matching, wait ? kRightsServiceWaitNs : 0);
    matching->release();
    com_tarnix_driver_ORVDeviceRights *rights = ioCast<com_tarnix_driver_ORVDeviceRights>(service);
    if (!rights && service)
        service->release();
    return rights;
}

com_tarnix_driver_ORVDeviceRights *com_tarnix_driver_ORVStorageFilter::rightsService(bool wait)
{
    // A found service is kept, with its reference held until free. A failed lookup is tried again
    // on the next call.
    if (!m_rightsService)
        m_rightsService = getOrvRightsService(wait);
    return m_rightsService;
}

DeviceRight com_tarnix_driver_ORVStorageFilter::queryCurrentRight()
{
    com_tarnix_driver_ORVDeviceRights *rights = rightsService(true);
    // With no rights service, the answer is deny.
    if (!rights)
        return drDeny;
    const DeviceRight right = rights->findDeviceRight(&m_deviceInfo);
    // A do-not-attach device never gets a child to make read-only, so read-only is turned into
    // deny.
    if (m_deviceInfo.doNotAttachIfAllowed() && right == drReadOnly)
        return drDeny;
    return right;
}

void com_tarnix_driver_ORVStorageFilter::notifyDeviceStatusChanged(DeviceEventMessages event,
                                                                   bool waitForService,
                                                                   IOMedia *unfilteredMedium)
{
    // Nothing is reported when the service or the data string is unavailable. The string's
    // reference from getDeviceDataString is dropped after the call.
    com_tarnix_driver_ORVDeviceRights *rights = rightsService(waitForService);
    if (!rights)
        return;
    OSString *text = getDeviceDataString();
    if (!text)
        return;
    rights->notifyDeviceStatusChanged(event, text, unfilteredMedium);
    text->release();
}

bool com_tarnix_driver_ORVStorageFilter::withdrawDisc()
{
    // The nearest block storage driver above the filter withdraws the disc. If there is none, the
    // disc counts as withdrawn.
    for (IOService *s = getProvider(); s; s = s->getProvider()) {
        if (IOBlockStorageDriver *driver = ioCast<IOBlockStorageDriver>(s))
            return driver->withdrawMedia() == kIOReturnSuccess;
    }
    return true;
}

bool com_tarnix_driver_ORVStorageFilter::terminateChildMedia(DeviceRight)
{
    if (!m_childMedia)
        return true;
    adjustBusy(1);
    bool result = true;
    // A disc's child stays attached and the disc itself is withdrawn. Any other child is
    // terminated and released after the parent's cache is flushed, and the result stays true.
    if (m_deviceInfo.getDeviceType() == dtCdDvd) {
        result = withdrawDisc();
    } else {
        if (IOMedia *parent = parentMedia())
            parent->synchronizeCache(this);
        terminateClient(m_childMedia, 0);
        m_childMedia->release();
        m_childMedia = nullptr;
    }
    adjustBusy(-1);
    return result;
}

IOMedia *com_tarnix_driver_ORVStorageFilter::forkMedia(IOMedia *parent, DeviceRight right)
{
    // Do-not-attach devices never get a child.
    if (m_deviceInfo.doNotAttachIfAllowed() || !parent)
        return nullptr;
    IOMedia *child = new IOMedia;
    if (!child)
        return nullptr;
    // The child has the parent's size and block size. It is writable only when the parent is
    // writable and the right is not read-only.
    if (!child->init(0, parent->getSize(), parent->getPreferredBlockSize(),
                     parent->isEjectable() ? kIOMediaAttributeEjectableMask : 0, parent->isWhole(),
                     parent->isWritable() && right != drReadOnly, getSafeContentHint(parent))) {
        child->release();
        return nullptr;
    }
    char name[31];
    // The right's number goes into both the child's name and its location.
    snprintf(name, sizeof name, ORV_CHILD_NAME_FORMAT, static_cast<int>(right));
    child->setName(name);
    char location[12];
    snprintf(location, sizeof location, ORV_CHILD_LOCATION_FORMAT, static_cast<int>(right));
    child->setLocation(location);
    for (const CopiedProperty &property : kCopiedProperties) {
        OSObject *value = parent->copyProperty(property.key);
        if (value && value->metaCast(property.className))
            child->setProperty(property.key, value);
        if (value)
            value->release();
    }
    OSString *text = getDeviceDataString();
    if (!text) {
        child->release();
        return nullptr;
    }
    // The match key holds the device's data string. It is what makes probe refuse this child.
    const bool matched = child->setProperty(ORV_MATCH_KEY, text);
    text->release();
    if (!matched || !child->attach(this)) {
        child->release();
        return nullptr;
    }
    // A disc's earlier child stays attached until the disc goes; the filter lets go of it.
    if (m_childMedia)
        m_childMedia->release();
    m_childMedia = child; // the creation reference
    // Children under a deny right are attached but not registered, so nothing matches on them and
    // the device stays unusable.
    if (!isDenyRight(right))
        child->registerService();
    return child;
}

bool com_tarnix_driver_ORVStorageFilter::onRightsChangeNotification()
{
    lockForArbitration();
    // A notification is applied only after start has finished and while the filter is active.
    // Otherwise false is returned.
    const bool result = m_started && !isInactive() && reapplyRight();
    unlockForArbitration();
    return result;
}

bool com_tarnix_driver_ORVStorageFilter::reapplyRight()
{
    const DeviceRight right = queryCurrentRight();
    // An unchanged right is a success with nothing done.
    if (right == m_currentRight)
        return true;
    bool result;
    if (isDenyRight(right)) {
        result = terminateChildMedia(right);
    } else if (right == drAllow || right == drReadOnly) {
        // For allow and read-only, the old child is terminated first, a disc's child is only
        // withdrawn, and then a child with the new right is forked. Success depends only on the
        // fork.
        terminateChildMedia(right);
        result = forkMedia(parentMedia(), right) != nullptr;
    } else {
        // Any other right value is accepted without touching the child.
        result = true;
    }
    // On failure m_currentRight keeps its old value, so the next notification tries again.
    if (result)
        m_currentRight = right;
    return result;
}

DeviceType com_tarnix_driver_ORVStorageFilter::isDeviceInteresting(IOMedia *media) const
{
    if (!media)
        return dtNone;
    // The nearest provider that matches decides the type. The medium itself counts only as
    // optical, and only when no provider matched.
    for (IOService *s = media->getProvider(); s; s = s->getProvider()) {
        if (s->metaCast("IOUSBDevice"))
            return dtUsbStorage;
        if (s->metaCast("IOFireWireUnit"))
            return dtFireWire;
        if (isOptical(s))
            return dtCdDvd;
        if (s->metaCast("AppleSDXC"))
            return dtInternalCardReader;
        if (isThunderboltPort(s))
            return dtThunderbolt;
    }
    return isOptical(media) ? dtCdDvd : dtNone;
}

bool com_tarnix_driver_ORVStorageFilter::getDeviceInfo(IOMedia *media, DeviceType, DeviceInfo &info)
{
    if (!media)
        return false;
    info.setDeviceType(dtNone);
    bool recognised = false;
    bool identified = false;
    // The walk stops at a USB, FireWire or Thunderbolt device. Optical and card-reader finds are
    // recorded but the walk goes on, so a USB bridge higher up overwrites them: an optical drive
    // over USB is reported as USB storage.
    for (IOService *s = media->getProvider(); s && !identified; s = s->getProvider()) {
        if (s->metaCast("IOUSBDevice")) {
            readUsb(s, info);
            identified = true;
        } else if (s->metaCast("IOFireWireUnit")) {
            readFireWire(s, info);
            identified = true;
        } else if (isOptical(s)) {
            if (readOptical(s, info))
                recognised = true;
        } else if (s->metaCast("AppleSDXC")) {
            if (readCardReader(s, info))
                recognised = true;
        } else if (isThunderboltPort(s)) {
            readThunderbolt(s, info);
            identified = true;
        }
    }
    // A recognised optical or card-reader provider is enough to identify the device. Failing that,
    // an optical medium is read from the medium itself.
    if (!identified) {
        if (recognised)
            identified = true;
        else if (isOptical(media))
            identified = readOptical(media, info);
    }
    // USB media of class "IOMedia4U1" are marked do-not-attach.
    if (identified && info.getDeviceType() == dtUsbStorage && media->metaCast("IOMedia4U1"))
        info.setDoNotAttachIfAllowed(true);
    return identified;
}

void com_tarnix_driver_ORVStorageFilter::renewDeviceDataString()
{
    OSString *old = m_deviceDataString;
    if (!old)
        return; // built on first use, with the right current then
    // Clearing the cache makes getDeviceDataString build the line again with the current right.
    // The child's match property is then updated to the new line.
    m_deviceDataString = nullptr;
    OSString *renewed = getDeviceDataString();
    if (!renewed) {
        m_deviceDataString = old; // no memory now: the line keeps its right
        return;
    }
    if (m_childMedia)
        m_childMedia->setProperty(ORV_MATCH_KEY, renewed);
    renewed->release();
    old->release();
}

OSString *com_tarnix_driver_ORVStorageFilter::getDeviceDataString()
{
    if (m_deviceDataString) {
        m_deviceDataString->retain();
        return m_deviceDataString;
    }
    const DeviceInfo &info = m_deviceInfo;
    char buffer[128] = {0};
    size_t heapSize;
    // The fields are hex numbers and texts separated by tabs, with the right last. An optical
    // device of class 10 named "ACME DVD" gives "a\t0\t0\tACME DVD\tACME\tDVD\t" followed by the
    // right. A nonzero heapSize means the text was allocated outside the buffer.
    char *text = orv_format(buffer, sizeof buffer, &heapSize, "%x\t%x\t%x\t%s\t%s\t%s\t%x",
                            static_cast<unsigned int>(info.getDeviceType()), info.getVendorId(),
                            info.getProductId(), info.getSerialNumber(), info.getVendorName(),
                            info.getProductName(), static_cast<unsigned int>(m_currentRight));
    if (!text)
        return nullptr;
    OSString *string = OSString::withCString(text);
    if (heapSize)
        kernelFree(text, heapSize);
    if (!string)
        return nullptr;
    // The cache keeps one reference and the caller receives another, which it must release.
    m_deviceDataString = string; // the filter's own reference
    string->retain();
    return string;
}
