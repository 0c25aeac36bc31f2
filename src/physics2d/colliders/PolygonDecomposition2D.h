#pragma once
// Turning closed outlines into convex Box2D polygons: the paths are moved into the body's
// frame and cleaned of near-duplicate points, tessellated under the odd winding rule into
// convex pieces of at most eight vertices, and each piece is kept only when a Box2D polygon
// accepts it.
#include <cstdint>

#include "core/containers/dynamic_array.h"
#include "core/math/Matrix4x4f.h"
#include "core/math/Vector2f.h"
#include "graphics/geometry/Polygon2D.h"

class b2Shape;
struct b2Vec2;

// Half of Box2D's linear slop: points closer than this are one point.
inline constexpr float kPolygonWeldDistance2D = 0.0025f;

// Shape status a collider keeps: 0 built, 1 no outline, 2 at least one piece rejected.
enum PolygonShapeStatus2D : int32_t { kPolygonShapesBuilt = 0, kPolygonNoOutline = 1, kPolygonPieceRejected = 2 };

// Appends one polygon shape (skin radius) per accepted piece; true when any was made. A path
// with a non-finite point, or one farther than 1000000 from the origin after the transform,
// is dropped whole.
bool DecomposePolygon(dynamic_array<b2Shape*>& shapes, const Polygon2D& polygon, const Matrix4x4f& relative, const Vector2f& offset,
                      int32_t& status, float weldDistance = kPolygonWeldDistance2D);

// Whether Box2D's polygon construction accepts the points: 3 to 8 points, at least 3 after
// welding, a hull of at least 3 points without tiny edges, and a finite area above epsilon.
bool IsValidPolygon(const b2Vec2* points, int count, float weldDistanceSquared);
