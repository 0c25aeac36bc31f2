#pragma once
// Outlines of the opaque parts of a sprite's pixels: an opacity mask over the pixel corners
// (optionally grown), contour tracing on it, reduction of the pixel staircase to corners, an
// outward offset, per-path simplification to a target point count and rounding to whole
// pixel corners. Outer outlines ('+') run counter-clockwise with positive area, holes ('-')
// the other way. The paths are read back as cleaned point lists or as one triangle mesh.
// Everything runs on the calling thread; a generator is a local object of its caller.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/containers/dynamic_array.h"
#include "core/math/Rectf.h"
#include "core/math/Vector2f.h"

// One point of an outline path. Traced and copied points carry only x and y.
struct OutlineVertex
{
    float x = 0.0f;
    float y = 0.0f;
    float nx = 0.0f;
    float ny = 0.0f;
    int32_t convexity = 0;       // +1 concave (may be cut away), -1 convex
    float accumulatedCost = 0.0f; // costs of the neighbours removed next to it
    float cost = 0.0f;            // cost of removing it; -1 when it may not be removed
    float moveDistance = 0.0f;    // how far the neighbours move when a convex vertex goes
};
static_assert(sizeof(OutlineVertex) == 32, "outline vertices are read with a 32-byte stride");

inline constexpr int32_t kOutlineOuter = '+';
inline constexpr int32_t kOutlineHole = '-';

// One bit per pixel corner; positions outside the grid read as clear and ignore writes.
class VertexGridMask
{
public:
    void Reset(int32_t width, int32_t height);
    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    bool Test(int32_t x, int32_t y) const;
    void Set(int32_t x, int32_t y);
    void Clear(int32_t x, int32_t y);
    void Toggle(int32_t x, int32_t y);
    // Lowest set bit index (x + y * width), -1 when none.
    int64_t FindFirstSet() const;

private:
    bool Inside(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < m_Width && y < m_Height; }
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    std::vector<uint64_t> m_Bits;
};

class OutlinePath
{
public:
    // The traced staircase becomes its corners pushed out by offset; bounds follow and the
    // result is kept as the reference every simplification starts from.
    void Init(const std::vector<OutlineVertex>& traced, int32_t width, int32_t height, int32_t orientation, float signedArea,
              float offset);
    void ReduceStaircase(float offset);
    // Appends to kept the indices that keep the span a..b within half a pixel of its chord.
    void ReduceSpan(int32_t a, int32_t b, std::vector<int32_t>& kept) const;
    void UpdateBounds();

    // ---- Simplification
    void Simplify(float reduction);
    void UpdateNormal(int32_t i);
    void UpdateConvexity(int32_t i);
    void UpdateConcaveCost(int32_t i);
    void UpdateConvexCost(int32_t i);
    int32_t FindCheapestVertex() const;
    bool RemoveCheapestVertex();
    bool SegmentCrossesPath(const Vector2f& a, const Vector2f& b) const;
    void ClipToBounds();

    std::vector<OutlineVertex> points;
    int32_t width = 0;
    int32_t height = 0;
    int32_t orientation = kOutlineOuter;
    float signedArea = 0.0f;
    float bounds[4] = {0, 0, 0, 0}; // left, bottom, right, top
    std::vector<OutlineVertex> referencePoints;
    std::vector<int32_t> workList;

private:
    int32_t Wrap(int32_t i) const;
    Vector2f At(int32_t i) const;
};

class OutlineGenerator
{
public:
    // pixels: width × height RGBA32 pixels, alpha in the fourth byte, rows one after another.
    // A pixel is opaque when its alpha is above alphaThreshold. Bit 0 of holes keeps holes;
    // dilation grows opacity by that many city-block steps; reduction 0 keeps every point, 1
    // aims at the fewest, negative picks it from the traced area; offset pushes paths out.
    void Generate(const uint8_t* pixels, int32_t width, int32_t height, uint32_t alphaThreshold, int32_t holes, int32_t dilation,
                  float reduction, float offset);

    size_t GetPathCount() const { return m_Paths.size(); }
    const OutlinePath& GetPath(size_t index) const { return m_Paths[index]; }
    std::vector<OutlinePath>& GetPaths() { return m_Paths; }
    const std::vector<OutlinePath>& GetPaths() const { return m_Paths; }
    // The path with the points that lie on their neighbours' segment removed.
    OutlinePath GetCleanPath(size_t index) const;
    // The union of the paths' bounds; false without paths.
    bool GetRect(Rectf& rect) const;

    // Exposed for tests: one contour of the work mask, false when none is left.
    bool TraceNextContour(std::vector<OutlineVertex>& points, int32_t& orientation, float& area);

private:
    void BuildMask(VertexGridMask& mask, const uint8_t* pixels, int32_t width, int32_t height, uint32_t alphaThreshold,
                   int32_t dilation) const;
    bool FindNextContourVertex(int32_t prevX, int32_t prevY, int32_t curX, int32_t curY, int32_t& nextX, int32_t& nextY) const;
    void ClearTracedContour(const std::vector<OutlineVertex>& points);
    float ComputeAutoReduction(float netArea) const;

    std::vector<OutlinePath> m_Paths;
    VertexGridMask m_CornerMask;
    VertexGridMask m_WorkMask;
};

// x lies within 1e-4 of the segment s..e.
bool IsPointNearSegment(const Vector2f& x, const Vector2f& s, const Vector2f& e);
// Removes, in place, every point within 1e-4 of the segment joining its neighbours.
void RemoveCollinearPoints(std::vector<OutlineVertex>& points);

// More distinct corners than 16-bit indices can name.
inline constexpr const char* kOutlineTooManyVerticesMessage =
    "Sprite outline triangulation needs more than 65536 vertices; no mesh is made.";

// The generator's cleaned paths tessellated together (nonzero winding, so holes are cut
// out) into vertices and triangle indices; corners within 1e-5 share a vertex. Bit 0 of
// round snaps vertices to whole pixels. Without paths the outputs are left untouched; more
// than 65536 vertices is reported and leaves both empty.
void TriangulateOutline(const OutlineGenerator& generator, dynamic_array<Vector2f>& vertices, dynamic_array<uint16_t>& indices,
                        uint32_t round);
