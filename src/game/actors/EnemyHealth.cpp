/*
 * Takes an enemy from its first hit to its removal. TakeDamage lowers the hit points and calls Die
 * when they run out; OnKill reaches Die without touching them. Die shuts off the collider and
 * starts DeathSequence, a coroutine that pays out the coins over several frames and then schedules
 * FinishDeath, which destroys the object. The flags alive and isDying keep a defeat from starting
 * twice, and Start must have run before a hit, since it looks up the collider and renderer used
 * here.
 */
#include "game/actors/EnemyHealth.h"

#include "api/logging/Debug.h"
#include "api/math/Mathf.h"
#include "api/math/Quaternion.h"
#include "api/math/Random.h"
#include "api/objects/Object.h"
#include "api/time/YieldInstructions.h"
#include "api/transforms/Transform.h"
#include "cilnat/Coroutine.h"
#include "game/actors/HitFlashPattern.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"
#include "game/util/StateSoundSpawn.h"

namespace Game
{
using cilnat::Ref;
using System::Collections::IEnumerator;
using System::String;
using TolvaEngine::GameObject;
using TolvaEngine::Random;
using TolvaEngine::Vector2;
using TolvaEngine::Vector3;

namespace
{
constexpr float kEnemySoundVolume = 0.5f;
constexpr int32_t kEnemyLargeCoinWorth = 50;
constexpr int32_t kEnemyMediumCoinWorth = 10;
// Coins leave this far above the enemy, one every interval, fanned out by the spread.
constexpr float kEnemyCoinRise = 5.0f;
constexpr float kEnemyCoinInterval = 0.05f;
constexpr int32_t kEnemyCoinSpread = 300;
// The draw for a randomized coin value: 0 to 4 give nothing, 5 to 7 one coin, 8 and 9 two.
constexpr int32_t kEnemyCoinDrawCount = 10;
constexpr int32_t kEnemyOneCoinFrom = 5;
constexpr int32_t kEnemyTwoCoinsFrom = 8;


// One burst of coins: the prefab, how many, and the range of the upward push.
struct CoinBurst
{
    Ref<GameObject> prefab;
    int32_t count;
    // The high end is exclusive, as in the coin draw: 0 and 200 give 0 to 199.
    int32_t liftLow, liftHigh;
};
} // namespace

void EnemyHealth::Awake()
{
    // Saved before any damage, so that OnDisable can put the full value back.
    maxHitPoints = hitPoints;
    audioSource = GetComponent<TolvaEngine::AudioSource>();
    if (randomizeCoins)
        RandomizeCoinValue();
}

void EnemyHealth::OnEnable()
{
    isDying = false;
    alive = true;
    // The collider and body are looked up in Start, so either may still be empty when this runs.
    if (boxCollider != nullptr)
        boxCollider->set_enabled(true);
    if (body != nullptr)
        body->set_isKinematic(false);
}

void EnemyHealth::OnDisable() { hitPoints = maxHitPoints; }

void EnemyHealth::Start()
{
    if (useDeathAnimation)
        animator = GetComponent<TolvaEngine::Animator>();
    // A failed lookup leaves body as it was, and an enemy without one is allowed: later uses test
    // for null.
    if (Ref<TolvaEngine::Rigidbody2D> found = GetComponent<TolvaEngine::Rigidbody2D>(); found != nullptr)
        body = found;
    spriteRenderer = GetComponent<TolvaEngine::SpriteRenderer>();
    boxCollider = GetComponent<TolvaEngine::BoxCollider2D>();
    // Taken before any flash; HitShake returns to this colour after each white phase.
    baseColor = spriteRenderer->get_color();
    flashShader = TolvaEngine::Shader::Find(Named(Text::kFlashShaderName));
    normalShader = TolvaEngine::Shader::Find(Named(Text::kSpriteShaderName));
    isDying = false;
    alive = true;
}

void EnemyHealth::RandomizeCoinValue()
{
    // An enemy set to pay nothing stays that way. Any other value is replaced, not scaled, by 0, 1
    // or 2 with chances of 50, 30 and 20 percent.
    if (coinValue == 0)
        return;
    const int32_t r = Random::Range(0, kEnemyCoinDrawCount);
    coinValue = r >= kEnemyTwoCoinsFrom ? 2 : r >= kEnemyOneCoinFrom ? 1 : 0;
}

void EnemyHealth::TakeDamage(int32_t amount)
{
    TellOwnScripts(get_gameObject(), Text::kHitMessage);
    GAME_RETURN_IF_GONE();
    // Nothing clamps the result, so a hit of 5 on 3 points leaves -2. Hits after the defeat has
    // begun skip both the hurt sound and Die but still flash and shake.
    hitPoints -= amount;
    if (hitPoints > 0)
        PlaySound(hurtSound);
    else if (!isDying)
        Die();
    GAME_RETURN_IF_GONE();
    if (hitEffectPrefab != nullptr)
        TolvaEngine::Object::Instantiate(hitEffectPrefab, RandomPointOnBody(), get_transform()->get_rotation());
    StartCoroutine(HitShake());
}

Vector3 EnemyHealth::RandomPointOnBody()
{
    const Vector3 p = get_transform()->get_position();
    const Vector2 size = boxCollider->get_size();
    const float dx = Random::Range(-0.5f * size.x, 0.5f * size.x);
    // Covers the span from half the box's height to its full height above the position. For a 20
    // by 40 box at (100, 0) the point lies in x 90 to 110 and y 20 to 40; the collider's offset is
    // not counted.
    const float dy = Random::Range(0.5f * size.y, size.y);
    return Vector3(p.x + dx, p.y + dy, 0.0f);
}

Ref<IEnumerator> EnemyHealth::HitShake()
{
    int32_t n = 0;
    while (true)
    {
        // Restoring comes before the count test, so the last pass ends with the normal shader and
        // colour.
        spriteRenderer->get_material()->set_shader(normalShader);
        spriteRenderer->set_color(baseColor);
        if (n >= HitFlashPattern::kPasses)
            co_return;
        get_transform()->Translate(Vector3(HitFlashPattern::kShift, 0.0f, 0.0f));
        Vector2 offset = boxCollider->get_offset();
        // The offset moves against the sprite by the same amount. Both steps are relative and
        // undone in the second half, so overlapping shakes also add up to no shift.
        boxCollider->set_offset(Vector2(offset.x - HitFlashPattern::kShift, offset.y));
        co_yield cilnat::NewObject<TolvaEngine::WaitForSeconds>(HitFlashPattern::kStep);
        spriteRenderer->get_material()->set_shader(flashShader);
        spriteRenderer->set_color(TolvaEngine::Color(1.0f, 1.0f, 1.0f, 1.0f));
        get_transform()->Translate(Vector3(-HitFlashPattern::kShift, 0.0f, 0.0f));
        offset = boxCollider->get_offset();
        boxCollider->set_offset(Vector2(offset.x + HitFlashPattern::kShift, offset.y));
        co_yield cilnat::NewObject<TolvaEngine::WaitForSeconds>(HitFlashPattern::kStep);
        ++n;
    }
}

void EnemyHealth::Die()
{
    // alive is cleared inside DeathSequence, so a second kill after that point has no effect.
    if (!alive)
        return;
    TellOwnScripts(get_gameObject(), Text::kDeathMessage);
    GAME_RETURN_IF_GONE();
    boxCollider->set_enabled(false);
    // With its collider off, a body still under gravity would drop through the ground; a kinematic
    // one stays put.
    if (body != nullptr)
        body->set_isKinematic(true);
    StartCoroutine(Named(Text::kDeathSequenceMethod));
}

void EnemyHealth::OnKill()
{
    if (acceptsKill)
        Die();
}

void EnemyHealth::PlaySound(Ref<TolvaEngine::AudioClip> clip) { audioSource->PlayOneShot(clip, kEnemySoundVolume); }

void EnemyHealth::SplitCoins()
{
    int32_t c = coinValue;
    if (c >= kEnemyLargeCoinWorth)
    {
        // About half the value goes into large coins, rounded up, and the rest into smaller ones.
        // 127 gives ceil(63 / 50) = 2 large, then 27 left as 2 medium and 7 small; 200 gives 2
        // large and 10 medium.
        largeCoins = TolvaEngine::Mathf::CeilToInt(float(c / 2) / float(kEnemyLargeCoinWorth));
        c -= kEnemyLargeCoinWorth * largeCoins;
    }
    if (c >= kEnemyMediumCoinWorth)
    {
        mediumCoins = TolvaEngine::Mathf::FloorToInt(float(c) / float(kEnemyMediumCoinWorth));
        c -= kEnemyMediumCoinWorth * mediumCoins;
    }
    smallCoins = c;
}

Ref<IEnumerator> EnemyHealth::DeathSequence()
{
    isDying = true;
    get_gameObject()->set_tag(Named(Text::kDefeatedTag));
    // Loot with a positive count drops now; a count of 0 waits for FinishDeath. A negative count
    // meets neither test and drops nothing.
    if (lootCount > 0)
    {
        if (body != nullptr)
            body->set_isKinematic(true);
        SpawnLoot();
    }
    if (animator != nullptr && useDeathAnimation)
        animator->Play(TolvaEngine::Animator::StringToHash(deathStateName));
    else
        spriteRenderer->set_sprite(deadSprite);
    PlaySound(deathSound);
    alive = false;
    if (coinValue >= 1)
    {
        SplitCoins();
        const CoinBurst bursts[] = {
            {smallCoinPrefab, smallCoins, 0, 200},
            {mediumCoinPrefab, mediumCoins, 0, 200},
            {largeCoinPrefab, largeCoins, 100, 400},
        };
        for (const CoinBurst& burst : bursts)
            for (int32_t i = 0; i < burst.count; ++i)
            {
                // Read again for each coin, because the waits let frames pass in which the enemy
                // may move.
                Ref<TolvaEngine::Transform> transform = get_transform();
                const Vector3 p = transform->get_position();
                Ref<GameObject> coin =
                    TolvaEngine::Object::Instantiate(burst.prefab, Vector3(p.x, p.y + kEnemyCoinRise, 0.0f), transform->get_rotation());
                const int32_t lift = Random::Range(burst.liftLow, burst.liftHigh);
                // Halving is whole-number division: five coins get sideways pushes of -600, -300,
                // 0, 300 and 600, four get -600 to 300, and a single coin gets none.
                coin->GetComponent<TolvaEngine::Rigidbody2D>()->AddForce(
                    Vector2(float((i - burst.count / 2) * kEnemyCoinSpread), float(lift)));
                co_yield cilnat::NewObject<TolvaEngine::WaitForSeconds>(kEnemyCoinInterval);
            }
    }
    // Reached only after the wait that follows the last coin. Eleven coins take about 0.55
    // seconds, so with the default delay the enemy goes about 1.05 seconds after the bursts begin.
    Invoke(Named(Text::kFinishDeathMethod), destroyDelay);
}

void EnemyHealth::SpawnLoot()
{
    if (lootPrefab == nullptr)
        return;
    if (lootCount <= 0)
    {
        SpawnHere(this, lootPrefab);
        return;
    }
    for (int32_t i = 0; i < lootCount; ++i)
        TolvaEngine::Object::Instantiate(lootPrefab, RandomPointOnBody(), get_transform()->get_rotation());
}

void EnemyHealth::SpawnDeathEffect()
{
    // Without an effect the enemy still goes: a level must not keep a beaten enemy for good.
    if (deathEffectPrefab == nullptr)
    {
        TolvaEngine::Debug::LogWarning(String::Format(Text::kMissingDeathEffectFormat, get_gameObject()->get_name()));
        return;
    }
    const Vector3 p = get_transform()->get_position();
    // Half the box's height lifts the effect above the position; the size can still be read with
    // the collider switched off.
    const float h = boxCollider->get_size().y;
    TolvaEngine::Object::Instantiate(deathEffectPrefab, Vector3(p.x, p.y + 0.5f * h, p.z), TolvaEngine::Quaternion::get_identity());
}

void EnemyHealth::FinishDeath()
{
    // The effect and the late loot are placed from this object's transform, so both come before
    // Destroy.
    SpawnDeathEffect();
    if (lootCount == 0)
        SpawnLoot();
    TolvaEngine::Object::Destroy(get_gameObject());
}
} // namespace Game
