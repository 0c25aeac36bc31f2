/*
 * Turns a sprite's border, pixel size and pivot into a quad mesh, in two phases.
 * GenerateSlicedSpriteGeometry, on the calling thread, lays out the grid cells, counts the quads
 * they need and sizes the mesh; SlicedGeometryJob then only writes into that storage. Counting and
 * filling share ComputeSliceAxisTiles, so the two must agree on how many quads a cell gets, or the
 * fill overruns the sized mesh and stops with an error. The mesh reference and the temporary job
 * record pass along the same path, and whichever route ends the work gives both up. Sizes that
 * yield no quads, or too many for the limits, fall back to one plain quad.
 */
#include "graphics/sprites/SlicedSpriteGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/jobs/JobSystem.h"
#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "gfx/mesh/SharedMeshData.h"
#include "graphics/sprites/Sprite.h"
#include "graphics/textures/Texture2D.h"

namespace
{
// One non-empty span of a single axis. Columns and rows are laid out separately and then crossed
// to give the cells.
struct AxisEntry
{
    // 0 for the near border, 1 for the middle, 2 for the far border. It is kept because empty
    // spans are skipped, so the array position doesn't tell which span this is.
    int32_t index;
    float sourcePosition, sourceLength, destinationPosition, destinationLength;
};

// Splits one axis into border, middle, border and returns how many spans have length. With borders
// of 1, a sprite size of 4 and a draw size of 10, the sources are 0 to 1, 1 to 3 and 3 to 4, and
// the destinations 0 to 1, 1 to 9 and 9 to 10.
int32_t LayOutAxis(float border1, float border2, float spriteSize, float drawSize, AxisEntry out[3])
{
    // The layout works on the absolute size; ComputeSliceSections handles the sign by moving the
    // start.
    const float s = std::fabs(drawSize);
    // When the borders don't fit, both shrink by the same factor: borders of 1 and 1 in a draw
    // size of 1 give f = 0.5, so each takes 0.5 and the middle length becomes -1 and is dropped.
    // With no borders the comparison fails, which also avoids dividing by zero.
    const float f = border1 + border2 > s ? s / (border1 + border2) : 1.0f;
    const float lengths[3][2] = {{border1, f * border1}, {spriteSize - border1 - border2, s - border1 - border2}, {border2, f * border2}};
    float source = 0, destination = 0;
    int32_t count = 0;
    for (int32_t i = 0; i < 3; ++i)
    {
        const float sourceLength = lengths[i][0], destinationLength = lengths[i][1];
        // Borders that overlap on the sprite would put the far border's pixels past the
        // sprite's edge: the far border always ends at that edge.
        if (i == 2)
            source = std::max(spriteSize - border2, 0.0f);
        // Both lengths must be positive: ComputeSliceAxisTiles later divides by the source length,
        // and a zero destination would draw nothing.
        if (sourceLength > 0 && destinationLength > 0)
            out[count++] = AxisEntry{i, source, sourceLength, destination, destinationLength};
        // Both positions advance even when the span was left out, so a sprite without a middle
        // still has its far border at the far end of the draw size. Clamping at 0 keeps a negative
        // middle from pulling the far border back.
        source += std::max(sourceLength, 0.0f);
        destination += std::max(destinationLength, 0.0f);
    }
    return count;
}

} // namespace

// Works on one axis only, so an edge cell can repeat along its length and stay single across it.
// sourceSize must be above 0, which LayOutAxis ensures for the cells it keeps.
void ComputeSliceAxisTiles(float destinationSize, float sourceSize, int32_t drawMode, bool adaptive, float threshold, float& tiles,
               float& tileSize)
{
    if (drawMode != kSpriteDrawModeTiled)
    {
        tiles = 1.0f;
        tileSize = destinationSize;
        return;
    }
    const float r = destinationSize / sourceSize;
    if (!adaptive)
    {
        // The count may be fractional: a destination of 2.5 over a source of 1 gives 2.5 tiles of
        // size 1, and the fill cuts the third in half. A border cell at full size gives exactly 1.
        tiles = r;
        tileSize = sourceSize;
        return;
    }
    // With a source of 1, a threshold of 0.5 and a destination of 2.75, the remainder 0.75 adds a
    // tile: 3 tiles of about 0.917 each. The minimum of 1 keeps a cell smaller than its source
    // drawn as one squeezed tile and keeps the division below from hitting zero.
    const float whole = std::floor(r);
    tiles = std::max(1.0f, whole + ((r - whole) > sourceSize * threshold ? 1.0f : 0.0f));
    tileSize = destinationSize / tiles;
}

