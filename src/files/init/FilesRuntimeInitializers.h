#pragma once
// The files library's entries in the runtime initialisation registry. The program calls
// RegisterFilesRuntimeInitializers once, before RuntimeStaticInitialize, so that the
// registry walk creates the file system before any other initialiser touches a file and
// fills the serialization tables before any file is read.
#include <climits>

#include "core/init/RuntimeInitializeAndCleanup.h"

// The file system comes first and goes last.
inline constexpr int32_t kFileSystemRuntimeOrder = INT32_MIN;
inline constexpr int32_t kTypeConversionsRuntimeOrder = 0;
// After the order-0 units: the field-name changes of derived classes ask the type registry.
inline constexpr int32_t kFieldNameConversionsRuntimeOrder = 1;

// Registers into `registry` (the process registry when null): the file system (created with
// the archive file system installed for the player data archive, and at clean-up its current
// directory reset, the file system destroyed and the archive support uninstalled), the conversion
// table (filled and emptied) and the field-name table (created with the engine's field-name
// changes, destroyed). Registers once per registry given; a second call for the process
// registry does nothing.
void RegisterFilesRuntimeInitializers(RuntimeInitializationRegistry* registry = nullptr);
