#include "ORVStorageFilter.h"

#include "MacKernelUtil.h"

#include <DeviceNubs.h>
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
        recognised = matched->getLength() > 3;
        if (strncmp(text, "pci", 3) == 0) {
            const char *end;
            info.setVendorId(static_cast<unsigned int>(orv_strtoul16(text + 3, &end)));
            if (*end == ',')
                info.setProductId(static_cast<unsigned int>(orv_strtoul16(end + 1, nullptr)));
        }
    }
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
    info.setVendorName("Intel", -1);
    info.setProductName("Thunderbolt Controller", -1);
    info.setSerialNumber("000000", -1);
    info.setDeviceType(dtThunderbolt);
    info.setVendorId(0x8086);
    info.setProductId(0);
    OSData *guid = ioCast<OSData>(object->getProperty("Tunnel Endpoint GUID"));
    if (!guid || guid->getLength() < 8)
        return;
    UInt64 uid;
    memcpy(&uid, guid->getBytesNoCopy(), sizeof uid);
    IOService *tbSwitch = findThunderboltSwitch(uid);
    if (!tbSwitch)
        return;
    if (OSNumber *vendor = numberProperty(tbSwitch, "Device Vendor ID"))
        info.setVendorId(vendor->unsigned32BitValue());
    if (OSNumber *model = numberProperty(tbSwitch, "Device Model ID")) {
        info.setProductId(model->unsigned32BitValue());
        if (OSString *name = stringProperty(tbSwitch, "Device Vendor Name"))
            info.setVendorName(name->getCStringNoCopy(), -1);
        if (OSString *name = stringProperty(tbSwitch, "Device Model Name"))
            info.setProductName(name->getCStringNoCopy(), -1);
    }
    if (OSNumber *switchUid = numberProperty(tbSwitch, "UID")) {
        char serial[24];
        snprintf(serial, sizeof serial, "%016llX",
                 static_cast<unsigned long long>(switchUid->unsigned64BitValue()));
        info.setSerialNumber(serial, -1);
    }
    tbSwitch->release();
}

} // namespace

bool com_tarnix_driver_ORVStorageFilter::init(OSDictionary *properties)
{
    if (!IOStorage::init(properties))
        return false;
    m_childMedia = nullptr;
    m_currentRight = drDeny;
    m_deviceDataString = nullptr;
    m_quiet = false;
    return true;
}

void com_tarnix_driver_ORVStorageFilter::free()
{
    if (m_childMedia)
        m_childMedia->release();
    m_childMedia = nullptr;
    if (m_deviceDataString)
        m_deviceDataString->release();
    m_deviceDataString = nullptr;
    IOStorage::free();
}

DeviceType com_tarnix_driver_ORVStorageFilter::isDeviceInteresting(IOMedia *media) const
{
    if (!media)
        return dtNone;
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
    if (!identified) {
        if (recognised)
            identified = true;
        else if (isOptical(media))
            identified = readOptical(media, info);
    }
    if (identified && info.getDeviceType() == dtUsbStorage && media->metaCast("IOMedia4U1"))
        info.setDoNotAttachIfAllowed(true);
    return identified;
}

OSString *com_tarnix_driver_ORVStorageFilter::getDeviceDataString()
{
    if (m_deviceDataString) {
        m_deviceDataString->retain();
        return m_deviceDataString;
    }
    static const char format[] = "%x\t%x\t%x\t%s\t%s\t%s\t%x";
    const DeviceInfo &info = m_deviceInfo;
    char text[128] = {0};
    const int length = snprintf(text, sizeof text, format,
                                static_cast<unsigned int>(info.getDeviceType()), info.getVendorId(),
                                info.getProductId(), info.getSerialNumber(), info.getVendorName(),
                                info.getProductName(), static_cast<unsigned int>(m_currentRight));
    if (length < 0)
        return nullptr;
    OSString *string;
    if (length < static_cast<int>(sizeof text)) {
        string = OSString::withCString(text);
    } else {
        const size_t size = static_cast<size_t>(length) + 1;
        char *heap = static_cast<char *>(kernelAlloc(size));
        if (!heap)
            return nullptr;
        snprintf(heap, size, format, static_cast<unsigned int>(info.getDeviceType()),
                 info.getVendorId(), info.getProductId(), info.getSerialNumber(),
                 info.getVendorName(), info.getProductName(),
                 static_cast<unsigned int>(m_currentRight));
        string = OSString::withCString(heap);
        kernelFree(heap, size);
    }
    if (!string)
        return nullptr;
    m_deviceDataString = string; // the filter's own reference
    string->retain();
    return string;
}
