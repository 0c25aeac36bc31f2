// Geometry jobs and vertex output: the vertex format, the preparation ranges, the buffers a
// canvas keeps or replaces, and the vertices and indices the writer leaves in them.
#include "text/canvas/CanvasTestSupport.h"

#include <cmath>
#include <cstring>

#include "gfx/mesh/SharedMeshData.h"
#include "graphics/scene/CanvasBatchIntermediateRenderer.h"
#include "text/canvas/CanvasGeometry.h"

using namespace UI;

namespace
{
class CanvasGeometryTests : public CanvasJobsFixture
{
};

template<class T>
T Read(const std::vector<uint8_t>& bytes, size_t offset)
{
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}
} // namespace

TEST_F(CanvasGeometryTests, VertexFormatFromTheChannelSet)
{
    struct Case
    {
        int32_t flags;
        uint32_t mask;
        uint32_t stride;
    };
    const Case cases[] = {{0, 0x0D, 24}, {8, 0x0F, 36}, {25, 0x9F, 60}, {31, 0xFF, 76}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(CanvasVertexChannelMask(c.flags), c.mask);
        EXPECT_EQ(CanvasVertexStride(c.flags), c.stride);
    }
}

TEST_F(CanvasGeometryTests, PreparationJobCounts)
{
    struct Case
    {
        size_t instructions;
        int workers;
        int jobs;
    };
    const Case cases[] = {{5000, 0, 1}, {5000, 3, 5}, {3000, 1, 3}, {100000, 7, 16}, {100000, 3, 8}, {10, 7, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.instructions << " on " << c.workers);
        EXPECT_EQ(ComputeCanvasPreparationJobCount(c.instructions, c.workers), c.jobs);
    }
}

TEST_F(CanvasGeometryTests, BatchJobsFinishWhileTheObjectCreationLockIsHeld)
{
    // A destroy holds the object-creation lock while a canvas renderer's clean-up waits for its
    // canvas's batch jobs, so the jobs must never need that lock.
    UI::Canvas* canvas = MakeCanvas("Canvas", OverlayMode);
    MakeQuadElement("A", T(canvas), MakeMaterial(), 0.0f, ColorRGBA32(255, 0, 0, 255));
    MakeQuadElement("B", T(canvas), MakeMaterial(), 20.0f, ColorRGBA32(0, 0, 255, 255));
    LockObjectCreation();
    Frame();
    canvas->WaitForBatchJobs();
    UnlockObjectCreation();
    EXPECT_EQ(canvas->GetBatchData().batches.size(), 2u);
}

TEST_F(CanvasGeometryTests, WritesPositionsColoursUVsAndOffsetIndices)
{
    UI::Canvas* canvas = MakeCanvas("Canvas", OverlayMode);
    Material* material = MakeMaterial();
    MakeQuadElement("A", T(canvas), material, 0.0f, ColorRGBA32(255, 0, 0, 255));
    UI::CanvasRenderer* second = MakeQuadElement("B", T(canvas), material, 20.0f, ColorRGBA32(0, 0, 255, 255));
    second->SetColor(ColorRGBAf(1.0f, 1.0f, 1.0f, 0.5f));
    SharedMeshData* meshData = second->GetMeshData();
    ASSERT_NE(meshData, nullptr);
    Frame();
    canvas->GetBatchData();
    const int32_t refsBefore = meshData->GetRefCount();
    canvas->SetDirtyFlags(kCanvasBatchesDirty);

    Frame();
    const CanvasBatchData& data = canvas->GetBatchData();
    ASSERT_EQ(data.batches.size(), 1u);
    ASSERT_EQ(data.subBatchCount, 1);
    ASSERT_NE(data.buffers, nullptr);
    EXPECT_EQ(data.stride, 24u);
    EXPECT_NE(data.declaration, nullptr);
    EXPECT_EQ(data.vertexCount, 8);
    EXPECT_EQ(data.indexCount, 12);
    // Every mesh data reference the jobs took is back.
    EXPECT_EQ(meshData->GetRefCount(), refsBefore);

    const std::vector<uint8_t> vertices = Bytes(data.buffers->vertexBuffer);
    const std::vector<uint8_t> indices = Bytes(data.buffers->indexBuffer);
    ASSERT_GE(vertices.size(), 8u * 24u);
    ASSERT_GE(indices.size(), 12u * 2u);
    // The canvas sits at the origin of an 800 x 600 screen: canvas space is the element's space
    // moved by the rectangle's origin; compare positions relative to the first vertex.
    const float x0 = Read<float>(vertices, 0), y0 = Read<float>(vertices, 4);
    EXPECT_FLOAT_EQ(Read<float>(vertices, 2 * 24) - x0, 10.0f);
    EXPECT_FLOAT_EQ(Read<float>(vertices, 2 * 24 + 4) - y0, 10.0f);
    EXPECT_FLOAT_EQ(Read<float>(vertices, 4 * 24) - x0, 20.0f);
    // Colour: red; the second quad blue at half alpha.
    EXPECT_EQ(Read<uint32_t>(vertices, 12), 0xFF0000FFu);
    const uint8_t* blue = vertices.data() + 4 * 24 + 12;
    EXPECT_EQ(blue[0], 0);
    EXPECT_EQ(blue[2], 255);
    EXPECT_EQ(blue[3], 128);
    // UV0 of vertex 2 (1, 1).
    EXPECT_FLOAT_EQ(Read<float>(vertices, 2 * 24 + 16), 1.0f);
    EXPECT_FLOAT_EQ(Read<float>(vertices, 2 * 24 + 20), 1.0f);
    // The second record's indices follow the first record's four vertices.
    std::vector<uint16_t> written(12);
    std::memcpy(written.data(), indices.data(), 24);
    EXPECT_EQ(written, (std::vector<uint16_t>{0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4}));
}

