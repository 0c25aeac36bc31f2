#pragma once
// Base of the dynamic vertex buffers that immediate mode, batching, sprites and geometry jobs
// write into: a caller asks for a chunk, writes vertices and indices through its pointers,
// releases it with the counts written and draws it, once or with sub-ranges, within the same
// frame. The base runs that protocol over a few slots (chunk records, space allocation,
// commit, ranged draw) that each implementation fills in its own way.
//
// Chunks are numbered per frame on one of two sides: the main side (chunks made by the main
// thread) and the render side (chunks made on the render thread; their stamps carry the top
// bit). A handle is good only within the frame that issued it.
#include <atomic>
#include <cstdint>

#include "core/containers/dynamic_array.h"
#include "gfx/device/GfxBuffer.h"
#include "gfx/device/GfxDeviceTypes.h"

class VertexDeclaration;

// The caller's record of one chunk; a fresh handle has chunk index -1.
struct DynamicVBOChunkHandle
{
    void* vbPtr = nullptr; // where the caller writes vertices
    void* ibPtr = nullptr; // where the caller writes indices
    int32_t chunkIndex = -1;
    uint32_t frameStamp = 0;
};
static_assert(sizeof(DynamicVBOChunkHandle) == 24, "a chunk record is 24 bytes");

// The buffer's record of one chunk.
struct DynamicVBOChunkInfo
{
    bool hasIndices = false;
    uint32_t stride = 0;
    uint32_t indexSize = 0;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    int32_t renderMode = -1;
    GfxBuffer* vertexBuffer = nullptr;
    GfxBuffer* indexBuffer = nullptr;
    uint32_t vertexOffset = 0;
    uint32_t indexOffset = 0;
};

// A sub-range of a chunk for DrawChunk, in bytes within the chunk.
struct ChunkDrawRange
{
    uint32_t vertexStride = 0;
    uint32_t firstVertexOffset = 0;
    uint32_t vertexCount = 0;
    uint32_t indexStride = 0;
    uint32_t firstIndexOffset = 0;
    uint32_t indexCount = 0;
};

// Room for the device ranges of one chunk draw: on the stack for the usual few ranges, so
// a draw allocates nothing, and on the heap beyond them.
class ChunkDrawRangeScratch
{
public:
    explicit ChunkDrawRangeScratch(int count) : m_Heap(kMemTempAlloc)
    {
        if (count > kStackRanges)
        {
            m_Heap.resize_initialized(size_t(count));
            m_Ranges = m_Heap.data();
        }
    }
    ChunkDrawRangeScratch(const ChunkDrawRangeScratch&) = delete;
    ChunkDrawRangeScratch& operator=(const ChunkDrawRangeScratch&) = delete;
    DrawBuffersRange* data() { return m_Ranges; }

private:
    static constexpr int kStackRanges = 62;
    DrawBuffersRange m_Stack[kStackRanges];
    dynamic_array<DrawBuffersRange> m_Heap;
    DrawBuffersRange* m_Ranges = m_Stack;
};

class DynamicVBO
{
public:
    static constexpr uint32_t kRenderSideStampBit = 0x80000000u;

    // The side is the constructing thread's: the main thread builds main-side buffers.
    DynamicVBO();
    virtual ~DynamicVBO();
    DynamicVBO(const DynamicVBO&) = delete;
    DynamicVBO& operator=(const DynamicVBO&) = delete;

    // Index size 2: the entry most callers use.
    bool GetChunk(uint32_t stride, uint32_t maxVertices, uint32_t maxIndices, GfxPrimitiveType renderMode,
                  DynamicVBOChunkHandle* handle)
    {
        return GetChunkWithIndexSize(stride, maxVertices, 2, maxIndices, renderMode, handle);
    }
    // False when no space could be had: the chunk is committed empty and both pointers are
    // cleared. A valid handle keeps its chunk index.
    virtual bool GetChunkWithIndexSize(uint32_t stride, uint32_t maxVertices, uint32_t indexSize, uint32_t maxIndices,
                                       GfxPrimitiveType renderMode, DynamicVBOChunkHandle* handle);
    // Fixes the counts written (never more than asked for), converts emulated quads and ends
    // the writes.
    virtual void ReleaseChunk(DynamicVBOChunkHandle& handle, uint32_t vertices, uint32_t indices);
    // Draws the whole chunk (no ranges) or the given byte ranges of it. formatChannels are the
    // channels the chunk's vertices hold; missing required ones come from a default stream.
    virtual void DrawChunk(const DynamicVBOChunkHandle& handle, uint32_t shaderChannels, uint32_t formatChannels,
                           VertexDeclaration* declaration, const ChunkDrawRange* ranges, int rangeCount);
    // Rewinds the render side (and, in implementations with records, the finished frame).
    virtual void SetFrame(uint32_t frameIndex);
    // The record of a chunk; none in the base.
    virtual DynamicVBOChunkInfo* GetChunkInfo(const DynamicVBOChunkHandle&, bool /*create*/) { return nullptr; }

    // The main side's step after each presented frame: its chunk counter restarts and its
    // frame index advances. Returns the frame just finished, for SetFrame.
    static uint32_t AdvanceFrame();
    // The main side's current frame index.
    static uint32_t GetCurrentFrame();

    DynamicVBOChunkHandle NewChunkRecord() const;
    bool IsHandleValid(const DynamicVBOChunkHandle& handle) const;
    bool IsRenderSide() const { return m_RenderSide; }
    bool LastRequestSucceeded() const { return m_LastRequestSucceeded; }

protected:
    // For buffers whose side is fixed whatever thread makes them.
    explicit DynamicVBO(bool renderSide);

    virtual void* AllocateVertexSpace(uint32_t /*bytes*/, const DynamicVBOChunkHandle&) { return nullptr; }
    virtual void* AllocateIndexSpace(uint32_t /*bytes*/, const DynamicVBOChunkHandle&) { return nullptr; }
    virtual void DrawChunkRanges(const DynamicVBOChunkHandle&, uint32_t /*shaderChannels*/, uint32_t /*formatChannels*/,
                                 VertexDeclaration*, const DrawBuffersRange*, int /*count*/, uint32_t /*stride*/,
                                 uint32_t /*indexStride*/)
    {
    }
    virtual void CommitChunk(const DynamicVBOChunkHandle&, uint32_t /*vertices*/, uint32_t /*indices*/) {}

    // Whether a release's counts fit what the chunk reserved; a release past the reservation
    // is refused with a logged error, so that nothing is read past the chunk's memory.
    static bool ReleaseCountsFit(uint32_t reservedVertices, uint32_t reservedIndices, uint32_t actualVertices,
                                 uint32_t actualIndices);

    // Emulated quads: the caller's indices, turned into triangles at release.
    dynamic_array<uint16_t> m_QuadIndices{kMemTempAlloc};
    bool m_LastRequestSucceeded = false;
    bool m_RenderSide = false;
};
