#pragma once
// Makes the files of mounted archives appear under a folder (the data folder for the player
// data archive). Read-only: every modifying operation answers false.
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>

#include "core/containers/dynamic_array.h"
#include "core/memory/MemLabel.h"
#include "core/threads/Mutex.h"
#include "files/archive/ArchiveStorageReader.h"
#include "files/vfs/FileSystemHandler.h"
#include "files/vfs/IFile.h"

// An open file of an archive: a node of a reader and a position.
class ArchiveReadFile : public IFile
{
public:
    // Takes over one reference of the reader and adds a user of its file.
    ArchiveReadFile(ArchiveStorageReader* reader, const ArchiveNode& node);
    ~ArchiveReadFile() override;

    bool IsOpen() override { return m_Reader != nullptr; }
    bool Close() override;
    bool ReadAt(uint64_t offset, uint64_t count, void* buffer, uint64_t* bytesRead) override;
    bool Read(uint64_t count, void* buffer, uint64_t* bytesRead) override;
    bool WriteAt(uint64_t, uint64_t, const void*, uint64_t*) override { return false; }
    bool Write(uint64_t, const void*, uint64_t*) override { return false; }
    bool Seek(int64_t offset, FileOrigin origin) override;
    uint64_t Position() override { return m_Position; }
    bool SetSize(uint64_t) override { return false; }
    uint64_t Size() override { return m_Size; }

private:
    ArchiveStorageReader* m_Reader;
    uint64_t m_NodeOffset;
    uint64_t m_Size;
    uint64_t m_Position;
    // Whether this file counts as a user of the archive file; a file whose archive could not
    // be opened tries again at its next read.
    bool m_Acquired;
};

class ArchiveFileSystem : public FileSystemHandler
{
public:
    ArchiveFileSystem(MemLabelId label, const char* mountPoint);
    ~ArchiveFileSystem() override;

    // Mounts the archive file at archivePath; its nodes appear as prefix + node path. False
    // when the header cannot be read or the path is already mounted.
    bool Mount(const char* archivePath, const char* prefix);

    const char* GetMountPoint() const { return m_MountPoint.c_str(); }
    size_t GetReaderCount();
    ArchiveStorageReader* GetReader(size_t index);

    bool Open(FileSystemEntry& entry, FileAccessMode mode, uint32_t flags) override;
    bool ReadAt(FileSystemEntry& entry, uint64_t offset, uint64_t count, void* buffer, uint64_t* bytesRead) override;
    bool Read(FileSystemEntry& entry, uint64_t count, void* buffer, uint64_t* bytesRead) override;
    bool WriteAt(FileSystemEntry& entry, uint64_t offset, uint64_t count, const void* data, uint64_t* bytesWritten) override;
    bool Write(FileSystemEntry& entry, uint64_t count, const void* data, uint64_t* bytesWritten) override;
    bool Close(FileSystemEntry& entry) override;
    bool Seek(FileSystemEntry& entry, int64_t offset, FileOrigin origin) override;
    uint64_t Position(FileSystemEntry& entry) override;
    bool SetSize(FileSystemEntry&, uint64_t) override { return false; }
    uint64_t Size(FileSystemEntry& entry) override;

    bool HandlesPath(const char* path) override;
    PathString ToAbsolutePath(const char* path) override;
    bool IsAbsolutePath(const char* path) override { return HandlesPath(path); }
    const char* GetName() override { return "Archive"; }
    bool GetParentPath(const char* path, PathString& out) override;
    const char* GetLastPathComponent(const char* path) override { return path; }
    bool IsDirectory(const char* path) override;
    bool HasAttribute4(const char*) override { return false; }
    bool IsSymbolicLink(const char*) override { return false; }
    int64_t GetModificationTime(const char*) override { return 0; }
    bool IsLocked(const char*) override { return false; }
    bool Reserved26(const char*) override { return false; }
    bool SetAttributes(const char*, uint32_t, uint32_t) override { return false; }
    bool CreateAsFile(const char*) override { return false; }
    bool CreateAsDirectory(const char*) override { return false; }
    bool Delete(const char*, bool) override { return false; }
    bool DeleteRecursive(const char*) override { return false; }
    bool GetRealPath(const char*, FileSystemEntry&) override { return false; }
    bool Lock(FileSystemEntry&, int32_t) override { return false; }
    bool Copy(const char*, const char*) override { return false; }
    int64_t Reserved37(const char*) override { return 0; }
    bool ExistsWhenFlagClear(const char*, uint32_t) override { return false; }
    bool Enumerate(const char* path, FileEntryInfoList& list, bool recursive, uint32_t flags) override;
    bool Touch(const char*) override { return false; }
    bool Exists(const char* path) override;

private:
    void AddToDirectory(const char* archivePath, const char* prefix, ArchiveStorageReader* reader);
    struct DirectoryEntry
    {
        ArchiveStorageReader* reader;
        ArchiveNode node;
    };
    struct PathHash
    {
        size_t operator()(const std::string& path) const;
    };

    // The name a path has in the directory (mount point or mount directory cut off, then one
    // leading "/"); prefixes only match whole path segments.
    std::string RelativeName(const char* path);
    const DirectoryEntry* FindNode(const char* path);

    MemLabelId m_Label;
    core::string m_MountPoint;
    dynamic_array<ArchiveStorageReader*> m_Readers;
    std::unordered_map<std::string, ArchiveStorageReader*, PathHash> m_Archives;
    Mutex m_Lock;
    std::map<std::string, DirectoryEntry> m_Directory;
};

// Lets the file system create and mount the player data archive through this handler.
void InstallArchiveFileSystemSupport();

// The seed of the hash of archive paths.
inline constexpr uint32_t kArchivePathHashSeed = 0x8F37154Bu;
