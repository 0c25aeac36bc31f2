#include "files/init/FilesRuntimeInitializers.h"

#include <iterator>

#include "files/serialize/TransferConversions.h"
#include "files/vfs/FileSystem.h"

namespace
{
bool s_ProcessRegistryDone = false;

void CreateFileSystemEntry(void*) { CreateFileSystem(); }
void DestroyFileSystemEntry(void*)
{
    if (FileSystem* fs = GetFileSystem())
        fs->SetCurrentDirectory("");
    DestroyFileSystem();
}

void RegisterTypeConversionsEntry(void*) { RegisterTypeConversions(); }
void CleanupTypeConversionsEntry(void*) { CleanupTypeConversions(); }

void InitializeFieldNameConversionsEntry(void*)
{
    InitializeTransferConversionRegistry();
    RegisterEngineFieldNameConversions();
}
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
