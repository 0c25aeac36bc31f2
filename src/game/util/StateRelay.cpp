/*
 * Start caches the object's animator and audio source, so it has to run before an active relay is
 * asked to play.
 */
#include "game/util/StateRelay.h"

namespace Game
{
namespace
{
constexpr float kStateRelayVolume = 0.25f;
}

void StateRelay::Start()
{
    animator = GetComponent<TolvaEngine::Animator>();
    audioSource = GetComponent<TolvaEngine::AudioSource>();
}

void StateRelay::PlayStateWithSound()
{
    if (!active)
        return;
    // PlayState tests active again because it is also an entry point of its own.
    PlayState();
    audioSource->PlayOneShot(clip, kStateRelayVolume);
}

void StateRelay::PlayState()
{
    if (active)
        animator->Play(TolvaEngine::Animator::StringToHash(stateName));
}
} // namespace Game
