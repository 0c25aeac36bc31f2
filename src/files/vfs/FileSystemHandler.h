/*
 * These are the virtual calls through which entries, accessors and the file system reach a
 * concrete file system. FileSystem chooses a handler with HandlesPath and AttachEntry ties it to
 * an entry. From then on path operations go to the entry's handler, and FileAccessor sends
 * open-file operations to the accessor handler, whose own data travels in the entry's `file`
 * field.
 */
#pragma once
// The interface of one mounted file system: the operations on an open file
// (FileAccessorHandler) and the operations on paths (FileSystemHandler).
#include <cstdint>

#include "core/utility/NonCopyable.h"
#include "files/vfs/FileSystemEntry.h"

// Entries hold plain pointers to handlers, so a handler must outlive each entry attached to it.
class FileAccessorHandler : NonCopyable
{
public:
    FileAccessorHandler() = default;
    virtual ~FileAccessorHandler() = default;

    virtual bool Open(FileSystemEntry& entry, FileAccessMode mode, uint32_t flags) = 0;
    // May deliver less than asked: File::Read calls again for the rest. If 60 of 100 bytes arrive,
    // the next call asks for 40 at an offset 60 higher. False or 0 bytes ends that loop.
    virtual bool ReadAt(FileSystemEntry& entry, uint64_t offset, uint64_t count, void* buffer, uint64_t* bytesRead) = 0;
    virtual bool Read(FileSystemEntry& entry, uint64_t count, void* buffer, uint64_t* bytesRead) = 0;
    virtual bool WriteAt(FileSystemEntry& entry, uint64_t offset, uint64_t count, const void* data, uint64_t* bytesWritten) = 0;
    virtual bool Write(FileSystemEntry& entry, uint64_t count, const void* data, uint64_t* bytesWritten) = 0;
    // Can also be called after an Open that failed, so an implementation must cope with an entry
    // whose `file` is still null.
    virtual bool Close(FileSystemEntry& entry) = 0;
    virtual bool Seek(FileSystemEntry& entry, int64_t offset, FileOrigin origin) = 0;
    virtual uint64_t Position(FileSystemEntry& entry) = 0;
    virtual bool SetSize(FileSystemEntry& entry, uint64_t size) = 0;
    virtual uint64_t Size(FileSystemEntry& entry) = 0;
};

class FileSystemHandler : public FileAccessorHandler
{
public:
    // FileSystem calls this with the mount lock held for reading, so an implementation must not
    // mount or unmount handlers, which takes the same lock for writing.
    virtual bool HandlesPath(const char* path) = 0;
    virtual PathString ToAbsolutePath(const char* path) = 0;
    virtual bool IsAbsolutePath(const char* path) = 0;
    // Called once the entry's path is set. During FileSystemEntry::Set both handler fields are
    // null, so an override has to fill them in or call this version.
    virtual void AttachEntry(FileSystemEntry& entry);
    virtual void DetachEntry(FileSystemEntry& entry);
    virtual const char* GetName() = 0;
    virtual bool GetParentPath(const char* path, PathString& out) = 0;
    virtual const char* GetLastPathComponent(const char* path) = 0;
    virtual bool IsDirectory(const char* path) = 0;
    virtual bool HasAttribute4(const char* path) = 0;
    virtual bool IsSymbolicLink(const char* path) = 0;
    virtual bool IsReadOnly(FileSystemEntry& entry);
    virtual int64_t GetModificationTime(const char* path) = 0;
    virtual bool IsLocked(const char* path) = 0;
    virtual bool Reserved26(const char* path);
    virtual bool SetAttributes(const char* path, uint32_t mask, uint32_t value) = 0;
    virtual bool CreateAsFile(const char* path) = 0;
    virtual bool CreateAsDirectory(const char* path) = 0;
    virtual bool Delete(const char* path, bool recursive) = 0;
    virtual bool DeleteRecursive(const char* path);
    virtual bool GetRealPath(const char* path, FileSystemEntry& out) = 0;
    // On success the open file belongs in the entry's `file`, because FileSystemEntry::Lock lends
    // that pointer to the accessor.
    virtual bool Lock(FileSystemEntry& entry, int32_t operation) = 0;
    virtual bool SetReadOnly(FileSystemEntry& entry, bool readOnly);
    virtual bool Copy(const char* from, const char* to) = 0;
    virtual bool Move(FileSystemEntry& from, FileSystemEntry& to);
    virtual int64_t Reserved37(const char* path);
    virtual bool ExistsWhenFlagClear(const char* path, uint32_t flag) = 0;
    virtual bool Enumerate(const char* path, FileEntryInfoList& list, bool recursive, uint32_t flags) = 0;
    virtual bool Touch(const char* path) = 0;
    virtual bool Exists(const char* path) = 0;
    virtual bool Reserved42(FileSystemEntry& entry);
    // Returning true makes FileSystem::ToAbsolutePath use this handler's conversion without asking
    // handlers mounted earlier.
    virtual bool ResolvesRelativePaths(const char* path);
};

// Copies at most kMaxPathLength - 1 characters of `source` into a path buffer; false when
// the source is longer (the buffer then holds an empty path).
bool CopyPathChecked(char (&destination)[kMaxPathLength], const char* source);
