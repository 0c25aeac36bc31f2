/*
 * Keeps a tree of transforms in parallel per-slot arrays, threaded by two linked chains that share
 * the next and previous arrays: a used chain in depth-first order and a free chain. A subtree is
 * therefore a run of the used chain, starting at its top slot and as long as that slot's subtree
 * size. Moving a subtree takes separate steps: copy or unlink the run, splice it in, correct the
 * ancestors' sizes, then rebind the Transform objects. The checker at the end walks the tree and
 * both chains to confirm that these steps left them in agreement.
 */
#include "objects/transform/TransformHierarchy.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/memory/BatchAllocator.h"
#include "core/memory/MemoryManager.h"
#include "objects/transform/Transform.h"
#include "objects/transform/TransformChangeDispatch.h"

namespace
{
// Reads the sign from the raw bits, so -0.0 counts as negative, which a test for f < 0 would miss.
inline bool SignBit(float f)
{
    uint32_t bits;
    memcpy(&bits, &f, 4);
    return (bits >> 31) != 0;
}

// One slot's copy between hierarchies; the masks as the copy operations prescribe.
void CopySlot(const TransformHierarchy* src, uint32_t s, TransformHierarchy* dst, uint32_t d, uint64_t keepInterest,
              uint64_t extraChanges, uint32_t keepHierarchyInterest, bool forClone)
{
    // Parent indices and chain links are not copied, because slot numbers of the source mean
    // nothing in the destination. The Transform pointer is copied as it is, so the slot refers to
    // the source's object until something replaces it.
    dst->localTRS[d] = src->localTRS[s];
    dst->transformTypes[d] = src->transformTypes[s];
    dst->subtreeSizes[d] = src->subtreeSizes[s];
    dst->transforms[d] = src->transforms[s];
    uint64_t interest = src->interestMasks[s];
    uint64_t change;
    uint32_t hierarchyInterest = src->hierarchyInterest[s];
    if (forClone)
    {
        // Interest is narrowed before the changes are derived from it, so a clone never carries a
        // change bit for a system it is not interested in. With interest 0110, keep 0010, extra
        // 1100 and old changes 0010, the clone gets interest 0010 and change 0010; a plain copy
        // gets 0110 for both.
        interest &= keepInterest;
        change = interest & (extraChanges | src->changeMasks[s]);
        hierarchyInterest &= keepHierarchyInterest;
    }
    else
    {
        change = interest & (extraChanges | src->changeMasks[s]);
    }
    dst->interestMasks[d] = interest;
    dst->changeMasks[d] = change;
    dst->hierarchyInterest[d] = hierarchyInterest;
    // Only adds bits, so the summary covers every copied slot; the source's masks and summary stay
    // untouched.
    dst->combinedChanges |= change;
}
}

uint32_t ClassifyTransformScale(float x, float y, float z)
{
    const float eps = 1e-4f;
    // True for one or three negative components, that is, when the scale mirrors. (-1, -1, 1) is
    // not odd, (-1, -1, -1) is.
    const bool odd = SignBit(x) ^ SignBit(y) ^ SignBit(z);
    // All three pairs are compared because closeness within a tolerance does not carry over: 1,
    // 1.00008 and 1.00016 pass for each neighbouring pair but fail between first and last.
    const bool uniform = std::fabs(x - y) <= eps && std::fabs(y - z) <= eps && std::fabs(z - x) <= eps;
    // Tested before uniformity, so (-2, -2, -2) is reported as non-uniform with the odd-negative
    // flag although its components are equal.
    if (odd)
        return kNonUniformScale | kOddNegativeScale;
    if (!uniform)
        return kNonUniformScale;
    if (std::fabs(x - 1.0f) <= eps || std::fabs(y - 1.0f) <= eps || std::fabs(z - 1.0f) <= eps)
        return kNoScale;
    return kUniformScale;
}

