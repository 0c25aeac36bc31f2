/*
 * Decides which handler serves a path. Lookups walk the mounted handlers from newest to oldest
 * under the mount lock and fall back to the root, which begins as the local file system and
 * becomes a chain once a player data archive handler has been made. Entries built from a path find
 * their handler through the one instance made by CreateFileSystem, so that call comes first. The
 * archive support must be installed before an archive can be mounted.
 */
#include "files/vfs/FileSystem.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "files/local/LocalFileSystem.h"
#include "files/memory/MemoryFileSystem.h"
#include "files/vfs/HandlerChain.h"

namespace
{
FileSystem* gFileSystem = nullptr;
const PlayerDataArchiveSupport* gArchiveSupport = nullptr;
// The current directory; set during start-up on the main thread.
char gCurrentDirectory[kMaxPathLength] = {};
}

// Only the pointer is kept, so the structure must stay valid as long as the file system does: the
// destructor calls `destroy` through it.
void SetPlayerDataArchiveSupport(const PlayerDataArchiveSupport* support)
{
    gArchiveSupport = support;
}

FileSystem::FileSystem() : m_Root(nullptr), m_Local(nullptr), m_Archive(nullptr), m_Chain(nullptr), m_Memory(nullptr)
{
    m_Local = TOLVA_NEW(LocalFileSystemiPhone, kMemFile)();
    m_Memory = TOLVA_NEW(MemoryFileSystem, kMemFile)("mem:/");
    m_Root = m_Local;
}

FileSystem::~FileSystem()
{
    TOLVA_DELETE(m_Memory, kMemFile);
    if (m_Archive && gArchiveSupport)
        gArchiveSupport->destroy(m_Archive, kMemFile);
    m_Archive = nullptr;
    TOLVA_DELETE(m_Chain, kMemFile);
    TOLVA_DELETE(m_Local, kMemFile);
    m_Root = nullptr;
}

FileSystemHandler* FileSystem::GetRootHandler()
{
    // The lock is needed because MountPlayerDataArchive can replace m_Root while other threads
    // look paths up.
    ReadWriteLock::ReadScope lock(m_MountLock);
    return m_Root;
}

FileSystemHandler* FileSystem::FindHandlerForPath(const char* path)
{
    ReadWriteLock::ReadScope lock(m_MountLock);
    // The newest mount wins: if A and then B are mounted and both claim a path, B is returned.
    for (auto it = m_Mounted.rbegin(); it != m_Mounted.rend(); ++it)
    {
        if ((*it)->HandlesPath(path))
            return *it;
    }
    // The root is not asked whether it handles the path; it takes whatever no mounted handler
    // claims.
    return m_Root;
}

// The list borrows its handlers: the destructor does not delete them, so whoever mounts one still
// owns it.
bool FileSystem::MountHandler(FileSystemHandler* handler)
{
    if (handler == nullptr)
        return false;
    ReadWriteLock::WriteScope lock(m_MountLock);
    // A handler can be in the list once at most, so a single UnmountHandler removes it completely.
    if (std::find(m_Mounted.begin(), m_Mounted.end(), handler) != m_Mounted.end())
        return false;
    m_Mounted.push_back(handler);
    return true;
}

// Stops new lookups from finding the handler. Entries already attached keep their pointer to it,
// so it must outlive them.
bool FileSystem::UnmountHandler(FileSystemHandler* handler)
{
    ReadWriteLock::WriteScope lock(m_MountLock);
    auto it = std::find(m_Mounted.begin(), m_Mounted.end(), handler);
    if (it == m_Mounted.end())
        return false;
    m_Mounted.erase(it);
    return true;
}

