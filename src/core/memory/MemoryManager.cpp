/*
 * Routes each labelled request to an allocator and finds the owner again when a block is released.
 * The singleton is built on first use with only a fallback allocator; the main thread's
 * ThreadInitialize then runs SetUp, which builds the full set inside a fixed region and fills the
 * label table. UpdateLabelPaths condenses that table into one code per label, and the inline
 * allocate and free functions switch on it, leaving unusual cases to the general functions.
 * Temporary requests try the thread's stack first and then the overflow label. ThreadCleanup on
 * the main thread destroys the set and returns every label to the fallback.
 */
#include "core/memory/MemoryManager.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/config/CommandLine.h"
#include "core/logging/Log.h"
#include "core/memory/DebugAllocator.h"
#include "core/memory/DynamicHeapAllocator.h"
#include "core/memory/IphoneNewLabelAllocator.h"
#include "core/memory/StackAllocator.h"
#include "core/memory/TLSAllocator.h"
#include "core/memory/ThreadsafeLinearAllocator.h"
#include "core/memory/TolvaDefaultAllocator.h"

namespace
{
// Room for the out-of-memory message with one overview line per allocator. ReportOutOfMemory uses
// a 512-byte stack buffer, without the overview, when even this cannot be had.
constexpr size_t kOutOfMemoryBufferSize = 32 * 1024;
const char kOutOfMemoryShort[] = "Could not allocate memory: System out of memory!\n";

// A caller that accepts null gets only a warning; for others the overflow is logged as a fatal
// error.
void LogOverflow(int options)
{
    LogMessage("Overflow in memory allocator.", 0, "", __LINE__,
               (options & kAllocateOptionReturnNullIfOutOfMemory) ? kLogModeScriptingWarning : (kLogModeError | kLogModeFatal));
}

// Rounds a requested alignment to the power of two the allocators use: at least 16.
// False when the size plus the alignment slack would not fit in 64 bits, or when the
// alignment does not fit the allocators' int parameter (2^31 and above).
bool RoundAlignment(size_t size, size_t& align)
{
    // OR-ing in 15 enforces the minimum of 16, and the shifts copy the highest set bit into all
    // lower ones. Alignment 0 gives 15 and so 16; 24 gives 23 | 15 = 31 and so 32; 64 gives 63 and
    // stays 64.
    size_t mask = (align ? align - 1 : 0) | 15;
    mask |= mask >> 1;
    mask |= mask >> 2;
    mask |= mask >> 4;
    mask |= mask >> 8;
    mask |= mask >> 16;
    mask |= mask >> 32;
    // Written as a subtraction so that the check itself cannot wrap. Beyond the alignment it
    // leaves 65537 bytes of slack for what an allocator adds to the request.
    if (mask >= size_t(INT_MAX) || size > SIZE_MAX - mask - 65537)
        return false;
    align = mask + 1;
    return true;
}

// The two labels that SetUp gives a ThreadsafeLinearAllocator. Reallocate relies on this list, so
// it must follow any change made there.
inline bool IsLinearTempLabel(MemLabelId label)
{
    return label.identifier == kMemTempJobAllocId || label.identifier == kMemTempBackgroundJobAllocId;
}

// Raw static storage needs no constructor, so it is ready before any static constructor runs. No
// destructor is registered for it either, so the manager is still there when static objects free
// their memory at exit.
alignas(MemoryManager) unsigned char gManagerStorage[sizeof(MemoryManager)];
MemoryManager* gManager = nullptr;
} // namespace

namespace
{
// Kept out of line and marked cold so that the check in Manager, which sits on every allocation,
// costs no more than a test and a branch.
__attribute__((noinline, cold)) MemoryManager& CreateMemoryManager()
{
    gManager = new (gManagerStorage) MemoryManager();
    return *gManager;
}

// Constructed on first use, in static storage, before any static constructor of the
// engine may allocate. The first call happens on the main thread during start-up.
inline MemoryManager& Manager()
{
    if (__builtin_expect(gManager == nullptr, 0))
        return CreateMemoryManager();
    return *gManager;
}
} // namespace

MemoryManager& GetMemoryManager()
{
    return Manager();
}

