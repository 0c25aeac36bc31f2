#pragma once
// Directory and file operations on paths, through the virtual file system. Paths are made
// absolute first unless stated.
#include <cstdint>
#include <set>

#include "core/paths/PathNameUtility.h"

PathString PathToAbsolute(const PathString& path);
bool IsAbsolutePath(const PathString& path);
PathString GetCurrentDirectory();
void SetCurrentDirectory(const PathString& path);

bool PathExists(const PathString& path);
bool FileExists(const PathString& path);
bool DirectoryExists(const PathString& path);
// The path is used as given.
bool IsFileLocked(const PathString& path);
uint64_t GetFileLength(const PathString& path);
bool SetFileAttributes(const PathString& path, uint32_t mask, uint32_t value);

bool CreateDirectory(const PathString& path);
bool CreateDirectoryRecursive(const PathString& path);
bool CreateDirectoryIfMissing(const char* path, bool recursive);
bool CreateFileIfMissing(const char* path);
bool DeleteFileOrDirectory(const char* path, bool recursive);
bool DeletePathRecursive(const PathString& path);

// Directory listings: ordered, without duplicates.
typedef std::set<PathString> PathSet;
enum DirectoryContentsMode
{
    kContentsRelativeToCurrentDirectory = 0,
    kContentsRelativeToBasePath = 1,
    kContentsAsListed = 2,
};
bool GetDirectoryContents(const PathString& path, uint32_t filterFlags, PathSet& out, DirectoryContentsMode mode,
                          const PathString& basePath = PathString());
bool GetDirectoryContents(const PathString& path, PathSet& out);

bool ReadTextFile(PathString& out, const PathString& path);
// The path is used as given.
bool ReadFromFile(const PathString& path, void* buffer, uint64_t offset, uint64_t count);
