/*
 * Ties the marking callback to the life of the asset-reference storage through two hooks: one
 * registers the callback when a storage is created, the other unregisters it when the storage is
 * being destroyed.
 */
#include "player/assetrefs/AssetReferenceMarking.h"

#include "core/assetrefs/AssetReference.h"
#include "core/callbacks/GlobalCallbacks.h"
#include "files/unload/UnloadUnusedAssets.h"

namespace
{
void OnStorageCreated(AssetReferenceStorage& storage)
{
    GlobalCallbacks::Get().collectUnusedAssetRoots.Register(&MarkAssetReferences, &storage);
}

void OnStorageDestroying(AssetReferenceStorage& storage)
{
    GlobalCallbacks::Get().collectUnusedAssetRoots.Unregister(&MarkAssetReferences, &storage);
}
} // namespace

void MarkAssetReferences(const void* storage, UnusedAssetCollector& collector)
{
    static_cast<const AssetReferenceStorage*>(storage)->ForEachInstanceID(
        [&collector](int32_t instanceID) { collector.MarkInstanceIDReachable(instanceID); });
}

void InstallAssetReferenceMarking()
{
    SetAssetReferenceStorageHooks(&OnStorageCreated, &OnStorageDestroying);
    AssetReferenceStorage* storage = GetAssetReferenceStorage();
    // A storage older than the hooks never ran OnStorageCreated and is caught up here, unless an
    // earlier install already did so.
    if (storage != nullptr && !GlobalCallbacks::Get().collectUnusedAssetRoots.IsRegistered(&MarkAssetReferences, storage))
        OnStorageCreated(*storage);
}

void RemoveAssetReferenceMarking()
{
    // With the hooks cleared, the storage's destruction would no longer take its pointer out of
    // the roots.
    if (AssetReferenceStorage* storage = GetAssetReferenceStorage())
        OnStorageDestroying(*storage);
    SetAssetReferenceStorageHooks(nullptr, nullptr);
}