// Builds the state that serves requests before SetUp: the fallback allocator and a label table
// pointing only at it. A manager constructed with true remembers the calling thread as its own
// main thread; otherwise it relies on the program-wide test.
MemoryManager::MemoryManager(bool callingThreadIsMain) : m_OwnMainThread(callingThreadIsMain)
{
    if (callingThreadIsMain)
        m_MainThread = GetCurrentThreadID();
    // Free slots form a linked list inside the array: each holds the index of the next free one,
    // and the last holds kMaxCustomAllocators as the end mark. A larger value is therefore an
    // allocator's address.
    for (int i = 0; i < kMaxCustomAllocators; ++i)
        m_CustomSlots[i] = uintptr_t(i + 1);
    m_FallbackAllocator = RegionNew<DynamicHeapAllocator<LowLevelAllocator>>(1024 * 1024, 0, true, "ALLOC_FALLBACK");
    // Everything in the region after this mark belongs to SetUp and is reused after a TearDown;
    // the fallback allocator lies below it and stays.
    m_RegionSetUpStart = m_RegionUsed;
    for (LabelEntry& entry : m_Labels)
        entry = LabelEntry{m_FallbackAllocator, 0};
}

// The fallback goes last because the label table refers to it again after TearDown. It is not in
// m_Allocators, so TearDown does not destroy it.
MemoryManager::~MemoryManager()
{
    TearDown();
    m_FallbackAllocator->~BaseAllocator();
}

// Hands out region space by moving an offset forward, rounded up to 16: with 40 bytes used the
// next object starts at 48. Single objects are never given back; the offset is only reset as a
// whole.
void* MemoryManager::RegionAllocate(size_t size)
{
    size_t start = (m_RegionUsed + 15) & ~size_t(15);
    if (start + size > kRegionSize)
    {
        // The region is sized for the manager's own allocator set: running past it is a
        // programming error.
        static const char kMessage[] = "MemoryManager: static allocator region exhausted\n";
        // Writes straight to stderr, since logging could itself need an allocator while the set is
        // still being built.
        fwrite(kMessage, 1, sizeof(kMessage) - 1, stderr);
        abort();
    }
    m_RegionUsed = start + size;
    return m_Region + start;
}

template<class T, class... Args>
T* MemoryManager::RegionNew(Args&&... args)
{
    return new (RegionAllocate(sizeof(T))) T(static_cast<Args&&>(args)...);
}

// Adds an allocator to the list used for owner lookup, maintenance, thread cleanup, the
// out-of-memory overview and destruction. One that is left out, as the fallback is, must be
// handled separately in those places.
void MemoryManager::RegisterAllocator(BaseAllocator* allocator)
{
    if (m_AllocatorCount >= kMaxAllocators)
    {
        static const char kMessage[] = "MemoryManager: too many allocators\n";
        fwrite(kMessage, 1, sizeof(kMessage) - 1, stderr);
        abort();
    }
    m_Allocators[m_AllocatorCount++] = allocator;
}

bool MemoryManager::IsMainThread() const
{
    if (m_OwnMainThread)
        return pthread_equal(m_MainThread, GetCurrentThreadID()) != 0;
    return CurrentThreadIsMainThread();
}

// Maps a label to its allocator, or to null for a negative number, a custom number out of range or
// an empty custom slot. Custom labels are tested before the debug mode, so they keep their own
// allocator even when the debug allocator serves the built-in ones.
inline BaseAllocator* MemoryManager::ResolveAllocator(MemLabelId label) const
{
    int id = label.identifier;
    if (id >= kMemLabelCount)
    {
        int slot = id - kMemLabelCount;
        if (slot >= kMaxCustomAllocators || m_CustomSlots[slot] <= uintptr_t(kMaxCustomAllocators))
            return nullptr;
        return reinterpret_cast<BaseAllocator*>(m_CustomSlots[slot]);
    }
    if (id < 0)
        return nullptr;
    if (m_DebugAllocatorMode)
        return m_DebugAllocator;
    return m_Labels[id].allocator;
}

