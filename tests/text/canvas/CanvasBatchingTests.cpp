// Depth sort and batch building: shared and separate depths, sequential runs, sub-batch
// limits, the sub-batch property sheets, draw colours, and inputs that must still finish.
#include "text/canvas/CanvasTestSupport.h"

#include <cmath>
#include <limits>

#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"

using namespace UI;

namespace
{
class CanvasBatchingTests : public CanvasFixture
{
protected:
    // The rect holds minimum x, minimum y, maximum x and maximum y, and the box repeats it at z 0.
    // Vertices are counted as quads of four with six indices each, so 10000 vertices give 15000
    // indices.
    static CanvasSortRecord Record(int32_t material, int32_t texture, Vector4f rect, bool flat = true, uint32_t vertices = 4)
    {
        CanvasSortRecord r;
        r.materialID = material;
        r.textureID = texture;
        r.rect = rect;
        r.box = MinMaxAABB(Vector3f(rect.x, rect.y, 0.0f), Vector3f(rect.z, rect.w, 0.0f));
        r.flat = flat;
        r.drawable = true;
        r.subMesh.vertexCount = vertices;
        r.subMesh.indexCount = vertices / 4 * 6;
        return r;
    }
    // Returns the depths by input position, while the records themselves are left in sorted order.
    // Callers use one or the other.
    static std::vector<int32_t> Depths(std::vector<CanvasSortRecord>& records, int32_t bucket = 50)
    {
        // The keys name their record by this index, so it must be set before the depths are
        // assigned.
        for (size_t i = 0; i < records.size(); ++i)
            records[i].recordIndex = int32_t(i);
        std::vector<CanvasSortKey> keys;
        AssignBatchDepths(records, bucket, keys);
        std::vector<int32_t> byRecord(records.size());
        for (const CanvasSortKey& key : keys)
            byRecord[size_t(key.recordIndex)] = key.depth;
        return byRecord;
    }
    // A missing property gives a vector of -7s, which no test here expects, so the comparison
    // fails instead of reading at a negative index.
    static Vector4f SheetVector(const ShaderPropertySheet& sheet, const char* name)
    {
        const int32_t index = sheet.FindProperty(GetPropertyID(name), kShaderPropVector);
        return index >= 0 ? sheet.GetVector(index) : Vector4f(-7, -7, -7, -7);
    }
};
const Vector4f kLeft(0, 0, 100, 100);
const Vector4f kRight(200, 0, 300, 100);
// Covers the corner of kLeft from 50 to 100 on both axes and ends at x 150, short of kRight at
// 200.
const Vector4f kOverLeft(50, 50, 150, 150);
} // namespace

TEST_F(CanvasBatchingTests, DepthsAsOneTable)
{
    struct Case
    {
        const char* what;
        std::vector<CanvasSortRecord> records;
        std::vector<int32_t> depths;
    };
    // In the out-of-plane row the last record equals the first, yet gets depth 3 and not 0: the
    // two non-flat records between them took 1 and 2, and a later record cannot share a depth from
    // before them.
    std::vector<Case> cases = {
        {"apart, different textures: one depth", {Record(1, 10, kLeft), Record(1, 20, kRight)}, {0, 0}},
        {"over a record of another material: its depth + 1", {Record(2, 10, kLeft), Record(1, 10, kOverLeft)}, {0, 1}},
        {"over a compatible record: the same depth", {Record(1, 10, kLeft), Record(1, 10, kOverLeft)}, {0, 0}},
        {"over a record of another texture", {Record(1, 10, kLeft), Record(1, 11, kOverLeft)}, {0, 1}},
        {"touching edges do not overlap", {Record(2, 10, kLeft), Record(1, 10, Vector4f(100, 0, 200, 100))}, {0, 0}},
        {"out of the plane: a depth of its own, nothing after shares with before",
         {Record(1, 10, kLeft), Record(1, 10, kRight, false), Record(1, 10, kRight, false), Record(1, 10, kLeft)},
         {0, 1, 2, 3}},
        {"zero-area record occupies no cell", {Record(1, 10, Vector4f(50, 50, 50, 50)), Record(2, 10, kLeft)}, {0, 0}},
    };
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Depths(c.records), c.depths);
    }
}

