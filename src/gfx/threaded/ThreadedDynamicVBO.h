#pragma once
// The device client's dynamic buffer. While the client records its calls, the chunk memory of
// the real buffer belongs to the render worker: the caller gets staging memory of the
// temporary allocator instead, and at release the written vertices and indices travel through
// the command stream; the worker copies them into a real chunk and draws it when the draw
// command arrives. While the client does not record, every call goes to the real device's
// dynamic buffer unchanged.
#include <cstdint>

#include "core/containers/dynamic_array.h"
#include "core/threads/ThreadId.h"
#include "gfx/dynamicvbo/DynamicVBO.h"

class GfxDeviceClient;

class ThreadedDynamicVBO final : public DynamicVBO
{
public:
    explicit ThreadedDynamicVBO(GfxDeviceClient& client);
    ~ThreadedDynamicVBO() override;

    bool GetChunkWithIndexSize(uint32_t stride, uint32_t maxVertices, uint32_t indexSize, uint32_t maxIndices,
                               GfxPrimitiveType renderMode, DynamicVBOChunkHandle* outChunk) override;
    void ReleaseChunk(DynamicVBOChunkHandle& chunk, uint32_t actualVertices, uint32_t actualIndices) override;
    void DrawChunk(const DynamicVBOChunkHandle& chunk, uint32_t shaderChannels, uint32_t formatChannels,
                   VertexDeclaration* declaration, const ChunkDrawRange* ranges, int rangeCount) override;
    void SetFrame(uint32_t frameIndex) override;

    // Whether staging memory is held (between GetChunkWithIndexSize and ReleaseChunk).
    bool HasStaging() const { return m_VertexStaging.capacity() != 0 || m_IndexStaging.capacity() != 0; }

private:
    void FreeStaging();

    GfxDeviceClient& m_Client;
    dynamic_array<uint8_t> m_VertexStaging{kMemTempAlloc};
    dynamic_array<uint8_t> m_IndexStaging{kMemTempAlloc};
    uint32_t m_ReleasedVertices = 0;
    uint32_t m_ReleasedIndices = 0;
    // What the chunk being filled asked for; a release may not pass it.
    uint32_t m_ReservedVertices = 0;
    uint32_t m_ReservedIndices = 0;
    uint32_t m_VertexStride = 0;
    uint32_t m_IndexSize = 0;
    uint32_t m_RenderMode = 0;
    bool m_ChunkValid = false;
    ThreadId m_OwnerThread;
};