// Builds the full allocator set, either around the debug allocator or as the normal group of
// heaps. The initialised flag is set only near the end, so anything allocated through this manager
// while the set is being built still comes from the fallback.
void MemoryManager::SetUp()
{
    m_RegionUsed = m_RegionSetUpStart;
    m_AllocatorCount = 0;
    if (HasCommandLineArgument("debugallocator"))
    {
        const char* value = FindFirstCommandLineValue("debugallocator");
        // The argument without a value, or with one that starts with neither 0 nor 1, selects the
        // no-access guard.
        int mode = DebugAllocator::kGuardNoAccess;
        if (value && value[0] == '0')
            mode = DebugAllocator::kGuardNone;
        else if (value && value[0] == '1')
            mode = DebugAllocator::kGuardReadOnly;
        m_DebugAllocator = RegionNew<DebugAllocator>("ALLOC_DEBUG", mode);
        RegisterAllocator(m_DebugAllocator);
        for (LabelEntry& entry : m_Labels)
            entry = LabelEntry{m_DebugAllocator, 0};
        m_DebugAllocatorMode = true;
    }
    else
    {
        typedef TolvaDefaultAllocator<LowLevelAllocator> DefaultHeap;
        BaseAllocator* def = RegionNew<DefaultHeap>("ALLOC_DEFAULT");
        RegisterAllocator(def);
        // All rows get the default heap first, so that no label is left without an allocator; the
        // lines below then replace single rows.
        for (LabelEntry& entry : m_Labels)
            entry = LabelEntry{def, 0};
        BaseAllocator* job = RegionNew<ThreadsafeLinearAllocator>(256 * 1024, 64, "ALLOC_TEMP_JOB", this);
        RegisterAllocator(job);
        m_Labels[kMemTempJobAllocId].allocator = job;
        BaseAllocator* background = RegionNew<ThreadsafeLinearAllocator>(1024 * 1024, 64, "ALLOC_TEMP_BACKGROUND_JOB", this);
        RegisterAllocator(background);
        m_Labels[kMemTempBackgroundJobAllocId].allocator = background;
        BaseAllocator* newDelete = RegionNew<IphoneNewLabelAllocator>("IOS new_delete");
        RegisterAllocator(newDelete);
        m_Labels[kMemNewDeleteId].allocator = newDelete;
        // A heap of its own gives these blocks separate totals, which show up as a line of their
        // own in the out-of-memory overview.
        BaseAllocator* gameObject = RegionNew<DefaultHeap>("ALLOC_GAMEOBJECT");
        RegisterAllocator(gameObject);
        m_Labels[kMemBaseObjectId].allocator = gameObject;
        BaseAllocator* gfx = RegionNew<DefaultHeap>("ALLOC_GFX");
        RegisterAllocator(gfx);
        for (int id : {kMemDynamicGeometryId, kMemVertexDataId, kMemImmediateGeometryId, kMemGeometryId, kMemBatchedGeometryId,
                       kMemTextureId})
            m_Labels[id].allocator = gfx;
        BaseAllocator* profiler = RegionNew<DefaultHeap>("ALLOC_PROFILER");
        RegisterAllocator(profiler);
        for (int id : {kMemProfilerId, kMemMemoryProfilerId, kMemMemoryProfilerStringId})
            m_Labels[id].allocator = profiler;
        m_Labels[kMemBootstrapId].allocator = m_FallbackAllocator;
    }
    m_TempAllocator = RegionNew<TLSAllocator<StackAllocator>>("ALLOC_TEMP_THREAD", this);
    RegisterAllocator(m_TempAllocator);
    // The second member is the alias GetCrossThreadLabel returns: a block from one thread's stack
    // is unsuitable for handing to another, so TempJob takes its place.
    m_Labels[kMemTempAllocId] = LabelEntry{m_TempAllocator, kMemTempJobAllocId};
    m_ThreadSetUpDone = true;
    m_Initialized = true;
    // Must come after the flags and the whole table are set, because the path codes are derived
    // from both.
    UpdateLabelPaths();
}

// Works out once, with dynamic_cast, what the allocate and free functions would otherwise have to
// find out on each call. They static_cast on the strength of the code stored here, so it must be
// run again after any change to a label's allocator, the initialised flag or the debug mode.
void MemoryManager::UpdateLabelPaths()
{
    for (int id = 0; id < kMemLabelCount; ++id)
    {
        BaseAllocator* allocator = m_Labels[id].allocator;
        uint8_t path = kPathInterface;
        // The general path checks the initialised flag and the debug mode itself, so it is the
        // right choice whenever the table alone does not decide.
        if (!m_Initialized || m_DebugAllocatorMode || allocator == nullptr)
            path = kPathGeneral;
        else if (id == kMemTempAllocId)
            path = allocator == m_TempAllocator ? kPathThreadStack : kPathGeneral;
        else if (dynamic_cast<TolvaDefaultAllocator<LowLevelAllocator>*>(allocator) != nullptr)
            path = kPathDefaultHeap;
        else if (dynamic_cast<IphoneNewLabelAllocator*>(allocator) != nullptr)
            path = kPathSystemHeap;
        m_LabelPaths[id] = path;
    }
}

