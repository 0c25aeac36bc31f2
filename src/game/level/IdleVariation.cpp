/*
 * Animation events drive both the sounds, which the visibility flag gates, and the idle count,
 * which a random draw can cut short.
 */
#include "game/level/IdleVariation.h"

#include "api/math/Random.h"
#include "game/util/GameText.h"

namespace Game
{
namespace
{
// The switch is certain once the calls since the last one reach this.
constexpr int32_t kCallsToSwitch = 4;
} // namespace

void IdleVariation::Start() { audioSource = GetComponent<TolvaEngine::AudioSource>(); }

void IdleVariation::PlaySound(Ref<TolvaEngine::AudioClip> clip)
{
    if (visible)
        audioSource->PlayOneShot(clip, audioSource->get_volume());
}

void IdleVariation::NextIdle()
{
    idleCalls += 1;
    // The draw is 0 to 3: the first call switches only on a 3, the second on 2 or 3, the fourth on
    // any.
    const int32_t chance = TolvaEngine::Random::Range(int32_t(0), kCallsToSwitch);
    if (idleCalls + chance < kCallsToSwitch)
        return;
    const char* state = idleToggle ? Text::kFirstIdleState : Text::kSecondIdleState;
    animator->Play(TolvaEngine::Animator::StringToHash(System::String::New(state)));
    idleCalls = 0;
    idleToggle = !idleToggle;
}
} // namespace Game
