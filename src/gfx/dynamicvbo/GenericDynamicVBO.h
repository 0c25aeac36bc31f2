#pragma once
// The dynamic vertex buffer on plain device buffers. Mode 1 gives every chunk position of a
// frame a buffer of exactly its size, reused in the same order next frame; mode 2 packs the
// chunks of a frame one after another into a few buffers of at least the minimum sizes
// (rounded up to powers of two). Chunk records live in three process-wide arrays: the main
// side's two (by frame parity) and the render side's.
#include "core/containers/dynamic_array.h"
#include "gfx/dynamicvbo/DynamicVBO.h"

class GfxDevice;

class GenericDynamicVBO : public DynamicVBO
{
public:
    enum BufferMode : int32_t
    {
        kBufferModeExactPerChunk = 1,
        kBufferModePacked = 2,
    };

    GenericDynamicVBO(GfxDevice& device, int32_t bufferMode, uint32_t minVertexBufferSize, uint32_t minIndexBufferSize);
    ~GenericDynamicVBO() override;

    void SetFrame(uint32_t frameIndex) override;
    DynamicVBOChunkInfo* GetChunkInfo(const DynamicVBOChunkHandle& handle, bool create) override;

    // The buffers made so far (for tests and statistics).
    const dynamic_array<GfxBuffer*>& GetVertexBuffers() const { return m_VertexBuffers; }
    const dynamic_array<GfxBuffer*>& GetIndexBuffers() const { return m_IndexBuffers; }

protected:
    void* AllocateVertexSpace(uint32_t bytes, const DynamicVBOChunkHandle& handle) override;
    void* AllocateIndexSpace(uint32_t bytes, const DynamicVBOChunkHandle& handle) override;
    void DrawChunkRanges(const DynamicVBOChunkHandle& handle, uint32_t shaderChannels, uint32_t formatChannels,
                         VertexDeclaration* declaration, const DrawBuffersRange* ranges, int count, uint32_t stride,
                         uint32_t indexStride) override;
    void CommitChunk(const DynamicVBOChunkHandle& handle, uint32_t vertices, uint32_t indices) override;

private:
    struct Space
    {
        dynamic_array<GfxBuffer*> buffers{kMemDefault};
        uint32_t writeOffset = 0;
        int64_t current = -1;
        uint32_t minSize = 0;
        uint32_t target = 0;
    };
    void* AllocateSpace(Space& space, uint32_t bytes, uint32_t alignment, GfxBuffer*& outBuffer);
    GfxBuffer* EnsureBuffer(Space& space, size_t number, uint64_t size);

    GfxDevice& m_Device;
    int32_t m_BufferMode;
    Space m_Vertex;
    Space m_Index;
    dynamic_array<GfxBuffer*>& m_VertexBuffers;
    dynamic_array<GfxBuffer*>& m_IndexBuffers;
};
