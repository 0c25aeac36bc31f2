/*
 * Once activated, moves smoothly after its target each frame, and on request settles once with its
 * parent's arena lock who that target is.
 */
#include "game/actors/ArenaFollower.h"

#include "api/logging/Debug.h"
#include "api/transforms/Transform.h"
#include "game/actors/EnemySteps.h"
#include "game/level/PressurePlatform.h"
#include "game/util/GameText.h"

namespace Game
{
using cilnat::Ref;
using TolvaEngine::Vector3;

void ArenaFollower::Activate()
{
    active = true;
    PlayNamedState(animator, Text::kFollowerActivationState);
}

void ArenaFollower::Update()
{
    if (!active)
        return;
    followOffset.x = -followOffset.x;
    Ref<TolvaEngine::Transform> transform = get_transform();
    // Reads the target before the block below can resolve it, so one must be set before
    // activation.
    const Vector3 desired = target->get_transform()->get_position() - followOffset;
    // followVelocity carries the damping state from frame to frame and should not be reset between
    // them.
    transform->set_position(Vector3::SmoothDamp(transform->get_position(), desired, followVelocity, smoothTime));
    if (!resolveTarget)
        return;
    Ref<TolvaEngine::Transform> parent = transform->get_parent();
    TolvaEngine::Debug::Log(Named("") + parent->get_name());
    Ref<ArenaLock> arena = parent->GetComponent<ArenaLock>();
    // With no visitor the player becomes the target; otherwise the arena's visitor is replaced by
    // this follower's target.
    if (arena->visitor == nullptr)
        target = TolvaEngine::GameObject::FindGameObjectWithTag(Named(Text::kPlayerTag));
    else
        arena->visitor = target;
    resolveTarget = false;
}
} // namespace Game
