/*
 * Keeps each switch's flag in step with its animation state. The platform switch follows the
 * player's collider entering and leaving, while the top switch is told directly to turn on or off
 * and also plays a clip.
 */
#include "game/level/parts/Switches.h"

#include "api/audio/AudioSource.h"
#include "api/objects/GameObject.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"
#include "game/util/StateSoundSpawn.h"

namespace Game
{
namespace
{
constexpr float kSwitchVolume = 0.5f;

void PlaySwitchState(TolvaEngine::MonoBehaviour& self, const char* state)
{
    PlayNamedState(self.GetComponent<TolvaEngine::Animator>(), state);
}

bool IsPlayerCollider(const cilnat::Ref<TolvaEngine::Collider2D>& other)
{
    // Compares the tag of the collider's own object, so a child collider with a different tag does
    // not count as the player.
    return other->get_gameObject()->get_tag() == Named(Text::kPlayerTag);
}
} // namespace

void PlatformSwitch::Enter(cilnat::Ref<TolvaEngine::Collider2D> other)
{
    if (!IsPlayerCollider(other))
        return;
    active = true;
    PlaySwitchState(*this, Text::kPressedState);
}

void PlatformSwitch::Exit(cilnat::Ref<TolvaEngine::Collider2D> other)
{
    if (!IsPlayerCollider(other))
        return;
    active = false;
    PlaySwitchState(*this, Text::kReleasedState);
}

void TopSwitch::TurnOn()
{
    PlaySwitchState(*this, Text::kSwitchOnState);
    PlayOwnOneShot(this, onClip, kSwitchVolume);
    on = true;
}

void TopSwitch::TurnOff()
{
    // Without this check, passing the arm of a switch that is already off would replay the off
    // state and its sound.
    if (!on)
        return;
    PlaySwitchState(*this, Text::kSwitchOffState);
    PlayOwnOneShot(this, offClip, kSwitchVolume);
    on = false;
}
} // namespace Game
