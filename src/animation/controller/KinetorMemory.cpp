/*
 * Implements three allocators behind one interface: one forwards to the memory manager, one chains
 * blocks, and one advances a cursor through a caller's buffer. The last two round the position up,
 * test the remaining space and move forward. Running out of memory or room is reported as null.
 */
#include "animation/controller/KinetorMemory.h"

#include <new>

#include "core/memory/MemoryManager.h"

namespace kinetor
{
namespace memory
{
namespace
{
// Rounds up by masking the low bits, so align must be a power of two: 35 with 16 gives 48. An
// align of 0 would yield 0, which is why the allocators below turn it into 1.
inline uintptr_t AlignUp(uintptr_t value, size_t align)
{
    return (value + (align - 1)) & ~uintptr_t(align - 1);
}

constexpr size_t kHeaderSize = sizeof(ChainedAllocator::BlockHeader);
static_assert(kHeaderSize == 24, "three 64-bit words");
} // namespace

void* KinetorAllocator::Allocate(size_t size, size_t align)
{
    return MemoryAllocate(size, align, m_Label, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
}

void KinetorAllocator::Deallocate(void* pointer)
{
    if (pointer != nullptr)
        MemoryFree(pointer, m_Label);
}

// A request larger than m_BlockSize gets a block of its own size. With block size 1000, size 40
// and align 16, capacity is 1000 and the total is 32 + 1008 = 1040 bytes. The block is not linked
// until Append.
ChainedAllocator::BlockHeader* ChainedAllocator::CreateBlock(size_t size, size_t align)
{
    const size_t blockAlign = align > 16 ? align : 16;
    const size_t capacity = m_BlockSize > size ? m_BlockSize : size;
    const size_t total = AlignUp(kHeaderSize, blockAlign) + AlignUp(capacity, blockAlign);
    if (total < capacity)
        return nullptr;
    void* memory = MemoryAllocate(total, blockAlign, m_Label, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    BlockHeader* block = static_cast<BlockHeader*>(memory);
    block->next = nullptr;
    block->data = reinterpret_cast<uint8_t*>(AlignUp(reinterpret_cast<uintptr_t>(memory) + kHeaderSize, align));
    block->capacity = capacity;
    return block;
}

void ChainedAllocator::Append(BlockHeader* block)
{
    if (m_Head == nullptr)
        m_Head = block;
    else
        m_Current->next = block;
    m_Current = block;
    m_Position = block->data;
}

void* ChainedAllocator::Allocate(size_t size, size_t align)
{
    if (align == 0)
        align = 1;
    if (m_Head == nullptr)
    {
        BlockHeader* first = CreateBlock(size, align);
        if (first == nullptr)
            return nullptr;
        Append(first);
    }
    const uintptr_t rounded = AlignUp(reinterpret_cast<uintptr_t>(m_Position), align);
    const uintptr_t end = reinterpret_cast<uintptr_t>(m_Current->data) + m_Current->capacity;
    // Subtracting from end, instead of adding size to rounded, keeps a huge size from wrapping
    // past the test.
    if (rounded <= end && size <= end - rounded)
    {
        m_Position = reinterpret_cast<uint8_t*>(rounded + size);
        return reinterpret_cast<void*>(rounded);
    }
    BlockHeader* block = CreateBlock(size, align);
    if (block == nullptr)
        return nullptr;
    Append(block);
    // No rounding is needed, since CreateBlock already placed data at a multiple of align.
    void* result = m_Position;
    m_Position += size;
    return result;
}

// On failure the chain stays as it was, and Allocate creates a block itself when needed. The 32
// extra bytes hold the 24-byte header rounded up to 16.
void ChainedAllocator::AddBlock(size_t size)
{
    if (size == 0)
        return;
    const size_t total = AlignUp(size, 16) + 32;
    if (total < size)
        return;
    void* memory = MemoryAllocate(total, 16, m_Label, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (memory == nullptr)
        return;
    BlockHeader* block = static_cast<BlockHeader*>(memory);
    block->next = nullptr;
    block->data = reinterpret_cast<uint8_t*>(AlignUp(reinterpret_cast<uintptr_t>(memory) + kHeaderSize, 16));
    block->capacity = size;
    Append(block);
}

void ChainedAllocator::Reset()
{
    BlockHeader* block = m_Head;
    while (block != nullptr)
    {
        // Read before the free, because the header lives inside the block.
        BlockHeader* next = block->next;
        MemoryFree(block, m_Label);
        block = next;
    }
    m_Head = nullptr;
    m_Current = nullptr;
    m_Position = nullptr;
}

size_t ChainedAllocator::GetBlockCount() const
{
    size_t count = 0;
    for (const BlockHeader* block = m_Head; block != nullptr; block = block->next)
        ++count;
    return count;
}

// A refused request leaves the cursor in place, so a smaller one may still fit.
void* InPlaceAllocator::Allocate(size_t size, size_t align)
{
    if (align == 0)
        align = 1;
    const uintptr_t rounded = AlignUp(reinterpret_cast<uintptr_t>(m_Cursor), align);
    const uintptr_t end = reinterpret_cast<uintptr_t>(m_Start) + m_Capacity;
    if (rounded > end || size > end - rounded)
        return nullptr;
    m_Cursor = reinterpret_cast<uint8_t*>(rounded + size);
    return reinterpret_cast<void*>(rounded);
}
} // namespace memory
} // namespace kinetor
