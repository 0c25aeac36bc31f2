#pragma once
// The allocators the animation blobs are built with. A blob is a tree of plain records
// linked by self-relative offsets; it is never freed record by record, only as a whole
// with the allocator that holds it.
#include <cstddef>
#include <cstdint>
#include <new>

#include "core/memory/MemLabel.h"

namespace kinetor
{
namespace memory
{
// No virtual destructor: allocators are members or locals of their owners and are
// destroyed through their concrete type.
class Allocator
{
public:
    // A block of at least size bytes at a multiple of align (a power of two), or null.
    virtual void* Allocate(size_t size, size_t align) = 0;
    virtual void Deallocate(void* pointer) = 0;

    template<typename T>
    T* Construct(size_t align = alignof(T))
    {
        void* p = Allocate(sizeof(T), align < alignof(T) ? alignof(T) : align);
        return p != nullptr ? new (p) T() : nullptr;
    }

protected:
    ~Allocator() = default;
};

// Forwards to the engine memory manager, charging its label.
class KinetorAllocator final : public Allocator
{
public:
    explicit KinetorAllocator(MemLabelId label) : m_Label(label) {}
    void* Allocate(size_t size, size_t align) override;
    void Deallocate(void* pointer) override;
    MemLabelId GetLabel() const { return m_Label; }

private:
    MemLabelId m_Label;
};

// The blob allocator of assets: a chain of blocks, allocations taken only from the last
// one, everything freed at once by Reset.
class ChainedAllocator final : public Allocator
{
public:
    ChainedAllocator(size_t blockSize, MemLabelId label) : m_BlockSize(blockSize), m_Label(label) {}
    ~ChainedAllocator() { Reset(); }
    ChainedAllocator(const ChainedAllocator&) = delete;
    ChainedAllocator& operator=(const ChainedAllocator&) = delete;

    void* Allocate(size_t size, size_t align) override;
    void Deallocate(void*) override {}

    // Appends a block of exactly size bytes of data and makes it current; 0 does nothing.
    void AddBlock(size_t size);
    void Reset();

    // Each block starts with this header; its data area follows.
    struct BlockHeader
    {
        BlockHeader* next;
        uint8_t* data;
        uint64_t capacity;
    };

    const BlockHeader* GetHead() const { return m_Head; }
    const BlockHeader* GetCurrentBlock() const { return m_Current; }
    const uint8_t* GetCurrentPosition() const { return m_Position; }
    size_t GetBlockCount() const;
    size_t GetBlockSize() const { return m_BlockSize; }
    MemLabelId GetLabel() const { return m_Label; }

private:
    BlockHeader* CreateBlock(size_t size, size_t align);
    void Append(BlockHeader* block);

    BlockHeader* m_Head = nullptr;
    BlockHeader* m_Current = nullptr;
    uint8_t* m_Position = nullptr;
    size_t m_BlockSize;
    MemLabelId m_Label;
};

// Carves allocations out of a buffer its user provides; never frees. A full buffer only
// answers null: the user then obtains a larger buffer and builds again.
class InPlaceAllocator final : public Allocator
{
public:
    InPlaceAllocator(void* buffer, size_t capacity)
        : m_Cursor(static_cast<uint8_t*>(buffer)), m_Start(static_cast<uint8_t*>(buffer)), m_Capacity(capacity) {}

    void* Allocate(size_t size, size_t align) override;
    void Deallocate(void*) override {}

    size_t GetUsedSize() const { return size_t(m_Cursor - m_Start); }
    const uint8_t* GetCursor() const { return m_Cursor; }

private:
    uint8_t* m_Cursor;
    uint8_t* m_Start;
    size_t m_Capacity;
};
} // namespace memory
} // namespace kinetor
