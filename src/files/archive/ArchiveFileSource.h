#pragma once
// The archive reader's view of an archive file on disk.
#include "files/archive/ArchiveFormat.h"

// A source reading the file at path (allocated with kMemFile; the reader owns it).
ArchiveByteSource* CreateArchiveFileSource(const char* path);
