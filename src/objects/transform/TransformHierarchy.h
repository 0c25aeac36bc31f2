#pragma once
// TransformHierarchy: the live local values of one transform tree, in parallel arrays by
// slot inside one allocation. Every subtree is one contiguous run of the depth-first chain
// (nextIndices/prevIndices), so moving, copying, marking and notifying a subtree walks
// subtreeSizes[i] slots without touching Transform objects. Free slots form their own
// chain from firstFree.
#include <cstdint>

#include "core/memory/MemLabel.h"
#include "objects/transform/TransformType.h"

class Transform;

// A four-lane float vector aligned for SIMD arithmetic.
struct alignas(16) TransformFloat4
{
    float x, y, z, w;
};

// One slot's local values: position, rotation (x, y, z, w), scale. The fourth lane of
// position and scale carries no meaning.
struct LocalTRS
{
    TransformFloat4 t;
    TransformFloat4 q;
    TransformFloat4 s;
};


uint32_t ClassifyTransformScale(float x, float y, float z);
// Folds a child's type with its ancestor's: 4 is XOR-ed, 1 and 2 OR-ed.
inline uint32_t CombineTransformTypes(uint32_t a, uint32_t b)
{
    return ((a | b) & 3u) | ((a ^ b) & 4u);
}
// Clears the uniform flag when the non-uniform flag is set.
inline uint32_t FinishCombinedTransformType(uint32_t t)
{
    return (t & kNonUniformScale) ? (t & ~uint32_t(kUniformScale)) : t;
}

struct TransformHierarchy
{
    uint32_t capacity;
    int32_t firstFree;
    LocalTRS* localTRS;
    int32_t* parentIndices;
    uint32_t* subtreeSizes;
    Transform** transforms;
    int32_t queueIndex;
    uint64_t combinedChanges;
    uint64_t positionInterest;
    uint64_t rotationInterest;
    uint64_t scaleInterest;
    uint64_t* changeMasks;
    uint64_t* interestMasks;
    uint32_t* hierarchyInterest;
    uint32_t* transformTypes;
    int32_t* nextIndices;
    int32_t* prevIndices;
    MemLabelId memoryLabel;

    static TransformHierarchy* Create(uint32_t capacity, MemLabelId label);
    // Null is allowed; a queued hierarchy leaves the dispatch queue first.
    static void Destroy(TransformHierarchy* h);

    static void CopySubtreeCompact(const TransformHierarchy* src, uint32_t index, TransformHierarchy* dst, uint64_t keepInterest,
                                   uint64_t extraChanges, uint32_t keepHierarchyInterest, bool forClone);
    static void CopySubtreeToFreeSlots(const TransformHierarchy* src, uint32_t index, TransformHierarchy* dst, uint32_t& first,
                                       uint32_t& last, uint64_t keepInterest, uint64_t extraChanges,
                                       uint32_t keepHierarchyInterest, bool forClone);
    // Splices the run first..last into the depth-first chain right after `after`.
    static void LinkAfter(TransformHierarchy* h, uint32_t after, uint32_t first, uint32_t last);
    // Takes the run first..last out of the depth-first chain (links left untouched in the run).
    static void Unlink(TransformHierarchy* h, uint32_t first, uint32_t last);
    // Unlinks the run and splices it onto the head of the free chain.
    static void FreeRun(TransformHierarchy* h, uint32_t first, uint32_t last);
    static void AddToSubtreeSizes(TransformHierarchy* h, uint32_t index, int32_t delta);
    static void RebindTransforms(TransformHierarchy* h, uint32_t index);
    // For cloning: sources[slot] is the source transform of each slot; indexMap maps a source
    // transform's instance ID to its slot (see the cloning code).
    typedef int32_t (*CloneIndexLookup)(void* userData, const Transform* source);
    static void RebindClonedTransforms(TransformHierarchy* h, Transform* const* sources, CloneIndexLookup indexMap,
                                       void* userData, uint32_t index);
    static uint32_t ComputeTransformType(const TransformHierarchy* h, uint32_t index);
    static void UpdateTransformType(TransformHierarchy* h, uint32_t index);
    // mask AND each slot's interest goes into its change mask and the combined changes.
    static void MarkSubtreeChanged(TransformHierarchy* h, uint32_t index, uint64_t mask);
    // The last slot of the run of `index`.
    static uint32_t GetLastInRun(const TransformHierarchy* h, uint32_t index);
};

// The slot after s in its chain. Chains mostly run through consecutive slots: when the
// link says so, the next slot is taken from s itself and not from the loaded link, so a walk
// does not wait for each link before it can start on the next slot (the branch is
// predicted; the result is always the link).
inline int32_t NextInChain(const int32_t* nextIndices, int32_t s)
{
    const int32_t next = nextIndices[s];
    int32_t following = s + 1;
    if (__builtin_expect(next == following, 1))
    {
        // Keeps the compiler from using the equal loaded value instead.
        __asm__("" : "+r"(following));
        return following;
    }
    return next;
}

// Clone masks.
uint64_t GetCloneKeptInterestMask();
uint32_t GetCloneKeptHierarchyInterestMask();
uint64_t GetOwnChangeFlagMask();

// Names one transform inside a hierarchy.
struct TransformAccess
{
    TransformHierarchy* hierarchy;
    uint32_t index;

    bool operator==(const TransformAccess& o) const { return hierarchy == o.hierarchy && index == o.index; }
};

// Checks every invariant of a hierarchy (depth-first chain, subtree sizes, parent indices,
// transform back-links, free chain). Returns an empty text when it holds, otherwise a
// description of the first violation. Used by tests after every operation.
#include <string>
std::string CheckTransformHierarchyInvariants(const TransformHierarchy* h);
