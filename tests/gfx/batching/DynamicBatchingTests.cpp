/*
 * Checks dynamic batching, static batch splitting, mesh subset drawing and GPU skinning against a
 * recording device, which logs calls and keeps the bytes of the last released vertex and index
 * chunk. The small helpers are tested first on bare arrays, then the same index patterns are
 * expected from the device's begin, add, end path and again from the job path. Job tests share a
 * queue fixture and must complete the geometry jobs before they read chunk bytes. The skinning
 * tests pass their shader through file-level globals, because the lookup hook is a plain function
 * pointer, and they put the previous hook back at the end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "../GfxTestSupport.h"
#include "../threaded/RenderWorkerTestSupport.h"
#include "core/jobs/JobSystem.h"
#include "core/math/Matrix4x4f.h"
#include "gfx/batching/DynamicBatchJobs.h"
#include "gfx/batching/DynamicBatching.h"
#include "gfx/mesh/SubMesh.h"
#include "gfx/batching/GPUSkinning.h"
#include "gfx/recording/GfxDeviceRecording.h"
#include "gfx/shaderprops/FastPropertyName.h"

namespace
{
// Position and normal in one stream, 24 bytes a vertex.
struct PositionNormalMesh
{
    // Six floats a vertex, all zero until the loop fills them. The layout holds a raw pointer into
    // data, so a mesh must outlive every layout taken from it, and a copied mesh would still point
    // at the buffer of its source.
    explicit PositionNormalMesh(uint32_t vertexCount) : data(size_t(vertexCount) * 6, 0.0f)
    {
        for (uint32_t v = 0; v < vertexCount; ++v)
        {
            // Vertex v lies at x = v with a normal along y. Float 4 of a vertex is the normal's y,
            // since the position takes floats 0 to 2. With y zero in the source positions, a moved
            // y shows the matrix translation alone.
            data[v * 6 + 0] = float(v);
            data[v * 6 + 4] = 1.0f;
        }
        layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kVertexFormatFloat, 3};
        layout.channels[kShaderChannelNormal] = ChannelInfo{0, 12, kVertexFormatFloat, 3};
        layout.streamStrides[0] = 24;
        layout.streamData[0] = reinterpret_cast<const uint8_t*>(data.data());
    }
    std::vector<float> data;
    MeshChannelLayout layout;
};

constexpr uint32_t kPositionNormal = kShaderChannelMaskVertex | kShaderChannelMaskNormal;

// The recording device keeps index bytes, so two bytes make one index; the copy goes through
// memcpy rather than a cast pointer. The result describes the last released chunk only, and after
// a job batch it is meaningful only once CompleteGeometryJobs has returned.
std::vector<uint16_t> ReleasedIndices(const GfxDeviceRecording& device)
{
    const std::vector<uint8_t>& bytes = device.GetLastReleasedChunkIndices();
    std::vector<uint16_t> indices(bytes.size() / 2);
    std::memcpy(indices.data(), bytes.data(), indices.size() * 2);
    return indices;
}
}

// Attributes are vertices times the channels set in the mask. 300 vertices with three channels
// (0x7) give exactly 900 and pass, while four channels (0xF) give 1200 and fail; 225 times 4 is
// 900 again and passes. 301 vertices with three channels fail. The last three cases are small
// enough to batch, so only the flag or the mesh's own state can refuse them.
TEST(DynamicBatchingTest, MeshesBatchUpTo300VerticesAnd900Attributes)
{
    struct Case
    {
        uint32_t vertices;
        uint32_t mask;
        bool flag;
        BatchMeshInfo mesh;
        bool batchable;
    };
    const BatchMeshInfo plain;
    BatchMeshInfo unreadable;
    unreadable.hasReadableVertexData = false;
    BatchMeshInfo noBatching;
    noBatching.noBatchingFlag = true;
    for (const Case& c : {Case{300, 0x7, false, plain, true}, Case{301, 0x7, false, plain, false},
                          Case{300, 0xF, false, plain, false}, Case{225, 0xF, false, plain, true},
                          Case{10, 0x1, true, plain, false}, Case{10, 0x1, false, unreadable, false},
                          Case{10, 0x1, false, noBatching, false}})
    {
        EXPECT_EQ(CanDynamicBatchMesh(c.mesh, c.mask, c.vertices, c.flag), c.batchable) << c.vertices << " " << c.mask;
    }
}

TEST(DynamicBatchingTest, LayoutsAndChannelMasks)
{
    PositionNormalMesh mesh(1);
    EXPECT_TRUE(IsVertexLayoutBatchable(mesh.layout));
    MeshChannelLayout halfNormals = mesh.layout;
    // The normal must be full floats as well as present: only its format changes here, and the
    // layout is refused.
    halfNormals.channels[kShaderChannelNormal].format = kVertexFormatFloat16;
    EXPECT_FALSE(IsVertexLayoutBatchable(halfNormals));
    // Only the texture coordinates must fill whole words.
    MeshChannelLayout oddTexCoord = mesh.layout;
    // Three UNorm8 components take 3 bytes, which is not a multiple of a 4-byte word. The colour
    // below has the same format and offset and is accepted.
    oddTexCoord.channels[kShaderChannelTexCoord0] = ChannelInfo{0, 24, kVertexFormatUNorm8, 3};
    EXPECT_FALSE(IsVertexLayoutBatchable(oddTexCoord));
    MeshChannelLayout oddColour = mesh.layout;
    oddColour.channels[kShaderChannelColor] = ChannelInfo{0, 24, kVertexFormatUNorm8, 3};
    EXPECT_TRUE(IsVertexLayoutBatchable(oddColour));

    MeshChannelLayout colour = mesh.layout;
    colour.channels[kShaderChannelColor] = ChannelInfo{0, 24, kVertexFormatUNorm8, 4};
    // The middle argument is a channel mask, and 0x4 selects the colour. The second layout has no
    // colour at all, which counts as a different format.
    EXPECT_TRUE(SameVertexFormats(colour, 0x4, colour));
    EXPECT_FALSE(SameVertexFormats(colour, 0x4, mesh.layout));
    // Channels outside the copied block are not compared.
    EXPECT_TRUE(SameVertexFormats(colour, 0x3, mesh.layout));

    // Colour and texture coordinate 1: texture coordinate 0 fills the gap.
    EXPECT_EQ(FillChannelGaps(0x1 | 0x4 | 0x10), 0x1u | 0x4 | 0x8 | 0x10);
    // Bits 2 to 6 are clear below bit 7, yet nothing is filled, so a high bit alone does not pull
    // in the channels under it. The check above also leaves bit 1 clear, so a missing normal is
    // not added either.
    EXPECT_EQ(FillChannelGaps(0x83), 0x83u);
}

// Every format has its own size: an SNorm8 texture coordinate of four components is 4 bytes.
TEST(DynamicBatchingTest, ABatchOfSignedByteTextureCoordinates)
{
    // Two vertices of 16 bytes: 12 for the position and 4 for the packed coordinates.
    std::vector<uint8_t> bytes(2 * 16, 0);
    for (uint32_t v = 0; v < 2; ++v)
    {
        const float position[3] = {float(v), 0.0f, 0.0f};
        std::memcpy(bytes.data() + v * 16, position, 12);
        // The third component carries the vertex number, so the output shows which vertex the
        // bytes came from. The negative value and 127 would reveal a conversion or a wrong sign.
        const int8_t uv[4] = {-127, 64, int8_t(v), 127};
        std::memcpy(bytes.data() + v * 16 + 12, uv, 4);
    }
    VertexData vertexData;
    // The view starts out describing positions alone. The stride has to be widened to 16 and the
    // coordinate channel added at offset 12 before the layout is taken from it.
    vertexData.InitAsChannelView(bytes.data(), 2, kShaderChannelVertex, {kVertexFormatFloat, 3});
    vertexData.streams[0].stride = 16;
    vertexData.channels[kShaderChannelTexCoord0] = ChannelInfo{0, 12, kVertexFormatSNorm8, 4};
    const MeshChannelLayout layout = MeshChannelLayout::FromVertexData(vertexData);
    const uint32_t channels = kShaderChannelMaskVertex | kShaderChannelMaskTexCoord0;
    EXPECT_TRUE(IsVertexLayoutBatchable(layout));
    ASSERT_EQ(BatchedVertexStride(layout, channels), 16u);

    GfxDeviceRecording device;
    Matrix4x4f move;
    move.SetIdentity();
    move.Get(0, 3) = 5.0f;
    const uint16_t indices[3] = {0, 1, 1};
    // Room is asked for 4 vertices and 3 indices, but only 2 vertices are added. The released
    // chunk must hold what was written, 2 times 16 = 32 bytes, and not what was reserved.
    device.BeginDynamicBatching(channels, channels, 16, nullptr, 4, 3, kPrimitiveTriangles);
    device.DynamicBatchMesh(move, layout, 0, 2, indices, 3);
    device.EndDynamicBatching(kNoScale);
    const std::vector<uint8_t>& out = device.GetLastReleasedChunkVertices();
    ASSERT_EQ(out.size(), 32u);
    float x;
    std::memcpy(&x, out.data() + 16, 4);
    // The second vertex starts at byte 16 with x = 1, and the matrix adds 5. The coordinate bytes
    // after it must come through unchanged.
    EXPECT_EQ(x, 6.0f);
    EXPECT_EQ(int8_t(out[16 + 12]), -127);
    EXPECT_EQ(int8_t(out[16 + 14]), 1);
    EXPECT_EQ(int8_t(out[16 + 15]), 127);
}

TEST(DynamicBatchingTest, IndicesAreRebasedAndStripsJoinedWithTheirParityKept)
{
    const uint16_t first[4] = {0, 1, 2, 3};
    const uint16_t second[5] = {10, 11, 12, 13, 14};
    uint16_t out[16] = {};
    // The arguments after the source are a byte offset, an index count, the mesh's first vertex,
    // the base vertex in the batch, whether this is a strip, and whether to join it to what
    // precedes it. The result is the number of indices written, joins and padding included, so it
    // can advance the output position.
    uint32_t written = CopyIndicesWithOffset(out, first, 0, 4, 0, 0, true, false);
    EXPECT_EQ(written, 4u);
    // The second mesh's vertices start at 10 in its mesh and at 4 in the batch.
    written += CopyIndicesWithOffset(out + written, second, 0, 5, 10, 4, true, true);
    // A join adds two indices: the previous strip's last (3) and the new strip's first (4). Five
    // indices are odd, so the last one (8) is repeated to keep the total even. The new strip's own
    // indices then start at position 6, an even place, which preserves the winding of its
    // triangles.
    EXPECT_EQ(written, 4u + 2 + 5 + 1);
    EXPECT_EQ(std::vector<uint16_t>(out, out + written),
              (std::vector<uint16_t>{0, 1, 2, 3, 3, 4, 4, 5, 6, 7, 8, 8}));
    // The count used for reserving room must agree with what the copy writes: 4 for the first
    // strip, then 2 + 5 + 1 = 8 for the joined one.
    EXPECT_EQ(BatchedIndexCount(kPrimitiveTriangleStrip, 4, true) + BatchedIndexCount(kPrimitiveTriangleStrip, 5, false),
              12u);
    // An empty strip writes no join either.
    EXPECT_EQ(BatchedIndexCount(kPrimitiveTriangleStrip, 0, false), 0u);

    // Triangles: no join; a byte offset into the source.
    const uint16_t triangles[4] = {9, 5, 6, 7};
    // The offset is in bytes while the count is in indices: 2 bytes skip the 9, and 5, 6, 7 become
    // 100, 101, 102 (minus 5, plus 100). The join flag is set but has no effect, because the strip
    // flag is not.
    EXPECT_EQ(CopyIndicesWithOffset(out, triangles, 2, 3, 5, 100, false, true), 3u);
    EXPECT_EQ(std::vector<uint16_t>(out, out + 3), (std::vector<uint16_t>{100, 101, 102}));
}

TEST(DynamicBatchingTest, TheDeviceBatchesStripsWithJoinsAndQuadsAsTriangles)
{
    struct Case
    {
        GfxPrimitiveType topology;
        std::vector<std::vector<uint16_t>> meshes;
        std::vector<uint16_t> expected;
        int32_t primitives;
    };
    // Strip primitives are counted from the joined indices, degenerate triangles included: 12 - 2
    // = 10. The 8 quad indices become 12 triangle indices, split as 0 1 2 and 0 2 3 for each quad,
    // hence 4 triangles.
    const std::vector<Case> cases = {
        {kPrimitiveTriangleStrip, {{0, 1, 2, 3}, {0, 1, 2, 3, 4}}, {0, 1, 2, 3, 3, 4, 4, 5, 6, 7, 8, 8}, 10},
        {kPrimitiveQuads, {{0, 1, 2, 3, 4, 5, 6, 7}}, {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}, 4},
    };
    for (const Case& c : cases)
    {
        GfxDeviceRecording device;
        PositionNormalMesh mesh(8);
        Matrix4x4f move;
        move.SetIdentity();
        move.Get(1, 3) = 10.0f;
        // The capacities of 16 vertices and 16 indices must cover the output, not the input: both
        // cases end with 12 indices. The strips use 4 + 5 = 9 vertices and the quads 8.
        device.BeginDynamicBatching(kPositionNormal, kPositionNormal, 24, nullptr, 16, 16, c.topology);
        ASSERT_TRUE(device.GetDynamicBatchState().open);
        for (const std::vector<uint16_t>& indices : c.meshes)
        {
            // Each mesh uses the vertices its indices name.
            const uint32_t vertices = uint32_t(*std::max_element(indices.begin(), indices.end())) + 1;
            device.DynamicBatchMesh(move, mesh.layout, 0, vertices, indices.data(), uint32_t(indices.size()));
        }
        // Ending the batch is what draws it and adds to the statistics. Two meshes count as one
        // batch with two batched draw calls.
        device.EndDynamicBatching(kNoScale);
        EXPECT_EQ(ReleasedIndices(device), c.expected);
        EXPECT_EQ(device.GetFrameStats().draw.dynamicBatches, 1);
        EXPECT_EQ(device.GetFrameStats().draw.dynamicBatchedDrawCalls, int32_t(c.meshes.size()));
        EXPECT_EQ(device.GetFrameStats().draw.dynamicBatchedTriangles, c.primitives);
        // Vertices are moved by the matrix; normals keep their direction.
        const std::vector<uint8_t>& vertices = device.GetLastReleasedChunkVertices();
        ASSERT_GE(vertices.size(), 24u);
        float first[6];
        std::memcpy(first, vertices.data(), sizeof(first));
        // The first vertex has y = 0 in the mesh, so 10 is the translation alone. Its normal, from
        // float 3 on, must still point along y and must not pick up the translation.
        EXPECT_EQ(first[1], 10.0f);
        EXPECT_EQ(first[4], 1.0f);
        EXPECT_EQ(device.CountCalls("DynamicVBO::DrawChunk"), 1u);
    }
}

TEST(DynamicBatchingTest, AFailedBeginAddsNothing)
{
    GfxDeviceRecording device;
    // Must be set before the begin: the failure to get storage there is what leaves the batch
    // closed.
    device.SetFailStorage(true);
    PositionNormalMesh mesh(3);
    const uint16_t indices[3] = {0, 1, 2};
    device.BeginDynamicBatching(kPositionNormal, kPositionNormal, 24, nullptr, 3, 3, kPrimitiveTriangles);
    EXPECT_FALSE(device.GetDynamicBatchState().open);
    // Adding a mesh and ending the batch are still called, as a caller would without checking the
    // state. Both must leave the statistics and the call log alone, with no chunk released that
    // was never obtained.
    device.DynamicBatchMesh(kIdentityMatrix4x4f, mesh.layout, 0, 3, indices, 3);
    device.EndDynamicBatching(kNoScale);
    EXPECT_EQ(device.GetFrameStats().draw.dynamicBatches, 0);
    EXPECT_EQ(device.GetFrameStats().draw.dynamicBatchedDrawCalls, 0);
    EXPECT_EQ(device.GetFrameStats().draw.dynamicBatchingTime, 0u);
    EXPECT_EQ(device.CountCalls("DynamicVBO::ReleaseChunk"), 0u);
    EXPECT_EQ(device.CountCalls("DynamicVBO::DrawChunk"), 0u);
}

TEST(DynamicBatchingTest, AStaticBatchPastTheIndexLimitIsSplit)
{
    dynamic_array<uint32_t> draws(kMemTempAlloc);
    // Two halves add up to the limit exactly, and a batch that reaches the limit still fits. The
    // result lists how many meshes go into each draw, here one draw of 2.
    const uint32_t fits[2] = {DynamicBatching::kMaxStaticBatchIndices / 2, DynamicBatching::kMaxStaticBatchIndices / 2};
    SplitStaticBatch(fits, 2, kPrimitiveTriangles, draws);
    EXPECT_EQ(std::vector<uint32_t>(draws.begin(), draws.end()), std::vector<uint32_t>{2});
    // The joins of strips count: the same two no longer fit.
    SplitStaticBatch(fits, 2, kPrimitiveTriangleStrip, draws);
    EXPECT_EQ(std::vector<uint32_t>(draws.begin(), draws.end()), (std::vector<uint32_t>{1, 1}));
    // The first two add up to 393216 and share a draw. The 1 that follows cannot join them, nor
    // can it share with the next 393216, which fills a draw alone, so the 5 gets its own. The
    // output array is replaced by each call: it holds these four entries without those of the
    // earlier calls.
    const uint32_t many[5] = {200000, 193216, 1, 393216, 5};
    SplitStaticBatch(many, 5, kPrimitiveTriangles, draws);
    EXPECT_EQ(std::vector<uint32_t>(draws.begin(), draws.end()), (std::vector<uint32_t>{2, 1, 1, 1}));
}

namespace
{
// A stand-in for the built-in skinning shader: it records what skinning asks of it.
class RecordingComputeShader final : public ComputeShader
{
public:
    void SetValueParam(int32_t nameID, uint32_t size, const void* value) override
    {
        // At most 4 bytes are read into a zeroed integer, so a shorter value is padded with zero
        // bytes and a longer one is cut. That is enough for the vertex count.
        int32_t v = 0;
        std::memcpy(&v, value, size < 4 ? size : 4);
        calls.push_back(std::string("value ") + FastPropertyName::GetName(nameID) + " " + std::to_string(v));
    }
    // The buffer itself is not recorded, as the tests pass null ones; only the kernel and the name
    // are compared.
    void SetBufferParam(uint32_t kernel, int32_t nameID, GfxBuffer*) override
    {
        calls.push_back("buffer " + std::to_string(kernel) + " " + FastPropertyName::GetName(nameID));
    }
    void Dispatch(uint32_t kernel, uint32_t x, uint32_t y, uint32_t z) override
    {
        calls.push_back("dispatch " + std::to_string(kernel) + " " + std::to_string(x) + " " + std::to_string(y) + " " +
                        std::to_string(z));
    }
    std::vector<std::string> calls;
};

// Points at a shader on a test's stack, so each skinning test that sets it clears it again before
// returning.
RecordingComputeShader* gSkinningShader = nullptr;
std::vector<std::string> gLookedUp;

ComputeShader* LookUpSkinning(const char* name)
{
    gLookedUp.push_back(name);
    return gSkinningShader;
}
}

TEST(GPUSkinningTest, TheKernelFollowsBonesAndChannelsAndGroupsCoverTheVertices)
{
    // The three values agree with four kernels for each bone count, starting at 0, 4 and 8 for 1,
    // 2 and 4 bones, with bit 0x2 adding 1 and bit 0x80 adding 2. Two bones with both bits give 4
    // + 1 + 2 = 7, and four bones with 0x80 give 8 + 2 = 10.
    EXPECT_EQ(GPUSkinning::KernelIndex(1, 0x1), 0u);
    EXPECT_EQ(GPUSkinning::KernelIndex(2, 0x1 | 0x2 | 0x80), 7u);
    EXPECT_EQ(GPUSkinning::KernelIndex(4, 0x1 | 0x80), 10u);
    // The group count rounds up: 64 vertices fill one group, and 100 need a second that is only
    // partly used. Rounding down would leave the last vertices unskinned.
    EXPECT_EQ(GPUSkinning::ThreadGroupCount(64), 1u);
    EXPECT_EQ(GPUSkinning::ThreadGroupCount(100), 2u);

    RecordingComputeShader shader;
    gSkinningShader = &shader;
    gLookedUp.clear();
    BuiltinComputeShaderLookup previous = SetBuiltinComputeShaderLookup(&LookUpSkinning);
    GfxDeviceRecording device;
    // 100 vertices with 2 bones select kernel 7 and 2 groups, the values checked above. The
    // buffers may be null here because the recording shader never touches them.
    device.SkinOnGPU(nullptr, nullptr, nullptr, nullptr, 100, 2, 0x1 | 0x2 | 0x80);
    EXPECT_EQ(shader.calls, (std::vector<std::string>{"value g_VertCount 100", "buffer 7 g_mBones", "buffer 7 g_SourceVBO",
                                                      "buffer 7 g_SourceSkin", "buffer 7 g_MeshVertsOut",
                                                      "dispatch 7 2 1 1"}));
    // Colours cannot be skinned; the shader is looked up once.
    shader.calls.clear();
    device.SkinOnGPU(nullptr, nullptr, nullptr, nullptr, 100, 2, 0x1 | 0x4);
    EXPECT_TRUE(shader.calls.empty());
    EXPECT_EQ(gLookedUp, std::vector<std::string>{"internalskinning.compute"});
    SetBuiltinComputeShaderLookup(previous);
    gSkinningShader = nullptr;
}

TEST(GPUSkinningTest, WithoutTheSkinningShaderNothingHappens)
{
    // With no lookup installed, the first skinning call finds no shader, and the device remembers
    // that result.
    BuiltinComputeShaderLookup previous = SetBuiltinComputeShaderLookup(nullptr);
    GfxDeviceRecording device;
    device.SkinOnGPU(nullptr, nullptr, nullptr, nullptr, 100, 2, 0x1);
    // Installed later, the shader is not looked up again by this device.
    RecordingComputeShader shader;
    gSkinningShader = &shader;
    SetBuiltinComputeShaderLookup(&LookUpSkinning);
    device.SkinOnGPU(nullptr, nullptr, nullptr, nullptr, 100, 2, 0x1);
    EXPECT_TRUE(shader.calls.empty());
    SetBuiltinComputeShaderLookup(previous);
    gSkinningShader = nullptr;
    EXPECT_TRUE(device.GetCalls().empty());
}

namespace
{
// The ranges text of the one DrawBuffers call a device saw.
std::string DrawnRanges(const GfxDeviceRecording& device)
{
    // Joins the arguments of every DrawBuffers call without a separator, so the text belongs to a
    // single draw only when the call count is checked to be 1 as well.
    std::string drawn;
    for (const GfxRecordedCall& call : device.GetCalls())
    {
        if (call.name == "DrawBuffers")
            drawn += call.arguments;
    }
    return drawn;
}

// firstByte is an offset in bytes into the index buffer, while the other numbers count indices and
// vertices. The draw has to divide it by the index size.
SubMesh MakeSubMesh(GfxPrimitiveType topology, uint32_t firstByte, uint32_t indexCount, uint32_t firstVertex,
                    uint32_t vertexCount)
{
    SubMesh subMesh;
    subMesh.topology = topology;
    subMesh.firstByte = firstByte;
    subMesh.indexCount = indexCount;
    subMesh.firstVertex = firstVertex;
    subMesh.vertexCount = vertexCount;
    return subMesh;
}
}

TEST(DynamicBatchingTest, MeshSubsetsMergeWhenTheyFollowEachOtherAndQuadsDrawTheirTriangles)
{
    // The quads keep a second index range for their triangles. Drawing must use that one: byte 400
    // with 2-byte indices is index 200, and 12 indices cover the two quads.
    SubMesh quads = MakeSubMesh(kPrimitiveQuads, 0, 8, 0, 8);
    quads.trianglesFirstByte = 400;
    quads.trianglesIndexCount = 12;
    struct Case
    {
        const char* name;
        std::vector<SubMesh> subMeshes;
        uint32_t indexSize;
        const char* expected;
    };
    // The expected text reads topology, first index + index count, first vertex + vertex count,
    // instances. In the first case 6 indices of 2 bytes end at byte 12, where the next subset
    // starts, so they merge into 9. The vertex ranges 4 to 7 and 0 to 2 are widened to their
    // union, 0+8, so they need not follow each other. In the second, byte 24 leaves a gap, so the
    // range stays apart at index 12.
    const Case cases[] = {
        {"adjacent triangles merge",
         {MakeSubMesh(kPrimitiveTriangles, 0, 6, 4, 4), MakeSubMesh(kPrimitiveTriangles, 12, 3, 0, 3)}, 2,
         "{0, 0+9, 0+8, x1}"},
        {"a gap keeps two ranges",
         {MakeSubMesh(kPrimitiveTriangles, 0, 6, 0, 4), MakeSubMesh(kPrimitiveTriangles, 24, 3, 4, 3)}, 2,
         "{0, 0+6, 0+4, x1} {0, 12+3, 4+3, x1}"},
        {"another topology keeps two ranges",
         {MakeSubMesh(kPrimitiveTriangles, 0, 6, 0, 4), MakeSubMesh(kPrimitiveLines, 12, 4, 4, 4)}, 2,
         "{0, 0+6, 0+4, x1} {3, 6+4, 4+4, x1}"},
        {"quads draw their triangulated indices", {quads}, 2, "{0, 200+12, 0+8, x1}"},
        {"32-bit indices", {MakeSubMesh(kPrimitiveTriangles, 40, 3, 0, 3)}, 4, "{0, 10+3, 0+3, x1}"},
    };
    for (const Case& c : cases)
    {
        GfxDeviceRecording device;
        Matrix4x4f world;
        world.SetIdentity();
        world.Get(0, 3) = 5.0f;
        MeshSubsetBuffers buffers;
        buffers.indexSize = c.indexSize;
        DrawMeshSubsets(device, world, kNoScale, buffers, c.subMeshes.data(), uint32_t(c.subMeshes.size()));
        EXPECT_NE(DrawnRanges(device).find(c.expected), std::string::npos) << c.name << ": " << DrawnRanges(device);
        // However many ranges remain, they go to the device in one call.
        EXPECT_EQ(device.CountCalls("DrawBuffers"), 1u) << c.name;
        EXPECT_EQ(device.GetWorldMatrix().Get(0, 3), 5.0f) << c.name;
    }

    // More ranges than the stack holds.
    std::vector<SubMesh> many;
    // Each subset uses 3 indices (6 bytes) but starts 12 bytes after the last, and the gap stops
    // merging, so all 100 ranges remain.
    for (uint32_t i = 0; i < 100; ++i)
        many.push_back(MakeSubMesh(kPrimitiveTriangles, i * 12, 3, i * 3, 3));
    GfxDeviceRecording device;
    DrawMeshSubsets(device, kIdentityMatrix4x4f, kNoScale, MeshSubsetBuffers(), many.data(), 100);
    const std::string drawn = DrawnRanges(device);
    // The log keeps the first ranges only; the count is whole.
    EXPECT_NE(drawn.find("{0, 0+3, 0+3, x1} {0, 6+3, 3+3, x1}"), std::string::npos) << drawn;
    EXPECT_NE(drawn.find(", 100, null"), std::string::npos) << drawn;
}

namespace
{
// The records of a batch go in a job after its copies: waits for it (at most two seconds).
void WaitForBatchRecordsDownTo(int32_t count)
{
    // Polls 200 times at 10 ms. Running out of time is not reported, so a test that depends on the
    // count has to check it afterwards.
    for (int i = 0; i < 200 && GetLiveDynamicBatchJobRecords() > count; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

class DynamicBatchJobsTest : public GfxJobQueueTest
{
protected:
    // The queue's shutdown does not run the jobs left in it: every test's releases run first.
    void TearDown() override
    {
        // Must come before the base class stops the queue; in the other order, release jobs still
        // queued would never run and their records would stay live for later tests.
        WaitForBatchRecordsDownTo(0);
        GfxJobQueueTest::TearDown();
    }
};

// count meshes of the same index list over one mesh, each moved up by its number.
std::vector<DynamicBatchMeshEntry> Entries(const PositionNormalMesh& mesh, uint32_t count, const std::vector<uint16_t>& indices)
{
    // The entries point at the caller's index list and mesh data without owning them, so both must
    // stay alive until the geometry jobs are complete. The index list must not be empty, since its
    // largest value is read to get the vertex count.
    std::vector<DynamicBatchMeshEntry> entries(count);
    const uint32_t vertices = uint32_t(*std::max_element(indices.begin(), indices.end())) + 1;
    for (uint32_t i = 0; i < count; ++i)
    {
        entries[i].matrix.SetIdentity();
        entries[i].matrix.Get(1, 3) = float(i);
        entries[i].layout = mesh.layout;
        entries[i].indices = indices.data();
        entries[i].indexCount = uint32_t(indices.size());
        entries[i].vertexCount = vertices;
    }
    return entries;
}
}

TEST(DynamicBatchingTest, TheJobIndexBudgetSpreadsOverTheWorkersButNotBelow4000)
{
    // 32000 is divided among the workers, with zero workers treated as one. Four workers give
    // 8000; sixteen would give 2000, which is raised to the floor of 4000.
    EXPECT_EQ(DynamicBatchJobIndexBudget(0), 32000u);
    EXPECT_EQ(DynamicBatchJobIndexBudget(1), 32000u);
    EXPECT_EQ(DynamicBatchJobIndexBudget(4), 8000u);
    EXPECT_EQ(DynamicBatchJobIndexBudget(16), 4000u);
}

TEST_F(DynamicBatchJobsTest, JobsCopyTheirMeshesRebasedIntoOneChunkDrawnOnce)
{
    const std::vector<uint16_t> triangle = {0, 1, 2};
    const std::vector<uint16_t> strip4 = {0, 1, 2, 3};
    const std::vector<uint16_t> quad = {0, 1, 2, 3, 4, 5, 6, 7};
    PositionNormalMesh mesh(8);
    const uint32_t stride = BatchedVertexStride(mesh.layout, kPositionNormal);
    ASSERT_EQ(stride, 24u);

    // 70 triangles: a job holds 64 meshes, the second job's indices follow its base vertex.
    std::vector<uint16_t> seventy;
    // 70 meshes of 3 vertices give 210 consecutive indices. The second job takes over at mesh 64,
    // whose indices must start at 64 times 3 = 192.
    for (uint16_t i = 0; i < 210; ++i)
        seventy.push_back(i);
    std::vector<DynamicBatchMeshEntry> strips = Entries(mesh, 2, strip4);
    std::vector<uint16_t> strip5 = {0, 1, 2, 3, 4};
    strips[1].indices = strip5.data();
    strips[1].indexCount = 5;
    strips[1].vertexCount = 5;
    // 70 strips of 4: the second job begins with the join from the first job's last index.
    std::vector<uint16_t> seventyStrips = {0, 1, 2, 3};
    // Strips of 4 are even, so no padding is needed and each later strip adds 6 indices. For strip
    // 64, the first of the second job, these are 255, 256, 256, 257, 258, 259, where 255 is the
    // last index of the first job.
    for (uint16_t i = 1; i < 70; ++i)
        seventyStrips.insert(seventyStrips.end(), {uint16_t(4 * i - 1), uint16_t(4 * i), uint16_t(4 * i),
                                                   uint16_t(4 * i + 1), uint16_t(4 * i + 2), uint16_t(4 * i + 3)});
    // A strip without indices between two: it takes its vertices and writes no join.
    std::vector<DynamicBatchMeshEntry> withEmpty = Entries(mesh, 3, strip4);
    // Only the index count is cleared, so the entry still takes vertices 4 to 7 in the chunk. The
    // strip after it therefore starts at 8 and joins from 3, the last index really written.
    withEmpty[1].indexCount = 0;
    withEmpty[2].indices = strip5.data();
    withEmpty[2].indexCount = 5;
    withEmpty[2].vertexCount = 5;
    struct Case
    {
        const char* name;
        std::vector<DynamicBatchMeshEntry> entries;
        GfxPrimitiveType topology;
        std::vector<uint16_t> expected;
    };
    const Case cases[] = {
        {"two triangles", Entries(mesh, 2, triangle), kPrimitiveTriangles, {0, 1, 2, 3, 4, 5}},
        {"strips of 4 and 5 indices", strips, kPrimitiveTriangleStrip, {0, 1, 2, 3, 3, 4, 4, 5, 6, 7, 8, 8}},
        {"a quad mesh", Entries(mesh, 1, quad), kPrimitiveQuads, {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}},
        {"seventy triangles in two jobs", Entries(mesh, 70, triangle), kPrimitiveTriangles, seventy},
        {"seventy strips in two jobs", Entries(mesh, 70, strip4), kPrimitiveTriangleStrip, seventyStrips},
        {"strips around an empty one", withEmpty, kPrimitiveTriangleStrip, {0, 1, 2, 3, 3, 8, 8, 9, 10, 11, 12, 12}},
    };
    for (const Case& c : cases)
    {
        GfxDeviceRecording device;
        const uint32_t batched = BuildDynamicBatchJobs(device, c.entries.data(), uint32_t(c.entries.size()), kPositionNormal,
                                                       kPositionNormal, stride, nullptr, 0, nullptr, c.topology);
        EXPECT_EQ(batched, c.entries.size()) << c.name;
        // The draw is recorded as soon as the batch is built, even though jobs may still be
        // filling the chunk. The chunk's bytes may be read only after the call below has waited
        // for them.
        EXPECT_EQ(device.CountCalls("DynamicVBO::DrawChunk"), 1u) << c.name;
        device.CompleteGeometryJobs();
        EXPECT_EQ(ReleasedIndices(device), c.expected) << c.name;
        // Each mesh's first vertex is moved up by its number.
        const std::vector<uint8_t>& vertices = device.GetLastReleasedChunkVertices();
        const size_t last = c.entries.size() - 1;
        // The vertices of all the earlier meshes come first, including those of an entry without
        // indices. For 70 triangles this is 69 times 3 = 207, and that vertex must have y = 69.
        size_t lastFirstVertex = 0;
        for (size_t i = 0; i < last; ++i)
            lastFirstVertex += c.entries[i].vertexCount;
        ASSERT_GE(vertices.size(), (lastFirstVertex + 1) * stride) << c.name;
        float position[3];
        std::memcpy(position, vertices.data() + lastFirstVertex * stride, sizeof(position));
        EXPECT_EQ(position[1], float(last)) << c.name;
        // The vertices already carry their matrices, so the device's world matrix must stay free
        // of translation, or they would be moved twice.
        EXPECT_EQ(device.GetWorldMatrix().Get(1, 3), 0.0f) << c.name;
    }
}

TEST_F(DynamicBatchJobsTest, ABatchStopsAt32000IndicesAndAFailedChunkDrawsNothing)
{
    PositionNormalMesh mesh(3);
    std::vector<uint16_t> indices;
    // The 3000 indices reuse 3 vertices, so the index limit ends the batch long before the number
    // of vertices matters. Ten meshes make 30000 indices; an eleventh would make 33000, so the
    // call returns 10 and leaves the last mesh to the caller.
    for (uint32_t i = 0; i < 3000; ++i)
        indices.push_back(uint16_t(i % 3));
    const std::vector<DynamicBatchMeshEntry> entries = Entries(mesh, 11, indices);
    GfxDeviceRecording device;
    EXPECT_EQ(BuildDynamicBatchJobs(device, entries.data(), 11, kPositionNormal, kPositionNormal, 24, nullptr, 0, nullptr,
                                    kPrimitiveTriangles),
              10u);
    device.CompleteGeometryJobs();
    EXPECT_EQ(ReleasedIndices(device).size(), 30000u);

    GfxDeviceRecording failing;
    // Without storage the call reports 0 meshes batched, which tells the caller that none of them
    // was drawn.
    failing.SetFailStorage(true);
    EXPECT_EQ(BuildDynamicBatchJobs(failing, entries.data(), 2, kPositionNormal, kPositionNormal, 24, nullptr, 0, nullptr,
                                    kPrimitiveTriangles),
              0u);
    EXPECT_EQ(failing.CountCalls("DynamicVBO::DrawChunk"), 0u);
}

TEST_F(DynamicBatchJobsTest, EveryBatchsJobRecordsAreFreedWhicheverDeviceGotNoChunk)
{
    PositionNormalMesh mesh(3);
    const std::vector<uint16_t> triangle = {0, 1, 2};
    // 70 meshes exceed the 64 a job holds, so each batch here has more than one copy job whose
    // records must be released.
    const std::vector<DynamicBatchMeshEntry> entries = Entries(mesh, 70, triangle);
    struct Case
    {
        const char* name;
        bool client, threaded, realFails;
        uint32_t batched;
    };
    // The expected count depends on which device answers the caller. A forwarding client passes on
    // the real device's failure and returns 0. A threaded client returns 70 even if its worker
    // gets no chunk, because by then it has already accepted the meshes, so the records must be
    // freed on the worker's side too.
    const Case cases[] = {
        {"the real device with a chunk", false, false, false, 70},
        {"the real device without one", false, false, true, 0},
        {"a forwarding client over a device without one", true, false, true, 0},
        {"a threaded client whose worker gets a chunk", true, true, false, 70},
        {"a threaded client whose worker gets none", true, true, true, 70},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Batches of earlier tests may still be waiting for their release job.
        const int32_t before = GetLiveDynamicBatchJobRecords();
        if (c.client)
        {
            ClientOverRenderWorker device(c.threaded);
            ASSERT_TRUE(device.started);
            // The failure is set on the real device behind the client, since the client's own
            // chunk must still succeed.
            device.real->SetFailStorage(c.realFails);
            // The threaded client draws into a chunk of its own; the worker's is another.
            EXPECT_EQ(BuildDynamicBatchJobs(*device.client, entries.data(), uint32_t(entries.size()), kPositionNormal,
                                            kPositionNormal, 24, nullptr, 0, nullptr, kPrimitiveTriangles),
                      c.batched);
            device.client->CompleteGeometryJobs();
            device.Sync();
        }
        else
        {
            GfxDeviceRecording device;
            device.SetFailStorage(c.realFails);
            EXPECT_EQ(BuildDynamicBatchJobs(device, entries.data(), uint32_t(entries.size()), kPositionNormal,
                                            kPositionNormal, 24, nullptr, 0, nullptr, kPrimitiveTriangles),
                      c.batched);
            device.CompleteGeometryJobs();
        }
        WaitForBatchRecordsDownTo(before);
        // Not an equality: records counted in before may also have been released in the meantime,
        // which leaves fewer than at the start.
        EXPECT_LE(GetLiveDynamicBatchJobRecords(), before);
    }
}

TEST(DynamicBatchingTest, TheBatchedVertexLayoutIsTheTransformsOutputOrUnavailable)
{
    // Position, normal, colour, first texture coordinates and tangent in one stream.
    MeshChannelLayout full;
    // Each offset is the end of the channel before it: 12 bytes of position, 12 of normal, 4 of
    // colour and 8 of coordinates, then 16 of tangent, ending at the stride of 52.
    full.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kVertexFormatFloat, 3};
    full.channels[kShaderChannelNormal] = ChannelInfo{0, 12, kVertexFormatFloat, 3};
    full.channels[kShaderChannelColor] = ChannelInfo{0, 24, kVertexFormatUNorm8, 4};
    full.channels[kShaderChannelTexCoord0] = ChannelInfo{0, 28, kVertexFormatFloat, 2};
    full.channels[kShaderChannelTangent] = ChannelInfo{0, 36, kVertexFormatFloat, 4};
    full.streamStrides[0] = 52;
    constexpr uint32_t kAll = kShaderChannelMaskVertex | kShaderChannelMaskNormal | kShaderChannelMaskColor |
                              kShaderChannelMaskTexCoord0 | kShaderChannelMaskTangent;

    MeshChannelLayout otherStream = full;
    otherStream.channels[kShaderChannelNormal].stream = 1;
    MeshChannelLayout gap = full;
    // Moving the coordinates from 28 to 32 leaves 4 unused bytes after the colour, so the copied
    // channels no longer form one block.
    gap.channels[kShaderChannelTexCoord0].offset = 32;
    MeshChannelLayout halfPosition = full;
    halfPosition.channels[kShaderChannelVertex].format = kVertexFormatFloat16;
    // Positions alone: the transform's flags write the other channels in their default formats.
    MeshChannelLayout positions;
    positions.channels[kShaderChannelVertex] = full.channels[kShaderChannelVertex];
    positions.streamStrides[0] = 12;
    constexpr uint32_t kSynthesised = kVertexTransformWriteNormal | kVertexTransformWriteColor |
                                      kVertexTransformWriteZeroPair | kVertexTransformWriteTangent;
    struct Case
    {
        const char* name;
        const MeshChannelLayout* layout;
        uint32_t channels;
        uint32_t flags;
        bool batchable;
        // Offsets of position, normal, colour, first texture coordinates and tangent (-1: absent).
        int32_t offsets[5];
        uint32_t stride;
    };
    // Offsets follow from what is written in turn. Position and coordinates pack to 12 + 8 = 20,
    // although they lie apart in the mesh. With zero coordinates and a tangent added, the copied
    // colour sits at 12, the pair at 16 and the tangent at 24, ending at 40. In the last case the
    // constant colour takes bytes 12 to 15 and the mesh's own follows at 16; the layout must name
    // the latter, and the stride of 20 includes both.
    const Case cases[] = {
        {"every channel", &full, kAll, 0, true, {0, 12, 24, 28, 36}, 52},
        {"position and coordinates", &full, kShaderChannelMaskVertex | kShaderChannelMaskTexCoord0, 0, true,
         {0, -1, -1, 12, -1}, 20},
        {"normal in another stream", &otherStream, kAll, 0, false, {}, 0},
        {"a gap between copied channels", &gap, kAll, 0, false, {}, 0},
        {"half-float positions", &halfPosition, kShaderChannelMaskVertex, 0, false, {}, 0},
        {"every channel synthesised", &positions, kAll, kSynthesised, true, {0, 12, 24, 28, 36}, 52},
        {"zero coordinates after the copied ones", &full, kShaderChannelMaskVertex | kShaderChannelMaskColor,
         kVertexTransformWriteZeroPair | kVertexTransformWriteTangent, true, {0, -1, 12, 16, 24}, 40},
        {"the mesh's own colour over the constant", &full, kShaderChannelMaskVertex | kShaderChannelMaskColor,
         kVertexTransformWriteColor, true, {0, -1, 16, -1, -1}, 20},
    };
    // Same order as the offsets in each case, because the loop below pairs them by position.
    const int channels[5] = {kShaderChannelVertex, kShaderChannelNormal, kShaderChannelColor, kShaderChannelTexCoord0,
                             kShaderChannelTangent};
    for (const Case& c : cases)
    {
        VertexChannelLayout out;
        // A refused layout is checked no further, so the offsets and stride of those cases are
        // only placeholders.
        ASSERT_EQ(BatchedVertexLayout(*c.layout, c.channels, out, c.flags), c.batchable) << c.name;
        if (!c.batchable)
            continue;
        for (int i = 0; i < 5; ++i)
        {
            const ChannelInfo& info = out.channels[channels[i]];
            EXPECT_EQ(info.IsValid() ? int32_t(info.offset) : -1, c.offsets[i]) << c.name << " channel " << channels[i];
            if (info.IsValid())
            {
                EXPECT_EQ(info.stream, 0) << c.name;
                // The mesh's format, or the default one for a synthesised channel.
                const ChannelInfo& own = c.layout->channels[channels[i]];
                // A channel keeps the mesh's format only if the mesh has it and the mask selects
                // it. Both conditions matter: in the case with zero coordinates the mesh has a
                // tangent, but it is not selected, so the default format applies.
                const ChannelFormatPair expected =
                    own.IsValid() && (c.channels & (1u << channels[i])) != 0
                        ? ChannelFormatPair{own.format, own.dimension}
                        : kDefaultChannelFormats[channels[i]];
                EXPECT_EQ(info.format, expected.format) << c.name << " channel " << channels[i];
                EXPECT_EQ(info.dimension, expected.dimension) << c.name << " channel " << channels[i];
            }
        }
        // The layout's size is the stride the transform writes.
        EXPECT_EQ(BatchedVertexStride(*c.layout, c.channels, c.flags), c.stride) << c.name;
    }
}
