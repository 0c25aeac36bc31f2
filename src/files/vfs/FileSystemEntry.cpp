/*
 * Ties a path to the handler that serves it and holds the path, filter and seek rules that
 * handlers share. Set stores the path and attaches the handler found by the file system; after
 * that the operations are forwarded to it, giving false or 0 when there is none. Copies attach to
 * the same handler again but start without the open file, which only Lock passes on to an
 * accessor.
 */
#include "files/vfs/FileSystemEntry.h"

#include <cstring>
#include <strings.h>

#include "core/logging/Log.h"
#include "files/vfs/FileAccessor.h"
#include "files/vfs/FileSystem.h"
#include "files/vfs/FileSystemHandler.h"

// With size 100 and position 40, offset -4 from the end gives 96, offset -50 from the current
// position gives -10 and is refused, and offset 200 from the start gives 200, which is allowed
// although it lies beyond the end.
bool SeekTarget(uint64_t position, uint64_t size, int64_t offset, FileOrigin origin, uint64_t& target)
{
    int64_t base = 0;
    if (origin == kSeekEnd)
        base = int64_t(size);
    else if (origin == kSeekCurrent)
        base = int64_t(position);
    int64_t result;
    // A size or position too large for int64_t turns negative in the cast, and the first test
    // refuses it.
    if (base < 0 || __builtin_add_overflow(base, offset, &result) || result < 0)
        return false;
    target = uint64_t(result);
    return true;
}

bool CopyPathChecked(char (&destination)[kMaxPathLength], const char* source)
{
    if (source == nullptr)
    {
        destination[0] = '\0';
        return true;
    }
    // The scan stops at the buffer size, so a very long source is not read to its end. 1039
    // characters still fit with the terminator; 1040 are refused.
    const size_t length = strnlen(source, kMaxPathLength);
    if (length >= kMaxPathLength)
    {
        destination[0] = '\0';
        return false;
    }
    memcpy(destination, source, length + 1);
    return true;
}

// True means the entry is to be left out. With 0x20 set, ".git", "CVS" and "notes~" match; with
// 0x40 set, a file "a.TMP" matches but a directory of that name does not.
bool FileNameMatchesIgnoreFilters(const char* name, bool isDirectory, uint32_t flags)
{
    const size_t length = strlen(name);
    if (flags & kEnumerateSkipDotCvsAndBackups)
    {
        if (name[0] == '.' || strcasecmp(name, "cvs") == 0 || (length > 0 && name[length - 1] == '~'))
            return true;
    }
    if ((flags & kEnumerateSkipTmpFiles) && !isDirectory)
    {
        if (length >= 4 && strcasecmp(name + length - 4, ".tmp") == 0)
            return true;
    }
    return false;
}

FileSystemEntry::FileSystemEntry()
    : handler(nullptr), accessorHandler(nullptr), file(nullptr), error(kFileErrorNone)
{
    path[0] = '\0';
}

FileSystemEntry::FileSystemEntry(const char* p) : FileSystemEntry()
{
    Set(p);
}

// `file` starts as null, so two entries do not share one open file. The handler is attached last,
// when the path it may look at is in place.
FileSystemEntry::FileSystemEntry(const FileSystemEntry& other)
    : handler(other.handler), accessorHandler(other.accessorHandler), file(nullptr), error(kFileErrorNone)
{
    memcpy(path, other.path, strnlen(other.path, kMaxPathLength - 1));
    path[strnlen(other.path, kMaxPathLength - 1)] = '\0';
    if (handler)
        handler->AttachEntry(*this);
}

FileSystemEntry::~FileSystemEntry()
{
    if (handler)
        handler->DetachEntry(*this);
}

FileSystemEntry& FileSystemEntry::operator=(const FileSystemEntry& other)
{
    CopyFrom(other);
    return *this;
}

void FileSystemEntry::CopyFrom(const FileSystemEntry& other)
{
    // Copying an entry onto itself would detach it and drop its open file, so nothing is done.
    if (&other == this)
        return;
    // The old handler is detached while the entry still holds the old path and file.
    if (handler)
        handler->DetachEntry(*this);
    const size_t length = strnlen(other.path, kMaxPathLength - 1);
    memmove(path, other.path, length);
    path[length] = '\0';
    handler = other.handler;
    accessorHandler = other.accessorHandler;
    file = nullptr;
    error = kFileErrorNone;
    if (handler)
        handler->AttachEntry(*this);
}

bool FileSystemEntry::Set(const char* p)
{
    // Copying a blank entry detaches the previous handler and clears path, file and error. `p`
    // must therefore not point into this entry's own path.
    CopyFrom(FileSystemEntry());
    if (!CopyPathChecked(path, p))
    {
        // A cut path would name a different file; refuse it instead.
        ErrorStringMsg("Path is too long (%zu characters, at most %zu allowed): '%.64s...'",
                       strlen(p), kMaxPathLength - 1, p);
        error = kFileErrorOther;
        return false;
    }
    ConvertBackslashesToSlashes(path);
    FileSystem* fs = GetFileSystem();
    // The path is kept and the call succeeds, but without a handler operations such as Exists
    // return false.
    if (fs == nullptr)
        return true;
    FileSystemHandler* found = fs->FindHandlerForPath(p);
    if (found)
        found->AttachEntry(*this);
    return true;
}

bool FileSystemEntry::Exists() const { return handler && handler->Exists(path); }
bool FileSystemEntry::IsDirectory() const { return handler && handler->IsDirectory(path); }
bool FileSystemEntry::CreateAsFile() const { return handler && handler->CreateAsFile(path); }
bool FileSystemEntry::CreateAsDirectory() const { return handler && handler->CreateAsDirectory(path); }
bool FileSystemEntry::Delete(bool recursive) const { return handler && handler->Delete(path, recursive); }
bool FileSystemEntry::IsLocked() const { return handler && handler->IsLocked(path); }
bool FileSystemEntry::SetAttributes(uint32_t mask, uint32_t value) const
{
    return handler && handler->SetAttributes(path, mask, value);
}

uint64_t FileSystemEntry::Size()
{
    // Asks the accessor handler, so an entry that has only an accessor handler can still report
    // its size.
    return accessorHandler ? accessorHandler->Size(*this) : 0;
}

bool FileSystemEntry::Lock(int32_t operation, FileAccessor* accessor)
{
    if (handler == nullptr)
        return false;
    if (!handler->Lock(*this, operation))
        return false;
    if (accessor)
    {
        // The accessor borrows this entry's open file; it is not marked open, so it never
        // closes that file.
        accessor->m_Entry.CopyFrom(*this);
        // Has to follow CopyFrom, which resets the file to null.
        accessor->m_Entry.file = file;
    }
    return true;
}
