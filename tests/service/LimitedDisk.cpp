/*
 * Wraps SQLite's default VFS under the name "limited-disk" and registers it as the default, so
 * file growth can be counted against a shared byte budget. Each opened file is a File header with
 * the real VFS's file placed right after it in the same buffer. Every I/O method forwards to that
 * inner file. Writes and growing truncations take room first and return SQLITE_FULL when it runs
 * out, while shrinking truncations and deletes give room back. Writes to WAL files also record the
 * largest end offset written. Creating a LimitedDisk installs the shim, and destroying it makes
 * the real VFS the default again.
 */
#include "LimitedDisk.h"

#include <sqlite3.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

namespace {

// A value of -1 means no limit; otherwise it is the number of bytes files may still grow by.
std::atomic<int64_t> room{-1};
// The largest end offset written to any WAL file since the last reset.
std::atomic<int64_t> walPeak{0};
// Makes the check and the subtraction in take one step across threads.
std::mutex roomMutex;
sqlite3_vfs *real = nullptr;
sqlite3_vfs shim;
sqlite3_io_methods methods;

// base must come first, so SQLite's sqlite3_file pointer can be cast to File.
struct File
{
    sqlite3_file base;
    bool wal;
    // Points just past the File header, where the inner file lives. szOsFile reserves room for it.
    sqlite3_file *inner() { return reinterpret_cast<sqlite3_file *>(this + 1); }
};

File *asFile(sqlite3_file *file)
{
    return reinterpret_cast<File *>(file);
}

// Takes what growing a file by grow bytes needs; false when there is not that much room.
bool take(int64_t grow)
{
    // Writes within the current size, and shrinking truncations, need no room.
    if (grow <= 0)
        return true;
    std::lock_guard<std::mutex> lock(roomMutex);
    // With room 100, a grow of 150 is refused and room stays 100, while a grow of 60 leaves room
    // 40.
    if (room >= 0 && grow > room)
        return false;
    if (room >= 0)
        room -= grow;
    return true;
}

void giveBack(int64_t bytes)
{
    std::lock_guard<std::mutex> lock(roomMutex);
    // Unlimited room is never adjusted, and zero or negative amounts give nothing back.
    if (room >= 0 && bytes > 0)
        room += bytes;
}

int fileSize(sqlite3_file *file, sqlite3_int64 *size)
{
    return file->pMethods->xFileSize(file, size);
}

int xClose(sqlite3_file *file)
{
    return asFile(file)->inner()->pMethods->xClose(asFile(file)->inner());
}

int xRead(sqlite3_file *file, void *data, int amount, sqlite3_int64 offset)
{
    return asFile(file)->inner()->pMethods->xRead(asFile(file)->inner(), data, amount, offset);
}

int xWrite(sqlite3_file *file, const void *data, int amount, sqlite3_int64 offset)
{
    File *f = asFile(file);
    sqlite3_int64 size = 0;
    if (fileSize(f->inner(), &size) != SQLITE_OK)
        size = 0;
    // Growth is end minus the current size. For example, 1024 bytes written at offset 4096 into a
    // 4096-byte file take 1024, while an overwrite at offset 0 takes nothing. If the size cannot
    // be read, the whole end counts as growth.
    const int64_t end = offset + amount;
    if (!take(end - size))
        return SQLITE_FULL;
    const int rc = f->inner()->pMethods->xWrite(f->inner(), data, amount, offset);
    if (f->wal) {
        int64_t seen = walPeak;
        // Compare-exchange raises walPeak to end unless a larger value is already there; on
        // failure, seen is reloaded and the loop retries.
        while (end > seen && !walPeak.compare_exchange_weak(seen, end)) {
        }
    }
    return rc;
}

int xTruncate(sqlite3_file *file, sqlite3_int64 size)
{
    File *f = asFile(file);
    sqlite3_int64 before = 0;
    // If the old size is unknown, the truncation counts as no change.
    if (fileSize(f->inner(), &before) != SQLITE_OK)
        before = size;
    if (!take(size - before))
        return SQLITE_FULL;
    const int rc = f->inner()->pMethods->xTruncate(f->inner(), size);
    // Shrinking from 8192 bytes to 4096 gives 4096 back. A growing truncation already took its
    // room, and giveBack ignores the negative difference.
    if (rc == SQLITE_OK)
        giveBack(before - size);
    return rc;
}

int xSync(sqlite3_file *file, int flags)
{
    return asFile(file)->inner()->pMethods->xSync(asFile(file)->inner(), flags);
}

int xFileSize(sqlite3_file *file, sqlite3_int64 *size)
{
    return fileSize(asFile(file)->inner(), size);
}

int xLock(sqlite3_file *file, int level)
{
    return asFile(file)->inner()->pMethods->xLock(asFile(file)->inner(), level);
}

int xUnlock(sqlite3_file *file, int level)
{
    return asFile(file)->inner()->pMethods->xUnlock(asFile(file)->inner(), level);
}

int xCheckReservedLock(sqlite3_file *file, int *out)
{
    return asFile(file)->inner()->pMethods->xCheckReservedLock(asFile(file)->inner(), out);
}

int xFileControl(sqlite3_file *file, int op, void *arg)
{
    // A size hint would grow the file outside the writes counted here.
    if (op == SQLITE_FCNTL_SIZE_HINT || op == SQLITE_FCNTL_CHUNK_SIZE)
        return SQLITE_NOTFOUND;
    return asFile(file)->inner()->pMethods->xFileControl(asFile(file)->inner(), op, arg);
}

int xSectorSize(sqlite3_file *file)
{
    return asFile(file)->inner()->pMethods->xSectorSize(asFile(file)->inner());
}

int xDeviceCharacteristics(sqlite3_file *file)
{
    return asFile(file)->inner()->pMethods->xDeviceCharacteristics(asFile(file)->inner());
}

int xShmMap(sqlite3_file *file, int page, int size, int extend, void volatile **out)
{
    return asFile(file)->inner()->pMethods->xShmMap(asFile(file)->inner(), page, size, extend, out);
}

int xShmLock(sqlite3_file *file, int offset, int n, int flags)
{
    return asFile(file)->inner()->pMethods->xShmLock(asFile(file)->inner(), offset, n, flags);
}

void xShmBarrier(sqlite3_file *file)
{
    asFile(file)->inner()->pMethods->xShmBarrier(asFile(file)->inner());
}

int xShmUnmap(sqlite3_file *file, int deleteFlag)
{
    return asFile(file)->inner()->pMethods->xShmUnmap(asFile(file)->inner(), deleteFlag);
}

int xFetch(sqlite3_file *file, sqlite3_int64 offset, int amount, void **out)
{
    return asFile(file)->inner()->pMethods->xFetch(asFile(file)->inner(), offset, amount, out);
}

int xUnfetch(sqlite3_file *file, sqlite3_int64 offset, void *page)
{
    return asFile(file)->inner()->pMethods->xUnfetch(asFile(file)->inner(), offset, page);
}

int xOpen(sqlite3_vfs *, const char *name, sqlite3_file *file, int flags, int *outFlags)
{
    File *f = asFile(file);
    // pMethods stays null unless the inner open set its methods, so a failed open is not routed
    // through the shim's methods.
    f->base.pMethods = nullptr;
    f->wal = (flags & SQLITE_OPEN_WAL) != 0;
    const int rc = real->xOpen(real, name, f->inner(), flags, outFlags);
    if (f->inner()->pMethods)
        f->base.pMethods = &methods;
    return rc;
}

int xDelete(sqlite3_vfs *, const char *name, int syncDir)
{
    struct stat st = {};
    // The size is read before deleting, since afterwards it is gone. An unknown size gives nothing
    // back.
    const bool known = ::stat(name, &st) == 0;
    const int rc = real->xDelete(real, name, syncDir);
    if (rc == SQLITE_OK && known)
        giveBack(st.st_size);
    return rc;
}

int xAccess(sqlite3_vfs *, const char *name, int flags, int *out)
{
    return real->xAccess(real, name, flags, out);
}

int xFullPathname(sqlite3_vfs *, const char *name, int size, char *out)
{
    return real->xFullPathname(real, name, size, out);
}

} // namespace

