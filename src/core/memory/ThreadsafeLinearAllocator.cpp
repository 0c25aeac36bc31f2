/*
 * Serves short-lived allocations from shared blocks by atomically bumping each block's used
 * offset, while its live count tells when the whole block can be reused. Allocate joins the
 * current block without a lock and takes the mutex only to switch blocks. When no block can be
 * had, the current index becomes -1 and requests go through the manager under label
 * kMemTempOverflow, until Deallocate empties a block and makes it current. FrameMaintenance
 * advances a ring of four counters that exposes allocations kept too long.
 */
#include "core/memory/ThreadsafeLinearAllocator.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"

namespace
{
// The 16 bytes under every user pointer: the requested size, then a word with the block
// index (bits 0-7), the overflow flag (bit 8), the distance from the raw start (bits
// 9-31), a 28-bit marker (bits 32-59) and the frame of allocation (bits 60-63).
constexpr uint64_t kLiveMarker = 0xA110C8Dull;
// Written by Deallocate, so that a second free is recognised while the header is still intact.
constexpr uint64_t kFreedMarker = 0xF4EED0Dull;
constexpr uint64_t kOverflowFlag = 1ull << 8;
// The distance from raw start to user pointer is at most align + 15, here 4194319, which fits the
// 23 bits kept for it.
constexpr size_t kMaxAlign = size_t(1) << 22;
// Added to a block's live count while it is being reset, so that a thread that still
// holds the block's old index backs off instead of allocating into it.
constexpr int kResetting = INT_MIN / 2;

// Must stay 16 bytes: Allocate guarantees no more than that below the user pointer.
struct LinearHeader
{
    uint64_t size;
    uint64_t info;
};

LinearHeader* HeaderOf(const void* p) { return reinterpret_cast<LinearHeader*>(const_cast<char*>(static_cast<const char*>(p)) - sizeof(LinearHeader)); }
uint64_t MarkerOf(uint64_t info) { return (info >> 32) & 0xFFFFFFFull; }
} // namespace

// The cap of 256 comes from the 8-bit block index in the header. Only block 0 gets memory here;
// GetFreshBlock adds the others on demand. Without the block array, Allocate returns null for
// every request.
ThreadsafeLinearAllocator::ThreadsafeLinearAllocator(int blockSize, int maxBlocks, const char* name, MemoryManager* manager)
    : BaseAllocator(name), m_BlockSize(blockSize), m_MaxBlocks(maxBlocks < 1 ? 1 : (maxBlocks > 256 ? 256 : maxBlocks)),
      m_Manager(manager)
{
    m_Blocks = static_cast<Block*>(malloc(sizeof(Block) * size_t(m_MaxBlocks)));
    if (!m_Blocks)
        return;
    for (int i = 0; i < m_MaxBlocks; ++i)
        new (&m_Blocks[i]) Block{nullptr, {0}, {0}};
    m_Blocks[0].memory = static_cast<char*>(malloc(size_t(m_BlockSize)));
    if (m_Blocks[0].memory)
    {
        m_NumBlocks = 1;
        m_CurrentBlock = 0;
    }
}

ThreadsafeLinearAllocator::~ThreadsafeLinearAllocator()
{
    if (!m_Blocks)
        return;
    for (int i = 0; i < m_NumBlocks.load(); ++i)
        free(m_Blocks[i].memory);
    for (int i = 0; i < m_MaxBlocks; ++i)
        m_Blocks[i].~Block();
    free(m_Blocks);
}

MemoryManager& ThreadsafeLinearAllocator::Manager() const
{
    return m_Manager ? *m_Manager : GetMemoryManager();
}

// Succeeds only when nothing is live in the block and no thread is halfway into joining it.
bool ThreadsafeLinearAllocator::ClaimAndReset(int index)
{
    int expected = 0;
    if (!m_Blocks[index].live.compare_exchange_strong(expected, kResetting))
        return false;
    m_Blocks[index].used.store(0);
    // Subtracts rather than storing 0, because a thread may have added its 1 during the reset.
    // That thread saw a negative count and will take its 1 back; after a plain store the count
    // would end at -1.
    m_Blocks[index].live.fetch_sub(kResetting);
    return true;
}

// Called under the mutex.
bool ThreadsafeLinearAllocator::GetFreshBlock()
{
    int current = m_CurrentBlock.load();
    int count = m_NumBlocks.load();
    for (int i = 0; i < count; ++i)
    {
        // Reusing an emptied block comes before growing; the current block is skipped.
        if (i != current && ClaimAndReset(i))
        {
            m_CurrentBlock.store(i);
            return true;
        }
    }
    if (count < m_MaxBlocks)
    {
        char* memory = static_cast<char*>(malloc(size_t(m_BlockSize)));
        if (memory)
        {
            // The memory is set before the count and the current index are published, since
            // Allocate and Contains read those without the mutex.
            m_Blocks[count].memory = memory;
            m_Blocks[count].used.store(0);
            m_Blocks[count].live.store(0);
            m_NumBlocks.store(count + 1);
            m_CurrentBlock.store(count);
            return true;
        }
    }
    return false;
}