TEST_F(CanvasGeometryTests, LinearColourSpaceLinearizesTheVertexColourButNotItsAlpha)
{
    Mesh* mesh = MakeQuad("Quad", 0.0f, ColorRGBA32(255, 128, 0, 255));
    CanvasDrawRecord record;
    record.meshData.Reset(&mesh->GetSharedMeshData());
    record.vertexCount = 4;
    record.indexCount = 6;
    record.color = ColorRGBAf(1.0f, 0.5f, 1.0f, 0.5f);
    record.valid = 1;
    for (bool linear : {false, true})
    {
        SCOPED_TRACE(linear);
        std::vector<uint8_t> vertices(4 * 24);
        std::vector<uint16_t> indices(6);
        CanvasVertexOutput output;
        output.vertices = vertices.data();
        output.vertexBytes = vertices.size();
        output.indices = indices.data();
        output.indexBytes = indices.size() * 2;
        output.linearColorSpace = linear;
        WriteCanvasGeometry(&record, 1, output);
        const uint8_t* c = vertices.data() + 12;
        EXPECT_EQ(c[0], 255);
        // 128 is 0.2159 linear: x 0.5 x 255 = 27.5; in gamma space 0.502 x 0.5 x 255 = 64.
        EXPECT_EQ(c[1], linear ? 28 : 64);
        EXPECT_EQ(c[2], 0);
        EXPECT_EQ(c[3], 128);
    }
}


// Every extra channel: a mesh without normals, tangents or extra UVs gets the defaults, and
// the elements sit at their offsets of the 76-byte vertex.
TEST_F(CanvasGeometryTests, MissingChannelsOfTheFullVertexGetTheirDefaults)
{
    Mesh* mesh = MakeQuad("Quad", 0.0f, ColorRGBA32(255, 255, 255, 255));
    CanvasDrawRecord record;
    record.meshData.Reset(&mesh->GetSharedMeshData());
    record.vertexCount = 4;
    record.indexCount = 6;
    record.matrix.SetTranslate(Vector3f(5.0f, 0.0f, 0.0f));
    record.valid = 1;
    std::vector<uint8_t> vertices(4 * 76, 0xAB);
    std::vector<uint16_t> indices(6);
    CanvasVertexOutput output;
    output.vertices = vertices.data();
    output.vertexBytes = vertices.size();
    output.indices = indices.data();
    output.indexBytes = indices.size() * 2;
    output.channels = 31;
    WriteCanvasGeometry(&record, 1, output);
    const size_t v2 = 2 * 76;
    struct Element
    {
        size_t offset;
        float value;
    };
    // Position moved by the translation (the quad's corner 2 is at 10, 10); the normal and
    // tangent ignore it.
    const Element floats[] = {{0, 15.0f}, {4, 10.0f}, {8, 0.0f},  {12, 0.0f}, {16, 0.0f}, {20, -1.0f},
                              {28, 1.0f}, {32, 1.0f}, {36, 0.0f}, {40, 0.0f}, {44, 0.0f}, {48, 0.0f},
                              {52, 0.0f}, {56, 0.0f}, {60, 1.0f}, {64, 0.0f}, {68, 0.0f}, {72, -1.0f}};
    for (const Element& e : floats)
        EXPECT_FLOAT_EQ(Read<float>(vertices, v2 + e.offset), e.value) << "offset " << e.offset;
    EXPECT_EQ(Read<uint32_t>(vertices, v2 + 24), 0xFFFFFFFFu);
}
TEST_F(CanvasGeometryTests, TheWriterStopsAtTheMappedSizes)
{
    Mesh* mesh = MakeQuad("Quad", 0.0f, ColorRGBA32(255, 255, 255, 255));
    CanvasDrawRecord records[2];
    for (CanvasDrawRecord& record : records)
    {
        record.meshData.Reset(&mesh->GetSharedMeshData());
        record.vertexCount = 4;
        record.indexCount = 6;
        record.valid = 1;
    }
    // Room for one record and a guard after it.
    std::vector<uint8_t> vertices(4 * 24 + 24, 0xAB);
    std::vector<uint16_t> indices(6 + 6, 0xABAB);
    CanvasVertexOutput output;
    output.vertices = vertices.data();
    output.vertexBytes = 4 * 24 + 10;
    output.indices = indices.data();
    output.indexBytes = 6 * 2 + 4;
    WriteCanvasGeometry(records, 2, output);
    EXPECT_EQ(indices[5], 0);
    for (size_t i = 4 * 24; i < vertices.size(); ++i)
        ASSERT_EQ(vertices[i], 0xAB) << i;
    for (size_t i = 6; i < indices.size(); ++i)
        ASSERT_EQ(indices[i], 0xABAB) << i;

    // A record whose vertices lie outside its mesh writes zeros instead of reading past it.
    records[0].firstVertex = 2;
    output.vertexBytes = vertices.size();
    WriteCanvasGeometry(records, 1, output);
    EXPECT_EQ(vertices[12], 0);
}

