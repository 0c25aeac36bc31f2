// Sliced and tiled sprite geometry: the section layout, the tile rules (continuous,
// adaptive), the fallback quad of sizes that need too many vertices, mirrored sizes, and a
// fill job that outlives the renderer's hold on the mesh.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/jobs/JobSystem.h"
#include "graphics/sprites/SlicedSpriteGeometry.h"
#include "graphics/sprites/SpriteTestSupport.h"

namespace
{
class SlicedSpriteGeometryTest : public SpriteFixture
{
protected:
    // Sliced geometry is filled by scheduled jobs, so the queue has to exist before a test
    // generates any.
    void SetUp() override
    {
        SpriteFixture::SetUp();
        CreateMainJobQueue("Sprite Test Jobs", "Worker Thread", 2);
    }
    void TearDown() override
    {
        // The reverse of SetUp: the job system goes first, before the base fixture takes down what
        // a job might still refer to.
        CleanupJobSystem();
        SpriteFixture::TearDown();
    }
    // A 100 × 100 pixel sprite at 100 pixels per unit (one unit square) over a whole 100 ×
    // 100 texture, so its corners have texture coordinates (0, 0) and (1, 1).
    Sprite* MakeSquare(const Vector4f& borderPixels, const Vector2f& pivot)
    {
        Sprite* sprite = MakeSprite(MakeTexture(100, 100), Rectf(0, 0, 100, 100), pivot);
        sprite->SetBorder(borderPixels);
        return sprite;
    }
};

// Two opposite corners describe a quad here because the geometry is axis-aligned; the other two
// corners are not compared.
struct Quad
{
    float x0, y0, x1, y1; // lower-left and upper-right corners
    float u0, v0, u1, v1;
};

// The quads the fill wrote (vertices m .. m + 3 as lower-left, lower-right, upper-right,
// upper-left), checking the index pattern of each.
std::vector<Quad> Quads(const SharedMeshData& mesh)
{
    const std::vector<Vector3f> p = Positions(mesh);
    const std::vector<Vector2f> t = UVs(mesh);
    const std::vector<uint16_t> indices = Indices(mesh);
    std::vector<Quad> out;
    for (size_t q = 0; q * 4 < p.size(); ++q)
    {
        const size_t m = q * 4;
        out.push_back(Quad{p[m].x, p[m].y, p[m + 2].x, p[m + 2].y, t[m].x, t[m].y, t[m + 2].x, t[m + 2].y});
        // For the second quad m is 4 and the six indices are 4, 6, 5, 4, 7, 6: two triangles that
        // share the diagonal from lower left to upper right and turn the same way. The fallback
        // quad has another pattern and is checked without this function.
        const std::vector<uint16_t> expected = {uint16_t(m), uint16_t(m + 2), uint16_t(m + 1), uint16_t(m), uint16_t(m + 3),
                                                uint16_t(m + 2)};
        EXPECT_EQ(std::vector<uint16_t>(indices.begin() + std::ptrdiff_t(q * 6), indices.begin() + std::ptrdiff_t(q * 6 + 6)),
                  expected);
    }
    return out;
}

// The field scheduled is the expected return value: true when the fill went to a job, false when a
// single quad was written at once. A non-null message marks the fallback case, for which quads is
// not looked at. The rect comes last and has a default, so most rows can leave it out.
struct SlicedCase
{
    const char* what;
    Vector4f border;
    Vector2f pivot;
    Vector2f size;
    int32_t drawMode;
    bool adaptive;
    float threshold;
    bool scheduled;
    std::vector<Quad> quads;
    const char* message;
    // The sprite's pixels in its 100 × 100 texture.
    Rectf rect = Rectf(0, 0, 100, 100);
};
} // namespace

