// The device's own dynamic batching: one DynamicVBO chunk filled mesh by mesh and drawn once.
#include <chrono>

#include "core/memory/MemoryManager.h"
#include "gfx/batching/DynamicBatching.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/dynamicvbo/DynamicVBO.h"

namespace
{
// Reads the steady clock, so a wall-clock change between Begin and End cannot distort the measured
// time; the result is in nanoseconds.
uint64_t BatchClock()
{
    return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}
}

void GfxDevice::BeginDynamicBatching(uint32_t drawChannels, uint32_t transformChannels, uint32_t vertexStride,
                                     VertexDeclaration* declaration, uint32_t maxVertices, uint32_t maxIndices,
                                     int32_t topology)
{
    // The lines below never set the written counts or meshesAdded, so this assignment is what
    // clears the previous batch's totals.
    m_Batch = DynamicBatchState();
    m_Batch.startTime = BatchClock();
    m_Batch.drawChannels = drawChannels;
    m_Batch.transformChannels = transformChannels;
    m_Batch.vertexStride = vertexStride;
    m_Batch.declaration = declaration;
    m_Batch.maxVertices = maxVertices;
    // Each quad's 4 indices become 6 triangle indices before they are stored, so room for 400 quad
    // indices has to be 600.
    m_Batch.maxIndices = topology == kPrimitiveQuads ? maxIndices / 4 * 6 : maxIndices;
    m_Batch.topology = topology;
    const GfxPrimitiveType renderMode = topology == kPrimitiveQuads ? kPrimitiveTriangles : GfxPrimitiveType(topology);
    m_Batch.open = GetDynamicVBO().GetChunkWithIndexSize(vertexStride, maxVertices, 2, m_Batch.maxIndices, renderMode,
                                                         &m_Batch.chunk);
    if (!m_Batch.open)
        return;
    m_Batch.vertexWrite = static_cast<uint8_t*>(m_Batch.chunk.vbPtr);
    m_Batch.indexWrite = static_cast<uint16_t*>(m_Batch.chunk.ibPtr);
}

void GfxDevice::DynamicBatchMesh(const Matrix4x4f& matrix, const MeshChannelLayout& layout, uint32_t firstVertex,
                                 uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount, uint64_t options)
{
    // When Begin got no chunk, meshes are dropped here and EndDynamicBatching draws nothing.
    if (!m_Batch.open)
        return;
    const GfxPrimitiveType topology = GfxPrimitiveType(m_Batch.topology);
    const bool firstMesh = m_Batch.indicesWritten == 0;
    // The chunk was sized by the caller; a mesh that would pass it is left out.
    if (m_Batch.verticesWritten + vertexCount > m_Batch.maxVertices ||
        m_Batch.indicesWritten + BatchedIndexCount(topology, indexCount, firstMesh) > m_Batch.maxIndices)
        return;
    // Declared at function scope because indices may point into it until CopyIndicesWithOffset has
    // run.
    dynamic_array<uint16_t> triangles(kMemTempAlloc);
    if (topology == kPrimitiveQuads)
    {
        triangles.resize_uninitialized(indexCount / 4 * 6);
        indexCount = ConvertQuadsToTriangles(indices, indexCount, triangles.data());
        indices = triangles.data();
    }
    // Source indices count from firstVertex, but this mesh's vertices land after those already
    // batched. With firstVertex 100 and 40 vertices written, source index 103 has to refer to
    // vertex 43 of the chunk.
    const uint32_t written =
        CopyIndicesWithOffset(m_Batch.indexWrite, indices, 0, indexCount, firstVertex, m_Batch.verticesWritten,
                              topology == kPrimitiveTriangleStrip, !firstMesh);
    TransformVertices(m_Batch.vertexWrite, matrix, layout, firstVertex, vertexCount, m_Batch.transformChannels, options);
    // Index positions advance by the returned count rather than by indexCount, since joining
    // strips can change how many indices are stored.
    m_Batch.indexWrite += written;
    m_Batch.vertexWrite += size_t(vertexCount) * m_Batch.vertexStride;
    m_Batch.indicesWritten += written;
    m_Batch.verticesWritten += vertexCount;
    ++m_Batch.meshesAdded;
}

void GfxDevice::EndDynamicBatching(int32_t transformType)
{
    if (!m_Batch.open)
        return;
    DynamicVBO& vbo = GetDynamicVBO();
    // The chunk is released with the counts really written, which may be below the reserved
    // maximum, and this comes before the draw.
    vbo.ReleaseChunk(m_Batch.chunk, m_Batch.verticesWritten, m_Batch.indicesWritten);
    // The vertices were already transformed by each mesh's own matrix, so the draw uses identity
    // to avoid applying a transform twice.
    SetWorldMatrixAndType(kIdentityMatrix4x4f, transformType);
    vbo.DrawChunk(m_Batch.chunk, m_Batch.drawChannels, m_Batch.transformChannels, m_Batch.declaration, nullptr, 0);
    GfxDeviceDrawStats& stats = m_Stats.draw;
    ++stats.dynamicBatches;
    // Counts only the meshes that fitted, because DynamicBatchMesh returns before the increment
    // when it leaves one out.
    stats.dynamicBatchedDrawCalls += int32_t(m_Batch.meshesAdded);
    stats.dynamicBatchingTime += BatchClock() - m_Batch.startTime;
    // Quads were stored as triangles, so they are counted that way: two quads give 12 indices and
    // 4 triangles.
    const GfxPrimitiveType topology =
        m_Batch.topology == kPrimitiveQuads ? kPrimitiveTriangles : GfxPrimitiveType(m_Batch.topology);
    stats.dynamicBatchedTriangles += int32_t(PrimitiveCount(topology, m_Batch.indicesWritten));
    stats.dynamicBatchedVertices += int32_t(m_Batch.verticesWritten);
    m_Batch = DynamicBatchState();
}