// Destroys what SetUp built and returns to the state after construction, so SetUp may run again.
// Calling it without a set, or twice, does nothing.
void MemoryManager::TearDown()
{
    if (!m_Initialized)
        return;
    m_TempAllocator = nullptr;
    m_Initialized = false;
    // With the flag already cleared this sets all labels to the general path, so that requests
    // made while the destructors run go to the fallback and not to a half-destroyed heap.
    UpdateLabelPaths();
    // Reverse order of creation: the per-thread temporary allocator, registered last, goes before
    // the heaps that hold its stack objects.
    for (int i = m_AllocatorCount - 1; i >= 0; --i)
    {
        m_Allocators[i]->~BaseAllocator();
        m_Allocators[i] = nullptr;
    }
    m_AllocatorCount = 0;
    m_DebugAllocator = nullptr;
    m_DebugAllocatorMode = false;
    for (LabelEntry& entry : m_Labels)
        entry = LabelEntry{m_FallbackAllocator, 0};
    // The region space of the destroyed set is reused by a later set-up.
    m_RegionUsed = m_RegionSetUpStart;
    m_ThreadSetUpDone = false;
}

// Gives the calling thread its temporary stack. The main thread's first call also runs SetUp, so
// it has to come before other threads call this; until then their calls return without effect.
void MemoryManager::ThreadInitialize(size_t tempSize)
{
    bool isMain = IsMainThread();
    if (isMain && !m_ThreadSetUpDone)
        SetUp();
    // A second call on the same thread changes nothing. In debug mode threads get no stack.
    if (!m_Initialized || m_DebugAllocatorMode || m_TempAllocator->GetThreadAllocator() != nullptr)
        return;
    void* memory = Allocate(sizeof(StackAllocator), 16, kMemManager, kAllocateOptionNone, __FILE__, __LINE__);
    // Without a stack the thread still works: its temporary requests are served under
    // TempOverflow.
    if (!memory)
        return;
    // The label is the one given to the stack for its own use: TempJob on the main thread,
    // TempOverflow elsewhere.
    StackAllocator* stack = new (memory) StackAllocator(tempSize, isMain ? kMemTempJobAlloc : kMemTempOverflow, "ALLOC_TEMP_THREAD", this);
    m_TempAllocator->ThreadInitialize(stack);
}

// Each thread calls this at its end and lets the registered allocators drop what they hold for it.
// The main thread must be last, because its call goes on to destroy the whole set.
void MemoryManager::ThreadCleanup()
{
    for (int i = 0; i < m_AllocatorCount; ++i)
        m_Allocators[i]->ThreadCleanup();
    if (!IsMainThread())
        return;
    TearDown();
}

void MemoryManager::FrameMaintenance(bool cleanup)
{
    for (int i = 0; i < m_AllocatorCount; ++i)
        m_Allocators[i]->FrameMaintenance(cleanup);
}

// Maintains only the temporary allocator, which FrameMaintenance covers as well. The pointer is
// null before SetUp and after TearDown.
void MemoryManager::TempFrameMaintenance()
{
    if (m_TempAllocator)
        m_TempAllocator->FrameMaintenance(false);
}

// Differs from ResolveAllocator for TempAlloc in debug mode: there this returns the temporary
// allocator, not the debug one.
BaseAllocator* MemoryManager::GetAllocatorForLabel(MemLabelId label) const
{
    if (label.identifier == kMemTempAllocId && m_Initialized)
        return m_TempAllocator;
    return ResolveAllocator(label);
}

// Counts requests, not live blocks: failed ones and reallocations are included, and a temporary
// request that spills over is counted under TempOverflow too. Custom and invalid labels give 0.
uint64_t MemoryManager::GetLabelAllocationCount(MemLabelId label) const
{
    if (label.identifier < 0 || label.identifier >= kMemLabelCount)
        return 0;
    return m_LabelAllocations[label.identifier].value.load(std::memory_order_relaxed);
}

// A count only: nothing orders against it, readers look between frames or after joins.
inline void MemoryManager::CountAllocation(MemLabelId label)
{
    // As an unsigned number a negative label becomes very large, so a single comparison rejects
    // both negative and custom labels.
    const uint32_t id = uint32_t(label.identifier);
    if (__builtin_expect(id < uint32_t(kMemLabelCount), 1))
        m_LabelAllocations[id].value.fetch_add(1, std::memory_order_relaxed);
}

