/*
 * Records which transform hierarchies hold unreported changes and hands the changed slots to
 * interested systems in batches. Each registered system owns one bit; writers set that bit in a
 * hierarchy's masks and then queue the hierarchy, and a pass over the queue takes the requested
 * bits out and passes the slots to a callback. A pass splits the queue into ranges that run as
 * jobs or through a replaceable runner, then compacts what still has changes for other systems.
 * Structural changes take a second path without a queue: callbacks run at once over a subtree or
 * an ancestor line.
 */
#include "objects/transform/TransformChangeDispatch.h"

#include <atomic>
#include <cstring>

#include "core/init/RuntimeInitializeAndCleanup.h"
#include "core/jobs/JobBatch.h"
#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "objects/transform/Transform.h"

namespace
{
// Null until the matching create function has run; QueueTransformHierarchyChanges tests the first
// one for that reason.
TransformChangeDispatch* gTransformChangeDispatch = nullptr;
TransformHierarchyChangeDispatch* gTransformHierarchyChangeDispatch = nullptr;

// Runs the jobs one after another on the calling thread, so a pass is complete when this returns.
void RunJobsInline(void*, void (*job)(void*, uint32_t), void* userData, uint32_t jobCount)
{
    for (uint32_t i = 0; i < jobCount; ++i)
        job(userData, i);
}
// Inline by default; a few ranges so that the queue compaction works the same as with
// workers.
TransformDispatchJobRunner gJobRunner{&RunJobsInline, nullptr, 4};

inline int LowestClearBit(uint64_t used)
{
    // Inverting turns the lowest free bit into the lowest set one: used = 0b1011 gives a free mask
    // ending in 0100 and the result 2. A full mask is answered with -1 first, because
    // __builtin_ctzll has no defined result for 0.
    const uint64_t freeBits = ~used;
    return freeBits == 0 ? -1 : __builtin_ctzll(freeBits);
}
}

// A runner without a run function restores the inline default. A runner has to finish all its jobs
// before run returns, since the pass reads their results and frees their data right after.
void SetTransformDispatchJobRunner(const TransformDispatchJobRunner& runner)
{
    gJobRunner = runner.run != nullptr ? runner : TransformDispatchJobRunner{&RunJobsInline, nullptr, 4};
}

TransformDispatchJobRunner GetTransformDispatchJobRunner() { return gJobRunner; }

// ---------------------------------------------------------------------------------------
TransformChangeDispatch::TransformChangeDispatch()
    : m_CombinedChanges(0), m_Queue(kMemDynamicArray), m_InterestMasks{}, m_UsedSystems(0), m_NeverQueueMask(0)
{
}

TransformChangeDispatch::~TransformChangeDispatch()
{
    // Hierarchies still queued keep no pointer into a destroyed dispatch.
    for (TransformHierarchy* h : m_Queue)
        h->queueIndex = -1;
}

// Claims the lowest free bit and adds it to the mask of each requested kind. With bit 3 free and
// interestKinds 0b101, the value 8 goes into the masks of kinds 0 and 2. Returns -1 when no bit is
// left; the other methods taking a system index tolerate that value.
int32_t TransformChangeDispatch::RegisterSystem(uint32_t interestKinds)
{
    const int bit = LowestClearBit(m_UsedSystems);
    if (bit < 0)
    {
        ErrorStringMsg("Only up to %d systems are supported in TransformChangeDispatch", kMaxTransformChangeSystems);
        return -1;
    }
    const uint64_t mask = uint64_t(1) << bit;
    m_UsedSystems |= mask;
    for (uint32_t kind = 0; kind < kInterestKindCount; ++kind)
        if (interestKinds & (1u << kind))
            m_InterestMasks[kind] |= mask;
    return bit;
}

void TransformChangeDispatch::ClearSystemBits(int32_t index)
{
    if (index < 0 || index >= kMaxTransformChangeSystems)
        return;
    const uint64_t mask = ~(uint64_t(1) << index);
    m_UsedSystems &= mask;
    for (uint64_t& m : m_InterestMasks)
        m &= mask;
}

