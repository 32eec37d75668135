/*
 * Gives storage objects their base behaviour. open carries the access level through
 * IOService::open's argument pointer, and the base read and write refuse every request through the
 * caller's completion. readSync and writeSync wrap the asynchronous read and write in a completion
 * on the stack that records the status and byte count. They rely on that completion having run
 * before read or write returns, which the simulated hardware does on the calling thread.
 */
#include "IOStorage.h"

#include "IOMemoryDescriptor.h"

KSIM_DEFINE_CLASS(IOStorage, IOService)

bool IOStorage::open(IOService *client, IOOptionBits options, IOStorageAccess access)
{
    // The access level travels as the void* argument of IOService::open, cast through uintptr_t;
    // for example, kIOStorageAccessReaderWriter arrives as the pointer value 3.
    return IOService::open(client, options,
                           reinterpret_cast<void *>(static_cast<uintptr_t>(access)));
}

void IOStorage::read(IOService *, UInt64, IOMemoryDescriptor *, IOStorageAttributes *,
                     IOStorageCompletion *completion)
{
    // The base class moves no data, so the request completes at once with kIOReturnUnsupported and
    // 0 bytes.
    complete(completion, kIOReturnUnsupported, 0);
}

void IOStorage::write(IOService *, UInt64, IOMemoryDescriptor *, IOStorageAttributes *,
                      IOStorageCompletion *completion)
{
    complete(completion, kIOReturnUnsupported, 0);
}

IOReturn IOStorage::synchronizeCache(IOService *)
{
    return kIOReturnUnsupported;
}

void IOStorage::complete(IOStorageCompletion *completion, IOReturn status, UInt64 actualByteCount)
{
    // With a null completion or a null action, the result is dropped without notice.
    if (completion && completion->action)
        completion->action(completion->target, completion->parameter, status, actualByteCount);
}

namespace {
// syncCompletion fills this in; done stays false when no completion ran, and runSync turns that
// into kIOReturnIOError.
struct SyncResult
{
    IOReturn status = kIOReturnError;
    UInt64 count = 0;
    bool done = false;
};

void syncCompletion(void *target, void *, IOReturn status, UInt64 actualByteCount)
{
    SyncResult *result = static_cast<SyncResult *>(target);
    result->status = status;
    result->count = actualByteCount;
    result->done = true;
}

IOReturn runSync(IOStorage *storage, bool writing, IOService *client, UInt64 byteStart, void *bytes,
                 UInt64 length, UInt64 *actualByteCount)
{
    // A write sends the bytes out to the storage (kIODirectionOut); a read fills them
    // (kIODirectionIn).
    IOMemoryDescriptor *buffer =
        IOMemoryDescriptor::withAddress(bytes, length, writing ? kIODirectionOut : kIODirectionIn);
    if (!buffer)
        return kIOReturnNoMemory;
    SyncResult result;
    // The target is the stack result and the parameter is unused; this stack storage is only valid
    // because the completion runs before read or write returns.
    IOStorageCompletion completion = {&result, syncCompletion, nullptr};
    IOStorageAttributes attributes = {0, 0, 0};
    if (writing)
        storage->write(client, byteStart, buffer, &attributes, &completion);
    else
        storage->read(client, byteStart, buffer, &attributes, &completion);
    buffer->release();
    // The count is reported even on failure; it stays 0 when no completion ran.
    if (actualByteCount)
        *actualByteCount = result.count;
    return result.done ? result.status : kIOReturnIOError;
}
} // namespace

IOReturn IOStorage::readSync(IOService *client, UInt64 byteStart, void *bytes, UInt64 length,
                             UInt64 *actualByteCount)
{
    return runSync(this, false, client, byteStart, bytes, length, actualByteCount);
}

IOReturn IOStorage::writeSync(IOService *client, UInt64 byteStart, const void *bytes, UInt64 length,
                              UInt64 *actualByteCount)
{
    // The const_cast lets one helper serve both directions; on this path the descriptor is made
    // with kIODirectionOut.
    return runSync(this, true, client, byteStart, const_cast<void *>(bytes), length,
                   actualByteCount);
}
