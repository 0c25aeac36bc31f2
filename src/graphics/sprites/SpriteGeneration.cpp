// Tight sprite meshes and physics outlines traced from texture pixels, and the sprite a
// script creates from a texture rectangle.
#include "graphics/sprites/SpriteGeneration.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "core/logging/Log.h"
#include "core/math/Color.h"
#include "core/vertexdata/VertexData.h"
#include "gfx/mesh/SharedMeshData.h"
#include "graphics/sprites/Sprite.h"
#include "graphics/sprites/SpriteOutline.h"
#include "graphics/textures/Texture2D.h"

// Widens a float rectangle to whole pixels: the low edges round down and the high edges up. With x
// 1.5 and width 3 the edges are 1.5 and 4.5, giving x 1 and width 4. The outputs are written only
// on success.
bool GenerateSpritePixelRect(const Rectf& rect, int32_t textureWidth, int32_t textureHeight, int32_t& x, int32_t& y, int32_t& width,
                             int32_t& height)
{
    const double x0 = std::floor(double(rect.x)), y0 = std::floor(double(rect.y));
    double x1 = std::ceil(double(rect.x) + double(rect.width)), y1 = std::ceil(double(rect.y) + double(rect.height));
    // NaN fails every comparison, so the test is written to let only good values through.
    if (!(x0 >= 0.0 && y0 >= 0.0 && x1 <= double(textureWidth) + 1.0 && y1 <= double(textureHeight) + 1.0))
        return false;
    // The test above lets an edge overrun by one pixel, which is cut back here. For a 64-wide
    // texture a right edge of 64.5 rounds to 65 and is clamped to 64, while 65.5 rounds to 66 and
    // is refused.
    x1 = std::min(x1, double(textureWidth));
    y1 = std::min(y1, double(textureHeight));
    // A rectangle of negative size, or one that starts at the texture's far edge, covers no
    // pixel: nothing to read rather than a crop of negative size.
    if (!(x1 > x0 && y1 > y0))
        return false;
    x = int32_t(x0);
    y = int32_t(y0);
    width = int32_t(x1 - x0);
    height = int32_t(y1 - y0);
    return true;
}