void TransformChangeDispatch::UnregisterSystem(int32_t& index)
{
    // The caller's index is reset to -1 below, so unregistering twice through the same variable
    // does nothing the second time and cannot free a bit that has since gone to another system.
    if (index == -1)
        return;
    ClearSystemBits(index);
    index = -1;
}

// Union of the systems registered for at least one of the given kinds; 0 when there are none.
uint64_t TransformChangeDispatch::GetSystemMaskForInterests(uint32_t interestKinds) const
{
    uint64_t mask = 0;
    for (uint32_t kind = 0; kind < kInterestKindCount; ++kind)
        if (interestKinds & (1u << kind))
            mask |= m_InterestMasks[kind];
    return mask;
}

void TransformChangeDispatch::SetSystemInterested(TransformHierarchy* h, uint32_t slot, int32_t system, bool interested)
{
    // The hierarchy keeps its own copies of the per-kind masks. They are refreshed before the
    // index check, so even a call with system -1 brings them up to date.
    h->positionInterest = m_InterestMasks[kInterestPosition];
    h->rotationInterest = m_InterestMasks[kInterestRotation];
    h->scaleInterest = m_InterestMasks[kInterestScale];
    if (system < 0 || system >= kMaxTransformChangeSystems)
        return;
    const uint64_t bit = uint64_t(1) << system;
    if (interested)
        h->interestMasks[slot] |= bit;
    else
    {
        // A pending change is dropped along with the interest, so the next pass doesn't report
        // this slot to a system that left. The hierarchy's combinedChanges may keep the bit; a
        // pass then walks the chain, finds nothing for it and clears it.
        h->interestMasks[slot] &= ~bit;
        h->changeMasks[slot] &= ~bit;
    }
}

bool TransformChangeDispatch::IsSystemInterested(const TransformHierarchy* h, uint32_t slot, int32_t system) const
{
    if (system < 0 || system >= kMaxTransformChangeSystems)
        return false;
    return (h->interestMasks[slot] >> system) & 1u;
}

// Call this after the change bits are in h->combinedChanges, as both the dispatch-wide mask and
// the decision to queue are taken from it.
void TransformChangeDispatch::QueueHierarchy(TransformHierarchy* h)
{
    // IterateChangedTransforms returns early when this mask lacks the requested bits, so they must
    // be merged even if the hierarchy is already queued.
    m_CombinedChanges |= h->combinedChanges;
    // Only -1 means not queued, which keeps a hierarchy from being entered twice. Changes made up
    // solely of never-queue bits don't justify an entry.
    if (h->queueIndex == -1 && (h->combinedChanges & ~m_NeverQueueMask) != 0)
    {
        h->queueIndex = int32_t(m_Queue.size());
        m_Queue.push_back(h);
    }
}

// Tells, without writing, whether QueueHierarchy would have an effect: either it brings a bit the
// dispatch-wide mask lacks, or it would append the hierarchy. With a dispatch mask of 0b01 and
// hierarchy changes of 0b11, the first test is already true.
bool TransformChangeDispatch::WouldQueueHierarchyChange(const TransformHierarchy* h) const
{
    return (m_CombinedChanges | h->combinedChanges) != m_CombinedChanges ||
           (h->queueIndex == -1 && (h->combinedChanges & ~m_NeverQueueMask) != 0);
}

void TransformChangeDispatch::RemoveFromQueue(TransformHierarchy* h)
{
    // The index is checked against the queue's content, so a hierarchy that isn't queued (-1) or
    // is marked in the middle of a pass (-2) is left alone.
    const int32_t at = h->queueIndex;
    if (at < 0 || size_t(at) >= m_Queue.size() || m_Queue[size_t(at)] != h)
        return;
    // Constant-time removal: the last entry fills the hole, so queue order isn't kept. When h is
    // itself the last entry, lastEntry is h, and its index ends up right only because -1 is
    // written last.
    TransformHierarchy* lastEntry = m_Queue.back();
    m_Queue[size_t(at)] = lastEntry;
    lastEntry->queueIndex = at;
    m_Queue.pop_back();
    h->queueIndex = -1;
}

