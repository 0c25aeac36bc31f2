// The health components in this process: Damageable's hits and death with its coroutines and
// EnemyHealth's hits, defeat and coin payout, at 0.02 s frames.
#include "HealthTestWorld.h"

#include <cmath>

#include "api/math/Quaternion.h"
#include "api/math/Random.h"
#include "api/objects/Object.h"
#include "api/transforms/Transform.h"
#include "game/util/GameText.h"

namespace GameTests
{
namespace
{
using TolvaEngine::GameObject;

float X(const Ref<TolvaEngine::Component>& c) { return c->get_transform()->get_position().x; }

std::vector<float> Volumes()
{
    std::vector<float> volumes;
    for (const OneShot& played : OneShots())
        volumes.push_back(played.volumeScale);
    return volumes;
}

class DamageableTest : public HealthTest
{
};
} // namespace

// ---- Damageable ----------------------------------------------------------------------------------
TEST_F(DamageableTest, HitsThatLeaveHealthSoundAndFlashByTheTable)
{
    struct Case
    {
        const char* name;
        bool invulnerable, flashOnHit;
        float damage;
        float healthAfter;
        std::vector<float> volumes;
        bool flashed;  // the flash moves the body right at once
    };
    const Case cases[] = {
        {"damage 1 hurts at 0.5 and flashes", false, true, 1.0f, 2.0f, {0.5f}, true},
        {"damage 2.5 still leaves health", false, true, 2.5f, 0.5f, {0.5f}, true},
        {"no flash when switched off", false, false, 1.0f, 2.0f, {0.5f}, false},
        {"invulnerable still loses health, silent and unflashed", true, true, 2.0f, 1.0f, {}, false},
    };
    for (const Case& c : cases)
    {
        OneShots().clear();
        ClearMessages();
        Ref<Game::Damageable> target = NewDamageable();
        target->invulnerable = c.invulnerable;
        target->flashOnHit = c.flashOnHit;
        const float x0 = X(target);
        target->TakeDamage(nullptr, nullptr, c.damage);
        EXPECT_EQ(X(target) - x0 == 0.5f, c.flashed) << c.name;
        EXPECT_EQ(target->health, c.healthAfter) << c.name;
        EXPECT_EQ(Volumes(), c.volumes) << c.name;
        EXPECT_EQ(Messages(), std::vector<std::string>{"OnHit"}) << c.name;
        EXPECT_FALSE(target->isDead) << c.name;
        EXPECT_EQ(Text(target->get_gameObject()->get_tag()), "Untagged") << c.name;
    }
}

TEST_F(DamageableTest, DropsComeOnDrawsUpToTheirChance)
{
    // The two draws after this seed, made again by the drops.
    Seed(7);
    const int32_t commonDraw = TolvaEngine::Random::Range(1, 100);
    const int32_t rareDraw = TolvaEngine::Random::Range(1, 100);
    const struct
    {
        int32_t commonChance, rareChance;
        int commons, rares;
    } cases[] = {
        {0, rareDraw, 0, 1},
        {0, rareDraw - 1, 0, 0},
        {commonDraw, 0, 1, 0},
        {commonDraw - 1, 99, 0, 1},
    };
    for (const auto& c : cases)
    {
        Ref<GameObject> effect = NewPrefab("Effect");
        Ref<GameObject> common = NewPrefab("Common");
        Ref<GameObject> rare = NewPrefab("Rare");
        Ref<Game::Damageable> target = NewDamageable();
        target->deathEffect = effect;
        target->commonDrop = common;
        target->rareDrop = rare;
        target->commonDropChance = c.commonChance;
        target->rareDropChance = c.rareChance;
        ClearMessages();
        Seed(7);
        target->SpawnDeathDrops();
        EXPECT_EQ(Clones("Common"), c.commons) << c.commonChance << " " << c.rareChance;
        EXPECT_EQ(Clones("Rare"), c.rares) << c.commonChance << " " << c.rareChance;
        EXPECT_EQ(Clones("Effect"), 1);
        EXPECT_EQ(Messages(), std::vector<std::string>{"OnDrops"});
        TearDown();
        SetUp();
    }
}

TEST_F(DamageableTest, AMessageOnlyObjectOnlyHearsOfItsDefeat)
{
    Ref<Game::Damageable> messenger = NewDamageable();
    messenger->get_gameObject()->set_layer(11);
    const Vector3 before = messenger->get_transform()->get_position();
    messenger->Die(nullptr, nullptr);
    EXPECT_EQ(Messages(), std::vector<std::string>{"OnDefeat"});
    EXPECT_FALSE(messenger->isDead);
    EXPECT_TRUE(messenger->canDie);
    EXPECT_EQ(Text(messenger->get_gameObject()->get_tag()), "Untagged");
    EXPECT_TRUE(OneShots().empty());
    EXPECT_EQ(messenger->get_transform()->get_position().y, before.y);
    EXPECT_FALSE(messenger->IsInvoking(Str(Game::Text::kSpawnDeathDropsMethod)));
}

TEST_F(DamageableTest, WithoutAHudADeadObjectsBarUpdateDoesNothing)
{
    Ref<Game::Damageable> dead = NewDamageable();
    EXPECT_EQ(dead->hud.Object(), nullptr);
    dead->isDead = true;
    dead->UpdateHealthBar();
    EXPECT_TRUE(Logged(0).empty());
}

// ---- Damageable coroutines -----------------------------------------------------------------------
TEST_F(DamageableTest, TheHitFlashEndsWhereItStartedInTheNormalColour)
{
    Ref<Game::Damageable> target = NewDamageable();
    target->get_transform()->set_position(Vector3(3.0f, 4.0f, 0.0f));
    target->spriteRenderer->set_color(TolvaEngine::Color(1, 1, 1, 1));
    target->normalColor = TolvaEngine::Color(0.2f, 0.4f, 0.6f, 1.0f);
    target->StartCoroutine(target->HitFlash());
    EXPECT_EQ(X(target), 3.5f);
    RunUntil(CameraTestTime::Now() + 0.3f);
    EXPECT_EQ(target->get_transform()->get_position().x, 3.0f);
    EXPECT_EQ(target->get_transform()->get_position().y, 4.0f);
    const TolvaEngine::Color color = target->spriteRenderer->get_color();
    EXPECT_EQ(color.r, 0.2f);
    EXPECT_EQ(color.g, 0.4f);
    EXPECT_EQ(color.b, 0.6f);
}

TEST_F(DamageableTest, TheDeathJitterEndsUnturnedWithZScaleZero)
{
    Ref<Game::Damageable> target = NewDamageable();
    target->StartCoroutine(target->DeathJitter(0.49f));
    EXPECT_EQ(target->get_transform()->get_localScale().z, 0.0f);
    RunUntil(CameraTestTime::Now() + 1.0f);
    const Vector3 angles = target->get_transform()->get_eulerAngles();
    EXPECT_EQ(angles.z, 0.0f);
    EXPECT_EQ(target->get_transform()->get_localScale().z, 0.0f);
}

TEST_F(DamageableTest, TheLowHealthFlashPausesByHealth)
{
    const struct
    {
        float health;
        float pause;
    } cases[] = {{3.0f, 0.4f}, {1.5f, 0.1f}, {1.0f, 0.1f}};
    for (const auto& c : cases)
    {
        Ref<Game::Damageable> target = NewDamageable(16.0f, [](Game::Damageable& d) {
            d.lowHealthSlowInterval = 0.4f;
            d.lowHealthFastInterval = 0.1f;
            d.flashColor = TolvaEngine::Color(1.0f, 0.0f, 0.0f, 1.0f);
        });
        target->health = c.health;
        target->StopAllCoroutines();
        const float start = CameraTestTime::Now();
        target->StartCoroutine(target->LowHealthFlash());
        float flashedAt = -1.0f;
        while (flashedAt < 0.0f && CameraTestTime::Now() < start + 1.0f)
        {
            Step();
            if (target->spriteRenderer->get_color().r == 1.0f && target->spriteRenderer->get_color().g == 0.0f)
                flashedAt = CameraTestTime::Now() - start;
        }
        // The pause ends at the first frame after it (the float clock may take one more).
        EXPECT_NEAR(flashedAt, c.pause + 0.01f, 0.011f) << c.health;
    }
}
} // namespace GameTests

