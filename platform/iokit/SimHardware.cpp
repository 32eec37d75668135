/*
 * Builds simulated devices of several hardware kinds as chains of services under the service root
 * and hands them back as SimDevice objects. A Builder adds nodes top-down, then addDriver places
 * an IOBlockStorageDriver over a new in-memory SimBlockDevice, makeMedia writes the volume layout
 * into that storage and makes the whole medium, and finish registers every node and publishes the
 * media. addDriver must come before makeMedia, because formatting writes through the storage it
 * records. SimDevice keeps the references taken along the way and releases them when destroyed,
 * and unplug terminates its top nodes.
 */
#include "SimHardware.h"

#include "DeviceNubs.h"
#include "IOBlockStorageDriver.h"
#include "OSData.h"
#include "SimBlockDevice.h"
#include "SimPartitionScheme.h"

#include <atomic>
#include <cstdio>

namespace iokitsim {

struct SimHardwareAccess
{
    // Builds one device: nodes are added top-down, then registered, then the medium is
    // published.
    class Builder
    {
    public:
        explicit Builder(const char *kind) : m_device(new SimDevice)
        {
            // One counter is shared by every kind, so tags are unique across builders: a first
            // "usb" build gives "usb-1", then an "optical" one gives "optical-2".
            static std::atomic<unsigned> next{1};
            char tag[48];
            std::snprintf(tag, sizeof tag, "%s-%u", kind, next.fetch_add(1));
            m_device->m_tag = tag;
        }

        // Attaches an initialised node below `provider` (the root when null).
        IOService *add(IOService *node, const char *name, IOService *provider)
        {
            node->init();
            node->setName(name);
            // A node without a provider is a top: it hangs off the service root, is tagged with
            // SimDeviceTag and gets an extra retain held in m_tops, released in ~SimDevice.
            if (!provider) {
                provider = IOService::getServiceRoot();
                node->setProperty("SimDeviceTag", m_device->m_tag.c_str());
                m_device->m_tops.push_back(node);
                node->retain();
            }
            node->attach(provider);
            m_device->m_nodes.push_back(node); // keeps the creation reference
            return node;
        }

        IOBlockStorageDriver *addDriver(const DiskSpec &disk, IOService *provider)
        {
            SimBlockDevice *storage =
                SimBlockDevice::withSize(disk.size, disk.blockSize, disk.writeProtected);
            IOBlockStorageDriver *driver = new IOBlockStorageDriver;
            driver->initWithDevice(storage);
            driver->setName("IOBlockStorageDriver");
            driver->attach(provider);
            m_device->m_nodes.push_back(driver);
            m_device->m_storage = storage; // keeps the creation reference
            m_device->m_driver = driver;
            // m_nodes holds the creation reference and m_driver this second one; each is released
            // separately in ~SimDevice.
            driver->retain();
            return driver;
        }

        // Lays out the disk and makes its whole medium (not yet published).
        IOMedia *makeMedia(IOMedia *media, const DiskSpec &disk,
                           const std::optional<std::string> &name)
        {
            // Formatting first yields the content hint passed to init.
            const std::string hint = format(disk);
            IOMediaAttributeMask attributes = 0;
            if (disk.ejectable)
                attributes |= kIOMediaAttributeEjectableMask;
            if (disk.removable)
                attributes |= kIOMediaAttributeRemovableMask;
            media->init(0, disk.size, disk.blockSize, attributes, true, disk.writable,
                        hint.c_str());
            if (name)
                media->setName(name->c_str());
            m_media = media;
            return media;
        }

        SimDevicePtr finish()
        {
            // Registration follows insertion order, so providers are registered before the nodes
            // under them.
            for (IOService *node : m_device->m_nodes)
                node->registerService();
            if (m_media) {
                // m_driver is set only by addDriver, so finish needs it to have been called
                // whenever makeMedia was.
                m_device->m_driver->publishMedia(m_media);
                m_device->m_media = m_media; // keeps the creation reference
            }
            m_device->m_plugged = true;
            return SimDevicePtr(m_device);
        }

