#include "gfx/dynamicvbo/DynamicVBO.h"

#include "core/logging/Log.h"

namespace
{
std::atomic<uint32_t> gChunkIdCounters[2];
std::atomic<uint32_t> gFrameStamp{0};
}

DynamicVBO::DynamicVBO(bool usesSecondKindChunkIds) : m_UsesSecondKindChunkIds(usesSecondKindChunkIds) {}

DynamicVBO::~DynamicVBO() = default;

void DynamicVBO::FrameAdvance(uint32_t)
{
    gChunkIdCounters[m_UsesSecondKindChunkIds ? 1 : 0].store(0, std::memory_order_relaxed);
}

void DynamicVBO::AdvanceFrame()
{
    gFrameStamp.fetch_add(1, std::memory_order_relaxed);
}

uint32_t DynamicVBO::GetCurrentFrame()
{
    return gFrameStamp.load(std::memory_order_relaxed);
}

DynamicVBOChunkHandle DynamicVBO::NewChunkRecord() const
{
    DynamicVBOChunkHandle chunk;
    const int kind = m_UsesSecondKindChunkIds ? 1 : 0;
    uint32_t id = gChunkIdCounters[kind].fetch_add(1, std::memory_order_relaxed) + 1;
    chunk.id = m_UsesSecondKindChunkIds ? (id | kSecondKindChunkBit) : (id & ~kSecondKindChunkBit);
    chunk.frame = GetCurrentFrame();
    return chunk;
}

bool DynamicVBO::ReleaseCountsFit(uint32_t reservedVertices, uint32_t reservedIndices, uint32_t actualVertices,
                                  uint32_t actualIndices)
{
    if (actualVertices <= reservedVertices && actualIndices <= reservedIndices)
        return true;
    ErrorStringMsg("DynamicVBO: a chunk released with %u vertices and %u indices holds only %u vertices and %u indices; "
                   "nothing is drawn",
                   actualVertices, actualIndices, reservedVertices, reservedIndices);
    return false;
}