// The pass record shared by the range jobs.
struct TransformChangeDispatch::PassRecord
{
    uint64_t mask;
    TransformHierarchy** queue;
    void* userData;
    TransformChangeCallback callback;
    TransformChangeCompletion completion;
    uint32_t jobCount;
    uint64_t neverQueueMask;
    uint32_t* rangeStarts;
    uint32_t* rangeCounts; // in: range size; out: kept hierarchies
};

namespace
{
struct RangeJobData
{
    TransformChangeDispatch::PassRecord* pass;
    uint32_t jobIndex;
};
void RangeJob(void* userData, uint32_t jobIndex);
// Adapts the job system's single-pointer signature to the two-argument form that the job runner
// calls.
void RangeJobEntry(void* userData)
{
    RangeJobData& data = *static_cast<RangeJobData*>(userData);
    RangeJob(data.pass, data.jobIndex);
}

// Reports the changes of one range of the queue and packs the hierarchies that still have other
// changes to the front of that range.
void RangeJob(void* userData, uint32_t jobIndex)
{
    TransformChangeDispatch::PassRecord& pass = *static_cast<TransformChangeDispatch::PassRecord*>(userData);
    const uint32_t start = pass.rangeStarts[jobIndex];
    const uint32_t count = pass.rangeCounts[jobIndex];
    TransformAccess entries[kTransformChangeBatchSize];
    uint64_t masks[kTransformChangeBatchSize];
    uint32_t batch = 0;
    uint32_t kept = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        // Each hierarchy is a block of its own: ask ahead for the record two entries on and
        // for the first change-mask and link lines of the next one, whose record is on its
        // way by now (hints only).
        if (i + 2 < count)
            __builtin_prefetch(pass.queue[start + i + 2], 0);
        if (i + 1 < count)
        {
            const TransformHierarchy* following = pass.queue[start + i + 1];
            __builtin_prefetch(following->changeMasks, 1);
            __builtin_prefetch(following->nextIndices, 0);
        }
        TransformHierarchy* h = pass.queue[start + i];
        uint64_t e = h->combinedChanges & ~pass.neverQueueMask;
        if (e & pass.mask)
        {
            // Slot 0 starts the chain through the whole hierarchy, and a negative index ends it.
            for (int32_t s = 0; s >= 0; s = NextInChain(h->nextIndices, s))
            {
                const uint64_t b = h->changeMasks[s] & pass.mask;
                if (b == 0)
                    continue;
                // Only the requested bits are consumed. With change bits 0b0110 and a pass mask of
                // 0b0011, the callback gets 0b0010 and 0b0100 stays for a later pass.
                h->changeMasks[s] &= ~pass.mask;
                entries[batch] = TransformAccess{h, uint32_t(s)};
                masks[batch] = b;
                // A batch can mix slots of several hierarchies, since it is handed over only when
                // full or at the end of the range. The arrays are reused afterwards, so a callback
                // must copy what it wants to keep.
                if (++batch == kTransformChangeBatchSize)
                {
                    pass.callback(pass.userData, jobIndex, entries, masks, batch);
                    batch = 0;
                }
            }
            e &= ~pass.mask;
            h->combinedChanges = e;
        }
        if (e != 0)
        {
            // The final position is unknown until the ranges are compacted. Using -2 rather than
            // -1 keeps QueueHierarchy from appending the hierarchy a second time; the pass writes
            // the real index at its end.
            h->queueIndex = -2;
            // kept never exceeds i, so this overwrites only entries already handled, never one the
            // loop or its prefetches have yet to read.
            pass.queue[start + kept] = h;
            ++kept;
        }
        else
        {
            h->queueIndex = -1;
        }
    }
    if (batch != 0)
        pass.callback(pass.userData, jobIndex, entries, masks, batch);
    pass.rangeCounts[jobIndex] = kept;
}
}