// Crops the texture, traces its outline once and fills whichever outputs are not null. Paths come
// out in pixels from the pivot, mesh positions in units, and tightRect in pixels from the crop's
// corner, so callers must convert each differently. A false return leaves paths, mesh and
// tightRect untouched, though uvTransform may already be written.
bool GenerateSpriteOutline(int32_t textureInstanceID, const Rectf& rect, const Vector2f& offset, uint32_t alphaThreshold, bool holes,
                           uint32_t extrude, bool isPolygon, float pixelsPerUnit, float detail, SpriteOutlinePaths* paths,
                           SharedMeshData* mesh, Rectf* tightRect, Vector4f* uvTransform)
{
    Texture2D* texture = textureInstanceID != 0 ? dynamic_instanceID_cast<Texture2D>(textureInstanceID) : nullptr;
    if (texture == nullptr)
        return false;
    const int32_t textureWidth = texture->GetDataWidth(), textureHeight = texture->GetDataHeight();
    int32_t x0 = 0, y0 = 0, w = 0, h = 0;
    if (!GenerateSpritePixelRect(rect, textureWidth, textureHeight, x0, y0, w, h))
        return false;

    // The pivot in crop pixels.
    const float px = float(w) / 2.0f + offset.x - (rect.x - float(x0));
    // The offset is measured from the rectangle's centre. For a whole-pixel rectangle at x 10, 64
    // wide, with offset 16, px is 32 + 16 = 48, and uvTransform stores 58, the pivot's column in
    // the texture.
    const float py = float(h) / 2.0f + offset.y - (rect.y - float(y0));
    if (uvTransform != nullptr)
        *uvTransform = Vector4f(pixelsPerUnit, px + rect.x, pixelsPerUnit, py + rect.y);

    // The whole texture is read once, then cropped.
    std::vector<ColorRGBA32> whole(size_t(textureWidth) * size_t(textureHeight));
    if (!texture->GetPixels32(0, whole.data(), int32_t(whole.size())))
    {
        ErrorString(kSpriteOutlineUnreadableMessage);
        return false;
    }
    std::vector<uint8_t> crop(size_t(w) * size_t(h) * 4);
    // Source rows are a full texture width apart and crop rows only w. In a 64-wide texture a crop
    // at (10, 5) starts at pixel 5 * 64 + 10 = 330.
    for (int32_t row = 0; row < h; ++row)
        std::memcpy(&crop[size_t(row) * size_t(w) * 4], &whole[size_t(y0 + row) * size_t(textureWidth) + size_t(x0)], size_t(w) * 4);
    // Swapping with an empty vector frees the full-size copy before tracing; clear() would keep
    // its capacity.
    std::vector<ColorRGBA32>().swap(whole);

    OutlineGenerator generator;
    // Dilation stays within 1 to 32, so an extrude of 0 still gives 1.
    const int32_t dilation = int32_t(std::clamp<uint32_t>(extrude, 1, 32));
    // Detail is turned round into a reduction: 0.25 gives 0.75, and 1 or more gives 0. A negative
    // detail is passed on unchanged.
    const float reduction = detail < 0.0f ? detail : 1.0f - std::min(detail, 1.0f);
    generator.Generate(crop.data(), w, h, alphaThreshold, holes ? 1 : 0, dilation, reduction, 1.0f);

    if (paths != nullptr)
    {
        paths->resize(generator.GetPathCount(), dynamic_array<Vector2f>(kMemDefault));
        for (size_t i = 0; i < generator.GetPathCount(); ++i)
        {
            const OutlinePath clean = generator.GetCleanPath(i);
            dynamic_array<Vector2f>& out = (*paths)[i];
            // resize keeps paths the caller already had in the vector, so each is emptied before
            // it is filled.
            out.clear();
            out.reserve(clean.points.size());
            for (const OutlineVertex& v : clean.points)
                out.push_back(Vector2f(v.x - px, v.y - py));
        }
    }

    if (mesh != nullptr)
    {
        dynamic_array<Vector2f> vertices(kMemTempAlloc);
        dynamic_array<uint16_t> indices(kMemTempAlloc);
        TriangulateOutline(generator, vertices, indices, isPolygon ? 0u : 1u);
        // Without triangles the mesh stays as the caller passed it. GenerateMesh relies on this:
        // it empties the indices first and then reads a count of 0 as nothing traced.
        if (!indices.empty())
        {
            SharedMeshData::ResizeVertices(*mesh, uint32_t(vertices.size()));
            SharedMeshData::ResizeIndices(*mesh, uint32_t(indices.size()));
            // The iterators point into the vertex buffer, so they are taken only after the resize.
            StrideIterator<Vector3f> position = VertexData::MakeStrideIterator<Vector3f>(mesh->GetVertexData(), kShaderChannelVertex, 0);
            StrideIterator<Vector2f> uv = VertexData::MakeStrideIterator<Vector2f>(mesh->GetVertexData(), kShaderChannelTexCoord0, 0);
            for (size_t i = 0; i < vertices.size(); ++i, ++position, ++uv)
            {
                *position = Vector3f((vertices[i].x - px) / pixelsPerUnit, (vertices[i].y - py) / pixelsPerUnit, 0.0f);
                *uv = Vector2f(0, 0);
            }
            // Reversed: the tessellator's counter-clockwise triangles become the sprite
            // meshes' clockwise ones.
            uint16_t* out = reinterpret_cast<uint16_t*>(mesh->m_IndexBuffer.data());
            // Reading the list backwards flips every triangle and also their order: 0,1,2, 2,3,0
            // becomes 0,3,2, 2,1,0.
            for (size_t i = 0; i < indices.size(); ++i)
                out[i] = indices[indices.size() - 1 - i];
            SubMesh subMesh;
            subMesh.indexCount = uint32_t(indices.size());
            subMesh.topology = kPrimitiveTriangles;
            subMesh.vertexCount = uint32_t(vertices.size());
            mesh->m_SubMeshes.clear();
            mesh->m_SubMeshes.push_back(subMesh);
        }
    }

    if (tightRect != nullptr && !generator.GetRect(*tightRect))
        *tightRect = Rectf(0.0f, 0.0f, float(w), float(h));
    return true;
}

