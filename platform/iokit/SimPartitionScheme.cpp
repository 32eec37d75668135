/*
 * Publishes the partitions of a simulated partition-mapped medium and forwards their I/O to it.
 * probe accepts only media whose content hint is the partition map content. start opens the medium
 * for reading, parses the text map in its first block, then attaches and registers one IOMedia per
 * valid entry. Reads, writes and cache flushes from partitions are relayed to the provider medium
 * with the scheme as client. handleOpen and handleClose keep a per-client access list in State and
 * re-open the medium, so its access widens to reader-writer while any partition writes and narrows
 * back afterwards.
 */
#include "SimPartitionScheme.h"

#include "IOMedia.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace iokitsim {

KSIM_DEFINE_CLASS(SimPartitionScheme, IOStorage)

const char kPartitionMapContent[] = "Partition_Map";
const char kPartitionMapMagic[] = "ORVSIM-PARTITIONS";
const char kFileSystemMagic[] = "ORVSIM-FS";

// Created by start and deleted only in free; the open handlers treat a missing State as having no
// openers.
struct SimPartitionScheme::State
{
    // Holds the reference from new for each attached partition until free releases it.
    std::vector<IOMedia *> partitions;
    // Guarded by the arbitration lock.
    std::vector<std::pair<IOService *, IOStorageAccess>> openers;

    // Removes every entry for the client; handleOpen keeps at most one per client by updating an
    // existing entry in place.
    void forget(IOService *client)
    {
        openers.erase(std::remove_if(openers.begin(), openers.end(),
                                     [client](const auto &entry) { return entry.first == client; }),
                      openers.end());
    }

    // The scheme itself keeps reading access; writing is added while a partition writes.
    IOStorageAccess providerAccess() const
    {
        // Example: opener A as reader and B as reader-writer gives reader-writer; once B is
        // forgotten, reader.
        const bool anyWriter = std::any_of(openers.begin(), openers.end(), [](const auto &entry) {
            return entry.second == kIOStorageAccessReaderWriter;
        });
        return anyWriter ? kIOStorageAccessReaderWriter : kIOStorageAccessReader;
    }
};

namespace {
IOMedia *mediumOf(IOService *service)
{
    return ioCast<IOMedia>(service);
}
} // namespace

IOService *SimPartitionScheme::probe(IOService *provider, SInt32 *score)
{
    IOMedia *medium = mediumOf(provider);
    // Any other content hint returns null, so the scheme does not claim media without the map.
    if (!medium || std::strcmp(medium->getContentHint(), kPartitionMapContent) != 0)
        return nullptr;
    return IOStorage::probe(provider, score);
}

bool SimPartitionScheme::start(IOService *provider)
{
    IOMedia *medium = mediumOf(provider);
    if (!medium || !IOStorage::start(provider))
        return false;
    // Created only when absent, so a second start on the same object reuses the State.
    if (!m_state)
        m_state = new State;
    if (!medium->open(this, 0, kIOStorageAccessReader))
        return false;
    // A preferred block size of zero falls back to 512, and the map is read as one block of that
    // size from offset 0.
    const UInt64 blockSize =
        medium->getPreferredBlockSize() ? medium->getPreferredBlockSize() : 512;
    std::string block(static_cast<size_t>(blockSize), '\0');
    if (medium->readSync(this, 0, &block[0], blockSize) != kIOReturnSuccess) {
        medium->close(this);
        return false;
    }
    // Cuts the block at its first NUL so the zero padding after the map text is not parsed; a
    // 512-byte block holding 60 bytes of text becomes 60 characters.
    block.resize(std::strlen(block.c_str()));
    std::istringstream map(block);
    std::string magic;
    std::getline(map, magic);
    // Each failure after the reader open closes the medium again to balance it.
    if (magic != kPartitionMapMagic) {
        medium->close(this);
        return false;
    }
    medium->setProperty("Content", kPartitionMapContent);
    unsigned long long offset, size;
    std::string content;
    unsigned int index = 0;
    // Parsing stops at the first line not of the form number number word. index counts skipped
    // entries too, so the name suffix and Partition ID keep each entry's position in the map.
    while (map >> offset >> size >> content) {
        ++index;
        // Written to avoid offset plus size wrapping. Example for a 4194304-byte medium: offset
        // 4000000 with size 300000 is skipped because 300000 exceeds 194304, while offset 4194304
        // with size 0 is accepted.
        if (offset > medium->getSize() || size > medium->getSize() - offset)
            continue;
        IOMedia *partition = new IOMedia;
        if (!partition)
            continue;
        // The partition takes its offset and size from the map and inherits the medium's block
        // size and writable flag; the map's content string becomes its content hint.
        if (!partition->init(offset, size, blockSize, 0, false, medium->isWritable(),
                             content.c_str())) {
            partition->release();
            continue;
        }
        char name[64];
        // The second map entry on a medium named "disk" becomes "disk 2".
        std::snprintf(name, sizeof name, "%s %u", medium->getName(), index);
        partition->setName(name);
        partition->setProperty("Content", content.c_str());
        partition->setProperty("Partition ID", static_cast<unsigned long long>(index), 32);
        // If attach fails, release drops the only reference, so the partition is not kept.
        if (!partition->attach(this)) {
            partition->release();
            continue;
        }
        m_state->partitions.push_back(partition);
        // It is stored before it is registered, so free releases it even if it is later
        // terminated.
        partition->registerService();
    }
    return true;
}