namespace
{

// The quads a section needs: whole tiles, with a cut last one counted whole.
uint64_t SectionQuads(const SliceSection& section, int32_t drawMode, bool adaptive, float threshold)
{
    float tx = 0, ty = 0, tw = 0, th = 0;
    ComputeSliceAxisTiles(section.destinationSize.x, section.sourceSize.x, drawMode, adaptive, threshold, tx, tw);
    ComputeSliceAxisTiles(section.destinationSize.y, section.sourceSize.y, drawMode, adaptive, threshold, ty, th);
    // Rounding up matches the loops in FillSlicedGeometry, which run while the tile number is
    // below the count: 2.25 tiles give 3 passes.
    const double cx = std::ceil(double(tx)), cy = std::ceil(double(ty));
    const double quads = cx * cy;
    // The cap keeps the conversion to an integer in range for huge counts. Nine capped sections at
    // six indices each still fit in 64 bits, so the sums in CountSlicedGeometry can't wrap and the
    // limit check sees a large number.
    return quads > 1e15 ? uint64_t(1e15) : uint64_t(quads);
}

// The buffer is held in bytes, so its size is divided by the width of one index in the mesh's
// current format.
uint32_t CapacityInIndices(const SharedMeshData& mesh)
{
    return uint32_t(mesh.m_IndexBuffer.size() / (mesh.m_IndexFormat == SharedMeshData::kIndexFormat32 ? 4 : 2));
}

// Replaces whatever submeshes the mesh had with one triangle list that covers everything.
void SetSingleSubMesh(SharedMeshData& mesh, uint32_t indexCount, uint32_t vertexCount)
{
    SubMesh subMesh;
    subMesh.indexCount = indexCount;
    subMesh.topology = kPrimitiveTriangles;
    subMesh.vertexCount = vertexCount;
    mesh.m_SubMeshes.clear();
    mesh.m_SubMeshes.push_back(subMesh);
}

// Sets the mesh to 16-bit indices, which FillSlicedGeometry demands and the fallback quad's copy
// relies on. The old contents need not match the new size, as both callers write all vertices and
// indices afterwards.
void SizeMesh(SharedMeshData& mesh, uint32_t vertexCount, uint32_t indexCount)
{
    SharedMeshData::ResizeVertices(mesh, vertexCount);
    mesh.m_IndexFormat = SharedMeshData::kIndexFormat16;
    SharedMeshData::ResizeIndices(mesh, indexCount);
    SetSingleSubMesh(mesh, indexCount, vertexCount);
}
} // namespace

// The border's x and z are the left and right widths, y and w the bottom and top ones. sections
// must have room for nine entries.
void ComputeSliceSections(const Vector4f& border, const Vector2f& rectSize, const Vector2f& origin, const Vector2f& size,
                          SliceSection* sections, int32_t& sectionCount)
{
    AxisEntry columns[3], rows[3];
    const int32_t columnCount = LayOutAxis(border.x, border.z, rectSize.x, size.x, columns);
    const int32_t rowCount = LayOutAxis(border.y, border.w, rectSize.y, size.y, rows);
    // For a negative size the origin lies at the right or top edge, so the size is added to reach
    // the lower-left corner. With a pivot of 0.5 and a width of -4 the origin is 2 and the shift
    // -2, so the cells cover -2 to 2.
    const Vector2f shift(origin.x + std::min(size.x, 0.0f), origin.y + std::min(size.y, 0.0f));
    sectionCount = 0;
    for (int32_t r = 0; r < rowCount; ++r)
    {
        for (int32_t c = 0; c < columnCount; ++c)
        {
            SliceSection& section = sections[sectionCount++];
            // The index names the grid cell, not the place in the list; the two differ once a row
            // or column is left out.
            section.index = columns[c].index + 3 * rows[r].index;
            section.sourcePosition = Vector2f(columns[c].sourcePosition, rows[r].sourcePosition);
            section.sourceSize = Vector2f(columns[c].sourceLength, rows[r].sourceLength);
            section.destinationSize = Vector2f(columns[c].destinationLength, rows[r].destinationLength);
            section.destinationPosition = Vector2f(shift.x + columns[c].destinationPosition, shift.y + rows[r].destinationPosition);
        }
    }
}

