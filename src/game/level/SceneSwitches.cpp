/*
 * Three independent components answer events by switching other components: one disables a
 * behaviour and enables another, one turns off its collider and replaces its material, and one
 * stops its animation on touching the ground.
 */
#include "game/level/SceneSwitches.h"

#include "api/objects/Object.h"
#include "api/physics/Colliders.h"
#include "api/rendering/Renderer.h"
#include "api/transforms/Transform.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"
#include "game/util/StateSoundSpawn.h"

namespace Game
{
using cilnat::Ref;

void BehaviourSwap::Swap()
{
    behaviourToDisable->set_enabled(false);
    // The disabled script's message may have destroyed the swap.
    GAME_RETURN_IF_GONE();
    behaviourToEnable->set_enabled(true);
}

void ColliderOffReskin::Apply()
{
    GetComponent<TolvaEngine::Collider>()->set_enabled(false);
    GAME_RETURN_IF_GONE();
    GetComponent<TolvaEngine::Renderer>()->set_material(replacementMaterial);
}

void LandingFreeze::Start() { animator = GetComponent<TolvaEngine::Animator>(); }

void LandingFreeze::OnCollisionEnter2D(Ref<TolvaEngine::Collision2D> collision)
{
    if (collision->get_gameObject()->get_tag() != Named(Text::kGroundTag))
        return;
    // The animator goes off before the sprite is set, since a running one could write its own
    // sprite over the landed one.
    animator->set_enabled(false);
    GetComponent<TolvaEngine::SpriteRenderer>()->set_sprite(landedSprite);
    SpawnHere(this, landingEffect);
}
} // namespace Game
