/*
 * Runs the request, release and draw protocol of chunks over virtual slots that implementations
 * fill. GetChunkWithIndexSize stamps the handle, fills the chunk's record and reserves space;
 * ReleaseChunk lowers the record to the counts written and commits it; DrawChunk reads that
 * record, so it comes after the release. Two file-wide sets of counters, one per side, number the
 * chunks and stamp the frame for the buffers of that side. AdvanceFrame moves the main side on,
 * and SetFrame then brings the render side to the same frame.
 */
#include "gfx/dynamicvbo/DynamicVBO.h"

#include <algorithm>

#include "core/logging/Log.h"
#include "core/threads/ThreadId.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"

namespace
{
// The two sides' counters: chunk numbers handed out this frame, and the frame index.
struct SideCounters
{
    std::atomic<int32_t> chunkCounter{0};
    std::atomic<uint32_t> frameIndex{0};
};
SideCounters gMainSide;
SideCounters gRenderSide;

SideCounters& CountersOf(bool renderSide)
{
    return renderSide ? gRenderSide : gMainSide;
}

// Asked at the request, and again at the release. Both must get the same answer, or indices kept
// on the CPU would never be turned into triangles.
bool DeviceDrawsQuads()
{
    return GetGraphicsCaps().hasNativeQuad;
}

// A job that still fills a chunk of the real device finishes before any chunk is handed out
// or drawn, so that its record and buffer writes are complete.
void CompleteRealDeviceChunk()
{
    if (IsRealGfxDevice())
        GetRealGfxDevice().CompletePendingDynamicChunk();
}

// The emulated quads of a chunk as triangles: (a, b, c, d) -> (a, b, c, a, c, d).
void WriteQuadTriangles(uint16_t* out, const uint16_t* quadIndices, uint32_t quads)
{
    for (uint32_t q = 0; q < quads; ++q, out += 6)
    {
        uint16_t a, b, c, d;
        if (quadIndices != nullptr)
        {
            a = quadIndices[q * 4];
            b = quadIndices[q * 4 + 1];
            c = quadIndices[q * 4 + 2];
            d = quadIndices[q * 4 + 3];
        }
        else
        {
            // Without indices the vertices are taken in order: quad 1 covers vertices 4 to 7 and
            // becomes 4, 5, 6, 4, 6, 7.
            a = uint16_t(q * 4);
            b = uint16_t(q * 4 + 1);
            c = uint16_t(q * 4 + 2);
            d = uint16_t(q * 4 + 3);
        }
        // Both triangles share the edge from a to c and keep the quad's winding, so culling treats
        // them alike.
        out[0] = a;
        out[1] = b;
        out[2] = c;
        out[3] = a;
        out[4] = c;
        out[5] = d;
    }
}
} // namespace

DynamicVBO::DynamicVBO() : m_RenderSide(!CurrentThreadIsMainThread()) {}

DynamicVBO::DynamicVBO(bool renderSide) : m_RenderSide(renderSide) {}

DynamicVBO::~DynamicVBO() = default;

uint32_t DynamicVBO::AdvanceFrame()
{
    gMainSide.chunkCounter.store(0, std::memory_order_relaxed);
    // fetch_add returns the value before the increment, which is the frame just finished.
    return gMainSide.frameIndex.fetch_add(1, std::memory_order_relaxed);
}

uint32_t DynamicVBO::GetCurrentFrame()
{
    return gMainSide.frameIndex.load(std::memory_order_relaxed);
}

void DynamicVBO::SetFrame(uint32_t frameIndex)
{
    gRenderSide.chunkCounter.store(0, std::memory_order_relaxed);
    // The argument is the finished frame, so one is added to match the main side: when
    // AdvanceFrame returns 7 the main side stands at 8, and SetFrame(7) stores 8 here.
    gRenderSide.frameIndex.store(frameIndex + 1, std::memory_order_relaxed);
}

DynamicVBOChunkHandle DynamicVBO::NewChunkRecord() const
{
    SideCounters& side = CountersOf(m_RenderSide);
    DynamicVBOChunkHandle handle;
    // The atomic increment gives each caller its own number, even when several buffers of one side
    // ask at once. Relaxed order is enough for that, but it does not publish any chunk data to
    // other threads.
    handle.chunkIndex = side.chunkCounter.fetch_add(1, std::memory_order_relaxed);
    handle.frameStamp = side.frameIndex.load(std::memory_order_relaxed) | (m_RenderSide ? kRenderSideStampBit : 0u);
    return handle;
}