TransformHierarchy* TransformHierarchy::Create(uint32_t capacity, MemLabelId label)
{
    // The record and every per-slot array share one block, in the record's field order, so
    // a hierarchy is one allocation and one free.
    TransformHierarchy* h = nullptr;
    // The real record does not exist until Commit, so the fields are described to the allocator
    // through this stack record. After Commit only h is used.
    TransformHierarchy layout{};
    BatchAllocator batch;
    batch.Allocate(h, 1);
    batch.AllocateField(layout.localTRS, 0, &layout, capacity);
    batch.AllocateField(layout.parentIndices, 0, &layout, capacity);
    batch.AllocateField(layout.subtreeSizes, 0, &layout, capacity);
    batch.AllocateField(layout.transforms, 0, &layout, capacity);
    batch.AllocateField(layout.changeMasks, 0, &layout, capacity);
    batch.AllocateField(layout.interestMasks, 0, &layout, capacity);
    batch.AllocateField(layout.hierarchyInterest, 0, &layout, capacity);
    batch.AllocateField(layout.transformTypes, 0, &layout, capacity);
    batch.AllocateField(layout.nextIndices, 0, &layout, capacity);
    batch.AllocateField(layout.prevIndices, 0, &layout, capacity);
    batch.Commit(label);
    h->capacity = capacity;
    h->firstFree = capacity > 0 ? 0 : -1;
    h->queueIndex = -1;
    h->combinedChanges = 0;
    h->memoryLabel = label;
    // The dispatch may not exist yet or any more; the hierarchy then starts with empty interest
    // masks.
    TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr();
    h->positionInterest = dispatch ? dispatch->GetInterestMask(kInterestPosition) : 0;
    h->rotationInterest = dispatch ? dispatch->GetInterestMask(kInterestRotation) : 0;
    h->scaleInterest = dispatch ? dispatch->GetInterestMask(kInterestScale) : 0;
    // Every slot starts in the free chain in index order: capacity 3 gives next 1, 2, -1 and
    // previous -1, 0, 1. CopySubtreeCompact builds on exactly this order.
    for (uint32_t i = 0; i < capacity; ++i)
    {
        h->nextIndices[i] = (i + 1 < capacity) ? int32_t(i + 1) : -1;
        h->prevIndices[i] = int32_t(i) - 1;
        h->transforms[i] = nullptr;
        h->parentIndices[i] = -1;
        h->subtreeSizes[i] = 0;
        h->changeMasks[i] = 0;
        h->interestMasks[i] = 0;
        h->hierarchyInterest[i] = 0;
        h->transformTypes[i] = 0;
        h->localTRS[i] = LocalTRS{{0, 0, 0, 0}, {0, 0, 0, 1}, {1, 1, 1, 0}};
    }
    return h;
}

void TransformHierarchy::Destroy(TransformHierarchy* h)
{
    if (h == nullptr)
        return;
    // A queued hierarchy is held by raw pointer in the dispatch's queue, so it has to leave the
    // queue before its block is freed. The Transform objects its slots point to are not touched.
    if (h->queueIndex >= 0)
    {
        if (TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr())
            dispatch->RemoveFromQueue(h);
    }
    TOLVA_FREE(h->memoryLabel, h);
}

void TransformHierarchy::CopySubtreeCompact(const TransformHierarchy* src, uint32_t index, TransformHierarchy* dst,
                                            uint64_t keepInterest, uint64_t extraChanges, uint32_t keepHierarchyInterest,
                                            bool forClone)
{
    // Expects a newly created destination with capacity for at least n slots; nothing here checks
    // it. Source slots are read in chain order and written to 0, 1, 2 and so on, which turns a
    // scattered run into a contiguous one.
    const uint32_t n = src->subtreeSizes[index];
    int32_t s = int32_t(index);
    for (uint32_t d = 0; d < n; ++d)
    {
        CopySlot(src, uint32_t(s), dst, d, keepInterest, extraChanges, keepHierarchyInterest, forClone);
        s = src->nextIndices[s];
    }
    // Used chain 0..n-1, free chain n..capacity-1 (as created).
    if (n > 0)
        dst->nextIndices[n - 1] = -1;
    if (n < dst->capacity)
    {
        dst->firstFree = int32_t(n);
        dst->prevIndices[n] = -1;
    }
    else
    {
        dst->firstFree = -1;
    }
}

