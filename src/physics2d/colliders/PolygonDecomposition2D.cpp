/*
 * Tessellates all usable paths together and builds a Box2D polygon from each convex piece that
 * passes. IsValidPolygon guards both sides of that step: the points before a shape is allocated,
 * and the hull the shape kept. An unusable path or piece is skipped while the rest go on. The
 * status is written only when a piece is rejected, so a caller must set its starting value.
 */
#include "physics2d/colliders/PolygonDecomposition2D.h"

#include <cmath>

#include "box2d/b2_polygon_shape.h"
#include "core/memory/MemoryManager.h"
#include "graphics/geometry/PolygonTessellator.h"
#include "physics2d/colliders/Collider2D.h"

namespace
{
// 1000000 squared, to compare with a squared length.
constexpr float kFarthestPointSquared = 1000000000000.0f;
constexpr float kSnapToZero = 0.0000011920929f;
constexpr float kTinyEdgeSquared = 0.000000000000014210855f;
constexpr float kSmallestArea = 0.00000011920929f;
constexpr int kMaxPieceVertices = 8;
constexpr size_t kStackPathPoints = 249;

// The path's points in the body's frame, near-duplicates of the previous point skipped;
// returns how many were taken (0 when the path is unusable).
size_t TransformPathForShapes(const Polygon2D::Path& path, const Matrix4x4f& m, const Vector2f& offset, float weldSquared, Vector2f* out)
{
    size_t taken = 0;
    for (const Vector2f& p : path)
    {
        // The offset is in local space, so it is added before the matrix.
        const Vector3f q = m.MultiplyPoint3(Vector3f(p.x + offset.x, p.y + offset.y, 0.0f));
        if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || q.x * q.x + q.y * q.y + q.z * q.z > kFarthestPointSquared)
            return 0;
        Vector2f point(std::fabs(q.x) < kSnapToZero ? 0.0f : q.x, std::fabs(q.y) < kSnapToZero ? 0.0f : q.y);
        if (taken > 0)
        {
            // Measured from the last point kept, not the last one read: with a weld distance of
            // 0.0025, x = 0, 0.002, 0.004 keeps 0 and 0.004.
            const float dx = point.x - out[taken - 1].x;
            const float dy = point.y - out[taken - 1].y;
            if (dx * dx + dy * dy <= weldSquared)
                continue;
        }
        out[taken++] = point;
    }
    return taken;
}
} // namespace

bool IsValidPolygon(const b2Vec2* points, int count, float weldDistanceSquared)
{
    if (count < 3 || count > b2_maxPolygonVertices)
        return false;
    b2Vec2 welded[b2_maxPolygonVertices];
    int n = 0;
    for (int i = 0; i < count; ++i)
    {
        bool unique = true;
        for (int j = 0; j < n; ++j)
            if (b2DistanceSquared(points[i], welded[j]) < weldDistanceSquared)
            {
                unique = false;
                break;
            }
        if (unique)
            welded[n++] = points[i];
    }
    if (n < 3)
        return false;
    // Gift wrapping from the rightmost point (lowest on ties).
    int start = 0;
    // The rightmost point is certain to be on the hull; from an inner point the walk would never
    // return to its start.
    for (int i = 1; i < n; ++i)
        if (welded[i].x > welded[start].x || (welded[i].x == welded[start].x && welded[i].y < welded[start].y))
            start = i;
    int hull[b2_maxPolygonVertices];
    int m = 0;
    int current = start;
    for (;;)
    {
        if (m >= b2_maxPolygonVertices)
            return false;
        hull[m++] = current;
        int next = 0;
        for (int j = 1; j < n; ++j)
        {
            // An edge from current to itself has no direction to compare, so the next candidate
            // takes over.
            if (next == current)
            {
                next = j;
                continue;
            }
            const b2Vec2 r = welded[next] - welded[current];
            const b2Vec2 v = welded[j] - welded[current];
            // A negative cross product puts j clockwise of next, so the hull comes out
            // counter-clockwise: from (1, 0), with next at (0, 0), j at (1, 1) gives -1 and wins.
            // On a tie the farther point wins, which leaves points in the middle of an edge off
            // the hull.
            const float c = b2Cross(r, v);
            if (c < 0.0f || (c == 0.0f && v.LengthSquared() > r.LengthSquared()))
                next = j;
        }
        current = next;
        if (next == start)
            break;
    }
    // Points on one line end here with a hull of two.
    if (m < 3)
        return false;
    b2Vec2 centre(0.0f, 0.0f);
    for (int i = 0; i < m; ++i)
    {
        const b2Vec2 edge = welded[hull[(i + 1) % m]] - welded[hull[i]];
        if (edge.LengthSquared() <= kTinyEdgeSquared)
            return false;
        centre += welded[hull[i]];
    }
    centre *= 1.0f / float(m);
    float area = 0.0f;
    for (int i = 0; i < m; ++i)
    {
        const b2Vec2 e1 = welded[hull[i]] - centre;
        const b2Vec2 e2 = welded[hull[(i + 1) % m]] - centre;
        // Triangles from the centre, positive because the hull runs counter-clockwise: a unit
        // square adds four of 0.25 to give 1.
        area += 0.5f * b2Cross(e1, e2);
    }
    return std::isfinite(area) && area > kSmallestArea;
}

