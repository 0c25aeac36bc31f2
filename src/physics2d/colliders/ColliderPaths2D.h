#pragma once
// Collider outlines as fixed-point paths (coordinates times 10000000 in 64-bit integers),
// the form in which outlines are merged with Clipper.
#include <cstdint>
#include <vector>

#include "core/math/Matrix4x4f.h"
#include "core/math/Vector2f.h"
#include "graphics/geometry/Polygon2D.h"

struct FixedPoint2D
{
    int64_t x;
    int64_t y;
};
typedef std::vector<FixedPoint2D> FixedPointPath2D;
typedef std::vector<FixedPointPath2D> FixedPointPaths2D;

inline constexpr float kFixedPointScale2D = 10000000.0f;
inline constexpr float kFixedPointInverseScale2D = 0.0000001f;

// Each path of the polygon, every point plus the offset and transformed, scaled and
// truncated toward zero, appended to `out`. A path with a non-finite point, or one farther
// than 1000000 from the origin after the transform, is dropped whole: it would leave the
// range Clipper works in.
void AppendFixedPointPaths(const Polygon2D& polygon, const Matrix4x4f& relative, const Vector2f& offset, FixedPointPaths2D& out);
// The union of the paths (closed subjects, non-zero fill), cleaned with distance 1.415.
// Clipper's refusal of a path leaves no paths and false.
bool MergeFixedPointPaths(FixedPointPaths2D& paths);
// The paths back as points times `scale`.
void FixedPointPathsToPolygon(const FixedPointPaths2D& paths, float scale, Polygon2D& out);
