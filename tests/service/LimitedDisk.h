#pragma once

#include <cstdint>

// A disk with little room left, as SQLite sees it: a shim over SQLite's default file system
// that refuses (SQLITE_FULL) a write taking the files it serves past the room left, gives
// room back when a file shrinks or goes, and keeps the largest size any write-ahead log
// reached. It is SQLite's default file system while it lives, so open the databases after
// it; one at a time.
class LimitedDisk
{
public:
    LimitedDisk();
    ~LimitedDisk();
    LimitedDisk(const LimitedDisk &) = delete;
    LimitedDisk &operator=(const LimitedDisk &) = delete;

    // The room left from now on; negative: as much as the real disk has.
    void setRoom(int64_t bytes);
    int64_t largestWal() const;
    void forgetLargestWal();
};
