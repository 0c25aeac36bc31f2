#include "game/level/SoundRelay.h"

#include "api/audio/AudioSource.h"

namespace Game
{
namespace
{
// The loud sound is meant to stand out over everything the source plays.
constexpr float kLoudVolumeScale = 10.0f;
constexpr float kNormalVolumeScale = 1.0f;
} // namespace

void SoundRelay::PlayLoudSound() { GetComponent<TolvaEngine::AudioSource>()->PlayOneShot(loudSound, kLoudVolumeScale); }

void SoundRelay::PlayNormalSound() { GetComponent<TolvaEngine::AudioSource>()->PlayOneShot(normalSound, kNormalVolumeScale); }

void SoundRelay::StopSound() { GetComponent<TolvaEngine::AudioSource>()->Stop(); }
} // namespace Game