// The common request (alignment up to 16, a table label, the full allocator set) goes
// straight to the label's allocator; everything else takes the general path.
inline void* MemoryManager::AllocateUncounted(size_t size, size_t align, MemLabelId label, int options, const char* file, int line)
{
    const uint32_t id = uint32_t(label.identifier);
    // A size of 0 wraps to the largest value in size - 1 and so fails the test; the general path
    // then turns it into 1. The size limit also makes the overflow check of RoundAlignment
    // unnecessary here.
    if (__builtin_expect(id < uint32_t(kMemLabelCount) && align <= 16 && size - 1 < kFastPathMaxSize, 1))
    {
        BaseAllocator* allocator = m_Labels[id].allocator;
        void* p;
        switch (m_LabelPaths[id])
        {
            case kPathDefaultHeap:
                // The cast holds because UpdateLabelPaths stored this code only after a
                // dynamic_cast to the same type succeeded.
                p = static_cast<TolvaDefaultAllocator<LowLevelAllocator>*>(allocator)->AllocateBlock(size, 16);
                break;
            case kPathSystemHeap:
                p = static_cast<IphoneNewLabelAllocator*>(allocator)->Allocate16(size);
                break;
            case kPathInterface:
                p = allocator->Allocate(size, 16);
                break;
            case kPathThreadStack:
                // A thread without a stack of its own is served under TempOverflow.
                if (StackAllocator* stack = m_TempAllocator->GetThreadAllocator())
                {
                    // Naming the class in the call skips the virtual dispatch.
                    p = stack->StackAllocator::Allocate(size, 16);
                    // The stack is full. The retry goes through Allocate and not the uncounted
                    // form, so the spill shows up in TempOverflow's count.
                    if (__builtin_expect(p == nullptr, 0))
                        return Allocate(size, 16, kMemTempOverflow, options, file, line);
                    return p;
                }
                return AllocateGeneral(size, align, label, options, file, line);
            default:
                return AllocateGeneral(size, align, label, options, file, line);
        }
        if (__builtin_expect(p == nullptr, 0) && (options & kAllocateOptionReturnNullIfOutOfMemory) == 0)
            ReportOutOfMemory(size, 16, label, line, file);
        return p;
    }
    return AllocateGeneral(size, align, label, options, file, line);
}

// Counts, then allocates. Reallocate needs the two steps apart, because it has already counted by
// the time it asks for a new block.
inline void* MemoryManager::AllocateInline(size_t size, size_t align, MemLabelId label, int options, const char* file, int line)
{
    CountAllocation(label);
    return AllocateUncounted(size, align, label, options, file, line);
}

void* MemoryManager::Allocate(size_t size, size_t align, MemLabelId label, int options, const char* file, int line)
{
    return AllocateInline(size, align, label, options, file, line);
}

// Handles what the fast path leaves out: size 0, larger alignments or sizes, custom labels, the
// debug mode and requests before set-up. Rounding happens first because the allocators expect a
// power of two that fits an int.
void* MemoryManager::AllocateGeneral(size_t size, size_t align, MemLabelId label, int options, const char* file, int line)
{
    // An empty request still gets a real block, so null keeps meaning failure.
    if (size == 0)
        size = 1;
    if (!RoundAlignment(size, align))
    {
        LogOverflow(options);
        return nullptr;
    }
    void* p;
    // Before set-up the label has no influence on where the block comes from.
    if (!m_Initialized)
        p = m_FallbackAllocator->Allocate(size, int(align));
    else if (label.identifier == kMemTempAllocId)
    {
        p = m_TempAllocator->Allocate(size, int(align));
        // No report yet, since a full temporary allocator is not out of memory; the overflow
        // request reports if it fails as well.
        if (p == nullptr)
            return Allocate(size, align, kMemTempOverflow, options, file, line);
        return p;
    }
    else
    {
        BaseAllocator* allocator = ResolveAllocator(label);
        // A label without an allocator is treated as a failed allocation and reported in the same
        // way.
        p = allocator ? allocator->Allocate(size, int(align)) : nullptr;
    }
    if (p == nullptr && (options & kAllocateOptionReturnNullIfOutOfMemory) == 0)
        ReportOutOfMemory(size, align, label, line, file);
    return p;
}

