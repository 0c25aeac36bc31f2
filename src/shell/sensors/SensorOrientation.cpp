/*
 * Each function picks a turn from the orientation code and applies it, keeping no state: code 2 is
 * a half turn about z, codes 3 and 4 are opposite quarter turns, and other codes add none.
 */
#include "shell/sensors/SensorOrientation.h"

#include <cmath>

namespace
{
// The square root of one half as a 32-bit float.
constexpr float kHalfRoot = 0.70710677f;
}

SensorVector3 CompensateVector(SensorVector3 v, int orientation)
{
    switch (orientation)
    {
        case 2: return {-v.x, -v.y, v.z};
        case 3: return {-v.y, v.x, v.z};
        case 4: return {v.y, -v.x, v.z};
        default: return v;
    }
}

SensorQuaternion CompensateAttitude(SensorQuaternion q, int orientation)
{
    SensorQuaternion c;
    switch (orientation)
    {
        case 2: c = {0, 0, 1, 0}; break;
        case 3: c = {0, 0, kHalfRoot, -kHalfRoot}; break;
        case 4: c = {0, 0, -kHalfRoot, -kHalfRoot}; break;
        default: return q;
    }
    // The quaternion product q * c; the order matters, as c * q is a different rotation.
    return {q.w * c.x + q.x * c.w + q.y * c.z - q.z * c.y, q.w * c.y + q.y * c.w + q.z * c.x - q.x * c.z,
            q.w * c.z + q.z * c.w + q.x * c.y - q.y * c.x, q.w * c.w - q.x * c.x - q.y * c.y - q.z * c.z};
}

float CompensateHeading(float heading, int orientation)
{
    const float turn = orientation == 2 ? -180.0f : orientation == 3 ? -270.0f : orientation == 4 ? -90.0f : 0.0f;
    // The added 360 keeps the sum from going negative for headings from 0 up to 360: heading 10
    // with code 3 gives 100 instead of -260.
    return std::fmod(heading + 360.0f + turn, 360.0f);
}
