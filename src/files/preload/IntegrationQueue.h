#pragma once
// The queue through which the loading thread hands loaded objects to the main thread for
// integration: one writer thread, one reader thread, no lock.
//
// It is a chain of chunks, each a ring of bytes whose capacity is a power of two. The writer
// copies fixed-size records into the chunk it writes; when that chunk is full it appends a
// new one as large as the whole queue so far (the smallest power of two not below the total
// capacity). The reader takes records from the chunk it reads; a chunk it has read to the
// end, once a successor exists, is freed. A record never wraps around the end of a chunk's
// buffer: the room before the end is counted as written (and later skipped by the reader).
// Offsets only grow and are taken modulo the chunk's capacity; every offset and counter the
// other side reads changes through atomics with release/acquire order.
#include <atomic>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "core/memory/MemoryManager.h"

template<class Record>
class IntegrationQueue
{
    static_assert(std::is_trivially_copyable_v<Record>, "records are copied as bytes");
    static constexpr uint32_t kRecordSize = uint32_t(sizeof(Record));

public:
    static constexpr uint32_t kUnlimited = 0xFFFFFFFFu;

    // firstChunkBytes: a power of two of at least one record.
    IntegrationQueue(uint32_t firstChunkBytes, uint32_t reserveSize, uint32_t maxBytes = kUnlimited,
                     MemLabelId label = kMemSerialization)
        : m_MaxBytes(maxBytes), m_ReserveSize(reserveSize), m_Label(label), m_FirstChunkBytes(firstChunkBytes)
    {
    }
    ~IntegrationQueue() { Clear(); }
    IntegrationQueue(const IntegrationQueue&) = delete;
    IntegrationQueue& operator=(const IntegrationQueue&) = delete;

    // Writer side. False only when the bytes in use have reached the largest number allowed
    // (or no memory could be had for a new chunk).
    bool Push(const Record& record)
    {
        if (m_BytesInUse.load(std::memory_order_acquire) >= m_MaxBytes)
            return false;
        if (m_WriteChunk == nullptr && !AppendChunk(m_FirstChunkBytes))
            return false;
        for (;;)
        {
            Chunk* chunk = m_WriteChunk;
            const uint32_t write = chunk->writeOffset.load(std::memory_order_relaxed);
            const uint32_t free = chunk->capacity - (write - chunk->readOffset.load(std::memory_order_acquire));
            const uint32_t toEnd = chunk->capacity - (write & (chunk->capacity - 1));
            if (toEnd < kRecordSize && toEnd <= free)
            {
                // Too little room before the end of the buffer: count it as written.
                Advance(chunk->writeOffset, write + toEnd, toEnd, true);
                continue;
            }
            if (free < kRecordSize)
            {
                if (!AppendChunk(NextChunkCapacity()))
                    return false;
                continue;
            }
            std::memcpy(chunk->data + (write & (chunk->capacity - 1)), &record, kRecordSize);
            Advance(chunk->writeOffset, write + kRecordSize, kRecordSize, true);
            if (chunk->writeOffset.load(std::memory_order_relaxed) - chunk->readOffset.load(std::memory_order_acquire) ==
                chunk->capacity)
                AppendChunk(NextChunkCapacity()); // a failure here is retried by the next push
            return true;
        }
    }

    // Reader side: the oldest record, left in the queue.
    bool Front(Record& out)
    {
        const uint8_t* at = Peek();
        if (at == nullptr)
            return false;
        std::memcpy(&out, at, kRecordSize);
        return true;
    }
    // Reader side: consumes the oldest record (nothing when the queue is empty).
    void Pop()
    {
        if (Peek() == nullptr)
            return;
        Chunk* chunk = m_ReadChunk.load(std::memory_order_relaxed);
        const uint32_t read = chunk->readOffset.load(std::memory_order_relaxed);
        Advance(chunk->readOffset, read + kRecordSize, kRecordSize, false);
    }
    // Reader side.
    bool Empty() { return Peek() == nullptr; }

    // Frees every chunk. Only while no other thread uses the queue.
    void Clear()
    {
        Chunk* chunk = m_ReadChunk.load(std::memory_order_relaxed);
        while (chunk != nullptr)
        {
            Chunk* next = chunk->next.load(std::memory_order_relaxed);
            FreeChunk(chunk);
            chunk = next;
        }
        m_ReadChunk.store(nullptr, std::memory_order_relaxed);
        m_WriteChunk = nullptr;
        m_TotalCapacity.store(0, std::memory_order_relaxed);
        m_BytesInUse.store(0, std::memory_order_relaxed);
    }

