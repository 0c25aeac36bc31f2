/*
 * Freezing takes the prop out of the physics simulation, blanks its own sprite and raises the flag
 * that turns a later removal call into a no-op.
 */
#include "game/level/props/RemovableProp.h"

#include "api/objects/Object.h"

namespace Game
{
namespace
{
constexpr int32_t kPropBackOrder = 5;
constexpr int32_t kPropFrontOrder = 6;
constexpr float kPropSoundVolume = 0.5f;
} // namespace

void RemovableProp::Freeze()
{
    keep = true;
    body->set_simulated(false);
    spriteRenderer->set_sprite(nullptr);
    backRenderer->set_sortingOrder(kPropBackOrder);
    spriteRenderer->set_sortingOrder(kPropFrontOrder);
}

void RemovableProp::RemoveUnlessKept()
{
    // Destroys the whole object, not just this component.
    if (!keep)
        TolvaEngine::Object::Destroy(get_gameObject());
}

void RemovableProp::PlayClip(cilnat::Ref<TolvaEngine::AudioClip> clip) { audioSource->PlayOneShot(clip, kPropSoundVolume); }
} // namespace Game
