#pragma once
// One level of one of the player's weapons, and one shot fired with it. The prefab's fields
// describe the level (icon, number, price and prefab of the next level, pool size, firing
// delays); each instance is a shot that launches, flies by its kind (straight, rocket, lobbed,
// physical, charged, emitter), expires, and hits, is blocked, lands or explodes by what its
// trigger touches.
#include "api/animation/Animator.h"
#include "api/attributes/RuntimeField.h"
#include "api/audio/AudioClip.h"
#include "api/audio/AudioSource.h"
#include "api/components/MonoBehaviour.h"
#include "api/objects/GameObject.h"
#include "api/physics2d/Physics2DComponents.h"
#include "api/rendering/Renderer.h"
#include "api/rendering/Sprite.h"

namespace Game
{
class WeaponShot : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(WeaponShot, TolvaEngine::MonoBehaviour)
public:
    using Prefabs = cilnat::Array<cilnat::Ref<TolvaEngine::GameObject>>;

    WeaponShot() {}

    // The weapon level.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Sprite>, icon);
    CIL_FIELD(public, int32_t, level) = 1;
    // Inactive copies the player controller makes in advance.
    CIL_FIELD(public, int32_t, poolSize) = 1;
    // Age at which a live shot expires.
    CIL_FIELD(public, float, lifetime) = 1.0f;
    // After this the weapon may fire again.
    CIL_FIELD(public, float, refireTime) = 1.0f;
    CIL_FIELD(public, float, speed) = 1.0f;
    CIL_FIELD(public, int32_t, damage) = 0;
    // Set: physical and charged shots leave sideways instead of upward.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, sidewaysLaunch);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Sprite>, restSprite);
    // Where an ordinary shot meets the ground.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, impactEffect);
    // Handed to a hit Damageable.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, hitEffect);
    CIL_FIELD(public, bool, randomRotation) = false;
    CIL_FIELD(public, float, rotationRangeUp) = 0.0f;
    CIL_FIELD(public, float, rotationRangeDown) = 0.0f;
    // Four extra shots fanned out at Start.
    CIL_FIELD(public, bool, spreadShot) = false;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, extraShot);
    CIL_FIELD(public, bool, multiShot) = false;
    CIL_FIELD(public, int32_t, multiShotCount) = 0;
    // Width of the random whole number added to speed at Start.
    CIL_FIELD(public, int32_t, speedVariation) = 0;
    CIL_FIELD(public, float, speedFactor) = 0.0f;
    CIL_FIELD(public, bool, isRocket) = false;
    CIL_FIELD(public, float, maxSpeed) = 0.0f;
    CIL_FIELD(public, float, acceleration) = 0.0f;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, explosion);
    // At the shot's pose when it explodes.
    CIL_FIELD(public, cilnat::Ref<Prefabs>, explosionDebris);
    // Around the shot when it explodes.
    CIL_FIELD(public, cilnat::Ref<Prefabs>, scatteredDebris);
    // What rockets and emitters give off.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, emission);
    CIL_FIELD(public, float, emissionInterval) = 0.0f;
    CIL_FIELD(public, bool, isLobbed) = false;
    // Launched by Release.
    CIL_FIELD(public, bool, isCharged) = false;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, shotSound);
    CIL_FIELD(public, float, launchUpMin) = 0.0f;
    CIL_FIELD(public, float, launchUpMax) = 0.0f;
    CIL_FIELD(public, float, launchForwardMin) = 0.0f;
    CIL_FIELD(public, float, launchForwardMax) = 0.0f;
    // An expiring physical shot blinks instead of vanishing.
    CIL_FIELD(public, bool, blinkAtEnd) = false;
    // Moved by its body's velocity.
    CIL_FIELD(public, bool, isPhysical) = false;
    // Radians per second of the launch wobble.
    CIL_FIELD(public, float, wobbleFrequency) = 12.0f;
    CIL_FIELD(public, bool, isEmitter) = false;
    // Only sounds at Start, does nothing in Update and ignores the ground.
    CIL_FIELD(public, bool, dormant) = false;
    // Cloned and pushed away when the shot is blocked.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Rigidbody2D>, deflectEffect);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, fireSound);
    // Stops meeting pass-through platforms.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Collider2D>, ownCollider);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, deflectSound);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, casing);
    // The pause between automatic shots is shotDelay plus a draw within the jitter.
    CIL_FIELD(public, float, shotDelay) = 0.0f;
    CIL_FIELD(public, float, shotDelayJitter) = 0.0f;
    // None at the last level.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, nextLevel);
    CIL_FIELD(public, int32_t, upgradePrice) = 0;
    // The weapon menu shows it as new until it is first chosen.
    CIL_FIELD(public, bool, isNew) = true;

    // What the flow manager and the player's weapon choice know of a weapon level: the weapon
    // set it belongs to (0 to 4), the sprites its shots show and how many it fires at once,
    // and how a launched shot takes its velocity.
    CIL_FIELD(public, int32_t, setIndex) = 0;
    CIL_FIELD(public, cilnat::Ref<cilnat::Array<cilnat::Ref<TolvaEngine::Sprite>>>, shotSprites);
    CIL_FIELD(public, int32_t, shotCount) = 1;
    // Half the velocity of the body it is fired from.
    CIL_FIELD(public, bool, inheritVelocity) = false;
    // A random throw within the launch ranges, forward along the x scale.
    CIL_FIELD(public, bool, randomThrow) = false;
    CIL_FIELD(public, bool, sideShot) = false;
    // What an upward shot of this weapon is; without it the weapon itself, turned up.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, upShotPrefab);

    CIL_RUNTIME_FIELD(public, float, age) = 0.0f;
    CIL_RUNTIME_FIELD(public, float, baseSpeed) = 0.0f;
    CIL_RUNTIME_FIELD(public, int32_t, speedVariationApplied) = 0;
    CIL_RUNTIME_FIELD(public, float, rotationOffset) = 0.0f;
    CIL_RUNTIME_FIELD(public, float, emissionTimer) = 0.0f;
    CIL_RUNTIME_FIELD(public, float, wobble) = 0.0f;
    // A hit or block was handled.
    CIL_RUNTIME_FIELD(public, bool, hasHit) = false;
    // Until the first landing, hit or block.
    CIL_RUNTIME_FIELD(public, bool, isLive) = true;
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, animator);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::SpriteRenderer>, spriteRenderer);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::AudioSource>, audioSource);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Rigidbody2D>, body);

    CIL_METHOD(public, void, Start, ());
    CIL_METHOD(public, void, Update, ());
    CIL_METHOD(public, void, OnTriggerEnter2D, (cilnat::Ref<TolvaEngine::Collider2D> other));

    // The player controller calls it right after making the shot.
    CIL_METHOD(public, void, EjectCasing, ());
    CIL_METHOD(public, void, Launch, ());
    CIL_METHOD(public, void, DestroyShot, ());
    CIL_METHOD(public, void, Explode, ());
    // Reached by name: animation events and the expiry invoke.
    CIL_METHOD(public, void, ResetShot, ());
    CIL_METHOD(public, void, ApplySpeedFactor, ());
    CIL_METHOD(public, void, PlayShotSound, ());
    CIL_METHOD(public, void, Release, ());
    CIL_METHOD(public, void, Vanish, ());

private:
    bool FacesLeft();
    // The own body, taken now when Start has not run yet (the player handles a shot the
    // moment it is made).
    cilnat::Ref<TolvaEngine::Rigidbody2D> OwnBody();
    void SpawnAtPose(const cilnat::Ref<TolvaEngine::GameObject>& prefab);
    void Expire();
    void Fly(float dt);
    // The hit handling by what the trigger touched.
    void Land();
    void HitDamageable(const cilnat::Ref<TolvaEngine::Collider2D>& other);
    void HitEnemyHealth(const cilnat::Ref<TolvaEngine::GameObject>& target);
    void Block();
    void DisableOwnCollider();
    // The end of a damaging hit: no more contacts, a rocket's explosion, the hit state.
    void EndInHit(bool playHitState);
};
} // namespace Game
