#pragma once

#include "DeviceTracker.h"

#include <string>
#include <vector>

// The device events the database had not taken when the service stopped, kept in a small
// file beside the database until the next start records them: written whole to a new file,
// synced, then put in place, so that a crash leaves the old file or the new one, never a
// part. For its owner only.
class EventJournal
{
public:
    explicit EventJournal(std::string path) : m_path(std::move(path)) {}

    const std::string &path() const { return m_path; }

    // What the file keeps, in order; none when there is no file. False with the reason when
    // it cannot be read, or does not read as ours.
    bool load(std::vector<DeviceTracker::Kept> *kept, std::string *error) const;
    // Keeps these, in place of what the file kept; with none, the file goes. False with the
    // reason when they could not be kept.
    bool save(const std::vector<DeviceTracker::Kept> &kept, std::string *error) const;

private:
    std::string m_path;
};
