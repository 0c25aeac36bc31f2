/*
 * Turns a canvas's instructions into sorted batches of draws. Each drawable sub-mesh or nested
 * canvas becomes a sort record; a grid of buckets then finds which records overlap and gives each
 * a depth, and the records are sorted by keys that hold depth, material and texture. The sorted
 * list is finally cut into batches of one material and sub-batches of one draw state that fit
 * 16-bit indices. The steps must run in that order, as each works on the record vector the one
 * before has left. The shader property names are shared between threads under a lock, while the
 * sort buffer is kept per thread.
 */
#include "text/canvas/CanvasBatching.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <unordered_map>

#include "core/logging/Log.h"
#include "core/text/StringUtilities.h"
#include "gfx/device/RenderSurface.h"
#include "gfx/mesh/SharedMeshData.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"
#include "objects/base/Object.h"

namespace UI
{
namespace
{
// The largest float below 2^31. Rounding up to 2^31 itself would not fit the int32_t that
// ScaledBucketSize converts to.
constexpr float kBucketSizeLimit = 2147483520.0f;
// An absolute tolerance per component. From 16 upwards neighbouring floats are further apart than
// this, so there only equal values match.
constexpr float kClipTolerance = 1e-6f;
// A flat record spanning more grid cells than this is placed like a record out of the
// plane (a depth of its own), so one record never walks an unbounded number of cells.
constexpr int64_t kMaxCellsPerRecord = 1 << 20;

bool IsFiniteRect(const Vector4f& r)
{
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.z) && std::isfinite(r.w);
}

bool ClipRectsClose(const Rectf& a, const Rectf& b)
{
    return std::fabs(a.x - b.x) <= kClipTolerance && std::fabs(a.y - b.y) <= kClipTolerance &&
           std::fabs(a.width - b.width) <= kClipTolerance && std::fabs(a.height - b.height) <= kClipTolerance;
}

// Rectangles that merely touch do not overlap: (0,0,10,10) and (10,0,20,10) can share a depth. The
// z and w members are the maximum edges.
bool StrictlyOverlap(const Vector4f& a, const Vector4f& b)
{
    return a.z > b.x && b.z > a.x && a.w > b.y && b.w > a.y;
}

// A record placed in the grid, with what the compatibility test reads, so a scan touches
// only the cell's own array.
struct PlacedRecord
{
    Vector4f rect;
    int32_t depth; // relative to the grid's base depth
    int32_t material;
    int32_t texture;
    int32_t flags; // 1 clip enabled, 2 alpha-8
    int32_t record;
};

// Packs the two on/off states into one integer for the quick test in Place. The clip rectangle
// itself is not in it, so equal flags still need CanBatchTogether.
int32_t BatchFlags(const CanvasSortRecord& r)
{
    return (r.clipEnabled ? 1 : 0) | (r.alpha8 ? 2 : 0);
}

// Both ends are inclusive. The default has i1 below i0 and is therefore empty, so InDense is false
// for every cell until a dense range is set.
struct CellSpan
{
    int64_t i0 = 0, i1 = -1, j0 = 0, j1 = -1;
};

enum CellResult
{
    kNoCells,
    kCells,
    kTooManyCells,
};

// Limits the overlap search to nearby records. A record is stored in every cell its rectangle
// covers, and each cell keeps its records in ascending depth. Two records that overlap always
// share at least one cell, so looking through the covered cells misses none.
class BucketGrid
{
public:
    // The size is at least 1, which keeps the divisions in CellRange defined.
    explicit BucketGrid(int32_t bucketSize) : m_Size(double(std::max(bucketSize, 1))) {}

