// The arena hazards in this process: the spawner nest in its arena.
#include "actors/ShotTestWorld.h"

#include <string>
#include <vector>

#include "api/math/Random.h"
#include "api/objects/Object.h"
#include "api/rendering/Material.h"
#include "api/rendering/Renderer.h"
#include "api/transforms/Transform.h"
#include "game/level/PressurePlatform.h"
#include "game/level/SpawnerNest.h"
#include "objects/gameobject/GameObject.h"
#include "scripting/runtime/ScriptingWrappers.h"

namespace GameTests
{
namespace
{
using Game::ArenaLock;
using Game::SpawnerNest;
using TolvaEngine::Color;
using TolvaEngine::GameObject;

// What a barrier's script may do as the barrier goes off: remove the nest.
Ref<GameObject> gNestTestVictim;

class NestRemoverTestScript : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(NestRemoverTestScript, TolvaEngine::MonoBehaviour)
public:
    NestRemoverTestScript() {}
    CIL_METHOD(public, void, OnDisable, ())
    {
        if (gNestTestVictim != nullptr)
            TolvaEngine::Object::DestroyImmediate(gNestTestVictim);
        gNestTestVictim = nullptr;
    }
};
const EngineTests::TestScripts gNestTestScripts([](cilnat::ImageBuilder& image) { image.Class<NestRemoverTestScript>("", "NestRemoverTestScript"); });

constexpr float kNestTestFrame = 0.02f;
const Vector3 kNestAt(40.0f, 10.0f, 0.0f);
const Vector3 kNestMouth(40.0f, 30.0f, 0.0f);
const Color kNestTestFlash(0.0f, 0.0f, 1.0f, 1.0f);

enum class NestParent
{
    Arena,
    Plain,
    None
};

// Where the live "<name>(Clone)" objects stand.
std::vector<Vector3> NestClonesAt(const char* name)
{
    std::vector<::Object*> objects;
    ::Object::FindObjectsOfType(TypeOf<::GameObject>(), objects, true);
    const std::string wanted = std::string(name) + "(Clone)";
    std::vector<Vector3> at;
    for (::Object* object : objects)
        if (std::string(object->GetName()) == wanted)
            at.push_back(Ref<GameObject>::FromObject(reinterpret_cast<System::Object*>(GetScriptingWrapper(object)))
                             ->get_transform()
                             ->get_position());
    return at;
}

class NestTest : public ShotTest
{
protected:
    void SetUp() override
    {
        ShotTest::SetUp();
        TestTime::Delta() = kNestTestFrame;
    }
    void TearDown() override
    {
        gNestTestVictim = nullptr;
        m_Arena = nullptr;
        ShotTest::TearDown();
    }

    // A started nest of the hit points at (40, 10) with its mouth 20 above, two minion kinds, a
    // drop, a death effect, a sprite to flash in blue and its own sounds, under the parent
    // given; not yet on screen.
    Ref<SpawnerNest> NewNest(NestParent parent, int32_t health = 20)
    {
        Ref<GameObject> go = NewBody("Nest");
        go->get_transform()->set_position(kNestAt);
        if (parent != NestParent::None)
        {
            Ref<GameObject> holder = NewGameObject("NestArena");
            if (parent == NestParent::Arena)
            {
                m_Arena = holder->AddComponent<ArenaLock>();
                m_Arena->barriers = ArenaLock::Objects::New(2);
                (*m_Arena->barriers)[0] = NewGameObject("BarrierL");
                (*m_Arena->barriers)[1] = NewGameObject("BarrierR");
                for (Ref<ArenaLock::Objects>* empty : {&m_Arena->enemies, &m_Arena->arenaObjects, &m_Arena->revealedObjects})
                    *empty = ArenaLock::Objects::New(0);
            }
            go->get_transform()->SetParent(holder->get_transform());
        }
        Ref<SpawnerNest> nest = go->AddComponent<SpawnerNest>();
        nest->health = health;
        nest->spawnPoint = NewTarget("NestMouth", kNestMouth);
        nest->spawnPoint->SetParent(go->get_transform());
        nest->spawnPrefabs = SpawnerNest::Prefabs::New(2);
        (*nest->spawnPrefabs)[0] = NewPrefab("NestMinionA");
        (*nest->spawnPrefabs)[1] = NewPrefab("NestMinionB");
        nest->dropPrefab = NewPrefab("NestDrop");
        nest->deathEffect = NewPrefab("NestBurst");
        nest->hurtSound = NewClip();
        nest->deathSound = NewClip();
        nest->flashColor = kNestTestFlash;
        Ref<GameObject> sprite = NewGameObject("NestSprite");
        sprite->AddComponent<TolvaEngine::SpriteRenderer>();
        sprite->get_transform()->set_position(kNestAt);
        sprite->get_transform()->SetParent(go->get_transform());
        nest->flashTarget = sprite;
        go->SetActive(true);
        Step();
        return nest;
    }

