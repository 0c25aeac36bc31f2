#pragma once
#include <limits>

#include "core/math/AABB.h"

// An axis-aligned box as its two extreme corners. The default value is the empty box that
// accumulating points starts from (min +inf, max -inf).
struct MinMaxAABB
{
    Vector3f min{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                 std::numeric_limits<float>::infinity()};
    Vector3f max{-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                 -std::numeric_limits<float>::infinity()};

    constexpr MinMaxAABB() = default;
    constexpr MinMaxAABB(const Vector3f& mn, const Vector3f& mx) : min(mn), max(mx) {}
    explicit MinMaxAABB(const AABB& box) : min(box.GetMin()), max(box.GetMax()) {}

    void Encapsulate(const Vector3f& p)
    {
        for (int i = 0; i < 3; ++i)
        {
            min[i] = p[i] < min[i] ? p[i] : min[i];
            max[i] = p[i] > max[i] ? p[i] : max[i];
        }
    }
    Vector3f GetCenter() const { return (min + max) * 0.5f; }
    Vector3f GetExtent() const { return (max - min) * 0.5f; }
};
