#pragma once
// The game's general thrown or fired object. Its settings choose the motion: a glide along a
// direction that may slow down, a launch with a random velocity, an upward drift and a
// sinusoidal bob. A fuse can make it explode; bounces off things sound and raise dust; hitting
// the ground or an ordinary enemy can break it after a number of bounces, leaving it inert with
// a broken look and debris. Other scripts steer it through `speed`, `driftSpeed` and `direction`.
#include "api/animation/Animator.h"
#include "api/attributes/RuntimeField.h"
#include "api/audio/AudioClip.h"
#include "api/audio/AudioSource.h"
#include "api/components/MonoBehaviour.h"
#include "api/math/Color.h"
#include "api/math/Vector2.h"
#include "api/objects/GameObject.h"
#include "api/physics2d/Collision2D.h"
#include "api/physics2d/Physics2DComponents.h"
#include "api/rendering/Renderer.h"
#include "api/rendering/Sprite.h"
#include "cilnat/System/Collections/IEnumerator.h"

namespace Game
{
class Projectile : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(Projectile, TolvaEngine::MonoBehaviour)
public:
    Projectile() {}

    // What the player loses when this touches it.
    CIL_FIELD(public, int32_t, contactDamage) = 1;
    // The player's shots that touch it are blocked.
    CIL_FIELD(public, bool, blocksShots) = false;
    CIL_FIELD(public, TolvaEngine::Vector2, direction) = TolvaEngine::Vector2(0.0f, 0.0f);
    // Along direction; also the horizontal speed of the drift.
    CIL_FIELD(public, float, speed) = 1.0f;
    CIL_FIELD(public, float, driftSpeed) = 0.0f;
    // Taken off speed and driftSpeed per second while they exceed 0.1.
    CIL_FIELD(public, float, deceleration) = 0.0f;
    CIL_FIELD(public, bool, drift) = false;
    CIL_FIELD(public, bool, bob) = false;
    CIL_FIELD(public, float, bobDivisor) = 0.0f;
    CIL_FIELD(public, float, fuseTime) = 0.0f;
    CIL_FIELD(public, bool, explodeOnFuse) = false;
    CIL_FIELD(public, bool, physicsLaunch) = false;
    CIL_FIELD(public, float, launchSpeedXMin) = 0.0f;
    CIL_FIELD(public, float, launchSpeedXMax) = 0.0f;
    CIL_FIELD(public, float, launchSpeedY) = 0.0f;
    // Above 0: the vertical launch speed is drawn between launchSpeedY and this.
    CIL_FIELD(public, float, launchSpeedYMax) = 0.0f;
    CIL_FIELD(public, bool, randomDirection) = false;
    CIL_FIELD(public, bool, aimAtPlayer) = false;
    CIL_FIELD(public, float, blinkDelay) = 0.0f;
    CIL_FIELD(public, bool, breakOnImpact) = false;
    // Impacts that do not break it yet.
    CIL_FIELD(public, int32_t, bounces) = 0;
    // Empty: the break shows the break sprites instead of a state.
    CIL_FIELD(public, cilnat::Ref<System::String>, breakState) = System::String::New("");
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Sprite>, breakSpriteHigh);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Sprite>, breakSpriteLow);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, debrisPrefab);
    // 1: one piece of debris; otherwise two, the second mirrored.
    CIL_FIELD(public, int32_t, debrisMode) = 0;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, breakSound);
    // Without it bounces are silent and raise no dust.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, bounceSound);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, eventSound);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, explosionEffect);
    CIL_FIELD(public, bool, soundsEnabled) = true;

    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, animator);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::AudioSource>, audioSource);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Rigidbody2D>, body);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::SpriteRenderer>, spriteRenderer);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Sprite>, initialSprite);
    CIL_RUNTIME_FIELD(public, TolvaEngine::Color, normalColor) = TolvaEngine::Color(0.0f, 0.0f, 0.0f, 0.0f);
    CIL_RUNTIME_FIELD(public, float, bobAngle) = 0.0f;
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, secondDebris);
    // What ResetState restores.
    CIL_RUNTIME_FIELD(public, float, initialFuseTime) = 0.0f;
    CIL_RUNTIME_FIELD(public, float, initialSpeed) = 0.0f;
    CIL_RUNTIME_FIELD(public, float, initialDriftSpeed) = 0.0f;
    CIL_RUNTIME_FIELD(public, int32_t, initialBounces) = 0;

    CIL_METHOD(public, void, Awake, ());
    CIL_METHOD(public, void, Start, ());
    CIL_METHOD(public, void, Update, ());
    CIL_METHOD(public, void, OnCollisionEnter2D, (cilnat::Ref<TolvaEngine::Collision2D> collision));
    CIL_METHOD(public, void, OnBecameVisible, ()) { soundsEnabled = true; }
    CIL_METHOD(public, void, OnBecameInvisible, ()) { soundsEnabled = false; }

    // Leaves the explosion effect and removes the projectile.
    CIL_METHOD(public, void, Explode, ());
    CIL_METHOD(public, void, ResetState, ());
    // Reached by name: animation events and invokes.
    CIL_METHOD(public, void, ExplodeIfNamed, ());
    CIL_METHOD(public, void, DisableCollider, ());
    CIL_METHOD(public, void, PlayEventSound, ());
    CIL_METHOD(public, void, MakeKinematic, ());
    // Blinks a hundred times after blinkDelay, visible at the end.
    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, ProjectileBlink, ());

private:
    void Bounce();
    void Break(const cilnat::Ref<TolvaEngine::Collision2D>& collision);
    void SpawnAtPose(const cilnat::Ref<TolvaEngine::GameObject>& prefab);
    void SetColliderEnabled(bool enabled);
    bool NameIs(const char* name);
};
} // namespace Game
