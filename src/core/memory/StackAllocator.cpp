/*
 * Puts a header below each block it hands out; the headers link downwards, so m_Top alone leads to
 * the free space. Requests that do not fit and pointers outside the block go to the overflow
 * label's allocator, looked up on each use. A block freed below the top is only marked, and its
 * space returns when the top unwinds past it.
 */
#include "core/memory/StackAllocator.h"

#include <cstdlib>
#include <cstring>

#include "core/memory/MemoryManager.h"

// If malloc fails the size is 0 and every request goes to overflow. m_BlockSize reads m_Block, so
// m_Block must stay declared first.
StackAllocator::StackAllocator(size_t blockSize, MemLabelId overflowLabel, const char* name, MemoryManager* manager)
    : BaseAllocator(name), m_Block(static_cast<char*>(malloc(blockSize))), m_BlockSize(m_Block ? blockSize : 0),
      m_OverflowLabel(overflowLabel), m_Manager(manager)
{
    m_ReservedBytes = m_BlockSize;
}

StackAllocator::~StackAllocator()
{
    free(m_Block);
}

MemoryManager& StackAllocator::Manager() const
{
    return m_Manager ? *m_Manager : GetMemoryManager();
}

BaseAllocator* StackAllocator::Overflow() const
{
    return Manager().GetAllocatorForLabel(m_OverflowLabel);
}

void* StackAllocator::Allocate(size_t size, int align)
{
    size_t a = size_t(align);
    size_t headerSpace = AlignSize(sizeof(Header), a);
    uintptr_t aligned = AlignPtrUp(reinterpret_cast<uintptr_t>(FreePosition()), a);
    uintptr_t end = reinterpret_cast<uintptr_t>(m_Block) + m_BlockSize;
    // The size limit leaves one of the 32 bits for the freed flag. With align 16 in an empty
    // 16-aligned block, 100 bytes land at offset 16; the next block's user pointer is at 144, as
    // 116 rounds up to 128.
    if (m_Block && size < (size_t(1) << 31) && aligned < end && end - aligned >= AlignSize(size + headerSpace, a))
    {
        char* user = reinterpret_cast<char*>(aligned + headerSpace);
        Header* header = HeaderOf(user);
        header->previousTop = m_Top;
        header->sizeAndFreed = uint32_t(size) << 1;
        m_Top = user;
        RegisterAllocation(size, sizeof(Header));
        return user;
    }
    BaseAllocator* overflow = Overflow();
    return overflow ? overflow->Allocate(size, align < 16 ? 16 : align) : nullptr;
}

void* StackAllocator::Reallocate(void* p, size_t size, int align)
{
    if (p == nullptr)
        return Allocate(size, align);
    if (!InBlock(p))
    {
        BaseAllocator* overflow = Overflow();
        return overflow ? overflow->Reallocate(p, size, align < 16 ? 16 : align) : nullptr;
    }
    size_t a = size_t(align);
    size_t oldSize = SizeOf(p);
    bool isTop = p == m_Top;
    uintptr_t freeAligned = AlignPtrUp(reinterpret_cast<uintptr_t>(FreePosition()), a);
    uintptr_t end = reinterpret_cast<uintptr_t>(m_Block) + m_BlockSize;
    size_t freeAfterTop = freeAligned < end ? end - freeAligned : 0;
    // A block below the top can only shrink in place, since its neighbour follows it; the top may
    // also grow into the free space.
    if ((reinterpret_cast<uintptr_t>(p) & (a - 1)) == 0 && (isTop || oldSize >= size) && size < (size_t(1) << 31) &&
        oldSize + freeAfterTop > size)
    {
        Header* header = HeaderOf(p);
        header->sizeAndFreed = (uint32_t(size) << 1) | (header->sizeAndFreed & 1);
        m_AllocatedBytes = m_AllocatedBytes - oldSize + size;
        UpdatePeak();
        return p;
    }
    // Taken before the old block is freed, so a failure leaves p valid.
    void* n = Allocate(size, align);
    if (n == nullptr)
        return nullptr;
    memcpy(n, p, oldSize < size ? oldSize : size);
    Deallocate(p);
    return n;
}

void StackAllocator::Deallocate(void* p)
{
    TryDeallocate(p);
}

bool StackAllocator::TryDeallocate(void* p)
{
    if (p == nullptr)
        return true;
    if (!InBlock(p))
    {
        BaseAllocator* overflow = Overflow();
        // A pointer the overflow allocator refuses is passed on to the manager.
        if (overflow && !overflow->TryDeallocate(p))
            Manager().FreeToOwningAllocator(p);
        return true;
    }
    Header* header = HeaderOf(static_cast<char*>(p));
    if (header->sizeAndFreed & 1)
        return true; // already given back
    RegisterDeallocation(header->sizeAndFreed >> 1, sizeof(Header));
    header->sizeAndFreed |= 1;
    // With A, B and C allocated in turn, freeing B only marks it; freeing C then drops both and
    // leaves A on top.
    if (p == m_Top)
    {
        // The space of blocks freed out of order comes back once everything above them is gone.
        while (m_Top && (HeaderOf(m_Top)->sizeAndFreed & 1))
            m_Top = HeaderOf(m_Top)->previousTop;
    }
    return true;
}

bool StackAllocator::Contains(const void* p) const
{
    // Once the stack is empty, no address in the block counts as held.
    if (p != nullptr && (p == m_Top || (m_Top && InBlock(p))))
        return true;
    BaseAllocator* overflow = Overflow();
    return overflow && overflow->Contains(p);
}

size_t StackAllocator::GetPtrSize(const void* p) const
{
    if (InBlock(p))
        return SizeOf(p);
    BaseAllocator* overflow = Overflow();
    return overflow ? overflow->GetPtrSize(p) : 0;
}
