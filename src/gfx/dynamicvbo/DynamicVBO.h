#pragma once
// Base of the dynamic vertex buffers that immediate mode, batching and geometry jobs write
// into: a caller asks for a chunk, writes vertices and indices through its pointers, releases
// it with the counts written and draws it.
#include <atomic>
#include <cstdint>

#include "gfx/device/GfxBuffer.h"
#include "gfx/device/GfxDeviceTypes.h"

class VertexDeclaration;

// A 24-byte chunk record: where to write, and which chunk of which frame it is.
struct DynamicVBOChunkHandle
{
    void* vbPtr = nullptr;
    void* ibPtr = nullptr;
    uint32_t id = 0;
    uint32_t frame = 0;
};
static_assert(sizeof(DynamicVBOChunkHandle) == 24, "a chunk record is 24 bytes");

class DynamicVBO
{
public:
    // Chunk identifiers of the second kind carry the top bit.
    static constexpr uint32_t kSecondKindChunkBit = 0x80000000u;

    explicit DynamicVBO(bool usesSecondKindChunkIds = false);
    virtual ~DynamicVBO();
    DynamicVBO(const DynamicVBO&) = delete;
    DynamicVBO& operator=(const DynamicVBO&) = delete;

    // False when no chunk is available; the handle's pointers then stay null.
    virtual bool GetChunkWithIndexSize(uint32_t stride, uint32_t maxVertices, uint32_t indexSize, uint32_t maxIndices,
                                       GfxPrimitiveType renderMode, DynamicVBOChunkHandle* outChunk) = 0;
    virtual void ReleaseChunk(DynamicVBOChunkHandle& chunk, uint32_t actualVertices, uint32_t actualIndices) = 0;
    virtual void DrawChunk(const DynamicVBOChunkHandle& chunk, uint32_t channelMask, uint32_t stride,
                           VertexDeclaration* declaration, const DrawBuffersRange* submeshes, int submeshCount) = 0;
    // Starts a new frame of chunk identifiers: the counter of this buffer's kind starts again.
    virtual void FrameAdvance(uint32_t frameIndex);
    // The buffer behind a chunk, where the back end has one.
    virtual GfxBuffer* GetChunkBuffer(const DynamicVBOChunkHandle&) { return nullptr; }

    // The process-wide frame stamp that chunk records carry.
    static void AdvanceFrame();
    static uint32_t GetCurrentFrame();

protected:
    // A fresh record: no pointers, the next identifier of this buffer's kind, this frame.
    DynamicVBOChunkHandle NewChunkRecord() const;
    // Whether a release's counts fit what the chunk reserved; a release past the reservation
    // is refused with a logged error, so that nothing is read past the chunk's memory.
    static bool ReleaseCountsFit(uint32_t reservedVertices, uint32_t reservedIndices, uint32_t actualVertices,
                                 uint32_t actualIndices);

    bool m_UsesSecondKindChunkIds;
};
