/*
 * Adds an offset to the follow camera in each frame in which the target is within the radius
 * measured at Start.
 */
#include "game/level/CameraPullZone.h"

#include <algorithm>

#include "api/components/Camera.h"
#include "api/math/Color.h"
#include "api/math/Vector3.h"
#include "api/transforms/Transform.h"
#include "api/ui/Graphics.h"

namespace Game
{
using TolvaEngine::Vector3;

void CameraPullZone::Start()
{
    if (followCamera == nullptr)
        followCamera = TolvaEngine::Camera::get_main()->GetComponent<FollowCamera2D>();
    radiusSquared = pullRadius * pullRadius;
}

void CameraPullZone::Update()
{
    const Vector3 v = target->get_transform()->get_position() - get_transform()->get_position();
    // The strict test also turns away a radius of 0, which would otherwise divide by zero below.
    if (!(v.get_sqrMagnitude() < radiusSquared))
        return;
    // With radius 100 and inner share 0.25, a distance of 62.5 gives (0.625 - 0.25) / 0.75 = 0.5,
    // so half the distance is pulled.
    const float t = std::clamp((v.get_magnitude() / pullRadius - innerFraction) / (1.0f - innerFraction), 0.0f, 1.0f);
    followCamera->AddFrameOffset(-v * (1.0f - t));
}

void CameraPullZone::OnDrawGizmos()
{
    if (!drawGizmo)
        return;
    TolvaEngine::Gizmos::set_color(TolvaEngine::Color(0.0f, 0.0f, 1.0f, 1.0f));
    TolvaEngine::Gizmos::DrawWireSphere(get_transform()->get_position(), pullRadius);
}
} // namespace Game