void TransformHierarchy::CopySubtreeToFreeSlots(const TransformHierarchy* src, uint32_t index, TransformHierarchy* dst,
                                                uint32_t& first, uint32_t& last, uint64_t keepInterest, uint64_t extraChanges,
                                                uint32_t keepHierarchyInterest, bool forClone)
{
    // Takes the slots from the head of the free chain, which must hold at least n of them, with n
    // at least 1. The free chain's own links become the links of the run. From free chain 4, 7, 2,
    // 9 with n = 2, the run is 4, 7 and the free chain starts at 2.
    const uint32_t n = src->subtreeSizes[index];
    int32_t s = int32_t(index);
    int32_t d = dst->firstFree;
    first = uint32_t(d);
    last = uint32_t(d);
    for (uint32_t i = 0; i < n; ++i)
    {
        CopySlot(src, uint32_t(s), dst, uint32_t(d), keepInterest, extraChanges, keepHierarchyInterest, forClone);
        last = uint32_t(d);
        s = src->nextIndices[s];
        d = dst->nextIndices[d];
    }
    dst->firstFree = d;
    if (d >= 0)
        dst->prevIndices[d] = -1;
    // Detaches the run at both ends, ready for LinkAfter. This has to follow the loop, which still
    // needs the old link out of the last slot to find the new free head.
    dst->nextIndices[last] = -1;
    dst->prevIndices[first] = -1;
}

void TransformHierarchy::LinkAfter(TransformHierarchy* h, uint32_t after, uint32_t first, uint32_t last)
{
    // Read before it is overwritten, or the rest of the chain would be lost. Inserting run 5, 6
    // after slot 1 in 0, 1, 2 gives 0, 1, 5, 6, 2. Subtree sizes and parent indices are left
    // alone.
    const int32_t next = h->nextIndices[after];
    h->nextIndices[after] = int32_t(first);
    h->prevIndices[first] = int32_t(after);
    h->nextIndices[last] = next;
    if (next >= 0)
        h->prevIndices[next] = int32_t(last);
}

void TransformHierarchy::Unlink(TransformHierarchy* h, uint32_t first, uint32_t last)
{
    // Joins the neighbours only. The run's outer links keep their old values until LinkAfter or
    // FreeRun overwrites them.
    const int32_t prev = h->prevIndices[first];
    const int32_t next = h->nextIndices[last];
    if (prev >= 0)
        h->nextIndices[prev] = next;
    if (next >= 0)
        h->prevIndices[next] = prev;
}

void TransformHierarchy::FreeRun(TransformHierarchy* h, uint32_t first, uint32_t last)
{
    // Must come first, since it reads the outer links that the next lines replace. The run then
    // goes to the front of the free chain: freeing 5, 6 with free head 3 gives 5, 6, 3. Ancestors'
    // subtree sizes are not adjusted here.
    Unlink(h, first, last);
    h->prevIndices[first] = -1;
    h->nextIndices[last] = h->firstFree;
    if (h->firstFree >= 0)
        h->prevIndices[h->firstFree] = int32_t(last);
    h->firstFree = int32_t(first);
}

void TransformHierarchy::AddToSubtreeSizes(TransformHierarchy* h, uint32_t index, int32_t delta)
{
    // Changes the given slot and each ancestor up to the root, so the parent indices on that path
    // must be valid. For an added or removed child run, start at its parent, not at the run
    // itself.
    int32_t i = int32_t(index);
    while (i >= 0)
    {
        h->subtreeSizes[i] = uint32_t(int32_t(h->subtreeSizes[i]) + delta);
        i = h->parentIndices[i];
    }
}

void TransformHierarchy::RebindTransforms(TransformHierarchy* h, uint32_t index)
{
    // Two passes are needed: the first gives each Transform its new slot, the second turns father
    // pointers into parent indices using those slots.
    const uint32_t n = h->subtreeSizes[index];
    int32_t s = int32_t(index);
    for (uint32_t i = 0; i < n; ++i)
    {
        Transform* t = h->transforms[s];
        t->m_Hierarchy = h;
        t->m_HierarchyIndex = uint32_t(s);
        s = h->nextIndices[s];
    }
    // Parents come before their children in the chain, so their indices are already set.
    s = int32_t(index);
    for (uint32_t i = 0; i < n; ++i)
    {
        Transform* t = h->transforms[s];
        // The top of the run takes its index from a father outside the run, so that father must
        // already live in this hierarchy. Slot 0 gets -1 whatever its father pointer says.
        h->parentIndices[s] = (s == 0 || t->m_Father == nullptr) ? -1 : int32_t(t->m_Father->m_HierarchyIndex);
        s = h->nextIndices[s];
    }
}

