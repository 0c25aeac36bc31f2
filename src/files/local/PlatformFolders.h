#pragma once
// The application's folders as the platform names them. On the device these come from the
// platform layer; on Linux they are XDG folders, or folders below a configured root.
#include "core/paths/PathNameUtility.h"

// With a non-empty root every folder lies below it: <root>/Bundle, <root>/Documents,
// <root>/Library, <root>/Library/Caches. An empty root goes back to the XDG folders.
void SetPlatformFoldersRoot(const char* root);

// The application bundle: the configured root's "Bundle", else the folder of the program.
PathString TolvaDataBundlePath();
// User caches: $XDG_CACHE_HOME/tolva3d, else $HOME/.cache/tolva3d.
PathString TolvaCachesPath();
// User library: $XDG_DATA_HOME/tolva3d, else $HOME/.local/share/tolva3d.
PathString TolvaLibraryPath();
// User documents: the library's "Documents" folder. Empty when no home is known.
PathString TolvaDocumentsPath();

// Marks a file as excluded from device backups (or clears the mark) through the extended
// attribute "user.com.apple.MobileBackup". False when that fails: a file system without
// user attributes, or clearing a mark the file does not have.
bool TolvaSetExcludeFromBackup(const char* path, bool exclude);
