#pragma once
// The mark-and-sweep collection of unused assets: everything reachable from the scenes, the
// global managers, registered root providers and (optionally) the managed heap survives;
// every other asset and every other object that belongs to no scene is destroyed.
#include <cstdint>
#include <unordered_map>
#include <vector>

class Object;

class UnusedAssetCollector
{
public:
    struct Entry
    {
        Object* object;
        uint32_t info;
    };
    static constexpr uint32_t kTypeIndexMask = (1u << 29) - 1;
    static constexpr uint32_t kMarkedBit = 1u << 29;
    static constexpr uint32_t kPersistentBit = 1u << 30;
    static constexpr uint32_t kKeepBit = 1u << 31;

    // Marks an instance ID reachable; 0, excluded, already marked and unknown IDs are ignored.
    void MarkInstanceIDReachable(int32_t instanceID);

private:
    friend void UnloadUnusedAssets(bool includeScripts);
    void MarkEntry(uint32_t index);
    void ScanEntry(uint32_t index);

    std::vector<Entry> m_Objects;
    std::vector<uint32_t> m_Roots;
    std::unordered_map<int32_t, uint32_t> m_Mapping;
    std::vector<uint32_t> m_Pending;
    bool m_IncludeScripts = false;
};

inline void MarkInstanceIDReachable(int32_t instanceID, UnusedAssetCollector& collector)
{
    collector.MarkInstanceIDReachable(instanceID);
}

// The scripting layer's walk of the managed heap (a null walk stands in until the scripting
// runtime is plugged in).
class ManagedHeapLivenessWalk
{
public:
    virtual ~ManagedHeapLivenessWalk() = default;
    // Begins the walk; `report` marks the native object of each managed engine object found.
    virtual void Begin(void (*report)(int32_t instanceID, void* collector), void* collector) = 0;
    // Adds a managed object (a script instance, a coroutine) as a root of the walk.
    virtual void AddRoot(Object* scriptBehaviour) = 0;
    virtual void Finish() = 0;
    virtual void Release() = 0;
};
void SetManagedHeapLivenessWalk(ManagedHeapLivenessWalk* walk);

// How the collected objects are destroyed; the default is the object model's
// BatchDeleteObjects (destructors on the "BatchDeleteObjects" worker when it runs). Tests
// may install another.
typedef void (*BatchDeleteObjectsFunction)(const int32_t* instanceIDs, int32_t count);
void SetBatchDeleteObjectsFunction(BatchDeleteObjectsFunction function);

void UnloadUnusedAssets(bool includeScripts);