// Mirror of AllocateUncounted, with the same path codes. Null pointers and custom labels drop
// through to DeallocateGeneral.
inline void MemoryManager::DeallocateInline(void* ptr, MemLabelId label)
{
    const uint32_t id = uint32_t(label.identifier);
    if (__builtin_expect(ptr != nullptr && id < uint32_t(kMemLabelCount), 1))
    {
        // A block may be freed under another label than it was allocated with: when the
        // label's allocator does not own it, the owner is looked up.
        BaseAllocator* allocator = m_Labels[id].allocator;
        bool freed;
        switch (m_LabelPaths[id])
        {
            case kPathDefaultHeap:
                freed = static_cast<TolvaDefaultAllocator<LowLevelAllocator>*>(allocator)->DeallocateBlock(ptr);
                break;
            case kPathSystemHeap:
                freed = static_cast<IphoneNewLabelAllocator*>(allocator)->Free(ptr);
                break;
            case kPathInterface:
                freed = allocator->TryDeallocate(ptr);
                break;
            case kPathThreadStack:
                if (StackAllocator* stack = m_TempAllocator->GetThreadAllocator())
                {
                    stack->StackAllocator::TryDeallocate(ptr);
                    return;
                }
                DeallocateGeneral(ptr, label);
                return;
            default:
                DeallocateGeneral(ptr, label);
                return;
        }
        if (__builtin_expect(!freed, 0))
            FreeToOwningAllocator(ptr);
        return;
    }
    DeallocateGeneral(ptr, label);
}

void MemoryManager::Deallocate(void* ptr, MemLabelId label)
{
    DeallocateInline(ptr, label);
}

// Tries the label's allocator first because that is the cheap and usual case; searching for the
// owner asks one allocator after another.
void MemoryManager::DeallocateGeneral(void* ptr, MemLabelId label)
{
    if (ptr == nullptr)
        return;
    if (!m_Initialized)
    {
        // Without the set the label says nothing about the block's origin, so the owner has to be
        // found.
        FreeToOwningAllocator(ptr);
        return;
    }
    if (label.identifier == kMemTempAllocId)
    {
        if (m_TempAllocator->TryDeallocate(ptr))
            return;
        // The block may have spilled over when it was allocated, so the overflow label's allocator
        // is asked next.
        label = kMemTempOverflow;
    }
    BaseAllocator* allocator = ResolveAllocator(label);
    // A block may be freed under another label than it was allocated with: when the
    // label's allocator does not own it, the owner is looked up.
    if (allocator && allocator->TryDeallocate(ptr))
        return;
    FreeToOwningAllocator(ptr);
}

// Resizes within the label's allocator when that owns the block; otherwise allocates under the
// label, copies and frees the old block at its owner. Null acts as a plain allocation and size 0
// as a free that returns null.
void* MemoryManager::Reallocate(void* ptr, size_t size, size_t align, MemLabelId label, int options, const char* file, int line)
{
    if (ptr == nullptr)
        return Allocate(size, align, label, options, file, line);
    if (size == 0)
    {
        Deallocate(ptr, label);
        return nullptr;
    }
    // Placed after the two early exits: Allocate does its own counting, and a free is not counted.
    CountAllocation(label);
    if (!RoundAlignment(size, align))
    {
        LogOverflow(options);
        return nullptr;
    }
    if (!m_Initialized)
    {
        // Only blocks of the fallback can be resized before set-up; for others the result is null
        // and the block is left alone.
        if (!m_FallbackAllocator->Contains(ptr))
            return nullptr;
        void* p = m_FallbackAllocator->Reallocate(ptr, size, int(align));
        if (p == nullptr && (options & kAllocateOptionReturnNullIfOutOfMemory) == 0)
            ReportOutOfMemory(size, align, label, line, file);
        return p;
    }
    if (label.identifier == kMemTempAllocId || IsLinearTempLabel(label))
    {
        BaseAllocator* allocator = label.identifier == kMemTempAllocId ? m_TempAllocator : ResolveAllocator(label);
        void* p = allocator ? allocator->Reallocate(ptr, size, int(align)) : nullptr;
        // The second round runs under TempOverflow, which is not a stack or linear label, so it
        // does not come back here. A block that spilled earlier can be resized by its heap, while
        // one owned elsewhere is moved by the copy below.
        if (p == nullptr)
            return Reallocate(ptr, size, align, kMemTempOverflow, options, file, line);
        return p;
    }
    BaseAllocator* allocator = ResolveAllocator(label);
    if (allocator && allocator->Contains(ptr))
    {
        void* p = allocator->Reallocate(ptr, size, int(align));
        if (p == nullptr && (options & kAllocateOptionReturnNullIfOutOfMemory) == 0)
            ReportOutOfMemory(size, align, label, line, file);
        return p;
    }
    BaseAllocator* owner = GetAllocatorContainingPtr(ptr);
    if (owner == nullptr)
    {
        LogMessage("Could not reallocate memory: the block belongs to no allocator", 0, "", __LINE__, kLogModeError);
        return nullptr;
    }
    // Read before the block is freed; the copy takes the smaller of both sizes. Going from 100 to
    // 40 bytes copies 40, from 40 to 100 copies 40 as well.
    size_t oldSize = owner->GetPtrSize(ptr);
    void* p = AllocateUncounted(size, align, label, options, file, line);
    // The old block has not been freed yet, so the caller still holds it after a failure.
    if (p == nullptr)
        return nullptr;
    memcpy(p, ptr, oldSize < size ? oldSize : size);
    FreeToOwningAllocator(ptr);
    return p;
}