    uint32_t GetTotalCapacity() const { return m_TotalCapacity.load(std::memory_order_acquire); }
    uint32_t GetBytesInUse() const { return m_BytesInUse.load(std::memory_order_acquire); }
    uint32_t GetReserveSize() const { return m_ReserveSize; }

private:
    struct Chunk
    {
        uint8_t* data;
        bool ownsData;
        MemLabelId label;
        uint32_t capacity;
        std::atomic<uint32_t> readOffset{0};
        std::atomic<uint32_t> writeOffset{0};
        std::atomic<Chunk*> next{nullptr};
    };

    uint32_t NextChunkCapacity() const
    {
        uint32_t capacity = m_FirstChunkBytes;
        const uint32_t total = m_TotalCapacity.load(std::memory_order_relaxed);
        while (capacity < total && capacity < 0x80000000u)
            capacity <<= 1;
        return capacity;
    }

    // Writer side: links a new chunk after the written one (or makes the first).
    bool AppendChunk(uint32_t capacity)
    {
        if (capacity > 0xFFFFFFFFu - m_TotalCapacity.load(std::memory_order_relaxed))
            return false; // the total is a 32-bit count
        void* memory = TOLVA_MALLOC_NULL(m_Label, sizeof(Chunk));
        uint8_t* data = memory ? static_cast<uint8_t*>(TOLVA_MALLOC_NULL(m_Label, capacity)) : nullptr;
        if (data == nullptr)
        {
            if (memory)
                TOLVA_FREE(m_Label, memory);
            return false;
        }
        Chunk* chunk = new (memory) Chunk();
        chunk->data = data;
        chunk->ownsData = true;
        chunk->label = m_Label;
        chunk->capacity = capacity;
        m_TotalCapacity.fetch_add(capacity, std::memory_order_acq_rel);
        if (m_WriteChunk == nullptr)
            m_ReadChunk.store(chunk, std::memory_order_release);
        else
            m_WriteChunk->next.store(chunk, std::memory_order_release);
        m_WriteChunk = chunk;
        return true;
    }

    void FreeChunk(Chunk* chunk)
    {
        m_TotalCapacity.fetch_sub(chunk->capacity, std::memory_order_acq_rel);
        if (chunk->ownsData)
            TOLVA_FREE(chunk->label, chunk->data);
        chunk->~Chunk();
        TOLVA_FREE(m_Label, chunk);
    }

    // Moves an offset forward and the bytes in use with it (up for the writer, down for the
    // reader).
    void Advance(std::atomic<uint32_t>& offset, uint32_t to, uint32_t bytes, bool writing)
    {
        offset.store(to, std::memory_order_release);
        if (writing)
            m_BytesInUse.fetch_add(bytes, std::memory_order_acq_rel);
        else
            m_BytesInUse.fetch_sub(bytes, std::memory_order_acq_rel);
    }

    // Reader side: the next record's bytes, after passing over the room the writer skipped
    // and freeing chunks read to the end; null when nothing is there yet.
    const uint8_t* Peek()
    {
        for (;;)
        {
            Chunk* chunk = m_ReadChunk.load(std::memory_order_acquire);
            if (chunk == nullptr)
                return nullptr;
            const uint32_t read = chunk->readOffset.load(std::memory_order_relaxed);
            if (read == chunk->writeOffset.load(std::memory_order_acquire))
            {
                Chunk* next = chunk->next.load(std::memory_order_acquire);
                // The writer finishes a chunk before it links the next: look once more.
                if (next == nullptr || read != chunk->writeOffset.load(std::memory_order_acquire))
                {
                    if (next == nullptr)
                        return nullptr;
                    continue;
                }
                m_ReadChunk.store(next, std::memory_order_release);
                FreeChunk(chunk);
                continue;
            }
            const uint32_t toEnd = chunk->capacity - (read & (chunk->capacity - 1));
            if (toEnd < kRecordSize)
            {
                Advance(chunk->readOffset, read + toEnd, toEnd, false);
                continue;
            }
            return chunk->data + (read & (chunk->capacity - 1));
        }
    }

    uint32_t m_MaxBytes;
    uint32_t m_ReserveSize;
    MemLabelId m_Label;
    uint32_t m_FirstChunkBytes;
    std::atomic<uint32_t> m_TotalCapacity{0};
    std::atomic<uint32_t> m_BytesInUse{0};
    std::atomic<Chunk*> m_ReadChunk{nullptr};
    Chunk* m_WriteChunk = nullptr; // the writer's own
};
