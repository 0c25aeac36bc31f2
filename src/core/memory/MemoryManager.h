#pragma once
// The engine's allocation entry points. Every allocation names a memory label, a size,
// an alignment and the source position; the memory manager picks the allocator.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "core/memory/MemLabel.h"
#include "core/threads/Mutex.h"
#include "core/threads/ThreadId.h"

// Option bit 0: the allocation may fail and return null without an out-of-memory report.
enum AllocateOptions : int
{
    kAllocateOptionNone = 0,
    kAllocateOptionReturnNullIfOutOfMemory = 1,
};

void* MemoryAllocate(size_t size, size_t align, MemLabelId label, int options, const char* file, int line);
void MemoryFree(void* ptr, MemLabelId label);
void* MemoryReallocate(void* ptr, size_t size, size_t align, MemLabelId label, int options, const char* file, int line);

// The forms used by labelled new-expressions.
void* LabelledNew(size_t size, MemLabelId label, size_t align, const char* file, int line);
void LabelledDelete(void* ptr, MemLabelId label);

#define TOLVA_MALLOC(label, size) MemoryAllocate((size), 16, (label), kAllocateOptionNone, __FILE__, __LINE__)
#define TOLVA_MALLOC_ALIGNED(label, size, align) MemoryAllocate((size), (align), (label), kAllocateOptionNone, __FILE__, __LINE__)
#define TOLVA_MALLOC_NULL(label, size) MemoryAllocate((size), 16, (label), kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__)
#define TOLVA_REALLOC(label, ptr, size) MemoryReallocate((ptr), (size), 16, (label), kAllocateOptionNone, __FILE__, __LINE__)
#define TOLVA_REALLOC_ALIGNED(label, ptr, size, align) MemoryReallocate((ptr), (size), (align), (label), kAllocateOptionNone, __FILE__, __LINE__)
#define TOLVA_FREE(label, ptr) MemoryFree((ptr), (label))

// Labelled placement new: TOLVA_NEW(Type, label)(args...)
inline void* operator new(size_t size, MemLabelId label, size_t align, const char* file, int line)
{
    return LabelledNew(size, label, align, file, line);
}
inline void operator delete(void* ptr, MemLabelId label, size_t, const char*, int)
{
    LabelledDelete(ptr, label);
}

#define TOLVA_NEW(type, label) new ((label), alignof(type), __FILE__, __LINE__) type
#define TOLVA_NEW_ALIGNED(type, label, align) new ((label), (align), __FILE__, __LINE__) type

template<typename T>
inline void DeleteLabelled(T* ptr, MemLabelId label)
{
    if (ptr == nullptr)
        return;
    ptr->~T();
    MemoryFree(const_cast<void*>(static_cast<const void*>(ptr)), label);
}
#define TOLVA_DELETE(ptr, label) do { DeleteLabelled((ptr), (label)); (ptr) = nullptr; } while (0)

class BaseAllocator;
class StackAllocator;
template<class T> class TLSAllocator;
class DebugAllocator;

// The process-wide memory manager. It maps every label to the allocator that serves it,
// keeps the allocators for the whole process and routes temporary allocations to the
// calling thread's stack. It works from its first use through a fallback heap; the main
// thread's first ThreadInitialize builds the full allocator set. The manager and the
// allocators it builds live in storage of their own, never in the heap they provide.
class MemoryManager
{
public:
    static constexpr int kMaxAllocators = 16;
    static constexpr int kMaxCustomAllocators = 512;
    static constexpr size_t kRegionSize = 24 * 1024;

    // callingThreadIsMain: the constructing thread counts as this manager's main thread
    // (separate managers in tests); otherwise the engine's recorded main thread does.
    explicit MemoryManager(bool callingThreadIsMain = false);
    ~MemoryManager();
    MemoryManager(const MemoryManager&) = delete;
    MemoryManager& operator=(const MemoryManager&) = delete;

    void* Allocate(size_t size, size_t align, MemLabelId label, int options, const char* file, int line);
    void Deallocate(void* ptr, MemLabelId label);
    void* Reallocate(void* ptr, size_t size, size_t align, MemLabelId label, int options, const char* file, int line);

    // Every engine thread calls these at the start and end of its entry function with its
    // temporary-allocator size (64 KB unless set otherwise; 1 MB on the main thread).
    void ThreadInitialize(size_t tempSize);
    void ThreadCleanup();
    // The player loop calls this once per frame with false; the final clean-up with true.
    void FrameMaintenance(bool cleanup);
    // The loading thread's maintenance of its own stack after each operation.
    void TempFrameMaintenance();

    BaseAllocator* GetAllocatorContainingPtr(const void* ptr);
    void FreeToOwningAllocator(void* ptr);
    // The label to use for a temporary buffer handed to jobs (TempAlloc -> TempJobAlloc).
    MemLabelId GetCrossThreadLabel(MemLabelId label) const;
    void ReportOutOfMemory(size_t size, size_t align, MemLabelId label, int line, const char* file);

    // Hooks around the unused-asset collection; no effect.
    void BeforeUnloadUnusedAssets() {}
    void AfterUnloadUnusedAssets() {}

    // Custom allocators take the labels above 143. Registration answers the label, or
    // -1 when all slots are taken; the caller keeps the allocator alive until it
    // unregisters it.
    MemLabelId RegisterCustomAllocator(BaseAllocator* allocator);
    void UnregisterCustomAllocator(MemLabelId label);

