#include "core/strings/ChunkedTextBuilder.h"

#include <cstdio>
#include <cstring>

#include "core/memory/MemoryManager.h"

ChunkedTextBuilder::ChunkedTextBuilder(size_t chunkSize, MemLabelId label)
    : m_LengthBeforeLast(0), m_ChunkSize(chunkSize ? chunkSize : 4096), m_Label(label)
{
}

ChunkedTextBuilder::~ChunkedTextBuilder()
{
    for (Chunk& c : m_Chunks)
        TOLVA_FREE(m_Label, c.memory);
}

ChunkedTextBuilder::Window ChunkedTextBuilder::GetWindow()
{
    if (m_Chunks.empty() || m_Chunks.back().used == m_Chunks.back().capacity)
    {
        char* memory = static_cast<char*>(TOLVA_MALLOC(m_Label, m_ChunkSize));
        // The memory manager has reported the failure; an empty window tells the writer
        // that nothing more fits, and no chunk without memory is kept. The full chunk stays
        // the last one, so its length is counted only once a new chunk follows it.
        if (memory == nullptr)
            return Window{nullptr, nullptr};
        if (!m_Chunks.empty())
            m_LengthBeforeLast += m_Chunks.back().used;
        m_Chunks.push_back(Chunk{memory, 0, m_ChunkSize});
    }
    Chunk& last = m_Chunks.back();
    return Window{last.memory + last.used, last.memory + last.capacity};
}

void ChunkedTextBuilder::ReleaseWindow(char* cursor)
{
    if (m_Chunks.empty())
        return;
    Chunk& last = m_Chunks.back();
    if (cursor >= last.memory && cursor <= last.memory + last.capacity)
        last.used = size_t(cursor - last.memory);
}

void ChunkedTextBuilder::Append(const char* bytes, size_t n)
{
    if (n == 0)
        return;
    char* cursor = nullptr;
    while (n > 0)
    {
        Window w = GetWindow();
        size_t room = size_t(w.end - w.begin);
        if (room == 0)
            break; // out of memory: the rest of the text is dropped
        size_t take = n < room ? n : room;
        std::memcpy(w.begin, bytes, take);
        bytes += take;
        n -= take;
        cursor = w.begin + take;
        if (n > 0)
            ReleaseWindow(cursor);
    }
    if (cursor != nullptr)
        ReleaseWindow(cursor);
}

void ChunkedTextBuilder::Append(const char* text) { Append(text, std::strlen(text)); }

void ChunkedTextBuilder::AppendInt(int value)
{
    char buffer[16];
    int n = snprintf(buffer, sizeof(buffer), "%i", value);
    Append(buffer, size_t(n));
}

void ChunkedTextBuilder::AppendUnsigned(unsigned value)
{
    char buffer[16];
    int n = snprintf(buffer, sizeof(buffer), "%u", value);
    Append(buffer, size_t(n));
}

size_t ChunkedTextBuilder::GetLength() const
{
    return m_Chunks.empty() ? 0 : m_LengthBeforeLast + m_Chunks.back().used;
}

core::string ChunkedTextBuilder::ToString() const
{
    core::string result(m_Label);
    result.reserve(GetLength());
    for (const Chunk& c : m_Chunks)
        result.append(c.memory, c.used);
    return result;
}