// Reports and clears the changes of the systems in mask, and returns only when all callbacks have
// finished. On worker threads, callbacks of different ranges can run at the same time, told apart
// by their job index.
void TransformChangeDispatch::IterateChangedTransforms(uint64_t mask, TransformChangeCallback callback, void* userData,
                                                       TransformChangeCompletion completion)
{
    // The completion is called even when there is nothing to report, so callers can rely on it in
    // both cases.
    if ((m_CombinedChanges & mask) == 0 || m_Queue.empty())
    {
        if (completion != nullptr)
            completion(userData);
        return;
    }
    const uint32_t queueSize = uint32_t(m_Queue.size());
    const bool onJobSystem = GetJobQueue() != nullptr;
    const int workers = onJobSystem ? GetJobWorkerThreadCount() : int(gJobRunner.workerCount);
    ParallelJobRange ranges[kMaxParallelJobs];
    const uint32_t jobCount = uint32_t(SplitParallelJobRangesForWorkers(ranges, queueSize, 1, workers));

    // One block for the pass record, the range descriptors, the job data and the fences.
    const size_t bytes = sizeof(PassRecord) + sizeof(uint32_t) * 2 * jobCount + sizeof(RangeJobData) * jobCount +
                         sizeof(JobWaitHandle) * jobCount + 16;
    char* block = static_cast<char*>(TOLVA_MALLOC(kMemTempJobAlloc, bytes));
    PassRecord* pass = new (block) PassRecord();
    size_t at = sizeof(PassRecord);
    pass->rangeStarts = reinterpret_cast<uint32_t*>(block + at);
    pass->rangeCounts = pass->rangeStarts + jobCount;
    at += sizeof(uint32_t) * 2 * jobCount;
    // The arrays before this point can end at any multiple of four, so the offset is rounded up to
    // 16: 84 becomes 96. The 16 spare bytes in the block's size pay for this padding.
    at = (at + 15) & ~size_t(15);
    RangeJobData* jobData = reinterpret_cast<RangeJobData*>(block + at);
    at += sizeof(RangeJobData) * jobCount;
    JobWaitHandle* fences = reinterpret_cast<JobWaitHandle*>(block + at);
    for (uint32_t j = 0; j < jobCount; ++j)
    {
        pass->rangeStarts[j] = uint32_t(ranges[j].begin);
        pass->rangeCounts[j] = uint32_t(ranges[j].count);
        jobData[j] = RangeJobData{pass, j};
        new (&fences[j]) JobWaitHandle();
    }
    pass->jobCount = jobCount;
    pass->mask = mask;
    // The jobs work on this raw pointer, so m_Queue must not reallocate until they are done.
    pass->queue = m_Queue.data();
    pass->userData = userData;
    pass->callback = callback;
    pass->completion = completion;
    pass->neverQueueMask = m_NeverQueueMask;

    if (onJobSystem)
    {
        JobBatch batch;
        for (uint32_t j = 0; j < jobCount; ++j)
            batch.AddJob(fences[j], &RangeJobEntry, &jobData[j]);
        batch.Kick();
        // The whole mask can go, because the pass visits each queued hierarchy; bits of other
        // systems stay set for their own passes.
        m_CombinedChanges &= ~mask;
        // Everything below reads the jobs' results, and the block they use is freed at the end, so
        // no job may still be running.
        for (uint32_t j = jobCount; j-- > 0;)
            WaitForJobCompletion(fences[j]);
    }
    else
    {
        m_CombinedChanges &= ~mask;
        gJobRunner.run(gJobRunner.runnerData, &RangeJob, pass, jobCount);
    }

    // Compaction: close the gap behind each range's kept entries with entries taken from the
    // end of the last non-empty later range. Each range is a block whose kept entries are its
    // ranges, so the balanced-block helpers do the taking and find the new end.
    const int64_t jobs = int64_t(pass->jobCount);
    BalancedBlock blocks[kMaxParallelJobs];
    for (int64_t r = 0; r < jobs; ++r)
        blocks[r] = BalancedBlock{int64_t(pass->rangeStarts[r]), int64_t(pass->rangeCounts[r]), 0};
    // Example: ten entries in ranges 0-4 and 5-9 keep 2 and 4. The gap at 2, 3, 4 is filled from
    // positions 8, 7, 6, leaving one entry at 5 and a new size of 6. The last range needs no turn,
    // as nothing follows it.
    for (int64_t r = 0; r + 1 < jobs; ++r)
    {
        int64_t gapAt = blocks[r].firstRange + blocks[r].rangeCount;
        const int64_t gapEnd = blocks[r + 1].firstRange;
        while (gapAt < gapEnd)
        {
            const int64_t from = BalancedBlockRanges::TakeLastRange(blocks, jobs, r);
            // No later range has entries left, so the kept ones already end here.
            if (from < 0)
                break;
            m_Queue[size_t(gapAt++)] = m_Queue[size_t(from)];
            ++blocks[r].rangeCount;
        }
    }
    const uint32_t newSize = uint32_t(BalancedBlockRanges::LastBlockEnd(blocks, jobs));
    m_Queue.resize(newSize);
    // Kept hierarchies still carry -2, and some have moved, so each index is written anew.
    // RemoveFromQueue depends on these being exact.
    for (uint32_t i = 0; i < newSize; ++i)
        m_Queue[i]->queueIndex = int32_t(i);

    if (completion != nullptr)
        completion(userData);
    pass->~PassRecord();
    TOLVA_FREE(kMemTempJobAlloc, block);
}

