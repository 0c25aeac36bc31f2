/*
 * Plain centre and radius; the default is a point at the origin.
 */
#pragma once
#include "core/math/Vector3f.h"

struct Sphere
{
    Vector3f center;
    float radius = 0.0f;

    constexpr Sphere() = default;
    constexpr Sphere(const Vector3f& c, float r) : center(c), radius(r) {}
};
