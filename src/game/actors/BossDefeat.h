#pragma once
// What the bosses' staged defeats share: the throw up and away from the player, the freeze at the
// top of that throw with time recovering from the slow motion, the bursts of tinted explosions and
// the fly-off. Each step that spawns reports whether the boss is still there afterwards.
#include <initializer_list>

#include "api/components/Component.h"
#include "api/components/MonoBehaviour.h"
#include "api/audio/AudioClip.h"
#include "api/math/Color.h"
#include "api/objects/GameObject.h"
#include "api/transforms/Transform.h"
#include "cilnat/System/Collections/IEnumerator.h"

namespace Game::BossDefeat
{
// Puts the effect at each object found by the tag and named one of the names, then destroys the
// object. False when the boss went meanwhile.
bool ClearTagged(TolvaEngine::MonoBehaviour& boss, const char* tag, std::initializer_list<const char*> names,
                 const cilnat::Ref<TolvaEngine::GameObject>& effect);
// Launches the piece prefab upward from above the boss; none when the boss went meanwhile.
cilnat::Ref<TolvaEngine::GameObject> LaunchPiece(TolvaEngine::MonoBehaviour& boss, const cilnat::Ref<TolvaEngine::GameObject>& prefab);
// Faces the boss (and the piece, when thrown left) and throws it right or left.
void Throw(TolvaEngine::MonoBehaviour& boss, const cilnat::Ref<TolvaEngine::GameObject>& piece, bool toRight);
// Each defeated frame: once the boss starts to fall with its collider on it stops, floats and
// starts its explosions by name; then time recovers toward 1. False when the boss went.
bool UpdateFall(TolvaEngine::MonoBehaviour& boss, const cilnat::Ref<TolvaEngine::Behaviour>& bodyCollider);
// Speeds time up in proportion to itself each frame; past 1 it is set back to 1.
void RecoverTimeScale();
// What the chain of explosions spawns: two tinted pieces each burst and now and then a spark.
struct Pieces
{
    cilnat::Ref<TolvaEngine::GameObject> first;
    cilnat::Ref<TolvaEngine::GameObject> second;
    cilnat::Ref<TolvaEngine::GameObject> spark;
    TolvaEngine::Color tint;
};
// The chain of bursts by the boss, its final sound and state, then the fly-off with its sound:
// the boss falls away with its collider off, ahead when it faces right, else back. A reward, when
// given, appears at its point as the boss flies off.
cilnat::Ref<System::Collections::IEnumerator> Explosions(cilnat::Ref<TolvaEngine::MonoBehaviour> boss, Pieces pieces,
                                                         cilnat::Ref<TolvaEngine::AudioClip> finalSound,
                                                         cilnat::Ref<TolvaEngine::AudioClip> flyOffSound,
                                                         cilnat::Ref<TolvaEngine::Behaviour> bodyCollider,
                                                         cilnat::Ref<TolvaEngine::GameObject> reward = nullptr,
                                                         cilnat::Ref<TolvaEngine::Transform> rewardPoint = nullptr);
// Shows the overlay's renderer at the main camera, detached from its parent.
void ShowOverlay(const cilnat::Ref<TolvaEngine::GameObject>& overlay);

inline constexpr float kGravity = 10.0f;
inline constexpr float kSlowMotion = 0.25f;
} // namespace Game::BossDefeat