TEST_F(SlicedSpriteGeometryTest, LayoutsAndTiles)
{
    // The tile width for 2.2 units split in three. Adaptive tiling compares the fraction 0.2 with
    // the threshold: above 0.1 it adds a tile, giving three of about 0.733; below 0.5 it does not,
    // giving two of 1.1.
    const float third = 2.2f / 3.0f;
    // The oversized case needs 200 * 200 tiles, hence 160000 vertices and 240000 indices, more
    // than 16-bit indices can address. In the last case the sprite starts at pixel (25, 50) of the
    // texture, so its 10 pixel border covers u from 0.25 to 0.35.
    const SlicedCase cases[] = {
        {"zero borders: one centre quad with the whole texture", {0, 0, 0, 0}, {0.5f, 0.5f}, {2, 3}, kSpriteDrawModeSliced, false,
         0, true, {{-1, -1.5f, 1, 1.5f, 0, 0, 1, 1}}, nullptr},
        {"a size below the borders shrinks them and drops the centre column", {40, 0, 40, 0}, {0, 0}, {0.4f, 1},
         kSpriteDrawModeSliced, false, 0, true, {{0, 0, 0.2f, 1, 0, 0, 0.4f, 1}, {0.2f, 0, 0.4f, 1, 0.6f, 0, 1, 1}}, nullptr},
        {"borders wider than the sprite leave a gap between the border columns", {60, 0, 60, 0}, {0, 0}, {3, 1},
         kSpriteDrawModeSliced, false, 0, true, {{0, 0, 0.6f, 1, 0, 0, 0.6f, 1}, {2.4f, 0, 3, 1, 0.4f, 0, 1, 1}}, nullptr},
        {"continuous tiling of 2.5 tiles cuts the last one in half", {0, 0, 0, 0}, {0, 0}, {2.5f, 1}, kSpriteDrawModeTiled, false,
         0.5f, true, {{0, 0, 1, 1, 0, 0, 1, 1}, {1, 0, 2, 1, 0, 0, 1, 1}, {2, 0, 2.5f, 1, 0, 0, 0.5f, 1}}, nullptr},
        {"adaptive 2.2 wide at threshold 0.5: two tiles of 1.1", {0, 0, 0, 0}, {0, 0}, {2.2f, 1}, kSpriteDrawModeTiled, true, 0.5f,
         true, {{0, 0, 1.1f, 1, 0, 0, 1, 1}, {1.1f, 0, 2.2f, 1, 0, 0, 1, 1}}, nullptr},
        {"adaptive 2.2 wide at threshold 0.1: three tiles", {0, 0, 0, 0}, {0, 0}, {2.2f, 1}, kSpriteDrawModeTiled, true, 0.1f, true,
         {{0, 0, third, 1, 0, 0, 1, 1}, {third, 0, 2 * third, 1, 0, 0, 1, 1}, {2 * third, 0, 2.2f, 1, 0, 0, 1, 1}}, nullptr},
        {"adaptive with r below 1: one tile stretched over the section", {0, 0, 0, 0}, {0, 0}, {0.5f, 1}, kSpriteDrawModeTiled, true,
         0.5f, true, {{0, 0, 0.5f, 1, 0, 0, 1, 1}}, nullptr},
        {"too many vertices: the error and one quad over the draw rectangle", {0, 0, 0, 0}, {0.5f, 0.5f}, {200, 200},
         kSpriteDrawModeTiled, false, 0.5f, false, {},
         "Cannot generate 9 slice most likely because the size is too big. Requires 160000 vertices and 240000 indices"},
        {"a negative width mirrors the rectangle about the pivot, not the texture", {0, 0, 0, 0}, {0, 0}, {-2, 1},
         kSpriteDrawModeSliced, false, 0, true, {{-2, 0, 0, 1, 0, 0, 1, 1}}, nullptr},
        {"a sprite in part of its texture maps its sections into that part", {10, 0, 0, 0}, {0, 0}, {1, 0.5f},
         kSpriteDrawModeSliced, false, 0, true, {{0, 0, 0.1f, 0.5f, 0.25f, 0.5f, 0.35f, 1}, {0.1f, 0, 1, 0.5f, 0.35f, 0.5f, 0.75f, 1}},
         nullptr, Rectf(25, 50, 50, 50)},
    };
    for (const SlicedCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        Sprite* sprite = MakeSprite(MakeTexture(100, 100), c.rect, c.pivot);
        sprite->SetBorder(c.border);
        SpriteRenderData renderData;
        SharedMeshData* mesh = renderData.AcquireUniqueData();
        JobWaitHandle fence;
        // Starts before the generation, since the error for too many vertices is logged during
        // that call.
        LogCapture log;
        EXPECT_EQ(GenerateSlicedSpriteGeometry(fence, mesh, c.size, c.drawMode, c.adaptive, *sprite, c.threshold), c.scheduled);
        // The mesh may be read only after this wait, because a worker may still be writing to it.
        WaitForJobCompletion(fence);
        const SharedMeshData& result = *renderData.GetSharedMeshData();
        EXPECT_EQ(result.GetRefCount(), 1) << "the job gave its reference back";
        ASSERT_EQ(result.m_SubMeshes.size(), 1u);
        // The index buffer is counted in bytes, two for each index.
        EXPECT_EQ(result.m_SubMeshes[0].indexCount, result.m_IndexBuffer.size() / 2);
        EXPECT_EQ(result.m_SubMeshes[0].vertexCount, result.GetVertexData().GetVertexCount());
        if (c.message != nullptr)
        {
            EXPECT_TRUE(log.Contains(c.message)) << log.Text();
            // The fallback runs lower left, upper left, upper right, lower right, unlike the quads
            // of the fill: vertex 0 is at (-100, -100), vertex 2 at (100, 100), and vertex 1 has v
            // = 1. Size 200 with a centred pivot gives the 100 on either side.
            EXPECT_EQ(Indices(result), (std::vector<uint16_t>{0, 1, 3, 1, 2, 3}));
            const std::vector<Vector3f> p = Positions(result);
            ASSERT_EQ(p.size(), 4u);
            EXPECT_FLOAT_EQ(p[0].x, -100);
            EXPECT_FLOAT_EQ(p[0].y, -100);
            EXPECT_FLOAT_EQ(p[2].x, 100);
            EXPECT_FLOAT_EQ(p[2].y, 100);
            EXPECT_FLOAT_EQ(UVs(result)[1].y, 1);
            continue;
        }
        EXPECT_TRUE(log.Lines().empty()) << log.Text();
        const std::vector<Quad> quads = Quads(result);
        // Stops the test on a different count, as the loop below uses one index for both lists.
        ASSERT_EQ(quads.size(), c.quads.size());
        for (size_t i = 0; i < quads.size(); ++i)
        {
            SCOPED_TRACE(i);
            const float got[8] = {quads[i].x0, quads[i].y0, quads[i].x1, quads[i].y1,
                                  quads[i].u0, quads[i].v0, quads[i].u1, quads[i].v1};
            const float want[8] = {c.quads[i].x0, c.quads[i].y0, c.quads[i].x1, c.quads[i].y1,
                                   c.quads[i].u0, c.quads[i].v0, c.quads[i].u1, c.quads[i].v1};
            for (int k = 0; k < 8; ++k)
                EXPECT_NEAR(got[k], want[k], 1e-5f) << "value " << k;
        }
    }
}

