/*
 * Intersects rays with the plane and formats it as text.
 */
#include "api/math/Plane.h"

#include "api/math/Components.h"

namespace TolvaEngine
{
bool Plane::Raycast(Ray ray, float& enter) const
{
    float vdot = Vector3::Dot(ray.get_direction(), normal);
    // Solves Dot(normal, origin + t * direction) + distance = 0 for t: five units above a floor,
    // looking straight down, -5 / -1 gives 5.
    float ndot = -Vector3::Dot(ray.get_origin(), normal) - distance;
    if (Mathf::Approximately(vdot, 0.0f))
    {
        enter = 0.0f;
        return false;
    }
    enter = ndot / vdot;
    return enter > 0.0f;
}

cilnat::Ref<System::String> Plane::ToString() const
{
    return api::FormatComponents("(normal:({0:F1}, {1:F1}, {2:F1}), distance:{3:F1})",
                                 {normal.x, normal.y, normal.z, distance});
}
} // namespace TolvaEngine