    static Color FlashColour(const Ref<SpawnerNest>& nest)
    {
        return nest->flashTarget->GetComponent<TolvaEngine::Renderer>()->get_material()->get_color();
    }
    // Steps the frames of the seconds; how often the sprite turned to the flash colour.
    int FlashesOver(const Ref<SpawnerNest>& nest, float seconds)
    {
        int flashes = 0;
        bool tinted = FlashColour(nest) == nest->flashColor;
        const float until = TestTime::Now() + seconds;
        while (TestTime::Now() < until - 1e-5f)
        {
            Step();
            const bool now = FlashColour(nest) == nest->flashColor;
            flashes += now && !tinted;
            tinted = now;
        }
        return flashes;
    }
    // The nest's updates for the frames, each followed by the end of its frame.
    void RunNest(const Ref<SpawnerNest>& nest, int frames)
    {
        for (int i = 0; i < frames; ++i)
        {
            nest->Update();
            Step();
        }
    }
    static int Sounds(const Ref<TolvaEngine::AudioClip>& clip, float volume)
    {
        int n = 0;
        for (const OneShot& shot : OneShots())
            n += shot.clip == clip.Object() && shot.volumeScale == volume;
        return n;
    }
    bool BarriersUp() const { return (*m_Arena->barriers)[0]->get_activeSelf() && (*m_Arena->barriers)[1]->get_activeSelf(); }
    bool BarriersDown() const { return !(*m_Arena->barriers)[0]->get_activeSelf() && !(*m_Arena->barriers)[1]->get_activeSelf(); }

    Ref<ArenaLock> m_Arena;
};
} // namespace

// ---- Spawner nest -----------------------------------------------------------------------------
TEST_F(NestTest, HitsSoundAndFlashUntilTheOneThatEmptiesTheHitPointsKills)
{
    const struct
    {
        const char* name;
        std::vector<int32_t> hits;
        int hurts;
        // The hit (from 1) that kills, 0 for none.
        int killing;
    } cases[] = {
        {"four of 5 on 20", {5, 5, 5, 5}, 3, 4},
        {"a fifth while dead", {5, 5, 5, 5, 5}, 3, 4},
        {"a sixth while dead", {5, 5, 5, 5, 30, 1}, 3, 4},
        {"one of 20", {20}, 0, 1},
        {"19 then 1", {19, 1}, 1, 2},
        {"one past zero", {25}, 0, 1},
        {"hits of none", {0, 0}, 2, 0},
        {"a negative hit heals and hurts", {-5, 24}, 2, 0},
    };
    for (const auto& c : cases)
    {
        Ref<SpawnerNest> nest = NewNest(NestParent::Arena);
        // The switch-off comes well after the last flash.
        nest->deathDelay = 5.0f;
        int32_t left = 20;
        for (size_t i = 0; i < c.hits.size(); ++i)
        {
            nest->TakeDamage(c.hits[i]);
            left -= c.hits[i];
            EXPECT_EQ(nest->health, left) << c.name << " hit " << i + 1;
            // Every hit flashes three times, the killing one and those after it too.
            EXPECT_EQ(FlashesOver(nest, 0.3f), 3) << c.name << " hit " << i + 1;
            EXPECT_EQ(FlashColour(nest), Color::get_white()) << c.name;
            EXPECT_NEAR(nest->flashTarget->get_transform()->get_position().x, kNestAt.x, 1e-5f) << c.name;
            const bool dead = c.killing != 0 && int(i) + 1 >= c.killing;
            EXPECT_EQ(nest->isDead, dead) << c.name << " hit " << i + 1;
            EXPECT_EQ(nest->alive, !dead) << c.name << " hit " << i + 1;
        }
        EXPECT_EQ(Sounds(nest->hurtSound, 0.5f), c.hurts) << c.name;
        EXPECT_EQ(Sounds(nest->deathSound, 1.0f), c.killing != 0 ? 1 : 0) << c.name;
        EXPECT_EQ(OneShots().size(), size_t(c.hurts + (c.killing != 0 ? 1 : 0))) << c.name;
        EXPECT_EQ(Clones("NestBurst"), c.killing != 0 ? 1 : 0) << c.name << ": one death only";
        EXPECT_EQ(c.killing != 0 ? BarriersDown() : BarriersUp(), true) << c.name;
        OneShots().clear();
        TearDown();
        SetUp();
    }
}

