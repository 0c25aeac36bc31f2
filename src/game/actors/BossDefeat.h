#pragma once
// What the bosses' staged defeats share: the throw up and away from the player, the freeze at the
// top of that throw with time recovering from the slow motion, the bursts of tinted explosions and
// the fly-off. Each step that spawns reports whether the boss is still there afterwards.
#include <initializer_list>

#include "api/components/Component.h"
#include "api/components/MonoBehaviour.h"
#include "api/math/Color.h"
#include "api/objects/GameObject.h"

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
// One burst by the boss: the two pieces tinted, and now and then a spark. False when the boss went.
bool Burst(TolvaEngine::MonoBehaviour& boss, const cilnat::Ref<TolvaEngine::GameObject>& first,
           const cilnat::Ref<TolvaEngine::GameObject>& second, const cilnat::Ref<TolvaEngine::GameObject>& spark,
           const TolvaEngine::Color& tint);
// Falls away with its collider off, ahead when it faces right, else back.
void FlyOff(TolvaEngine::MonoBehaviour& boss, const cilnat::Ref<TolvaEngine::Behaviour>& bodyCollider);

inline constexpr int32_t kBursts = 14;
inline constexpr float kBurstPause = 0.02f;
inline constexpr float kFinalPause = 0.7f;
inline constexpr float kGravity = 10.0f;
inline constexpr float kSlowMotion = 0.25f;
} // namespace Game::BossDefeat
