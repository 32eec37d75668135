#pragma once

// Stand-in for a file system: it matches media whose content (or content hint) is a known
// file system, opens the medium (for writing when it is writable, else for reading) and is
// then "mounted". The mount table is what a user would see. Not for kernel code.

#include "IOService.h"

#include <string>
#include <vector>

class IOMedia;

namespace iokitsim {

struct MountedVolume
{
    std::string label;      // from the file system block, "Untitled" when unreadable
    std::string content;    // file system type
    std::string bsdName;    // of the mounted medium
    std::string mediumName; // registry name of the mounted medium
    std::string deviceTag;  // the fixture device it lives on ("" when unknown)
    bool writable = false;
};

class SimVolume : public IOService
{
    KSIM_DECLARE_CLASS(SimVolume)

    static bool isFileSystem(const char *content);

    IOService *probe(IOService *provider, SInt32 *score) override;
    bool start(IOService *provider) override;
    void stop(IOService *provider) override;

    // I/O as the file system would do it, through the mounted medium.
    IOReturn writeBytes(uint64_t offset, const void *bytes, uint64_t length);
    IOReturn readBytes(uint64_t offset, void *bytes, uint64_t length);
    IOMedia *getMedium() const;

    // The volumes mounted now, in mount order.
    static std::vector<MountedVolume> mounted();
    // The mounted volume with this label, retained; null when none.
    static SimVolume *copyVolume(const std::string &label);
};

} // namespace iokitsim