    private:
        std::string format(const DiskSpec &disk)
        {
            SimBlockDevice *storage = m_device->m_storage;
            // With no volumes nothing is written and the hint is empty.
            if (disk.volumes.empty())
                return std::string();
            auto fsBlock = [](const VolumeSpec &volume) {
                return std::string(kFileSystemMagic) + " " + volume.content + " " + volume.label +
                       "\n";
            };
            // An unpartitioned disk gets one file-system block at offset 0 naming the first
            // volume; any other volumes are left out.
            if (!disk.partitioned) {
                storage->fill(0, fsBlock(disk.volumes.front()));
                return disk.volumes.front().content;
            }
            // Partitions start after 8 blocks and split the rest equally, rounded down to whole
            // blocks: size 1000000, block 512 and 2 volumes give start 4096 and 995904 / 2 =
            // 497952, cut to 972 blocks = 497664, so offsets 4096 and 501760.
            const uint64_t start = 8ULL * disk.blockSize;
            const uint64_t each =
                (disk.size - start) / disk.volumes.size() / disk.blockSize * disk.blockSize;
            std::string map = std::string(kPartitionMapMagic) + "\n";
            for (size_t i = 0; i < disk.volumes.size(); ++i) {
                const uint64_t offset = start + i * each;
                // Each map line gives the offset, length and content of one partition.
                map += std::to_string(offset) + " " + std::to_string(each) + " " +
                       disk.volumes[i].content + "\n";
                storage->fill(offset, fsBlock(disk.volumes[i]));
            }
            // The map goes at offset 0 after the file-system blocks, behind its magic line.
            storage->fill(0, map);
            return kPartitionMapContent;
        }

        SimDevice *m_device;
        IOMedia *m_media = nullptr;
    };

    static void setUsbIdentity(IOService *usb, const UsbIdentity &id)
    {
        // Only the fields present are set; the ids are stored as 16-bit numbers.
        if (id.vendorId)
            usb->setProperty("idVendor", static_cast<unsigned long long>(*id.vendorId), 16);
        if (id.productId)
            usb->setProperty("idProduct", static_cast<unsigned long long>(*id.productId), 16);
        if (id.serial)
            usb->setProperty("USB Serial Number", id.serial->c_str());
        if (id.vendorName)
            usb->setProperty("USB Vendor Name", id.vendorName->c_str());
        if (id.productName)
            usb->setProperty("USB Product Name", id.productName->c_str());
    }

