/*
 * Feeds stored contours to the GLU tessellator and collects triangles through its callbacks, then
 * optionally joins them into larger convex polygons. Vertices travel through GLU as indices
 * disguised as pointers, and the tessellator object itself travels as the polygon data so that the
 * callbacks can reach it. Input points come first in the vertex list and points GLU creates at
 * crossings are appended after them. Triangles must be counter-clockwise before the merge, because
 * it finds neighbours by looking for a shared edge in the opposite direction.
 */
#include "graphics/geometry/PolygonTessellator.h"

#include <GL/glu.h>

#include <algorithm>
#include <unordered_map>

namespace
{
GLdouble GluWinding(TessellationWinding winding)
{
    switch (winding)
    {
    case TessellationWinding::kNonZero: return GLU_TESS_WINDING_NONZERO;
    case TessellationWinding::kPositive: return GLU_TESS_WINDING_POSITIVE;
    case TessellationWinding::kNegative: return GLU_TESS_WINDING_NEGATIVE;
    case TessellationWinding::kAbsGeqTwo: return GLU_TESS_WINDING_ABS_GEQ_TWO;
    case TessellationWinding::kOdd: break;
    }
    // A value outside the enumeration ends up here too and is treated as odd.
    return GLU_TESS_WINDING_ODD;
}

// The data pointer is the one given to gluTessBeginPolygon, so each callback that takes it acts on
// the object being tessellated.
PolygonTessellator* Owner(void* data) { return static_cast<PolygonTessellator*>(data); }

// The primitive type can be ignored because the output consists of separate triangles.
void GLAPIENTRY TessBegin(GLenum, void*) {}
void GLAPIENTRY TessEnd(void*) {}
// Having an edge-flag callback makes GLU emit separate triangles only (no fans or strips).
void GLAPIENTRY TessEdgeFlag(GLboolean, void*) {}
// The vertex pointer is an index in disguise and must not be dereferenced.
void GLAPIENTRY TessVertex(void* vertex, void* data) { Owner(data)->AddTriangleVertex(int32_t(reinterpret_cast<intptr_t>(vertex))); }
// Called where edges cross or points coincide. The new point's index goes back to GLU as its
// vertex handle and later arrives in TessVertex like an input index; the blend weights are not
// needed for bare positions.
void GLAPIENTRY TessCombine(GLdouble coords[3], void*[4], GLfloat[4], void** out, void* data)
{
    *out = reinterpret_cast<void*>(intptr_t(Owner(data)->AddCombinedVertex(coords[0], coords[1])));
}
// The error is just noted here; Tessellate looks at the flag after the polygon has ended.
void GLAPIENTRY TessError(GLenum, void* data) { Owner(data)->SetFailed(); }

typedef void(GLAPIENTRY* TessCallback)();

// (u, v, w) turn left or are collinear.
bool VertexCCW(const Vector2f& u, const Vector2f& v, const Vector2f& w)
{
    // This is twice the signed area of the triangle: (0, 0), (1, 0), (1, 1) gives 1. Zero is
    // accepted, so merged polygons may have straight corners.
    return (u.x * (v.y - w.y) + v.x * (w.y - u.y) + w.x * (u.y - v.y)) >= 0.0f;
}

// Direction matters, so (1, 2) and (2, 1) are different keys. The low half goes through uint32_t
// so that a sign extension cannot spill into the high half.
uint64_t EdgeKey(int32_t from, int32_t to) { return (uint64_t(uint32_t(from)) << 32) | uint32_t(to); }
} // namespace

void PolygonTessellator::AddContour(const Vector2f* points, size_t count)
{
    // A contour is stored as the end of its run of points: contours of 4 and 3 points give ends 4
    // and 7. The input survives Tessellate, so the same contours can be run again under another
    // rule.
    m_Input.insert(m_Input.end(), points, points + count);
    m_ContourEnds.push_back(m_Input.size());
}

void PolygonTessellator::AddTriangleVertex(int32_t index) { m_Triangles.push_back(index); }

