#pragma once
// RaycastHit2D: one hit of a 2D query. The same 40-byte layout as the managed value, whose
// collider field holds the managed object where this one holds the native collider.
#include <cstddef>

#include "core/math/Vector2f.h"

class Collider2D;

struct RaycastHit2D
{
    Vector2f centroid;
    Vector2f point;
    Vector2f normal;
    float distance;
    float fraction;
    Collider2D* m_Collider;
};
static_assert(sizeof(RaycastHit2D) == 40 && offsetof(RaycastHit2D, m_Collider) == 32,
              "RaycastHit2D is shared with the managed value");
