/*
 * A medium forwards reads, writes and cache flushes to its provider storage, checking bounds and
 * attachment first and shifting offsets by its base. Opens are tracked in Openers under the
 * arbitration lock, where each client holds reader or reader-writer access. Whenever the combined
 * level changes, the medium opens, reopens or closes its provider at that level, and it undoes the
 * client's change if the provider refuses. init must run before any open, since it creates
 * Openers.
 */
#include "IOMedia.h"

#include "IOMemoryDescriptor.h"
#include "OSString.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <utility>
#include <vector>

KSIM_DEFINE_CLASS(IOMedia, IOStorage)

// Guarded by the medium's arbitration lock (handleOpen and friends run under it).
struct IOMedia::Openers
{
    std::vector<std::pair<IOService *, IOStorageAccess>> clients;
    IOStorageAccess level = kIOStorageAccessNone;

    // Gives reader-writer as soon as any client writes, reader when only readers remain, and none
    // when the list is empty.
    IOStorageAccess combined() const
    {
        IOStorageAccess level = kIOStorageAccessNone;
        for (const auto &client : clients) {
            if (client.second == kIOStorageAccessReaderWriter)
                return kIOStorageAccessReaderWriter;
            level = kIOStorageAccessReader;
        }
        return level;
    }
};

bool IOMedia::init(UInt64 base, UInt64 size, UInt64 preferredBlockSize,
                   IOMediaAttributeMask attributes, bool isWhole, bool isWritable,
                   const char *contentHint, OSDictionary *properties)
{
    // A non-null m_openers marks an initialised medium, so a second init fails.
    if (m_openers || !IOStorage::init(properties))
        return false;
    m_openers = new Openers;
    m_base = base;
    m_size = size;
    m_preferredBlockSize = preferredBlockSize;
    m_attributes = attributes;
    m_isWhole = isWhole;
    m_isWritable = isWritable;
    setProperty("Size", static_cast<unsigned long long>(size), 64);
    setProperty("Preferred Block Size", static_cast<unsigned long long>(preferredBlockSize), 64);
    setProperty("Whole", isWhole);
    setProperty("Writable", isWritable);
    setProperty("Ejectable", static_cast<bool>(attributes & kIOMediaAttributeEjectableMask));
    setProperty("Removable", static_cast<bool>(attributes & kIOMediaAttributeRemovableMask));
    setProperty("Content Hint", contentHint ? contentHint : "");
    // A "Content" passed in properties is kept; only a missing one becomes the empty string.
    if (!getProperty("Content"))
        setProperty("Content", "");
    return true;
}

const char *IOMedia::getContent() const
{
    const OSString *content = ioCast<OSString>(getProperty("Content"));
    return content ? content->getCStringNoCopy() : "";
}

const char *IOMedia::getContentHint() const
{
    const OSString *hint = ioCast<OSString>(getProperty("Content Hint"));
    return hint ? hint->getCStringNoCopy() : "";
}

IOStorage *IOMedia::providerStorage() const
{
    return ioCast<IOStorage>(getProvider());
}

IOReturn IOMedia::checkRequest(IOStorage *provider, UInt64 byteStart,
                               IOMemoryDescriptor *buffer) const
{
    if (!buffer)
        return kIOReturnBadArgument;
    if (!provider || isInactive())
        return kIOReturnNotAttached;
    // Tested without adding, so a large byteStart cannot overflow. With size 4096, byteStart 4000
    // and length 200, the 200 bytes exceed the 96 left and the request fails.
    if (byteStart > m_size || buffer->getLength() > m_size - byteStart)
        return kIOReturnBadArgument;
    return kIOReturnSuccess;
}

void IOMedia::read(IOService *, UInt64 byteStart, IOMemoryDescriptor *buffer,
                   IOStorageAttributes *attributes, IOStorageCompletion *completion)
{
    IOStorage *provider = providerStorage();
    const IOReturn status = checkRequest(provider, byteStart, buffer);
    if (status != kIOReturnSuccess) {
        complete(completion, status, 0);
        return;
    }
    // For a medium with base 1048576, byte 0 of the medium is byte 1048576 of the provider.
    provider->read(this, m_base + byteStart, buffer, attributes, completion);
}

