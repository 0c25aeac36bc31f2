#pragma once
// The GI kit's stream interface: the kit's readers pull every byte through it. Besides the
// transfers and the position, a stream tells its length, so that a reader can check every
// stored length and count against what is left before it allocates or reads.
#include <cstddef>
#include <cstdint>

namespace Geo
{
class IGeoStream
{
public:
    virtual ~IGeoStream() = default;
    // Whole elements read: count on success, 0 on failure.
    virtual size_t Read(void* destination, size_t elementSize, size_t count) = 0;
    // Reads the rest of the stream into the destination in pieces of 1024 bytes until the end
    // flag is raised, a piece fails or the capacity is used up; the bytes read.
    virtual size_t ReadAll(void* destination, size_t capacity);
    virtual uint64_t Tell() const = 0;
    virtual bool Seek(uint64_t position) = 0;
    virtual bool IsEof() const = 0;
    virtual bool IsOk() const = 0;
    virtual size_t Write(const void* source, size_t elementSize, size_t count) = 0;
    // The stream's length in bytes.
    virtual uint64_t GetLength() const = 0;

    // The bytes after the position (0 when the position is past the end).
    uint64_t Remaining() const
    {
        const uint64_t length = GetLength(), position = Tell();
        return position < length ? length - position : 0;
    }
};
} // namespace Geo