namespace
{
// Output shared by the range jobs; counter is the next free position in both arrays.
struct CollectState
{
    TransformAccess* entries;
    uint64_t* masks;
    std::atomic<uint32_t> counter{0};
};

void CollectBatch(void* userData, uint32_t, const TransformAccess* entries, const uint64_t* masks, uint32_t count)
{
    CollectState& state = *static_cast<CollectState*>(userData);
    // Reserves a span of its own for each batch: batches of 64 and 10 get positions 0 and 64.
    // Relaxed order is enough because the counter only hands out positions, and the total is read
    // after the pass has ended. With workers, the order of the spans varies from run to run.
    const uint32_t at = state.counter.fetch_add(count, std::memory_order_relaxed);
    memcpy(state.entries + at, entries, sizeof(TransformAccess) * count);
    if (state.masks != nullptr)
        memcpy(state.masks + at, masks, sizeof(uint64_t) * count);
}

void CountBatch(void* userData, uint32_t, const TransformAccess*, const uint64_t*, uint32_t)
{
    // Counts batches, not transforms. Empty batches are never delivered, so a non-zero count
    // proves at least one change.
    static_cast<std::atomic<uint32_t>*>(userData)->fetch_add(1, std::memory_order_relaxed);
}
}

// Fills out and outMasks in parallel, entry by entry, and consumes the reported changes.
uint32_t TransformChangeDispatch::GetChangedTransformsForSystemMask(uint64_t systemMask, dynamic_array<TransformAccess>& out,
                                                                   dynamic_array<uint64_t>& outMasks)
{
    // Upper bound: the full size of each hierarchy with a matching bit. Jobs copy straight into
    // the arrays, which therefore can't grow during the pass; they are cut to the real count
    // afterwards.
    size_t n = 0;
    for (TransformHierarchy* h : m_Queue)
        if (h->combinedChanges & systemMask)
            n += h->subtreeSizes[0];
    out.resize_uninitialized(n);
    outMasks.resize_uninitialized(n);
    CollectState state;
    state.entries = out.data();
    state.masks = outMasks.data();
    IterateChangedTransforms(systemMask, &CollectBatch, &state, nullptr);
    const uint32_t count = state.counter.load();
    out.resize_uninitialized(count);
    outMasks.resize_uninitialized(count);
    return count;
}

uint32_t TransformChangeDispatch::GetAndClearChangedTransforms(int32_t system, dynamic_array<TransformAccess>& out)
{
    // An unregistered system (-1) gets an empty list, and the shift below stays in range.
    if (system < 0 || system >= kMaxTransformChangeSystems)
    {
        out.resize_uninitialized(0);
        return 0;
    }
    const uint64_t mask = uint64_t(1) << system;
    size_t n = 0;
    for (TransformHierarchy* h : m_Queue)
        if (h->combinedChanges & mask)
            n += h->subtreeSizes[0];
    out.resize_uninitialized(n);
    CollectState state;
    state.entries = out.data();
    state.masks = nullptr;
    IterateChangedTransforms(mask, &CollectBatch, &state, nullptr);
    const uint32_t count = state.counter.load();
    out.resize_uninitialized(count);
    return count;
}