    // The cell range of a rectangle. A rectangle that is not finite occupies no cell; one
    // spanning more cells than a record may (or lying beyond the reach of the cell
    // coordinates) is reported as such, before anything is converted to an integer.
    CellResult CellRange(const Vector4f& r, CellSpan& span) const
    {
        if (!IsFiniteRect(r))
            return kNoCells;
        // The upper edge is exclusive. With size 100, x from 0 to 100 covers only cell 0, and x
        // from 150 to 250 covers cells 1 and 2. A rectangle of no width lying exactly on a cell
        // border gets an end below its start and so occupies no cell.
        const double di0 = std::floor(double(r.x) / m_Size), di1 = std::ceil(double(r.z) / m_Size) - 1.0;
        const double dj0 = std::floor(double(r.y) / m_Size), dj1 = std::ceil(double(r.w) / m_Size) - 1.0;
        if (di0 > di1 || dj0 > dj1)
            return kNoCells;
        constexpr double kReach = 1073741824.0; // 2^30: keys hold 32-bit coordinates
        // Kept in double until the limits are checked, since converting a value out of range to an
        // integer is undefined.
        const double w = di1 - di0 + 1.0, h = dj1 - dj0 + 1.0;
        if (std::fabs(di0) > kReach || std::fabs(di1) > kReach || std::fabs(dj0) > kReach || std::fabs(dj1) > kReach ||
            w * h > double(kMaxCellsPerRecord))
            return kTooManyCells;
        span = CellSpan{int64_t(di0), int64_t(di1), int64_t(dj0), int64_t(dj1)};
        return kCells;
    }

    // Cells inside this range live in a dense array; others in a map.
    void SetDenseRange(const CellSpan& range)
    {
        const int64_t w = range.i1 - range.i0 + 1, h = range.j1 - range.j0 + 1;
        if (w <= 0 || h <= 0 || w * h > kMaxCellsPerRecord)
            return;
        m_Dense = range;
        m_DenseWidth = w;
        m_DenseCells.resize(size_t(w * h));
    }

    void Clear()
    {
        // Only the cells in use are emptied, so the cost follows the records placed and not the
        // size of the grid. The dense vectors keep their capacity for the next run.
        for (uint32_t cell : m_Touched)
            m_DenseCells[cell].clear();
        m_Touched.clear();
        m_Cells.clear();
    }

    // The record's depth relative to the base.
    int32_t Place(const std::vector<CanvasSortRecord>& records, int32_t index, const CellSpan& span)
    {
        const CanvasSortRecord& record = records[size_t(index)];
        const Vector4f rect = record.rect;
        const int32_t material = record.materialID, texture = record.textureID, flags = BatchFlags(record);
        int32_t depth = 0;
        for (int64_t j = span.j0; j <= span.j1; ++j)
            for (int64_t i = span.i0; i <= span.i1; ++i)
            {
                const std::vector<PlacedRecord>* cell = Find(i, j);
                if (cell == nullptr)
                    continue;
                // Cells keep their records in ascending depth, so the scan runs from the
                // deepest down and ends below the greatest overlapping depth.
                int32_t top = -1;
                // Sharing the top depth needs every overlapping record at that depth to be
                // compatible; a single other one pushes the new record a level up.
                bool allBatch = true;
                for (auto it = cell->rbegin(); it != cell->rend(); ++it)
                {
                    const PlacedRecord& placed = *it;
                    // Correct only because the cell is in ascending depth: once a shallower record
                    // turns up, nothing further on can reach top.
                    if (placed.depth < top)
                        break;
                    if (!StrictlyOverlap(placed.rect, rect))
                        continue;
                    // The copied keys turn most pairs down without touching the record array.
                    const bool compatible = placed.material == material && placed.texture == texture &&
                                            placed.flags == flags &&
                                            CanBatchTogether(records[size_t(placed.record)], record);
                    top = placed.depth;
                    allBatch = allBatch && compatible;
                }
                // Each cell gives a lower bound and the greatest wins. If one cell allows sharing
                // depth 3 and another demands 4, the record gets 4.
                if (top >= 0)
                    depth = std::max(depth, allBatch ? top : top + 1);
            }
        const PlacedRecord entry{rect, depth, material, texture, flags, index};
        // Stored in a second pass, once the depth is final, so a record spanning several cells
        // does not meet itself during the search.
        for (int64_t j = span.j0; j <= span.j1; ++j)
            for (int64_t i = span.i0; i <= span.i1; ++i)
            {
                std::vector<PlacedRecord>& cell = Get(i, j);
                auto at = cell.end();
                // Inserting after records of equal depth and before deeper ones keeps the
                // ascending order that the scan relies on. A new record can be shallower than ones
                // already in the cell, because it need not overlap them.
                while (at != cell.begin() && (at - 1)->depth > depth)
                    --at;
                cell.insert(at, entry);
            }
        return depth;
    }

private:
    // The casts through 32 bits stop a negative j from spreading its sign over the upper half.
    // Cell (-1, 2) becomes 0xFFFFFFFF in the upper half and 2 in the lower. CellRange limits
    // coordinates to 2^30 in size, so no two cells share a key.
    static uint64_t Key(int64_t i, int64_t j) { return (uint64_t(uint32_t(int32_t(i))) << 32) | uint32_t(int32_t(j)); }
    bool InDense(int64_t i, int64_t j) const { return i >= m_Dense.i0 && i <= m_Dense.i1 && j >= m_Dense.j0 && j <= m_Dense.j1; }
    size_t DenseIndex(int64_t i, int64_t j) const { return size_t((j - m_Dense.j0) * m_DenseWidth + (i - m_Dense.i0)); }

