/*
 * Supplies the defaults for operations a file system need not implement: attaching makes the
 * handler serve both the path and the open file, and several unsupported operations fail with
 * kFileErrorNotSupported in the entry.
 */
#include "files/vfs/FileSystemHandler.h"

void FileSystemHandler::AttachEntry(FileSystemEntry& entry)
{
    entry.handler = this;
    entry.accessorHandler = this;
}

void FileSystemHandler::DetachEntry(FileSystemEntry&) {}

bool FileSystemHandler::IsReadOnly(FileSystemEntry& entry)
{
    entry.error = kFileErrorNotSupported;
    return false;
}

bool FileSystemHandler::Reserved26(const char*) { return false; }

bool FileSystemHandler::DeleteRecursive(const char* path)
{
    Delete(path, true);
    return true;
}

bool FileSystemHandler::SetReadOnly(FileSystemEntry& entry, bool)
{
    entry.error = kFileErrorNotSupported;
    return false;
}

bool FileSystemHandler::Move(FileSystemEntry& from, FileSystemEntry&)
{
    // The error is recorded in the source entry only.
    from.error = kFileErrorNotSupported;
    return false;
}

int64_t FileSystemHandler::Reserved37(const char*) { return 0; }

bool FileSystemHandler::Reserved42(FileSystemEntry& entry)
{
    entry.error = kFileErrorNotSupported;
    return false;
}

// A handler that keeps this default is passed over when FileSystem::ToAbsolutePath resolves a
// relative path.
bool FileSystemHandler::ResolvesRelativePaths(const char*) { return false; }
