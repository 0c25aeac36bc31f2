#include "gfx/threaded/GfxCommandReader.h"

bool GfxCommandReader::IsStreamed(size_t size) const
{
    // Only a ring streams: recorded lists, and the read-only streams over their bytes, hold
    // every block in line.
    return m_Stream.GetMode() == ThreadedStreamBuffer::kModeThreaded && size > m_Stream.GetHalfCapacity();
}

const void* GfxCommandReader::ReadDataBlock(size_t size, bool pointerForm, dynamic_array<uint8_t>& scratch)
{
    if (pointerForm)
    {
        const void* data = Read<const void*>();
        Release();
        return data;
    }
    if (IsStreamed(size))
    {
        scratch.resize_uninitialized(size);
        if (!ReadStreamed(scratch.data(), size))
            return nullptr;
        return scratch.data();
    }
    Release();
    return ReadInPlace(size, 4);
}

bool GfxCommandReader::ReadStreamed(void* destination, size_t size)
{
    return m_Stream.ReadStreamingData(destination, size, 4, GfxCommandWriter::kStreamingChunkSize);
}