int32_t PolygonTessellator::AddCombinedVertex(double x, double y)
{
    // Appending keeps the input indices already handed to GLU valid. The list may reallocate here,
    // which is harmless because GLU reads its positions from a separate array.
    m_Vertices.emplace_back(float(x), float(y));
    return int32_t(m_Vertices.size() - 1);
}

bool PolygonTessellator::Tessellate(TessellationWinding winding, int maxVerticesPerElement)
{
    // Starting from a copy of the input makes index i in the output the same point as index i in
    // the input.
    m_Vertices = m_Input;
    m_Triangles.clear();
    m_Elements.clear();
    m_Failed = false;
    // An element needs room for a triangle, so smaller requests become 3; GetElementCount divides
    // by this adjusted size.
    m_MaxVertices = std::max(3, maxVerticesPerElement);
    // GLU keeps pointers to the coordinates until the polygon ends.
    std::vector<GLdouble> coordinates(m_Input.size() * 3);
    for (size_t i = 0; i < m_Input.size(); ++i)
    {
        coordinates[i * 3 + 0] = m_Input[i].x;
        coordinates[i * 3 + 1] = m_Input[i].y;
        coordinates[i * 3 + 2] = 0.0;
    }
    GLUtesselator* tess = gluNewTess();
    if (tess == nullptr)
        return false;
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GluWinding(winding));
    // A fixed +z normal keeps GLU from estimating one from the points, so counter-clockwise
    // contours count as positive for the winding rules.
    gluTessNormal(tess, 0.0, 0.0, 1.0);
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<TessCallback>(&TessBegin));
    gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<TessCallback>(&TessEnd));
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<TessCallback>(&TessEdgeFlag));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<TessCallback>(&TessVertex));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<TessCallback>(&TessCombine));
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<TessCallback>(&TessError));
    gluTessBeginPolygon(tess, this);
    size_t begin = 0;
    for (size_t end : m_ContourEnds)
    {
        gluTessBeginContour(tess);
        for (size_t i = begin; i < end; ++i)
            gluTessVertex(tess, &coordinates[i * 3], reinterpret_cast<void*>(intptr_t(i)));
        gluTessEndContour(tess);
        begin = end;
    }
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);
    // Triangles emitted before the error are dropped; the element list was cleared at the start
    // and stays empty, though the vertex list does not.
    if (m_Failed)
    {
        m_Triangles.clear();
        return false;
    }
    m_Triangles.resize(m_Triangles.size() - m_Triangles.size() % 3);
    // Triangles come counter-clockwise about the +z normal; keep that for the merge.
    for (size_t t = 0; t < m_Triangles.size(); t += 3)
    {
        const Vector2f& a = m_Vertices[size_t(m_Triangles[t])];
        const Vector2f& b = m_Vertices[size_t(m_Triangles[t + 1])];
        const Vector2f& c = m_Vertices[size_t(m_Triangles[t + 2])];
        if ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x) < 0.0f)
            std::swap(m_Triangles[t + 1], m_Triangles[t + 2]);
    }
    // Triangles already have the layout of three-index elements, so no merge or padding is needed.
    if (m_MaxVertices == 3)
        m_Elements = m_Triangles;
    else
        MergeTrianglesIntoConvexPolygons(m_Vertices.data(), m_Triangles, m_MaxVertices, m_Elements);
    return true;
}