bool DecomposePolygon(dynamic_array<b2Shape*>& shapes, const Polygon2D& polygon, const Matrix4x4f& relative, const Vector2f& offset,
                      int32_t& status, float weldDistance)
{
    const float weldSquared = weldDistance * weldDistance;
    PolygonTessellator tessellator;
    bool anyContour = false;
    Vector2f stackPoints[kStackPathPoints];
    dynamic_array<Vector2f> heapPoints(kMemTempAlloc);
    // All paths join one tessellation, so a path inside another cuts a hole: its area is wound
    // twice or not at all, both even.
    for (const Polygon2D::Path& path : polygon.paths)
    {
        if (path.size() < 3)
            continue;
        Vector2f* scratch = stackPoints;
        if (path.size() > kStackPathPoints)
        {
            heapPoints.resize_uninitialized(path.size());
            scratch = heapPoints.data();
        }
        const size_t taken = TransformPathForShapes(path, relative, offset, weldSquared, scratch);
        if (taken < 3)
            continue;
        tessellator.AddContour(scratch, taken);
        anyContour = true;
    }
    if (!anyContour)
        return false;
    if (!tessellator.Tessellate(TessellationWinding::kOdd, kMaxPieceVertices))
        return false;
    const int elementCount = tessellator.GetElementCount();
    if (elementCount < 1)
        return false;
    // The array may already hold shapes, so success is counted from here.
    const size_t first = shapes.size();
    shapes.reserve(first + size_t(elementCount));
    const int32_t* elements = tessellator.GetElements();
    const Vector2f* vertices = tessellator.GetVertices();
    for (int e = 0; e < elementCount; ++e)
    {
        b2Vec2 piece[kMaxPieceVertices];
        int count = 0;
        for (int k = 0; k < kMaxPieceVertices; ++k)
        {
            // Each piece has eight slots, so piece 2 starts at 16; the first undefined index ends
            // a shorter piece.
            const int32_t index = elements[e * kMaxPieceVertices + k];
            if (index == PolygonTessellator::kUndefinedIndex)
                break;
            const b2Vec2 v(vertices[index].x, vertices[index].y);
            if (count > 0 && b2DistanceSquared(v, piece[count - 1]) <= weldSquared)
                continue;
            piece[count++] = v;
        }
        if (count >= 3 && IsValidPolygon(piece, count, weldSquared))
        {
            b2PolygonShape* shape = TOLVA_NEW(b2PolygonShape, kMemPhysics2D)();
            shape->m_radius = GetSkinRadius2D();
            shape->Set(piece, count);
            // The hull Box2D keeps can differ from the points handed to it (its own welding
            // and rounding): a hull that fails the same check never reaches the physics.
            if (IsValidPolygon(shape->m_vertices, shape->m_count, weldSquared))
            {
                shapes.push_back(shape);
                continue;
            }
            // Pushed shapes pass to the caller; a refused one must be freed here, with the label
            // it was allocated under.
            TOLVA_DELETE(shape, kMemPhysics2D);
        }
        // Does not stop the loop: the function can return true with this status when other pieces
        // were accepted.
        status = kPolygonPieceRejected;
    }
    return shapes.size() > first;
}
