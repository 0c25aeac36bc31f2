#pragma once
#include "core/math/Vector3f.h"

// A plane as a normal and a distance: the signed distance of p is Dot(normal, p) + distance,
// and the side with distances >= 0 is the inside (culling volumes point their normals in).
struct Plane
{
    Vector3f normal;
    float distance = 0.0f;

    constexpr Plane() = default;
    constexpr Plane(const Vector3f& n, float d) : normal(n), distance(d) {}

    float GetDistanceToPoint(const Vector3f& p) const { return Dot(normal, p) + distance; }
    // Divides normal and distance by the normal's length.
    void Normalize()
    {
        const float inverse = 1.0f / Magnitude(normal);
        normal *= inverse;
        distance *= inverse;
    }
};
