/*
 * Checks how GenericDynamicVBO hands out vertex and index space, using a device that records the
 * calls it gets. A test requests a chunk, may write through the pointers in the handle, and then
 * releases the chunk with the counts it really used; DrawChunk comes after that release. The
 * capturing device keeps the buffer descriptions and the arguments of the last draw for
 * comparison. The frame counter and the caps record are global, so the fixture advances the first
 * and saves and restores the second around a test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/memory/MemoryManager.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/dynamicvbo/GenericDynamicVBO.h"
#include "gfx/recording/GfxDeviceRecording.h"

namespace
{
// The recording device, keeping what the dynamic buffer asked of it.
class CapturingDevice : public GfxDeviceRecording
{
public:
    // The description is stored before the call is passed on, so a creation that the base class
    // then fails is listed too.
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc, const void* initialData) override
    {
        created.push_back(desc);
        return GfxDeviceRecording::CreateBuffer(desc, initialData);
    }
    // Copies the ranges and streams, because the pointers need not outlive the call. A later draw
    // replaces the copies while the draw count keeps growing, so a test has to read the arguments
    // before it draws again.
    void DrawBuffers(GfxBuffer* indexBuffer, uint32_t indexFormat, const VertexStreamSource* streams, int32_t streamCount,
                     const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration) override
    {
        drawnRanges.assign(ranges, ranges + rangeCount);
        drawnStreams.assign(streams, streams + streamCount);
        drawnIndexBuffer = indexBuffer;
        ++draws;
        GfxDeviceRecording::DrawBuffers(indexBuffer, indexFormat, streams, streamCount, ranges, rangeCount, declaration);
    }
    std::vector<GfxBufferDesc> created;
    std::vector<DrawBuffersRange> drawnRanges;
    std::vector<VertexStreamSource> drawnStreams;
    GfxBuffer* drawnIndexBuffer = nullptr;
    int draws = 0;
};

// Each test starts on a fresh main-side frame, with the device's quads emulated.
class GenericDynamicVBOTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The caps record outlives the test, so the old value is kept for TearDown to put back.
        m_SavedQuads = GetGraphicsCaps().hasNativeQuad;
        GetGraphicsCaps().hasNativeQuad = false;
        NextFrame();
    }
    void TearDown() override { GetGraphicsCaps().hasNativeQuad = m_SavedQuads; }
    // Advancing moves the shared counter; a vbo learns of it through SetFrame with the returned
    // value. After that its old handles are no longer valid and its packed buffers fill from
    // offset 0 again. SetUp passes no vbo, since the tests make theirs later.
    static void NextFrame(DynamicVBO* vbo = nullptr)
    {
        const uint32_t finished = DynamicVBO::AdvanceFrame();
        if (vbo != nullptr)
            vbo->SetFrame(finished);
    }
    // Reads a chunk's 16-bit indices back out of the recorded buffer. The offset is in bytes but
    // the count is in indices, hence the factor of 2 in the copy. The info pointer is used
    // unchecked, so the chunk must be valid in this frame and already released with index data.
    static std::vector<uint16_t> ChunkIndices(GenericDynamicVBO& vbo, const DynamicVBOChunkHandle& handle)
    {
        const DynamicVBOChunkInfo* info = vbo.GetChunkInfo(handle, false);
        const RecordingGfxBuffer* buffer = static_cast<const RecordingGfxBuffer*>(info->indexBuffer);
        std::vector<uint16_t> out(info->indexCount);
        std::memcpy(out.data(), buffer->data.data() + info->indexOffset, out.size() * 2);
        return out;
    }
    bool m_SavedQuads = false;
};
} // namespace

TEST_F(GenericDynamicVBOTest, EmulatedQuadsBecomeTriangles)
{
    // A quad a b c d becomes the triangles a b c and a c d, so 4 quad indices give 6. Without
    // indices the vertices are taken in order, as if 0 1 2 3 had been written. In the last case 7
    // / 4 leaves one whole quad, and indices 4 to 6 are dropped.
    struct Case
    {
        uint32_t stride;
        uint32_t vertices;
        std::vector<uint16_t> quadIndices; // empty: a chunk without indices
        std::vector<uint16_t> expected;
    } cases[] = {
        {20, 4, {}, {0, 1, 2, 0, 2, 3}},
        {16, 8, {0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}},
        // Seven indices make one quad.
        {16, 8, {0, 1, 2, 3, 4, 5, 6}, {0, 1, 2, 0, 2, 3}},
    };
    for (const Case& c : cases)
    {
        // A new device for each case keeps the count of CreateBuffer calls below from adding up
        // over the cases.
        CapturingDevice device;
        GenericDynamicVBO vbo(device, GenericDynamicVBO::kBufferModePacked, 1024, 256);
        DynamicVBOChunkHandle handle;
        const uint32_t indexCount = uint32_t(c.quadIndices.size());
        ASSERT_TRUE(vbo.GetChunk(c.stride, c.vertices, indexCount, kPrimitiveQuads, &handle));
        ASSERT_NE(handle.vbPtr, nullptr);
        if (indexCount != 0)
            std::memcpy(handle.ibPtr, c.quadIndices.data(), indexCount * 2);
        // The one buffer so far holds vertices. The triangle indices get their space in
        // ReleaseChunk, when the final counts are known.
        EXPECT_EQ(device.CountCalls("CreateBuffer"), 1u) << "no index space is taken at the request";
        vbo.ReleaseChunk(handle, c.vertices, indexCount);
        const DynamicVBOChunkInfo* info = vbo.GetChunkInfo(handle, false);
        ASSERT_NE(info, nullptr);
        // The chunk was requested as quads; after the conversion it reports triangles, so that a
        // draw matches the index list now stored.
        EXPECT_EQ(info->renderMode, kPrimitiveTriangles);
        EXPECT_TRUE(info->hasIndices);
        EXPECT_EQ(ChunkIndices(vbo, handle), c.expected);
    }
}

TEST_F(GenericDynamicVBOTest, QuadsWithoutIndicesNeedNoIndexSize)
{
    CapturingDevice device;
    GenericDynamicVBO vbo(device, GenericDynamicVBO::kBufferModePacked, 1024, 256);
    DynamicVBOChunkHandle handle;
    // Index size and index count are both 0. The size does not matter here, because the vbo
    // generates the 16-bit indices of the quad itself.
    ASSERT_TRUE(vbo.GetChunkWithIndexSize(20, 4, 0, 0, kPrimitiveQuads, &handle));
    ASSERT_NE(handle.vbPtr, nullptr);
    vbo.ReleaseChunk(handle, 4, 0);
    EXPECT_EQ(ChunkIndices(vbo, handle), (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
}

TEST_F(GenericDynamicVBOTest, QuadsWithFourByteIndicesFail)
{
    CapturingDevice device;
    GenericDynamicVBO vbo(device, GenericDynamicVBO::kBufferModePacked, 1024, 256);
    DynamicVBOChunkHandle handle;
    // Both pointers start out non-null, so the null checks below prove that a failed request
    // clears them.
    handle.vbPtr = &handle;
    handle.ibPtr = &handle;
    EXPECT_FALSE(vbo.GetChunkWithIndexSize(20, 4, 4, 6, kPrimitiveQuads, &handle));
    EXPECT_EQ(handle.vbPtr, nullptr);
    EXPECT_EQ(handle.ibPtr, nullptr);
    EXPECT_FALSE(vbo.LastRequestSucceeded());
    // The handle stays usable in the same frame.
    EXPECT_TRUE(vbo.GetChunk(20, 4, 6, kPrimitiveTriangles, &handle));
    // The failed request used up no chunk position: the next one still gets index 0.
    EXPECT_EQ(handle.chunkIndex, 0);
}

TEST_F(GenericDynamicVBOTest, HandlesKeepTheirChunkIndexWithinAFrame)
{
    CapturingDevice device;
    GenericDynamicVBO vbo(device, GenericDynamicVBO::kBufferModePacked, 1024, 256);
    DynamicVBOChunkHandle first, second;
    ASSERT_TRUE(vbo.GetChunk(16, 4, 0, kPrimitiveTriangles, &first));
    ASSERT_TRUE(vbo.GetChunk(16, 4, 0, kPrimitiveTriangles, &second));
    EXPECT_EQ(first.chunkIndex, 0);
    EXPECT_EQ(second.chunkIndex, 1);
    vbo.ReleaseChunk(first, 4, 0);
    // Index 1 is already given out, yet this request reuses the position stored in the handle,
    // because the handle was made in the current frame.
    ASSERT_TRUE(vbo.GetChunk(16, 2, 0, kPrimitiveTriangles, &first));
    EXPECT_EQ(first.chunkIndex, 0) << "a valid handle keeps its index";
    EXPECT_EQ(first.frameStamp & DynamicVBO::kRenderSideStampBit, 0u) << "made on the main thread";
    vbo.ReleaseChunk(first, 2, 0);
    vbo.ReleaseChunk(second, 4, 0);
    NextFrame(&vbo);
    // The handle's stamp belongs to the finished frame. The request that follows therefore treats
    // it as a new handle and replaces its old index 1 with 0.
    EXPECT_FALSE(vbo.IsHandleValid(second));
    ASSERT_TRUE(vbo.GetChunk(16, 4, 0, kPrimitiveTriangles, &second));
    EXPECT_EQ(second.chunkIndex, 0) << "the first chunk of the new frame";
}

TEST_F(GenericDynamicVBOTest, ModeOneGivesEachChunkPositionItsOwnBuffer)
{
    CapturingDevice device;
    // The default sizes can be 0, because in this mode a buffer is made as large as the chunk that
    // needs it.
    GenericDynamicVBO vbo(device, GenericDynamicVBO::kBufferModeExactPerChunk, 0, 0);
    // Runs one whole frame and returns the vertex buffer each chunk got. A chunk is one vertex
    // whose stride is the wanted size, so its byte size is exactly that number. The pointers serve
    // for comparing identity only, as a later frame may delete a buffer.
    auto frame = [&](std::vector<uint32_t> sizes) {
        std::vector<GfxBuffer*> used;
        for (uint32_t size : sizes)
        {
            DynamicVBOChunkHandle handle;
            EXPECT_TRUE(vbo.GetChunk(size, 1, 0, kPrimitiveTriangles, &handle));
            used.push_back(vbo.GetChunkInfo(handle, false)->vertexBuffer);
            vbo.ReleaseChunk(handle, 1, 0);
        }
        NextFrame(&vbo);
        return used;
    };
    const std::vector<GfxBuffer*> first = frame({100, 200, 300});
    ASSERT_EQ(vbo.GetVertexBuffers().size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(first[i], vbo.GetVertexBuffers()[i]);
    ASSERT_EQ(device.created.size(), 3u);
    EXPECT_EQ(device.created[1].size, 200u);
    EXPECT_EQ(device.created[1].usage, 1u);
    EXPECT_EQ(device.created[1].target, uint32_t(kGfxBufferTargetVertex));
    // The next frame reuses buffer 0 as it is, and remakes buffer 1 for another size.
    const std::vector<GfxBuffer*> second = frame({100, 50});
    EXPECT_EQ(second[0], first[0]);
    // Three buffers from the first frame plus one replacement: 50 bytes at position 1 do not match
    // the 200 there, so that buffer is deleted and remade. The 300-byte buffer is not asked for
    // and stays.
    EXPECT_EQ(device.created.size(), 4u);
    EXPECT_EQ(device.created[3].size, 50u);
    EXPECT_EQ(device.CountCalls("DeleteBuffer"), 1u);
}

TEST_F(GenericDynamicVBOTest, ModeTwoPacksChunksAndGrowsToPowersOfTwo)
{
    CapturingDevice device;
    GenericDynamicVBO vbo(device, GenericDynamicVBO::kBufferModePacked, 1048576, 65536);
    DynamicVBOChunkHandle a, b, c;
    // 25 vertices of 4 bytes take 100 bytes, well inside the default size, so the buffer is
    // created with the full 1048576 bytes.
    ASSERT_TRUE(vbo.GetChunk(4, 25, 0, kPrimitiveTriangles, &a));
    vbo.ReleaseChunk(a, 25, 0);
    ASSERT_EQ(device.created.size(), 1u);
    EXPECT_EQ(device.created[0].size, 1048576u);
    EXPECT_EQ(device.created[0].usage, 2u);
    // 375000 * 4 = 1500000 bytes exceed what is left and also the default size. The new buffer
    // takes the next power of two, 2097152, and the chunk starts at its offset 0.
    ASSERT_TRUE(vbo.GetChunk(4, 375000, 0, kPrimitiveTriangles, &b));
    vbo.ReleaseChunk(b, 375000, 0);
    ASSERT_EQ(device.created.size(), 2u);
    EXPECT_EQ(device.created[1].size, 2097152u) << "1500000 bytes do not fit after the first chunk";
    EXPECT_EQ(vbo.GetChunkInfo(b, false)->vertexOffset, 0u);
    // Index space is aligned to the index size, not to a vertex stride of 3.
    ASSERT_TRUE(vbo.GetChunk(3, 1, 1, kPrimitiveTriangles, &c));
    vbo.ReleaseChunk(c, 1, 1);
    DynamicVBOChunkHandle d;
    ASSERT_TRUE(vbo.GetChunk(3, 1, 3, kPrimitiveTriangles, &d));
    vbo.ReleaseChunk(d, 1, 3);
    // The single index of the chunk before ends at byte 2. Rounding up to a multiple of the 3-byte
    // stride would have given 3.
    EXPECT_EQ(vbo.GetChunkInfo(d, false)->indexOffset, 2u);
    // Buffers rewind every frame and are kept.
    NextFrame(&vbo);
    DynamicVBOChunkHandle e;
    ASSERT_TRUE(vbo.GetChunk(4, 10, 0, kPrimitiveTriangles, &e));
    vbo.ReleaseChunk(e, 10, 0);
    EXPECT_EQ(vbo.GetChunkInfo(e, false)->vertexBuffer, vbo.GetVertexBuffers()[0]);
    EXPECT_EQ(vbo.GetChunkInfo(e, false)->vertexOffset, 0u);
    EXPECT_EQ(device.CountCalls("DeleteBuffer"), 0u);
}

TEST_F(GenericDynamicVBOTest, DrawRangesBecomeVertexAndIndexNumbers)
{
    CapturingDevice device;
    GenericDynamicVBO vbo(device, GenericDynamicVBO::kBufferModePacked, 4096, 1024);
    // A first chunk of 48 bytes puts the next one at vertex offset 48.
    DynamicVBOChunkHandle before, handle;
    ASSERT_TRUE(vbo.GetChunk(24, 2, 0, kPrimitiveTriangles, &before));
    vbo.ReleaseChunk(before, 2, 0);
    ASSERT_TRUE(vbo.GetChunk(24, 8, 12, kPrimitiveTriangles, &handle));
    vbo.ReleaseChunk(handle, 8, 12);
    ASSERT_EQ(vbo.GetChunkInfo(handle, false)->vertexOffset, 48u);
    // The offsets in a range are bytes relative to the chunk; the device wants element numbers.
    // With the chunk at byte 48 and a stride of 24, the base vertices are (48 + 0) / 24 = 2 and
    // (48 + 96) / 24 = 6. Index byte 12 is index 12 / 2 = 6.
    const ChunkDrawRange ranges[2] = {{24, 0, 4, 2, 0, 6}, {24, 96, 4, 2, 12, 6}};
    vbo.DrawChunk(handle, kShaderChannelMaskVertex, kShaderChannelMaskVertex, nullptr, ranges, 2);
    ASSERT_EQ(device.draws, 1);
    ASSERT_EQ(device.drawnRanges.size(), 2u);
    EXPECT_EQ(device.drawnRanges[0].baseVertex, 2u);
    EXPECT_EQ(device.drawnRanges[1].baseVertex, 6u);
    EXPECT_EQ(device.drawnRanges[0].firstIndex, 0u);
    EXPECT_EQ(device.drawnRanges[1].firstIndex, 6u);
    EXPECT_EQ(device.drawnRanges[1].indexCount, 6u);
    EXPECT_EQ(device.drawnStreams.size(), 1u);

    // A shader that wants colour gets a default stream beside the chunk's.
    vbo.DrawChunk(handle, kShaderChannelMaskVertex | kShaderChannelMaskColor, kShaderChannelMaskVertex, nullptr, nullptr, 0);
    ASSERT_EQ(device.draws, 2);
    ASSERT_EQ(device.drawnStreams.size(), 2u);
    EXPECT_EQ(device.drawnStreams[1].stride, 16u);
    // Null ranges with a count of 0 draw the chunk as a whole, here all 12 released indices.
    EXPECT_EQ(device.drawnRanges[0].indexCount, 12u);
}

TEST_F(GenericDynamicVBOTest, DrawingAFewRangesAllocatesNoTemporaryMemory)
{
    CapturingDevice device;
    GenericDynamicVBO vbo(device, GenericDynamicVBO::kBufferModePacked, 4096, 1024);
    DynamicVBOChunkHandle handle;
    ASSERT_TRUE(vbo.GetChunk(24, 8, 12, kPrimitiveTriangles, &handle));
    vbo.ReleaseChunk(handle, 8, 12);
    const ChunkDrawRange ranges[2] = {{24, 0, 4, 2, 0, 6}, {24, 96, 4, 2, 12, 6}};
    vbo.DrawChunk(handle, kShaderChannelMaskVertex, kShaderChannelMaskVertex, nullptr, ranges, 2);
    // The count is taken after a first identical draw, so anything set up once by drawing is not
    // charged to the draw being measured.
    const uint64_t before = GetMemoryManager().GetLabelAllocationCount(kMemTempAlloc);
    vbo.DrawChunk(handle, kShaderChannelMaskVertex, kShaderChannelMaskVertex, nullptr, ranges, 2);
    EXPECT_EQ(GetMemoryManager().GetLabelAllocationCount(kMemTempAlloc), before);
    EXPECT_EQ(device.draws, 2);
    ASSERT_EQ(device.drawnRanges.size(), 2u);
    // This chunk starts at byte 0, so the second range's base vertex is just 96 / 24 = 4.
    EXPECT_EQ(device.drawnRanges[1].baseVertex, 4u);
}

TEST_F(GenericDynamicVBOTest, ChunksWithNothingToDrawDrawNothing)
{
    CapturingDevice device;
    GenericDynamicVBO vbo(device, GenericDynamicVBO::kBufferModePacked, 4096, 1024);
    DynamicVBOChunkHandle indexed, empty;
    ASSERT_TRUE(vbo.GetChunk(16, 4, 6, kPrimitiveTriangles, &indexed));
    // Six indices were reserved but none used. The released counts decide, so the 4 vertices alone
    // do not cause a draw.
    vbo.ReleaseChunk(indexed, 4, 0);
    vbo.DrawChunk(indexed, 1, 1, nullptr, nullptr, 0);
    ASSERT_TRUE(vbo.GetChunk(16, 4, 0, kPrimitiveTriangles, &empty));
    vbo.ReleaseChunk(empty, 0, 0);
    vbo.DrawChunk(empty, 1, 1, nullptr, nullptr, 0);
    EXPECT_EQ(device.draws, 0);

    // A release past the reservation is refused and draws nothing either.
    DynamicVBOChunkHandle over;
    ASSERT_TRUE(vbo.GetChunk(16, 4, 0, kPrimitiveTriangles, &over));
    // Four vertices were reserved and five are claimed.
    vbo.ReleaseChunk(over, 5, 0);
    vbo.DrawChunk(over, 1, 1, nullptr, nullptr, 0);
    EXPECT_EQ(device.draws, 0);
}

TEST_F(GenericDynamicVBOTest, FailedBuffersFailTheRequest)
{
    CapturingDevice device;
    device.SetFailStorage(true);
    GenericDynamicVBO vbo(device, GenericDynamicVBO::kBufferModeExactPerChunk, 0, 0);
    DynamicVBOChunkHandle handle;
    EXPECT_FALSE(vbo.GetChunk(16, 4, 6, kPrimitiveTriangles, &handle));
    EXPECT_EQ(handle.vbPtr, nullptr);
    EXPECT_EQ(handle.ibPtr, nullptr);
    device.SetFailStorage(false);
    // A failed request leaves no lasting state: the same vbo and handle succeed once the device
    // can provide storage again.
    EXPECT_TRUE(vbo.GetChunk(16, 4, 6, kPrimitiveTriangles, &handle));
}
