// Reading outline paths back: collinear points removed, then all paths tessellated together
// into one triangle list whose corners are merged into a vertex list.
#include <cmath>
#include <unordered_map>

#include "core/logging/Log.h"
#include "graphics/geometry/PolygonTessellator.h"
#include "graphics/sprites/SpriteOutline.h"

// The nearest point is clamped to the segment's ends, so a point on the line but beyond an end is
// not near: with s (0,0), e (2,0) and x (3,0), along is 6 and lengthSq 4, nearest becomes e and
// the distance of 1 fails. When s equals e, along is 0 and s is taken, so no division by a zero
// length happens.
bool IsPointNearSegment(const Vector2f& x, const Vector2f& s, const Vector2f& e)
{
    const Vector2f se = e - s;
    const float along = Dot(se, x - s);
    Vector2f nearest;
    if (along <= 0.0f)
        nearest = s;
    else
    {
        const float lengthSq = Dot(se, se);
        nearest = lengthSq <= along ? e : s + se * (along / lengthSq);
    }
    return Magnitude(x - nearest) <= 1e-4f;
}

void RemoveCollinearPoints(std::vector<OutlineVertex>& points)
{
    auto at = [&points](size_t i) { return Vector2f(points[i].x, points[i].y); };
    size_t a = 0;
    while (a + 2 < points.size())
    {
        // After a removal a stays put, so the next point is judged from the same anchor: (0,0),
        // (1,0), (2,0), (3,0), (3,3) loses (1,0) and then (2,0) before a moves on.
        if (IsPointNearSegment(at(a + 1), at(a), at(a + 2)))
            points.erase(points.begin() + std::ptrdiff_t(a + 1));
        else
            ++a;
    }
    // The path is closed, but the loop doesn't test its first and last points, so both are tested
    // here with neighbours taken across the seam. The size is checked again each time because a
    // removal may leave only two points.
    if (points.size() >= 3 && IsPointNearSegment(at(0), at(points.size() - 1), at(1)))
        points.erase(points.begin());
    if (points.size() >= 3 && IsPointNearSegment(at(points.size() - 1), at(points.size() - 2), at(0)))
        points.pop_back();
}

namespace
{
// Corners within 1e-5 in both axes share a vertex: the earliest such vertex is found through
// cells of twice that size, so the merge stays linear for large outlines.
class VertexMerger
{
public:
    // The array must be empty at this point: vertices already in it have no cell and would never
    // be found for merging.
    explicit VertexMerger(dynamic_array<Vector2f>& vertices) : m_Vertices(vertices) {}

    uint32_t Add(const Vector2f& corner)
    {
        const int64_t cx = Cell(corner.x), cy = Cell(corner.y);
        uint32_t found = UINT32_MAX;
        // Close corners can fall on both sides of a cell border, so the neighbouring cells are
        // searched too: x values 0.000015 and 0.000022 lie in cells 0 and 1 but are only 0.000007
        // apart.
        for (int64_t dy = -1; dy <= 1; ++dy)
            for (int64_t dx = -1; dx <= 1; ++dx)
            {
                auto bucket = m_Cells.find(Key(cx + dx, cy + dy));
                if (bucket == m_Cells.end())
                    continue;
                for (uint32_t index : bucket->second)
                {
                    const Vector2f& v = m_Vertices[index];
                    // Different cells may produce the same key, so the distance test decides, not
                    // the bucket. Keeping the lowest index makes the result independent of the
                    // order in which cells are visited.
                    if (index < found && std::fabs(v.x - corner.x) <= 1e-5f && std::fabs(v.y - corner.y) <= 1e-5f)
                        found = index;
                }
            }
        if (found != UINT32_MAX)
            return found;
        const uint32_t index = uint32_t(m_Vertices.size());
        m_Vertices.push_back(corner);
        m_Cells[Key(cx, cy)].push_back(index);
        return index;
    }

private:
    static int64_t Cell(float v) { return int64_t(std::floor(double(v) * 50000.0)); }
    static uint64_t Key(int64_t x, int64_t y) { return (uint64_t(x) * 0x9E3779B97F4A7C15ull) ^ uint64_t(y); }

    dynamic_array<Vector2f>& m_Vertices;
    std::unordered_map<uint64_t, std::vector<uint32_t>> m_Cells;
};

void AppendIndex(dynamic_array<uint16_t>& indices, uint16_t index)
{
    if (indices.size() == indices.capacity())
        indices.reserve(indices.capacity() == 0 ? 1 : indices.capacity() * 2);
    indices.push_back(index);
}
} // namespace

void TriangulateOutline(const OutlineGenerator& generator, dynamic_array<Vector2f>& vertices, dynamic_array<uint16_t>& indices,
                        uint32_t round)
{
    // Without paths both output arrays keep their old contents; the later exits leave them empty.
    if (generator.GetPathCount() == 0)
        return;
    vertices.clear_dealloc();
    indices.clear_dealloc();

    PolygonTessellator tessellator;
    std::vector<Vector2f> contour;
    for (const OutlinePath& path : generator.GetPaths())
    {
        std::vector<OutlineVertex> cleaned = path.points;
        RemoveCollinearPoints(cleaned);
        if (cleaned.empty())
            continue;
        contour.clear();
        for (const OutlineVertex& v : cleaned)
            contour.emplace_back(v.x, v.y);
        tessellator.AddContour(contour.data(), contour.size());
    }
    // A failed tessellation simply leaves no triangles.
    if (!tessellator.Tessellate(TessellationWinding::kNonZero, 3))
        return;

    const int32_t* elements = tessellator.GetElements();
    const Vector2f* corners = tessellator.GetVertices();
    const size_t cornerCount = size_t(tessellator.GetElementCount()) * 3;
    VertexMerger merger(vertices);
    for (size_t c = 0; c < cornerCount; ++c)
    {
        const uint32_t index = merger.Add(corners[elements[c]]);
        // Index 65535 still fits; the 65536 after it is the first one refused.
        if (index > 0xFFFF)
        {
            // 16-bit indices cannot name this vertex: no mesh rather than a wrapped one.
            ErrorString(kOutlineTooManyVerticesMessage);
            vertices.clear_dealloc();
            indices.clear_dealloc();
            return;
        }
        AppendIndex(indices, uint16_t(index));
    }
    // Only the lowest bit of round counts. Rounding comes after merging, so vertices that land on
    // the same whole position stay separate; halves go up, 2.5 to 3 and -2.5 to -2.
    if (round & 1)
        for (Vector2f& v : vertices)
        {
            v.x = std::floor(v.x + 0.5f);
            v.y = std::floor(v.y + 0.5f);
        }
}
