#pragma once
// Transform change dispatch. Systems that keep transform-derived data register here instead
// of being called on every change:
// - TransformChangeDispatch: up to 64 change systems, one bit each in per-transform masks.
//   Setters mark the interested systems' bits; a system collects and clears its own bits,
//   usually once a frame, in one pass over the queued hierarchies that runs as parallel jobs
//   while the calling thread waits.
// - TransformHierarchyChangeDispatch: up to 31 systems called back at once when hierarchies
//   are restructured, with the affected transforms that are interested in them.
// Registration, queuing and hierarchy-change dispatch run on the main thread.
#include <cstdint>

#include "core/containers/dynamic_array.h"
#include "objects/transform/TransformHierarchy.h"

enum TransformInterestKind : uint32_t
{
    kInterestPosition = 0,
    kInterestRotation = 1,
    kInterestScale = 2,
    kInterestRendererMark = 3,
    kInterestParent = 4,
    kInterestSiblingOrder = 5,
    kInterestAnimationMark = 6,
    kInterestKindCount = 7,
};

enum TransformHierarchyChangeKind : uint32_t
{
    kHierarchyRebuilt = 1,
    kHierarchyChildrenChanged = 2,
    kHierarchyReparented = 4,
    kHierarchyRebuiltAndReparented = 5,
    kHierarchyRemoved = 8,
};

inline constexpr int kMaxTransformChangeSystems = 64;
inline constexpr int kMaxTransformHierarchyChangeSystems = 31;
// Hierarchy-change lists up to this size live on the stack.
inline constexpr uint32_t kHierarchyChangeStackEntries = 124;
// Entries per delivered batch of a dispatch pass.
inline constexpr uint32_t kTransformChangeBatchSize = 32;

// How a pass runs its range jobs when the engine's job system is not running (tools, tests,
// start-up): by default one after another on the calling thread. With the job system's main
// queue the ranges always run as a job batch on its workers. A runner must have run all
// `jobCount` jobs (job(userData, i) for i in 0..jobCount-1) before it returns; the jobs may
// run concurrently. `workerCount` sizes the ranges as the job system's worker count would.
struct TransformDispatchJobRunner
{
    void (*run)(void* runnerData, void (*job)(void* userData, uint32_t jobIndex), void* userData, uint32_t jobCount);
    void* runnerData;
    uint32_t workerCount;
};
void SetTransformDispatchJobRunner(const TransformDispatchJobRunner& runner);
TransformDispatchJobRunner GetTransformDispatchJobRunner();

typedef void (*TransformChangeCallback)(void* userData, uint32_t jobIndex, const TransformAccess* entries, const uint64_t* masks,
                                        uint32_t count);
typedef void (*TransformChangeCompletion)(void* userData);

class TransformChangeDispatch
{
public:
    TransformChangeDispatch();
    ~TransformChangeDispatch();

    int32_t RegisterSystem(uint32_t interestKinds);
    void UnregisterSystem(int32_t& index);
    uint64_t GetSystemMaskForInterests(uint32_t interestKinds) const;
    uint64_t GetInterestMask(uint32_t kind) const { return m_InterestMasks[kind]; }
    void SetSystemInterested(TransformHierarchy* h, uint32_t slot, int32_t system, bool interested);
    bool IsSystemInterested(const TransformHierarchy* h, uint32_t slot, int32_t system) const;
    void QueueHierarchy(TransformHierarchy* h);
    // Whether QueueHierarchy(h) would change the combined changes or the queue; only reads.
    bool WouldQueueHierarchyChange(const TransformHierarchy* h) const;
    void RemoveFromQueue(TransformHierarchy* h);

    void IterateChangedTransforms(uint64_t mask, TransformChangeCallback callback, void* userData,
                                  TransformChangeCompletion completion);
    uint32_t GetAndClearChangedTransforms(int32_t system, dynamic_array<TransformAccess>& out);
    uint32_t GetChangedTransformsForSystemMask(uint64_t systemMask, dynamic_array<TransformAccess>& out,
                                               dynamic_array<uint64_t>& outMasks);
    bool AnyTransformChanged(uint64_t systemMask);

    uint64_t GetCombinedChanges() const { return m_CombinedChanges; }
    uint64_t GetUsedSystems() const { return m_UsedSystems; }
    uint64_t GetNeverQueueMask() const { return m_NeverQueueMask; }
    void SetNeverQueueMask(uint64_t mask) { m_NeverQueueMask = mask; }
    size_t GetQueueSize() const { return m_Queue.size(); }
    TransformHierarchy* GetQueuedHierarchy(size_t i) const { return m_Queue[i]; }
    // Clears a system's bit from the used set and every interest mask (class clean-up).
    void ClearSystemBits(int32_t index);

    struct PassRecord;

private:
    uint64_t m_CombinedChanges;
    dynamic_array<TransformHierarchy*> m_Queue;
    uint64_t m_InterestMasks[kInterestKindCount];
    uint64_t m_UsedSystems;
    uint64_t m_NeverQueueMask;
};

typedef void (*TransformHierarchyChangeCallback)(const TransformAccess* entries, uint32_t count);

class TransformHierarchyChangeDispatch
{
public:
    TransformHierarchyChangeDispatch();

    int32_t RegisterSystem(uint32_t kinds, TransformHierarchyChangeCallback callback);
    void UnregisterSystem(int32_t& slot);
    static void SetSystemInterested(TransformHierarchy* h, uint32_t slot, int32_t system, bool interested);
    void DispatchToSubtree(TransformHierarchy* h, uint32_t slot, uint32_t kind);
    void DispatchToAncestors(TransformHierarchy* h, int32_t slot, uint32_t kind);
    uint32_t GetUsedSlots() const { return m_UsedSlots; }

    // Where the last dispatch kept its list (true: a temporary allocation), for tests.
    bool LastListWasAllocated() const { return m_LastListAllocated; }

private:
    template<class CollectChain>
    void Dispatch(TransformHierarchy* h, uint32_t n, uint32_t kind, CollectChain&& chain);

    struct Slot
    {
        uint32_t kinds;
        TransformHierarchyChangeCallback callback;
    };
    uint32_t m_UsedSlots;
    Slot m_Slots[kMaxTransformHierarchyChangeSystems];
    bool m_LastListAllocated;
};

// The two singletons. They are created before the first class or module registers a system
// (the Transform class's init creates them when nobody did) and destroyed at clean-up.
void CreateTransformChangeDispatch();
void DestroyTransformChangeDispatch();
TransformChangeDispatch* GetTransformChangeDispatchPtr();
TransformChangeDispatch& GetTransformChangeDispatch();
void CreateTransformHierarchyChangeDispatch();
void DestroyTransformHierarchyChangeDispatch();
TransformHierarchyChangeDispatch* GetTransformHierarchyChangeDispatchPtr();
TransformHierarchyChangeDispatch& GetTransformHierarchyChangeDispatch();

class Transform;
void QueueTransformHierarchyChanges(Transform* transform);
void QueueTransformHierarchyChanges(const TransformAccess& access);