// Runs a full pass, so asking also clears the changes: a second call returns false unless
// something changed in between.
bool TransformChangeDispatch::AnyTransformChanged(uint64_t systemMask)
{
    std::atomic<uint32_t> batches{0};
    IterateChangedTransforms(systemMask, &CountBatch, &batches, nullptr);
    return batches.load() != 0;
}

// ---------------------------------------------------------------------------------------
TransformHierarchyChangeDispatch::TransformHierarchyChangeDispatch() : m_UsedSlots(0), m_Slots{}, m_LastListAllocated(false) {}

// A slot counts as free while its kinds are 0, so kinds must be non-zero for the registration to
// hold.
int32_t TransformHierarchyChangeDispatch::RegisterSystem(uint32_t kinds, TransformHierarchyChangeCallback callback)
{
    for (int i = 0; i < kMaxTransformHierarchyChangeSystems; ++i)
    {
        if (m_Slots[i].kinds == 0)
        {
            m_Slots[i].kinds = kinds;
            m_Slots[i].callback = callback;
            m_UsedSlots |= 1u << i;
            return i;
        }
    }
    ErrorStringMsg("TransformHierarchyChangeDispatch only supports up to 31 systems");
    return -1;
}

void TransformHierarchyChangeDispatch::UnregisterSystem(int32_t& slot)
{
    if (slot == -1)
        return;
    if (slot >= 0 && slot < kMaxTransformHierarchyChangeSystems)
    {
        m_UsedSlots &= ~(1u << slot);
        m_Slots[slot].kinds = 0;
        m_Slots[slot].callback = nullptr;
    }
    slot = -1;
}

// Interest is stored per transform slot; Dispatch skips slots without the system's bit even if the
// system registered for the kind.
void TransformHierarchyChangeDispatch::SetSystemInterested(TransformHierarchy* h, uint32_t slot, int32_t system, bool interested)
{
    if (system < 0 || system >= kMaxTransformHierarchyChangeSystems)
        return;
    if (interested)
        h->hierarchyInterest[slot] |= 1u << system;
    else
        h->hierarchyInterest[slot] &= ~(1u << system);
}

// chain calls its visitor once per slot, and n must be at least the number of those visits,
// because the entry buffer is sized by it. The chain is walked again for each system, while n is
// counted only once, before the first callback.
template<class CollectChain>
void TransformHierarchyChangeDispatch::Dispatch(TransformHierarchy* h, uint32_t n, uint32_t kind, CollectChain&& chain)
{
    bool any = false;
    // Checked first so that a kind nobody listens to costs no allocation and no walk.
    for (int i = 0; i < kMaxTransformHierarchyChangeSystems; ++i)
        any |= (m_Slots[i].kinds & kind) != 0;
    if (!any || n == 0)
        return;
    TransformAccess stackEntries[kHierarchyChangeStackEntries];
    TransformAccess* entries = stackEntries;
    // Short lists stay on the stack; the flag records whether the latest dispatch needed a heap
    // block.
    m_LastListAllocated = n > kHierarchyChangeStackEntries;
    if (m_LastListAllocated)
        entries = static_cast<TransformAccess*>(TOLVA_MALLOC(kMemTempAlloc, sizeof(TransformAccess) * n));
    for (int i = 0; i < kMaxTransformHierarchyChangeSystems; ++i)
    {
        if ((m_Slots[i].kinds & kind) == 0 || m_Slots[i].callback == nullptr)
            continue;
        const uint32_t bit = 1u << i;
        uint32_t count = 0;
        // The buffer is refilled for each system, so the entries are valid only during that
        // system's callback.
        chain([&](uint32_t s) {
            if (h->hierarchyInterest[s] & bit)
                entries[count++] = TransformAccess{h, s};
        });
        if (count != 0)
            m_Slots[i].callback(entries, count);
    }
    if (entries != stackEntries)
        TOLVA_FREE(kMemTempAlloc, entries);
}

