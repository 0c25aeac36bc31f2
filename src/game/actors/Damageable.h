#pragma once
// The health of the game's bosses, most enemies and breakable objects. A hit takes health,
// sounds, flashes and may knock the body back; when the health is used up the object tells its
// own scripts, convulses, bursts into its death effect with random drops and is destroyed, or,
// when it respawns, takes its full health again. It keeps the HUD's foe bar up to date.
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
#include "game/flow/LevelManager.h"
#include "game/level/CollectibleFragment.h"

namespace Game
{
class Damageable : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(Damageable, TolvaEngine::MonoBehaviour)
public:
    Damageable() {}

    CIL_FIELD(public, float, health) = 3.0f;
    // What touching this object costs the player.
    CIL_FIELD(public, int32_t, contactDamage) = 1;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Sprite>, hudPortrait);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Sprite>, hudDefeatedPortrait);
    CIL_FIELD(public, bool, hiddenFromHud) = false;
    CIL_FIELD(public, bool, knockbackOnHit) = false;
    CIL_FIELD(public, bool, flashOnHit) = true;
    CIL_FIELD(public, bool, deathShake) = true;
    CIL_FIELD(public, bool, centreOnDeath) = true;
    CIL_FIELD(public, bool, invulnerable) = false;
    CIL_FIELD(public, bool, respawns) = false;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, hurtSound);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, deathSound);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, barTickSound);
    CIL_FIELD(public, cilnat::Ref<System::String>, deathState) = System::String::New("");
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, deathEffect);
    CIL_FIELD(public, bool, keepOwnDeathEffect) = false;
    // From death to destruction; also how long the knockback and the convulsion last.
    CIL_FIELD(public, float, deathDuration) = 0.5f;
    CIL_FIELD(public, float, knockbackForce) = 1.0f;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, commonDrop);
    CIL_FIELD(public, int32_t, commonDropChance) = 0;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, rareDrop);
    CIL_FIELD(public, int32_t, rareDropChance) = 30;
    CIL_FIELD(public, TolvaEngine::Color, flashColor) = TolvaEngine::Color(0.0f, 0.0f, 0.0f, 0.0f);
    // 0 switches the low-health flash off; the fast pause holds from half health down.
    CIL_FIELD(public, float, lowHealthSlowInterval) = 0.0f;
    CIL_FIELD(public, float, lowHealthFastInterval) = 0.0f;
    // A child of this object, released at its death.
    CIL_FIELD(public, cilnat::Ref<CollectibleFragment>, carriedFragment);

    CIL_RUNTIME_FIELD(public, float, maxHealth) = 0.0f;
    CIL_RUNTIME_FIELD(public, bool, isDead) = false;
    CIL_RUNTIME_FIELD(public, bool, canDie) = true;
    CIL_RUNTIME_FIELD(public, TolvaEngine::Color, normalColor) = TolvaEngine::Color(0.0f, 0.0f, 0.0f, 0.0f);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, animator);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::AudioSource>, audioSource);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::BoxCollider2D>, bodyCollider);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::SpriteRenderer>, spriteRenderer);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Rigidbody2D>, body);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Shader>, flashShader);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Shader>, normalShader);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, hudObject);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<LevelManager>, hud);

    CIL_METHOD(public, void, Start, ());
    // The weapon shots call it, then UpdateHealthBar.
    CIL_METHOD(public, void, TakeDamage,
               (cilnat::Ref<TolvaEngine::GameObject> attacker, cilnat::Ref<TolvaEngine::GameObject> hitEffect, float damage));
    // Called with neither argument to kill the object outright.
    CIL_METHOD(public, void, Die, (cilnat::Ref<TolvaEngine::GameObject> attacker, cilnat::Ref<TolvaEngine::GameObject> hitEffect));
    CIL_METHOD(public, void, UpdateHealthBar, ());
    CIL_METHOD(public, void, SendWakeMessage, ());

    // Reached by animation events, invokes and messages.
    CIL_METHOD(public, void, PushAwayFrom, (cilnat::Ref<TolvaEngine::GameObject> source));
    CIL_METHOD(public, void, SpawnDeathBurst, ());
    CIL_METHOD(public, void, SpawnDeathDrops, ());
    CIL_METHOD(public, void, RestoreTimeScale, ());
    CIL_METHOD(public, void, PlayClip, (cilnat::Ref<TolvaEngine::AudioClip> clip));
    CIL_METHOD(public, void, DestroySelf, ());
    CIL_METHOD(public, void, StartHealthBarIntro, ());

    // Three white flashes with a sideways shake, ending in the normal look where it started.
    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, HitFlash, ());
    // Throws the body away from the attacker over the first half of deathDuration.
    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, KnockbackMotion, (cilnat::Ref<TolvaEngine::GameObject> attacker));
    // A growing random convulsion of scale and rotation while the object dies.
    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, DeathJitter, (float duration));
    // Repeats a flash, the faster the lower the health, until the object is dead.
    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, LowHealthFlash, ());
    // The boss entrance: the foe bar fills step by step while the player is held.
    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, HealthBarIntro, ());

private:
    // Half the body height above the position: the collider's height, else the fallback.
    TolvaEngine::Vector3 Centre(float fallbackHeight);
    void ShowLook(cilnat::Ref<TolvaEngine::Shader> shader, TolvaEngine::Color color);
    void SpawnAt(cilnat::Ref<TolvaEngine::GameObject> prefab);
    // A death with no effect to show skips it with a warning; the drops still come.
    bool HasDeathEffect();
    void TryDrop(cilnat::Ref<TolvaEngine::GameObject> prefab, int32_t chance, bool rare);
    void PlayDeathState();
    void ReleaseFragment();
};
} // namespace Game