// Asks the registered allocators that are active, then the fallback, then the custom ones, and
// returns the first that claims the pointer. Null means nobody does. The cost grows with the
// number of allocators, so this is the slow way out.
BaseAllocator* MemoryManager::GetAllocatorContainingPtr(const void* ptr)
{
    if (ptr == nullptr)
        return nullptr;
    for (int i = 0; i < m_AllocatorCount; ++i)
        if (m_Allocators[i]->IsActive() && m_Allocators[i]->Contains(ptr))
            return m_Allocators[i];
    if (m_FallbackAllocator->Contains(ptr))
        return m_FallbackAllocator;
    {
        // Registration changes the slots under the same mutex, so the walk cannot meet a slot in
        // the middle of a change.
        Mutex::AutoLock lock(m_CustomMutex);
        for (uintptr_t slot : m_CustomSlots)
        {
            // A free slot holds a list index, not an address, and must not be dereferenced.
            if (slot <= uintptr_t(kMaxCustomAllocators))
                continue;
            BaseAllocator* custom = reinterpret_cast<BaseAllocator*>(slot);
            if (custom->Contains(ptr))
                return custom;
        }
    }
    // Asked once more without the IsActive test that the first loop applies.
    if (m_TempAllocator && m_TempAllocator->Contains(ptr))
        return m_TempAllocator;
    return nullptr;
}

void MemoryManager::FreeToOwningAllocator(void* ptr)
{
    if (ptr == nullptr)
        return;
    if (BaseAllocator* owner = GetAllocatorContainingPtr(ptr))
    {
        owner->Deallocate(ptr);
        return;
    }
    // A block no allocator owns came from the system heap directly (a library's malloc):
    // the system releases it. Before set-up nothing may be freed there.
    if (m_Initialized)
        free(ptr);
}

// Gives the label to use for memory that another thread will handle. After set-up only TempAlloc
// has an alias, TempJob; an alias of 0 means none, and custom labels come back unchanged.
MemLabelId MemoryManager::GetCrossThreadLabel(MemLabelId label) const
{
    if (label.identifier >= 0 && label.identifier < kMemLabelCount && m_Labels[label.identifier].alias != 0)
        return MemLabelId{m_Labels[label.identifier].alias};
    return label;
}

