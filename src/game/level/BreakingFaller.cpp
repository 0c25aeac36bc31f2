/*
 * Feeds the body's vertical speed to the animator each frame and, on hitting tagged ground that
 * lies lower, plays the break and spawns its pieces. The visibility callbacks keep a flag that
 * gates the sound alone, so a break off screen still spawns everything. Freeze is a separate step
 * that takes the body out of the simulation.
 */
#include "game/level/BreakingFaller.h"

#include "api/math/Vector2.h"
#include "api/math/Vector3.h"
#include "api/objects/Object.h"
#include "api/transforms/Transform.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"
#include "game/util/StateSoundSpawn.h"

namespace Game
{
using cilnat::Ref;
using TolvaEngine::GameObject;
using TolvaEngine::Vector3;

namespace
{
constexpr float kFallerBreakVolume = 0.3f;
} // namespace

void BreakingFaller::Update() { animator->SetFloat(Named(Text::kFallSpeedParameter), body->get_velocity().y); }

void BreakingFaller::OnCollisionEnter2D(Ref<TolvaEngine::Collision2D> collision)
{
    Ref<GameObject> other = collision->get_gameObject();
    if (other->get_tag() != Named(Text::kGroundTag))
        return;
    // Only ground below the faller's origin breaks it.
    if (!(other->get_transform()->get_position().y < get_transform()->get_position().y))
        return;
    PlayNamedState(animator, Text::kFallerBreakState);
    if (onScreen)
        audioSource->PlayOneShot(breakClip, kFallerBreakVolume);
    // Ends up holding the last object spawned, so a debris piece must stay last in the list to be
    // the one mirrored.
    Ref<GameObject> second;
    for (const Ref<GameObject>& prefab : {breakEffectPrefab, debrisPrefab, debrisPrefab})
    {
        second = SpawnHere(this, prefab);
        // A spawned object's scripts may remove the faller as they wake.
        GAME_RETURN_IF_GONE();
    }
    Ref<TolvaEngine::Transform> mirrored = second->get_transform();
    const Vector3 scale = mirrored->get_localScale();
    // The x scale is replaced, not negated: (2, 2, 1) becomes (-1, 2, 1).
    mirrored->set_localScale(Vector3(-1.0f, scale.y, scale.z));
}

void BreakingFaller::Freeze()
{
    body->set_simulated(false);
    body->set_velocity(TolvaEngine::Vector2(0.0f, 0.0f));
    body->set_gravityScale(0.0f);
}
} // namespace Game
