/*
 * Classifies a matrix from the lengths of its three axes and the sign of its determinant;
 * translation plays no part.
 */
#include "core/math/ComputeTransformType.h"

#include <cmath>

#include "core/math/Matrix4x4f.h"

uint32_t ComputeTransformType(const Matrix4x4f& matrix, float epsilon)
{
    const Vector3f x = matrix.GetAxisX();
    const Vector3f y = matrix.GetAxisY();
    const Vector3f z = matrix.GetAxisZ();
    const float lengthX = std::sqrt(x.x * x.x + x.y * x.y + x.z * x.z);
    const float lengthY = std::sqrt(y.x * y.x + y.y * y.y + y.z * y.z);
    const float lengthZ = std::sqrt(z.x * z.x + z.y * z.y + z.z * z.z);

    uint32_t type = 0;
    const bool unit = std::fabs(lengthX - 1.0f) <= epsilon && std::fabs(lengthY - 1.0f) <= epsilon &&
                      std::fabs(lengthZ - 1.0f) <= epsilon;
    if (!unit)
    {
        // Lengths 2, 2, 2 give 1; lengths 1, 1, 2 give 2. Y and Z are each compared with X only,
        // so they may differ from each other by up to twice epsilon.
        const bool uniform = std::fabs(lengthX - lengthY) <= epsilon && std::fabs(lengthX - lengthZ) <= epsilon;
        type = uniform ? 1u : 2u;
    }
    // The sign of the 3x3 determinant tells whether an odd number of axes is mirrored.
    const float determinant = x.x * (y.y * z.z - y.z * z.y) - y.x * (x.y * z.z - x.z * z.y) + z.x * (x.y * y.z - x.z * y.y);
    // Two mirrored axes cancel out and add nothing.
    if (determinant < 0.0f)
        type |= 4u;
    return type;
}
