/*
 * Keeps the tracker's unwritten records on disk between runs. save writes them as text under a
 * fixed header line, one record per line: entry type, right, capacity, moment, event kind, a flag
 * and the device's data string in lowercase hex. load reads them back in the same order. save
 * replaces the file whole by writing a sibling ".new" file, syncing it, renaming it over the old
 * one and syncing the folder; an empty list removes the file instead. load counts a missing file
 * as nothing kept and refuses the whole file over one malformed line.
 */
#include "EventJournal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>

namespace {

const char Header[] = "orv-service kept device events 1";

// Two lowercase digits per byte, high nibble first, so a data string holding spaces or newlines
// stays one field of one line: a byte 0x3a becomes "3a".
std::string hexOf(const std::string &bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const unsigned char c : bytes) {
        text += digits[c >> 4];
        text += digits[c & 0xf];
    }
    return text;
}

// The inverse of hexOf, taking only lowercase digits as hexOf writes them; an odd length or any
// other character, such as "3A", fails.
bool bytesOf(const std::string &hex, std::string *bytes)
{
    if (hex.size() % 2 != 0)
        return false;
    const auto nibble = [](char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    bytes->clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int high = nibble(hex[i]);
        const int low = nibble(hex[i + 1]);
        if (high < 0 || low < 0)
            return false;
        *bytes += static_cast<char>(high << 4 | low);
    }
    return true;
}

// "a/b" gives "a", "/b" gives "/", and a bare "b" gives ".".
std::string folderOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A rename or a removal lasts once the folder's entry is on the disk.
void syncFolder(const std::string &path)
{
    const int dir = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

std::string systemError(const std::string &what)
{
    return what + ": " + std::strerror(errno);
}

} // namespace

bool EventJournal::load(std::vector<DeviceTracker::Kept> *kept, std::string *error) const
{
    kept->clear();
    const int fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        // No file means nothing was kept at the last stop: success with kept left empty.
        if (errno == ENOENT)
            return true;
        *error = systemError("cannot open " + m_path);
        return false;
    }
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *error = systemError("cannot read " + m_path);
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);

    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line) || line != Header) {
        *error = m_path + " is not a file of kept device events";
        return false;
    }
    std::vector<DeviceTracker::Kept> read;
    for (int number = 2; std::getline(lines, line); ++number) {
        std::istringstream fields(line);
        DeviceTracker::Kept entry;
        long long seen = 0;
        int kind = 0;
        int cut = 0;
        std::string hex;
        std::string data;
        std::string rest;
        // A line also fails when anything follows the hex field, or when its kind is neither an
        // attach nor a detach.
        if (!(fields >> entry.logType >> entry.logRight >> entry.capacity >> seen >> kind >> cut >>
              hex) ||
            (fields >> rest) || (kind != DeviceEvent::Attached && kind != DeviceEvent::Detached) ||
            !bytesOf(hex, &data)) {
            *error = m_path + ": line " + std::to_string(number) + " is not a kept device event";
            return false;
        }
        const auto event =
            DeviceEvent::fromDataString(data, static_cast<DeviceEvent::Kind>(kind), cut != 0);
        if (!event) {
            *error = m_path + ": line " + std::to_string(number) + " names no device";
            return false;
        }
        entry.event = *event;
        entry.seen = static_cast<std::time_t>(seen);
        read.push_back(std::move(entry));
    }
    *kept = std::move(read);
    return true;
}

bool EventJournal::save(const std::vector<DeviceTracker::Kept> &kept, std::string *error) const
{
    if (kept.empty()) {
        // A file already absent counts as removed.
        if (::unlink(m_path.c_str()) != 0 && errno != ENOENT) {
            *error = systemError("cannot remove " + m_path);
            return false;
        }
        syncFolder(m_path);
        return true;
    }
    std::string text = std::string(Header) + "\n";
    for (const DeviceTracker::Kept &entry : kept)
        text += std::to_string(entry.logType) + " " + std::to_string(entry.logRight) + " " +
                std::to_string(entry.capacity) + " " +
                std::to_string(static_cast<long long>(entry.seen)) + " " +
                std::to_string(static_cast<int>(entry.event.kind)) + " " +
                (entry.event.right ? "0" : "1") + " " + hexOf(entry.event.dataString) + "\n";

    const std::string part = m_path + ".new";
    ::unlink(part.c_str());
    const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        *error = systemError("cannot create " + part);
        return false;
    }
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *error = systemError("cannot write " + part);
            ::close(fd);
            ::unlink(part.c_str());
            return false;
        }
        done += static_cast<size_t>(n);
    }
    // The contents reach the disk before the rename, so a crash cannot leave the path naming a
    // partial file.
    if (::fsync(fd) != 0) {
        *error = systemError("cannot write " + part);
        ::close(fd);
        ::unlink(part.c_str());
        return false;
    }
    ::close(fd);
    // rename replaces the old file in one step: load finds either the previous list or the new
    // one.
    if (::rename(part.c_str(), m_path.c_str()) != 0) {
        *error = systemError("cannot put " + part + " in place");
        ::unlink(part.c_str());
        return false;
    }
    syncFolder(m_path);
    return true;
}
