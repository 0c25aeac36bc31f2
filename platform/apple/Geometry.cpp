/*
 * Builds, combines and inverts affine transforms, treating points as row vectors.
 */
#include "apple/Geometry.h"

#include <cmath>

namespace geom
{
AffineTransform MakeRotation(double angle)
{
    const double c = std::cos(angle), s = std::sin(angle);
    return AffineTransform{c, s, -s, c, 0, 0};
}

AffineTransform Concat(const AffineTransform& t1, const AffineTransform& t2)
{
    // Moving by (10, 0) and then turning by (0, 1, -1, 0) gives tx = 0 and ty = 10: the origin is
    // moved first and then turned.
    return AffineTransform{t1.a * t2.a + t1.b * t2.c,         t1.a * t2.b + t1.b * t2.d,
                           t1.c * t2.a + t1.d * t2.c,         t1.c * t2.b + t1.d * t2.d,
                           t1.tx * t2.a + t1.ty * t2.c + t2.tx, t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}

AffineTransform Invert(const AffineTransform& t)
{
    const double det = t.a * t.d - t.b * t.c;
    if (det == 0)
        return t;
    const double a = t.d / det, b = -t.b / det, c = -t.c / det, d = t.a / det;
    // Doubling with tx 10 inverts to a = 0.5 and tx = -5, so x = 3 goes to 16 and back to 3.
    return AffineTransform{a, b, c, d, -(t.tx * a + t.ty * c), -(t.tx * b + t.ty * d)};
}
} // namespace geom
