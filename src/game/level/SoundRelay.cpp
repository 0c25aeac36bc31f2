#include "game/level/SoundRelay.h"

#include "api/audio/AudioSource.h"
#include "game/util/StateSoundSpawn.h"

namespace Game
{
namespace
{
// The loud sound is meant to stand out over everything the source plays.
constexpr float kLoudVolumeScale = 10.0f;
constexpr float kNormalVolumeScale = 1.0f;
} // namespace

void SoundRelay::PlayLoudSound() { PlayOwnOneShot(this, loudSound, kLoudVolumeScale); }

void SoundRelay::PlayNormalSound() { PlayOwnOneShot(this, normalSound, kNormalVolumeScale); }

void SoundRelay::StopSound() { GetComponent<TolvaEngine::AudioSource>()->Stop(); }
} // namespace Game