bool DynamicVBO::IsHandleValid(const DynamicVBOChunkHandle& handle) const
{
    if (handle.chunkIndex == -1)
        return false;
    const uint32_t frame = CountersOf(m_RenderSide).frameIndex.load(std::memory_order_relaxed);
    // The side bit is masked off both values, so only the frame is compared: a render-side stamp
    // of 0x80000005 matches frame 5. This does not check which side issued the handle.
    return (handle.frameStamp & ~kRenderSideStampBit) == (frame & ~kRenderSideStampBit);
}

bool DynamicVBO::GetChunkWithIndexSize(uint32_t stride, uint32_t maxVertices, uint32_t indexSize, uint32_t maxIndices,
                                       GfxPrimitiveType renderMode, DynamicVBOChunkHandle* handle)
{
    CompleteRealDeviceChunk();
    // A handle still good for this frame keeps its number, and so its record; a fresh or outdated
    // one gets a new number.
    if (!IsHandleValid(*handle))
        *handle = NewChunkRecord();
    // Cleared first so that a reused handle cannot keep pointers into its earlier space if this
    // request fails.
    handle->vbPtr = nullptr;
    handle->ibPtr = nullptr;
    DynamicVBOChunkInfo* info = GetChunkInfo(*handle, true);
    if (info != nullptr)
    {
        info->hasIndices = maxIndices != 0;
        info->stride = stride;
        info->indexSize = indexSize;
        info->vertexCount = maxVertices;
        info->indexCount = maxIndices;
        info->renderMode = int32_t(renderMode);
        // A handle reused within the frame must not end the writes of its previous chunk.
        info->vertexBuffer = nullptr;
        info->indexBuffer = nullptr;
    }
    // Widened to 64 bits before multiplying, so that an oversized request is caught by the limit
    // check below instead of wrapping to a small size.
    uint64_t indexBytes = uint64_t(maxIndices) * indexSize;
    bool ok = info != nullptr;
    if (ok && renderMode == kPrimitiveQuads && !DeviceDrawsQuads())
    {
        // Only indices the caller writes need the 2-byte size: a chunk without any (the
        // immediate mode's) names no size.
        if (maxIndices != 0 && indexSize != 2)
        {
            CommitChunk(*handle, 0, 0);
            m_LastRequestSucceeded = false;
            return false;
        }
        // The caller's quad indices stay on the CPU until the release turns them into triangles.
        m_QuadIndices.resize_uninitialized(maxIndices);
        // The list belongs to the buffer, not to the chunk, so an indexed emulated quad chunk has
        // to be released before the next one is requested.
        handle->ibPtr = maxIndices != 0 ? m_QuadIndices.data() : nullptr;
        // Zero makes the index allocation below a no-op; the space for the triangles is taken at
        // release, when the number of quads is known.
        indexBytes = 0;
        ok = maxIndices == 0 || m_QuadIndices.data() != nullptr;
    }
    const uint64_t vertexBytes = uint64_t(stride) * maxVertices;
    // The allocation slots take 32-bit sizes. For example, a stride of 65536 with 65536 vertices
    // gives 2^32 bytes, one more than fits, and is refused.
    if (ok && (vertexBytes > UINT32_MAX || indexBytes > UINT32_MAX))
    {
        ErrorStringMsg("DynamicVBO: a chunk of %llu vertex bytes and %llu index bytes is too large",
                       (unsigned long long)vertexBytes, (unsigned long long)indexBytes);
        ok = false;
    }
    if (ok && vertexBytes != 0)
    {
        handle->vbPtr = AllocateVertexSpace(uint32_t(vertexBytes), *handle);
        ok = handle->vbPtr != nullptr;
    }
    if (ok && indexBytes != 0)
    {
        handle->ibPtr = AllocateIndexSpace(uint32_t(indexBytes), *handle);
        ok = handle->ibPtr != nullptr;
    }
    if (!ok)
    {
        if (info != nullptr)
        {
            // Zero counts make a later DrawChunk of this handle return without drawing.
            info->vertexCount = 0;
            info->indexCount = 0;
        }
        CommitChunk(*handle, 0, 0);
        handle->vbPtr = nullptr;
        handle->ibPtr = nullptr;
    }
    m_LastRequestSucceeded = ok;
    return ok;
}

