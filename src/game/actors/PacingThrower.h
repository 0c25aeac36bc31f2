#pragma once
// A ground enemy that faces the player and paces to hold a distance: toward the player when
// it is farther than a range, away when it is nearer. A short ray ahead stops it at ground. On
// a randomized timer it attacks; its animations then call it by name to choose the next
// direction, lob a projectile in an arc toward the player and split two objects upward. The
// attack's and the blocked state's animations clear `attacking` and the two blocked flags,
// which are serialized so that clips can bind them. It acts only while seen.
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
class PacingThrower : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(PacingThrower, TolvaEngine::MonoBehaviour)
public:
    PacingThrower() {}

    // Horizontal distance inside which the thrower backs away.
    CIL_FIELD(public, float, approachRange) = 0.0f;
    // Units per second.
    CIL_FIELD(public, float, baseSpeed) = 0.0f;
    CIL_FIELD(public, float, attackDelay) = 0.0f;
    // Up to this many random seconds more between attacks.
    CIL_FIELD(public, float, attackDelayJitter) = 0.0f;
    // Both carry a Rigidbody2D.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, projectilePrefab);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, splitPrefab);
    // The throw's horizontal speed is the horizontal distance divided by it.
    CIL_FIELD(public, float, throwTime) = 0.0f;
    CIL_FIELD(public, int32_t, maxThrowSpeed) = 100;
    // Lowered by the halt.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, attachedObject);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, throwClip);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Rigidbody2D>, body);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Transform>, player);
    CIL_FIELD(public, bool, attacking) = false;
    // Set when the ray ahead meets ground while walking toward negative, or positive, x.
    CIL_FIELD(public, bool, blockedLeft) = false;
    CIL_FIELD(public, bool, blockedRight) = false;

    // Signed: positive walks toward positive x.
    CIL_RUNTIME_FIELD(public, float, speed) = 0.0f;
    // Counts down to the next attack.
    CIL_RUNTIME_FIELD(public, float, attackTimer) = 0.0f;
    CIL_RUNTIME_FIELD(public, bool, stopped) = false;
    CIL_RUNTIME_FIELD(public, bool, onScreen) = false;
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, animator);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::AudioSource>, audioSource);

    CIL_METHOD(public, void, Awake, ());
    CIL_METHOD(public, void, Update, ());
    CIL_METHOD(public, void, OnBecameVisible, ()) { onScreen = true; }
    CIL_METHOD(public, void, OnBecameInvisible, ()) { onScreen = false; }
    // Reached by name from the thrower's animations.
    CIL_METHOD(public, void, DecideDirection, ());
    CIL_METHOD(public, void, ThrowAtPlayer, ());
    CIL_METHOD(public, void, SplitUp, ());
    CIL_METHOD(public, void, HaltAndLower, ());
    // The health component's defeat halts it.
    CIL_METHOD(public, void, OnDefeated, ()) { HaltAndLower(); }

    // The throw's horizontal speed for the thrower's facing and the horizontal distance to the
    // player.
    static float ThrowSpeed(float scaleX, float distance, float throwTime, int32_t maxThrowSpeed);

private:
    void Pace(float frameTime);
};
} // namespace Game