TEST_F(NestTest, DeathClearsItsArenaLeavesItsEffectThenDropsAndSwitchesOff)
{
    const struct
    {
        const char* name;
        NestParent parent;
        bool effect;
    } cases[] = {
        {"in an arena", NestParent::Arena, true},
        {"under a plain parent", NestParent::Plain, true},
        {"without a death effect", NestParent::Plain, false},
    };
    for (const auto& c : cases)
    {
        TestTime::Delta() = 0.004f;
        Ref<SpawnerNest> nest = NewNest(c.parent);
        if (!c.effect)
            nest->deathEffect = nullptr;
        const float diedAt = TestTime::Now();
        nest->TakeDamage(20);
        if (c.parent == NestParent::Arena)
        {
            EXPECT_TRUE(m_Arena->cleared) << c.name;
            EXPECT_TRUE(BarriersDown()) << c.name;
        }
        EXPECT_EQ(NestClonesAt("NestBurst"), c.effect ? std::vector<Vector3>{kNestAt} : std::vector<Vector3>{}) << c.name;
        RunUntil(diedAt + 0.482f);
        EXPECT_EQ(Clones("NestDrop"), 0) << c.name;
        RunUntil(diedAt + 0.494f);
        EXPECT_EQ(NestClonesAt("NestDrop"), std::vector<Vector3>{kNestMouth}) << c.name;
        EXPECT_TRUE(nest->get_gameObject()->get_activeSelf()) << c.name;
        RunUntil(diedAt + 0.506f);
        EXPECT_FALSE(nest->get_gameObject()->get_activeSelf()) << c.name;
        EXPECT_TRUE(Logged(0).empty()) << c.name << ": " << Logged(0).front();
        TearDown();
        SetUp();
    }
}

TEST_F(NestTest, WithoutAParentTheDeathFailsAfterOrderingTheDropAndNeverSwitchesOff)
{
    Ref<SpawnerNest> nest = NewNest(NestParent::None);
    const float diedAt = TestTime::Now();
    EXPECT_EQ(EngineTests::Catch([&] { nest->TakeDamage(20); }).className, "System.NullReferenceException");
    EXPECT_TRUE(nest->isDead);
    EXPECT_EQ(Sounds(nest->deathSound, 1.0f), 1);
    EXPECT_EQ(Clones("NestBurst"), 0);
    RunUntil(diedAt + 1.0f);
    EXPECT_EQ(Clones("NestDrop"), 1);
    EXPECT_TRUE(nest->get_gameObject()->get_activeSelf());
}

TEST_F(NestTest, ANestRemovedByItsArenaClearingEndsItsDeathThere)
{
    Ref<SpawnerNest> nest = NewNest(NestParent::Arena);
    (*m_Arena->barriers)[0]->AddComponent<NestRemoverTestScript>();
    const int32_t id = nest->get_gameObject()->GetInstanceID();
    gNestTestVictim = nest->get_gameObject();
    nest->TakeDamage(20);
    EXPECT_TRUE(Gone(id));
    EXPECT_EQ(Clones("NestBurst"), 0);
    EXPECT_TRUE(m_Arena->cleared) << "the arena finishes its own clearing";
    RunUntil(TestTime::Now() + 1.0f);
    EXPECT_EQ(Clones("NestDrop"), 0);
    EXPECT_TRUE(Logged(0).empty()) << Logged(0).front();
}

