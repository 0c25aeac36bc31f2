// The hopping spawner on scenes built in this process: its hops toward the target, its landing
// on ground from above, the spawn and taunt timers, and the children it spawns, at 0.02 s frames.
#include "EnemyTestWorld.h"

#include "api/math/Random.h"
#include "game/actors/Damageable.h"
#include "game/actors/HoppingSpawner.h"
#include "game/flow/LevelManager.h"
#include "game/progress/PersistentSaveManager.h"

namespace GameTests
{
namespace
{
using Game::HoppingSpawner;

const std::vector<const char*> kHopperStates = {"HopperTaunt", "HopperFall", "HopperSpawn", "HopperJump", "HopperLand"};

// Tests drive the hopper by hand: they call its event methods and Update directly and then read
// its public fields, so each one sets exactly the state its frame starts from.
class HoppingSpawnerTest : public EnemyTest
{
protected:
    // A seen hopper at (0, 0) with a jump effect, the settings made before it wakes.
    Ref<HoppingSpawner> NewHopper(const std::function<void(HoppingSpawner&)>& setUp = {})
    {
        Ref<TolvaEngine::GameObject> dust = NewPrefab("HopDust");
        Ref<HoppingSpawner> hopper = NewEnemy<HoppingSpawner>("Hopper", Vector3(0.0f, 0.0f, 0.0f), [&](HoppingSpawner& h) {
            h.jumpEffectPrefab = dust;
            // Runs after the jump effect is assigned, so a test can replace it, as the child
            // prefab below does with its own dust.
            if (setUp)
                setUp(h);
        });
        // The timers in Update and the spawn in SpawnChild both depend on being seen, so a hopper
        // without this call would stand still; tests of the unseen case undo it with
        // OnBecameInvisible.
        hopper->OnBecameVisible();
        return hopper;
    }
    static std::vector<std::string> States(const Ref<HoppingSpawner>& hopper) { return StatesOf(hopper, kHopperStates); }
};
} // namespace

// A positive x scale faces left and goes with speed -20, a negative one faces right and goes with
// +20. Jump keeps the scale's size and sets its sign: -3 with the target at x = -50 becomes 3, and
// 3 with the target at x = 50 becomes -3.
TEST_F(HoppingSpawnerTest, HopsTowardTheTargetFacingByTheSignOfScaleX)
{
    const struct
    {
        const char* name;
        bool hasTarget;
        float targetX, scaleX;
        float wantScaleX, wantSpeedX;
    } cases[] = {
        {"target level in x counts as to the left", true, 0.0f, 3.0f, 3.0f, -20.0f},
        {"target to the left", true, -50.0f, -3.0f, 3.0f, -20.0f},
        {"target to the right", true, 50.0f, 3.0f, -3.0f, 20.0f},
        {"no target hops right", false, 0.0f, 3.0f, -3.0f, 20.0f},
    };
    ForEachCase(cases, [&](const auto& c) {
        PlayedStates().clear();
        OneShots().clear();
        Ref<TolvaEngine::AudioClip> jump = NewClip();
        // The target stands 30 above the hopper in each case that has one, and the expected speeds
        // show that this height plays no part in the hop.
        Ref<TolvaEngine::Transform> target = c.hasTarget ? NewTarget("Target", Vector3(c.targetX, 30.0f, 0.0f)) : nullptr;
        Ref<HoppingSpawner> hopper = NewHopper([&](HoppingSpawner& h) {
            h.target = target;
            h.jumpSound = jump;
        });
        SetScaleX(hopper, c.scaleX);
        // 55 differs from the 40 that Update's own hop gives in a later test, so the check on the
        // vertical speed shows that the argument is what gets used.
        hopper->Jump(55.0f);
        EXPECT_EQ(ScaleXOf(hopper), c.wantScaleX);
        EXPECT_EQ(hopper->body->get_velocity().x, c.wantSpeedX);
        EXPECT_EQ(hopper->body->get_velocity().y, 55.0f);
        // The turn mirrors x alone; the y scale must stay as it was.
        EXPECT_EQ(hopper->get_transform()->get_localScale().y, 1.0f);
        EXPECT_TRUE(hopper->airborne);
        EXPECT_EQ(hopper->jumpTimer, 0.0f);
        EXPECT_EQ(States(hopper), std::vector<std::string>{"HopperJump"});
        EXPECT_EQ(VolumesOf(jump), std::vector<float>{0.5f});
        EXPECT_EQ(Clones("HopDust"), 1);
    });
}

// Landing needs both the Ground tag and a ground position lower than the hopper's y of 0. At -10
// it lands, at exactly 0 it does not, and a Platform at -10 fails on its tag.
TEST_F(HoppingSpawnerTest, OnlyGroundStrictlyBelowLandsIt)
{
    const struct
    {
        const char* name;
        const char* tag;
        float groundY;
        bool lands;
    } cases[] = {
        {"ground below", "Ground", -10.0f, true},
        {"ground at the same y", "Ground", 0.0f, false},
        {"ground above", "Ground", 10.0f, false},
        {"a platform below", "Platform", -10.0f, false},
    };
    ForEachCase(cases, [&](const auto& c) {
        PlayedStates().clear();
        OneShots().clear();
        Ref<TolvaEngine::AudioClip> land = NewClip();
        Ref<HoppingSpawner> hopper = NewHopper([&](HoppingSpawner& h) { h.landSound = land; });
        // Set directly instead of through Jump, so that no jump state gets into the list of played
        // states compared below.
        hopper->airborne = true;
        hopper->OnCollisionEnter2D(TouchBy(NewGround(Vector3(0.0f, c.groundY, 0.0f), Vector2(100.0f, 4.0f), c.tag)));
        // A touch that does not count leaves the hopper airborne and plays neither a state nor a
        // sound.
        EXPECT_EQ(hopper->airborne, !c.lands);
        EXPECT_EQ(States(hopper), c.lands ? std::vector<std::string>{"HopperLand"} : std::vector<std::string>{});
        EXPECT_EQ(VolumesOf(land), c.lands ? std::vector<float>{0.5f} : std::vector<float>{});
    });
}

// In the first case the spawn timer goes from 0.99 to 1.01, passes the interval of 1, plays the
// spawn state and returns to 0; the second frame brings it to 0.02. The taunt is due in the same
// frame but waits for the next one, where it plays and resets to 0. Its timer still advances in a
// spawn frame: 0.5 becomes 0.54 after two frames.
TEST_F(HoppingSpawnerTest, TimersRunOnlyWhileSeenAndTheSpawnGoesFirst)
{
    // Frames of 0.02 s; the jump timer far from running out.
    const struct
    {
        const char* name;
        bool visible;
        int32_t childCount;
        float spawnTimer, tauntTimer;
        std::vector<std::string> firstFrame, secondFrame;
        float spawnTimerAfter, tauntTimerAfter;
    } cases[] = {
        {"both due: only the spawn, then the taunt", true, 0, 0.99f, 0.99f, {"HopperSpawn"}, {"HopperTaunt"}, 0.02f, 0.0f},
        {"two children: no spawn state, the timer still resets", true, 2, 0.99f, 0.5f, {}, {}, 0.02f, 0.54f},
        {"one child may still spawn", true, 1, 0.99f, 0.5f, {"HopperSpawn"}, {}, 0.02f, 0.54f},
        {"unseen: nothing runs", false, 0, 0.99f, 0.99f, {}, {}, 0.99f, 0.99f},
    };
    ForEachCase(cases, [&](const auto& c) {
        PlayedStates().clear();
        Ref<HoppingSpawner> hopper = NewHopper([](HoppingSpawner& h) {
            h.spawnsChildren = true;
            h.spawnInterval = 1.0f;
            h.tauntEnabled = true;
            h.tauntInterval = 1.0f;
            // Far beyond the two frames run here, so no hop can add a state or make the hopper
            // airborne.
            h.jumpInterval = 100.0f;
        });
        if (!c.visible)
            hopper->OnBecameInvisible();
        // The count and the timers are set after the hopper has woken, because waking draws a
        // random first wait and the cases need exact starting values.
        hopper->childCount = c.childCount;
        hopper->jumpTimer = 0.0f;
        hopper->spawnTimer = c.spawnTimer;
        hopper->tauntTimer = c.tauntTimer;
        hopper->Update();
        EXPECT_EQ(States(hopper), c.firstFrame);
        PlayedStates().clear();
        hopper->Update();
        EXPECT_EQ(States(hopper), c.secondFrame);
        EXPECT_NEAR(hopper->spawnTimer, c.spawnTimerAfter, 1e-5f);
        EXPECT_NEAR(hopper->tauntTimer, c.tauntTimerAfter, 1e-5f);
        // Update plays the spawn state but leaves the count alone; SpawnChild is what raises it.
        // That is why a hopper with one child still has one after its spawn state.
        EXPECT_EQ(hopper->childCount, c.childCount);
    });
}

// Either hold flag alone stops the whole update, not just the action it is named for: holdTaunting
// also stops spawning and hopping, and holdSpawning also stops the taunt.
TEST_F(HoppingSpawnerTest, HeldOrBeatenItDoesNothingAtAll)
{
    // Every timer has run out: a free hopper would spawn and hop in this frame.
    const struct
    {
        const char* name;
        bool holdSpawning, holdTaunting, dead;
    } cases[] = {
        {"spawning held", true, false, false},
        {"taunting held", false, true, false},
        {"beaten", false, false, true},
    };
    ForEachCase(cases, [&](const auto& c) {
        PlayedStates().clear();
        Ref<HoppingSpawner> hopper = NewHopper([&](HoppingSpawner& h) {
            h.spawnsChildren = true;
            h.spawnInterval = 1.0f;
            h.tauntEnabled = true;
            h.tauntInterval = 1.0f;
            h.jumpInterval = 1.0f;
            h.holdSpawning = c.holdSpawning;
            h.holdTaunting = c.holdTaunting;
        });
        hopper->dead = c.dead;
        // All three are past their interval of 1. They must still read exactly 1.5 afterwards,
        // which shows that the timers are frozen and not merely kept from firing.
        hopper->jumpTimer = hopper->spawnTimer = hopper->tauntTimer = 1.5f;
        hopper->Update();
        EXPECT_TRUE(States(hopper).empty());
        EXPECT_FALSE(hopper->airborne);
        EXPECT_EQ(hopper->spawnTimer, 1.5f);
        EXPECT_EQ(hopper->tauntTimer, 1.5f);
        EXPECT_EQ(hopper->jumpTimer, 1.5f);
        EXPECT_EQ(Clones("HopDust"), 0);
    });
}

TEST_F(HoppingSpawnerTest, HopsWhenTheJumpTimerRunsOutAndFallsOnTheWayDown)
{
    // 0.09 lies between two multiples of the 0.02 s frame: four frames reach 0.08 and the fifth
    // reaches 0.10, so rounding in the sum cannot move the hop to another frame.
    Ref<HoppingSpawner> hopper = NewHopper([](HoppingSpawner& h) { h.jumpInterval = 0.09f; });
    hopper->jumpTimer = 0.0f;
    for (int frame = 0; frame < 4; ++frame)
        hopper->Update();
    EXPECT_FALSE(hopper->airborne);
    EXPECT_TRUE(States(hopper).empty());
    hopper->Update();
    EXPECT_TRUE(hopper->airborne);
    EXPECT_EQ(hopper->body->get_velocity().y, 40.0f);
    // Airborne, the jump timer stands; each falling frame plays the fall state.
    hopper->body->set_velocity(Vector2(20.0f, -0.01f));
    // A vertical speed of -0.01 does not count as falling yet, while -0.02 does. Of these three
    // frames the first therefore plays nothing and the other two play the fall state once each.
    hopper->Update();
    hopper->body->set_velocity(Vector2(20.0f, -0.02f));
    hopper->Update();
    hopper->Update();
    EXPECT_EQ(States(hopper), (std::vector<std::string>{"HopperJump", "HopperFall", "HopperFall"}));
    // Had the timer run in the air, the three frames would have brought it to 0.06.
    EXPECT_EQ(hopper->jumpTimer, 0.0f);
}

TEST_F(HoppingSpawnerTest, AChildLeavesWithTwoToThreeTimesItsJumpSpeedAndReportsItsDeath)
{
    // The child prefab is live, as the scene's own copy would be: its clones wake at once.
    // It carries a health component, whose defeat message is how the game beats a child.
    Ref<HoppingSpawner> prefab = NewEnemy<HoppingSpawner>("HopperChild", Vector3(500.0f, 0.0f, 0.0f), [&](HoppingSpawner& h) {
        h.jumpEffectPrefab = NewPrefab("ChildDust");
        // One point of health, so the single hit of 1 below defeats the child.
        h.get_gameObject()->AddComponent<Game::Damageable>()->health = 1.0f;
    });
    std::vector<float> speeds;
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u})
    {
        Ref<TolvaEngine::AudioClip> spawn = NewClip();
        Ref<HoppingSpawner> parent = NewHopper([&](HoppingSpawner& h) {
            h.childPrefab = prefab->get_gameObject();
            h.spawnSound = spawn;
        });
        OneShots().clear();
        // The clone's wake draws its first wait, then the hop is drawn.
        Seed(seed);
        // The result is dropped, but the draw must be made: it uses up the value that the clone's
        // wake will take, so that the next draw matches the hop.
        TolvaEngine::Random::Range(0.0f, 2.0f);
        // Two to three times the jump speed of 40 gives 80 to 120.
        const float expected = TolvaEngine::Random::Range(80.0f, 120.0f);
        // Seeding again rewinds the sequence, so SpawnChild draws the same two values in the same
        // order.
        Seed(seed);
        parent->SpawnChild();
        ASSERT_EQ(Clones("HopperChild"), 1);
        Ref<HoppingSpawner> child = CloneObjects("HopperChild").front()->GetComponent<HoppingSpawner>();
        const float speed = child->body->get_velocity().y;
        EXPECT_EQ(speed, expected) << seed;
        EXPECT_GE(speed, 80.0f);
        EXPECT_LE(speed, 120.0f);
        speeds.push_back(speed);
        EXPECT_EQ(parent->childCount, 1);
        // The child keeps its parent's object, and through it the defeat below lowers the parent's
        // count.
        EXPECT_EQ(child->parent, parent->get_gameObject());
        EXPECT_TRUE(child->airborne);
        EXPECT_EQ(VolumesOf(spawn), std::vector<float>{0.5f});
        // The child's defeat gives the parent room for another.
        Ref<Game::Damageable> childHealth = child->GetComponent<Game::Damageable>();
        childHealth->Start();
        ClearMessages();
        childHealth->TakeDamage(nullptr, nullptr, 1.0f);
        ASSERT_TRUE(childHealth->isDead);
        // The health component tells its own scripts by name; the hopper answers that name.
        ASSERT_EQ(Messages(), (std::vector<std::string>{Game::Text::kHitMessage, Game::Text::kDefeatMessage}));
        // Called by hand, it marks the child dead, takes away its gravity and brings the parent's
        // count from 1 back to 0.
        child->OnDefeated();
        EXPECT_EQ(parent->childCount, 0);
        EXPECT_TRUE(child->dead);
        EXPECT_EQ(child->body->get_gravityScale(), 0.0f);
        // The child must go before the next seed, or the count of exactly one HopperChild clone
        // would fail there.
        TolvaEngine::Object::DestroyImmediate(child->get_gameObject());
        TolvaEngine::Object::DestroyImmediate(parent->get_gameObject());
    }
    // Different seeds must give different speeds, which a fixed speed within the range would not.
    EXPECT_NE(speeds.front(), speeds.back());
    // Unseen, the event spawns nothing.
    Ref<HoppingSpawner> unseen = NewHopper([&](HoppingSpawner& h) { h.childPrefab = prefab->get_gameObject(); });
    unseen->OnBecameInvisible();
    unseen->SpawnChild();
    EXPECT_EQ(Clones("HopperChild"), 0);
    EXPECT_EQ(unseen->childCount, 0);
}