// Finishes a chunk after the caller's writes. A handle without a record is ignored, and nothing is
// committed for it.
void DynamicVBO::ReleaseChunk(DynamicVBOChunkHandle& handle, uint32_t vertices, uint32_t indices)
{
    DynamicVBOChunkInfo* info = GetChunkInfo(handle, false);
    if (info == nullptr)
        return;
    // Counts past the reservation would read past the chunk's space: nothing is drawn.
    if (!ReleaseCountsFit(info->vertexCount, info->hasIndices ? info->indexCount : 0, vertices, indices))
    {
        vertices = 0;
        indices = 0;
    }
    info->vertexCount = vertices;
    info->indexCount = indices;
    if (info->renderMode == kPrimitiveQuads && !DeviceDrawsQuads())
    {
        const uint32_t n = info->hasIndices ? indices : vertices;
        // A trailing partial quad is dropped: 10 vertices give 2 quads, which need 24 bytes for 12
        // two-byte indices.
        const uint32_t quads = n / 4;
        uint16_t* out = nullptr;
        if (quads != 0)
            out = static_cast<uint16_t*>(AllocateIndexSpace(12 * quads, handle));
        if (out != nullptr)
            WriteQuadTriangles(out, info->hasIndices ? m_QuadIndices.data() : nullptr, quads);
        handle.ibPtr = out;
        // If the index space could not be had, the count is 0 while hasIndices is set below, and
        // DrawChunk then skips the chunk.
        info->indexCount = out != nullptr ? 6 * quads : 0;
        info->indexSize = 2;
        // From here on the record describes an ordinary indexed triangle list, which is what
        // DrawChunk passes on as topology.
        info->renderMode = kPrimitiveTriangles;
        info->hasIndices = true;
        m_QuadIndices.clear_dealloc();
    }
    CommitChunk(handle, info->vertexCount, info->indexCount);
}

// Turns the caller's ranges, or the whole chunk when none are given, into device ranges. Empty
// chunks and handles without a record draw nothing.
void DynamicVBO::DrawChunk(const DynamicVBOChunkHandle& handle, uint32_t shaderChannels, uint32_t formatChannels,
                           VertexDeclaration* declaration, const ChunkDrawRange* ranges, int rangeCount)
{
    CompleteRealDeviceChunk();
    const DynamicVBOChunkInfo* info = GetChunkInfo(handle, false);
    if (info == nullptr || (info->hasIndices && info->indexCount == 0) || info->vertexCount == 0)
        return;
    // Declared outside the branch because ranges may point at it until the final call.
    ChunkDrawRange whole;
    if (ranges == nullptr || rangeCount <= 0)
    {
        whole = ChunkDrawRange{info->stride, 0, info->vertexCount, info->indexSize, 0, info->indexCount};
        ranges = &whole;
        rangeCount = 1;
    }
    ChunkDrawRangeScratch scratch(rangeCount);
    DrawBuffersRange* drawRanges = scratch.data();
    for (int i = 0; i < rangeCount; ++i)
    {
        // Byte offsets here; DrawChunkRanges turns them into vertex and index numbers.
        DrawBuffersRange& r = drawRanges[i];
        r = DrawBuffersRange();
        r.topology = GfxPrimitiveType(info->renderMode);
        if (info->hasIndices)
        {
            r.firstIndex = ranges[i].firstIndexOffset;
            r.indexCount = ranges[i].indexCount;
            // For indexed draws the vertex offset goes into baseVertex, since the indices count
            // from the start of the range's vertices.
            r.baseVertex = ranges[i].firstVertexOffset;
        }
        else
        {
            r.firstVertex = ranges[i].firstVertexOffset;
        }
        r.vertexCount = ranges[i].vertexCount;
    }
    // One vertex stride and one index stride serve the whole call, taken from the first range, so
    // all ranges must share them.
    DrawChunkRanges(handle, shaderChannels, formatChannels, declaration, drawRanges, rangeCount, ranges[0].vertexStride,
                    ranges[0].indexStride);
}

bool DynamicVBO::ReleaseCountsFit(uint32_t reservedVertices, uint32_t reservedIndices, uint32_t actualVertices,
                                  uint32_t actualIndices)
{
    // Both counts must fit, and using the full reservation is allowed. An unindexed chunk reserves
    // 0 indices here, so releasing it with any index is refused.
    if (actualVertices <= reservedVertices && actualIndices <= reservedIndices)
        return true;
    ErrorStringMsg("DynamicVBO: a chunk released with %u vertices and %u indices holds only %u vertices and %u indices; "
                   "nothing is drawn",
                   actualVertices, actualIndices, reservedVertices, reservedIndices);
    return false;
}
