#pragma once

#include <string>

// Helpers of the service's tests: private folders and socket paths, a raw client, and a
// dump of everything the database holds (to prove a request changed nothing).
namespace ServiceTestUtil {

// A fresh folder under /tmp, removed with everything in it when the object goes.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &path() const { return m_path; }
    std::string file(const std::string &name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// A socket path of its own directly in /tmp, short enough for sun_path and reachable by
// another user (for the peer-check tests).
std::string uniqueSocketPath(const std::string &tag);

// Connect, write the request, shut down the sending side, read until the peer closes.
// False when the connection failed or the peer did not close within timeoutMs.
bool exchange(const std::string &path, const std::string &request, std::string *reply,
              int timeoutMs = 5000);

// A client that connects and writes part of a request (or nothing) without ending it; -1
// when it cannot connect. The caller closes it.
int connectWithoutEnding(const std::string &path, const std::string &part = std::string());

// The same without waiting for room in the listen queue: -1 when the queue is full.
int connectWithoutWaiting(const std::string &path, const std::string &part = std::string());

// Whether the peer still holds the connection: neither closed nor answered it.
bool stillHeld(int fd);

// Whether text holds part.
inline bool contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

// Every row of every table, in a stable order.
std::string dumpDatabase(const std::string &dbPath);

} // namespace ServiceTestUtil