TEST_F(HoppingSpawnerTest, StartLooksTheTargetUpByThePlayerTag)
{
    Ref<TolvaEngine::BoxCollider2D> player = NewPlayer(Vector3(-40.0f, 0.0f, 0.0f));
    Ref<HoppingSpawner> hopper = NewHopper();
    hopper->Start();
    EXPECT_EQ(hopper->target, player->get_transform());
    hopper->Flip();
    EXPECT_EQ(ScaleXOf(hopper), -1.0f);
    // A scale of 0 has no sign to turn, so the flip leaves it equal to 0.
    SetScaleX(hopper, 0.0f);
    hopper->Flip();
    EXPECT_EQ(ScaleXOf(hopper), 0.0f);
}

// The lookup order is a target already set, then the player of the save manager's HUD, then the
// player of the health component's HUD. The health component has a HUD in all three cases, so the
// first case proves precedence and not mere availability.
TEST_F(HoppingSpawnerTest, FindTargetThroughHudTakesTheSaveManagersHudThenItsHealthComponentsHud)
{
    const struct
    {
        const char* name;
        bool withSaves;
        bool targetSet;
        const char* want;
    } cases[] = {
        {"the save manager's HUD first", true, false, "Hero"},
        {"else the health component's HUD", false, false, "Other"},
        {"a target already set is kept", true, true, "Kept"},
    };
    ForEachCase(cases, [&](const auto& c) {
        Ref<Game::LevelManager> hud = NewInactive("Hud", 0, Vector3())->AddComponent<Game::LevelManager>();
        Ref<Game::LevelManager> otherHud = NewInactive("OtherHud", 0, Vector3())->AddComponent<Game::LevelManager>();
        hud->player = NewGameObject("Hero");
        otherHud->player = NewGameObject("Other");
        Ref<Game::PersistentSaveManager> saves = NewInactive("Saves", 0, Vector3())->AddComponent<Game::PersistentSaveManager>();
        saves->hud = hud;
        Ref<TolvaEngine::Transform> kept = NewTarget("Kept", Vector3(10.0f, 0.0f, 0.0f));
        // The instance is static and outlives the case, so it is set to null again at the end;
        // otherwise a later lookup could find this case's HUD.
        Game::PersistentSaveManager::instance = c.withSaves ? saves : Ref<Game::PersistentSaveManager>();
        Ref<HoppingSpawner> hopper = NewHopper([&](HoppingSpawner& h) {
            h.get_gameObject()->AddComponent<Game::Damageable>()->hud = otherHud;
            if (c.targetSet)
                h.target = kept;
        });
        hopper->FindTargetThroughHud();
        ASSERT_NE(hopper->target, nullptr);
        EXPECT_EQ(hopper->target->get_gameObject()->get_name(), System::String::New(c.want));
        Game::PersistentSaveManager::instance = nullptr;
    });
}

TEST_F(HoppingSpawnerTest, ResetSpawnTimerStartsTheSpawnWaitAgain)
{
    Ref<HoppingSpawner> hopper = NewHopper();
    // Any value other than 0 would do here; it makes the reset visible.
    hopper->spawnTimer = 3.5f;
    hopper->ResetSpawnTimer();
    EXPECT_EQ(hopper->spawnTimer, 0.0f);
    // The sound event plays its clip at the hopper's volume.
    Ref<TolvaEngine::AudioClip> clip = NewClip();
    hopper->PlaySound(clip);
    EXPECT_EQ(VolumesOf(clip), std::vector<float>{0.5f});
}
} // namespace GameTests
