#pragma once
#include "core/math/Vector3f.h"

// An axis-aligned box as centre and extent (half size).
struct AABB
{
    Vector3f center;
    Vector3f extent;

    constexpr AABB() = default;
    constexpr AABB(const Vector3f& c, const Vector3f& e) : center(c), extent(e) {}

    Vector3f GetMin() const { return center - extent; }
    Vector3f GetMax() const { return center + extent; }
};

// Four boxes given lane by lane (centre x, y, z and extent x, y, z, four floats each) against
// an array of boxes: true at the first array box that overlaps any of the four (touching
// counts). An empty array gives false.
bool IntersectAABBsWithFourAABBs(const float centerX[4], const float centerY[4], const float centerZ[4],
                                 const float extentX[4], const float extentY[4], const float extentZ[4],
                                 const AABB* boxes, int count);
