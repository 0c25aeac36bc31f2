/*
 * Works out the application's folders on Linux. Each folder lookup takes a copy of the configured
 * root first and builds a path below it when it is non-empty; otherwise it falls back to the XDG
 * variables, the home folder or the program's own location. The root is shared state behind a
 * mutex, so it can be changed while other threads ask for folders, but paths handed out earlier
 * keep the old root.
 */
#include "files/local/PlatformFolders.h"

#include <cstdlib>
#include <mutex>
#include <sys/xattr.h>
#include <unistd.h>

namespace
{
std::mutex gRootMutex;
PathString gRoot;

PathString Root()
{
    // Returning a copy made under the lock keeps callers from reading the string while
    // SetPlatformFoldersRoot replaces it.
    std::lock_guard<std::mutex> lock(gRootMutex);
    return gRoot;
}

PathString XdgFolder(const char* variable, const char* homeRelative)
{
    // A relative value is ignored as if unset: "cache" falls through to HOME, while "/var/c" gives
    // "/var/c/tolva3d".
    const char* value = getenv(variable);
    if (value && value[0] == '/')
        return PathJoin(value, "tolva3d");
    const char* home = getenv("HOME");
    if (home == nullptr || home[0] == '\0')
        return PathString();
    return PathJoin(PathJoin(home, homeRelative), "tolva3d");
}
}

void SetPlatformFoldersRoot(const char* root)
{
    std::lock_guard<std::mutex> lock(gRootMutex);
    gRoot = root ? root : "";
}

PathString TolvaDataBundlePath()
{
    PathString root = Root();
    if (!root.empty())
        return PathJoin(root, "Bundle");
    char buffer[4096];
    // readlink does not terminate its result, so one byte of the buffer is held back for the zero
    // added below.
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (n <= 0)
        return PathString();
    buffer[n] = '\0';
    return PathParent(buffer);
}

PathString TolvaCachesPath()
{
    PathString root = Root();
    if (!root.empty())
        return PathJoin(root, "Library/Caches");
    return XdgFolder("XDG_CACHE_HOME", ".cache");
}

PathString TolvaLibraryPath()
{
    PathString root = Root();
    if (!root.empty())
        return PathJoin(root, "Library");
    return XdgFolder("XDG_DATA_HOME", ".local/share");
}

PathString TolvaDocumentsPath()
{
    PathString root = Root();
    if (!root.empty())
        return PathJoin(root, "Documents");
    PathString library = TolvaLibraryPath();
    // An empty library path is passed on as it is, so callers can still test for failure.
    return library.empty() ? library : PathJoin(library, "Documents");
}

bool TolvaSetExcludeFromBackup(const char* path, bool exclude)
{
    // The mark is the extended attribute the platform's backup looks for, one byte 1. Linux
    // lets an unprivileged process set attributes only in the "user." namespace, hence the prefix.
    static const char kBackupAttribute[] = "user.com.apple.MobileBackup";
    if (path == nullptr)
        return false;
    if (exclude)
    {
        const uint8_t value = 1;
        // Flags of 0 create or replace the attribute, so marking a file twice succeeds.
        return setxattr(path, kBackupAttribute, &value, 1, 0) == 0;
    }
    return removexattr(path, kBackupAttribute) == 0;
}
