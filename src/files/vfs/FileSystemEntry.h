#pragma once
// A path together with the handler that owns it. Every file or directory operation of the
// engine is a call on the entry's handler.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/paths/PathNameUtility.h"

class FileSystemHandler;
class FileAccessorHandler;
class FileAccessor;

enum FileAccessMode : int32_t
{
    kFileRead = 0,
    kFileWrite = 1,      // create, truncate
    kFileReadWrite = 2,
    kFileAppend = 3,     // create
};

// Seek origins; any other value counts as from the start.
// Every handler follows the POSIX rule: from the end the target is size + offset, so
// Seek(-4, kSeekEnd) lands four bytes before the end and Seek(10, kSeekEnd) ten bytes beyond
// it, whether the file is served from disk, memory or an archive. Only a target before the
// start is refused. A read at or beyond the end gives 0 bytes.
enum FileOrigin : int32_t
{
    kSeekBegin = 1,
    kSeekCurrent = 2,
    kSeekEnd = 3,
};

// The seek rule above, for handlers that keep their own position: false (target untouched)
// when the target would lie before the start or overflow.
bool SeekTarget(uint64_t position, uint64_t size, int64_t offset, FileOrigin origin, uint64_t& target);

enum FileErrorCode : int32_t
{
    kFileErrorNone = 0,
    kFileErrorNotFound = 1,
    kFileErrorAccessDenied = 9,
    kFileErrorAcrossDevices = 10,
    kFileErrorOther = 14,
    kFileErrorNotSupported = 15,
};

// Lock operations.
enum FileLockOperation : int32_t
{
    kFileLockShared = 1,
    kFileLockExclusive = 2,
    kFileLockRelease = 8,
};

// Path buffers hold at most kMaxPathLength - 1 characters and the terminator.
inline constexpr size_t kMaxPathLength = 1040;

struct FileEntryInfo
{
    char path[kMaxPathLength];
    int64_t modificationTime;
    bool isDirectory;
    bool isSymbolicLink;
    bool isHidden;
};

// A directory listing. Handlers append; nobody clears it for them.
typedef std::vector<FileEntryInfo> FileEntryInfoList;

// Filter flags of Enumerate: an entry that matches is left out (and not descended into).
enum FileEnumerateFilter : uint32_t
{
    kEnumerateSkipHiddenFiles = 0x2,
    kEnumerateSkipHiddenDirectories = 0x4,
    kEnumerateSkipFiles = 0x8,
    kEnumerateSkipDirectories = 0x10,
    kEnumerateSkipDotCvsAndBackups = 0x20,
    kEnumerateSkipTmpFiles = 0x40,
};

// The shared rules of the 0x20 and 0x40 filters for one name (last path component).
bool FileNameMatchesIgnoreFilters(const char* name, bool isDirectory, uint32_t flags);

class FileSystemEntry
{
public:
    FileSystemEntry();
    explicit FileSystemEntry(const char* path);
    FileSystemEntry(const FileSystemEntry& other);
    ~FileSystemEntry();
    FileSystemEntry& operator=(const FileSystemEntry& other);

    // Sets the path and attaches the handler that claims it. A path of kMaxPathLength or
    // more characters is refused: it is never cut to something that names another file.
    // The entry is then left without a path and without a handler, and false is returned.
    bool Set(const char* path);
    void CopyFrom(const FileSystemEntry& other);

    const char* Path() const { return path; }
    FileSystemHandler* Handler() const { return handler; }
    FileAccessorHandler* AccessorHandler() const { return accessorHandler; }

    bool Exists() const;
    bool IsDirectory() const;
    bool IsExistingDirectory() const { return IsDirectory() && Exists(); }
    bool CreateAsFile() const;
    bool CreateAsDirectory() const;
    bool Delete(bool recursive) const;
    bool IsLocked() const;
    bool SetAttributes(uint32_t mask, uint32_t value) const;
    uint64_t Size();
    bool Lock(int32_t operation, FileAccessor* accessor);

    // Fields are public because handlers fill them in (the path first).
    char path[kMaxPathLength];
    FileSystemHandler* handler;
    FileAccessorHandler* accessorHandler;
    void* file;     // the accessor handler's data for the open file
    int32_t error;  // FileErrorCode of the last failing operation
};