TEST_F(SlicedSpriteGeometryTest, SectionsAndCountsOfANineSliceGrid)
{
    SliceSection sections[9];
    int32_t count = 0;
    ComputeSliceSections(Vector4f(0.1f, 0.2f, 0.3f, 0.4f), Vector2f(1, 1), Vector2f(0, 0), Vector2f(2, 3), sections, count);
    ASSERT_EQ(count, 9);
    for (int32_t i = 0; i < 9; ++i)
        EXPECT_EQ(sections[i].index, i);
    // The border order is left, bottom, right, top. The centre's source is 1 - 0.1 - 0.3 = 0.6
    // wide and 1 - 0.2 - 0.4 = 0.4 high. Borders keep their size in the 2 x 3 destination, so its
    // centre is 2 - 0.4 = 1.6 wide and the top row starts at 3 - 0.4 = 2.6.
    EXPECT_NEAR(sections[4].sourcePosition.x, 0.1f, 1e-6f);
    EXPECT_NEAR(sections[4].sourceSize.y, 0.4f, 1e-6f);
    EXPECT_NEAR(sections[4].destinationSize.x, 1.6f, 1e-6f);
    EXPECT_NEAR(sections[8].destinationPosition.y, 2.6f, 1e-6f);
    uint64_t indices = 0, vertices = 0;
    CountSlicedGeometry(0, kSpriteDrawModeSliced, false, sections, count, indices, vertices);
    // Sliced mode makes one quad for each section: 9 * 4 vertices and 9 * 6 indices.
    EXPECT_EQ(vertices, 36u);
    EXPECT_EQ(indices, 54u);
    // Tiled: the centre 1.6 / 0.6 and 2.4 / 0.4 → 3 × 6 tiles, edges 3 and 6, corners 1.
    CountSlicedGeometry(0.5f, kSpriteDrawModeTiled, false, sections, count, indices, vertices);
    // Partly filled tiles count in full, so 1.6 / 0.6 gives 3. Four corners, two edges of 3, two
    // edges of 6 and 18 centre tiles make 40 quads, or 160 vertices.
    EXPECT_EQ(vertices, 4u * (4 + 3 * 2 + 6 * 2 + 18));
    // A width of zero is enough to drop all sections, even with a height of 2.
    ComputeSliceSections(Vector4f(0, 0, 0, 0), Vector2f(1, 1), Vector2f(0, 0), Vector2f(0, 2), sections, count);
    EXPECT_EQ(count, 0) << "a zero size has no section";
}

