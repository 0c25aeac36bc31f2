#pragma once
// A ground enemy that walks back and forth while seen, turns back at ground or platforms under
// a probe point in front of it and, at a periodic check, turns toward the player. When the
// player stands at about its height within reach in front of it and its cooldown has run out,
// it attacks; from then on its own per-frame logic rests for good, and only its animation
// events still face it toward the player or spawn bursts.
#include "api/animation/Animator.h"
#include "api/attributes/RuntimeField.h"
#include "api/audio/AudioClip.h"
#include "api/components/MonoBehaviour.h"
#include "api/objects/GameObject.h"
#include "api/transforms/Transform.h"

namespace Game
{
class PatrolAttacker : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(PatrolAttacker, TolvaEngine::MonoBehaviour)
public:
    using Clips = cilnat::Array<cilnat::Ref<TolvaEngine::AudioClip>>;

    PatrolAttacker() {}

    CIL_FIELD(public, bool, stopped) = false;
    CIL_FIELD(public, bool, attacking) = false;
    // Signed: positive walks toward negative x.
    CIL_FIELD(public, float, speed) = 0.0f;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Transform>, turnProbe);
    // One is played at random on attack.
    CIL_FIELD(public, cilnat::Ref<Clips>, attackSounds);
    // Seconds left before the next attack or turn check.
    CIL_FIELD(public, float, attackCooldown) = 0.0f;
    CIL_FIELD(public, float, attackInterval) = 0.0f;
    // The player; looked up when it starts.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, target);
    // Cleared by the first attack; while set the turn check only faces the target.
    CIL_FIELD(public, bool, patrolling) = true;
    CIL_FIELD(public, bool, visible) = false;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, burstPrefab);

    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, animator);

    CIL_METHOD(public, void, Awake, ());
    CIL_METHOD(public, void, Start, ());
    CIL_METHOD(public, void, Update, ());
    CIL_METHOD(public, void, OnBecameVisible, ()) { visible = true; }
    CIL_METHOD(public, void, OnBecameInvisible, ()) { visible = false; }
    // Reached by name (animation events or messages).
    CIL_METHOD(public, void, Halt, ()) { stopped = true; }
    CIL_METHOD(public, void, FaceTarget, ());
    CIL_METHOD(public, void, SpawnBurst, ());
    CIL_METHOD(public, void, Attack, ());
    CIL_METHOD(public, void, TurnCheck, ());
    CIL_METHOD(public, void, Flip, ());
};
} // namespace Game
