// Fuzz target: outlines of arbitrary points under an arbitrary matrix, decomposed into Box2D
// polygons (every piece made must pass the polygon check) and merged through the fixed-point
// path utilities (Clipper's refusals must not escape). Input: 16 floats of matrix, then
// paths, each a count byte followed by that many (x, y) float pairs.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "box2d/b2_polygon_shape.h"
#include "core/logging/Log.h"
#include "physics2d/colliders/Collider2D.h"
#include "physics2d/colliders/ColliderPaths2D.h"
#include "physics2d/colliders/PolygonDecomposition2D.h"

namespace
{
int SilentDecomposeHook(int, const char*, va_list)
{
    return 0;
}

float ReadFloat(const uint8_t* data)
{
    float value;
    std::memcpy(&value, data, sizeof(value));
    return value;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 64)
        return 0;
    SetConsoleOutputHook(SilentDecomposeHook);
    Matrix4x4f matrix;
    for (int i = 0; i < 16; ++i)
        matrix[i] = ReadFloat(data + i * 4);
    Polygon2D polygon;
    size_t at = 64;
    while (at < size && polygon.paths.size() < 16)
    {
        const size_t count = data[at++];
        Polygon2D::Path path;
        for (size_t i = 0; i < count && at + 8 <= size; ++i, at += 8)
            path.emplace_back(ReadFloat(data + at), ReadFloat(data + at + 4));
        polygon.paths.push_back(path);
    }
    dynamic_array<b2Shape*> shapes(kMemTempAlloc);
    int32_t status = 0;
    DecomposePolygon(shapes, polygon, matrix, Vector2f(0.0f, 0.0f), status);
    for (b2Shape* shape : shapes)
    {
        const b2PolygonShape* piece = static_cast<const b2PolygonShape*>(shape);
        if (!IsValidPolygon(piece->m_vertices, piece->m_count, kPolygonWeldDistance2D * kPolygonWeldDistance2D))
            abort();
        DestroyTemporaryShape(shape);
    }
    FixedPointPaths2D fixed;
    AppendFixedPointPaths(polygon, matrix, Vector2f(0.0f, 0.0f), fixed);
    MergeFixedPointPaths(fixed);
    // Hostile fixed-point coordinates straight into the merge.
    FixedPointPaths2D raw(1);
    for (size_t i = 0; i + 16 <= size && raw[0].size() < 64; i += 16)
    {
        FixedPoint2D p;
        std::memcpy(&p.x, data + i, 8);
        std::memcpy(&p.y, data + i + 8, 8);
        raw[0].push_back(p);
    }
    MergeFixedPointPaths(raw);
    SetConsoleOutputHook(nullptr);
    return 0;
}