TEST_F(CanvasGeometryTests, BuffersAreKeptWhileLargeAndUnsharedAndReplacedOtherwise)
{
    UI::Canvas* canvas = MakeCanvas("Canvas", OverlayMode);
    Material* material = MakeMaterial();
    MakeQuadElement("A", T(canvas), material, 0.0f);
    Frame();
    CanvasBatchGeometry* first = canvas->GetBatchData().buffers;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(canvas->GetBatchData().vertexBufferBytes, 4u * 24u);

    // Unchanged size: kept.
    canvas->SetDirtyFlags(kCanvasBatchesDirty);
    Frame();
    EXPECT_EQ(canvas->GetBatchData().buffers, first);

    // Gaining the tangent: 40 bytes per vertex more, too small, replaced.
    canvas->SetAdditionalShaderChannels(kCanvasChannelTangent);
    canvas->SetDirtyFlags(kCanvasBatchesDirty);
    Frame();
    CanvasBatchGeometry* second = canvas->GetBatchData().buffers;
    EXPECT_EQ(canvas->GetBatchData().vertexBufferBytes, 4u * 40u);
    EXPECT_EQ(canvas->GetBatchData().stride, 40u);

    // Dropping the tangent: the larger pair still fits and is kept.
    canvas->SetAdditionalShaderChannels(0);
    canvas->SetDirtyFlags(kCanvasBatchesDirty);
    Frame();
    EXPECT_EQ(canvas->GetBatchData().buffers, second);
    EXPECT_EQ(canvas->GetBatchData().vertexBufferBytes, 4u * 40u);

    // Held by someone else (a camera renderer of the last frame): replaced, not written.
    second->AddRef();
    const std::vector<uint8_t> before = Bytes(second->vertexBuffer);
    canvas->SetDirtyFlags(kCanvasBatchesDirty);
    Frame();
    EXPECT_NE(canvas->GetBatchData().buffers, second);
    EXPECT_EQ(Bytes(second->vertexBuffer), before);
    second->Release();
}

TEST_F(CanvasGeometryTests, ReferencesAreReleasedWhenTheDeviceMapsNothing)
{
    gfx.Get().SetFailStorage(true);
    UI::Canvas* canvas = MakeCanvas("Canvas", OverlayMode);
    UI::CanvasRenderer* renderer = MakeQuadElement("A", T(canvas), MakeMaterial(), 0.0f);
    SharedMeshData* meshData = renderer->GetMeshData();
    Frame();
    canvas->GetBatchData();
    const int32_t refsBefore = meshData->GetRefCount();
    canvas->SetDirtyFlags(kCanvasBatchesDirty);
    Frame();
    const CanvasBatchData& data = canvas->GetBatchData();
    EXPECT_EQ(data.batches.size(), 1u);
    EXPECT_EQ(meshData->GetRefCount(), refsBefore);
    gfx.Get().SetFailStorage(false);
}

TEST_F(CanvasGeometryTests, ACanvasOfNestedCanvasesOnlySchedulesNothing)
{
    UI::Canvas* root = MakeCanvas("Root", OverlayMode);
    UI::Canvas* nested = MakeCanvas("Nested", OverlayMode, T(root));
    MakeQuadElement("A", T(nested), MakeMaterial(), 0.0f);
    Frame();
    gfx.Get().ClearCalls();
    root->SetDirtyFlags(kCanvasBatchesDirty | kCanvasInstructionsDirty);
    nested->SetDirtyFlags(kCanvasBatchesDirty);
    root->UpdateBatches(false);
    const CanvasBatchData& data = root->GetBatchData();
    // No batches (the nested canvas is drawn directly), no buffers, no geometry job of its own.
    EXPECT_TRUE(data.batches.empty());
    EXPECT_EQ(data.buffers, nullptr);
    EXPECT_EQ(nested->GetBatchData().batches.size(), 1u);
    EXPECT_EQ(gfx.Get().CountCalls("ScheduleGeometryJobs"), 1u); // the nested canvas's
}