void* ThreadsafeLinearAllocator::AllocateOverflow(size_t need, size_t& raw)
{
    // Raised before the block exists, because Contains looks at overflow headers only while this
    // count is above zero.
    m_OverflowAllocations.fetch_add(1);
    void* p = Manager().Allocate(need, 16, kMemTempOverflow, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (!p)
    {
        m_OverflowAllocations.fetch_sub(1);
        return nullptr;
    }
    raw = reinterpret_cast<size_t>(p);
    return p;
}

void* ThreadsafeLinearAllocator::Allocate(size_t size, int align)
{
    size_t a = size_t(align);
    // Keeps size + a + 15 from wrapping. The alignment must be a power of two, as it is used as a
    // mask below.
    if (a > kMaxAlign || size > SIZE_MAX - a - 15 || !m_Blocks)
        return nullptr;
    size_t need = size + a + 15;
    uintptr_t raw = 0;
    int blockIndex = -1;
    // A request that could not fit even an empty block goes straight to overflow instead of using
    // up block after block.
    if (need < size_t(m_BlockSize))
    {
        for (;;)
        {
            int index = m_CurrentBlock.load();
            if (index < 0)
                break;
            Block& block = m_Blocks[index];
            // Joining comes before touching used: a positive live count keeps ClaimAndReset away.
            // A negative one means a reset is under way, so the thread steps back and reads the
            // index again.
            if (block.live.fetch_add(1) < 0)
            {
                block.live.fetch_sub(1);
                continue;
            }
            // In a block of 1000 with 900 used, 100 bytes at align 16 need 131; used becomes 1031
            // and the request fails. The offset is not rolled back, so the tail stays unused until
            // the block is reset.
            int64_t used = block.used.fetch_add(int64_t(need)) + int64_t(need);
            if (used <= m_BlockSize)
            {
                raw = reinterpret_cast<uintptr_t>(block.memory) + uintptr_t(used) - need;
                blockIndex = index;
                break;
            }
            block.live.fetch_sub(1);
            std::lock_guard<std::mutex> lock(m_Mutex);
            // Another thread may have switched blocks while this one waited for the mutex; then
            // the loop simply tries the new one.
            if (m_CurrentBlock.load() == index && !GetFreshBlock())
            {
                int expected = index;
                m_CurrentBlock.compare_exchange_strong(expected, -1);
                break;
            }
        }
    }
    uint64_t info;
    if (blockIndex >= 0)
        info = uint64_t(blockIndex);
    else
    {
        size_t r;
        if (!AllocateOverflow(need, r))
            return nullptr;
        raw = r;
        info = kOverflowFlag;
    }
    // Leaves at least 16 bytes for the header and stays within need. Raw 4101 at align 16 gives
    // 4128, a distance of 27.
    uintptr_t user = (raw + 15 + a) & ~uintptr_t(a - 1);
    // Read once, so that the header and the counter name the same frame even if FrameMaintenance
    // runs in between.
    int frame = m_FrameIndex.load(std::memory_order_relaxed);
    info |= uint64_t(user - raw) << 9;
    info |= kLiveMarker << 32;
    info |= uint64_t(frame) << 60;
    LinearHeader* header = HeaderOf(reinterpret_cast<void*>(user));
    header->size = size;
    header->info = info;
    m_FrameAllocations[frame].fetch_add(1);
    return reinterpret_cast<void*>(user);
}

void* ThreadsafeLinearAllocator::Reallocate(void* p, size_t size, int align)
{
    if (p == nullptr)
        return Allocate(size, align);
    LinearHeader* header = HeaderOf(p);
    if (MarkerOf(header->info) != kLiveMarker)
    {
        LogMessage("Invalid memory pointer was detected in ThreadsafeLinearAllocator::Deallocate!", 0, "", __LINE__, kLogModeError);
        return nullptr;
    }
    // The recorded size is not lowered when shrinking in place, so a block of 100 cut to 60 can
    // grow back to 90 without moving.
    if (header->size >= size && (reinterpret_cast<uintptr_t>(p) & uintptr_t(align - 1)) == 0)
        return p;
    // If this fails, p is still live and belongs to the caller.
    void* n = Allocate(size, align);
    if (!n)
        return nullptr;
    memcpy(n, p, header->size < size ? size_t(header->size) : size);
    Deallocate(p);
    return n;
}

void ThreadsafeLinearAllocator::Deallocate(void* p)
{
    if (p == nullptr)
        return;
    LinearHeader* header = HeaderOf(p);
    uint64_t info = header->info;
    if (MarkerOf(info) != kLiveMarker)
    {
        LogMessage("Invalid memory pointer was detected in ThreadsafeLinearAllocator::Deallocate!", 0, "", __LINE__, kLogModeError);
        return;
    }
    // Must happen before the live count drops: after that the block may be reset and another
    // thread may write over this header. The steps below use the local copy of info.
    header->info = (info & ~(0xFFFFFFFull << 32)) | (kFreedMarker << 32);
    // A leak already reported had its frame's count cleared; freeing it late must not drive
    // the count negative, or the next leak of that frame would go unreported.
    std::atomic<int>& frameCount = m_FrameAllocations[(info >> 60) & 3];
    int count = frameCount.load();
    while (count > 0 && !frameCount.compare_exchange_weak(count, count - 1))
    {
    }
    if (info & kOverflowFlag)
    {
        // The manager knows the block by its raw start, so the stored distance is taken off first.
        void* raw = static_cast<char*>(p) - ((info >> 9) & 0x7FFFFF);
        Manager().Deallocate(raw, kMemTempOverflow);
        m_OverflowAllocations.fetch_sub(1);
        return;
    }
    int index = int(info & 0xFF);
    // The index is checked without the mutex first, so an ordinary free takes no lock, and again
    // under it because another thread may have installed a block meanwhile.
    if (m_Blocks[index].live.fetch_sub(1) == 1 && m_CurrentBlock.load() == -1)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_CurrentBlock.load() == -1 && ClaimAndReset(index))
            m_CurrentBlock.store(index);
    }
}

