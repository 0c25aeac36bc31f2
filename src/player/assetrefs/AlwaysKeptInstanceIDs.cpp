/*
 * Keeps one process-wide set of instance IDs and reports them to the unused-asset collector as
 * reachable. The registered callback gets the set itself as user data and reads it at collection
 * time, so IDs added or removed later count without registering again.
 */
#include "player/assetrefs/AlwaysKeptInstanceIDs.h"

#include "core/callbacks/GlobalCallbacks.h"
#include "files/unload/UnloadUnusedAssets.h"

void AlwaysKeptInstanceIDs::Add(int32_t instanceID)
{
    if (instanceID != 0)
        m_IDs.insert(instanceID);
}

void AlwaysKeptInstanceIDs::Remove(int32_t instanceID) { m_IDs.erase(instanceID); }

void AlwaysKeptInstanceIDs::MarkRoots(const void* set, UnusedAssetCollector& collector)
{
    for (int32_t instanceID : static_cast<const AlwaysKeptInstanceIDs*>(set)->m_IDs)
        collector.MarkInstanceIDReachable(instanceID);
}

AlwaysKeptInstanceIDs& GetAlwaysKeptInstanceIDs()
{
    static AlwaysKeptInstanceIDs set;
    return set;
}

void InstallAlwaysKeptInstanceIDsMarking()
{
    CallbackArrayWithArg<UnusedAssetCollector&>& roots = GlobalCallbacks::Get().collectUnusedAssetRoots;
    // The function and the set's address together identify the registration, so the removal below
    // has to pass the same pair.
    if (!roots.IsRegistered(&AlwaysKeptInstanceIDs::MarkRoots, &GetAlwaysKeptInstanceIDs()))
        roots.Register(&AlwaysKeptInstanceIDs::MarkRoots, &GetAlwaysKeptInstanceIDs());
}

void RemoveAlwaysKeptInstanceIDsMarking()
{
    GlobalCallbacks::Get().collectUnusedAssetRoots.Unregister(&AlwaysKeptInstanceIDs::MarkRoots, &GetAlwaysKeptInstanceIDs());
}