// Finds a mesh's outline from its triangles: an edge used by one triangle lies on the border, one
// shared by two lies inside. For the quad 0,1,2, 2,3,0 the edge between 2 and 0 drops out, and
// 0-1, 1-2, 2-3, 3-0 give the path 0, 1, 2, 3.
void GenerateOutlineFromMeshEdges(const uint16_t* indices, size_t indexCount, const uint8_t* positions, size_t stride,
                                  size_t vertexCount, dynamic_array<Vector2f>& path)
{
    struct Edge
    {
        uint16_t from;
        uint16_t to;
        uint32_t uses;
    };
    // Undirected edges in first-seen order; the first occurrence keeps its direction.
    std::vector<Edge> edges;
    std::unordered_map<uint32_t, size_t> lookup;
    // Indices left over after the last full triangle are ignored.
    for (size_t t = 0; t + 2 < indexCount; t += 3)
        for (int k = 0; k < 3; ++k)
        {
            const uint16_t a = indices[t + size_t(k)], b = indices[t + size_t((k + 1) % 3)];
            // The smaller index goes in the high half, so both directions of an edge share a key:
            // 3 to 5 and 5 to 3 both give 0x00030005.
            const uint32_t key = uint32_t(std::max(a, b)) | (uint32_t(std::min(a, b)) << 16);
            auto found = lookup.find(key);
            if (found == lookup.end())
            {
                lookup.emplace(key, edges.size());
                edges.push_back(Edge{a, b, 1});
            }
            else
                ++edges[found->second].uses;
        }
    std::vector<Edge> boundary;
    for (const Edge& e : edges)
        if (e.uses == 1)
            boundary.push_back(e);
    // Chains the edges by swapping into each place one that starts where the previous ended. If
    // none does, the order stays as it is and the chain goes on from the next edge, so separate
    // loops follow one another in the single path.
    for (size_t i = 1; i < boundary.size(); ++i)
        for (size_t j = i; j < boundary.size(); ++j)
            if (boundary[j].from == boundary[i - 1].to)
            {
                std::swap(boundary[i], boundary[j]);
                break;
            }
    path.clear();
    for (const Edge& e : boundary)
    {
        // An index past the vertex count is skipped, as its position would be read from beyond the
        // buffer.
        if (e.from >= vertexCount)
            continue;
        Vector3f p;
        // The stride is in bytes and the position must be three floats; memcpy reads it without
        // needing alignment.
        std::memcpy(&p, positions + size_t(e.from) * stride, sizeof(p));
        path.push_back(Vector2f(p.x, p.y));
    }
}

void Sprite::GeneratePhysicsShape(uint32_t alphaThreshold, bool holes, std::vector<dynamic_array<Vector2f>>& out, uint32_t extrude,
                                  float detail) const
{
    // A polygon sprite uses its own mesh, so the other arguments play no part. Its result is
    // always one path, which stays empty without mesh data, 16-bit indices or positions. Mesh
    // positions are already in units and need no division.
    if (m_IsPolygon)
    {
        out.assign(1, dynamic_array<Vector2f>(kMemDefault));
        const SharedMeshData* data = m_RD.GetSharedMeshData();
        if (data == nullptr || data->GetIndexSize() != 2)
            return;
        const VertexData& vertices = data->GetVertexData();
        uint32_t stride = 1;
        const uint8_t* positions = GetChannelIterator(vertices, kShaderChannelVertex, 0, stride);
        if (positions == nullptr)
            return;
        GenerateOutlineFromMeshEdges(reinterpret_cast<const uint16_t*>(data->m_IndexBuffer.data()), data->GetIndexCount(), positions,
                                     stride, vertices.GetVertexCount(), out[0]);
        return;
    }
    // On failure the call leaves out as it was and the loop below still scales it, so callers
    // should pass it empty, as Create does.
    GenerateSpriteOutline(m_RD.texture.m_InstanceID, m_Rect, m_Offset, alphaThreshold, holes, extrude, true, m_PixelsToUnits, detail,
                          &out, nullptr, nullptr, nullptr);
    for (dynamic_array<Vector2f>& path : out)
        for (Vector2f& p : path)
            p = Vector2f(p.x / m_PixelsToUnits, p.y / m_PixelsToUnits);
}

bool SpriteRenderData::GenerateMesh(const Rectf& rect, const Vector2f& pivotOffset, const SpriteMeshGenerationParams& params,
                                    float pixelsPerUnit, Rectf* tightRect)
{
    // Unsharing comes before any write, so other holders of the same mesh data do not see it
    // change.
    UnshareData();
    SharedMeshData* data = AcquireData();
    if (data == nullptr)
        return false;
    // The fallback below looks at this generation's indices only.
    SharedMeshData::ResizeIndices(*data, 0);
    const bool traced = GenerateSpriteOutline(texture.m_InstanceID, rect, pivotOffset, params.alphaThreshold, params.holes,
                                              params.extrude, params.isPolygon, pixelsPerUnit, params.detail, nullptr, data, tightRect,
                                              &uvTransform);
    // Read while the data is still held, since Release gives up this method's reference.
    const bool empty = data->GetIndexCount() == 0;
    if (empty)
        data->m_SubMeshes.clear();
    data->Release();
    if (empty)
        GenerateQuadMesh(rect, pivotOffset, pixelsPerUnit);
    SetDirty();
    // Tells whether the pixels were read, not whether the mesh was traced: a readable rectangle
    // without triangles gets the quad and still returns true.
    return traced;
}

