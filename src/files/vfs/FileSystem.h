#pragma once
// The process-wide virtual file system: a root handler (the local file system, or a chain of
// the player data archive and the local file system), handlers mounted on top of it, and an
// unmounted memory file system.
#include <cstdint>
#include <vector>

#include "core/memory/MemLabel.h"
#include "core/threads/ReadWriteLock.h"
#include "files/vfs/FileSystemHandler.h"

class LocalFileSystemHandler;
class MemoryFileSystem;
class HandlerChain;

// The archive file system is a separate component. It installs these entry points; until it
// does, MountPlayerDataArchive reports that the archive could not be installed.
struct PlayerDataArchiveSupport
{
    // Makes the archive handler whose files appear below `mountPoint`.
    FileSystemHandler* (*create)(MemLabelId label, const char* mountPoint);
    // Mounts the archive file at `archivePath` into the handler (no name prefix).
    bool (*mount)(FileSystemHandler* archive, const char* archivePath);
    // Destroys a handler made by `create`.
    void (*destroy)(FileSystemHandler* archive, MemLabelId label);
};
void SetPlayerDataArchiveSupport(const PlayerDataArchiveSupport* support);

class FileSystem
{
public:
    FileSystem();
    ~FileSystem();
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;

    // Never null while the file system exists.
    FileSystemHandler* FindHandlerForPath(const char* path);
    bool MountHandler(FileSystemHandler* handler);
    bool UnmountHandler(FileSystemHandler* handler);
    bool MountPlayerDataArchive(const char* dataFolder, const char* archivePath);

    PathString ToAbsolutePath(const char* path);
    bool IsAbsolutePath(const char* path);

    // Returns the previous current directory. A path of kMaxPathLength or more characters
    // is refused (logged; the current directory stays as it was).
    PathString SetCurrentDirectory(const char* path);
    PathString GetCurrentDirectory() const;

    bool Enumerate(const FileSystemEntry& entry, FileEntryInfoList& list, bool recursive, uint32_t flags);
    bool Delete(const char* path, bool recursive);
    PathString GetLastErrorText();
    bool GetAvailableDiskSpace(const char* path, uint64_t& bytes);

    FileSystemHandler* GetRootHandler();
    LocalFileSystemHandler* GetLocalFileSystem() { return m_Local; }
    MemoryFileSystem* GetMemoryFileSystem() { return m_Memory; }
    FileSystemHandler* GetArchiveFileSystem() { return m_Archive; }

private:
    FileSystemHandler* m_Root;
    LocalFileSystemHandler* m_Local;
    FileSystemHandler* m_Archive;
    HandlerChain* m_Chain;
    MemoryFileSystem* m_Memory;
    std::vector<FileSystemHandler*> m_Mounted;
    ReadWriteLock m_MountLock;
};

void CreateFileSystem();
FileSystem* GetFileSystem();
void DestroyFileSystem();
