#pragma once
// Tessellation of closed 2-D outlines into polygons, through the GLU tessellator. Contours
// are added first, then tessellated under a winding rule; the result is a vertex list and
// a list of elements, each `maxVerticesPerElement` vertex indices long with -1 after the
// last vertex of a shorter element. GLU gives triangles; with a larger element size the
// triangles are merged into convex polygons across their shared edges.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/math/Vector2f.h"

enum class TessellationWinding : int32_t
{
    kOdd = 0,
    kNonZero = 1,
    kPositive = 2,
    kNegative = 3,
    kAbsGeqTwo = 4,
};

class PolygonTessellator
{
public:
    static constexpr int32_t kUndefinedIndex = -1;

    // Copies the points (closed implicitly: the last joins the first).
    void AddContour(const Vector2f* points, size_t count);
    // False when GLU reports an error; an empty result is not an error.
    bool Tessellate(TessellationWinding winding, int maxVerticesPerElement);

    int GetElementCount() const { return m_MaxVertices > 0 ? int(m_Elements.size() / size_t(m_MaxVertices)) : 0; }
    const int32_t* GetElements() const { return m_Elements.data(); }
    const Vector2f* GetVertices() const { return m_Vertices.data(); }
    int GetVertexCount() const { return int(m_Vertices.size()); }

    // Exposed for the tessellator's callbacks.
    void AddTriangleVertex(int32_t index);
    int32_t AddCombinedVertex(double x, double y);
    void SetFailed() { m_Failed = true; }

private:
    std::vector<Vector2f> m_Input;
    std::vector<size_t> m_ContourEnds;
    std::vector<Vector2f> m_Vertices;
    std::vector<int32_t> m_Triangles;
    std::vector<int32_t> m_Elements;
    int m_MaxVertices = 0;
    bool m_Failed = false;
};

// Merges counter-clockwise triangles (three indices each) into convex polygons of at most
// `maxVertices` vertices: for each face in order, across each of its edges in turn, the face
// on the other side joins it when the union has at most `maxVertices` vertices and stays
// convex at both ends of the shared edge. Writes elements padded with -1.
void MergeTrianglesIntoConvexPolygons(const Vector2f* vertices, const std::vector<int32_t>& triangles, int maxVertices,
                                      std::vector<int32_t>& elements);
