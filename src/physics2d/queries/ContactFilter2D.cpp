/*
 * Normalises a contact filter and answers its layer, depth and angle tests. Each test passes
 * everything while its use flag is off. The depth and angle tests order their bounds again, so
 * they also work on a filter that was never sanitised.
 */
#include "physics2d/queries/ContactFilter2D.h"

#include <cmath>
#include <limits>
#include <algorithm>
#include <utility>

namespace
{
constexpr float kFloatMax = std::numeric_limits<float>::max();
}

void ContactFilter2D::Sanitise()
{
    if (std::isinf(minDepth))
        minDepth = -kFloatMax;
    if (std::isinf(maxDepth))
        maxDepth = kFloatMax;
    if (minDepth > maxDepth)
        std::swap(minDepth, maxDepth);

    if (!std::isfinite(minNormalAngle) || minNormalAngle < 0.0f)
        minNormalAngle = 0.0f;
    else
        minNormalAngle = std::min(minNormalAngle, kNormalAngleUpperLimit);
    if (!std::isfinite(maxNormalAngle))
        maxNormalAngle = kNormalAngleUpperLimit;
    else if (maxNormalAngle < 0.0f)
        maxNormalAngle = 0.0f;
    else
        maxNormalAngle = std::min(maxNormalAngle, kNormalAngleUpperLimit);
    if (minNormalAngle > maxNormalAngle)
        std::swap(minNormalAngle, maxNormalAngle);
}

bool ContactFilter2D::AcceptsLayer(uint32_t layer) const
{
    if (!useLayerMask)
        return true;
    // The range check comes first, because shifting a 32-bit value by 32 or more is undefined.
    return layer < 32 && (uint32_t(layerMask) & (1u << layer)) != 0;
}

bool ContactFilter2D::AcceptsDepth(float z) const
{
    if (!useDepth)
        return true;
    const float lower = std::min(minDepth, maxDepth);
    const float upper = std::max(minDepth, maxDepth);
    const bool inside = lower <= z && z <= upper;
    // Both bounds count as inside: with depths 2 and 5, a z of 5 passes the normal test and fails
    // the outside one.
    return useOutsideDepth ? !inside : inside;
}

bool ContactFilter2D::AcceptsNormalAngle(float degrees) const
{
    if (!useNormalAngle)
        return true;
    float lower = std::clamp(minNormalAngle, 0.0f, kNormalAngleUpperLimit);
    float upper = std::clamp(maxNormalAngle, 0.0f, kNormalAngleUpperLimit);
    // Clamping can't reverse ordered bounds, so this swap only serves bounds that were given in
    // reverse.
    if (lower > upper)
        std::swap(lower, upper);
    const bool inside = lower <= degrees && degrees <= upper;
    return useOutsideNormalAngle ? !inside : inside;
}