namespace SpriteScripting
{
// Fills a sprite from a texture rectangle, with a traced mesh and outline or with plain quads. The
// placement fields and texture ID must be set first, because the later steps read them back from
// the sprite. pixelsPerUnit is a divisor and must not be zero.
void Create(Sprite& sprite, Texture2D& texture, const Rectf& rect, const Vector2f& pivot, uint32_t extrude, int32_t meshType,
            const Vector4f& border, float pixelsPerUnit)
{
    const Rectf& r = rect;
    const float k = pixelsPerUnit;
    // Both sides must reach 32 pixels, so a 64 by 16 rectangle gets a quad even when a tight mesh
    // is asked for.
    const bool tight = meshType == 1 && r.width >= 32.0f && r.height >= 32.0f;
    const bool readable = texture.IsReadable();

    sprite.SetRect(r);
    sprite.SetPivot(pivot);
    // The pivot's distance from the centre in pixels: at x 10, width 64 and pivot 0.75 it is 58 -
    // 42 = 16, and a pivot of 0.5 gives 0.
    const Vector2f offset((r.x + r.width * pivot.x) - (r.x + r.width * 0.5f), (r.y + r.height * pivot.y) - (r.y + r.height * 0.5f));
    sprite.SetOffset(offset);
    sprite.SetPixelsToUnits(k);
    sprite.SetExtrude(extrude);
    sprite.SetBorder(border);
    sprite.SetIsPolygon(false);
    SpriteRenderData& rd = sprite.GetRenderData();
    rd.texture.m_InstanceID = texture.GetInstanceID();

    if (readable && tight)
    {
        SpriteMeshGenerationParams params;
        params.alphaThreshold = 0;
        params.holes = true;
        params.extrude = extrude;
        params.isPolygon = false;
        params.detail = -1.0f;
        Rectf tightRect(0, 0, 0, 0);
        // Pixels that could not be read leave no tight rectangle: the quad the mesh fell back
        // to covers the whole rectangle, so the texture rectangle does too.
        if (rd.GenerateMesh(r, offset, params, k, &tightRect))
            rd.textureRect = Rectf(tightRect.x + r.x, tightRect.y + r.y, tightRect.width, tightRect.height);
        else
            rd.textureRect = r;
        rd.settingsRaw |= kSpriteMeshTypeTight;
    }
    else
    {
        rd.GenerateQuadMesh(r, offset, k);
        rd.textureRect = r;
        // The bit records the mesh type asked for, not the quad that was built: type 1 on a small
        // rectangle still sets bit 6.
        rd.settingsRaw = (rd.settingsRaw & ~kSpriteMeshTypeTight) | ((uint32_t(meshType) & 1u) << 6);
    }
    rd.textureRectOffset = Vector2f(rd.textureRect.x - r.x, rd.textureRect.y - r.y);

    std::vector<dynamic_array<Vector2f>>& shape = sprite.GetPhysicsShape();
    if (readable && tight)
    {
        shape.clear();
        // The physics outline is traced separately from the mesh, with a higher alpha threshold of
        // 200 and a detail of 0.25, which becomes a reduction of 0.75.
        sprite.GeneratePhysicsShape(200, true, shape, 0, 0.25f);
    }
    else
    {
        // Corners in units from the pivot, counter-clockwise from the bottom left. With width 64,
        // offset 16 and 100 pixels per unit, x runs from (-32 - 16) / 100 = -0.48 to (32 - 16) /
        // 100 = 0.16.
        const float hw = r.width / 2.0f, hh = r.height / 2.0f;
        dynamic_array<Vector2f> corners(kMemDefault);
        corners.push_back(Vector2f((-hw - offset.x) / k, (-hh - offset.y) / k));
        corners.push_back(Vector2f((hw - offset.x) / k, (-hh - offset.y) / k));
        corners.push_back(Vector2f((hw - offset.x) / k, (hh - offset.y) / k));
        corners.push_back(Vector2f((-hw - offset.x) / k, (hh - offset.y) / k));
        shape.assign(1, corners);
    }
}
} // namespace SpriteScripting
