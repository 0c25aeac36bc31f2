#pragma once
// The block cursor through which serialized bytes are read. Primitive reads copy straight
// from the current block; only values that cross a block boundary take the slow path.
#include <cstdint>
#include <cstring>

#include "serialize/cache/CacheReaderBase.h"

class ResourceImage;

class CachedReader
{
public:
    CachedReader();

    void InitRead(CacheReaderBase& cacher, uint64_t position, uint64_t size);
    // Unlocks the current block and returns the absolute position.
    uint64_t End();

    void Read(void* buffer, uint64_t size);
    void ReadSpan(void* buffer, uint64_t size);
    void Skip(int64_t count);
    void Align();

    // One comparison against the fast end decides: it stands kMaxFastValue - 1 bytes before
    // the block end, so any value of up to kMaxFastValue bytes that starts before it lies in
    // the block. The cursor then advances by a constant, which keeps its chain from one value
    // to the next at one addition. Going out of bounds pulls the fast end down to the cursor,
    // so every later value takes the checked path; so do the last few bytes of each block.
    // Both paths end in one store of the cursor from a register (the slow path hands back
    // where it left it), so a run of reads never reloads the cursor it has just stored.
    template<typename T>
    void Read(T& value)
    {
        static_assert(sizeof(T) <= kMaxFastValue, "wider values go through Read(buffer, size)");
        uint8_t* const current = m_Current;
        uint8_t* next;
        if (__builtin_expect(current < m_FastEnd, 1))
        {
            T read;
            memcpy(&read, current, sizeof(T));
            value = read;
            next = current + sizeof(T);
        }
        else
            next = ReadAcrossBlocks(current, &value, sizeof(T));
        m_Current = next;
    }

    template<typename T>
    void ReadAt(T& value, uint64_t position)
    {
        const uint64_t blockPosition = uint64_t(m_Block) * m_BlockSize;
        const uint64_t blockLength = uint64_t(m_BlockEnd - m_BlockStart);
        // Written without position + size, which wraps for positions near the top of the range.
        if (!m_OutOfBounds && m_Block >= 0 && position >= blockPosition && position >= m_WindowStart &&
            position - blockPosition <= blockLength && blockLength - (position - blockPosition) >= sizeof(T))
        {
            const uint8_t* source = m_BlockStart + (position - blockPosition);
            memcpy(&value, source, sizeof(T));
            m_Current = m_BlockStart + (position - blockPosition) + sizeof(T);
            return;
        }
        SetPosition(position);
        Read(&value, sizeof(T));
    }

    uint64_t GetPosition() const;
    // Moves to an absolute position inside the window (outside it: out of bounds).
    void SetPosition(uint64_t position);
    uint64_t GetWindowStart() const { return m_WindowStart; }
    uint64_t GetWindowEnd() const { return m_WindowEnd; }
    bool IsOutOfBounds() const { return m_OutOfBounds; }
    CacheReaderBase* GetCacher() const { return m_Cacher; }

    // The resource images of the file being read; the cursor never uses them.
    ResourceImage* m_ResourceImages[3];

private:
    static constexpr uint64_t kMaxFastValue = 8;
    // Read(buffer, size) from the cursor the inline path holds, returning where it left it.
    uint8_t* ReadAcrossBlocks(uint8_t* current, void* buffer, uint64_t size);
    // Recomputes the fast end after the block end changed.
    void SetFastEnd();
    bool CheckBounds(uint64_t position, uint64_t size);
    // SetPosition without the bounds check, for a position already checked.
    void MoveTo(uint64_t position);
    // Folded into its callers: the block change returns from the file read through fewer calls.
    inline void LockBlock(int32_t block) __attribute__((always_inline));
    void UnlockBlock();

    uint8_t* m_Current;
    uint8_t* m_BlockStart;
    uint8_t* m_BlockEnd;
    // Below this the inline Read<T> needs no other check (see Read<T>).
    uint8_t* m_FastEnd;
    CacheReaderBase* m_Cacher;
    int32_t m_Block;
    uint64_t m_BlockSize;
    uint64_t m_WindowStart;
    uint64_t m_WindowEnd;
    bool m_OutOfBounds;
};
