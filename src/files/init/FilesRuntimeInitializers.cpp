#include "files/init/FilesRuntimeInitializers.h"

#include <iterator>

#include "files/archive/ArchiveFileSystem.h"
#include "files/async/AsyncReadManager.h"
#include "files/vfs/FileSystem.h"
#include "serialize/transfer/TransferConversions.h"

namespace
{
bool s_ProcessRegistryDone = false;

// The player data archive is mounted by the start-up once the engine core is up, so the
// archive file system must be installed with the file system itself.
void CreateFileSystemEntry(void*)
{
    CreateFileSystem();
    InstallArchiveFileSystemSupport();
}
void DestroyFileSystemEntry(void*)
{
    // Files the read manager keeps open belong to the file system's handlers.
    if (AsyncReadManager* reads = GetAsyncReadManager())
        reads->CloseAllCachedFiles();
    if (FileSystem* fs = GetFileSystem())
        fs->SetCurrentDirectory("");
    // The file system destroys a mounted archive through the installed support: uninstall after.
    DestroyFileSystem();
    SetPlayerDataArchiveSupport(nullptr);
}

void RegisterTypeConversionsEntry(void*) { RegisterTypeConversions(); }
void CleanupTypeConversionsEntry(void*) { CleanupTypeConversions(); }

// The classes fill the field-name table from their own start-up code.
void InitializeFieldNameConversionsEntry(void*) { InitializeTransferConversionRegistry(); }
void CleanupFieldNameConversionsEntry(void*) { CleanupTransferConversionRegistry(); }
} // namespace

void RegisterFilesRuntimeInitializers(RuntimeInitializationRegistry* registry)
{
    static const RuntimeInitializeAndCleanupEntry kEntries[] = {
        {&CreateFileSystemEntry, &DestroyFileSystemEntry, kFileSystemRuntimeOrder},
        {&RegisterTypeConversionsEntry, &CleanupTypeConversionsEntry, kTypeConversionsRuntimeOrder},
        {&InitializeFieldNameConversionsEntry, &CleanupFieldNameConversionsEntry, kFieldNameConversionsRuntimeOrder},
    };
    RegisterRuntimeEntries(kEntries, std::size(kEntries), registry, s_ProcessRegistryDone);
}
