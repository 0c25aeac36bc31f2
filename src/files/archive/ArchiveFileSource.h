#pragma once
// The archive reader's view of an archive file in the virtual file system.
#include "files/archive/ArchiveFormat.h"
#include "files/vfs/FileSystemEntry.h"

// A source reading the entry's file through a file accessor (allocated with kMemFile; the
// reader owns it).
ArchiveByteSource* CreateArchiveFileSource(const FileSystemEntry& entry);
ArchiveByteSource* CreateArchiveFileSource(const char* path);