    // The allocator that serves a label now (custom, debug or table entry); may be null
    // for a free custom slot.
    BaseAllocator* GetAllocatorForLabel(MemLabelId label) const;
    // The allocations asked for under a label (0 to 143) since this manager was made, every
    // allocating request and reallocation counted once under the label it names; a temporary
    // request passed on to TempOverflow or another temporary label counts there too. The
    // allocators count what they hold; this sees blocks made and freed between two looks.
    // Custom labels are not counted (0).
    uint64_t GetLabelAllocationCount(MemLabelId label) const;
    int GetAllocatorCount() const { return m_AllocatorCount; }
    BaseAllocator* GetAllocator(int index) const { return index >= 0 && index < m_AllocatorCount ? m_Allocators[index] : nullptr; }
    BaseAllocator* GetFallbackAllocator() const { return m_FallbackAllocator; }
    TLSAllocator<StackAllocator>* GetTempAllocator() const { return m_TempAllocator; }
    bool IsInitialized() const { return m_Initialized; }
    bool IsThreadSetUpDone() const { return m_ThreadSetUpDone; }
    bool IsDebugAllocatorMode() const { return m_DebugAllocatorMode; }

private:
    // The entry points' bodies, inlined into the free functions below.
    friend void* MemoryAllocate(size_t, size_t, MemLabelId, int, const char*, int);
    friend void MemoryFree(void*, MemLabelId);
    friend void* LabelledNew(size_t, MemLabelId, size_t, const char*, int);
    friend void LabelledDelete(void*, MemLabelId);
    inline void* AllocateInline(size_t size, size_t align, MemLabelId label, int options, const char* file, int line)
        __attribute__((always_inline));
    inline void DeallocateInline(void* ptr, MemLabelId label) __attribute__((always_inline));
    inline void* AllocateUncounted(size_t size, size_t align, MemLabelId label, int options, const char* file, int line)
        __attribute__((always_inline));
    inline void CountAllocation(MemLabelId label) __attribute__((always_inline));

    struct LabelEntry
    {
        BaseAllocator* allocator;
        int32_t alias;
    };
    // How the common request of a label reaches its allocator: the two heap types the
    // default set uses and the calling thread's temporary stack are called directly, any
    // other allocator through its interface; "general" sends every request of the label
    // down the general path (before set-up and in debug-allocator mode).
    enum LabelPath : uint8_t
    {
        kPathGeneral = 0,
        kPathInterface,
        kPathDefaultHeap,
        kPathSystemHeap,
        kPathThreadStack,
    };
    void UpdateLabelPaths();
    void* RegionAllocate(size_t size);
    template<class T, class... Args>
    T* RegionNew(Args&&... args);
    void RegisterAllocator(BaseAllocator* allocator);
    void SetUp();
    void TearDown();
    bool IsMainThread() const;
    inline BaseAllocator* ResolveAllocator(MemLabelId label) const __attribute__((always_inline));
    // Everything the common allocation and free do not cover (alignments above 16, huge
    // sizes, temporary and custom labels, the fallback and debug heaps).
    void* AllocateGeneral(size_t size, size_t align, MemLabelId label, int options, const char* file, int line)
        __attribute__((noinline));
    void DeallocateGeneral(void* ptr, MemLabelId label) __attribute__((noinline));
    // Sizes up to this take the common path; larger ones are checked for overflow first.
    static constexpr size_t kFastPathMaxSize = size_t(1) << 40;

    int m_AllocatorCount = 0;
    bool m_ThreadSetUpDone = false;
    bool m_Initialized = false;
    bool m_DebugAllocatorMode = false;
    TLSAllocator<StackAllocator>* m_TempAllocator = nullptr;
    BaseAllocator* m_FallbackAllocator = nullptr;
    BaseAllocator* m_Allocators[kMaxAllocators] = {};
    DebugAllocator* m_DebugAllocator = nullptr;
    mutable Mutex m_CustomMutex;
    uintptr_t m_CustomSlots[kMaxCustomAllocators];
    int m_FirstFreeCustomSlot = 0;
    LabelEntry m_Labels[kMemLabelCount];
    uint8_t m_LabelPaths[kMemLabelCount] = {};
    // One cache line per label: threads allocating under different labels do not share a
    // line, and the read-only tables above are never written by a count.
    struct alignas(64) LabelAllocationCount
    {
        std::atomic<uint64_t> value{0};
    };
    LabelAllocationCount m_LabelAllocations[kMemLabelCount];
    bool m_OwnMainThread;
    ThreadId m_MainThread{};
    size_t m_RegionUsed = 0;
    size_t m_RegionSetUpStart = 0;
    alignas(64) unsigned char m_Region[kRegionSize];
};

MemoryManager& GetMemoryManager();

// Standard-library allocator over the labelled entry points, with a fixed label and
// alignment (for example the process-wide list of memory pools).
template<typename T, MemLabelIdentifier Label = kMemSTLId, int Align = 16>
struct stl_allocator
{
    typedef T value_type;
    // The member types older containers ask of an allocator.
    typedef size_t size_type;
    typedef ptrdiff_t difference_type;
    typedef T* pointer;
    typedef const T* const_pointer;
    typedef T& reference;
    typedef const T& const_reference;
    template<typename U>
    struct rebind
    {
        typedef stl_allocator<U, Label, Align> other;
    };
    stl_allocator() = default;
    template<typename U>
    stl_allocator(const stl_allocator<U, Label, Align>&) {}
    T* allocate(size_t n)
    {
        return static_cast<T*>(MemoryAllocate(n * sizeof(T), Align, MemLabelId{Label}, kAllocateOptionNone, __FILE__, __LINE__));
    }
    void deallocate(T* p, size_t) { MemoryFree(p, MemLabelId{Label}); }
    size_t max_size() const { return size_t(-1) / sizeof(T); }
    template<typename U>
    bool operator==(const stl_allocator<U, Label, Align>&) const { return true; }
    template<typename U>
    bool operator!=(const stl_allocator<U, Label, Align>&) const { return false; }
};
