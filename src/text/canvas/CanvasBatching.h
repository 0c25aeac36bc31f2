#pragma once
// Depth sort and batch building of a canvas: every drawn submesh of the instruction list
// becomes a sort record; records that overlap nothing they cannot batch with share a depth
// (a uniform grid of buckets keeps the overlap tests local); the records sorted by depth,
// material and texture are cut into batches (one material each) and sub-batches (one draw
// call each, at most 65535 vertices, each with its own property sheet).
#include <cstdint>
#include <vector>

#include "core/jobs/JobQueue.h"
#include "core/math/Color.h"
#include "core/math/MinMaxAABB.h"
#include "text/canvas/CanvasInstructions.h"

class ShaderPropertySheet;
class VertexDeclaration;
class VertexFormat;
struct CanvasBatchGeometry;

namespace UI
{
inline constexpr int32_t kCanvasMaxSubBatchVertices = 0xFFFF;
// The smallest normalized bucket size: a record of the canvas's size spans at most this
// many cells per axis.
inline constexpr float kMinNormalizedBucketSize = 1.0f / 256.0f;

struct CanvasSortRecord
{
    int32_t materialID = 0;
    int32_t textureID = 0;
    int32_t alphaTextureID = 0;
    Vector4f texelInfo{0.0f, 0.0f, 0.0f, 0.0f};
    CanvasMeshDataRef meshData;
    SubMesh subMesh;
    int32_t recordIndex = 0;
    Matrix4x4f matrix;
    Vector4f rect{0.0f, 0.0f, 0.0f, 0.0f};
    MinMaxAABB box;
    ColorRGBAf color{1.0f, 1.0f, 1.0f, 1.0f};
    float groupAlpha = 1.0f;
    Rectf clipRect;
    bool alpha8 = false;
    bool clipEnabled = false;
    bool nestedCanvas = false;
    bool flat = true;
    bool drawable = false;
    // The game object of the renderer the record comes from (0 for placeholders).
    int32_t contextInstanceID = 0;
};

struct CanvasSortKey
{
    int32_t recordIndex = 0;
    int32_t depth = 0;
    int32_t materialID = 0;
    uint32_t textureID = 0;
    Vector4f texelInfo{0.0f, 0.0f, 0.0f, 0.0f};
};
// Depth, then material (signed), then texture (unsigned), then record index, all ascending.
inline bool CanvasSortKeyLess(const CanvasSortKey& a, const CanvasSortKey& b)
{
    if (a.depth != b.depth)
        return a.depth < b.depth;
    if (a.materialID != b.materialID)
        return a.materialID < b.materialID;
    if (a.textureID != b.textureID)
        return a.textureID < b.textureID;
    return a.recordIndex < b.recordIndex;
}

struct CanvasBatch
{
    int32_t nestedCanvas = 0;
    int32_t materialID = 0;
    int32_t firstSubBatch = 0;
    int32_t subBatchCount = 0;
};

struct CanvasDrawRange
{
    int32_t firstIndexByte = 0;
    int32_t indexCount = 0;
    int32_t firstVertex = 0;
    int32_t firstIndex = 0;
    int32_t vertexCount = 0;
};

class CanvasSubBatch
{
public:
    CanvasSubBatch() = default;
    CanvasSubBatch(const CanvasSubBatch&) = delete;
    CanvasSubBatch& operator=(const CanvasSubBatch&) = delete;
    CanvasSubBatch(CanvasSubBatch&& other) noexcept : sheet(other.sheet), range(other.range) { other.sheet = nullptr; }
    CanvasSubBatch& operator=(CanvasSubBatch&& other) noexcept;
    ~CanvasSubBatch();

    // One counted reference (null until the sub-batch is first built).
    ShaderPropertySheet* sheet = nullptr;
    CanvasDrawRange range;
};

struct CanvasDrawRecord
{
    CanvasMeshDataRef meshData;
    int32_t firstVertex = 0;
    int32_t vertexCount = 0;
    int32_t firstIndexByte = 0;
    int32_t indexCount = 0;
    Matrix4x4f matrix;
    ColorRGBAf color{1.0f, 1.0f, 1.0f, 1.0f};
    int32_t subBatchFirstVertex = 0;
    uint8_t valid = 0;
};

// What the batching jobs leave on a canvas: batches, sub-batches, bounds, and the vertex and
// index buffers the geometry job writes. Every main-thread reader waits for the jobs first.
struct CanvasBatchData
{
    CanvasBatchData() = default;
    CanvasBatchData(const CanvasBatchData&) = delete;
    CanvasBatchData& operator=(const CanvasBatchData&) = delete;
    ~CanvasBatchData() { Release(); }

