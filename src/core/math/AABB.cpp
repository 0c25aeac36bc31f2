/*
 * Compares four lanes against one array box at a time, by centre distance on each axis, and
 * returns at the first array box that meets a lane.
 */
#include "core/math/AABB.h"

#include <cmath>

bool IntersectAABBsWithFourAABBs(const float centerX[4], const float centerY[4], const float centerZ[4],
                                 const float extentX[4], const float extentY[4], const float extentZ[4],
                                 const AABB* boxes, int count)
{
    for (int i = 0; i < count; ++i)
    {
        const AABB& b = boxes[i];
        bool any = false;
        // Four lanes side by side; the compiler vectorises this loop.
        for (int lane = 0; lane < 4; ++lane)
        {
            // Centres 0 and 3 with extents 1 and 2 touch on that axis, since 3 <= 3. A NaN fails
            // the comparison, so its lane misses.
            const bool overlap = std::fabs(centerX[lane] - b.center.x) <= extentX[lane] + b.extent.x &&
                                 std::fabs(centerY[lane] - b.center.y) <= extentY[lane] + b.extent.y &&
                                 std::fabs(centerZ[lane] - b.center.z) <= extentZ[lane] + b.extent.z;
            any |= overlap;
        }
        if (any)
            return true;
    }
    return false;
}
