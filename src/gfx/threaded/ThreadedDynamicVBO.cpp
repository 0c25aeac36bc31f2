/*
 * Hands out staging memory while the client records, and otherwise passes calls to the real
 * device's dynamic buffer. GetChunkWithIndexSize notes the layout and reservation, the caller
 * fills the staging arrays, ReleaseChunk sends the used part as a command, and DrawChunk sends a
 * draw naming the same chunk. There is one set of staging arrays and counts, so one chunk is
 * filled at a time, and a whole-chunk draw goes by the latest release.
 */
#include "gfx/threaded/ThreadedDynamicVBO.h"

#include "gfx/device/GfxDevice.h"
#include "gfx/threaded/GfxCommandPayloads.h"
#include "gfx/threaded/GfxDeviceClient.h"

ThreadedDynamicVBO::ThreadedDynamicVBO(GfxDeviceClient& client)
    : DynamicVBO(false /* always the main side */), m_Client(client), m_OwnerThread(GetCurrentThreadID())
{
}

ThreadedDynamicVBO::~ThreadedDynamicVBO()
{
    FreeStaging();
}

void ThreadedDynamicVBO::FreeStaging()
{
    // Giving the memory back, not just emptying the arrays, is what makes HasStaging false, as it
    // tests capacity. The index array's size also drops to 0, which ReleaseChunk reads as no
    // indices asked for.
    m_VertexStaging.clear_dealloc();
    m_IndexStaging.clear_dealloc();
}

bool ThreadedDynamicVBO::GetChunkWithIndexSize(uint32_t stride, uint32_t maxVertices, uint32_t indexSize,
                                               uint32_t maxIndices, GfxPrimitiveType renderMode,
                                               DynamicVBOChunkHandle* outChunk)
{
    if (!m_Client.IsSerializing())
    {
        return m_Client.GetRealDevice()->GetDynamicVBO().GetChunkWithIndexSize(stride, maxVertices, indexSize,
                                                                               maxIndices, renderMode, outChunk);
    }
    m_VertexStride = stride;
    m_IndexSize = indexSize;
    // The reservation stays zero until both allocations have succeeded, so a failed request leaves
    // no room for a release to claim.
    m_ReservedVertices = 0;
    m_ReservedIndices = 0;
    m_RenderMode = uint32_t(renderMode);
    *outChunk = NewChunkRecord();
    bool result = true;
    if (maxVertices != 0)
    {
        // The bytes start undefined and the caller must write those it releases. A stride of 24
        // with 100 vertices takes 2400 bytes.
        m_VertexStaging.resize_uninitialized(size_t(stride) * maxVertices);
        outChunk->vbPtr = m_VertexStaging.data();
        result = outChunk->vbPtr != nullptr;
    }
    if (maxIndices != 0)
    {
        m_IndexStaging.resize_uninitialized(size_t(indexSize) * maxIndices);
        outChunk->ibPtr = m_IndexStaging.data();
        result = result && outChunk->ibPtr != nullptr;
    }
    m_ChunkValid = result;
    if (result)
    {
        m_ReservedVertices = maxVertices;
        m_ReservedIndices = maxIndices;
    }
    return result;
}

void ThreadedDynamicVBO::ReleaseChunk(DynamicVBOChunkHandle& chunk, uint32_t actualVertices, uint32_t actualIndices)
{
    if (!m_Client.IsSerializing())
        return m_Client.GetRealDevice()->GetDynamicVBO().ReleaseChunk(chunk, actualVertices, actualIndices);
    // Kept for DrawChunk, which has no counts of its own when it is called without ranges.
    m_ReleasedVertices = actualVertices;
    m_ReleasedIndices = actualIndices;
    m_ChunkValid = false;
    // Counts past the reservation would send bytes from beyond the staging memory.
    const bool fits = ReleaseCountsFit(m_ReservedVertices, m_ReservedIndices, actualVertices, actualIndices);
    // A reservation serves one release; the next chunk must ask again.
    m_ReservedVertices = 0;
    m_ReservedIndices = 0;
    // Nothing to draw: a refused release, no vertices, or indices asked for and none written.
    // The draw that follows must not reach the real buffer either, or it would draw the chunk
    // before.
    if (!fits || actualVertices == 0 || (actualIndices == 0 && m_IndexStaging.size() != 0))
    {
        m_ReleasedVertices = 0;
        m_ReleasedIndices = 0;
        FreeStaging();
        return;
    }
    GfxCmdDynamicVBORelease release{};
    release.vertexStride = m_VertexStride;
    release.indexSize = m_IndexSize;
    release.vertexCount = actualVertices;
    release.indexCount = actualIndices;
    release.renderMode = m_RenderMode;
    // The worker pairs this client chunk with the real chunk it fills, and the later draw finds
    // the real one through it.
    release.chunk = chunk;
    // The staging arrays are freed straight after this call, so the command must not keep pointers
    // into them.
    m_Client.WriteDynamicVBOChunk(release, m_VertexStaging.data(), m_IndexStaging.data());
    FreeStaging();
}

void ThreadedDynamicVBO::DrawChunk(const DynamicVBOChunkHandle& chunk, uint32_t shaderChannels, uint32_t formatChannels,
                                   VertexDeclaration* declaration, const ChunkDrawRange* submeshes, int submeshCount)
{
    if (!m_Client.IsSerializing())
    {
        GfxDevice& real = *m_Client.GetRealDevice();
        // The caller holds the client's proxy declaration, so it is exchanged for the real
        // device's own before the direct draw.
        real.GetDynamicVBO().DrawChunk(chunk, shaderChannels, formatChannels, m_Client.RealDeclarationFor(declaration), submeshes,
                                       submeshCount);
        return;
    }
    // Runs before the empty check, so it happens even when no draw command follows.
    m_Client.BeforeDrawCall();
    const bool withRanges = submeshes != nullptr && submeshCount > 0;
    if (withRanges ? submeshes[0].vertexCount == 0 : m_ReleasedVertices == 0)
        return;
    GfxCmdDynamicVBODraw draw{};
    draw.shaderChannels = shaderChannels;
    draw.formatChannels = formatChannels;
    draw.declaration = declaration;
    draw.chunk = chunk;
    draw.rangeCount = withRanges ? uint32_t(submeshCount) : 0;
    m_Client.WriteDynamicVBODraw(draw, withRanges ? submeshes : nullptr);
}

void ThreadedDynamicVBO::SetFrame(uint32_t frameIndex)
{
    // The base class is told the frame in both modes; the real buffer is told from here only when
    // the client is not recording.
    DynamicVBO::SetFrame(frameIndex);
    if (!m_Client.IsSerializing())
        m_Client.GetRealDevice()->GetDynamicVBO().SetFrame(frameIndex);
}
