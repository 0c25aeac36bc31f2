#pragma once
#include "core/math/Vector3f.h"

// A ray: an origin and a direction, which need not have unit length.
struct Ray
{
    Vector3f origin;
    Vector3f direction;

    constexpr Ray() = default;
    constexpr Ray(const Vector3f& o, const Vector3f& d) : origin(o), direction(d) {}

    Vector3f GetPoint(float distance) const { return origin + direction * distance; }
};