void SimPartitionScheme::stop(IOService *provider)
{
    // Balances the reader open made in start.
    if (IOMedia *medium = mediumOf(provider))
        medium->close(this);
    IOStorage::stop(provider);
}

void SimPartitionScheme::read(IOService *, UInt64 byteStart, IOMemoryDescriptor *buffer,
                              IOStorageAttributes *attributes, IOStorageCompletion *completion)
{
    // Without a provider medium, the completion reports not attached with zero bytes moved.
    IOMedia *medium = mediumOf(getProvider());
    if (!medium) {
        complete(completion, kIOReturnNotAttached, 0);
        return;
    }
    medium->read(this, byteStart, buffer, attributes, completion);
}

void SimPartitionScheme::write(IOService *, UInt64 byteStart, IOMemoryDescriptor *buffer,
                               IOStorageAttributes *attributes, IOStorageCompletion *completion)
{
    IOMedia *medium = mediumOf(getProvider());
    if (!medium) {
        complete(completion, kIOReturnNotAttached, 0);
        return;
    }
    medium->write(this, byteStart, buffer, attributes, completion);
}

IOReturn SimPartitionScheme::synchronizeCache(IOService *)
{
    IOMedia *medium = mediumOf(getProvider());
    return medium ? medium->synchronizeCache(this) : kIOReturnNotAttached;
}

bool SimPartitionScheme::handleOpen(IOService *client, IOOptionBits options, void *access)
{
    if (!m_state)
        return false;
    // Any access value other than reader-writer counts as reader.
    const IOStorageAccess wanted =
        reinterpret_cast<uintptr_t>(access) == kIOStorageAccessReaderWriter
            ? kIOStorageAccessReaderWriter
            : kIOStorageAccessReader;
    auto &openers = m_state->openers;
    auto mine = std::find_if(openers.begin(), openers.end(),
                             [client](const auto &entry) { return entry.first == client; });
    // A client that opens again has its access replaced, not a second entry added.
    if (mine != openers.end())
        mine->second = wanted;
    else
        openers.emplace_back(client, wanted);
    IOMedia *medium = mediumOf(getProvider());
    // Re-opens the medium with the combined access of all openers. On failure the client's entry
    // is removed entirely, including any access it held before this call.
    if (!medium || !medium->open(this, options, m_state->providerAccess())) {
        m_state->forget(client);
        return false;
    }
    return true;
}

void SimPartitionScheme::handleClose(IOService *client, IOOptionBits options)
{
    if (!m_state)
        return;
    m_state->forget(client);
    // Re-opens instead of closing: the scheme keeps the reader access from start, and this call
    // only drops writing once no writer remains.
    if (IOMedia *medium = mediumOf(getProvider()))
        medium->open(this, options, m_state->providerAccess());
}

bool SimPartitionScheme::handleIsOpen(const IOService *client) const
{
    if (!m_state)
        return false;
    const auto &openers = m_state->openers;
    // A null client asks whether any client has the scheme open.
    if (!client)
        return !openers.empty();
    return std::any_of(openers.begin(), openers.end(),
                       [client](const auto &entry) { return entry.first == client; });
}

void SimPartitionScheme::free()
{
    if (m_state) {
        // Drops the references kept by start before the State is deleted.
        for (IOMedia *partition : m_state->partitions)
            partition->release();
        delete m_state;
        m_state = nullptr;
    }
    IOStorage::free();
}

} // namespace iokitsim