// Covers slot itself and all its descendants. They follow one another in the next chain, so
// subtreeSizes[slot] steps are enough: a node with two leaf children has size 3, and three visits
// are made.
void TransformHierarchyChangeDispatch::DispatchToSubtree(TransformHierarchy* h, uint32_t slot, uint32_t kind)
{
    if (h == nullptr)
        return;
    const uint32_t n = h->subtreeSizes[slot];
    Dispatch(h, n, kind, [&](auto&& visit) {
        int32_t s = int32_t(slot);
        for (uint32_t i = 0; i < n; ++i)
        {
            visit(uint32_t(s));
            s = h->nextIndices[s];
        }
    });
}

// Covers slot itself and each parent up to the root, whose parent index is negative. The line is
// walked once to size the buffer: slot 5 under 2 under 0 gives n = 3, visited as 5, 2, 0.
void TransformHierarchyChangeDispatch::DispatchToAncestors(TransformHierarchy* h, int32_t slot, uint32_t kind)
{
    if (h == nullptr || slot < 0)
        return;
    uint32_t n = 0;
    for (int32_t s = slot; s >= 0; s = h->parentIndices[s])
        ++n;
    Dispatch(h, n, kind, [&](auto&& visit) {
        for (int32_t s = slot; s >= 0; s = h->parentIndices[s])
            visit(uint32_t(s));
    });
}

// ---------------------------------------------------------------------------------------
void CreateTransformChangeDispatch()
{
    // A repeated call keeps the existing dispatch, along with its queue and registrations.
    if (gTransformChangeDispatch == nullptr)
        gTransformChangeDispatch = TOLVA_NEW(TransformChangeDispatch, kMemDefault)();
}

void DestroyTransformChangeDispatch()
{
    TOLVA_DELETE(gTransformChangeDispatch, kMemDefault);
}

TransformChangeDispatch* GetTransformChangeDispatchPtr() { return gTransformChangeDispatch; }
// Valid only between creation and destruction; code that may run outside that span needs the
// pointer variant.
TransformChangeDispatch& GetTransformChangeDispatch() { return *gTransformChangeDispatch; }

void CreateTransformHierarchyChangeDispatch()
{
    if (gTransformHierarchyChangeDispatch == nullptr)
        gTransformHierarchyChangeDispatch = TOLVA_NEW(TransformHierarchyChangeDispatch, kMemDefault)();
}

void DestroyTransformHierarchyChangeDispatch()
{
    TOLVA_DELETE(gTransformHierarchyChangeDispatch, kMemDefault);
}

TransformHierarchyChangeDispatch* GetTransformHierarchyChangeDispatchPtr() { return gTransformHierarchyChangeDispatch; }

namespace
{
// Both exist before the first class or module initialisation registers a system.
RegisterRuntimeInitializeAndCleanup s_TransformChangeDispatchStatic([](void*) { CreateTransformChangeDispatch(); },
                                                                    [](void*) { DestroyTransformChangeDispatch(); }, -2);
RegisterRuntimeInitializeAndCleanup s_TransformHierarchyChangeDispatchStatic(
    [](void*) { CreateTransformHierarchyChangeDispatch(); }, [](void*) { DestroyTransformHierarchyChangeDispatch(); }, -2);
}
TransformHierarchyChangeDispatch& GetTransformHierarchyChangeDispatch() { return *gTransformHierarchyChangeDispatch; }

// Does nothing for a null transform, one without a hierarchy, or when no dispatch exists.
void QueueTransformHierarchyChanges(Transform* transform)
{
    if (transform != nullptr && transform->GetHierarchy() != nullptr && gTransformChangeDispatch != nullptr)
        gTransformChangeDispatch->QueueHierarchy(transform->GetHierarchy());
}

// Same for a hierarchy and slot pair, without touching a Transform object. The slot is ignored,
// since whole hierarchies are queued.
void QueueTransformHierarchyChanges(const TransformAccess& access)
{
    if (access.hierarchy != nullptr && gTransformChangeDispatch != nullptr)
        gTransformChangeDispatch->QueueHierarchy(access.hierarchy);
}
