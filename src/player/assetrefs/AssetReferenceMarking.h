#pragma once
// Assets held through asset references survive an unload of unused assets: while the
// process-wide asset-reference storage exists, the collection's extra-roots list holds a
// callback that marks every instance ID the storage counts.
class AssetReferenceStorage;
class UnusedAssetCollector;

// Attaches the marking to every storage made from now on (and to the one that exists now).
void InstallAssetReferenceMarking();
void RemoveAssetReferenceMarking();

// The extra-roots callback; user data is the storage.
void MarkAssetReferences(const void* storage, UnusedAssetCollector& collector);
