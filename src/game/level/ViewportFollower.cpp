#include "game/level/ViewportFollower.h"

#include "api/math/Mathf.h"

namespace Game
{
using TolvaEngine::Mathf;
using TolvaEngine::Vector3;

namespace
{
constexpr float kFollowerNearestDepth = 1.0f;
} // namespace

void ViewportFollower::Start()
{
    ownTransform = get_transform();
    cam = useMainCamera ? TolvaEngine::Camera::get_main() : camera;
    camTransform = cam->get_transform();
}

void ViewportFollower::Follow()
{
    if (!clampToScreen)
    {
        ownTransform->set_position(cam->WorldToViewportPoint(target->get_position() + offset));
        return;
    }
    // A target behind the camera is brought in front of it first, so the clamp keeps its side.
    Vector3 relative = camTransform->InverseTransformPoint(target->get_position());
    relative.z = Mathf::Max(relative.z, kFollowerNearestDepth);
    Vector3 shown = cam->WorldToViewportPoint(camTransform->TransformPoint(relative + offset));
    shown.x = Mathf::Clamp(shown.x, margin, 1.0f - margin);
    shown.y = Mathf::Clamp(shown.y, margin, 1.0f - margin);
    ownTransform->set_position(shown);
}
} // namespace Game