    std::vector<CanvasBatch> batches;
    // Pooled: every item ever built stays; a rebuild reuses them from the start.
    std::vector<CanvasSubBatch> subBatchPool;
    int32_t subBatchCount = 0;
    MinMaxAABB bounds;
    int32_t vertexCount = 0;
    int32_t indexCount = 0;
    // The vertex and index buffers (counted; camera renderers of a frame hold them too) and
    // their byte sizes; null when none.
    CanvasBatchGeometry* buffers = nullptr;
    uint64_t vertexBufferBytes = 0;
    uint64_t indexBufferBytes = 0;
    int32_t channels = -1;
    uint32_t stride = 0;
    VertexFormat* vertexFormat = nullptr;
    VertexDeclaration* declaration = nullptr;
    // The batch-building job's fence and the device's geometry job (0 = none).
    JobWaitHandle fence;
    uint32_t geometryJob = 0;

    // Starts the jobs over the first `count` instructions (which must stay unchanged until
    // Wait). Alpha 0 or nothing to draw leaves empty batches.
    void Schedule(const CanvasRenderInstruction* instructions, int32_t count, int32_t totalVertices, int32_t totalIndices,
                  const CanvasBatchSettings& settings, float canvasAlpha, bool linearColorSpace);
    // Waits for the batch job and ends the geometry job (which unmaps the buffers).
    void Wait();
    // Sheets, buffers, batches: everything goes.
    void Release();
    void EndGeometryJob();
};

// Notes which of the instruction's materials exist; main thread only, before the batch jobs.
void MarkLiveMaterials(CanvasRenderInstruction& instruction);
// Builds the sort record of submesh k of an instruction.
void PrepareSortRecord(const CanvasRenderInstruction& instruction, int subMesh, bool screenSpace, CanvasSortRecord& out);
// Appends the drawable records of one instruction (a placeholder gives one, a renderer one per
// drawn submesh that can be drawn).
void AppendDrawableSortRecords(const CanvasRenderInstruction& instruction, bool screenSpace, std::vector<CanvasSortRecord>& out);
// The drawable records of the instruction list, packed, each indexed by its position.
void PrepareSortRecords(const std::vector<CanvasRenderInstruction>& instructions, int32_t count, bool screenSpace,
                        std::vector<CanvasSortRecord>& out);

bool CanBatchTogether(const CanvasSortRecord& earlier, const CanvasSortRecord& later);

// The normalized bucket size as the grid takes it: 0 becomes 0.1; a value not finite or
// below 1/256 becomes 1/256.
float SanitizeNormalizedBucketSize(float normalized);
// (int) min(|size| x normalized, 2147483520), after the normalized size is sanitized; a size
// that is not finite counts as 0.
int32_t ScaledBucketSize(float size, float normalized);
// Pixel bucket size of a canvas rectangle's larger side (results below 2 become 1).
int32_t PixelBucketSize(float largerSide, float normalized);
// Bucket size B of a record set.
int32_t ComputeBucketSize(const std::vector<CanvasSortRecord>& records, float normalized, int32_t pixelBucketSize);

// Gives every record a depth, sorts the keys and rewrites the records in key order. `keys`
// receives the sorted keys.
void AssignBatchDepths(std::vector<CanvasSortRecord>& records, int32_t bucketSize, std::vector<CanvasSortKey>& keys);

// Draw colour of a record for the canvas alpha (linear colour space converts the colour).
ColorRGBAf ComputeCanvasDrawColor(const ColorRGBAf& color, float groupAlpha, float canvasAlpha, bool linearSpace);
float CanvasGammaToLinear(float v);

// Preparation jobs for an instruction count: 1 without workers, else
// min(2 x workers + 2, ceil(count / 1024)), at most 16.
int ComputeCanvasPreparationJobCount(size_t instructions, int workers);

// Batches and sub-batches into `data`, one draw record per sort record into `draws`.
void BuildBatches(const std::vector<CanvasSortRecord>& records, float canvasAlpha, bool linearSpace, CanvasBatchData& data,
                  std::vector<CanvasDrawRecord>& draws);
} // namespace UI
