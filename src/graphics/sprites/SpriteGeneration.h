#pragma once
// Sprites and their geometry made from texture pixels at run time: the tight mesh and the
// physics outline traced from the opaque pixels, and the sprite a script creates from a
// texture rectangle. Coordinates: texture pixels in, sprite-local units (pixels from the
// pivot divided by pixels per unit) out.
#include <cstdint>
#include <vector>

#include "core/containers/dynamic_array.h"
#include "core/math/Rectf.h"
#include "core/math/Vector2f.h"
#include "core/math/Vector4f.h"

class SharedMeshData;
class Sprite;
class Texture2D;

typedef std::vector<dynamic_array<Vector2f>> SpriteOutlinePaths;

inline constexpr const char* kSpriteOutlineUnreadableMessage =
    "Sprite outline generation failed - could not read texture pixel data. Did you forget to make the texture readable?";

// The whole pixels a rectangle covers: floor of its start, ceiling of its end. False (no
// pixels) when it starts before the texture, ends more than one pixel past it, or is empty;
// otherwise the end is clamped to the texture.
bool GenerateSpritePixelRect(const Rectf& rect, int32_t textureWidth, int32_t textureHeight, int32_t& x, int32_t& y, int32_t& width,
                             int32_t& height);

// Traces the opaque outline of rect in the texture and writes what is asked for: paths
// (pixels relative to the pivot), a mesh (sprite-local units, 16-bit indices, one submesh;
// untouched when the triangulation gives no triangles), the tight rectangle (pixels of the
// crop) and the UV transform. Detail below 0 reduces automatically, else 1 keeps the most
// points. False when nothing was written because the texture is gone, the rectangle lies
// outside it or the pixels could not be read (that last one logged).
bool GenerateSpriteOutline(int32_t textureInstanceID, const Rectf& rect, const Vector2f& offset, uint32_t alphaThreshold, bool holes,
                           uint32_t extrude, bool isPolygon, float pixelsPerUnit, float detail, SpriteOutlinePaths* paths,
                           SharedMeshData* mesh, Rectf* tightRect, Vector4f* uvTransform);

// One path through the mesh's boundary edges (edges used by one triangle only), chained end
// to start where they connect; several outlines all land in the one path.
void GenerateOutlineFromMeshEdges(const uint16_t* indices, size_t indexCount, const uint8_t* positions, size_t stride,
                                  size_t vertexCount, dynamic_array<Vector2f>& path);

// The parameters of a traced sprite mesh.
struct SpriteMeshGenerationParams
{
    uint32_t alphaThreshold = 0;
    bool holes = true;
    uint32_t extrude = 0;
    bool isPolygon = false;
    float detail = -1.0f;
};

namespace SpriteScripting
{
// Fills a freshly created sprite for a script: placement fields, a tight mesh (textures that
// keep their pixels, rectangles of at least 32 × 32, meshType 1) or a quad, the texture
// rectangle and the physics shape.
void Create(Sprite& sprite, Texture2D& texture, const Rectf& rect, const Vector2f& pivot, uint32_t extrude, int32_t meshType,
            const Vector4f& border, float pixelsPerUnit);
} // namespace SpriteScripting