bool ThreadsafeLinearAllocator::TryDeallocate(void* p)
{
    // Only blocks of ours are taken; a freed block inside one of our blocks is still
    // ours, and Deallocate reports the second free.
    if (p == nullptr)
        return true;
    if (!Contains(p))
        return false;
    Deallocate(p);
    return true;
}

bool ThreadsafeLinearAllocator::Contains(const void* p) const
{
    if (p == nullptr)
        return false;
    const char* c = static_cast<const char*>(p);
    int count = m_NumBlocks.load();
    for (int i = 0; i < count; ++i)
        if (c >= m_Blocks[i].memory && c < m_Blocks[i].memory + m_BlockSize)
            return true;
    // Overflow memory is requested at align 16, so its user pointers are multiples of 16 even for
    // smaller alignments: at align 8, raw + 23 rounds down to raw + 16.
    if (m_OverflowAllocations.load() > 0 && (reinterpret_cast<uintptr_t>(p) & 15) == 0)
    {
        // An overflow block starts at its raw start, below the user pointer: only a live
        // overflow header leads there, and the overflow allocator must own that start.
        uint64_t info = HeaderOf(p)->info;
        if (MarkerOf(info) != kLiveMarker || (info & kOverflowFlag) == 0)
            return false;
        BaseAllocator* overflow = Manager().GetAllocatorForLabel(kMemTempOverflow);
        // The comparison with this prevents endless recursion should the overflow label lead back
        // here.
        return overflow && overflow != this && overflow->Contains(c - ((info >> 9) & 0x7FFFFF));
    }
    return false;
}

// The size as requested, without header or padding; p must be a non-null pointer from Allocate, as
// nothing is checked.
size_t ThreadsafeLinearAllocator::GetPtrSize(const void* p) const
{
    return size_t(HeaderOf(p)->size);
}

size_t ThreadsafeLinearAllocator::GetAllocatedMemorySize() const
{
    size_t total = 0;
    int count = m_NumBlocks.load();
    for (int i = 0; i < count; ++i)
        if (m_Blocks[i].live.load() > 0)
        {
            int64_t used = m_Blocks[i].used.load();
            // Failed requests push used past the end, hence the clamp. A block with one live
            // allocation counts with all its used bytes, freed ones included; overflow memory is
            // left out.
            total += size_t(used < m_BlockSize ? used : m_BlockSize);
        }
    return total;
}

size_t ThreadsafeLinearAllocator::GetReservedMemorySize() const
{
    return size_t(m_BlockSize) * size_t(m_NumBlocks.load());
}

void ThreadsafeLinearAllocator::FrameMaintenance(bool cleanup)
{
    // The slot about to be reused was last current four calls ago. An allocation made in frame 1
    // is reported when the index comes round from 0 to 1, and the exchange clears the count so it
    // is reported once.
    int next = (m_FrameIndex.load() + 1) % 4;
    if (m_FrameAllocations[next].exchange(0) > 0)
        LogMessage("Internal: JobTempAlloc has allocations that are more than 4 frames old - this is not allowed and likely a leak",
                   0, "", __LINE__, kLogModeScriptingWarning);
    // Stored after the clearing, so new allocations are counted in an emptied slot.
    m_FrameIndex.store(next);
    if (cleanup)
    {
        int count = m_NumBlocks.load();
        for (int i = 0; i < count; ++i)
            if (m_Blocks[i].live.load() > 0)
            {
                LogMessage("Internal: There are remaining Allocations on the JobTempAlloc. This is a leak, and will impact performance",
                           0, "", __LINE__, kLogModeScriptingWarning);
                break;
            }
    }
}