// Counts in 64 bits so that the caller can compare against the limits before narrowing to the
// mesh's 32-bit sizes.
void CountSlicedGeometry(float threshold, int32_t drawMode, bool adaptive, const SliceSection* sections,
                         int32_t sectionCount, uint64_t& indexCount, uint64_t& vertexCount)
{
    indexCount = 0;
    vertexCount = 0;
    for (int32_t i = 0; i < sectionCount; ++i)
    {
        const uint64_t quads = SectionQuads(sections[i], drawMode, adaptive, threshold);
        vertexCount += 4 * quads;
        indexCount += 6 * quads;
    }
}

// Expects a mesh already sized by SizeMesh, with position and first texture coordinate channels.
// Without these, or with 32-bit indices, it returns having written nothing.
void FillSlicedGeometry(const SlicedGeometryJobData& job)
{
    SharedMeshData& mesh = *job.target;
    VertexData& vertices = mesh.GetVertexData();
    const uint32_t vertexCapacity = vertices.GetVertexCount();
    const uint32_t indexCapacity = CapacityInIndices(mesh);
    if (vertexCapacity == 0 || indexCapacity == 0 || !vertices.HasChannel(kShaderChannelVertex) ||
        !vertices.HasChannel(kShaderChannelTexCoord0) || mesh.m_IndexFormat != SharedMeshData::kIndexFormat16)
        return;
    StrideIterator<Vector3f> position = VertexData::MakeStrideIterator<Vector3f>(vertices, kShaderChannelVertex, 0);
    StrideIterator<Vector2f> uv = VertexData::MakeStrideIterator<Vector2f>(vertices, kShaderChannelTexCoord0, 0);
    uint16_t* index = reinterpret_cast<uint16_t*>(mesh.m_IndexBuffer.data());

    const Vector2f ll(job.uvRect[0], job.uvRect[1]);
    const Vector2f extent(job.uvRect[2] - job.uvRect[0], job.uvRect[3] - job.uvRect[1]);
    const float threshold = job.adaptiveThreshold[0];
    // m counts the vertices written so far and written the indices; both run on across sections.
    uint64_t m = 0, written = 0;
    for (int32_t s = 0; s < job.sectionCount; ++s)
    {
        const SliceSection& section = job.sections[s];
        float tx = 0, ty = 0, tw = 0, th = 0;
        ComputeSliceAxisTiles(section.destinationSize.x, section.sourceSize.x, job.drawMode, job.adaptive, threshold, tx, tw);
        ComputeSliceAxisTiles(section.destinationSize.y, section.sourceSize.y, job.drawMode, job.adaptive, threshold, ty, th);
        const uint64_t quads = SectionQuads(section, job.drawMode, job.adaptive, threshold);
        // Checked once per section before any of its quads is written, so the loops below need no
        // checks of their own. Sections already written stay in the mesh.
        if (m + 4 * quads > vertexCapacity || written + 6 * quads > indexCapacity)
        {
            ErrorStringMsg(kSlicedCapacityMessage, int(vertexCapacity), int(indexCapacity), int(m + 4 * quads),
                           int(written + 6 * quads));
            return;
        }
        // Maps the cell's source rectangle linearly into the sprite's texture coordinates. With a
        // width of 2, a source position of 0.5 and coordinates from 0.25 to 0.75, su = 0.25 + 0.5
        // / 2 * 0.5 = 0.375.
        const float su = ll.x + section.sourcePosition.x / job.rectSize.x * extent.x;
        const float sv = ll.y + section.sourcePosition.y / job.rectSize.y * extent.y;
        const float eu = ll.x + (section.sourcePosition.x + section.sourceSize.x) / job.rectSize.x * extent.x;
        const float ev = ll.y + (section.sourcePosition.y + section.sourceSize.y) / job.rectSize.y * extent.y;
        const float dx = section.destinationPosition.x, dy = section.destinationPosition.y;
        for (int32_t j = 0; float(j) < ty; ++j)
        {
            // The part of this row that is drawn. With ty = 2.25 the rows get 1, 1 and 0.25.
            // Adaptive counts are whole, so there each row is full.
            const float fy = (ty - float(j) > 1.0f || job.adaptive) ? 1.0f : ty - float(j);
            const float y0 = dy + float(j) * th, y1 = dy + (float(j) + fy) * th;
            // The texture is cut by the same fraction as the quad, so the last tile is cropped,
            // not squeezed.
            const float cv = sv + fy * (ev - sv);
            for (int32_t k = 0; float(k) < tx; ++k)
            {
                const float fx = (tx - float(k) > 1.0f || job.adaptive) ? 1.0f : tx - float(k);
                const float x0 = dx + float(k) * tw, x1 = dx + (float(k) + fx) * tw;
                const float cu = su + fx * (eu - su);
                *position = Vector3f(x0, y0, 0);
                *uv = Vector2f(su, sv);
                ++position, ++uv;
                *position = Vector3f(x1, y0, 0);
                *uv = Vector2f(cu, sv);
                ++position, ++uv;
                *position = Vector3f(x1, y1, 0);
                *uv = Vector2f(cu, cv);
                ++position, ++uv;
                *position = Vector3f(x0, y1, 0);
                *uv = Vector2f(su, cv);
                ++position, ++uv;
                // Fits in 16 bits because GenerateSlicedSpriteGeometry admits at most
                // kMaxSlicedVertexCount vertices.
                const uint16_t base = uint16_t(m);
                // The corners were written lower left, lower right, upper right, upper left; this
                // order makes both triangles clockwise with y up.
                const uint16_t quad[6] = {base, uint16_t(base + 2), uint16_t(base + 1), base, uint16_t(base + 3),
                                          uint16_t(base + 2)};
                std::memcpy(index + written, quad, sizeof(quad));
                m += 4;
                written += 6;
            }
        }
    }
}

