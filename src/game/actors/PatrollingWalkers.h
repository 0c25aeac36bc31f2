#pragma once
// Two ground enemies that walk back and forth while seen and turn when a probe point in front
// of them touches an obstacle. Both face and walk toward negative x only at a local scale x of
// exactly 1, toward positive x otherwise, and both leave damage and death to their health
// component. The dropping walker drops an object at intervals, turns at once, and grows faster
// and hops at two health values; the shooting walker stops at intervals to attack and turns
// only through its turn animation.
#include "api/animation/Animator.h"
#include "api/attributes/RuntimeField.h"
#include "api/audio/AudioClip.h"
#include "api/audio/AudioSource.h"
#include "api/components/MonoBehaviour.h"
#include "api/objects/GameObject.h"
#include "api/physics2d/Physics2DComponents.h"
#include "api/transforms/Transform.h"

namespace Game
{
class DroppingWalker : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(DroppingWalker, TolvaEngine::MonoBehaviour)
public:
    DroppingWalker() {}

    // Units per second.
    CIL_FIELD(public, float, speed) = 20.0f;
    // Added to the speed at each health threshold.
    CIL_FIELD(public, float, speedBoost) = 10.0f;
    CIL_FIELD(public, float, dropInterval) = 2.0f;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, dropPrefab);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, dropClip);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, phaseClip);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Transform>, turnProbe);

    // Seconds of walking on screen to the next drop.
    CIL_RUNTIME_FIELD(public, float, dropTimer) = 2.0f;
    CIL_RUNTIME_FIELD(public, bool, stopped) = false;
    CIL_RUNTIME_FIELD(public, bool, onScreen) = false;
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, animator);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::AudioSource>, audioSource);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Rigidbody2D>, body);

    CIL_METHOD(public, void, Awake, ());
    CIL_METHOD(public, void, Update, ());
    CIL_METHOD(public, void, OnBecameVisible, ()) { onScreen = true; }
    CIL_METHOD(public, void, OnBecameInvisible, ()) { onScreen = false; }
    // Reached by name: the health component's defeat and hit messages fit them.
    CIL_METHOD(public, void, Halt, ());
    CIL_METHOD(public, void, CheckHealthPhase, ());
    CIL_METHOD(public, void, OnDefeated, ()) { Halt(); }
    // Sent before the hit's damage is taken off: the thresholds apply to the health before it.
    CIL_METHOD(public, void, OnHit, ()) { CheckHealthPhase(); }
    CIL_METHOD(public, void, Flip, ());
};

class ShootingWalker : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(ShootingWalker, TolvaEngine::MonoBehaviour)
public:
    ShootingWalker() {}

    // Units per second.
    CIL_FIELD(public, float, speed) = 2.0f;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, projectilePrefab);
    // Seconds of walking between attacks.
    CIL_FIELD(public, float, attackInterval) = 0.0f;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, stepClip);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Transform>, turnProbe);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Rigidbody2D>, body);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Transform>, player);

    // An attack is under way: the walker stands until the attack ends.
    CIL_RUNTIME_FIELD(public, bool, busy) = false;
    CIL_RUNTIME_FIELD(public, float, attackTimer) = 0.0f;
    CIL_RUNTIME_FIELD(public, bool, stopped) = false;
    CIL_RUNTIME_FIELD(public, bool, onScreen) = false;
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, animator);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::AudioSource>, audioSource);

    CIL_METHOD(public, void, Awake, ());
    CIL_METHOD(public, void, Start, ());
    CIL_METHOD(public, void, Update, ());
    CIL_METHOD(public, void, OnBecameVisible, ()) { onScreen = true; }
    CIL_METHOD(public, void, OnBecameInvisible, ()) { onScreen = false; }
    // Reached by name from the walker's animations and messages.
    CIL_METHOD(public, void, Shoot, ());
    CIL_METHOD(public, void, EndAttack, ()) { busy = false; }
    CIL_METHOD(public, void, TurnAround, ());
    CIL_METHOD(public, void, CheckPlayerBehind, ());
    CIL_METHOD(public, void, PlayStep, ());
    CIL_METHOD(public, void, Halt, ());
    // The health component's defeat message.
    CIL_METHOD(public, void, OnDefeated, ()) { Halt(); }
    CIL_METHOD(public, void, Attack, ());
};
} // namespace Game