void IOMedia::write(IOService *, UInt64 byteStart, IOMemoryDescriptor *buffer,
                    IOStorageAttributes *attributes, IOStorageCompletion *completion)
{
    // Checked before the provider or the buffer, so a read-only medium answers even a malformed
    // write with kIOReturnNotWritable.
    if (!m_isWritable) {
        complete(completion, kIOReturnNotWritable, 0);
        return;
    }
    IOStorage *provider = providerStorage();
    const IOReturn status = checkRequest(provider, byteStart, buffer);
    if (status != kIOReturnSuccess) {
        complete(completion, status, 0);
        return;
    }
    provider->write(this, m_base + byteStart, buffer, attributes, completion);
}

IOReturn IOMedia::synchronizeCache(IOService *)
{
    IOStorage *provider = providerStorage();
    return provider ? provider->synchronizeCache(this) : kIOReturnNotAttached;
}

void IOMedia::registerService(IOOptionBits options)
{
    if (!getProperty("BSD Name")) {
        // One counter is shared by all media, so names go disk1, disk2 and on in order of
        // registration.
        static std::atomic<unsigned> nextDisk{1};
        char name[32];
        std::snprintf(name, sizeof name, "disk%u", nextDisk.fetch_add(1));
        setProperty("BSD Name", name);
    }
    IOStorage::registerService(options);
}

bool IOMedia::handleOpen(IOService *client, IOOptionBits options, void *access)
{
    // Any access value other than reader-writer counts as reading.
    const IOStorageAccess wanted =
        reinterpret_cast<uintptr_t>(access) == kIOStorageAccessReaderWriter
            ? kIOStorageAccessReaderWriter
            : kIOStorageAccessReader;
    if (wanted == kIOStorageAccessReaderWriter && !m_isWritable)
        return false;
    auto &clients = m_openers->clients;
    auto mine = std::find_if(clients.begin(), clients.end(),
                             [client](const auto &entry) { return entry.first == client; });
    if (wanted == kIOStorageAccessReaderWriter) {
        for (const auto &entry : clients) {
            if (entry.first != client && entry.second == kIOStorageAccessReaderWriter)
                return false; // one writer at a time
        }
    }
    // The client's earlier access is saved so that a refused provider open can restore it.
    const IOStorageAccess previous = mine != clients.end() ? mine->second : kIOStorageAccessNone;
    if (mine != clients.end())
        mine->second = wanted;
    else
        clients.emplace_back(client, wanted);
    const IOStorageAccess level = m_openers->combined();
    // Example: with client A reading, B asking to write raises the level to reader-writer, and the
    // provider is reopened for writing. If the provider refuses, B's entry is rolled back and the
    // open fails.
    if (level != m_openers->level) {
        IOStorage *provider = providerStorage();
        if (!provider || !provider->open(this, options, level)) {
            // Searched again because emplace_back may have moved the vector's elements and
            // invalidated the earlier iterator.
            mine = std::find_if(clients.begin(), clients.end(),
                                [client](const auto &entry) { return entry.first == client; });
            if (previous == kIOStorageAccessNone)
                clients.erase(mine);
            else
                mine->second = previous;
            return false;
        }
        m_openers->level = level;
    }
    return true;
}

void IOMedia::handleClose(IOService *client, IOOptionBits options)
{
    auto &clients = m_openers->clients;
    // Drops every entry of the client. A client that was not open leaves the level unchanged, so
    // nothing is passed on.
    clients.erase(std::remove_if(clients.begin(), clients.end(),
                                 [client](const auto &entry) { return entry.first == client; }),
                  clients.end());
    const IOStorageAccess level = m_openers->combined();
    if (level == m_openers->level)
        return;
    IOStorage *provider = providerStorage();
    if (provider) {
        if (level == kIOStorageAccessNone)
            provider->close(this, options);
        else
            provider->open(this, options, level); // down to reading
    }
    // Updated even without a provider, so the recorded level follows the clients.
    m_openers->level = level;
}

bool IOMedia::handleIsOpen(const IOService *client) const
{
    const auto &clients = m_openers->clients;
    // A null client asks whether anyone has the medium open.
    if (!client)
        return !clients.empty();
    return std::any_of(clients.begin(), clients.end(),
                       [client](const auto &entry) { return entry.first == client; });
}

void IOMedia::free()
{
    delete m_openers;
    m_openers = nullptr;
    IOStorage::free();
}
