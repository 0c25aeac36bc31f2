#pragma once
// Long generated text (shader source, analytics payloads) kept as a list of equal-sized
// chunks, written through windows: ask for the free part of the last chunk, write into it,
// hand back the cursor.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/memory/MemLabel.h"
#include "core/strings/String.h"

class ChunkedTextBuilder
{
public:
    struct Window
    {
        char* begin;
        char* end;
    };

    explicit ChunkedTextBuilder(size_t chunkSize = 4096, MemLabelId label = kMemString);
    ~ChunkedTextBuilder();
    ChunkedTextBuilder(const ChunkedTextBuilder&) = delete;
    ChunkedTextBuilder& operator=(const ChunkedTextBuilder&) = delete;

    // The free part of the last chunk; a new chunk when it is full or there is none. An
    // empty window (begin == end) when no chunk could be allocated.
    Window GetWindow();
    // Records how far the last window was written.
    void ReleaseWindow(char* cursor);

    void Append(const char* bytes, size_t n);
    void Append(const char* text);
    void AppendInt(int value);
    void AppendUnsigned(unsigned value);

    size_t GetLength() const;
    size_t GetChunkCount() const { return m_Chunks.size(); }
    // The whole text as one string under the builder's label.
    core::string ToString() const;

private:
    struct Chunk
    {
        char* memory;
        size_t used;
        size_t capacity;
    };
    std::vector<Chunk> m_Chunks;
    size_t m_LengthBeforeLast;
    size_t m_ChunkSize;
    MemLabelId m_Label;
};