void TransformHierarchy::RebindClonedTransforms(TransformHierarchy* h, Transform* const* sources, CloneIndexLookup indexMap,
                                                void* userData, uint32_t index)
{
    // Runs to the end of the chain instead of counting a subtree size, so a run that does not
    // start the hierarchy must still be detached. The slots must already hold the clones and valid
    // parent indices; here pointers are derived from indices, the reverse of RebindTransforms.
    for (int32_t s = int32_t(index); s >= 0; s = h->nextIndices[s])
    {
        Transform* t = h->transforms[s];
        t->m_Hierarchy = h;
        t->m_HierarchyIndex = uint32_t(s);
        const int32_t parent = h->parentIndices[s];
        t->m_Father = parent >= 0 ? h->transforms[parent] : nullptr;
        t->m_Children.clear();
        // The source array is indexed by the clone's slot, not by the source's.
        const Transform* source = sources[s];
        for (Transform* sourceChild : source->m_Children)
        {
            int32_t slot = indexMap(userData, sourceChild);
            // A negative result leaves that child out of the clone; the others keep the source's
            // order.
            if (slot >= 0)
                t->m_Children.push_back(h->transforms[slot]);
        }
    }
}

uint32_t TransformHierarchy::ComputeTransformType(const TransformHierarchy* h, uint32_t index)
{
    const TransformFloat4& s = h->localTRS[index].s;
    return ClassifyTransformScale(s.x, s.y, s.z);
}

void TransformHierarchy::UpdateTransformType(TransformHierarchy* h, uint32_t index)
{
    // The type is cached, so it goes stale when the slot's scale is written without a call to
    // this.
    h->transformTypes[index] = ComputeTransformType(h, index);
}

void TransformHierarchy::MarkSubtreeChanged(TransformHierarchy* h, uint32_t index, uint64_t mask)
{
    const uint32_t n = h->subtreeSizes[index];
    // The run is usually the slots index .. index + n - 1 in order (always so in a compacted
    // hierarchy): asking for the cache lines of its start at once spares the walk one memory
    // round trip per line (a long run is a stream the hardware follows by itself). Only a
    // hint; the walk below follows the real chain.
    constexpr uint32_t kPrefetchSlots = 256;
    const uint32_t ahead = n < kPrefetchSlots ? n : kPrefetchSlots;
    // Clamped so that a scattered run near the end of the arrays asks for no address past them:
    // index 250, n = 20 and capacity 260 stop at 260.
    const uint32_t end = index + ahead <= h->capacity ? index + ahead : h->capacity;
    // Eight 64-bit masks or sixteen 32-bit links fill a 64-byte cache line, hence the two step
    // widths.
    for (uint32_t i = index; i < end; i += 8)
    {
        __builtin_prefetch(&h->changeMasks[i], 1);
        __builtin_prefetch(&h->interestMasks[i], 0);
    }
    for (uint32_t i = index; i < end; i += 16)
        __builtin_prefetch(&h->nextIndices[i], 0);
    int32_t s = int32_t(index);
    uint64_t combined = 0;
    for (uint32_t i = 0; i < n; ++i)
    {
        // Only interested systems get a bit: mask 011 with interest 110 marks 010. The union also
        // goes into the hierarchy's summary, but queuing the hierarchy is a separate step.
        const uint64_t m = mask & h->interestMasks[s];
        h->changeMasks[s] |= m;
        combined |= m;
        s = NextInChain(h->nextIndices, s);
    }
    h->combinedChanges |= combined;
}

uint32_t TransformHierarchy::GetLastInRun(const TransformHierarchy* h, uint32_t index)
{
    // Follows size - 1 links, so the cost grows with the subtree and a leaf returns itself.
    int32_t s = int32_t(index);
    for (uint32_t i = 1; i < h->subtreeSizes[index]; ++i)
        s = h->nextIndices[s];
    return uint32_t(s);
}

uint64_t GetCloneKeptInterestMask()
{
    uint64_t mask = 0;
    // A negative index means no such system, and shifting by it would be undefined, so each one is
    // tested first.
    if (gRectTransformChangeSystem >= 0)
        mask |= uint64_t(1) << gRectTransformChangeSystem;
    if (gOwnChangeFlagSystem >= 0)
        mask |= uint64_t(1) << gOwnChangeFlagSystem;
    return mask;
}

uint32_t GetCloneKeptHierarchyInterestMask()
{
    return gRectTransformHierarchySystem >= 0 ? (1u << gRectTransformHierarchySystem) : 0u;
}

uint64_t GetOwnChangeFlagMask()
{
    return gOwnChangeFlagSystem >= 0 ? (uint64_t(1) << gOwnChangeFlagSystem) : 0;
}

