#pragma once
// The hit points of an ordinary enemy. A hit sounds and flashes it; the defeat tells the
// enemy's other scripts, switches its collider off, shows its death, pays its coin value out
// as bursts of coins, drops its loot, leaves its death effect and removes the enemy.
#include "api/animation/Animator.h"
#include "api/attributes/RuntimeField.h"
#include "api/audio/AudioClip.h"
#include "api/audio/AudioSource.h"
#include "api/components/MonoBehaviour.h"
#include "api/math/Color.h"
#include "api/objects/GameObject.h"
#include "api/physics2d/Physics2DComponents.h"
#include "api/rendering/Renderer.h"
#include "api/rendering/Shader.h"
#include "api/rendering/Sprite.h"
#include "cilnat/System/Collections/IEnumerator.h"

namespace Game
{
class EnemyHealth : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(EnemyHealth, TolvaEngine::MonoBehaviour)
public:
    EnemyHealth() {}

    // Also the starting value; it may fall below 0.
    CIL_FIELD(public, int32_t, hitPoints) = 3;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, hurtSound);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, deathSound);
    CIL_FIELD(public, bool, useDeathAnimation) = false;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Sprite>, deadSprite);
    CIL_FIELD(public, cilnat::Ref<System::String>, deathStateName);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, deathEffectPrefab);
    // From the end of the coin bursts to the removal.
    CIL_FIELD(public, float, destroyDelay) = 0.5f;
    // Pieces spawned when the defeat begins; 0 means one piece at the removal.
    CIL_FIELD(public, int32_t, lootCount) = 0;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, lootPrefab);
    CIL_FIELD(public, bool, randomizeCoins) = false;
    CIL_FIELD(public, int32_t, coinValue) = 0;
    // Worth 1, 10 and 50; each carries a body.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, smallCoinPrefab);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, mediumCoinPrefab);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, largeCoinPrefab);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, hitEffectPrefab);
    CIL_FIELD(public, bool, acceptsKill) = false;

    CIL_RUNTIME_FIELD(public, int32_t, maxHitPoints) = 0;
    CIL_RUNTIME_FIELD(public, bool, isDying) = false;
    CIL_RUNTIME_FIELD(public, bool, alive) = true;
    CIL_RUNTIME_FIELD(public, int32_t, smallCoins) = 0;
    CIL_RUNTIME_FIELD(public, int32_t, mediumCoins) = 0;
    CIL_RUNTIME_FIELD(public, int32_t, largeCoins) = 0;
    CIL_RUNTIME_FIELD(public, TolvaEngine::Color, baseColor);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Shader>, flashShader);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Shader>, normalShader);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, animator);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Rigidbody2D>, body);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::SpriteRenderer>, spriteRenderer);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::BoxCollider2D>, boxCollider);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::AudioSource>, audioSource);

    CIL_METHOD(public, void, Awake, ());
    // Restores what the defeat switched off, so that a re-enabled enemy starts whole.
    CIL_METHOD(public, void, OnEnable, ());
    CIL_METHOD(public, void, OnDisable, ());
    CIL_METHOD(public, void, Start, ());

    CIL_METHOD(public, void, TakeDamage, (int32_t amount));
    CIL_METHOD(public, void, Die, ());
    // Reached by name.
    CIL_METHOD(public, void, OnKill, ());
    CIL_METHOD(public, void, PlaySound, (cilnat::Ref<TolvaEngine::AudioClip> clip));
    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, DeathSequence, ());
    CIL_METHOD(public, void, FinishDeath, ());
    // Three white flashes with a sideways shake that leaves the collider in place.
    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, HitShake, ());

private:
    void RandomizeCoinValue();
    // coinValue into large, medium and small coins.
    void SplitCoins();
    void SpawnLoot();
    void SpawnDeathEffect();
    // A point of the collider's box above the position, drawn at random.
    TolvaEngine::Vector3 RandomPointOnBody();
};
} // namespace Game
