#pragma once
// The writing steps of the threaded command stream (GfxCommandTable.h gives the encoding):
// values, arrays, texts, data blocks and streamed data, and the submit that makes everything
// written so far visible to the reader. Writing an item costs an alignment, one compare with
// the write limit and the stores; the stream's overflow step runs only at the end of a ring or
// of a growable buffer, and on a full ring it waits for the reader, so nothing is dropped.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "core/threads/ThreadedStreamBuffer.h"

class GfxCommandWriter
{
public:
    // Streamed data travels in chunks of this many bytes.
    static constexpr size_t kStreamingChunkSize = 4096;

    explicit GfxCommandWriter(ThreadedStreamBuffer* stream = nullptr) : m_Stream(stream) {}

    void SetStream(ThreadedStreamBuffer* stream) { m_Stream = stream; }
    ThreadedStreamBuffer* GetStream() const { return m_Stream; }

    // One value or record: at the next multiple of 8 when it is 8-aligned, taking its size
    // brought up to a multiple of 4.
    template<class T>
    void Write(const T& value)
    {
        static_assert(std::is_trivially_copyable_v<T>, "command items are plain bytes");
        static_assert(!std::is_same_v<T, bool>, "bools are written with WriteBool or as 32-bit words");
        void* destination = m_Stream->GetWritePointer(RoundUp4(sizeof(T)), ItemAlignment<T>());
        if (destination != nullptr)
            std::memcpy(destination, &value, sizeof(T));
    }

    // A 4-byte slot whose first byte is 0 or 1.
    void WriteBool(bool value)
    {
        uint8_t* destination = static_cast<uint8_t*>(m_Stream->GetWritePointer(4, 4));
        if (destination != nullptr)
            destination[0] = value ? 1 : 0;
    }

    // count elements back to back in one reservation; alignment 0 takes the element's own.
    template<class T>
    void WriteArray(const T* values, size_t count, size_t alignment = 0)
    {
        static_assert(std::is_trivially_copyable_v<T>, "command items are plain bytes");
        const size_t bytes = sizeof(T) * count;
        void* destination =
            m_Stream->GetWritePointer(RoundUp4(bytes), alignment != 0 ? alignment : ItemAlignment<T>());
        if (destination != nullptr && bytes > 0)
            std::memcpy(destination, values, bytes);
    }

    // size bytes copied in line, taking a multiple of 4.
    void WriteBytes(const void* data, size_t size)
    {
        void* destination = m_Stream->GetWritePointer(RoundUp4(size), 4);
        if (destination != nullptr && size > 0)
            std::memcpy(destination, data, size);
    }

    // A name and its terminating zero (lengthWord bytes, the word the command wrote before
    // it); a null name is written as the empty one.
    void WriteString(const char* text, uint32_t lengthWord)
    {
        char* destination = static_cast<char*>(m_Stream->GetWritePointer(RoundUp4(lengthWord), 4));
        if (destination == nullptr)
            return;
        if (lengthWord > 1)
            std::memcpy(destination, text, lengthWord - 1);
        destination[lengthWord - 1] = 0;
    }

    // The length word of a name: its length plus the terminating zero.
    static uint32_t StringLengthWord(const char* text)
    {
        return static_cast<uint32_t>((text != nullptr ? std::strlen(text) : 0) + 1);
    }

    // Makes what was written visible to the reader and wakes it when it sleeps.
    void Submit() { m_Stream->WriteSubmitData(); }

    // A caller's memory region. Pointer form (the caller keeps the memory valid until the worker
    // has consumed the command): its address, then a submit. A ring takes more than half its
    // capacity as streamed data; everything else goes in line between two submits, so the
    // reader may already work on what came before while a large copy goes in.
    void WriteBufferData(const void* data, size_t size, bool pointerForm)
    {
        if (pointerForm)
        {
            Write(data);
            Submit();
            return;
        }
        if (m_Stream->GetMode() != ThreadedStreamBuffer::kModeGrowable && size > m_Stream->GetHalfCapacity())
        {
            WriteStreamed(data, size);
            return;
        }
        Submit();
        void* destination = m_Stream->GetWritePointer(RoundUp4(size), 4);
        if (destination != nullptr && size > 0)
        {
            if (data != nullptr)
                std::memcpy(destination, data, size);
            else
                std::memset(destination, 0, size);
        }
        Submit();
    }

    // Any number of bytes as streamed data: a 32-bit length, then chunks that are each
    // published as they are written, so a block larger than the free ring space passes.
    void WriteStreamed(const void* data, size_t size)
    {
        m_Stream->WriteStreamingData(data, size, 4, kStreamingChunkSize);
    }

    static constexpr size_t RoundUp4(size_t size) { return (size + 3) & ~size_t(3); }
    template<class T>
    static constexpr size_t ItemAlignment()
    {
        return alignof(T) >= 8 ? 8 : 4;
    }

private:
    ThreadedStreamBuffer* m_Stream;
};
