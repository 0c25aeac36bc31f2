/*
 * Maps cache names to folders below one root in the library directory and clears abandoned work
 * folders. GetCachePath checks a name before joining it to the root, and hands creation to a
 * helper that takes one process-wide mutex. Failure is reported as an empty path, so callers must
 * test for that before using the result.
 */
#include "player/cache/CacheFolders.h"

#include "core/paths/PathNameUtility.h"
#include "core/threads/Mutex.h"
#include "files/local/PlatformFolders.h"
#include "files/vfs/DirectoryUtility.h"

namespace
{
Mutex& DirectoryCreationMutex()
{
    static Mutex mutex;
    return mutex;
}
} // namespace

bool IsCacheRelativeName(const core::string& name)
{
    size_t start = 0;
    // With <= an empty last component is still visited, so "" and "a/" pass. "a/../b" fails at its
    // second component, while "a..b" passes because whole components are compared.
    while (start <= name.size())
    {
        size_t end = name.find('/', start);
        if (end == core::string::npos)
            end = name.size();
        const core::string component = name.substr(start, end - start);
        if (component == "." || component == "..")
            return false;
        start = end + 1;
    }
    return true;
}

core::string GetCacheRoot()
{
    const core::string library = TolvaLibraryPath();
    return library.empty() ? core::string() : PathJoin(library, kCacheRootFolderName);
}

core::string GetCachePath(const core::string& name, bool create)
{
    // Without a root the name alone would be a path relative to the current directory.
    const core::string root = GetCacheRoot();
    if (root.empty() || !IsCacheRelativeName(name))
        return core::string();
    // With create, an empty name falls through and the root itself is made.
    if (name.empty() && !create)
        return root;
    const core::string path = PathJoin(root, name);
    return create ? CreateCacheDirectoryIfMissing(path) : path;
}

core::string CreateCacheDirectoryIfMissing(const core::string& path)
{
    if (path.empty())
        return core::string();
    if (DirectoryExists(path))
        return path;
    // Threads that both missed the folder above queue here, and the later one calls
    // CreateDirectoryRecursive on an existing folder.
    Mutex::AutoLock lock(DirectoryCreationMutex());
    return CreateDirectoryRecursive(path) ? path : core::string();
}

void CleanTempCacheFolder()
{
    const core::string temp = GetCachePath(kTempCacheFolderName, false);
    if (temp.empty() || !DirectoryExists(temp))
        return;
    PathSet entries;
    GetDirectoryContents(temp, 0, entries, kContentsAsListed);
    for (const PathString& entry : entries)
    {
        // An entry without a lock file, a plain file included, is deleted without asking for its
        // lock state.
        if (!FileExists(PathJoin(entry, kWorkFolderLockName)) || !IsFileLocked(entry))
            DeletePathRecursive(entry);
    }
}