__attribute__((cold)) void MemoryManager::ReportOutOfMemory(size_t size, size_t align, MemLabelId label, int line, const char* file)
{
    char stackBuffer[512];
    // The return-null option keeps a failure of this request from being reported, which would call
    // this function again without end.
    char* work = static_cast<char*>(
        Allocate(kOutOfMemoryBufferSize, 16, kMemTempAlloc, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    char* text = work ? work : stackBuffer;
    size_t capacity = work ? kOutOfMemoryBufferSize : sizeof(stackBuffer);
    int n = snprintf(text, capacity,
                     "Could not allocate memory: System out of memory!\nTrying to allocate: %zuB with %zu alignment. MemoryLabel: %s\nAllocation happend at: Line:%d in %s\n",
                     size, align, GetMemLabelName(label), line, file ? file : "");
    // snprintf returns the length the full text would have had, so a value at or above the
    // capacity means it was cut off. The short fixed message is used then.
    if (n < 0 || size_t(n) >= capacity)
    {
        PrintConsole("%s", kOutOfMemoryShort);
        LogMessage(kOutOfMemoryShort, 0, "", __LINE__, kLogFatalError);
        if (work)
            Deallocate(work, kMemTempAlloc);
        return;
    }
    if (work)
    {
        size_t length = size_t(n);
        static const char kOverview[] = "Memory overview\n\n";
        // The heading has 17 characters and a terminator, so at least 18 free bytes are needed.
        // The copy includes the terminator, while length leaves it out so that the next line
        // overwrites it.
        if (capacity - length > sizeof(kOverview) - 1)
        {
            memcpy(text + length, kOverview, sizeof(kOverview));
            length += sizeof(kOverview) - 1;
            for (int i = 0; i < m_AllocatorCount; ++i)
            {
                BaseAllocator* a = m_Allocators[i];
                char lineText[256];
                int m = snprintf(lineText, sizeof(lineText), "[ %s ] used: %zuB | peak: %zuB | reserved: %zuB \n", a->GetName(),
                                 a->GetAllocatedMemorySize(), a->GetPeakAllocatedMemorySize(), a->GetReservedMemorySize());
                // An entry too long for its line buffer is left out, and the remaining allocators
                // are still listed.
                if (m < 0 || size_t(m) >= sizeof(lineText))
                    continue;
                // Stops while there is still room for the terminator, so the text stays a valid
                // string even with an incomplete list.
                if (length + size_t(m) >= capacity)
                    break;
                memcpy(text + length, lineText, size_t(m) + 1);
                length += size_t(m);
            }
        }
    }
    PrintConsole("%s", text);
    LogMessage(text, 0, "", __LINE__, kLogFatalError);
    if (work)
        Deallocate(work, kMemTempAlloc);
}

// Takes the first slot off the free list and returns its label, or -1 for a null allocator or a
// full table. Only the pointer is stored, so the allocator must outlive its registration.
MemLabelId MemoryManager::RegisterCustomAllocator(BaseAllocator* allocator)
{
    Mutex::AutoLock lock(m_CustomMutex);
    if (allocator == nullptr || m_FirstFreeCustomSlot >= kMaxCustomAllocators)
        return MemLabelId{-1};
    int slot = m_FirstFreeCustomSlot;
    // The slot's old content is the index of the next free one, so it has to be read before the
    // address replaces it.
    m_FirstFreeCustomSlot = int(m_CustomSlots[slot]);
    m_CustomSlots[slot] = reinterpret_cast<uintptr_t>(allocator);
    return MemLabelId{kMemLabelCount + slot};
}

// Puts the slot back at the head of the free list, so the next registration receives the same
// label again; a label kept after this call may then lead to a different allocator. The allocator
// itself is not destroyed.
void MemoryManager::UnregisterCustomAllocator(MemLabelId label)
{
    Mutex::AutoLock lock(m_CustomMutex);
    int slot = label.identifier - kMemLabelCount;
    // Built-in labels give a negative slot. Refusing a slot that is already free matters as well:
    // adding it twice would make the list point at itself.
    if (slot < 0 || slot >= kMaxCustomAllocators || m_CustomSlots[slot] <= uintptr_t(kMaxCustomAllocators))
        return;
    m_CustomSlots[slot] = uintptr_t(m_FirstFreeCustomSlot);
    m_FirstFreeCustomSlot = slot;
}

// This and the functions below are the entry points for the rest of the program. They go through
// Manager, so the very first allocation also creates the manager.
void* MemoryAllocate(size_t size, size_t align, MemLabelId label, int options, const char* file, int line)
{
    return Manager().AllocateInline(size, align, label, options, file, line);
}

void MemoryFree(void* ptr, MemLabelId label)
{
    Manager().DeallocateInline(ptr, label);
}

void* MemoryReallocate(void* ptr, size_t size, size_t align, MemLabelId label, int options, const char* file, int line)
{
    return GetMemoryManager().Reallocate(ptr, size, align, label, options, file, line);
}

// Size 0 is allowed and gives a real block. There is no return-null option here, so a failure is
// reported before null comes back.
void* LabelledNew(size_t size, MemLabelId label, size_t align, const char* file, int line)
{
    return Manager().AllocateInline(size, align, label, kAllocateOptionNone, file, line);
}

void LabelledDelete(void* ptr, MemLabelId label)
{
    Manager().DeallocateInline(ptr, label);
}
