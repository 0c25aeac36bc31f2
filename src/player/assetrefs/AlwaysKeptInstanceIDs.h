#pragma once
// Instance IDs that every unload of unused assets keeps: while the marking is installed (the
// player's runtime statics), the collection's extra-roots list holds a callback that marks
// each ID of the set.
#include <cstddef>
#include <cstdint>
#include <set>

class UnusedAssetCollector;

class AlwaysKeptInstanceIDs
{
public:
    // 0 names nothing and is not kept.
    void Add(int32_t instanceID);
    void Remove(int32_t instanceID);
    bool Contains(int32_t instanceID) const { return m_IDs.count(instanceID) != 0; }
    size_t GetCount() const { return m_IDs.size(); }
    void Clear() { m_IDs.clear(); }

    // The extra-roots callback; user data is the set.
    static void MarkRoots(const void* set, UnusedAssetCollector& collector);

private:
    std::set<int32_t> m_IDs;
};

AlwaysKeptInstanceIDs& GetAlwaysKeptInstanceIDs();
// Registers (once) / unregisters the set's marking in the unused-asset roots list.
void InstallAlwaysKeptInstanceIDsMarking();
void RemoveAlwaysKeptInstanceIDsMarking();