void SlicedGeometryJob(void* jobData)
{
    SlicedGeometryJobData* job = static_cast<SlicedGeometryJobData*>(jobData);
    FillSlicedGeometry(*job);
    // Released after the fill, since the mesh is written until then. The record goes last because
    // it holds the target pointer, and under the label it was allocated with.
    job->target->Release();
    DeleteLabelled(job, kMemTempJobAlloc);
}

bool GenerateSlicedSpriteGeometry(JobWaitHandle& fence, SharedMeshData* mesh, const Vector2f& size, int32_t drawMode,
                                  bool adaptive, const Sprite& sprite, float adaptiveThreshold)
{
    if (mesh == nullptr)
        return false;
    // Border and rectangle are in pixels; dividing by the pixels per unit gives world units, so a
    // 16 pixel border at 100 becomes 0.16. size is used undivided.
    const float k = sprite.GetPixelsToUnits();
    const Vector4f& b = sprite.GetBorder();
    const Vector4f border(b.x / k, b.y / k, b.z / k, b.w / k);
    const Vector2f rectSize(sprite.GetRect().width / k, sprite.GetRect().height / k);
    const Vector2f pivot = sprite.GetPivot();
    // Puts the pivot at zero: a width of 4 with a pivot of 0.25 starts at -1.
    const Vector2f origin(-(pivot.x * size.x), -(pivot.y * size.y));

    // The texture coordinates of the rectangle's two corners, by the render data's mapping.
    Vector2f uvLL(0, 0), uvUR(1, 1);
    const SpriteRenderData& rd = sprite.GetRenderData();
    if (const Texture2D* texture = rd.GetTexture())
    {
        const float w = float(texture->GetGPUWidth()), h = float(texture->GetGPUHeight());
        // The corners are taken from the sprite's own rectangle, not the drawn size, since the
        // texture mapping is defined on the sprite's natural geometry. Without a texture the
        // coordinates stay 0 to 1.
        const Vector3f lowerLeft(-pivot.x * rectSize.x, -pivot.y * rectSize.y, 0);
        const Vector3f upperRight((1 - pivot.x) * rectSize.x, (1 - pivot.y) * rectSize.y, 0);
        uvLL = SpriteUVOfPosition(lowerLeft, w, h, pivot, sprite.GetRect(), rd.uvTransform, rd.textureRect,
                                  rd.downscaleMultiplier, rd.textureRectOffset, rd.GetPackingRotation());
        uvUR = SpriteUVOfPosition(upperRight, w, h, pivot, sprite.GetRect(), rd.uvTransform, rd.textureRect,
                                  rd.downscaleMultiplier, rd.textureRectOffset, rd.GetPackingRotation());
    }

    // Allocated before the size is known to be usable because the sections are laid out directly
    // in it, so the fallback path has to free it too.
    SlicedGeometryJobData* job = TOLVA_NEW_ALIGNED(SlicedGeometryJobData, kMemTempJobAlloc, 16)();
    ComputeSliceSections(border, rectSize, origin, size, job->sections, job->sectionCount);
    uint64_t indexCount = 0, vertexCount = 0;
    CountSlicedGeometry(adaptiveThreshold, drawMode, adaptive, job->sections, job->sectionCount, indexCount, vertexCount);

    if (vertexCount >= 1 && vertexCount <= kMaxSlicedVertexCount && indexCount >= 1 && indexCount <= kMaxSlicedIndexCount)
    {
        job->uvRect[0] = uvLL.x;
        job->uvRect[1] = uvLL.y;
        job->uvRect[2] = uvUR.x;
        job->uvRect[3] = uvUR.y;
        for (float& lane : job->adaptiveThreshold)
            lane = adaptiveThreshold;
        job->rectSize = rectSize;
        // Hands the caller's mesh reference to the job. Once submitted, neither the record nor the
        // mesh may be touched here, as the job may already have released them.
        job->target = mesh;
        job->drawMode = drawMode;
        job->adaptive = adaptive;
        // Sized before submission, so the job only writes into existing storage.
        SizeMesh(*mesh, uint32_t(vertexCount), uint32_t(indexCount));
        // Programs without a job system fill at once (the fence then has nothing to wait for).
        if (GetJobQueue() != nullptr)
            SubmitJob(fence, &SlicedGeometryJob, job);
        else
            SlicedGeometryJob(job);
        return true;
    }

    // An empty draw size gives zero counts and falls back silently; only sizes over the limits are
    // logged. The counts are clamped because the message prints them as int.
    if (vertexCount != 0 && indexCount != 0)
        ErrorStringMsg(kSlicedSizeTooBigMessage, int(std::min<uint64_t>(vertexCount, INT32_MAX)),
                       int(std::min<uint64_t>(indexCount, INT32_MAX)));
    SizeMesh(*mesh, 4, 6);
    VertexData& vertices = mesh->GetVertexData();
    StrideIterator<Vector3f> position = VertexData::MakeStrideIterator<Vector3f>(vertices, kShaderChannelVertex, 0);
    StrideIterator<Vector2f> uv = VertexData::MakeStrideIterator<Vector2f>(vertices, kShaderChannelTexCoord0, 0);
    // Runs lower left, upper left, upper right, lower right, unlike the tiled quads, so the index
    // list below differs while giving the same winding.
    const Vector3f corners[4] = {Vector3f(origin.x, origin.y, 0), Vector3f(origin.x, origin.y + size.y, 0),
                                 Vector3f(origin.x + size.x, origin.y + size.y, 0), Vector3f(origin.x + size.x, origin.y, 0)};
    const Vector2f uvs[4] = {Vector2f(uvLL.x, uvLL.y), Vector2f(uvLL.x, uvUR.y), Vector2f(uvUR.x, uvUR.y), Vector2f(uvUR.x, uvLL.y)};
    for (int i = 0; i < 4; ++i, ++position, ++uv)
    {
        *position = corners[i];
        *uv = uvs[i];
    }
    const uint16_t quad[6] = {0, 1, 3, 1, 2, 3};
    std::memcpy(mesh->m_IndexBuffer.data(), quad, sizeof(quad));
    // No job was started, so the mesh reference and the record are given up here.
    mesh->Release();
    DeleteLabelled(job, kMemTempJobAlloc);
    return false;
}
