/*
 * Damage enters through TakeDamage, which lowers the health and hands over to Die once none is
 * left. Die tells the scripts, switches off collision, starts the coroutines for the flash,
 * convulsion and throw, and schedules bursts, drops and destruction by delays counted back from
 * deathDuration. The flags isDead and canDie keep a death from being run twice. Messages go out
 * before the state they announce is changed, and the checks after them stop the work if the object
 * is gone. Start has to come first, because the rest uses the components, colours and full health
 * it stores.
 */
#include "game/actors/Damageable.h"

#include <string>

#include "api/components/Component.h"
#include "api/logging/Debug.h"
#include "api/math/Quaternion.h"
#include "api/math/Random.h"
#include "api/objects/Object.h"
#include "api/time/Time.h"
#include "api/transforms/Transform.h"
#include "game/actors/DormantTurret.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"
#include "game/util/StateSoundSpawn.h"

namespace Game
{
using cilnat::Ref;
using System::String;
using TolvaEngine::GameObject;
using TolvaEngine::SendMessageOptions;
using TolvaEngine::Vector3;

namespace
{
constexpr float kDamageableHurtVolume = 0.5f;
constexpr float kDamageableDeathVolume = 1.0f;
// A body without a collider counts as this high when it is centred at death.
constexpr float kDamageableFallbackDeathHeight = 16.0f;
// Bodies above this height burst twice more before they go.
constexpr float kDamageableLargeBodyHeight = 16.0f;
// Leads are seconds before deathDuration ends. With the default 0.5 the bursts come at 0.3 and
// 0.4, the drops at 0.49 and the destruction at 0.5.
constexpr float kDamageableFirstBurstLead = 0.2f;
constexpr float kDamageableSecondBurstLead = 0.1f;
constexpr float kDamageableEndLead = 0.01f;
constexpr float kDamageableFragmentLaunch = 40.0f;
// Drop chances are percentages drawn from 1 to 99.
constexpr int32_t kDamageableDrawLow = 1;
// The integer Range leaves out its upper bound, so 100 itself is not drawn.
constexpr int32_t kDamageableDrawHigh = 100;
constexpr int32_t kDamageableBurstSpread = 10;

} // namespace

void Damageable::Start()
{
    bodyCollider = GetComponent<TolvaEngine::BoxCollider2D>();
    body = GetComponent<TolvaEngine::Rigidbody2D>();
    if (Ref<TolvaEngine::SpriteRenderer> sprite = GetComponent<TolvaEngine::SpriteRenderer>(); sprite != nullptr)
    {
        spriteRenderer = sprite;
        normalColor = sprite->get_color();
    }
    flashShader = TolvaEngine::Shader::Find(Named(Text::kFlashShaderName));
    normalShader = TolvaEngine::Shader::Find(Named(Text::kSpriteShaderName));
    audioSource = GetComponent<TolvaEngine::AudioSource>();
    animator = GetComponent<TolvaEngine::Animator>();
    // Must be stored before the low-health flash starts, because that coroutine divides it by the
    // current health before its first pause.
    maxHealth = health;
    if (Ref<GameObject> found = GameObject::Find(Named(Text::kHudObjectName)); found != nullptr)
    {
        hudObject = found;
        hud = found->GetComponent<LevelManager>();
    }
    if (lowHealthSlowInterval != 0.0f)
        StartCoroutine(Named(Text::kLowHealthFlashMethod));
}

// The hit message goes out before the health falls, so scripts that react to it still see the old
// value. With knockbackOnHit set the attacker must not be null, since the knockback reads its
// position.
void Damageable::TakeDamage(Ref<GameObject> attacker, Ref<GameObject> hitEffect, float damage)
{
    TellOwnScripts(get_gameObject(), Text::kHitMessage);
    GAME_RETURN_IF_GONE();
    if (knockbackOnHit)
        StartCoroutine(KnockbackMotion(attacker));
    health -= damage;
    // The invulnerable flag does not hold back the subtraction above; in this method it only
    // silences the hurt sound and the flash.
    if (health > 0.0f && !invulnerable)
        PlayOwnOneShot(this, hurtSound, kDamageableHurtVolume);
    if (health <= 0.0f && !isDead)
        Die(attacker, hitEffect);
    GAME_RETURN_IF_GONE();
    if (flashOnHit && !invulnerable)
        StartCoroutine(HitFlash());
}

void Damageable::Die(Ref<GameObject> attacker, Ref<GameObject> hitEffect)
{
    // Comes before the canDie test, so a body that refuses to die still lets go of what it
    // carries.
    ReleaseFragment();
    if (!canDie)
        return;
    Ref<GameObject> self = get_gameObject();
    // An object on this layer is only told of its defeat. It keeps its collider, tag and isDead as
    // they were, and its scripts decide what follows.
    if (self->get_layer() == TolvaEngine::LayerMask::NameToLayer(Named(Text::kMessageOnlyLayer)))
    {
        TellOwnScripts(self, Text::kDefeatMessage);
        return;
    }
    TellOwnScripts(self, Text::kDefeatMessage);
    GAME_RETURN_IF_GONE();
    Ref<TolvaEngine::Transform> transform = get_transform();
    // The convulsion turns and scales the body about its position, so that point is first raised
    // by half the height: a body 32 high at y 0 goes to y 16.
    if (deathShake && centreOnDeath)
    {
        const Vector3 p = transform->get_position();
        const float h = bodyCollider != nullptr ? bodyCollider->get_size().y : kDamageableFallbackDeathHeight;
        transform->set_position(Vector3(p.x, p.y + h * 0.5f, 0.0f));
    }
    // Also ends the low-health flash, which tests this flag at the start of each pass.
    isDead = true;
    if (Ref<TolvaEngine::Transform> parent = transform->get_parent(); parent != nullptr)
    {
        TellOwnScripts(parent->get_gameObject(), Text::kChildDefeatedMessage);
        GAME_RETURN_IF_GONE();
    }
    self->set_tag(Named(Text::kDefeatedTag));
    if (bodyCollider != nullptr)
        bodyCollider->set_enabled(false);
    if (body != nullptr)
        body->set_simulated(false);
    StartCoroutine(HitFlash());
    PlayDeathState();
    audioSource->PlayOneShot(deathSound, kDamageableDeathVolume);
    // Die does not look at isDead itself, so this is what turns away a second direct call while
    // the death plays out.
    canDie = false;
    if (deathShake)
    {
        StartCoroutine(DeathJitter(deathDuration - kDamageableEndLead));
        // Die may be called without an attacker, and the throw needs one to find its direction.
        if (attacker != nullptr)
            StartCoroutine(KnockbackMotion(attacker));
    }
    // The weapon's effect replaces the body's own for the bursts and the drops alike, so it has to
    // be set before either is spawned.
    if (hitEffect != nullptr && !keepOwnDeathEffect)
        deathEffect = hitEffect;
    if (bodyCollider != nullptr && bodyCollider->get_size().y > kDamageableLargeBodyHeight)
    {
        Invoke(Named(Text::kSpawnDeathBurstMethod), deathDuration - kDamageableSecondBurstLead);
        Invoke(Named(Text::kSpawnDeathBurstMethod), deathDuration - kDamageableFirstBurstLead);
    }
    // Scheduled just ahead of the destruction, because a destroyed object no longer gets its
    // pending invokes.
    Invoke(Named(Text::kSpawnDeathDropsMethod), deathDuration - kDamageableEndLead);
    if (!respawns)
    {
        // The delay leaves the object alive for the coroutines and invokes started above.
        TolvaEngine::Object::Destroy(self, deathDuration);
        return;
    }
    self->set_tag(Named(Text::kDefeatedTag));
    health = maxHealth;
    // What respawns is a turret: it rests before it wakes again.
    GetComponent<DormantTurret>()->active = false;
    canDie = true;
}

void Damageable::ReleaseFragment()
{
    if (carriedFragment == nullptr)
        return;
    // Detached first, because a child would be destroyed along with this object.
    carriedFragment->get_transform()->set_parent(nullptr);
    Ref<TolvaEngine::Rigidbody2D> fragmentBody = carriedFragment->body;
    // Simulation has to be on before the impulse, since a body outside the simulation does not
    // respond to it.
    fragmentBody->set_simulated(true);
    fragmentBody->AddForce(TolvaEngine::Vector2(0.0f, kDamageableFragmentLaunch), TolvaEngine::ForceMode2D::Impulse);
}

void Damageable::PlayDeathState()
{
    Ref<TolvaEngine::Animator> playing = animator;
    if (playing == nullptr)
        if (Ref<TolvaEngine::Transform> parent = get_transform()->get_parent(); parent != nullptr)
            playing = parent->GetComponent<TolvaEngine::Animator>();
    // A body drawn without an animator of its own or its parent's has no death state to show;
    // it dies all the same.
    if (playing != nullptr)
        playing->Play(TolvaEngine::Animator::StringToHash(deathState));
}

bool Damageable::HasDeathEffect()
{
    if (deathEffect != nullptr)
        return true;
    TolvaEngine::Debug::LogWarning(String::New(std::string(Text::kNoDeathEffectWarning) + get_gameObject()->get_name()->ToUtf8()));
    return false;
}

// The whole-number offsets run from -10 to 9 on each axis, as the upper bound is left out, so the
// two bursts of a large body seldom coincide.
void Damageable::SpawnDeathBurst()
{
    if (!HasDeathEffect())
        return;
    const Vector3 p = get_transform()->get_position();
    const int32_t dx = TolvaEngine::Random::Range(-kDamageableBurstSpread, kDamageableBurstSpread);
    const int32_t dy = TolvaEngine::Random::Range(-kDamageableBurstSpread, kDamageableBurstSpread);
    TolvaEngine::Object::Instantiate(deathEffect, Vector3(p.x + float(dx), p.y + float(dy), 0.0f), get_transform()->get_rotation());
}

void Damageable::SpawnDeathDrops()
{
    // The convulsion may have left the body at any angle, so it is set upright before scripts and
    // drops use its transform.
    get_transform()->set_rotation(TolvaEngine::Quaternion::Euler(0.0f, 0.0f, 0.0f));
    TellOwnScripts(get_gameObject(), Text::kDropsMessage);
    GAME_RETURN_IF_GONE();
    if (HasDeathEffect())
        SpawnAt(deathEffect);
    GAME_RETURN_IF_GONE();
    if (commonDrop != nullptr)
        TryDrop(commonDrop, commonDropChance, false);
    // Drawn separately from the common drop, so one death can yield both, either or neither.
    if (rareDrop != nullptr)
        TryDrop(rareDrop, rareDropChance, true);
}

void Damageable::TryDrop(Ref<GameObject> prefab, int32_t chance, bool rare)
{
    // A chance of 30 passes for draws 1 to 30, that is 30 of 99. A chance of 0 never drops, and 99
    // or more always does.
    if (TolvaEngine::Random::Range(kDamageableDrawLow, kDamageableDrawHigh) > chance)
        return;
    if (rare)
        TolvaEngine::Debug::Log(Named(Text::kRareDropText));
    SpawnAt(prefab);
}

void Damageable::SpawnAt(Ref<GameObject> prefab)
{
    SpawnHere(this, prefab);
}

Vector3 Damageable::Centre(float fallbackHeight)
{
    const Vector3 p = get_transform()->get_position();
    const float h = bodyCollider != nullptr ? bodyCollider->get_size().y : fallbackHeight;
    return Vector3(p.x, p.y + h * 0.5f, p.z);
}

// Needs both a collider and a body. The offset is divided by its own length, so distance does not
// weaken the push: an offset of (3, 4) has length 5, and a force of 10 gives an impulse of (6, 8).
void Damageable::PushAwayFrom(Ref<GameObject> source)
{
    TolvaEngine::Debug::Log(Named(Text::kPushText));
    const Vector3 away = Centre(bodyCollider->get_size().y) - source->get_transform()->get_position();
    const Vector3 direction = away / away.get_magnitude();
    body->AddForce(TolvaEngine::Vector2(direction.x, direction.y) * knockbackForce, TolvaEngine::ForceMode2D::Impulse);
}

void Damageable::UpdateHealthBar()
{
    if (hiddenFromHud)
        return;
    // A boss that stages its own defeat never dies here, but is beaten all the same once its
    // health is gone: the bar shows its defeated portrait too. A beaten foe's bar is emptied
    // even when the last hit also turned it invulnerable (a boss whose next phase began with
    // the hit that beat it), or the bar would stay part full over its defeat.
    if (isDead || health <= 0.0f)
    {
        if (hud != nullptr)
            hud->SetFoeHealth(hudDefeatedPortrait, false, 0.0f, maxHealth);
        return;
    }
    hud->SetFoeHealth(hudPortrait, invulnerable, health, maxHealth);
}

// RequireReceiver makes the engine report an error when no script on the object takes the message.
void Damageable::SendWakeMessage() { get_gameObject()->SendMessage(Named(Text::kWakeMessage), SendMessageOptions::RequireReceiver); }

// The time scale is global, so this returns the whole game to normal speed, not just this object.
void Damageable::RestoreTimeScale() { TolvaEngine::Time::set_timeScale(1.0f); }

void Damageable::PlayClip(Ref<TolvaEngine::AudioClip> clip) { audioSource->PlayOneShot(clip, kDamageableHurtVolume); }

// Bypasses Die, so no defeat message, burst or drop comes from here.
void Damageable::DestroySelf() { TolvaEngine::Object::Destroy(get_gameObject()); }

void Damageable::StartHealthBarIntro() { StartCoroutine(HealthBarIntro()); }
} // namespace Game
