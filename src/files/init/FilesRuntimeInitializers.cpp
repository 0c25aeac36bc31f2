#include "files/init/FilesRuntimeInitializers.h"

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
    if (registry == nullptr)
    {
        if (s_ProcessRegistryDone)
            return;
        s_ProcessRegistryDone = true;
        registry = &GetRuntimeInitializationRegistry();
    }
    registry->Register(&CreateFileSystemEntry, &DestroyFileSystemEntry, kFileSystemRuntimeOrder, nullptr);
    registry->Register(&RegisterTypeConversionsEntry, &CleanupTypeConversionsEntry, kTypeConversionsRuntimeOrder, nullptr);
    registry->Register(&InitializeFieldNameConversionsEntry, &CleanupFieldNameConversionsEntry,
                       kFieldNameConversionsRuntimeOrder, nullptr);
}