namespace
{
std::string Violation(const char* what, int32_t slot)
{
    return std::string(what) + " (slot " + std::to_string(slot) + ")";
}

// Recursive walk of the Transform tree that must match the chain.
bool WalkTree(const TransformHierarchy* h, const Transform* t, int32_t& cursor, int32_t parentSlot, std::string& error,
              uint32_t& visited)
{
    // The cursor is shared by the whole recursion. Each call consumes one chain slot, so after a
    // child returns it stands at the next sibling or just past the subtree.
    if (cursor < 0)
    {
        error = "chain ended before every transform of the tree was visited";
        return false;
    }
    const int32_t slot = cursor;
    if (h->transforms[slot] != t)
    {
        error = Violation("chain order differs from the depth-first order of m_Children", slot);
        return false;
    }
    if (t->GetHierarchy() != h || t->GetHierarchyIndex() != uint32_t(slot))
    {
        error = Violation("transform does not point back to its slot", slot);
        return false;
    }
    if (h->parentIndices[slot] != parentSlot)
    {
        error = Violation("parent index differs from the slot of m_Father", slot);
        return false;
    }
    // When the slot has a parent pointer but no parent slot, the first half already fails, so the
    // second never indexes with -1.
    if ((t->GetParent() == nullptr) != (parentSlot < 0) ||
        (t->GetParent() != nullptr && h->transforms[parentSlot] != t->GetParent()))
    {
        error = Violation("m_Father differs from the transform at the parent slot", slot);
        return false;
    }
    ++visited;
    const uint32_t before = visited;
    cursor = h->nextIndices[slot];
    if (cursor >= 0 && h->prevIndices[cursor] != slot)
    {
        error = Violation("previous link does not match the next link", cursor);
        return false;
    }
    for (const Transform* child : t->GetChildrenInternal())
    {
        if (child == nullptr)
        {
            error = Violation("null child", slot);
            return false;
        }
        if (!WalkTree(h, child, cursor, slot, error, visited))
            return false;
    }
    // The count taken before the children already includes this transform, hence the + 1. A root
    // with two leaves has before = 1 and visited = 3, which gives 3.
    if (h->subtreeSizes[slot] != visited - before + 1)
    {
        error = Violation("subtree size differs from the transforms of the subtree", slot);
        return false;
    }
    return true;
}
}

std::string CheckTransformHierarchyInvariants(const TransformHierarchy* h)
{
    // Returns an empty string when everything holds, otherwise the first violation found.
    if (h == nullptr)
        return "no hierarchy";
    const Transform* root = h->transforms[0];
    if (root == nullptr)
        return "slot 0 is empty";
    if (h->parentIndices[0] != -1)
        return "slot 0 has a parent index";
    if (h->prevIndices[0] != -1)
        return "slot 0 has a previous link";
    std::string error;
    int32_t cursor = 0;
    uint32_t visited = 0;
    if (!WalkTree(h, root, cursor, -1, error, visited))
        return error;
    if (cursor != -1)
        return Violation("chain goes on past the last transform of the tree", cursor);
    if (h->subtreeSizes[0] != visited)
        return "subtree size of slot 0 differs from the used slots";
    // Free chain: every remaining slot exactly once, links consistent.
    std::vector<char> seen(h->capacity, 0);
    // This walk ends, because WalkTree has just followed the same links to -1.
    for (int32_t s = 0; s >= 0; s = h->nextIndices[s])
        seen[size_t(s)] = 1;
    uint32_t freeCount = 0;
    int32_t prev = -1;
    for (int32_t s = h->firstFree; s >= 0; s = h->nextIndices[s])
    {
        // Marking visited slots also stops a free chain that loops back on itself or runs into the
        // used chain.
        if (uint32_t(s) >= h->capacity || seen[size_t(s)])
            return Violation("free chain reaches a used or repeated slot", s);
        if (h->prevIndices[s] != prev)
            return Violation("free chain previous link is wrong", s);
        seen[size_t(s)] = 1;
        prev = s;
        ++freeCount;
    }
    // Catches slots that are in neither chain: capacity 8 with 5 used and 2 free leaves one
    // unaccounted for.
    if (freeCount + visited != h->capacity)
        return "used and free slots do not add up to the capacity (" + std::to_string(visited) + " + " +
               std::to_string(freeCount) + " != " + std::to_string(h->capacity) + ")";
    return std::string();
}