    // Root > SimUSBHost > IOUSBDevice > SimUSBInterface > SimMassStorage; gives the last.
    static IOService *addUsbChain(Builder &b, const UsbIdentity &id)
    {
        IOService *host = b.add(new SimNub, "SimUSBHost", nullptr);
        // The USB device is named after the product when one is given.
        IOService *usb =
            b.add(new IOUSBDevice, id.productName ? id.productName->c_str() : "USB Device", host);
        setUsbIdentity(usb, id);
        IOService *interface = b.add(new SimNub, "SimUSBInterface", usb);
        return b.add(new SimNub, "SimMassStorage", interface);
    }
};

SimDevice::~SimDevice()
{
    // Top nodes appear in both lists, so they are released twice: once for the extra retain in
    // m_tops and once for the creation reference.
    for (IOService *node : m_tops)
        node->release();
    for (IOService *node : m_nodes)
        node->release();
    if (m_media)
        m_media->release();
    // The driver likewise gives back the extra retain from addDriver here, its creation reference
    // having gone with m_nodes.
    if (m_driver)
        m_driver->release();
    if (m_storage)
        m_storage->release();
}

IOService *SimDevice::top() const
{
    return m_tops.empty() ? nullptr : m_tops.front();
}

IOService *SimDevice::node(const char *className) const
{
    for (IOService *node : m_nodes) {
        // metaCast accepts subclasses, so a base-class name returns the first matching node in
        // insertion order; the media is tried only after all nodes.
        if (node->metaCast(className))
            return node;
    }
    if (m_media && m_media->metaCast(className))
        return m_media;
    return nullptr;
}

void SimDevice::unplug(bool wait)
{
    // m_plugged makes a second unplug do nothing.
    if (!m_plugged)
        return;
    m_plugged = false;
    // Termination starts from the tops only; the rest of each chain hangs below them.
    for (IOService *node : m_tops)
        node->terminate(wait ? kIOServiceSynchronous : 0);
}

SimDevicePtr plugUsbStick(const UsbStickSpec &spec)
{
    SimHardwareAccess::Builder b("usb");
    IOService *storage = SimHardwareAccess::addUsbChain(b, spec.usb);
    b.addDriver(spec.disk, storage);
    // media4U1 picks IOMedia4U1 as the medium's class; the name is the product name plus " Media",
    // or just "Media".
    IOMedia *media = spec.media4U1 ? static_cast<IOMedia *>(new IOMedia4U1) : new IOMedia;
    b.makeMedia(media, spec.disk,
                spec.usb.productName ? *spec.usb.productName + " Media" : std::string("Media"));
    return b.finish();
}

SimDevicePtr plugFireWireDisk(const FireWireDiskSpec &spec)
{
    SimHardwareAccess::Builder b("firewire");
    IOService *controller = b.add(new SimNub, "SimFireWireController", nullptr);
    IOService *device = b.add(new SimNub, "SimFireWireDevice", controller);
    IOService *unit = b.add(new IOFireWireUnit, "IOFireWireUnit", device);
    // Each identity property is optional; the GUID is stored as a 64-bit number and the vendor and
    // model ids as 32-bit ones.
    if (spec.guid)
        unit->setProperty("GUID", static_cast<unsigned long long>(*spec.guid), 64);
    if (spec.vendorId)
        unit->setProperty("Vendor_ID", static_cast<unsigned long long>(*spec.vendorId), 32);
    if (spec.modelId)
        unit->setProperty("Model_ID", static_cast<unsigned long long>(*spec.modelId), 32);
    if (spec.vendorName)
        unit->setProperty("FireWire Vendor Name", spec.vendorName->c_str());
    if (spec.productName)
        unit->setProperty("FireWire Product Name", spec.productName->c_str());
    IOService *sbp2 = b.add(new SimNub, "SimSBP2", unit);
    b.addDriver(spec.disk, sbp2);
    b.makeMedia(new IOMedia, spec.disk, "FireWire Disk Media");
    return b.finish();
}

SimDevicePtr plugCardReader(const CardReaderSpec &spec)
{
    SimHardwareAccess::Builder b("cardreader");
    IOService *pci = b.add(new IOPCIDevice, "pci-sd", nullptr);
    IOService *sdxc = b.add(new AppleSDXC, "AppleSDXC", pci);
    if (spec.nameMatched)
        sdxc->setProperty("IONameMatched", spec.nameMatched->c_str());
    IOService *card = b.add(new SimNub, "SimSDCard", sdxc);
    b.addDriver(spec.card, card);
    b.makeMedia(new IOMedia, spec.card, "SD Card Media");
    return b.finish();
}

SimDevicePtr plugOpticalDrive(const OpticalDriveSpec &spec)
{
    SimHardwareAccess::Builder b(spec.behindUsb ? "usb-optical" : "optical");
    IOService *transport;
    if (spec.behindUsb) {
        transport = SimHardwareAccess::addUsbChain(b, spec.usb);
    } else {
        IOService *pci = b.add(new IOPCIDevice, "pci-sata", nullptr);
        transport = b.add(new SimNub, "SimATAPI", pci);
    }
    IOBlockStorageDriver *driver = b.addDriver(spec.disc, transport);
    // Configured on the driver before finish, so it is in place when the media is published.
    driver->setWithdrawResult(spec.withdrawResult);
    IOMedia *media =
        spec.kind == DiscKind::CD ? static_cast<IOMedia *>(new IOCDMedia) : new IODVDMedia;
    b.makeMedia(media, spec.disc, spec.mediaName);
    // Type is set before finish, so the media carries it when published.
    if (spec.mediaType)
        media->setProperty("Type", spec.mediaType->c_str());
    return b.finish();
}

SimDevicePtr plugThunderboltDevice(const ThunderboltSpec &spec)
{
    SimHardwareAccess::Builder b("thunderbolt");
    // With a switch the device has two tops, the controller chain and the PCI node, and top()
    // returns the controller.
    if (spec.withSwitch) {
        IOService *controller = b.add(new SimNub, "SimThunderboltController", nullptr);
        IOService *tbSwitch = b.add(new IOThunderboltSwitch, "IOThunderboltSwitch", controller);
        tbSwitch->setProperty("UID", static_cast<unsigned long long>(spec.uid), 64);
        if (spec.vendorId)
            tbSwitch->setProperty("Device Vendor ID",
                                  static_cast<unsigned long long>(*spec.vendorId), 32);
        if (spec.modelId)
            tbSwitch->setProperty("Device Model ID", static_cast<unsigned long long>(*spec.modelId),
                                  32);
        if (spec.vendorName)
            tbSwitch->setProperty("Device Vendor Name", spec.vendorName->c_str());
        if (spec.modelName)
            tbSwitch->setProperty("Device Model Name", spec.modelName->c_str());
    }
    // The PCI node is always a top of its own, with a fixed Thunderbolt Path.
    IOService *pci = b.add(new IOPCIDevice, "pci-thunderbolt", nullptr);
    pci->setProperty("Thunderbolt Path", "1/3");
    if (spec.endpointGuid) {
        const uint64_t uid = spec.uid; // host byte order, as the switch lookup reads it
        // The endpoint property holds the raw bytes of uid, unlike the switch's numeric UID.
        pci->setProperty("Tunnel Endpoint GUID", &uid, static_cast<unsigned int>(sizeof uid));
    }
    IOService *storage = b.add(new SimNub, "SimThunderboltStorage", pci);
    b.addDriver(spec.disk, storage);
    b.makeMedia(new IOMedia, spec.disk, "Thunderbolt Disk Media");
    return b.finish();
}

} // namespace iokitsim
