#include "game/level/SmoothFollower.h"

#include "game/actors/CharacterController2D.h"

namespace Game
{
using TolvaEngine::Vector3;

void SmoothFollower::Awake()
{
    ownTransform = get_transform();
    targetController = target->GetComponent<CharacterController2D>();
}

void SmoothFollower::Update()
{
    if (!followInFixedUpdate)
        Follow();
}

void SmoothFollower::FixedUpdate()
{
    if (followInFixedUpdate)
        Follow();
}

void SmoothFollower::Follow()
{
    // Walking toward positive x keeps the offset; standing or walking the other way mirrors it.
    Vector3 offset = followOffset;
    if (targetController != nullptr && !(targetController->velocity.x > 0.0f))
        offset.x = -offset.x;
    const Vector3 desired = target->get_position() - offset;
    ownTransform->set_position(Vector3::SmoothDamp(ownTransform->get_position(), desired, followVelocity, smoothTime));
}
} // namespace Game