TEST_F(CanvasBatchingTests, SortPutsEqualDepthsTogetherByMaterialAndTexture)
{
    // The three lie apart and so share depth 0, and the input is the exact reverse of the wanted
    // order: material 1 with texture 10, material 1 with texture 20, then material 2.
    std::vector<CanvasSortRecord> records = {Record(2, 30, kLeft), Record(1, 20, kRight), Record(1, 10, Vector4f(400, 0, 500, 100))};
    // The returned depths are not needed; the call is made because it sorts the records.
    Depths(records);
    EXPECT_EQ(records[0].textureID, 10);
    EXPECT_EQ(records[1].textureID, 20);
    EXPECT_EQ(records[2].materialID, 2);
}

// Equal depths sort by signed material, then unsigned texture, then record order.
TEST_F(CanvasBatchingTests, SortKeysCompareMaterialsSignedAndTexturesUnsigned)
{
    std::vector<CanvasSortRecord> records = {Record(1, 5, kLeft), Record(-1, 5, kRight), Record(1, -5, Vector4f(400, 0, 500, 100)),
                                             Record(1, 5, Vector4f(600, 0, 700, 100))};
    // Stores the original position in a field that travels with the record when it is moved.
    for (size_t i = 0; i < records.size(); ++i)
        records[i].contextInstanceID = int32_t(i);
    Depths(records);
    std::vector<int32_t> order;
    for (const CanvasSortRecord& r : records)
        order.push_back(r.contextInstanceID);
    // Record 1 leads because material -1 is below 1. Records 0 and 3 tie on material and texture
    // and keep their order. Record 2 comes last because texture -5, read as unsigned, is
    // 4294967291.
    EXPECT_EQ(order, (std::vector<int32_t>{1, 0, 3, 2}));
}

