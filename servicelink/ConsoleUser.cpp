#include "ConsoleUser.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

bool getConsoleUser(std::string *name, int *uid, int *gid)
{
    // A failed stat leaves the record zeroed: root's ids, as when nobody is logged in.
    struct stat st = {};
    stat("/dev/console", &st);
    const uid_t owner = st.st_uid;

    if (uid)
        *uid = static_cast<int>(owner);
    if (gid)
        *gid = static_cast<int>(st.st_gid);

    if (!name)
        return owner != 0;

    name->clear();
    if (owner != 0) {
        // getpwuid_r: requests are also made from the deployment's worker thread.
        long size = sysconf(_SC_GETPW_R_SIZE_MAX);
        std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
        struct passwd entry = {};
        struct passwd *found = nullptr;
        if (getpwuid_r(owner, &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
            found->pw_name)
            *name = found->pw_name;
    }
    return !name->empty();
}
