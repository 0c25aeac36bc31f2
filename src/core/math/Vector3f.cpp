/*
 * Builds perpendicular, normalised and interpolated directions for cases where the plain formulas
 * would divide by something near 0.
 */
#include "core/math/Vector3f.h"

#include <algorithm>
#include <cmath>

#include "core/math/Matrix3x3f.h"

Vector3f OrthoNormalVector(const Vector3f& n)
{
    // For a unit n, either y and z or x and y keep a squared length of at least about 0.5, so
    // neither root nears 0. n = (0, 0, 1) gives (0, -1, 0).
    if (std::fabs(n.z) > 0.70710677f)
    {
        const float k = 1.0f / std::sqrt(n.y * n.y + n.z * n.z);
        return {0.0f, -n.z * k, n.y * k};
    }
    const float k = 1.0f / std::sqrt(n.x * n.x + n.y * n.y);
    return {-n.y * k, n.x * k, 0.0f};
}

Vector3f NormalizeRobust(const Vector3f& v, float& outLength, float epsilon)
{
    Vector3f c = v;
    float largest = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        if (std::fabs(c[i]) <= epsilon)
            c[i] = 0.0f;
        largest = std::max(largest, std::fabs(c[i]));
    }
    if (largest == 0.0f)
    {
        outLength = 0.0f;
        return {0.0f, 1.0f, 0.0f};
    }
    c = c / largest; // no overflow or underflow in the squares
    const float length = Magnitude(c);
    outLength = length * largest;
    return c / length;
}

Vector3f SlerpVector3(const Vector3f& a, const Vector3f& b, float t)
{
    const float lengthA = Magnitude(a);
    const float lengthB = Magnitude(b);
    // A vector this short has no dependable direction to rotate.
    if (lengthA < 1e-5f || lengthB < 1e-5f)
        return Lerp(a, b, t);
    const float cosine = Dot(a, b) / (lengthA * lengthB);
    if (cosine > 0.99999f)
        return Lerp(a, b, t);

    const Vector3f unitA = a / lengthA;
    Matrix3x3f rotation;
    // Opposite vectors have a cross product near 0 and so no defined axis; any perpendicular one
    // serves for the half turn.
    if (cosine < -0.99999f)
        rotation.SetAxisAngle(OrthoNormalVector(unitA), t * static_cast<float>(M_PI));
    else
        rotation.SetAxisAngle(Normalize(Cross(a, b)), t * std::acos(cosine));
    const Vector3f rotated = rotation.MultiplyVector3(unitA);
    // Only the unit direction was rotated, so the length is applied here: lengths 2 and 4 at t =
    // 0.5 give 3.
    return rotated * ((1.0f - t) * lengthA + t * lengthB);
}