// What the depths treat as one draw call: the later record must lie in the plane and match
// material, texture, alpha-8 and clipping; the alpha texture does not count.
TEST_F(CanvasBatchingTests, CanBatchTogetherAsOneTable)
{
    struct Case
    {
        const char* what;
        std::function<void(CanvasSortRecord&)> change;
        bool together;
    };
    // The two clip rows stand on either side of the tolerance: x moves by 5e-7, which still
    // matches, and the width by 1e-3, which does not.
    const Case cases[] = {
        {"same", [](CanvasSortRecord&) {}, true},
        {"other alpha texture", [](CanvasSortRecord& r) { r.alphaTextureID = 99; }, true},
        {"out of the plane", [](CanvasSortRecord& r) { r.flat = false; }, false},
        {"placeholder", [](CanvasSortRecord& r) { r.nestedCanvas = true; }, false},
        {"other material", [](CanvasSortRecord& r) { r.materialID = 2; }, false},
        {"other texture", [](CanvasSortRecord& r) { r.textureID = 11; }, false},
        {"alpha-8", [](CanvasSortRecord& r) { r.alpha8 = true; }, false},
        {"clipping only here", [](CanvasSortRecord& r) { r.clipEnabled = false; }, false},
        {"clip within 1e-6", [](CanvasSortRecord& r) { r.clipRect.x += 5e-7f; }, true},
        {"clip beyond 1e-6", [](CanvasSortRecord& r) { r.clipRect.width += 1e-3f; }, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CanvasSortRecord a = Record(1, 10, kLeft);
        a.clipEnabled = true;
        a.clipRect = Rectf(0.0f, 0.0f, 0.5f, 0.5f);
        // Starts as a full copy, so the row's change is the only difference between the two
        // records.
        CanvasSortRecord b = a;
        c.change(b);
        EXPECT_EQ(CanBatchTogether(a, b), c.together);
    }
}

TEST_F(CanvasBatchingTests, SubBatchesStopAt65535Vertices)
{
    std::vector<CanvasSortRecord> records;
    // Seven records of one material, set apart from each other. Six make 60000 vertices; the
    // seventh would bring the sub-batch to 70000, past 65535, so it opens a second one inside the
    // same batch.
    for (int i = 0; i < 7; ++i)
        records.push_back(Record(1, 10, Vector4f(float(i) * 200, 0, float(i) * 200 + 100, 100), true, 10000));
    CanvasBatchData data;
    std::vector<CanvasDrawRecord> draws;
    BuildBatches(records, 1.0f, false, data, draws);
    ASSERT_EQ(data.batches.size(), 1u);
    ASSERT_EQ(data.subBatchCount, 2);
    EXPECT_EQ(data.subBatchPool[0].range.vertexCount, 60000);
    EXPECT_EQ(data.subBatchPool[1].range.vertexCount, 10000);
    EXPECT_EQ(data.subBatchPool[1].range.firstVertex, 60000);
    // An offset in bytes: 60000 vertices are 15000 quads, so 90000 indices of two bytes each,
    // which is 180000.
    EXPECT_EQ(data.subBatchPool[1].range.firstIndexByte, 60000 / 4 * 6 * 2);
    EXPECT_EQ(draws[6].subBatchFirstVertex, 60000);

    // A single record too large for any sub-batch is not drawn, with one warning; the
    // builder goes on.
    LogCapture log;
    records.insert(records.begin() + 1, Record(1, 10, kRight, true, 70000));
    // Built twice to show that a rebuild does not repeat the warning.
    for (int run = 0; run < 2; ++run)
        BuildBatches(records, 1.0f, false, data, draws);
    EXPECT_EQ(draws[1].valid, 0);
    // This is the total of the seven records of 10000 vertices that are drawn, not the 70000 of
    // the one left out.
    EXPECT_EQ(data.vertexCount, 70000);
    EXPECT_EQ(log.Lines().size(), 1u) << log.Text();
}

TEST_F(CanvasBatchingTests, SubBatchSheetsCarryTheTexturesAndClipping)
{
    // The first two records differ only in place and alpha texture and share a sub-batch; the
    // third, with alpha-8 and clipping, needs its own.
    std::vector<CanvasSortRecord> records = {Record(1, 10, kLeft), Record(1, 10, kRight), Record(1, 10, kLeft)};
    records[0].alphaTextureID = 77;
    records[1].alphaTextureID = 88; // the alpha texture is not compared
    records[2].alpha8 = true;
    records[2].clipEnabled = true;
    records[2].clipRect = Rectf(1, 2, 30, 40);
    CanvasBatchData data;
    std::vector<CanvasDrawRecord> draws;
    BuildBatches(records, 1.0f, false, data, draws);
    ASSERT_EQ(data.subBatchCount, 2);
    const ShaderPropertySheet& first = *data.subBatchPool[0].sheet;
    const ShaderPropertySheet& second = *data.subBatchPool[1].sheet;
    EXPECT_EQ(data.subBatchPool[0].range.vertexCount, 8);
    const float inf = std::numeric_limits<float>::infinity();
    const Vector4f open = SheetVector(first, "_ClipRect");
    // Without clipping the rectangle is open to infinity on all four sides, and _UseClipRect is 0.
    EXPECT_TRUE(open.x == -inf && open.y == -inf && open.z == inf && open.w == inf);
    EXPECT_EQ(SheetVector(first, "_TextureSampleAdd"), Vector4f(0, 0, 0, 0));
    EXPECT_EQ(first.GetFloat(first.FindProperty(GetPropertyID("_UseClipRect"), kShaderPropFloat)), 0.0f);
    // The shared sheet takes the alpha texture of its first record, 77; the 88 of the second is
    // not used.
    EXPECT_EQ(first.FindTextureSlot(GetPropertyID("_AlphaTex"))->textureID, 77);
    EXPECT_EQ(first.FindTextureSlot(GetPropertyID("_MainTex"))->textureID, 10);
    EXPECT_EQ(SheetVector(second, "_TextureSampleAdd"), Vector4f(1, 1, 1, 0));
    // The record gives position and size, the sheet minimum and maximum: 1 + 30 = 31 and 2 + 40 =
    // 42.
    EXPECT_EQ(SheetVector(second, "_ClipRect"), Vector4f(1, 2, 31, 42));
    EXPECT_EQ(second.GetFloat(second.FindProperty(GetPropertyID("_UseClipRect"), kShaderPropFloat)), 1.0f);

    // A rebuild reuses the pooled sheets; one still held elsewhere is replaced.
    ShaderPropertySheet* held = data.subBatchPool[0].sheet;
    // This extra reference plays the part of another user of the sheet. It also keeps the old
    // sheet alive, so a new one cannot turn up at the same address and the pointer comparison
    // below is a true test.
    held->AddRef();
    ShaderPropertySheet* kept = data.subBatchPool[1].sheet;
    BuildBatches(records, 1.0f, false, data, draws);
    EXPECT_NE(data.subBatchPool[0].sheet, held);
    EXPECT_EQ(data.subBatchPool[1].sheet, kept);
    // Gives back the reference taken above.
    held->Release();
}

TEST_F(CanvasBatchingTests, PlaceholdersAndMaterialsMakeTheirOwnBatches)
{
    // The second and fourth records have the same material and texture but stay apart, because the
    // placeholder between them is a batch of its own. That makes four batches, not three.
    std::vector<CanvasSortRecord> records = {Record(1, 10, kLeft), Record(2, 10, kRight), CanvasSortRecord(), Record(2, 10, kLeft)};
    records[2].nestedCanvas = true;
    records[2].drawable = true;
    CanvasBatchData data;
    std::vector<CanvasDrawRecord> draws;
    BuildBatches(records, 1.0f, false, data, draws);
    ASSERT_EQ(data.batches.size(), 4u);
    EXPECT_EQ(data.batches[2].nestedCanvas, 1);
    EXPECT_EQ(draws[2].valid, 0);
    EXPECT_EQ(data.batches[1].materialID, 2);
}

TEST_F(CanvasBatchingTests, DrawColourInLinearSpace)
{
    struct Case
    {
        float in;
        float out;
    };
    // The inputs cover the parts of the curve: 0.04045 is the top of the straight piece, 0.5 gives
    // about 0.214 on the power piece, 1 stays 1, and values above 1 use a plain power of 2.2, so 2
    // gives about 4.59.
    for (const Case& c : {Case{0.04045f, 0.04045f / 12.92f}, Case{0.5f, std::pow(0.555f / 1.055f, 2.4f)}, Case{1.0f, 1.0f},
                          Case{2.0f, std::pow(2.0f, 2.2f)}})
        EXPECT_FLOAT_EQ(CanvasGammaToLinear(c.in), c.out) << c.in;
    const ColorRGBAf linear = ComputeCanvasDrawColor(ColorRGBAf(0.5f, 0.04045f, 1.0f, 0.8f), 0.5f, 0.6f, true);
    EXPECT_FLOAT_EQ(linear.r, std::pow(0.555f / 1.055f, 2.4f));
    // Alpha stays out of the curve. The factor 0.6 is 153 steps of 255, and times 0.8 and 0.5 it
    // gives 0.24.
    EXPECT_FLOAT_EQ(linear.a, (153.0f / 255.0f) * 0.8f * 0.5f);
    const ColorRGBAf gamma = ComputeCanvasDrawColor(ColorRGBAf(0.5f, 0.25f, 1.0f, 1.0f), 1.0f, 1.0f, false);
    // With the linear flag off the colour passes through unchanged, so exact equality is expected.
    EXPECT_EQ(gamma.r, 0.5f);
    EXPECT_EQ(gamma.a, 1.0f);
}

TEST_F(CanvasBatchingTests, FourSubmeshesWithFourMaterialsMakeFourRecords)
{
    CanvasRenderInstruction instruction;
    instruction.drawCount = 4;
    SharedMeshData* data = SharedMeshData::Create(kMemTest);
    instruction.meshData.Adopt(data);
    for (int k = 0; k < 4; ++k)
    {
        instruction.materialIDs[k] = MakeMaterial()->GetInstanceID();
        instruction.subMeshes[k].vertexCount = 4;
        instruction.subMeshes[k].indexCount = 6;
    }
    instruction.localBounds = MinMaxAABB(Vector3f(0, 0, 0), Vector3f(10, 10, 0));
    // The canvas bounds are derived from localBounds and must be refreshed after each change to
    // it, as the zero-area rows below also do.
    UpdateInstructionCanvasBounds(instruction);
    std::vector<CanvasSortRecord> records;
    // Each submesh becomes a record of its own, carrying the material at the same index.
    PrepareSortRecords({instruction}, 1, true, records);
    ASSERT_EQ(records.size(), 4u);
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_TRUE(records[size_t(k)].drawable);
        EXPECT_EQ(records[size_t(k)].materialID, instruction.materialIDs[k]);
    }

    // Not drawable: culled, no material, zero alpha, empty rectangle in screen space only.
    // The preparation keeps only the records that can be drawn, packed and indexed in order.
    struct Case
    {
        const char* what;
        std::function<void(CanvasRenderInstruction&)> change;
        bool screenSpace;
        // Speaks of submesh 0 only, the one handed to PrepareSortRecord.
        bool drawable;
        // How many of the changed instruction's four submeshes survive: 3 when only the first is
        // spoilt, 0 when the whole instruction drops out.
        size_t packed;
    };
    const Case cases[] = {
        {"culled", [](CanvasRenderInstruction& i) { i.cull = true; }, true, false, 0},
        {"material not loaded",
         [](CanvasRenderInstruction& i) {
             i.materialIDs[0] = 987654;
             // Run after the ID is changed, so that the instruction's record of which materials
             // are loaded matches the new ID.
             MarkLiveMaterials(i);
         },
         true, false, 3},
        {"group alpha 0", [](CanvasRenderInstruction& i) { i.groupAlpha = 0.0f; }, true, false, 0},
        {"zero area in screen space",
         [](CanvasRenderInstruction& i) {
             i.localBounds = MinMaxAABB(Vector3f(5, 5, 0), Vector3f(5, 5, 0));
             UpdateInstructionCanvasBounds(i);
         },
         true, false, 0},
        {"zero area in world space is drawn",
         [](CanvasRenderInstruction& i) {
             i.localBounds = MinMaxAABB(Vector3f(5, 5, 0), Vector3f(5, 5, 0));
             UpdateInstructionCanvasBounds(i);
         },
         false, true, 4},
        {"no submesh drawn", [](CanvasRenderInstruction& i) { i.drawCount = 0; }, true, false, 0},
        {"colour alpha 0", [](CanvasRenderInstruction& i) { i.color.a = 0.0f; }, true, false, 0},
        {"no mesh data", [](CanvasRenderInstruction& i) { i.meshData.Reset(nullptr); }, true, false, 0},
        {"submesh without vertices", [](CanvasRenderInstruction& i) { i.subMeshes[0].vertexCount = 0; }, true, false, 3},
        {"submesh without indices", [](CanvasRenderInstruction& i) { i.subMeshes[0].indexCount = 0; }, true, false, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each row edits a copy, so the next one starts again from the drawable instruction.
        CanvasRenderInstruction changed = instruction;
        c.change(changed);
        CanvasSortRecord record;
        PrepareSortRecord(changed, 0, c.screenSpace, record);
        EXPECT_EQ(record.drawable, c.drawable);
        std::vector<CanvasSortRecord> packed;
        // The changed instruction sits between two untouched ones, so dropped records would leave
        // a gap in the middle. With 3 survivors there are 4 + 3 + 4 = 11 records, indexed 0 to 10.
        PrepareSortRecords({instruction, changed, instruction}, 3, c.screenSpace, packed);
        ASSERT_EQ(packed.size(), 8u + c.packed);
        for (size_t n = 0; n < packed.size(); ++n)
        {
            EXPECT_TRUE(packed[n].drawable);
            EXPECT_EQ(packed[n].recordIndex, int32_t(n));
        }
    }
}

TEST_F(CanvasBatchingTests, BucketSizeGuardsAndNonFiniteRectanglesFinish)
{
    // Zero gives the default of 0.1, while a tiny positive size and a NaN are both raised to the
    // minimum.
    EXPECT_EQ(SanitizeNormalizedBucketSize(0.0f), 0.1f);
    EXPECT_EQ(SanitizeNormalizedBucketSize(1e-7f), kMinNormalizedBucketSize);
    EXPECT_EQ(SanitizeNormalizedBucketSize(std::numeric_limits<float>::quiet_NaN()), kMinNormalizedBucketSize);
    // The tiny size is held at 256 cells across the extent: 2560 / 256 = 10.
    EXPECT_EQ(ScaledBucketSize(2560.0f, 1e-7f), 10);
    // The expected value is the largest float below 2^31, so even an infinite extent converts to a
    // 32-bit integer without overflowing.
    EXPECT_EQ(ScaledBucketSize(std::numeric_limits<float>::infinity(), 0.5f), 2147483520);
    // One pixel times 0.1 would truncate to 0; the result is held at 1, so a bucket always has
    // some width.
    EXPECT_EQ(PixelBucketSize(1.0f, 0.1f), 1);

    // A full-canvas background with a tiny bucket size spans at most 256 cells per axis.
    std::vector<CanvasSortRecord> records = {Record(1, 10, Vector4f(0, 0, 1e6f, 1e6f)), Record(2, 10, Vector4f(10, 10, 20, 20))};
    const int32_t bucket = ComputeBucketSize(records, 1e-7f, 1);
    // 1e6 / 256 is 3906.25, truncated to 3906.
    EXPECT_EQ(bucket, int32_t(1e6f / 256.0f));
    EXPECT_EQ(Depths(records, bucket), (std::vector<int32_t>{0, 1}));

    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<CanvasSortRecord> bad = {Record(1, 10, Vector4f(nan, 0, 10, 10)), Record(2, 10, kLeft),
                                         Record(1, 10, Vector4f(-1e30f, -1e30f, 1e30f, 1e30f))};
    // The NaN rectangle gets depth 0 and does not push kLeft up, although their materials differ.
    // The huge one covers kLeft and goes to 1; with a bucket of 1 it would span about 2e30 cells
    // per axis, so the walk over cells has to be bounded for this to finish.
    EXPECT_EQ(Depths(bad, 1), (std::vector<int32_t>{0, 0, 1}));
}

TEST_F(CanvasBatchingTests, CanvasBatchesThroughTheFrame)
{
    Canvas* canvas = MakeCanvas("Canvas", OverlayMode);
    Material* a = MakeMaterial();
    Material* b = MakeMaterial();
    MakeImage("One", T(canvas), a, nullptr, Rectf(0, 0, 100, 100));
    // Position and size, so this image covers 50 to 150 and overlaps One, which ends at 100.
    MakeImage("Two", T(canvas), b, nullptr, Rectf(50, 50, 100, 100));
    MakeImage("Three", T(canvas), a, nullptr, Rectf(300, 300, 100, 100));
    // An element that draws nothing makes no batch of its own.
    MakeImage("Hidden", T(canvas), MakeMaterial(), nullptr, Rectf(600, 0, 50, 50))->SetCull(true);
    // The canvas's batch data is read only after a frame has run with all four images in place.
    Frame();
    const CanvasBatchData& data = canvas->GetBatchData();
    // One (a, depth 0) and Three (a, depth 0) batch together; Two (b) lies over One.
    ASSERT_EQ(data.batches.size(), 2u);
    EXPECT_EQ(data.batches[0].materialID, a->GetInstanceID());
    // Two images of four vertices each.
    EXPECT_EQ(data.subBatchPool[0].range.vertexCount, 8);
    EXPECT_EQ(data.batches[1].materialID, b->GetInstanceID());
    EXPECT_EQ(data.bounds.min.x, 0.0f);
    // Three starts at 300 and is 100 wide. The culled image reaches to 650 but does not widen the
    // bounds.
    EXPECT_EQ(data.bounds.max.x, 400.0f);
    EXPECT_EQ(canvas->GetCanvasBounds().max.y, 400.0f);
}
