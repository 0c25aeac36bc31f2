/*
 * Wraps the virtual file system in path-based helpers for testing, creating, deleting, listing and
 * reading files. Most of them make the path absolute with PathToAbsolute and then question a
 * FileSystemEntry built from it. IsFileLocked and ReadFromFile instead pass the path on as given.
 * The helpers that fetch the global file system themselves return a neutral result when none is
 * installed.
 */
#include "files/vfs/DirectoryUtility.h"

#include <utility>

#include "core/logging/Log.h"
#include "files/vfs/FileAccessor.h"
#include "files/vfs/FileSystem.h"
#include "files/vfs/FileSystemEntry.h"
#include "files/vfs/FileSystemHandler.h"

// Without a file system the path comes back unchanged, so callers can use the result either way.
PathString PathToAbsolute(const PathString& path)
{
    FileSystem* fs = GetFileSystem();
    return fs ? fs->ToAbsolutePath(path.c_str()) : path;
}

bool IsAbsolutePath(const PathString& path)
{
    FileSystem* fs = GetFileSystem();
    return fs && fs->IsAbsolutePath(path.c_str());
}

PathString GetCurrentDirectory()
{
    FileSystem* fs = GetFileSystem();
    return fs ? fs->GetCurrentDirectory() : PathString();
}

void SetCurrentDirectory(const PathString& path)
{
    if (FileSystem* fs = GetFileSystem())
        fs->SetCurrentDirectory(path.c_str());
}

bool PathExists(const PathString& path)
{
    // An empty path never counts as existing, whatever it would resolve to as an absolute path.
    if (path.empty())
        return false;
    FileSystemEntry entry(PathToAbsolute(path).c_str());
    return entry.Exists();
}

bool FileExists(const PathString& path)
{
    FileSystemEntry entry(PathToAbsolute(path).c_str());
    if (entry.IsDirectory())
        return false;
    return entry.Exists();
}

bool DirectoryExists(const PathString& path)
{
    FileSystemEntry entry(PathToAbsolute(path).c_str());
    return entry.IsExistingDirectory();
}

bool IsFileLocked(const PathString& path)
{
    FileSystemEntry entry(path.c_str());
    return entry.IsLocked();
}

// Passes on what the entry reports. ReadTextFile treats the all-ones value as a failure, so
// compare with that before using the length.
uint64_t GetFileLength(const PathString& path)
{
    FileSystemEntry entry(PathToAbsolute(path).c_str());
    return entry.Size();
}

bool SetFileAttributes(const PathString& path, uint32_t mask, uint32_t value)
{
    FileSystemEntry entry(PathToAbsolute(path).c_str());
    return entry.SetAttributes(mask, value);
}

bool CreateDirectory(const PathString& path)
{
    const PathString absolute = PathToAbsolute(path);
    FileSystemEntry entry(absolute.c_str());
    // A directory that is already there counts as success, while a file of the same name makes the
    // call fail.
    if (entry.Exists())
        return entry.IsDirectory();
    if (entry.CreateAsDirectory())
        return true;
    FileSystem* fs = GetFileSystem();
    // Fetched before the current directory, because that call goes back to the file system and
    // could replace the last error.
    const PathString error = fs ? fs->GetLastErrorText() : PathString();
    const PathString current = GetCurrentDirectory();
    PrintConsole("CreateDirectory '%s' failed: %s (current dir: %s)\n", absolute.c_str(), error.c_str(), current.c_str());
    return false;
}

// Works upwards until it finds an existing parent, then creates on the way back. For "a/b/c" with
// only "a" present, it calls itself for "a/b", creates that, and then creates "a/b/c".
bool CreateDirectoryRecursive(const PathString& path)
{
    if (path.empty())
        return CreateDirectory(path);
    if (DirectoryExists(path))
        return true;
    const PathString parent = PathParent(path);
    // A one-component path has no parent to create first, but is itself still created.
    if (parent.empty() || DirectoryExists(parent))
    {
        if (FileExists(path))
            return false;
        return CreateDirectory(path);
    }
    // Directories created before a failure are left in place.
    if (!CreateDirectoryRecursive(parent))
        return false;
    return CreateDirectory(path);
}