TEST_F(NestTest, SpawnsTenMinionsAtMostWhileOnScreenEvenWhenEarlierOnesAreGone)
{
    for (uint32_t seed = 1; seed <= 4; ++seed)
    {
        Seed(seed);
        Ref<SpawnerNest> nest = NewNest(NestParent::Arena);
        nest->minSpawnInterval = 0.1f;
        nest->maxSpawnInterval = 0.3f;
        // Off screen: no spawn and the timer stands.
        RunNest(nest, 20);
        EXPECT_EQ(nest->spawnedObjects->Count(), 0);
        EXPECT_EQ(nest->spawnTimer, 0.0f);
        nest->OnBecameVisible();
        const float visibleFrom = TestTime::Now();
        std::vector<float> spawnedAt;
        int32_t seen = 0;
        bool cleared = false;
        for (int frame = 0; frame < 400; ++frame)
        {
            nest->Update();
            if (nest->spawnedObjects->Count() != seen)
            {
                seen = nest->spawnedObjects->Count();
                spawnedAt.push_back(TestTime::Now());
            }
            // Half way the minions so far are destroyed: the count still holds them.
            if (seen == 5 && !cleared)
            {
                for (int32_t i = 0; i < 5; ++i)
                    TolvaEngine::Object::DestroyImmediate((*nest->spawnedObjects)[i]);
                cleared = true;
            }
            Step();
        }
        ASSERT_EQ(spawnedAt.size(), 10u) << seed;
        EXPECT_EQ(nest->spawnedObjects->Count(), 10) << seed;
        EXPECT_EQ(spawnedAt[0], visibleFrom) << seed << ": the first frame on screen spawns";
        for (size_t i = 1; i < spawnedAt.size(); ++i)
        {
            const float gap = spawnedAt[i] - spawnedAt[i - 1];
            EXPECT_GE(gap, 0.1f - 1e-4f) << seed << " spawn " << i;
            EXPECT_LE(gap, 0.3f + kNestTestFrame + 1e-4f) << seed << " spawn " << i;
        }
        // Five of either kind live on, all at the mouth.
        std::vector<Vector3> live = NestClonesAt("NestMinionA");
        for (const Vector3& at : NestClonesAt("NestMinionB"))
            live.push_back(at);
        EXPECT_EQ(live, std::vector<Vector3>(5, kNestMouth)) << seed;
        // Each spawn logged the count before it.
        EXPECT_EQ(Logged(3), (std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"})) << seed;
        EXPECT_LE(nest->spawnTimer, 0.0f) << seed;
        // Not even a revived nest spawns again.
        nest->TakeDamage(20);
        RunUntil(TestTime::Now() + 1.0f);
        nest->Revive();
        RunNest(nest, 100);
        EXPECT_EQ(nest->spawnedObjects->Count(), 10) << seed;
        TearDown();
        SetUp();
    }
}

TEST_F(NestTest, TheTestKeyPlaysTheTestStateOnlyOnScreen)
{
    const Ref<SpawnerNest> nest = NewNest(NestParent::Arena);
    nest->spawnPrefabs = SpawnerNest::Prefabs::New(0);
    // Nothing to spawn from: the timer keeps the spawn step away.
    nest->spawnTimer = 100.0f;
    TestKeys::Down().insert(116);
    nest->Update();
    EXPECT_TRUE(StatesOf(nest->animator).empty());
    nest->OnBecameVisible();
    nest->Update();
    EXPECT_EQ(StatesOf(nest->animator), std::vector<int32_t>{Hash("NestTest")});
    TestKeys::Down().clear();
    TestKeys::Held().insert(116);
    nest->Update();
    EXPECT_EQ(StatesOf(nest->animator).size(), 1u) << "held down, not gone down";
}

TEST_F(NestTest, ARevivedNestHasItsFullHitPointsAndDiesAgain)
{
    Ref<SpawnerNest> nest = NewNest(NestParent::Arena, 12);
    EXPECT_EQ(nest->maxHealth, 12);
    nest->TakeDamage(15);
    RunUntil(TestTime::Now() + 0.6f);
    ASSERT_FALSE(nest->get_gameObject()->get_activeSelf());
    (*m_Arena->barriers)[0]->SetActive(true);
    (*m_Arena->barriers)[1]->SetActive(true);
    nest->Revive();
    EXPECT_TRUE(nest->get_gameObject()->get_activeSelf());
    EXPECT_EQ(nest->health, 12);
    EXPECT_TRUE(nest->alive);
    EXPECT_FALSE(nest->isDead);
    nest->TakeDamage(6);
    EXPECT_FALSE(nest->isDead);
    nest->TakeDamage(6);
    EXPECT_TRUE(nest->isDead);
    EXPECT_EQ(Sounds(nest->deathSound, 1.0f), 2);
    EXPECT_EQ(Sounds(nest->hurtSound, 0.5f), 1);
    EXPECT_EQ(Clones("NestBurst"), 2);
    EXPECT_TRUE(BarriersDown()) << "the second death clears the arena again";
    RunUntil(TestTime::Now() + 0.6f);
    EXPECT_FALSE(nest->get_gameObject()->get_activeSelf());
    EXPECT_EQ(Clones("NestDrop"), 2);
}
} // namespace GameTests