void MergeTrianglesIntoConvexPolygons(const Vector2f* vertices, const std::vector<int32_t>& triangles, int maxVertices,
                                      std::vector<int32_t>& elements)
{
    // Grows each surviving face by absorbing neighbours. For faces 0 1 2 and 0 2 3 with a limit of
    // 4, the walk reaches edge 2 to 0, finds 0 to 2 in the second face and makes 2 3 0 1.
    const size_t faceCount = triangles.size() / 3;
    std::vector<std::vector<int32_t>> faces(faceCount);
    std::vector<bool> alive(faceCount, true);
    // Directed edge (from, to) -> the face that has it.
    std::unordered_map<uint64_t, size_t> edgeFaces;
    edgeFaces.reserve(triangles.size());
    for (size_t f = 0; f < faceCount; ++f)
    {
        faces[f].assign(triangles.begin() + std::ptrdiff_t(f * 3), triangles.begin() + std::ptrdiff_t(f * 3 + 3));
        for (int i = 0; i < 3; ++i)
            edgeFaces[EdgeKey(faces[f][size_t(i)], faces[f][size_t((i + 1) % 3)])] = f;
    }
    for (size_t f = 0; f < faceCount; ++f)
    {
        if (!alive[f])
            continue;
        std::vector<int32_t>& face = faces[f];
        const int32_t start = face[0];
        int32_t current = start;
        // A bound on the steps, so the walk ends even if irregular input keeps it from returning
        // to its start.
        for (size_t guard = 0; guard < 4 * triangles.size() + 8; ++guard)
        {
            const size_t n = face.size();
            // Searched afresh each time because a merge rebuilds the face with the current vertex
            // first.
            const size_t at = size_t(std::find(face.begin(), face.end(), current) - face.begin());
            const int32_t next = face[(at + 1) % n];
            bool merged = false;
            // Two counter-clockwise neighbours run along their shared edge in opposite directions,
            // hence the reversed key.
            auto found = edgeFaces.find(EdgeKey(next, current));
            if (found != edgeFaces.end() && found->second != f && alive[found->second])
            {
                // The shared edge's entries go below: keep the face's index, not the entry.
                const size_t g = found->second;
                std::vector<int32_t>& other = faces[g];
                const size_t m = other.size();
                // The two shared vertices are counted once: two triangles make 3 + 3 - 2 = 4.
                if (n + m - 2 <= size_t(maxVertices))
                {
                    const size_t otherAt = size_t(std::find(other.begin(), other.end(), current) - other.begin()); // a in other
                    // The other face runs from b to a, so b sits just before a in it.
                    const size_t otherNextAt = (otherAt + m - 1) % m;                                                 // b in other
                    const Vector2f& a = vertices[current];
                    const Vector2f& b = vertices[next];
                    const Vector2f& prevA = vertices[face[(at + n - 1) % n]];
                    const Vector2f& afterA = vertices[other[(otherAt + 1) % m]];
                    const Vector2f& beforeB = vertices[other[(otherNextAt + m - 1) % m]];
                    const Vector2f& afterB = vertices[face[(at + 2) % n]];
                    // Corners away from the shared edge keep their neighbours, so testing its two
                    // ends is enough to keep a convex union.
                    if (VertexCCW(prevA, a, afterA) && VertexCCW(beforeB, b, afterB))
                    {
                        // a, then the other face from after a round to before b, then b and
                        // the rest of this face.
                        std::vector<int32_t> joined;
                        joined.reserve(n + m - 2);
                        joined.push_back(current);
                        for (size_t k = (otherAt + 1) % m; k != otherNextAt; k = (k + 1) % m)
                            joined.push_back(other[k]);
                        for (size_t k = (at + 1) % n; k != at; k = (k + 1) % n)
                            joined.push_back(face[k]);
                        edgeFaces.erase(EdgeKey(current, next));
                        edgeFaces.erase(EdgeKey(next, current));
                        // The absorbed face's outer edges now belong to f. The owner is compared
                        // because another face may have registered the same directed edge.
                        for (size_t k = 0; k < m; ++k)
                        {
                            auto e = edgeFaces.find(EdgeKey(other[k], other[(k + 1) % m]));
                            if (e != edgeFaces.end() && e->second == g)
                                e->second = f;
                        }
                        alive[g] = false;
                        other.clear();
                        face.swap(joined);
                        merged = true;
                    }
                }
            }
            // The current vertex stays put after a merge, since a new edge now leaves it and may
            // allow another merge.
            if (merged)
                continue;
            if (next == start)
                break;
            current = next;
        }
    }
    elements.clear();
    for (size_t f = 0; f < faceCount; ++f)
    {
        if (!alive[f])
            continue;
        // With a limit of 4, a face left as a triangle is written as three indices and one -1.
        for (int i = 0; i < maxVertices; ++i)
            elements.push_back(size_t(i) < faces[f].size() ? faces[f][size_t(i)] : PolygonTessellator::kUndefinedIndex);
    }
}
