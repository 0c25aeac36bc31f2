/*
 * Gives each block its own mmap region, with the data pushed up against the last page and a small
 * header just below the data. Allocate writes that header, and Contains, GetPtrSize and Deallocate
 * find it again by stepping back from the user pointer. The address cursor and the span of known
 * mappings are atomics, so Contains needs no lock; the mutex covers only the statistics.
 */
#include "core/memory/DebugAllocator.h"

#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace
{
constexpr uint32_t kDebugMarker = 0xDEB6A110u;

// Holds what Deallocate needs to rebuild the mapping: its start is the user pointer minus offset,
// its length size plus slack.
struct DebugHeader
{
    uint64_t size;
    uint16_t offset; // user pointer minus region start
    uint16_t slack;  // region size minus requested size
    uint32_t marker;
};
static_assert(sizeof(DebugHeader) == 16, "debug block header");

const DebugHeader* HeaderOf(const void* p) { return reinterpret_cast<const DebugHeader*>(static_cast<const char*>(p) - sizeof(DebugHeader)); }
} // namespace

DebugAllocator::DebugAllocator(const char* name, int guardMode)
    : BaseAllocator(name), m_PageSize(size_t(sysconf(_SC_PAGESIZE))), m_RegionAlign(m_PageSize), m_GuardMode(guardMode),
      m_NextAddress(0), m_Lowest(UINTPTR_MAX), m_Highest(0)
{
    // Maps and drops one page to learn an address the system hands out; the hints start just after
    // it. If this fails the cursor stays 0.
    void* probe = mmap(nullptr, m_PageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (probe != MAP_FAILED)
    {
        m_NextAddress = reinterpret_cast<uintptr_t>(probe) + m_PageSize;
        munmap(probe, m_PageSize);
    }
}

void* DebugAllocator::Allocate(size_t size, int align)
{
    size_t a = size_t(align);
    // The header keeps the slack in 16 bits: refuse what it cannot describe.
    if (size > (SIZE_MAX >> 1) || a + 2 * m_PageSize + 15 > 0xFFFF)
        return nullptr;
    // With 4096-byte pages, size 100 and alignment 16, this gives 8192: one data page and the
    // guard. The user pointer becomes region + 3984 and the header sits at 3968. The sum always
    // leaves room for the header below the block.
    size_t total = (size + a + 2 * m_PageSize + 15) & ~(m_PageSize - 1);
    char* region = nullptr;
    for (int i = 0; i <= 32 && region == nullptr; ++i)
    {
        // Each failed attempt doubles the extra pages skipped, so the hint moves quickly past
        // occupied addresses.
        size_t step = total + m_PageSize * ((size_t(1) << i) - 1);
        step = (step + m_RegionAlign - 1) & ~(m_RegionAlign - 1);
        uintptr_t wanted = m_NextAddress.fetch_add(step);
        void* m = mmap(reinterpret_cast<void*>(wanted), total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m == MAP_FAILED)
            continue;
        // The address is only a hint to mmap. A mapping more than m_RegionAlign below it is given
        // back and another is tried.
        if (reinterpret_cast<uintptr_t>(m) + m_RegionAlign < wanted)
        {
            munmap(m, total);
            continue;
        }
        region = static_cast<char*>(m);
    }
    if (region == nullptr)
        return nullptr;
    char* regionEnd = region + total;
    char* guard = regionEnd - m_PageSize;
    if (m_GuardMode == kGuardNoAccess)
    {
        mprotect(guard, m_PageSize, PROT_NONE);
        madvise(guard, m_PageSize, MADV_DONTNEED);
    }
    else if (m_GuardMode == kGuardReadOnly)
        mprotect(guard, m_PageSize, PROT_READ);
    // Aligning down can leave up to a - 1 bytes between the block's end and the guard page; in the
    // example above it is 12.
    uintptr_t user = (reinterpret_cast<uintptr_t>(guard) - size) & ~uintptr_t(a - 1);
    DebugHeader header{uint64_t(size), uint16_t(user - reinterpret_cast<uintptr_t>(region)), uint16_t(total - size), kDebugMarker};
    memcpy(reinterpret_cast<void*>(user - sizeof(DebugHeader)), &header, sizeof(header));

    uintptr_t lo = reinterpret_cast<uintptr_t>(region);
    uintptr_t cur = m_Lowest.load();
    // A failed exchange reloads cur, so the loop also ends when another thread has stored a lower
    // bound.
    while (lo < cur && !m_Lowest.compare_exchange_weak(cur, lo)) {}
    uintptr_t hi = reinterpret_cast<uintptr_t>(regionEnd);
    cur = m_Highest.load();
    while (hi > cur && !m_Highest.compare_exchange_weak(cur, hi)) {}

    std::lock_guard<std::mutex> lock(m_Mutex);
    RegisterAllocation(size, total - size);
    m_ReservedBytes += total;
    return reinterpret_cast<void*>(user);
}

void* DebugAllocator::Reallocate(void* p, size_t size, int align)
{
    // Always moves the block. If Allocate fails, the old block stays valid and null is returned.
    void* n = Allocate(size, align);
    if (n && p)
    {
        size_t old = GetPtrSize(p);
        memcpy(n, p, old < size ? old : size);
        Deallocate(p);
    }
    return n;
}

void DebugAllocator::Deallocate(void* p)
{
    if (!Contains(p))
        return;
    // The header lies in the mapping about to be removed, so it is copied out first.
    DebugHeader header;
    memcpy(&header, HeaderOf(p), sizeof(header));
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        RegisterDeallocation(size_t(header.size), header.slack);
        m_ReservedBytes -= size_t(header.size) + header.slack;
    }
    munmap(static_cast<char*>(p) - header.offset, size_t(header.size) + header.slack);
}

bool DebugAllocator::Contains(const void* p) const
{
    uintptr_t a = reinterpret_cast<uintptr_t>(p);
    if (p == nullptr || a < m_Lowest.load() + sizeof(DebugHeader) || a >= m_Highest.load())
        return false;
    // Blocks are unmapped when freed: make sure the header's page is still there.
    uintptr_t page = (a - sizeof(DebugHeader)) & ~uintptr_t(m_PageSize - 1);
    unsigned char residency;
    // mincore fails for an unmapped page, which keeps the marker read below from faulting on a
    // freed block.
    if (mincore(reinterpret_cast<void*>(page), m_PageSize, &residency) != 0)
        return false;
    return HeaderOf(p)->marker == kDebugMarker;
}

size_t DebugAllocator::GetPtrSize(const void* p) const
{
    return size_t(HeaderOf(p)->size);
}
