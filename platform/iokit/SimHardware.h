#pragma once

// Fixture builders: plug and unplug simulated storage devices. Not for kernel code.
//
// Each builder makes the device's registry chain below the root, with the classes and
// property names and types that device identification reads, formats its simulated disk
// (a partition map with file systems, or one file system on the whole medium), registers the
// chain top-down and publishes the whole medium last, so that matching sees a complete chain.
// Matching then runs on its own threads: call iokitsim::waitIdle() to let it settle.
//
//   USB stick        Root > SimUSBHost > IOUSBDevice > SimUSBInterface > SimMassStorage
//                    > IOBlockStorageDriver > IOMedia (or IOMedia4U1)
//     IOUSBDevice: "idVendor", "idProduct" (numbers), "USB Serial Number",
//     "USB Vendor Name", "USB Product Name" (strings)
//   FireWire disk    Root > SimFireWireController > SimFireWireDevice > IOFireWireUnit
//                    > SimSBP2 > IOBlockStorageDriver > IOMedia
//     IOFireWireUnit: "GUID" (64-bit number), "Vendor_ID", "Model_ID" (numbers),
//     "FireWire Vendor Name", "FireWire Product Name" (strings)
//   Card reader      Root > IOPCIDevice > AppleSDXC ("IONameMatched" string) > SimSDCard
//                    > IOBlockStorageDriver > IOMedia
//   Optical drive    Root > IOPCIDevice > SimATAPI > IOBlockStorageDriver > IOCDMedia or
//                    IODVDMedia (registry name, "Type" string); behind USB the chain starts
//                    as a USB stick's does
//   Thunderbolt      Root > IOPCIDevice ("Thunderbolt Path" string, "Tunnel Endpoint GUID"
//                    data) > SimThunderboltStorage > IOBlockStorageDriver > IOMedia, and
//                    Root > SimThunderboltController > IOThunderboltSwitch ("UID" 64-bit
//                    number, "Device Vendor ID", "Device Model ID" numbers,
//                    "Device Vendor Name", "Device Model Name" strings)
// The device's top node carries "SimDeviceTag", which the volume stand-in reports.
// All vendor and product ids in the defaults are made up.

#include "IOKitTypes.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class IOService;
class IOMedia;
class IOBlockStorageDriver;

namespace iokitsim {

class SimBlockDevice;

struct VolumeSpec
{
    std::string content = "FAT32"; // a file system the volume stand-in knows, or anything else
    std::string label = "UNTITLED";
};

struct DiskSpec
{
    uint64_t size = 4 * 1024 * 1024;
    uint32_t blockSize = 512;
    bool partitioned = true; // a partition map with the volumes, else the first volume whole
    std::vector<VolumeSpec> volumes = {VolumeSpec{}};
    bool writable = true;        // the medium's writable flag
    bool writeProtected = false; // the device refuses writes whatever the medium says
    bool ejectable = true;
    bool removable = true;
};

struct UsbIdentity
{
    std::optional<uint32_t> vendorId = 0x1d50;
    std::optional<uint32_t> productId = 0x6a2b;
    std::optional<std::string> serial = std::string("QX7700A1");
    std::optional<std::string> vendorName = std::string("Korvane");
    std::optional<std::string> productName = std::string("FlashKey 8");
};

struct UsbStickSpec
{
    UsbIdentity usb;
    bool media4U1 = false; // the whole medium is an IOMedia4U1
    DiskSpec disk;
};

struct FireWireDiskSpec
{
    std::optional<uint64_t> guid = 0x0030e1f2a3b4c5d6ULL;
    std::optional<uint32_t> vendorId = 0x00a1b2;
    std::optional<uint32_t> modelId = 0x004c01;
    std::optional<std::string> vendorName = std::string("Quillon");
    std::optional<std::string> productName = std::string("FW Drive 400");
    DiskSpec disk;
};

struct CardReaderSpec
{
    std::optional<std::string> nameMatched = std::string("pci14f3,2b1c");
    DiskSpec card;
};

enum class DiscKind
{
    CD,
    DVD
};

struct OpticalDriveSpec
{
    DiscKind kind = DiscKind::DVD;
    std::optional<std::string> mediaName = std::string("ZENTRA DVD-RW DRIVE");
    std::optional<std::string> mediaType = std::string("DVD-ROM");
    bool behindUsb = false;
    UsbIdentity usb; // when behind USB
    DiskSpec disc = {2 * 1024 * 1024, 2048, false, {VolumeSpec{"ISO9660", "DISC"}},
                     false,           true, true,  true};
    IOReturn withdrawResult = kIOReturnSuccess;
};

struct ThunderboltSpec
{
    bool withSwitch = true;
    bool endpointGuid = true; // the PCI device names its switch
    uint64_t uid = 0x00a5c0de12345678ULL;
    std::optional<uint32_t> vendorId = 0x01c3;
    std::optional<uint32_t> modelId = 0x0e21;
    std::optional<std::string> vendorName = std::string("Veltrix");
    std::optional<std::string> modelName = std::string("Bolt Dock");
    DiskSpec disk;
};

// A plugged device. Holds references to its nodes; dropping the handle does not unplug.
class SimDevice
{
public:
    ~SimDevice();
    SimDevice(const SimDevice &) = delete;
    SimDevice &operator=(const SimDevice &) = delete;

    const std::string &tag() const { return m_tag; }
    IOService *top() const;
    IOMedia *wholeMedia() const { return m_media; }
    IOBlockStorageDriver *driver() const { return m_driver; }
    SimBlockDevice *storage() const { return m_storage; }
    // The first node of the device's chain (switch included) of the class, or null.
    IOService *node(const char *className) const;

    // Terminates the device's nodes; with wait, returns when termination has run.
    void unplug(bool wait = true);
    bool isPlugged() const { return m_plugged; }

private:
    SimDevice() = default;
    friend struct SimHardwareAccess;
    std::string m_tag;
    std::vector<IOService *> m_tops;
    std::vector<IOService *> m_nodes;
    IOMedia *m_media = nullptr;
    IOBlockStorageDriver *m_driver = nullptr;
    SimBlockDevice *m_storage = nullptr;
    bool m_plugged = false;
};

using SimDevicePtr = std::shared_ptr<SimDevice>;

SimDevicePtr plugUsbStick(const UsbStickSpec &spec = UsbStickSpec{});
SimDevicePtr plugFireWireDisk(const FireWireDiskSpec &spec = FireWireDiskSpec{});
SimDevicePtr plugCardReader(const CardReaderSpec &spec = CardReaderSpec{});
SimDevicePtr plugOpticalDrive(const OpticalDriveSpec &spec = OpticalDriveSpec{});
SimDevicePtr plugThunderboltDevice(const ThunderboltSpec &spec = ThunderboltSpec{});

} // namespace iokitsim
