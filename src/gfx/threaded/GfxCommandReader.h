#pragma once
// The reading steps of the threaded command stream, mirroring GfxCommandWriter item by item:
// the render worker and the stream's tests read commands with them. Values are copied out;
// arrays, texts and in-line data are read in place and stay valid until the next release of
// the read position.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "core/containers/dynamic_array.h"
#include "core/threads/ThreadedStreamBuffer.h"
#include "gfx/threaded/GfxCommandWriter.h"

class GfxCommandReader
{
public:
    explicit GfxCommandReader(ThreadedStreamBuffer& stream) : m_Stream(stream) {}

    ThreadedStreamBuffer& GetStream() const { return m_Stream; }

    template<class T>
    T Read()
    {
        static_assert(std::is_trivially_copyable_v<T>, "command items are plain bytes");
        T value{};
        const void* source = m_Stream.GetReadPointer(GfxCommandWriter::RoundUp4(sizeof(T)),
                                                     GfxCommandWriter::ItemAlignment<T>());
        if (source != nullptr)
            std::memcpy(&value, source, sizeof(T));
        return value;
    }

    bool ReadBool()
    {
        const uint8_t* source = static_cast<const uint8_t*>(m_Stream.GetReadPointer(4, 4));
        return source != nullptr && (source[0] & 1) != 0;
    }

    // size bytes at alignment, in place (null when the stream ends first).
    const void* ReadInPlace(size_t size, size_t alignment)
    {
        return m_Stream.GetReadPointer(GfxCommandWriter::RoundUp4(size), alignment);
    }

    template<class T>
    const T* ReadArray(size_t count, size_t alignment = 0)
    {
        return static_cast<const T*>(
            ReadInPlace(sizeof(T) * count, alignment != 0 ? alignment : GfxCommandWriter::ItemAlignment<T>()));
    }

    // A data block as GfxCommandWriter::WriteBufferData wrote it. Pointer form gives the
    // writer's address; streamed data is gathered into scratch; in-line data is read in place,
    // after releasing everything before it so the writer can go on while the block is used.
    const void* ReadDataBlock(size_t size, bool pointerForm, dynamic_array<uint8_t>& scratch);
    // Streamed data into destination (null skips it).
    bool ReadStreamed(void* destination, size_t size);
    // Whether a block of this size travels as streamed data in this stream.
    bool IsStreamed(size_t size) const;

    // Tells the writer how far the reader has got.
    void Release() { m_Stream.ReadReleaseData(); }

private:
    ThreadedStreamBuffer& m_Stream;
};