// ---- EnemyHealth ---------------------------------------------------------------------------------
namespace GameTests
{
namespace
{
class EnemyHealthTest : public HealthTest
{
};
} // namespace

TEST_F(EnemyHealthTest, HitsAndTheKillingHitByTheTable)
{
    struct Case
    {
        const char* name;
        std::vector<int32_t> hits;
        int32_t hitPointsAfter;
        std::vector<std::string> messages;
        std::vector<float> volumes;  // hurt and death sounds both at 0.5
        bool dying;
    };
    const Case cases[] = {
        {"1 of 3 hurts and leaves 2", {1}, 2, {"OnHit"}, {0.5f}, false},
        {"the killing hit dies without the hurt sound", {3}, 0, {"OnHit", "OnDeath"}, {0.5f}, true},
        {"a second killing hit does not die again", {3, 2}, -2, {"OnHit", "OnDeath", "OnHit"}, {0.5f}, true},
    };
    for (const Case& c : cases)
    {
        OneShots().clear();
        ClearMessages();
        Ref<Game::EnemyHealth> foe = NewEnemy();
        foe->deathEffectPrefab = NewPrefab("Burst");
        const float x0 = X(foe);
        for (int32_t hit : c.hits)
            foe->TakeDamage(hit);
        // Each hit starts a shake of its own; they run side by side.
        EXPECT_EQ(X(foe), x0 + 0.5f * float(c.hits.size())) << c.name;
        EXPECT_EQ(foe->hitPoints, c.hitPointsAfter) << c.name;
        EXPECT_EQ(Messages(), c.messages) << c.name;
        EXPECT_EQ(Volumes(), c.volumes) << c.name;
        EXPECT_EQ(foe->isDying, c.dying) << c.name;
        EXPECT_EQ(foe->boxCollider->get_enabled(), !c.dying) << c.name;
        EXPECT_EQ(Text(foe->get_gameObject()->get_tag()), c.dying ? "Defeated" : "Untagged") << c.name;
        EXPECT_EQ(foe->maxHitPoints, 3) << c.name;
    }
}

TEST_F(EnemyHealthTest, CoinValuesSplitIntoCoinsThatAddUp)
{
    const struct
    {
        int32_t value;
        int32_t large, medium, small;
    } cases[] = {{37, 0, 3, 7}, {99, 1, 4, 9}, {120, 2, 2, 0}, {200, 2, 10, 0}, {5, 0, 0, 5}, {0, 0, 0, 0}};
    for (const auto& c : cases)
    {
        Ref<Game::EnemyHealth> foe = NewEnemy();
        foe->coinValue = c.value;
        foe->smallCoinPrefab = NewPrefab("Small");
        foe->mediumCoinPrefab = NewPrefab("Medium");
        foe->largeCoinPrefab = NewPrefab("Large");
        foe->deathEffectPrefab = NewPrefab("Burst");
        foe->Die();
        EXPECT_EQ(foe->largeCoins, c.large) << c.value;
        EXPECT_EQ(foe->mediumCoins, c.medium) << c.value;
        EXPECT_EQ(foe->smallCoins, c.small) << c.value;
        EXPECT_EQ(50 * foe->largeCoins + 10 * foe->mediumCoins + foe->smallCoins, c.value);
        RunUntil(CameraTestTime::Now() + 0.06f * float(c.large + c.medium + c.small) + 0.1f);
        EXPECT_EQ(Clones("Small"), c.small) << c.value;
        EXPECT_EQ(Clones("Medium"), c.medium) << c.value;
        EXPECT_EQ(Clones("Large"), c.large) << c.value;
        TearDown();
        SetUp();
    }
}

TEST_F(EnemyHealthTest, NoCoinsFinishAfterTheDelayAndAMissingEffectStillRemovesTheEnemy)
{
    const struct
    {
        bool effect;
        int warnings;
    } cases[] = {{true, 0}, {false, 1}};
    for (const auto& c : cases)
    {
        Ref<Game::EnemyHealth> foe = NewEnemy();
        if (c.effect)
            foe->deathEffectPrefab = NewPrefab("Burst");
        const int32_t id = foe->get_gameObject()->GetInstanceID();
        const float start = CameraTestTime::Now();
        foe->Die();
        EXPECT_TRUE(foe->IsInvoking(Str(Game::Text::kFinishDeathMethod)));
        RunUntil(start + 0.48f);
        EXPECT_NE(InstanceIDToLoadedObject(id), nullptr) << c.effect;
        RunUntil(start + 0.56f);
        EXPECT_EQ(InstanceIDToLoadedObject(id), nullptr) << c.effect;
        EXPECT_EQ(Clones("Burst"), c.effect ? 1 : 0);
        const std::vector<std::string> warnings = Logged(2);
        ASSERT_EQ(int(warnings.size()), c.warnings);
        if (c.warnings > 0)
        {
            EXPECT_NE(warnings[0].find("Foe"), std::string::npos) << warnings[0];
        }
        EXPECT_TRUE(Logged(0).empty());
        TearDown();
        SetUp();
    }
}

TEST_F(EnemyHealthTest, LootComesByItsCount)
{
    const struct
    {
        int32_t lootCount;
        int atStart, atFinish;
    } cases[] = {{-1, 0, 0}, {0, 0, 1}, {3, 3, 3}};
    for (const auto& c : cases)
    {
        Ref<Game::EnemyHealth> foe = NewEnemy();
        foe->lootCount = c.lootCount;
        foe->lootPrefab = NewPrefab("Loot");
        foe->deathEffectPrefab = NewPrefab("Burst");
        const float start = CameraTestTime::Now();
        foe->Die();
        EXPECT_EQ(Clones("Loot"), c.atStart) << c.lootCount;
        RunUntil(start + 0.6f);
        EXPECT_EQ(Clones("Loot"), c.atFinish) << c.lootCount;
        TearDown();
        SetUp();
    }
}

TEST_F(EnemyHealthTest, RandomizedCoinsAndKills)
{
    // The draw 0 to 9 gives 0 for 0 to 4, 1 for 5 to 7 and 2 for 8 and 9.
    for (uint32_t seed = 1; seed <= 12; ++seed)
    {
        Seed(seed);
        const int32_t draw = TolvaEngine::Random::Range(0, 10);
        Seed(seed);
        Ref<Game::EnemyHealth> foe = NewEnemy([](Game::EnemyHealth& e) {
            e.randomizeCoins = true;
            e.coinValue = 30;
        });
        EXPECT_EQ(foe->coinValue, draw >= 8 ? 2 : draw >= 5 ? 1 : 0) << draw;
    }
    Ref<Game::EnemyHealth> none = NewEnemy([](Game::EnemyHealth& e) { e.randomizeCoins = true; });
    EXPECT_EQ(none->coinValue, 0);

    ClearMessages();
    none->OnKill();
    EXPECT_TRUE(Messages().empty());
    EXPECT_FALSE(none->isDying);
    none->acceptsKill = true;
    none->OnKill();
    EXPECT_EQ(Messages(), std::vector<std::string>{"OnDeath"});
}
} // namespace GameTests
