/*
 * Plays the pad's press, release and bounce states as the player controller reports contact. The
 * two contact methods ignore colliders without the player tag, and all three rely on the animator
 * cached in Awake.
 */
#include "game/level/SpringPad.h"

#include "api/audio/AudioSource.h"
#include "api/objects/GameObject.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"
#include "game/util/StateSoundSpawn.h"

namespace Game
{
namespace
{
constexpr float kSpringVolume = 0.5f;

bool IsPlayer(const cilnat::Ref<TolvaEngine::Collider2D>& other)
{
    return other->get_gameObject()->get_tag() == Named(Text::kPlayerTag);
}
} // namespace

void SpringPad::Awake() { animator = GetComponent<TolvaEngine::Animator>(); }

void SpringPad::PlayerEntered(cilnat::Ref<TolvaEngine::Collider2D> other)
{
    if (IsPlayer(other))
        PlayNamedState(animator, Text::kSpringPressState);
}

void SpringPad::PlayerLeft(cilnat::Ref<TolvaEngine::Collider2D> other)
{
    if (IsPlayer(other) && !used)
        PlayNamedState(animator, Text::kSpringReleaseState);
}

void SpringPad::Bounce()
{
    // Keeps PlayerLeft from playing the release state over the bounce as the player flies off.
    used = true;
    PlayOwnOneShot(this, bounceSound, kSpringVolume);
    PlayNamedState(animator, Text::kSpringBounceState);
}
} // namespace Game