bool FileSystem::MountPlayerDataArchive(const char* dataFolder, const char* archivePath)
{
    FileSystemEntry entry(archivePath);
    // A missing archive file ends the call here, before anything is printed or created.
    if (entry.handler == nullptr || !entry.handler->Exists(entry.path))
        return false;
    PrintConsole("Loading player data from %s", archivePath);
    if (gArchiveSupport == nullptr)
    {
        PrintConsole("Failed to install Player data archive: %s!", archivePath);
        return false;
    }
    FileSystemHandler* archive = nullptr;
    {
        ReadWriteLock::WriteScope lock(m_MountLock);
        // The archive handler is made once. Later calls mount further archives into the same
        // handler, and their `dataFolder` is not used.
        if (m_Archive == nullptr)
        {
            m_Archive = gArchiveSupport->create(kMemFile, dataFolder);
            if (m_Archive)
            {
                m_Chain = TOLVA_NEW(HandlerChain, kMemFile)();
                m_Chain->Add(m_Local);
                m_Chain->Add(m_Archive);
                // The root changes only after both handlers are in the chain, and under the write
                // lock, so no lookup meets a half-built chain.
                m_Root = m_Chain;
            }
        }
        archive = m_Archive;
    }
    // Mounting runs after the lock is released. If it fails, the archive handler and the chain
    // stay in place, and a later call can try another archive.
    if (archive == nullptr || !gArchiveSupport->mount(archive, archivePath))
    {
        PrintConsole("Failed to install Player data archive: %s!", archivePath);
        return false;
    }
    return true;
}

// Each mounted handler, newest first, gets two questions: a path it calls absolute is returned
// unchanged, and a relative path it resolves is converted by it. The local file system converts
// the rest.
PathString FileSystem::ToAbsolutePath(const char* path)
{
    {
        ReadWriteLock::ReadScope lock(m_MountLock);
        for (auto it = m_Mounted.rbegin(); it != m_Mounted.rend(); ++it)
        {
            if ((*it)->IsAbsolutePath(path))
                return PathString(path);
            if ((*it)->ResolvesRelativePaths(path))
                return (*it)->ToAbsolutePath(path);
        }
    }
    return m_Local->ToAbsolutePath(path);
}

bool FileSystem::IsAbsolutePath(const char* path)
{
    {
        ReadWriteLock::ReadScope lock(m_MountLock);
        for (auto it = m_Mounted.rbegin(); it != m_Mounted.rend(); ++it)
        {
            if ((*it)->IsAbsolutePath(path))
                return true;
        }
    }
    return m_Local->IsAbsolutePath(path);
}

PathString FileSystem::SetCurrentDirectory(const char* path)
{
    PathString previous(gCurrentDirectory);
    char buffer[kMaxPathLength];
    // CopyPathChecked empties its destination on failure, so the copy goes to a local buffer first
    // and the current directory survives a refused path. A null path counts as empty and clears
    // the current directory.
    if (!CopyPathChecked(buffer, path))
    {
        ErrorStringMsg("Cannot set the current directory: the path is too long (%zu characters, at most %zu allowed)",
                       strlen(path), kMaxPathLength - 1);
        return previous;
    }
    memcpy(gCurrentDirectory, buffer, sizeof(buffer));
    return previous;
}

PathString FileSystem::GetCurrentDirectory() const
{
    return PathString(gCurrentDirectory);
}

bool FileSystem::Enumerate(const FileSystemEntry& entry, FileEntryInfoList& list, bool recursive, uint32_t flags)
{
    FileSystemHandler* handler = FindHandlerForPath(entry.path);
    // The handler attaches to a scratch entry, so the caller's entry is left alone. The handler
    // comes from a new lookup on the path, not from the one stored in `entry`.
    FileSystemEntry temporary;
    CopyPathChecked(temporary.path, entry.path);
    handler->AttachEntry(temporary);
    return handler->Enumerate(temporary.path, list, recursive, flags);
}

bool FileSystem::Delete(const char* path, bool recursive)
{
    FileSystemEntry entry(path);
    // Also the result for a path that is too long, since such an entry is left without a handler.
    if (entry.handler == nullptr)
        return false;
    return entry.handler->Delete(entry.path, recursive);
}

PathString FileSystem::GetLastErrorText()
{
    return m_Local->GetLastErrorText();
}

bool FileSystem::GetAvailableDiskSpace(const char* path, uint64_t& bytes)
{
    return m_Local->GetAvailableDiskSpace(path, bytes);
}

void CreateFileSystem()
{
    if (gFileSystem)
        return;
    gFileSystem = TOLVA_NEW(FileSystem, kMemFile)();
}

// Null until CreateFileSystem has run. FileSystemEntry::Set allows for that and leaves the entry
// without a handler.
FileSystem* GetFileSystem()
{
    return gFileSystem;
}

// Entries attached to the local or memory file system must be gone by now, because their
// destructors call DetachEntry on the handler.
void DestroyFileSystem()
{
    TOLVA_DELETE(gFileSystem, kMemFile);
}