bool CreateDirectoryIfMissing(const char* path, bool recursive)
{
    FileSystemEntry entry(PathToAbsolute(path).c_str());
    if (entry.Exists())
        return entry.IsDirectory();
    if (recursive)
        return CreateDirectoryRecursive(path);
    // Unlike CreateDirectory, this path prints nothing to the console on failure.
    return entry.CreateAsDirectory();
}

bool CreateFileIfMissing(const char* path)
{
    FileSystemEntry entry(PathToAbsolute(path).c_str());
    if (entry.Exists())
        return !entry.IsDirectory();
    return entry.CreateAsFile();
}

bool DeleteFileOrDirectory(const char* path, bool recursive)
{
    FileSystemEntry entry(PathToAbsolute(path).c_str());
    // A missing path is reported as false here, whereas DeletePathRecursive leaves that case to
    // the file system.
    if (!entry.Exists())
        return false;
    return entry.Delete(recursive);
}

bool DeletePathRecursive(const PathString& path)
{
    FileSystem* fs = GetFileSystem();
    return fs && fs->Delete(PathToAbsolute(path).c_str(), true);
}

// Inserts into the set without clearing it, so one set can collect several directories. The mode
// affects only how the paths are written, not which entries are found.
bool GetDirectoryContents(const PathString& path, uint32_t filterFlags, PathSet& out, DirectoryContentsMode mode,
                          const PathString& basePath)
{
    FileSystem* fs = GetFileSystem();
    if (fs == nullptr)
        return false;
    FileSystemEntry entry(PathToAbsolute(path).c_str());
    FileEntryInfoList list;
    fs->Enumerate(entry, list, false, filterFlags);
    const PathString current = GetCurrentDirectory();
    for (const FileEntryInfo& info : list)
    {
        switch (mode)
        {
            case kContentsRelativeToCurrentDirectory:
                out.insert(SkipPathPrefix(info.path, current.c_str(), current.size(), true));
                break;
            case kContentsRelativeToBasePath:
                out.insert(SkipPathPrefix(info.path, basePath.c_str(), basePath.size(), true));
                break;
            default:
                out.insert(info.path);
                break;
        }
    }
    return true;
}

bool GetDirectoryContents(const PathString& path, PathSet& out)
{
    return GetDirectoryContents(path, 0, out, kContentsRelativeToCurrentDirectory);
}

// The text is built in a local string and moved out only when complete. If the file cannot be
// opened, the caller's string keeps its old content; if reading fails, it is emptied.
bool ReadTextFile(PathString& out, const PathString& path)
{
    FileSystemEntry entry(PathToAbsolute(path).c_str());
    const uint64_t size = entry.Size();
    FileAccessor accessor;
    if (!accessor.Open(entry, kFileRead) || size == ~uint64_t(0))
        return false;
    PathString text;
    text.resize(size_t(size));
    uint64_t total = 0;
    // A size the memory manager refused leaves the string short: nothing may be read into it.
    bool ok = text.size() == size;
    while (ok && total < size)
    {
        uint64_t n = 0;
        // A read may deliver less than requested, so the loop carries on from where it stopped: 10
        // bytes may arrive as 6 and then 4. Zero bytes before the end counts as failure and also
        // prevents an endless loop.
        if (!accessor.Read(size - total, text.mutable_data() + total, &n) || n == 0)
        {
            ok = false;
            break;
        }
        total += n;
    }
    accessor.Close();
    if (!ok)
    {
        out.clear();
        out.shrink_to_fit();
        return false;
    }
    out = std::move(text);
    return true;
}

// Succeeds only if all count bytes were read. On failure the buffer may already hold the first
// part, so its content must not be used.
bool ReadFromFile(const PathString& path, void* buffer, uint64_t offset, uint64_t count)
{
    FileAccessor accessor;
    if (!accessor.OpenPath(path.c_str(), kFileRead))
        return false;
    uint64_t total = 0;
    while (total < count)
    {
        uint64_t n = 0;
        // Offset, remaining count and destination advance together: for 50 bytes at offset 100, a
        // first read of 20 is followed by a request for 30 at offset 120, stored at buffer + 20.
        if (!accessor.ReadAt(offset + total, count - total, static_cast<char*>(buffer) + total, &n) || n == 0)
            return false;
        total += n;
    }
    return true;
}
