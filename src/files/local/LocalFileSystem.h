#pragma once
// The handler over the device's POSIX file calls, and its variant that takes the
// application's folders from the platform.
#include <mutex>

#include "files/vfs/FileSystemHandler.h"

// Adds the application's special folders to a file system handler.
class LocalFileSystemHandler : public FileSystemHandler
{
public:
    virtual PathString GetApplicationPath() = 0;
    virtual PathString GetApplicationContentsPath() = 0;
    virtual PathString GetManagedPath() = 0;
    virtual PathString GetDataPath() = 0;
    virtual PathString GetApplicationFolder() = 0;
    virtual PathString GetCachesPath() = 0;
    virtual PathString GetLibraryPath() = 0;
    virtual PathString GetUserConfigPath() = 0;
    virtual PathString GetLastErrorText() = 0;
    virtual int64_t Reserved53() { return 0; }
    virtual bool GetAvailableDiskSpace(const char* path, uint64_t& bytes) = 0;
};

// The process-wide application path that GetApplicationPath of the POSIX handler answers
// (empty unless the platform fills it).
void SetApplicationPathBuffer(const char* path);

// Maps an errno value to an entry error code.
int32_t FileErrorFromErrno(int err);

class LocalFileSystemPosix : public LocalFileSystemHandler
{
public:
    bool Open(FileSystemEntry& entry, FileAccessMode mode, uint32_t flags) override;
    bool ReadAt(FileSystemEntry& entry, uint64_t offset, uint64_t count, void* buffer, uint64_t* bytesRead) override;
    bool Read(FileSystemEntry& entry, uint64_t count, void* buffer, uint64_t* bytesRead) override;
    bool WriteAt(FileSystemEntry& entry, uint64_t offset, uint64_t count, const void* data, uint64_t* bytesWritten) override;
    bool Write(FileSystemEntry& entry, uint64_t count, const void* data, uint64_t* bytesWritten) override;
    bool Close(FileSystemEntry& entry) override;
    bool Seek(FileSystemEntry& entry, int64_t offset, FileOrigin origin) override;
    uint64_t Position(FileSystemEntry& entry) override;
    bool SetSize(FileSystemEntry& entry, uint64_t size) override;
    uint64_t Size(FileSystemEntry& entry) override;

    bool HandlesPath(const char*) override { return true; }
    PathString ToAbsolutePath(const char* path) override;
    bool IsAbsolutePath(const char* path) override;
    const char* GetName() override { return "Local"; }
    bool GetParentPath(const char* path, PathString& out) override;
    const char* GetLastPathComponent(const char* path) override;
    bool IsDirectory(const char* path) override;
    bool HasAttribute4(const char*) override { return false; }
    bool IsSymbolicLink(const char* path) override;
    bool IsReadOnly(FileSystemEntry& entry) override;
    int64_t GetModificationTime(const char* path) override;
    // A folder is locked when a regular file below it is (links are not followed); a file
    // when an exclusive, non-blocking lock on it cannot be taken.
    bool IsLocked(const char* path) override;
    bool SetAttributes(const char* path, uint32_t mask, uint32_t value) override;
    bool CreateAsFile(const char* path) override;
    bool CreateAsDirectory(const char* path) override;
    // A recursive delete refuses an empty path, "/", and the current directory or any
    // folder that contains it.
    bool Delete(const char* path, bool recursive) override;
    bool GetRealPath(const char* path, FileSystemEntry& out) override;
    bool Lock(FileSystemEntry& entry, int32_t operation) override;
    bool SetReadOnly(FileSystemEntry& entry, bool readOnly) override;
    // Writes the copy under a temporary name beside the destination and renames it into
    // place, so the destination is never half written and Copy(a, a) leaves a intact.
    bool Copy(const char* from, const char* to) override;
    bool Move(FileSystemEntry& from, FileSystemEntry& to) override;
    bool ExistsWhenFlagClear(const char* path, uint32_t flag) override;
    // Recursive listings enter each directory once, so symbolic links cannot loop them.
    bool Enumerate(const char* path, FileEntryInfoList& list, bool recursive, uint32_t flags) override;
    bool Touch(const char* path) override;
    bool Exists(const char* path) override;
    bool ResolvesRelativePaths(const char*) override { return true; }

    PathString GetApplicationPath() override;
    PathString GetApplicationContentsPath() override;
    PathString GetManagedPath() override;
    PathString GetDataPath() override;
    PathString GetApplicationFolder() override;
    PathString GetCachesPath() override;
    PathString GetLibraryPath() override;
    PathString GetUserConfigPath() override;
    PathString GetLastErrorText() override { return PathString(); }
    bool GetAvailableDiskSpace(const char* path, uint64_t& bytes) override;

private:
    PathString HomeDirectory();
    bool IsProtectedFromRecursiveDelete(const char* path);

    std::mutex m_HomeMutex;
    PathString m_HomeDirectory;
};

class LocalFileSystemiPhone : public LocalFileSystemPosix
{
public:
    // Bits 0x1 and 0x8 stand for the exclusion from device backups.
    bool SetAttributes(const char* path, uint32_t mask, uint32_t value) override;
    PathString GetApplicationPath() override;
    PathString GetApplicationContentsPath() override;
    PathString GetCachesPath() override;
    PathString GetLibraryPath() override;
};
