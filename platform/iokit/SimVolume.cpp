#include "SimVolume.h"

#include "DriverCatalogue.h"
#include "IOMedia.h"
#include "OSDictionary.h"
#include "OSNumber.h"
#include "OSString.h"
#include "SimPartitionScheme.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <sstream>

namespace iokitsim {

KSIM_DEFINE_CLASS(SimVolume, IOService)

namespace {
// Pairs each started volume with what a user sees of it; the vector keeps mount order, and each
// pointer carries the reference taken in start.
struct MountTable
{
    std::mutex mutex;
    std::vector<std::pair<SimVolume *, MountedVolume>> volumes;
};

MountTable &mountTable()
{
    // Allocated once and never freed, so the table stays usable while other statics are being
    // destroyed.
    static MountTable *table = new MountTable;
    return *table;
}

const char *const kFileSystems[] = {"FAT32", "ExFAT", "HFS", "ISO9660", "UDF"};

// Empty when the property is missing or not an OSString; the object from copyProperty is released
// either way.
std::string stringProperty(IORegistryEntry *entry, const char *key)
{
    OSObject *value = entry->copyProperty(key);
    const OSString *string = ioCast<OSString>(value);
    std::string result = string ? string->getCStringNoCopy() : "";
    if (value)
        value->release();
    return result;
}
} // namespace

bool SimVolume::isFileSystem(const char *content)
{
    if (!content)
        return false;
    for (const char *name : kFileSystems) {
        if (std::strcmp(name, content) == 0)
            return true;
    }
    return false;
}

IOService *SimVolume::probe(IOService *provider, SInt32 *score)
{
    IOMedia *medium = ioCast<IOMedia>(provider);
    // Returning null keeps the volume off media with no recognised file system; content is tried
    // first, then the content hint.
    if (!medium || !(isFileSystem(medium->getContent()) || isFileSystem(medium->getContentHint())))
        return nullptr;
    return IOService::probe(provider, score);
}

bool SimVolume::start(IOService *provider)
{
    IOMedia *medium = ioCast<IOMedia>(provider);
    if (!medium || !IOService::start(provider))
        return false;
    const bool writable = medium->isWritable();
    if (!medium->open(this, 0, writable ? kIOStorageAccessReaderWriter : kIOStorageAccessReader))
        return false;
    MountedVolume volume;
    volume.content =
        isFileSystem(medium->getContent()) ? medium->getContent() : medium->getContentHint();
    volume.label = "Untitled";
    char block[512] = {};
    // At most 511 bytes are read, so the zeroed last byte ends the C string given to
    // istringstream; a smaller medium gives a shorter read.
    const UInt64 length = std::min<UInt64>(sizeof block - 1, medium->getSize());
    if (medium->readSync(this, 0, block, length) == kIOReturnSuccess) {
        std::istringstream header(block);
        std::string magic, content, label;
        // Three whitespace-separated words are read, and the third becomes the label only when the
        // first equals kFileSystemMagic; otherwise "Untitled" stays.
        if (header >> magic >> content >> label && magic == kFileSystemMagic)
            volume.label = label;
    }
    volume.bsdName = stringProperty(medium, "BSD Name");
    volume.mediumName = medium->getName();
    // Walks up from the medium through its providers and keeps the first non-empty SimDeviceTag,
    // so a tag on the whole device also covers its partitions.
    for (IOService *s = medium; s; s = s->getProvider()) {
        const std::string tag = stringProperty(s, "SimDeviceTag");
        if (!tag.empty()) {
            volume.deviceTag = tag;
            break;
        }
    }
    volume.writable = writable;
    MountTable &table = mountTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    // The table's own reference, dropped in stop or resetStandInState.
    retain();
    table.volumes.emplace_back(this, volume);
    return true;
}

void SimVolume::stop(IOService *provider)
{
    {
        MountTable &table = mountTable();
        std::lock_guard<std::mutex> lock(table.mutex);
        auto found = std::find_if(table.volumes.begin(), table.volumes.end(),
                                  [this](const auto &entry) { return entry.first == this; });
        // A volume already removed by resetStandInState is not released a second time.
        if (found != table.volumes.end()) {
            table.volumes.erase(found);
            release();
        }
    }
    if (IOMedia *medium = ioCast<IOMedia>(provider))
        medium->close(this);
    IOService::stop(provider);
}

IOMedia *SimVolume::getMedium() const
{
    return ioCast<IOMedia>(getProvider());
}

IOReturn SimVolume::writeBytes(uint64_t offset, const void *bytes, uint64_t length)
{
    IOMedia *medium = getMedium();
    return medium ? medium->writeSync(this, offset, bytes, length) : kIOReturnNotAttached;
}

IOReturn SimVolume::readBytes(uint64_t offset, void *bytes, uint64_t length)
{
    IOMedia *medium = getMedium();
    return medium ? medium->readSync(this, offset, bytes, length) : kIOReturnNotAttached;
}

std::vector<MountedVolume> SimVolume::mounted()
{
    MountTable &table = mountTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    std::vector<MountedVolume> volumes;
    for (const auto &entry : table.volumes)
        volumes.push_back(entry.second);
    return volumes;
}

SimVolume *SimVolume::copyVolume(const std::string &label)
{
    MountTable &table = mountTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    for (const auto &entry : table.volumes) {
        if (entry.second.label == label) {
            // Retained while the lock is held, so the volume cannot lose its last reference before
            // the caller has it; the first match in mount order wins.
            entry.first->retain();
            return entry.first;
        }
    }
    return nullptr;
}

namespace detail {

namespace {
// Builds a personality for ioClass on IOMedia providers with the given probe score and hands it to
// the catalogue; the local references are dropped afterwards.
void addStandIn(const char *ioClass, SInt32 score)
{
    OSDictionary *personality = OSDictionary::withCapacity(4);
    OSString *className = OSString::withCString(ioClass);
    OSString *providerClass = OSString::withCString("IOMedia");
    OSNumber *probeScore = OSNumber::withNumber(static_cast<unsigned long long>(score), 32);
    personality->setObject("IOClass", className);
    personality->setObject("IOProviderClass", providerClass);
    personality->setObject("IOProbeScore", probeScore);
    DriverCatalogue::addPersonality(personality);
    probeScore->release();
    providerClass->release();
    className->release();
    personality->release();
}
} // namespace

void registerStandInDrivers()
{
    // At 2000 against 1000, the partition scheme outranks the volume on a medium that both match.
    addStandIn(SimPartitionScheme::gMetaClass.getClassName(), 2000);
    addStandIn(SimVolume::gMetaClass.getClassName(), 1000);
}

void resetStandInState()
{
    MountTable &table = mountTable();
    std::vector<SimVolume *> left;
    {
        // Pointers are moved out under the lock and released only after it is dropped, so no
        // release runs with the table mutex held.
        std::lock_guard<std::mutex> lock(table.mutex);
        for (const auto &entry : table.volumes)
            left.push_back(entry.first);
        table.volumes.clear();
    }
    for (SimVolume *volume : left)
        volume->release();
}

} // namespace detail
} // namespace iokitsim