LimitedDisk::LimitedDisk()
{
    // Wraps whatever VFS is the default at construction time.
    real = sqlite3_vfs_find(nullptr);
    shim = *real;
    shim.zName = "limited-disk";
    // Each file buffer must hold the File header followed by the real VFS's file.
    shim.szOsFile = static_cast<int>(sizeof(File)) + real->szOsFile;
    shim.xOpen = xOpen;
    shim.xDelete = xDelete;
    shim.xAccess = xAccess;
    shim.xFullPathname = xFullPathname;
    shim.pNext = nullptr;
    // Zeroed first, then filled; version 3 is set, and the shared-memory and fetch entries are
    // filled too.
    methods = {};
    methods.iVersion = 3;
    methods.xClose = xClose;
    methods.xRead = xRead;
    methods.xWrite = xWrite;
    methods.xTruncate = xTruncate;
    methods.xSync = xSync;
    methods.xFileSize = xFileSize;
    methods.xLock = xLock;
    methods.xUnlock = xUnlock;
    methods.xCheckReservedLock = xCheckReservedLock;
    methods.xFileControl = xFileControl;
    methods.xSectorSize = xSectorSize;
    methods.xDeviceCharacteristics = xDeviceCharacteristics;
    methods.xShmMap = xShmMap;
    methods.xShmLock = xShmLock;
    methods.xShmBarrier = xShmBarrier;
    methods.xShmUnmap = xShmUnmap;
    methods.xFetch = xFetch;
    methods.xUnfetch = xUnfetch;
    // Each instance starts with no limit and no WAL peak.
    room = -1;
    walPeak = 0;
    // Registering with makeDflt set to 1 makes databases opened without a VFS name use the shim.
    sqlite3_vfs_register(&shim, 1);
}

LimitedDisk::~LimitedDisk()
{
    sqlite3_vfs_unregister(&shim);
    // Re-registering the real VFS with makeDflt set to 1 makes it the default again.
    sqlite3_vfs_register(real, 1);
}

void LimitedDisk::setRoom(int64_t bytes)
{
    std::lock_guard<std::mutex> lock(roomMutex);
    // Any negative value lifts the limit, because take and giveBack only act while room is at
    // least zero.
    room = bytes;
}

int64_t LimitedDisk::largestWal() const
{
    // The result is an end offset written, not the WAL file's current size.
    return walPeak;
}

void LimitedDisk::forgetLargestWal()
{
    walPeak = 0;
}
