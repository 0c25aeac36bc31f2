#pragma once
// The folders the player keeps cached data in between runs: the cache root "TolvaCache" in
// the user's library directory, one folder per cache below it, and the "Temp" folder of work
// folders that are only kept while their "__lock" is held.
#include "core/strings/String.h"

inline constexpr const char* kCacheRootFolderName = "TolvaCache";
inline constexpr const char* kTempCacheFolderName = "Temp";
inline constexpr const char* kWorkFolderLockName = "__lock";

// The library directory joined with "TolvaCache"; empty when there is no library directory.
core::string GetCacheRoot();

// The root for an empty name without create; otherwise the root joined with the name, made
// (with its parents) when create is set, and empty when that fails. Without a root, or for a
// name that would leave the root ("." or ".." components), the result is empty.
core::string GetCachePath(const core::string& name, bool create);

// The path when it already names a directory; otherwise the directory is created with its
// missing parents (one creation at a time in the process) and the path answered, or an empty
// string when it could not be created.
core::string CreateCacheDirectoryIfMissing(const core::string& path);

// Deletes every entry of the Temp folder except work folders that hold a "__lock" file and
// something locked by another holder. Entries that cannot be deleted stay, silently.
void CleanTempCacheFolder();

// Whether a name stays inside the folder it is joined to: no "." or ".." component.
bool IsCacheRelativeName(const core::string& name);