TEST_F(SlicedSpriteGeometryTest, AFillThatOutlivesTheRenderersHoldFreesTheMesh)
{
    Sprite* sprite = MakeSquare(Vector4f(10, 10, 10, 10), Vector2f(0.5f, 0.5f));
    // Whether the job or the delete comes first varies from run to run, so the race is repeated.
    // The 50 x 40 size makes thousands of tiles, which keeps the job busy for longer while still
    // fitting 16-bit indices.
    for (int round = 0; round < 20; ++round)
    {
        SpriteRenderData* renderData = new SpriteRenderData();
        SharedMeshData* mesh = renderData->AcquireUniqueData();
        JobWaitHandle fence;
        EXPECT_TRUE(GenerateSlicedSpriteGeometry(fence, mesh, Vector2f(50, 40), kSpriteDrawModeTiled, false, *sprite, 0.5f));
        // The renderer goes away while the job may still run; the job drops the last
        // reference (checked by the address sanitizer's leak check).
        delete renderData;
        WaitForJobCompletion(fence);
    }
}

TEST_F(SlicedSpriteGeometryTest, AZeroSizeGivesTheQuietQuadAndAShortMeshStopsTheFill)
{
    // No section at all: the single quad, written at once, without a message.
    Sprite* sprite = MakeSquare(Vector4f(0, 0, 0, 0), Vector2f(0.5f, 0.5f));
    SpriteRenderData renderData;
    JobWaitHandle fence;
    LogCapture log;
    // False means that no job was scheduled. The quad is the same fallback as for an oversized
    // sprite, but here it is an ordinary result and nothing is logged.
    EXPECT_FALSE(GenerateSlicedSpriteGeometry(fence, renderData.AcquireUniqueData(), Vector2f(0, 0), kSpriteDrawModeSliced,
                                              false, *sprite, 0));
    WaitForJobCompletion(fence);
    EXPECT_TRUE(log.Lines().empty()) << log.Text();
    EXPECT_EQ(Indices(*renderData.GetSharedMeshData()), (std::vector<uint16_t>{0, 1, 3, 1, 2, 3}));
    EXPECT_EQ(renderData.GetSharedMeshData()->GetRefCount(), 1);

    // A mesh sized for one quad while the record holds two: the first is written, then the
    // fill stops with the shortfall.
    SpriteRenderData shortData;
    SharedMeshData* mesh = shortData.AcquireUniqueData();
    SharedMeshData::ResizeVertices(*mesh, 4);
    mesh->m_IndexFormat = SharedMeshData::kIndexFormat16;
    SharedMeshData::ResizeIndices(*mesh, 6);
    // The record is built by hand, because GenerateSlicedSpriteGeometry would size the mesh to
    // match its sections. The braces zero the fields that are not set below.
    SlicedGeometryJobData job{};
    job.uvRect[2] = job.uvRect[3] = 1;
    job.rectSize = Vector2f(1, 1);
    job.target = mesh;
    job.drawMode = kSpriteDrawModeSliced;
    job.sectionCount = 2;
    for (int32_t i = 0; i < 2; ++i)
    {
        job.sections[i].index = 3 + i;
        // Source and destination are equal, so positions and texture coordinates match: the first
        // section covers 0 to 0.5, the second 0.5 to 1.
        job.sections[i].sourcePosition = job.sections[i].destinationPosition = Vector2f(0.5f * float(i), 0);
        job.sections[i].sourceSize = job.sections[i].destinationSize = Vector2f(0.5f, 1);
    }
    // Runs on the calling thread, so the result can be read at once without a fence.
    FillSlicedGeometry(job);
    EXPECT_EQ(log.Count("Only allocated 4,6 but needs 8, 12 for Sprite tiling generation"), 1u) << log.Text();
    const std::vector<Quad> quads = Quads(*mesh);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_FLOAT_EQ(quads[0].x1, 0.5f);
    EXPECT_FLOAT_EQ(quads[0].u1, 0.5f);
    mesh->Release();
}