    // Does not create a cell, and reports an empty dense cell as null just like one absent from
    // the map.
    const std::vector<PlacedRecord>* Find(int64_t i, int64_t j) const
    {
        if (InDense(i, j))
        {
            const std::vector<PlacedRecord>& cell = m_DenseCells[DenseIndex(i, j)];
            return cell.empty() ? nullptr : &cell;
        }
        auto it = m_Cells.find(Key(i, j));
        return it != m_Cells.end() ? &it->second : nullptr;
    }
    std::vector<PlacedRecord>& Get(int64_t i, int64_t j)
    {
        if (InDense(i, j))
        {
            const size_t index = DenseIndex(i, j);
            std::vector<PlacedRecord>& cell = m_DenseCells[index];
            // The cell is listed as touched while it is still empty, so the caller must put
            // something in it straight away, as Place does. That keeps each cell in the list once
            // between two clears.
            if (cell.empty())
                m_Touched.push_back(uint32_t(index));
            return cell;
        }
        return m_Cells[Key(i, j)];
    }

    double m_Size;
    CellSpan m_Dense;
    int64_t m_DenseWidth = 0;
    std::vector<std::vector<PlacedRecord>> m_DenseCells;
    std::vector<uint32_t> m_Touched;
    std::unordered_map<uint64_t, std::vector<PlacedRecord>> m_Cells;
};

// Fills the sheet from the first record of the sub-batch, which stands for all that join it. Any
// property not set here is gone after the Clear, so a reused sheet carries nothing over from its
// last use.
void SetSubBatchSheet(ShaderPropertySheet& sheet, const CanvasSortRecord& q)
{
    struct Names
    {
        int32_t mainTex, texelSize, alphaTex, sampleAdd, useClipRect, clipRect;
    };
    // Looked up once the property name registry exists (-1 before). The batch jobs of several
    // canvases run at once, so the look-up is shared under a lock.
    static std::mutex namesLock;
    static Names shared{-1, -1, -1, -1, -1, -1};
    Names names;
    {
        std::lock_guard<std::mutex> guard(namesLock);
        if (shared.mainTex == -1)
            shared = Names{GetPropertyID("_MainTex"),         GetPropertyID("_MainTex_TexelSize"), GetPropertyID("_AlphaTex"),
                           GetPropertyID("_TextureSampleAdd"), GetPropertyID("_UseClipRect"),      GetPropertyID("_ClipRect")};
        // Copied while the lock is held, so the rest of the function can read the names without
        // it.
        names = shared;
    }
    const int32_t mainTex = names.mainTex, texelSize = names.texelSize, alphaTex = names.alphaTex;
    const int32_t sampleAdd = names.sampleAdd, useClipRect = names.useClipRect, clipRect = names.clipRect;
    const float inf = std::numeric_limits<float>::infinity();
    sheet.Clear(true);
    sheet.Reserve(6);
    sheet.SetTextureFromID(mainTex, TextureID(q.textureID), kTexDim2D, 0);
    sheet.SetVector(texelSize, q.texelInfo);
    sheet.SetTextureFromID(alphaTex, TextureID(q.alphaTextureID), kTexDim2D, 0);
    // For an alpha-8 texture the added vector is one in red, green and blue and zero in alpha; for
    // other textures it adds nothing.
    sheet.SetVector(sampleAdd, q.alpha8 ? Vector4f(1.0f, 1.0f, 1.0f, 0.0f) : Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    sheet.SetFloat(useClipRect, q.clipEnabled ? 1.0f : 0.0f);
    // The shader value holds two corners, whereas the record holds a corner and a size. Without
    // clipping the rectangle is infinite, so every point lies inside it.
    sheet.SetVector(clipRect, q.clipEnabled ? Vector4f(q.clipRect.x, q.clipRect.y, q.clipRect.x + q.clipRect.width,
                                                       q.clipRect.y + q.clipRect.height)
                                            : Vector4f(-inf, -inf, inf, inf));
}

// q is the first record of the sub-batch and not the previous one. Comparing with the neighbour
// would let clip rectangles drift by one tolerance per record.
bool JoinsSubBatch(const CanvasSortRecord& q, const CanvasSortRecord& r)
{
    return !r.nestedCanvas && r.materialID == q.materialID && r.clipEnabled == q.clipEnabled && r.textureID == q.textureID &&
           r.alpha8 == q.alpha8 && (!q.clipEnabled || ClipRectsClose(q.clipRect, r.clipRect));
}
} // namespace

// The pool's entries are moved when it grows. The sheet's reference moves along, and the source is
// set to null so that its destructor does not release it again.
CanvasSubBatch& CanvasSubBatch::operator=(CanvasSubBatch&& other) noexcept
{
    if (this != &other)
    {
        if (sheet != nullptr)
            sheet->Release();
        sheet = other.sheet;
        range = other.range;
        other.sheet = nullptr;
    }
    return *this;
}

CanvasSubBatch::~CanvasSubBatch()
{
    if (sheet != nullptr)
        sheet->Release();
}

// Sets bit k when material k still exists, so slots 0 and 2 alive give 5. PrepareSortRecord
// rejects a sub-mesh whose bit is clear, so the bits must be renewed before each scheduling.
void MarkLiveMaterials(CanvasRenderInstruction& instruction)
{
    instruction.liveMaterials = 0;
    for (int k = 0; k < kMaxCanvasSubMeshes; ++k)
        if (instruction.materialIDs[k] != 0 && PPtrToObject(instruction.materialIDs[k]) != nullptr)
            instruction.liveMaterials |= 1u << k;
}

// Builds the record for sub-mesh k and leaves it not drawable as soon as one condition fails.
// Matrix, colour and context are filled in either way.
void PrepareSortRecord(const CanvasRenderInstruction& in, int k, bool screenSpace, CanvasSortRecord& out)
{
    out = CanvasSortRecord();
    out.matrix = in.matrix;
    out.color = in.color;
    out.groupAlpha = in.groupAlpha;
    out.contextInstanceID = in.contextInstanceID;
    // A placeholder counts as drawable without any test for mesh, alpha or material, because it
    // has to split the batches around it. k does not matter here.
    if (in.nestedCanvas)
    {
        out.nestedCanvas = true;
        out.drawable = true;
        out.box = in.canvasBox;
        out.rect = in.canvasRect;
        out.flat = in.flat;
        return;
    }
    // The index is checked before either array is read, and the shift by k further down is reached
    // only when this holds.
    const bool inRange = k >= 0 && k < in.drawCount && k < kMaxCanvasSubMeshes;
    const int32_t material = inRange ? in.materialIDs[k] : 0;
    const SubMesh subMesh = inRange ? in.subMeshes[k] : SubMesh();
    const Vector4f& r = in.canvasRect;
    bool drawable = !in.cull && in.meshData && inRange;
    // Only screen space drops a rectangle without area; in world space it stays. The comparison is
    // negated so that a NaN edge is rejected too.
    if (drawable && screenSpace && !(r.x < r.z && r.y < r.w))
        drawable = false;
    // Negated for the same reason: a NaN alpha fails the comparison and drops the element.
    if (drawable && (!(in.groupAlpha > 0.0f) || !(in.color.a > 0.0f)))
        drawable = false;
    if (drawable && (subMesh.vertexCount == 0 || subMesh.indexCount == 0))
        drawable = false;
    if (drawable && (material == 0 || (in.liveMaterials & (1u << k)) == 0))
        drawable = false;
    if (!drawable)
        return;
    out.drawable = true;
    out.materialID = material;
    out.subMesh = subMesh;
    out.textureID = in.textureID;
    out.alphaTextureID = in.alphaTextureID;
    out.texelInfo = in.texelInfo;
    out.alpha8 = in.alpha8;
    out.clipEnabled = in.clipEnabled;
    out.clipRect = in.clipRect;
    out.meshData = in.meshData;
    out.box = in.canvasBox;
    out.rect = in.canvasRect;
    out.flat = in.flat;
}

void AppendDrawableSortRecords(const CanvasRenderInstruction& instruction, bool screenSpace, std::vector<CanvasSortRecord>& out)
{
    // A draw count of zero still asks for sub-mesh 0, which PrepareSortRecord then turns down as
    // out of range.
    const int n = instruction.nestedCanvas ? 1 : std::max(1, std::min(instruction.drawCount, kMaxCanvasSubMeshes));
    for (int k = 0; k < n; ++k)
    {
        // The record is filled in place at the end of the vector and taken off again if it cannot
        // be drawn, which saves copying it.
        out.emplace_back();
        PrepareSortRecord(instruction, k, screenSpace, out.back());
        // What cannot be drawn takes no part in the depths and batches.
        if (!out.back().drawable)
            out.pop_back();
    }
}

void PrepareSortRecords(const std::vector<CanvasRenderInstruction>& instructions, int32_t count, bool screenSpace,
                        std::vector<CanvasSortRecord>& out)
{
    out.clear();
    count = std::min<int32_t>(count, int32_t(instructions.size()));
    for (int32_t i = 0; i < count; ++i)
        AppendDrawableSortRecords(instructions[size_t(i)], screenSpace, out);
    // Numbered after the undrawable ones are gone, so recordIndex is the position in out and has
    // no gaps.
    for (size_t i = 0; i < out.size(); ++i)
        out[i].recordIndex = int32_t(i);
}

// Tells whether b may share a depth with a. The test is one-sided: flatness and nesting are read
// from b alone, because in Place a is already in the grid, where only flat records that are not
// placeholders get in.
bool CanBatchTogether(const CanvasSortRecord& a, const CanvasSortRecord& b)
{
    if (!b.flat || b.nestedCanvas)
        return false;
    if (a.materialID != b.materialID || a.clipEnabled != b.clipEnabled || a.textureID != b.textureID || a.alpha8 != b.alpha8)
        return false;
    // The rectangles matter only when clipping is on, so two unclipped records match whatever
    // their clipRect holds.
    if (a.clipEnabled && b.clipEnabled && !ClipRectsClose(a.clipRect, b.clipRect))
        return false;
    return true;
}

// Zero means the default of 0.1, while negative, too small, NaN and infinite values all become the
// minimum. Zero has to be handled first, or it would fall under the minimum as well.
float SanitizeNormalizedBucketSize(float normalized)
{
    if (normalized == 0.0f)
        normalized = 0.1f;
    if (!std::isfinite(normalized) || normalized < kMinNormalizedBucketSize)
        return kMinNormalizedBucketSize;
    return normalized;
}

// Scales a side length to whole units and rounds down, so 1920 with a factor of 0.1 gives 192.
int32_t ScaledBucketSize(float size, float normalized)
{
    float scaled = std::fabs(size) * SanitizeNormalizedBucketSize(normalized);
    // A NaN size becomes 0 before the conversion, which would be undefined for it. The callers
    // raise the result to at least 1.
    if (std::isnan(scaled))
        scaled = 0.0f;
    return int32_t(std::min(scaled, kBucketSizeLimit));
}

int32_t PixelBucketSize(float largerSide, float normalized)
{
    const int32_t result = ScaledBucketSize(largerSide, normalized);
    return result < 2 ? 1 : result;
}

// The cell size follows the extent of the drawable records but does not go below pixelBucketSize.
// Records spanning 3000 with a factor of 0.1 give 300, which wins over a pixel size of 192.
// Without records, or with a box whose minimum exceeds its maximum, 120 takes the place of the
// first value.
int32_t ComputeBucketSize(const std::vector<CanvasSortRecord>& records, float normalized, int32_t pixelBucketSize)
{
    MinMaxAABB all;
    for (const CanvasSortRecord& r : records)
        if (r.drawable)
        {
            all.Encapsulate(r.box.min);
            all.Encapsulate(r.box.max);
        }
    int32_t b = 120;
    if (!records.empty() && all.min.x <= all.max.x && all.min.y <= all.max.y)
        b = ScaledBucketSize(std::max(all.max.x - all.min.x, all.max.y - all.min.y), normalized);
    return std::max({b, pixelBucketSize, 1});
}

// Gives every record a depth in list order and then sorts the records by it. A flat record goes
// through the grid and may share a depth. The others are sequential: each takes a depth above all
// earlier ones, and whatever follows starts above it.
void AssignBatchDepths(std::vector<CanvasSortRecord>& records, int32_t bucketSize, std::vector<CanvasSortKey>& keys)
{
    BucketGrid grid(bucketSize);
    const size_t n = records.size();
    keys.resize(n);
    // The cells of every record first: they size the dense part of the grid.
    std::vector<CellSpan> spans(n);
    std::vector<uint8_t> results(n, kNoCells);
    // Starts inverted so that the first span sets all four ends. If no record has cells it stays
    // inverted, and the test after the loop skips the dense range.
    CellSpan range{std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(),
                   std::numeric_limits<int64_t>::min()};
    for (size_t i = 0; i < n; ++i)
    {
        const CanvasSortRecord& record = records[i];
        // Their result stays kNoCells, which is harmless because the main loop tests the same two
        // conditions before it looks at the result.
        if (!record.flat || record.nestedCanvas)
            continue;
        results[i] = uint8_t(grid.CellRange(record.rect, spans[i]));
        if (results[i] == kCells)
        {
            range.i0 = std::min(range.i0, spans[i].i0);
            range.i1 = std::max(range.i1, spans[i].i1);
            range.j0 = std::min(range.j0, spans[i].j0);
            range.j1 = std::max(range.j1, spans[i].j1);
        }
    }
    if (range.i0 <= range.i1)
        grid.SetDenseRange(range);

    int32_t base = 0;
    int32_t greatest = -1;
    bool inRun = false;
    int32_t runNext = 0;
    for (size_t i = 0; i < n; ++i)
    {
        const CanvasSortRecord& record = records[i];
        // Out of the plane, a placeholder, or too large for the grid: a depth of its own.
        const bool sequential = !record.flat || record.nestedCanvas || results[i] == kTooManyCells;
        int32_t depth;
        if (sequential)
        {
            // A run of sequential records takes consecutive depths. With 2 as the greatest depth
            // so far, two placeholders get 3 and 4, and the next flat record starts from a base of
            // 5.
            depth = inRun ? runNext : greatest + 1;
            inRun = true;
            runNext = depth + 1;
        }
        else
        {
            if (inRun)
            {
                // Everything placed earlier lies below the new base, so comparing with it can no
                // longer change a depth. Keeping it would be wrong too, since its depths are
                // relative to the old base.
                grid.Clear();
                base = runNext;
                inRun = false;
            }
            // A record without cells gets the base depth and is not stored, so later records do
            // not see it.
            depth = base + (results[i] == kCells ? grid.Place(records, int32_t(i), spans[i]) : 0);
        }
        greatest = std::max(greatest, depth);
        CanvasSortKey& key = keys[i];
        key.recordIndex = int32_t(i);
        key.depth = depth;
        key.materialID = record.materialID;
        key.textureID = uint32_t(record.textureID);
        key.texelInfo = record.texelInfo;
    }
    // std::sort does not keep the order of equal elements, so any order among them has to come
    // from CanvasSortKeyLess.
    std::sort(keys.begin(), keys.end(), [](const CanvasSortKey& x, const CanvasSortKey& y) { return CanvasSortKeyLess(x, y); });
    // The rewrite goes through a buffer kept per thread, so a canvas batched every frame
    // does not allocate (and fault in) a fresh record array each time.
    thread_local std::vector<CanvasSortRecord> sorted;
    sorted.clear();
    sorted.reserve(n);
    // The record indices are a permutation of 0 to n-1, so each record is moved from exactly once.
    // Afterwards keys[i] describes records[i], while its recordIndex still names the old position.
    for (const CanvasSortKey& key : keys)
        sorted.push_back(std::move(records[size_t(key.recordIndex)]));
    records.swap(sorted);
    // After the swap the buffer holds the moved-from records. Clearing destroys them but keeps the
    // memory for the next canvas on this thread.
    sorted.clear();
}

// The sRGB curve up to 1, linear near black and a power above, so 0.5 becomes about 0.214. Values
// above 1 follow a plain power of 2.2, and exactly 1 is returned without rounding error.
float CanvasGammaToLinear(float v)
{
    if (v <= 0.04045f)
        return v / 12.92f;
    if (v < 1.0f)
        return std::pow((v + 0.055f) / 1.055f, 2.4f);
    if (v == 1.0f)
        return 1.0f;
    return std::pow(v, 2.2f);
}

ColorRGBAf ComputeCanvasDrawColor(const ColorRGBAf& color, float groupAlpha, float canvasAlpha, bool linearSpace)
{
    float a = canvasAlpha * 255.0f + 0.5f;
    // Clamped while still a float, as converting a value outside 0 to 255 to a byte is undefined.
    // The canvas alpha is thereby rounded to 255 steps: 0.5 becomes 128, or about 0.502.
    a = std::isnan(a) ? 0.0f : std::clamp(std::floor(a), 0.0f, 255.0f);
    const float alphaByte = float(uint8_t(a));
    ColorRGBAf out = color;
    if (linearSpace)
    {
        out.r = CanvasGammaToLinear(color.r);
        out.g = CanvasGammaToLinear(color.g);
        out.b = CanvasGammaToLinear(color.b);
    }
    // Only the canvas alpha is rounded. Alpha is not converted to linear space, unlike the three
    // colour channels.
    out.a = (alphaByte / 255.0f) * color.a * groupAlpha;
    return out;
}

// Cuts the sorted records into batches and sub-batches and writes one draw entry per record, at
// the same index. Entries of records that are not drawn stay at their defaults. Vertex and index
// positions run on across all batches, so each range begins where the one before ended.
void BuildBatches(const std::vector<CanvasSortRecord>& records, float canvasAlpha, bool linearSpace, CanvasBatchData& data,
                  std::vector<CanvasDrawRecord>& draws)
{
    data.batches.clear();
    data.subBatchCount = 0;
    data.bounds = MinMaxAABB();
    draws.clear();
    draws.resize(records.size());
    int32_t vertices = 0, indices = 0;
    const size_t n = records.size();
    size_t i = 0;
    while (i < n)
    {
        const CanvasSortRecord& first = records[i];
        CanvasBatch batch;
        batch.firstSubBatch = data.subBatchCount;
        // A placeholder forms a batch of its own and ends the one before it, so the elements after
        // it cannot join a batch drawn under the nested canvas.
        if (first.nestedCanvas)
        {
            batch.nestedCanvas = 1;
            data.batches.push_back(batch);
            ++i;
            continue;
        }
        batch.materialID = first.materialID;
        // Each round opens one sub-batch. Depth is not compared, as the sorted order alone
        // decides: neighbours at depths 0 and 1 with the same material end up in one batch.
        while (i < n && !records[i].nestedCanvas && records[i].materialID == batch.materialID)
        {
            const CanvasSortRecord& q = records[i];
            // The pool only grows, and subBatchCount tells how many entries are in use, so sheets
            // are reused from one build to the next.
            if (size_t(data.subBatchCount) == data.subBatchPool.size())
                data.subBatchPool.emplace_back();
            CanvasSubBatch& sub = data.subBatchPool[size_t(data.subBatchCount++)];
            // A count other than 1 means something else still holds the sheet. Refilling it would
            // change the properties under that holder, so this entry gives up its reference and
            // gets a new sheet.
            if (sub.sheet != nullptr && sub.sheet->GetRefCount() != 1)
            {
                sub.sheet->Release();
                sub.sheet = nullptr;
            }
            if (sub.sheet == nullptr)
                sub.sheet = ShaderPropertySheet::Create(kMemShader);
            SetSubBatchSheet(*sub.sheet, q);
            sub.range = CanvasDrawRange();
            sub.range.firstVertex = vertices;
            sub.range.firstIndex = indices;
            // An index takes two bytes.
            sub.range.firstIndexByte = indices * 2;
            const int32_t startVertices = vertices, startIndices = indices;
            int32_t total = 0;
            // Join records from q on.
            size_t j = i;
            for (; j < n; ++j)
            {
                const CanvasSortRecord& r = records[j];
                if (j != i && !JoinsSubBatch(q, r))
                    break;
                CanvasDrawRecord& draw = draws[j];
                draw = CanvasDrawRecord();
                if (!r.drawable)
                    continue;
                const int32_t count = int32_t(r.subMesh.vertexCount);
                // The unsigned vertex count turns negative here when it exceeds the int32_t range,
                // hence the second test. Skipping such a record also keeps the loop moving, as it
                // would fit no sub-batch.
                if (count > kCanvasMaxSubBatchVertices || count < 0)
                {
                    // Too large for any sub-batch: 16-bit indices cannot reach its vertices.
                    Object* owner = InstanceIDToObjectThreadSafe(r.contextInstanceID, true);
                    LogMessageOnce(FormatToString("Canvas element '%s' has %u vertices, more than one UI draw call holds "
                                                  "(65535); it is not drawn.",
                                                  owner != nullptr ? owner->GetName() : "", r.subMesh.vertexCount)
                                       .c_str(),
                                   kLogWarning, r.contextInstanceID);
                    continue;
                }
                // The record is left for the next sub-batch, which starts from zero: 40000 and
                // 30000 vertices exceed 65535 together, so the second opens a new one. A record
                // within the limit always fits an empty sub-batch, so every round takes at least
                // one record.
                if (total + count > kCanvasMaxSubBatchVertices)
                    break;
                draw.meshData = r.meshData;
                draw.firstVertex = int32_t(r.subMesh.firstVertex);
                draw.vertexCount = count;
                draw.firstIndexByte = int32_t(r.subMesh.firstByte);
                draw.indexCount = int32_t(r.subMesh.indexCount);
                draw.matrix = r.matrix;
                draw.color = ComputeCanvasDrawColor(r.color, r.groupAlpha, canvasAlpha, linearSpace);
                // The start of the sub-batch and not of this draw, so indices can be made relative
                // to it and stay within 16 bits.
                draw.subBatchFirstVertex = sub.range.firstVertex;
                draw.valid = 1;
                vertices += count;
                indices += int32_t(r.subMesh.indexCount);
                total += count;
                data.bounds.Encapsulate(r.box.min);
                data.bounds.Encapsulate(r.box.max);
            }
            // Continues at the record that did not join, which becomes the next q if it has the
            // same material and otherwise starts a new batch.
            i = j;
            sub.range.vertexCount = vertices - startVertices;
            sub.range.indexCount = indices - startIndices;
        }
        batch.subBatchCount = data.subBatchCount - batch.firstSubBatch;
        data.batches.push_back(batch);
    }
    data.vertexCount = vertices;
    data.indexCount = indices;
}

} // namespace UI
