// The stomp boss in this process: its screen shake, the stunned window and its two ends, the
// taunts before a jump sequence and the sequence's targets, the leap's air speed, the defeat's
// slide and the time-scale recovery; its collisions (debris, walls, landings, a touch without
// contacts); and its bomb minion's launch, facing, puffs and burst, at 0.02 s frames.
#include "BossTestWorld.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "datatools/DescriptionIncludes.h"
#include "datatools/DescriptionKinds.h"
#include "datatools/DescriptionParser.h"
#include "game/GameImage.h"
#include "scripting/lookup/ScriptingLookup.h"

#include "api/math/Quaternion.h"
#include "api/math/Random.h"
#include "api/objects/Object.h"
#include "api/rendering/Renderer.h"
#include "api/time/Time.h"
#include "api/transforms/Transform.h"
#include "game/actors/BossBomb.h"
#include "game/actors/DivingChaser.h"
#include "game/level/ResultSign.h"
#include "game/flow/LevelManager.h"
#include "ui/core/Image.h"
#include "game/actors/StompBoss.h"
#include "game/level/BreakableBlock.h"
#include "game/util/GameText.h"

namespace GameTests
{
namespace
{
using TolvaEngine::GameObject;

// The frame counts expected below rest on this value: a stunned window of 2 s is 2 / 0.02 = 100
// frames. Changing it means working those counts out again.
constexpr float kStompFrame = 0.02f;

class StompBossTest : public BossTest
{
protected:
    void SetUp() override
    {
        BossTest::SetUp();
        // Set again for each test, since several tests change the frame time as they run, to 0,
        // 0.005 or 0.01, or scale it by the time scale.
        TestTime::Delta() = kStompFrame;
    }

    // A shown, landed boss past its entrance with 100 health, standing at (100, 0), its spawn
    // point at (300, 0), its pursuit target at (200, 0) and the HUD in the scene; its Damageable
    // starts invulnerable.
    Ref<Game::StompBoss> NewBoss(void (*setUp)(Game::StompBoss&) = nullptr)
    {
        // The HUD has to exist before the boss's fields are filled, because hudObject is taken
        // from it below.
        m_Hud = NewHud();
        NewPlayer(Vector3(0.0f, 0.0f, 0.0f));
        NewTarget(Game::Text::kPickupTargetName, Vector3(200.0f, 0.0f, 0.0f));
        Ref<GameObject> go = NewBody(Game::Text::kStompBossObjectName, 32.0f);
        go->get_transform()->set_position(Vector3(100.0f, 0.0f, 0.0f));
        Ref<Game::Damageable> health = go->AddComponent<Game::Damageable>();
        // A round 100 makes the thresholds easy to read: a quarter lost is 75 left, and the second
        // phase begins at 35.
        health->health = 100.0f;
        health->invulnerable = true;
        Ref<Game::StompBoss> boss = go->AddComponent<Game::StompBoss>();
        boss->spawnPoint = NewTarget("SpawnPoint", Vector3(300.0f, 0.0f, 0.0f));
        boss->attackSounds = Clips(2);
        boss->rubbleSounds = Clips(1);
        boss->impactSound = NewClip();
        boss->landSound = NewClip();
        boss->stunnedMusic = NewClip();
        boss->vulnerableTime = 2.0f;
        boss->rubblePrefabA = NewPrefab("RubbleA");
        boss->rubblePrefabB = NewPrefab("RubbleB");
        boss->rubblePrefabC = NewPrefab("RubbleC");
        boss->leapEffect = NewPrefab("LeapEffect");
        // Live, as a scene's prefab is: its copies run their shake.
        Ref<GameObject> pillar = NewPrefab("Pillar");
        pillar->GetComponent<TolvaEngine::Rigidbody2D>()->set_isKinematic(true);
        pillar->AddComponent<Game::BreakableBlock>()->blockRenderer = pillar->AddComponent<TolvaEngine::SpriteRenderer>();
        // The template stays active, so it is parked far below the scene. Clones counts its copies
        // and not the template itself, which is why a test can expect 0 pillars while this one
        // exists.
        pillar->get_transform()->set_position(Vector3(0.0f, -1000.0f, 0.0f));
        pillar->SetActive(true);
        boss->pillarPrefab = pillar;
        Ref<GameObject> weakSpot = NewBody("WeakSpot");
        // The spot starts in its first-phase form: hidden, without a collider and invulnerable.
        // The step to the second phase has to turn all three round, and the debris test checks
        // each of them.
        weakSpot->GetComponent<TolvaEngine::SpriteRenderer>()->set_enabled(false);
        weakSpot->GetComponent<TolvaEngine::BoxCollider2D>()->set_enabled(false);
        weakSpot->AddComponent<Game::Damageable>()->invulnerable = true;
        boss->weakSpot = weakSpot;
        boss->hudObject = m_Hud->get_gameObject();
        // The callback runs after the defaults, so it can replace them or borrow from them, as the
        // bomb test does when it takes rubblePrefabA for its smoke, and it still comes before the
        // boss wakes.
        if (setUp != nullptr)
            setUp(*boss);
        // The object is activated once its fields are complete, and then the two Starts are called
        // by hand, the health's before the boss's.
        go->SetActive(true);
        health->Start();
        boss->Start();
        // Set after Start, these put the boss past its entrance, so that the first Update of a
        // test already chooses an action.
        boss->visible = true;
        boss->entering = false;
        // What waking and starting played is dropped here, so tests can compare the whole record,
        // such as exactly one sound after a leap.
        PlayedStates().clear();
        OneShots().clear();
        return boss;
    }

    // Each entry is a clip of its own, so a test can tell from the recorded clip which index was
    // played, as the entrance landing does with attackSounds[1].
    Game::StompBoss::Clips Clips(int32_t count)
    {
        auto clips = cilnat::Array<Ref<TolvaEngine::AudioClip>>::New(count);
        for (int32_t i = 0; i < count; ++i)
            (*clips)[i] = NewClip();
        return clips;
    }

    // A loose debris piece above the boss: a breakable with a sprite, a sound and a body.
    Ref<TolvaEngine::BoxCollider2D> NewDebris()
    {
        Ref<GameObject> debris = NewBody(Game::Text::kLooseDebrisFirst);
        debris->get_transform()->set_position(Vector3(100.0f, 40.0f, 0.0f));
        Ref<Game::BreakableBlock> block = debris->AddComponent<Game::BreakableBlock>();
        for (Ref<GameObject>* chip : {&block->debrisPrefabA, &block->debrisPrefabB, &block->debrisPrefabC})
            *chip = NewPrefab("Chip");
        debris->SetActive(true);
        // The collider is what CollisionWith takes. Tests also keep it to see the piece go: the
        // reference compares equal to null once the piece is destroyed.
        return debris->GetComponent<TolvaEngine::BoxCollider2D>();
    }

    // Walls and floors are both made here with the same tag, so the boss can tell them apart only
    // by the contact normals the test passes: (1, 0) for a wall, (0, 1) for a floor.
    Ref<TolvaEngine::BoxCollider2D> NewGround(const char* name, Vector3 at)
    {
        return NewTaggedBox(name, Game::Text::kGroundTag, 0, at, Vector2(64.0f, 16.0f));
    }

    // One frame of the boss at the frame time scaled by the time scale, as the player has it.
    void ScaledFrame(const Ref<Game::StompBoss>& boss)
    {
        // The frame time is taken before Update, so a time scale that Update changes counts from
        // the next frame. At a scale of 0.25 a frame lasts 0.005 s. The scaled value stays set
        // after the call.
        TestTime::Delta() = kStompFrame * TestTime::Scale();
        boss->Update();
        Step();
    }

    bool Played(const Ref<Game::StompBoss>& boss, const char* state)
    {
        // This finds the state anywhere in the record since it was last cleared. Where the order
        // matters, the tests look at front() or back() instead.
        for (int32_t hash : StatesOf(boss->animator))
            if (hash == Hash(state))
                return true;
        return false;
    }

    // Each NewBoss call puts a new HUD here, so it belongs to the boss made last.
    Ref<Game::LevelManager> m_Hud;
};

Vector3 StompScaleOf(const Ref<TolvaEngine::Component>& c) { return c->get_transform()->get_localScale(); }

} // namespace

TEST_F(StompBossTest, TheScreenShakesAtLeastWithOneForAnEighthOfTheStrength)
{
    // The magnitude is the strength raised to at least 1, and the duration is an eighth of that
    // magnitude: 0.5 becomes 1 for 0.125 s, while 2 stays 2 for 0.25 s. The row with 0 shows that
    // no strength still shakes.
    const struct
    {
        float strength, magnitude, duration;
    } cases[] = {{0.5f, 1.0f, 0.125f}, {1.0f, 1.0f, 0.125f}, {0.0f, 1.0f, 0.125f}, {2.0f, 2.0f, 0.25f}};
    // A short frame lets a shake of 0.125 s be measured to within one step, which is the tolerance
    // below.
    TestTime::Delta() = 0.01f;
    for (const auto& c : cases)
    {
        Game::StompBoss::ShakeScreen(c.strength);
        EXPECT_TRUE(MainShake()->Shaking()) << c.strength;
        EXPECT_EQ(MainShake()->Magnitude(), c.magnitude) << c.strength;
        const float started = CameraTestTime::Now();
        // The limit of 2 s ends the loop if a shake does not stop, and the duration check then
        // fails instead of the test hanging.
        while (MainShake()->Shaking() && CameraTestTime::Now() < started + 2.0f)
            Step();
        EXPECT_NEAR(CameraTestTime::Now() - started, c.duration, 0.0101f) << c.strength;
    }
}

TEST_F(StompBossTest, AStunnedWindowEndsAfterItsTimeOrOnceAQuarterOfTheHealthIsLost)
{
    const struct
    {
        const char* name;
        // The window closes as soon as 75 or less is left of 100. Hits of 5 reach exactly 75 with
        // the fifth; hits of 2 leave 76 after twelve, which is not enough, and 74 after the
        // thirteenth.
        float damagePerFrame;
        int minFrames, maxFrames;
    } cases[] = {
        // The timer's float steps may leave a sliver for one frame more.
        {"no hits: the window's 2 s", 0.0f, 100, 101},
        // 5 a frame: the fifth leaves 75, a quarter below the 100 at the hit.
        {"hits of 5", 5.0f, 5, 5},
        {"hits of 2", 2.0f, 13, 13},
    };
    ForEachCase(cases, [&](const auto& c) {
        Ref<Game::StompBoss> boss = NewBoss();
        // Debris stuns by its touch alone, so the collision is given no contacts. A wall or a
        // floor without contacts does nothing.
        boss->OnCollisionEnter2D(CollisionWith(NewDebris(), {}));
        ASSERT_TRUE(boss->vulnerable);
        EXPECT_FALSE(boss->damageable->invulnerable);
        // The window counts game time at the frame time the test sets.
        TestTime::Scale() = 1.0f;
        // The collision set the scale to 0.25. It is put back to 1 before counting so that 2 s of
        // window are 100 frames of 0.02 s.
        int frames = 0;
        while (boss->vulnerable && frames < 200)
        {
            // The health is lowered directly and not through TakeDamage, so only the boss's own
            // watch over its window is under test.
            boss->damageable->health -= c.damagePerFrame;
            boss->Update();
            Step();
            ++frames;
        }
        EXPECT_GE(frames, c.minFrames);
        EXPECT_LE(frames, c.maxFrames);
        EXPECT_TRUE(boss->damageable->invulnerable);
        EXPECT_TRUE(boss->jumping) << "past the entrance the boss jumps again";
        EXPECT_TRUE(Played(boss, Game::Text::kStompRecoverState));
        EXPECT_TRUE(Played(boss, Game::Text::kStompJumpState));
    });
}

// A boulder that stuns the boss mid-state cuts that state short. The state's own event may
// still come in the stun's frame; it is let go, so the boss stays down in its window (a leap
// under the boulder held on its head would never land, and the window would never end). Once
// the window is over the boss jumps again, and when that jump is done it chooses its next
// action: the cut-short state holds nothing off.
TEST_F(StompBossTest, AStunCutsTheStateItReplacesShortAndItsLateEventIsLetGo)
{
    const struct
    {
        const char* name;
        int32_t phase;
        // begin sets the flags the boss would hold in that state, and lateEvent is the call its
        // animation would still make after the stun has taken over.
        void (*begin)(Game::StompBoss&);
        void (*lateEvent)(Game::StompBoss&);
    } cases[] = {
        {"the taunt's charge", 0, [](Game::StompBoss& b) { b.acting = true; }, [](Game::StompBoss& b) { b.StartCharge(); }},
        {"the jump's leap", 0, [](Game::StompBoss& b) { b.jumping = true; }, [](Game::StompBoss& b) { b.Leap(); }},
        {"the fire", 1, [](Game::StompBoss& b) { b.firing = true; }, [](Game::StompBoss& b) { b.SpitFire(); }},
        {"the bomb pair's summons", 1,
         [](Game::StompBoss& b) {
             b.fireCount = 1;
             b.bombPairActive = true;
         },
         [](Game::StompBoss& b) { b.SummonBombPair(); }},
    };
    ForEachCase(cases, [&](const auto& c) {
        Ref<Game::StompBoss> boss = NewBoss();
        boss->phase = c.phase;
        c.begin(*boss);
        boss->OnCollisionEnter2D(CollisionWith(NewDebris(), {}));
        ASSERT_TRUE(boss->vulnerable);
        c.lateEvent(*boss);
        // Each event would leave its own trace if it were obeyed: a leap lifts the boss off the
        // ground, gives it speed and copies LeapEffect; a charge sets charging; the fire and the
        // bomb pair pause the boss, and the pair also counts two minions.
        EXPECT_TRUE(boss->grounded);
        EXPECT_EQ(boss->body->get_velocity(), Vector2(0.0f, 0.0f));
        EXPECT_EQ(Clones("LeapEffect"), 0);
        EXPECT_FALSE(boss->charging);
        EXPECT_FALSE(boss->paused);
        EXPECT_EQ(boss->minionCount, 0);
        EXPECT_FALSE(boss->acting || boss->firing || boss->bombPairActive);
        EXPECT_EQ(StatesOf(boss->animator).back(), Hash(Game::Text::kStompStunnedState));

        int frames = 0;
        // The window runs in slow motion, since the stun sets the scale to 0.25, so it takes more
        // frames than its seconds suggest. The cap of 1000 is there to fail a window that does not
        // end.
        for (; boss->vulnerable && frames < 1000; ++frames)
            ScaledFrame(boss);
        EXPECT_LT(frames, 1000) << "the window never ended";
        EXPECT_TRUE(boss->jumping);
        // The jump after the window has a state for each phase, and it must be the last one
        // played, after the recovery.
        EXPECT_EQ(StatesOf(boss->animator).back(), Hash(c.phase == 1 ? Game::Text::kStompJumpTwoState : Game::Text::kStompJumpState));
        // The jump sequence over, the next action is chosen.
        boss->jumping = false;
        PlayedStates().clear();
        boss->Update();
        // Exactly one state: a single Update picks one action and does not start a second beside
        // it.
        EXPECT_EQ(StatesOf(boss->animator).size(), 1u);
        EXPECT_TRUE(boss->acting || boss->jumping || boss->firing || boss->bombPairActive);
    });
}

TEST_F(StompBossTest, TwoTauntsComeBeforeTheJumpSequenceWhoseLastTargetIsHome)
{
    // With two taunts in a cycle, the first two choices are taunts and the third is the jump
    // sequence.
    Ref<Game::StompBoss> boss = NewBoss([](Game::StompBoss& b) { b.tauntsPerCycle = 2; });
    // A frame with no time in it (the game paused) chooses nothing.
    TestTime::Delta() = 0.0f;
    boss->Update();
    EXPECT_EQ(boss->tauntCount, 0);
    EXPECT_FALSE(boss->acting);
    EXPECT_TRUE(StatesOf(boss->animator).empty());
    TestTime::Delta() = 0.02f;
    for (int taunt = 1; taunt <= 2; ++taunt)
    {
        boss->Update();
        EXPECT_EQ(boss->tauntCount, taunt);
        EXPECT_TRUE(boss->acting);
        EXPECT_FALSE(boss->jumping);
        // The taunt's end starts the charge; a wall ends it.
        boss->acting = false;
    }
    EXPECT_EQ(StatesOf(boss->animator), (std::vector<int32_t>{Hash(Game::Text::kStompTauntState), Hash(Game::Text::kStompTauntState)}));
    // The count has reached 2, so this Update starts the jumps instead: it sets the taunts back to
    // 0, keeps the present place (100, 0) as home and aims the first jump at the pursuit target at
    // x = 200.
    boss->Update();
    EXPECT_TRUE(boss->jumping);
    EXPECT_EQ(boss->tauntCount, 0);
    EXPECT_EQ(boss->jumpCount, 0);
    EXPECT_EQ(boss->homePosition, Vector3(100.0f, 0.0f, 0.0f));
    EXPECT_EQ(boss->jumpTarget, Vector3(200.0f, 0.0f, 0.0f));
    EXPECT_EQ(StatesOf(boss->animator).back(), Hash(Game::Text::kStompJumpState));

    const struct
    {
        // After landings 1 and 2 the next jump aims at the pursuit target, after landing 3 at
        // home. A call outside a jump sequence must change nothing and play nothing.
        int32_t jumpCount;
        bool jumping;
        Vector3 target;
        bool jumps;
    } cases[] = {
        {1, true, Vector3(200.0f, 0.0f, 0.0f), true},
        {2, true, Vector3(200.0f, 0.0f, 0.0f), true},
        {3, true, Vector3(100.0f, 0.0f, 0.0f), true},
        // Past the last landing the old target stays.
        {4, true, Vector3(-5.0f, 0.0f, 0.0f), true},
        {1, false, Vector3(-5.0f, 0.0f, 0.0f), false},
    };
    for (const auto& c : cases)
    {
        // x = -5 is neither the pursuit target nor home, so a target left alone can be told from
        // one chosen again.
        boss->jumpTarget = Vector3(-5.0f, 0.0f, 0.0f);
        boss->jumpCount = c.jumpCount;
        boss->jumping = c.jumping;
        PlayedStates().clear();
        boss->JumpToNextTarget();
        EXPECT_EQ(boss->jumpTarget, c.target) << c.jumpCount;
        EXPECT_EQ(StatesOf(boss->animator).size(), c.jumps ? 1u : 0u) << c.jumpCount;
    }
}

TEST_F(StompBossTest, TheSecondPhaseFiresFirstThenTauntsThenSummonsBombsOnlyWithoutLiveOnes)
{
    const struct
    {
        const char* name;
        // The rows follow the order of the choice: an action under way blocks everything, then the
        // fire comes while fireCount is 0, then taunts until there are two, then the bomb pair.
        // The second row shows that the fire goes ahead of taunts left and live bombs.
        int32_t fireCount, tauntCount, minionCount;
        bool busy;
        const char* state;  // null: no state starts
        bool firing, acting, bombPairActive;
        // With bombs still live the taunt count goes back to 0 although nothing starts, so a later
        // Update taunts again instead of waiting for the bombs.
        int32_t tauntCountAfter;
    } cases[] = {
        {"no fire yet", 0, 0, 0, false, Game::Text::kStompFireState, true, false, false, 0},
        {"no fire yet, taunts left", 0, 1, 2, false, Game::Text::kStompFireState, true, false, false, 1},
        {"a taunt left", 1, 1, 0, false, Game::Text::kStompTauntTwoState, false, true, false, 2},
        {"taunts done, no live bombs", 1, 2, 0, false, Game::Text::kStompSummonPairState, false, false, true, 0},
        {"taunts done, bombs still live", 1, 2, 1, false, nullptr, false, false, false, 0},
        {"an action runs", 0, 0, 0, true, nullptr, false, true, false, 0},
    };
    ForEachCase(cases, [&](const auto& c) {
        Ref<Game::StompBoss> boss = NewBoss([](Game::StompBoss& b) { b.tauntsPerCycle = 2; });
        boss->phase = 1;
        boss->fireCount = c.fireCount;
        boss->tauntCount = c.tauntCount;
        boss->minionCount = c.minionCount;
        // A busy boss is stood for by the acting flag, which is why its row also expects acting to
        // be true afterwards.
        boss->acting = c.busy;
        boss->Update();
        if (c.state == nullptr)
        {
            EXPECT_TRUE(StatesOf(boss->animator).empty()) << c.name;
        }
        else
        {
            EXPECT_EQ(StatesOf(boss->animator), std::vector<int32_t>{Hash(c.state)}) << c.name;
        }
        EXPECT_EQ(boss->firing, c.firing) << c.name;
        EXPECT_EQ(boss->acting, c.acting) << c.name;
        EXPECT_EQ(boss->bombPairActive, c.bombPairActive) << c.name;
        EXPECT_EQ(boss->tauntCount, c.tauntCountAfter) << c.name;
        EXPECT_FALSE(boss->jumping) << "the second phase does not start jump sequences by itself";
    });
}

TEST_F(StompBossTest, ALeapCrossesToItsTargetInTheLeapDuration)
{
    Ref<Game::StompBoss> boss = NewBoss();
    // The target is 37 away from the boss at x = 100. At the expected air speed of 20 the way
    // takes 37 / 20 = 1.85 s.
    boss->jumpTarget = Vector3(137.0f, 0.0f, 0.0f);
    boss->Leap();
    EXPECT_FLOAT_EQ(boss->airSpeed, 20.0f);
    EXPECT_FALSE(boss->grounded);
    EXPECT_EQ(boss->body->get_velocity(), Vector2(0.0f, 100.0f));
    EXPECT_EQ(boss->body->get_gravityScale(), 12.5f);
    EXPECT_EQ(Clones("LeapEffect"), 1);
    ASSERT_EQ(OneShots().size(), 1u);
    EXPECT_EQ(OneShots()[0].volumeScale, 0.5f);
    // In the air it closes on the target's x at the air speed, and stops there.
    boss->jumping = true;
    boss->Update();
    // One frame closes 20 * 0.02 = 0.4 of the distance. Step is not called, so this movement comes
    // from Update and not from the body's velocity.
    EXPECT_FLOAT_EQ(At(boss).x, 100.4f);
    // The way needs 37 / 0.4 = 92.5 frames. Running well past that shows the boss stopping exactly
    // on the target instead of swinging around it.
    for (int i = 0; i < 150; ++i)
        boss->Update();
    EXPECT_EQ(At(boss).x, 137.0f);
}

TEST_F(StompBossTest, TheDefeatSlidesAwayFromThePursuitTargetInSlowMotion)
{
    const struct
    {
        float targetX;
        // The boss stands at x = 100. With the target at 50 it slides toward +x and keeps a scale
        // of 1, which faces -x; with the target at 150 both turn round. It faces the target while
        // it slides away from it.
        float velocityX, facing;
    } cases[] = {{50.0f, 50.0f, 1.0f}, {150.0f, -50.0f, -1.0f}};
    ForEachCase(cases, [&](const auto& c) {
        Ref<Game::StompBoss> boss = NewBoss();
        Named(Game::Text::kPickupTargetName)->get_transform()->set_position(Vector3(c.targetX, 0.0f, 0.0f));
        Ref<GameObject> companion = NewBody(Game::Text::kStompCompanionName);
        Ref<Game::Damageable> companionHealth = companion->AddComponent<Game::Damageable>();
        companion->SetActive(true);
        companionHealth->Start();
        Ref<GameObject> cover = NewBody("DefeatCover");
        cover->GetComponent<TolvaEngine::SpriteRenderer>()->set_enabled(false);
        // The cover begins as the boss's child, so the checks below can show that the defeat
        // detaches it. As a child it would go together with the boss, and its renderer could not
        // be read at the end.
        cover->get_transform()->SetParent(boss->get_transform());
        boss->defeatCover = cover;
        Ref<TolvaEngine::BoxCollider2D> crumbling = NewGround(Game::Text::kCrumblingGroundName, Vector3(0.0f, -40.0f, 0.0f));

        boss->Defeat();
        EXPECT_TRUE(boss->defeated);
        EXPECT_EQ(boss->body->get_velocity(), Vector2(c.velocityX, 0.0f)) << c.targetX;
        EXPECT_EQ(StompScaleOf(boss), Vector3(c.facing, 1.0f, 0.0f)) << c.targetX;
        EXPECT_EQ(TestTime::Scale(), 0.25f);
        EXPECT_EQ(boss->get_gameObject()->get_tag()->ToUtf8(), Game::Text::kDefeatedTag);
        EXPECT_TRUE(companionHealth->isDead);
        EXPECT_TRUE(Shown(cover->GetComponent<TolvaEngine::Renderer>()));
        EXPECT_EQ(cover->get_transform()->get_parent(), nullptr);
        EXPECT_EQ(At(cover->get_transform()), Vector3(0.0f, 0.0f, -10.0f)) << "at the main camera";
        ASSERT_FALSE(SourceCalls().empty());
        EXPECT_EQ(SourceCalls().back().source, m_Hud->musicSource.Object());
        EXPECT_EQ(SourceCalls().back().call, "Pause");
        // The sum over the three prefabs is checked, so it does not matter how the three pieces
        // are spread among them.
        EXPECT_EQ(Clones("RubbleA") + Clones("RubbleB") + Clones("RubbleC"), 3) << "the crumbling ground breaks";
        EXPECT_EQ(StatesOf(boss->animator).front(), Hash(Game::Text::kStompDefeatedState));
        // Destroyed objects go at the end of the frame, so the crumbling ground compares equal to
        // null only after this.
        EndFrame();
        EXPECT_EQ(crumbling, nullptr);
        // The beaten boss's end takes the cover off the arena.
        TolvaEngine::Object::DestroyImmediate(boss->get_gameObject());
        EXPECT_FALSE(Shown(cover->GetComponent<TolvaEngine::Renderer>())) << "the cover outlived the boss";
    });
}

TEST_F(StompBossTest, TheTimeScaleRecoversToOneWithinSeventySevenFramesAndStaysThere)
{
    // After the defeat, through a stunned window, and on after a window that a quarter of the
    // health lost at once ended in its first frame.
    enum class Mode
    {
        defeat,
        window,
        endedEarly
    };
    ForEachCase({Mode::defeat, Mode::window, Mode::endedEarly}, [&](Mode mode) {
        Ref<Game::StompBoss> boss = NewBoss();
        if (mode == Mode::defeat)
        {
            // The defeat is set up by hand with the slide already over, which leaves the recovery
            // of the time scale as the thing to watch.
            boss->defeated = true;
            boss->sliding = false;
            TolvaEngine::Time::set_timeScale(0.25f);
        }
        else
        {
            boss->OnCollisionEnter2D(CollisionWith(NewDebris(), {}));
            ASSERT_EQ(TestTime::Scale(), 0.25f);
            if (mode == Mode::endedEarly)
                boss->damageable->health -= 25.0f;
        }
        int frames = 0;
        float previous = 0.25f;
        while (TestTime::Scale() < 1.0f && frames < 200)
        {
            ScaledFrame(boss);
            // The scale must rise in each frame, so a recovery that stalls is reported with the
            // frame where it did.
            EXPECT_GT(TestTime::Scale(), previous) << frames;
            previous = TestTime::Scale();
            ++frames;
        }
        // Only the mode with a full window is still stunned here: at most 77 frames of about 0.02
        // s come to less than 1.6 s of game time, short of the window's 2 s.
        EXPECT_EQ(boss->vulnerable, mode == Mode::window) << int(mode);
        EXPECT_LE(frames, 77) << int(mode);
        EXPECT_GE(frames, 76) << int(mode);
        // The last step may carry the scale a little past 1, by 0.0248 at most. The frame after it
        // sets the scale to exactly 1, which the equality below asks for.
        EXPECT_LE(TestTime::Scale(), 1.0248f + 1e-4f) << int(mode);
        ScaledFrame(boss);
        EXPECT_EQ(TestTime::Scale(), 1.0f) << int(mode);
        // The boss's own slow motion is over: a scale another script sets is left alone.
        for (int i = 0; i < 50; ++i)
        {
            ScaledFrame(boss);
            EXPECT_EQ(TestTime::Scale(), 1.0f) << int(mode);
        }
        if (mode == Mode::endedEarly)
        {
            // A scale of 0.5 stands for another script's slow motion. If the boss were still
            // recovering, it would raise this value in the next frame.
            TolvaEngine::Time::set_timeScale(0.5f);
            ScaledFrame(boss);
            EXPECT_EQ(TestTime::Scale(), 0.5f);
        }
    });
}

TEST_F(StompBossTest, DebrisStunsTheBossAndAtThirtyFivePercentStartsTheSecondPhase)
{
    const struct
    {
        float health;
        int32_t phaseBefore;
        int32_t phaseAfter;
        bool invulnerableAfter;
        // The second phase begins at 35 or less of 100, so 40 stays in the first. A boss already
        // in the second phase is stunned for half the time, 1 s instead of 2. In the row that
        // changes phase the window still has its full 2 s.
        float timer;
    } cases[] = {
        {40.0f, 0, 0, false, 2.0f},
        {35.0f, 0, 1, true, 2.0f},
        {60.0f, 1, 1, true, 1.0f},
        {30.0f, 1, 1, true, 1.0f},
    };
    ForEachCase(cases, [&](const auto& c) {
        Ref<Game::StompBoss> boss = NewBoss();
        boss->damageable->health = c.health;
        boss->phase = c.phaseBefore;
        // Both flags are set so that the test can see what the stun clears: jumping goes in every
        // row, charging only when the second phase begins.
        boss->jumping = true;
        boss->charging = true;
        Ref<TolvaEngine::BoxCollider2D> debris = NewDebris();
        boss->OnCollisionEnter2D(CollisionWith(debris, {}));
        EXPECT_EQ(boss->phase, c.phaseAfter) << c.health;
        // A stun in the first phase opens the body to hits. From the second phase on the body
        // stays invulnerable, because the weak spot takes the damage.
        EXPECT_EQ(boss->damageable->invulnerable, c.invulnerableAfter) << c.health;
        EXPECT_EQ(boss->vulnerableTimer, c.timer) << c.health;
        EXPECT_TRUE(boss->vulnerable);
        EXPECT_EQ(boss->healthAtHit, c.health);
        EXPECT_FALSE(boss->jumping);
        EXPECT_EQ(TestTime::Scale(), 0.25f);
        EXPECT_EQ(StatesOf(boss->animator).front(), Hash(Game::Text::kStompStunnedState));
        // Kinematic, the piece stays where it struck until it is removed.
        EXPECT_TRUE(debris->GetComponent<TolvaEngine::Rigidbody2D>()->get_isKinematic());
        const bool secondPhaseBegins = c.phaseBefore == 0 && c.phaseAfter == 1;
        EXPECT_EQ(Shown(boss->weakSpot->GetComponent<TolvaEngine::Renderer>()), secondPhaseBegins) << c.health;
        EXPECT_EQ(boss->weakSpot->GetComponent<Game::Damageable>()->invulnerable, !secondPhaseBegins) << c.health;
        // Hidden, the spot lets the shots through to the body; shown, it takes them.
        EXPECT_EQ(boss->weakSpot->GetComponent<TolvaEngine::BoxCollider2D>()->get_enabled(), secondPhaseBegins) << c.health;
        EXPECT_EQ(boss->charging, !secondPhaseBegins) << c.health;
        const auto& integers = AnimatorRecordOf(boss->animator.Object()).integers;
        EXPECT_EQ(integers.count(Game::Text::kStompPhaseParameter), secondPhaseBegins ? 1u : 0u) << c.health;
        EXPECT_TRUE(Logged(0).empty()) << "the HUD's second-phase coroutine starts";
        // The piece goes a quarter second later.
        RunUntil(CameraTestTime::Now() + 0.2f);
        // The two runs bracket the quarter second: at 0.2 s the piece is still there, by 0.3 s it
        // is gone.
        EXPECT_NE(debris, nullptr);
        RunUntil(CameraTestTime::Now() + 0.1f);
        EXPECT_EQ(debris, nullptr);
    });
}

// In the second phase only the weak spot takes hits: its health gone, it tells the boss (its
// parent), whose own health then goes, which sends the boss its defeat and empties its bar. In
// the first phase, or while the weak spot still stands (another child went), the boss's health
// stays.
TEST_F(StompBossTest, TheWeakSpotsEndInTheSecondPhaseEndsTheBossesHealth)
{
    // The boss dies in the first row alone, where both conditions hold; each of the other rows
    // takes one of them away.
    const struct
    {
        int32_t phase;
        bool spotBeaten;
        bool bossDies;
    } cases[] = {{1, true, true}, {0, true, false}, {1, false, false}};
    for (const auto& c : cases)
    {
        Ref<Game::StompBoss> boss = NewBoss();
        boss->phase = c.phase;
        // The body's bar as the second phase leaves it: a third of its health, shielded.
        Ref<Game::LevelManager> hud = NewHud();
        hud->foeBar = NewGameObject("FoeBar")->AddComponent<TolvaEngine::UI::Image>();
        hud->foeIcon = NewGameObject("FoeIcon")->AddComponent<TolvaEngine::UI::Image>();
        boss->damageable->hud = hud;
        boss->damageable->invulnerable = true;
        hud->foeBar->set_fillAmount(1.0f / 3.0f);
        Ref<Game::Damageable> spot = boss->weakSpot->GetComponent<Game::Damageable>();
        boss->weakSpot->get_transform()->SetParent(boss->get_transform());
        if (boss->weakSpot->GetComponent<TolvaEngine::AudioSource>() == nullptr)
            boss->weakSpot->AddComponent<TolvaEngine::AudioSource>();
        boss->weakSpot->SetActive(true);
        // Start comes before the values below, so the spot goes into the hit with 1 health and
        // open to damage, and one hit of 1 beats it.
        spot->Start();
        spot->invulnerable = false;
        spot->health = 1.0f;
        if (c.spotBeaten)
            spot->TakeDamage(nullptr, nullptr, 1.0f);
        EXPECT_EQ(spot->isDead, c.spotBeaten) << c.phase;
        const auto sent = [](const char* message) {
            const std::vector<std::string> messages = Messages();
            return std::count(messages.begin(), messages.end(), std::string(message));
        };
        EXPECT_EQ(sent(Game::Text::kChildDefeatedMessage), c.spotBeaten ? 1 : 0);
        // The count is taken before the boss is told, so a defeat message that the spot's own end
        // sent is not mistaken for the boss's.
        const auto defeatsBefore = sent(Game::Text::kDefeatMessage);
        // The message as the engine delivers it to the boss.
        boss->OnChildDefeated();
        EXPECT_EQ(boss->damageable->isDead, c.bossDies) << c.phase << " " << c.spotBeaten;
        EXPECT_EQ(hud->foeBar->get_fillAmount(), c.bossDies ? 0.0f : 1.0f / 3.0f) << "the beaten boss's bar is empty";
        EXPECT_EQ(sent(Game::Text::kDefeatMessage) - defeatsBefore, c.bossDies ? 1 : 0) << c.phase << " " << c.spotBeaten;
        // The loop renews the fixture by hand, so that bosses, HUDs and recorded messages of one
        // case do not reach the next. The last SetUp leaves a world for the test framework's own
        // TearDown to take down.
        TearDown();
        SetUp();
    }
}

TEST_F(StompBossTest, AWallEndsTheChargeAndDropsAPillarOnceTheTauntsAreDone)
{
    const struct
    {
        const char* name;
        int32_t phase;
        int32_t tauntCount;
        // The first contact decides. In the floor row a wall's normal comes second and the charge
        // goes on; without any contact there is nothing to judge and it goes on as well.
        std::vector<Vector2> normals;
        bool stops;
        bool pillar;
        const char* state;
    } cases[] = {
        {"phase 0, taunts left", 0, 1, {Vector2(1.0f, 0.0f)}, true, false, Game::Text::kStompRecoverState},
        {"phase 0, taunts done", 0, 2, {Vector2(-1.0f, 0.0f)}, true, true, Game::Text::kStompRecoverState},
        {"phase 1", 1, 2, {Vector2(1.0f, 0.0f)}, true, false, Game::Text::kStompRecoverTwoState},
        {"the floor", 0, 2, {Vector2(0.0f, 1.0f), Vector2(1.0f, 0.0f)}, false, false, nullptr},
        {"no contacts", 0, 2, {}, false, false, nullptr},
    };
    ForEachCase(cases, [&](const auto& c) {
        Ref<Game::StompBoss> boss = NewBoss([](Game::StompBoss& b) { b.tauntsPerCycle = 2; });
        boss->phase = c.phase;
        boss->tauntCount = c.tauntCount;
        boss->charging = true;
        Ref<TolvaEngine::BoxCollider2D> wall = NewGround("Wall", Vector3(60.0f, 0.0f, 0.0f));
        boss->OnCollisionEnter2D(CollisionWith(wall, c.normals));
        EXPECT_EQ(!boss->charging, c.stops);
        // A stopped charge turns the boss round, so its scale goes from 1 to -1.
        EXPECT_EQ(StompScaleOf(boss).x, c.stops ? -1.0f : 1.0f);
        EXPECT_EQ(boss->paused, c.phase == 1);
        EXPECT_EQ(boss->pillar != nullptr, c.pillar);
        EXPECT_EQ(Clones("Pillar"), c.pillar ? 1 : 0);
        const std::vector<int32_t> states = c.state != nullptr ? std::vector<int32_t>{Hash(c.state)} : std::vector<int32_t>{};
        EXPECT_EQ(StatesOf(boss->animator), states);
        EXPECT_EQ(OneShots().size(), c.stops ? 1u : 0u);
        if (c.pillar)
        {
            const Vector3 at = At(boss->pillar->get_transform());
            // The pillar drops within 60 to either side of the spawn point at x = 300, with the
            // upper end left out: from 240 up to, but not including, 360.
            EXPECT_GE(at.x, 240.0f);
            EXPECT_LT(at.x, 360.0f);
            EXPECT_EQ(at.y, 0.0f);
            EXPECT_EQ(boss->pillarBlock, boss->pillar->GetComponent<Game::BreakableBlock>());
        }
        // Charging and grounded, the collision never counts as a landing.
        EXPECT_TRUE(boss->grounded);
    });
}

TEST_F(StompBossTest, ASequenceOfThreeLandingsDrivesThePillarDownAndTheFourthEndsIt)
{
    Ref<Game::StompBoss> boss = NewBoss([](Game::StompBoss& b) { b.jumpsPerSequence = 3; });
    // The pillar is made by hand here, so the landings are tested without a charge into a wall
    // first. pillarBlock has to be filled together with pillar, as the boss does when it drops one
    // itself.
    boss->pillar = TolvaEngine::Object::Instantiate(boss->pillarPrefab, Vector3(300.0f, 0.0f, 0.0f), TolvaEngine::Quaternion::get_identity());
    boss->pillar->SetActive(true);
    boss->pillarBlock = boss->pillar->GetComponent<Game::BreakableBlock>();
    // A reference of the test's own: the boss lets go of its pillar at the third landing, and the
    // checks on height and body go on after that.
    Ref<GameObject> pillar = boss->pillar;
    Ref<TolvaEngine::BoxCollider2D> floor = NewGround("Floor", Vector3(100.0f, -20.0f, 0.0f));
    boss->jumping = true;
    const struct
    {
        // The first two landings drive the pillar down by 6 each and shake it, the second five
        // times as long as the first. The third drives it down by 10 more, to -22, and releases
        // it. The fourth finds no pillar and ends the sequence.
        int shakes;
        float pillarY;
        bool released;
        float nextJump;
    } landings[] = {{4, -6.0f, false, 0.4f}, {20, -12.0f, false, 0.4f}, {0, -22.0f, true, 1.5f}, {0, -22.0f, true, 0.0f}};
    int landing = 0;
    for (const auto& l : landings)
    {
        ++landing;
        // Off the ground and moving down: this is the state a falling boss is in just before it
        // lands, and it has to be put back for each landing.
        boss->grounded = false;
        boss->verticalSpeed = -10.0f;
        PlayedStates().clear();
        // Dust from earlier landings may still be counted, so only the difference is compared.
        // Each landing that leads to another jump adds two.
        const int dustBefore = Clones("RubbleB");
        float lastX = At(pillar->get_transform()).x;
        boss->OnCollisionEnter2D(CollisionWith(floor, {Vector2(0.0f, 1.0f)}));
        EXPECT_TRUE(boss->grounded) << landing;
        EXPECT_EQ(boss->jumpCount, landing) << landing;
        EXPECT_EQ(boss->jumping, landing < 4) << landing;
        EXPECT_EQ(boss->body->get_gravityScale(), 0.0f);
        EXPECT_EQ(At(pillar->get_transform()).y, l.pillarY) << landing;
        EXPECT_EQ(pillar->GetComponent<TolvaEngine::Rigidbody2D>()->get_isKinematic(), !l.released) << landing;
        EXPECT_EQ(boss->pillar == nullptr, l.released) << landing;
        EXPECT_EQ(Clones("RubbleB") - dustBefore, landing < 4 ? 2 : 0) << landing;
        EXPECT_EQ(StatesOf(boss->animator), std::vector<int32_t>{Hash(Game::Text::kStompLandingState)}) << landing;
        // The shake moves the pillar 2 to the left and back, 0.03 s apart; the next jump
        // comes by its invoke.
        TestTime::Delta() = 0.005f;
        const float landed = CameraTestTime::Now();
        // The first swing happens during the collision call itself, before the loop can see it, so
        // it is counted here.
        int shakes = At(pillar->get_transform()).x < lastX ? 1 : 0;
        lastX = At(pillar->get_transform()).x;
        float jumpedAt = -1.0f;
        while (CameraTestTime::Now() < landed + 2.0f)
        {
            Step();
            const float x = At(pillar->get_transform()).x;
            if (x < lastX)
                ++shakes;
            lastX = x;
            // The first time the jump state is the last one played is kept. A value still at -1
            // afterwards means no jump came, which is what the fourth landing expects.
            if (jumpedAt < 0.0f && !StatesOf(boss->animator).empty() && StatesOf(boss->animator).back() == Hash(Game::Text::kStompJumpState))
                jumpedAt = CameraTestTime::Now() - landed;
        }
        TestTime::Delta() = kStompFrame;
        EXPECT_EQ(shakes, l.shakes) << landing;
        if (l.nextJump > 0.0f)
        {
            EXPECT_NEAR(jumpedAt, l.nextJump, 0.0051f) << landing;
        }
        else
        {
            EXPECT_LT(jumpedAt, 0.0f) << landing;
        }
    }
}

// The end of a stun starts a jump sequence with no pillar dropped for it: its landings count,
// land and time the next jump as a pillar's would, with no pillar to drive down or dust beside.
TEST_F(StompBossTest, AJumpSequenceWithoutAPillarLandsAndTimesItsJumps)
{
    // jumpsPerSequence matches the test with the pillar, so the timings of the two can be
    // compared: 0.4 s after the first two landings, 1.5 s after the third, none after the fourth.
    Ref<Game::StompBoss> boss = NewBoss([](Game::StompBoss& b) { b.jumpsPerSequence = 3; });
    Ref<TolvaEngine::BoxCollider2D> floor = NewGround("Floor", Vector3(100.0f, -20.0f, 0.0f));
    boss->jumping = true;
    for (int landing = 1; landing <= 4; ++landing)
    {
        boss->grounded = false;
        boss->verticalSpeed = -10.0f;
        PlayedStates().clear();
        // Catch gives the class name of what the call raised, or an empty name if it raised
        // nothing. A landing that reached for the absent pillar would show up here.
        const std::string raised = EngineTests::Catch([&] { boss->OnCollisionEnter2D(CollisionWith(floor, {Vector2(0.0f, 1.0f)})); }).className;
        EXPECT_EQ(raised, "") << landing;
        EXPECT_TRUE(boss->grounded) << landing;
        EXPECT_EQ(boss->jumpCount, landing) << landing;
        EXPECT_EQ(boss->jumping, landing < 4) << landing;
        EXPECT_EQ(Clones("RubbleB"), 0) << landing;
        EXPECT_EQ(StatesOf(boss->animator), std::vector<int32_t>{Hash(Game::Text::kStompLandingState)}) << landing;
        // The next jump comes by its invoke, 1.5 s after the sequence's last landing on a target.
        TestTime::Delta() = 0.005f;
        const float landed = CameraTestTime::Now();
        float jumpedAt = -1.0f;
        while (CameraTestTime::Now() < landed + 2.0f)
        {
            Step();
            if (jumpedAt < 0.0f && !StatesOf(boss->animator).empty() && StatesOf(boss->animator).back() == Hash(Game::Text::kStompJumpState))
                jumpedAt = CameraTestTime::Now() - landed;
        }
        TestTime::Delta() = kStompFrame;
        if (landing < 4)
        {
            EXPECT_NEAR(jumpedAt, landing == 3 ? 1.5f : 0.4f, 0.0051f) << landing;
        }
        else
        {
            EXPECT_LT(jumpedAt, 0.0f) << landing;
        }
    }
}

TEST_F(StompBossTest, TheEntranceLandingEndsTheFallAndAHopDetachesTheCarriedObject)
{
    Ref<Game::StompBoss> boss = NewBoss();
    Ref<GameObject> carried = NewGameObject("Carried");
    // The object rides as a child of the boss; the hop has to leave it without a parent.
    carried->get_transform()->SetParent(boss->get_transform());
    boss->carriedObject = carried;
    boss->hopEffect = NewPrefab("HopEffect");
    // While entering is set, the landing plays the entrance's landing state after the usual one,
    // and an attack sound after the landing sound.
    boss->entering = true;
    boss->Hop();
    EXPECT_FALSE(boss->grounded);
    EXPECT_EQ(boss->body->get_velocity(), Vector2(0.0f, 50.0f));
    EXPECT_EQ(carried->get_transform()->get_parent(), nullptr);
    EXPECT_EQ(Clones("HopEffect"), 1);
    // The hop's sounds are dropped, so the two counted below belong to the landing.
    OneShots().clear();
    boss->OnCollisionEnter2D(CollisionWith(NewGround("Floor", Vector3(100.0f, -20.0f, 0.0f)), {Vector2(0.0f, 1.0f)}));
    EXPECT_TRUE(boss->grounded);
    EXPECT_TRUE(boss->entering) << "EndEntrance ends it";
    EXPECT_EQ(StatesOf(boss->animator),
              (std::vector<int32_t>{Hash(Game::Text::kStompLandingState), Hash(Game::Text::kStompEntranceLandingState)}));
    ASSERT_EQ(OneShots().size(), 2u);
    EXPECT_EQ(OneShots()[1].clip, (*boss->attackSounds)[1].Object());
}

TEST_F(StompBossTest, TheHudPartsShowAndTheHudsBossIntroRuns)
{
    Ref<Game::StompBoss> boss = NewBoss();
    // Both parts start inactive, so ShowBossHud must be what switches them on.
    boss->hudPartA = NewInactive("HudPartA", 0, Vector3(0.0f, 0.0f, 0.0f));
    boss->hudPartB = NewInactive("HudPartB", 0, Vector3(0.0f, 0.0f, 0.0f));
    boss->ShowBossHud();
    EXPECT_TRUE(boss->hudPartA->get_activeSelf());
    EXPECT_TRUE(boss->hudPartB->get_activeSelf());
    EXPECT_TRUE(Logged(0).empty()) << Logged(0).front();
    // The health-bar intro's entrance plays the entrance state.
    boss->BeginEntrance(boss->damageable);
    EXPECT_EQ(StatesOf(boss->animator), std::vector<int32_t>{Hash(Game::Text::kStompEntranceState)});
}

TEST_F(StompBossTest, ABombPairPausesTheBossAndItsResumeKillsTheBombsStillAlive)
{
    // The player may have beaten a bomb meanwhile: it is not killed again, nor counted twice.
    enum class Bomb
    {
        alive,
        dead,
        gone
    };
    ForEachCase({Bomb::alive, Bomb::dead, Bomb::gone}, [&](Bomb first) {
        Ref<Game::StompBoss> boss = NewBoss([](Game::StompBoss& b) {
            // The short pause sets the moment of the resume, which the two runs below enclose:
            // still paused at 0.49 s, over by 0.52 s, one frame of 0.02 s after the half second at
            // the latest.
            b.bombPause = 0.5f;
            b.smokePrefab = b.rubblePrefabA;
        });
        // Both prefabs have the same name, so one count of clones covers the pair. Each carries a
        // Damageable with 1 health, which is what the resume kills.
        for (Ref<GameObject>* prefab : {&boss->bombPrefabA, &boss->bombPrefabB})
        {
            *prefab = NewBody("Bomb");
            (*prefab)->AddComponent<Game::Damageable>()->health = 1.0f;
            (*prefab)->SetActive(true);
        }
        boss->bombSpawnPoint = NewTarget("BombSpawn", Vector3(100.0f, 40.0f, 0.0f));
        boss->phase = 1;
        boss->bombPairActive = true;
        boss->SummonBombPair();
        const float summoned = CameraTestTime::Now();
        EXPECT_EQ(boss->minionCount, 2);
        EXPECT_TRUE(boss->paused);
        ASSERT_EQ(Clones("Bomb"), 2);
        EXPECT_EQ(At(boss->bombA->get_transform()), Vector3(100.0f, 40.0f, 0.0f));
        Ref<Game::Damageable> a = boss->bombA->GetComponent<Game::Damageable>();
        Ref<Game::Damageable> b = boss->bombB->GetComponent<Game::Damageable>();
        // The copies' health is started by hand before one of them is killed or removed.
        a->Start();
        b->Start();
        if (first == Bomb::dead)
            a->Die(nullptr, nullptr);
        if (first == Bomb::gone)
        {
            // Destroy takes effect at the end of the frame, so a frame has to pass before the boss
            // finds its first bomb gone.
            TolvaEngine::Object::Destroy(boss->bombA);
            Step();
        }
        // The message from the bomb that died early is dropped, so the count below holds just what
        // the resume sent: two with both bombs alive, one when the first was dead or gone.
        ClearMessages();
        RunUntil(summoned + 0.49f);
        EXPECT_TRUE(boss->paused) << int(first);
        RunUntil(summoned + 0.52f);
        EXPECT_FALSE(boss->paused) << int(first);
        EXPECT_FALSE(boss->bombPairActive) << int(first);
        EXPECT_TRUE(b->isDead) << int(first);
        // Each kill sends the defeat message that bursts the bomb.
        int defeats = 0;
        for (const std::string& message : Messages())
            defeats += message == Game::Text::kDefeatMessage ? 1 : 0;
        EXPECT_EQ(defeats, first == Bomb::alive ? 2 : 1) << int(first);
        // Nothing may be logged as an error, which a resume that used the bomb already gone would
        // risk.
        EXPECT_TRUE(Logged(0).empty()) << int(first);
    });
}

TEST_F(StompBossTest, TheSecondPhasesAttacksLeaveFromItsFrontAndTheLowHealthGuardHoldsAtATenth)
{
    const struct
    {
        const char* name;
        float facing;
        // The boss stands at x = 100. With a scale of 1 the fire and its smoke appear at 100 - 24
        // = 76 and the shot at 100 + 16 = 116, with a scale of -1; a boss with a scale of -1
        // mirrors all three.
        float fireX, shotX, shotScaleX;
    } cases[] = {{"facing -x", 1.0f, 76.0f, 116.0f, -1.0f}, {"facing +x", -1.0f, 124.0f, 84.0f, 1.0f}};
    ForEachCase(cases, [&](const auto& c) {
        Ref<Game::StompBoss> boss = NewBoss();
        boss->firePrefab = NewPrefab("Fire");
        boss->smokePrefab = NewPrefab("Smoke");
        boss->projectilePrefab = NewPrefab("Shot");
        boss->phaseTwoEffect = NewPrefab("PhaseTwo");
        boss->shootSound = NewClip();
        boss->get_transform()->set_localScale(Vector3(c.facing, 1.0f, 1.0f));
        boss->SpitFire();
        EXPECT_EQ(ClonesMadeAt("Fire"), std::vector<Vector3>{Vector3(c.fireX, 32.0f, 0.0f)}) << c.name;
        EXPECT_EQ(ClonesMadeAt("Smoke"), std::vector<Vector3>{Vector3(c.fireX, 32.0f, 0.0f)}) << c.name;
        EXPECT_EQ(boss->fireCount, 1);
        EXPECT_TRUE(boss->paused) << "a second's pause after the fire";
        EXPECT_FALSE(boss->firing);

        boss->Shoot();
        ASSERT_EQ(Clones("Shot"), 1) << c.name;
        Ref<GameObject> shot = ClonesMade("Shot").front();
        EXPECT_EQ(At(shot->get_transform()), Vector3(c.shotX, 0.0f, 0.0f)) << c.name;
        EXPECT_EQ(StompScaleOf(shot->get_transform()).x, c.shotScaleX) << c.name;
        EXPECT_EQ(MainShake()->Magnitude(), 1.0f) << "a shot of 0.5 shakes as one of 1";

        // The same call is made in both phases, the first first, so that a copy made too early is
        // still counted.
        boss->phase = 0;
        boss->DropPhaseTwoEffect();
        EXPECT_EQ(Clones("PhaseTwo"), 0) << "only in the second phase";
        boss->phase = 1;
        boss->DropPhaseTwoEffect();
        ASSERT_EQ(Clones("PhaseTwo"), 1);
        const Vector3 effect = ClonesMadeAt("PhaseTwo").front();
        // The effect is scattered around the boss: up to 16 to either side of x = 100, and from 44
        // up to 60 in height, with both upper ends left out.
        EXPECT_TRUE(effect.x >= 84.0f && effect.x < 116.0f && effect.y >= 44.0f && effect.y < 60.0f) << effect.x << "," << effect.y;

        Ref<Game::Damageable> health = boss->damageable;
        // The guard compares with a tenth of maxHealth, here 10: at 10 the boss can still be hurt,
        // at 9.5 it cannot.
        health->maxHealth = 100.0f;
        health->invulnerable = false;
        health->health = 10.0f;
        boss->GuardLowHealth();
        EXPECT_FALSE(health->invulnerable) << "a tenth exactly is not below it";
        health->health = 9.5f;
        boss->GuardLowHealth();
        EXPECT_TRUE(health->invulnerable);
    });
}

TEST_F(StompBossTest, ShakeAndSmokeJiggleTheBossInPlaceThenPuffBesideItsLoad)
{
    Ref<Game::StompBoss> boss = NewBoss();
    boss->smokePrefab = NewPrefab("Smoke");
    // The puffs are placed by the load and not by the boss: the load's x of 110 less and plus 24
    // gives 86 and 134, at its height of 26.
    boss->carriedObject = NewTarget("Load", Vector3(110.0f, 26.0f, 0.0f))->get_gameObject();
    const float started = CameraTestTime::Now();
    // StartCoroutine runs the sequence up to its first wait at once, so the first shift shows
    // without a frame in between. Two shakes of 0.06 s are over well before the 0.2 s below, and
    // the smoke follows them.
    boss->StartCoroutine(boss->ShakeAndSmoke(2));
    EXPECT_EQ(At(boss).x, 101.0f) << "one unit right at once";
    EXPECT_EQ(Clones("Smoke"), 0);
    RunUntil(started + 0.035f);
    EXPECT_EQ(At(boss).x, 100.0f) << "and back after 0.03 s";
    RunUntil(started + 0.2f);
    EXPECT_EQ(At(boss).x, 100.0f);
    EXPECT_EQ(ClonesMadeAt("Smoke"), (std::vector<Vector3>{Vector3(86.0f, 26.0f, 0.0f), Vector3(134.0f, 26.0f, 0.0f)}));
}

TEST_F(StompBossTest, StopSlideEndsTheSlideOnce)
{
    Ref<Game::StompBoss> boss = NewBoss();
    Ref<GameObject> cover = NewBody("DefeatCover");
    cover->GetComponent<TolvaEngine::SpriteRenderer>()->set_enabled(true);
    boss->defeatCover = cover;
    boss->body->set_velocity(Vector2(50.0f, 0.0f));
    boss->StopSlide();
    EXPECT_FALSE(Shown(cover->GetComponent<TolvaEngine::Renderer>()));
    EXPECT_EQ(boss->body->get_velocity(), Vector2(0.0f, 0.0f));
    EXPECT_FALSE(boss->slideStopPending);
    ASSERT_EQ(OneShots().size(), 1u);
    EXPECT_EQ(OneShots()[0].clip, boss->impactSound.Get());
    EXPECT_EQ(OneShots()[0].volumeScale, 0.5f);
    // The cover and the velocity are set again, so a second stop that did its work once more would
    // be visible. The flag slideStopPending, cleared by the first stop, is what tells the two
    // calls apart.
    cover->GetComponent<TolvaEngine::SpriteRenderer>()->set_enabled(true);
    boss->body->set_velocity(Vector2(-50.0f, 0.0f));
    boss->StopSlide();
    EXPECT_TRUE(Shown(cover->GetComponent<TolvaEngine::Renderer>())) << "a second stop changes nothing";
    EXPECT_EQ(boss->body->get_velocity(), Vector2(-50.0f, 0.0f));
    EXPECT_EQ(OneShots().size(), 1u);
}

// A summon cycle copies one minion and relays to it on every summon: the relay wakes the
// copy's diver. Each summon but the cycle's last is followed by the taunt again, the last by
// the summon end, which starts the next cycle with a new copy. A stun lets the summon's late
// steps go (the stunned state stays), but not the cycle's count: a full cycle still closes.
TEST_F(StompBossTest, ASummonCycleRelaysToOneCopyTauntsBetweenAndEndsWithTheSummonEnd)
{
    ForEachCase({0, 1}, [&](int32_t phase) {
        Ref<Game::StompBoss> boss = NewBoss([](Game::StompBoss& b) {
            // With two summons in a cycle, the first is followed by another taunt and the second
            // closes the cycle.
            b.summonsPerCycle = 2;
            b.summonEffect = b.rubblePrefabA;
            b.summonEffectFlipped = b.rubblePrefabA;
        });
        Ref<GameObject> minion = NewBody("Minion");
        minion->get_transform()->set_position(Vector3(0.0f, -1000.0f, 0.0f));
        minion->AddComponent<Game::MessageRelay>();
        minion->AddComponent<Game::DivingChaser>()->perchPrefab = NewPrefab("Perch");
        minion->SetActive(true);
        // A list of one leaves no choice to chance: whichever entry the boss draws, it is this
        // minion.
        auto prefabs = cilnat::Array<Ref<GameObject>>::New(1);
        (*prefabs)[0] = minion;
        boss->summonPrefabs = prefabs;
        boss->phase = phase;
        const char* taunt = phase == 1 ? Game::Text::kStompTauntTwoState : Game::Text::kStompTauntState;
        const char* end = phase == 1 ? Game::Text::kStompSummonEndTwoState : Game::Text::kStompSummonEndState;

        // The world records the relay's message, which the player would deliver to the diver.
        const auto relays = [] {
            // The record is counted as a whole, and the checks compare with the count from before
            // the first summon.
            return std::count_if(EngineTests::Record().messages.begin(), EngineTests::Record().messages.end(),
                                 [](const auto& m) { return m.first == Game::Text::kRelayMessage; });
        };
        const auto before = relays();
        boss->SummonMinion();
        ASSERT_EQ(Clones("Minion"), 1);
        EXPECT_EQ(At(boss->summoned->get_transform()), Vector3(300.0f, 0.0f, 0.0f));
        EXPECT_EQ(relays(), before + 1);
        EXPECT_EQ(boss->summonCount, 1);
        Ref<Game::DivingChaser> diver = boss->summoned->GetComponent<Game::DivingChaser>();
        // The recorded message is handed to the diver by hand. It comes before the copy's Start
        // has run, so the diver has to be able to wake without it.
        diver->OnRelay();
        EXPECT_TRUE(diver->diving) << "the relay did not wake the copy before its Start";
        // 0.76 s is long enough for the state that follows a summon to have started; the same wait
        // is used after each summon.
        RunUntil(CameraTestTime::Now() + 0.76f);
        EXPECT_EQ(StatesOf(boss->animator).back(), Hash(taunt));
        boss->SummonMinion();
        EXPECT_EQ(Clones("Minion"), 1) << "the cycle's second summon relays to the same copy";
        EXPECT_EQ(relays(), before + 2);
        EXPECT_EQ(boss->summonCount, 2);
        RunUntil(CameraTestTime::Now() + 0.76f);
        EXPECT_EQ(StatesOf(boss->animator).back(), Hash(end));
        // Closing the cycle sets the count to 0 and forgets the copy, and both are needed: a copy
        // still held would be relayed to again instead of a new one being made.
        EXPECT_EQ(boss->summonCount, 0);
        EXPECT_TRUE(boss->summoned == nullptr);

        boss->SummonMinion();
        EXPECT_EQ(Clones("Minion"), 2) << "the next cycle copies a new minion";
        boss->OnCollisionEnter2D(CollisionWith(NewDebris(), {}));
        ASSERT_TRUE(boss->vulnerable);
        RunUntil(CameraTestTime::Now() + 0.76f);
        EXPECT_EQ(StatesOf(boss->animator).back(), Hash(Game::Text::kStompStunnedState)) << "the summon's taunt replaced the stun";
        // A summon that arrives during the stun is let go, so the count stays at the 1 from before
        // it.
        boss->SummonMinion();
        EXPECT_EQ(boss->summonCount, 1) << "a summon in the stunned window";
        // A stun after the cycle's last summon still closes the cycle: the next taunt summons.
        boss->vulnerable = false;
        // With the stun lifted by hand, this is the second and last summon of the cycle. The stun
        // that follows holds back the summon end's state, but the count must still return to 0, or
        // the boss would stay at a full cycle.
        boss->SummonMinion();
        EXPECT_EQ(boss->summonCount, 2);
        boss->OnCollisionEnter2D(CollisionWith(NewDebris(), {}));
        ASSERT_TRUE(boss->vulnerable);
        RunUntil(CameraTestTime::Now() + 0.76f);
        EXPECT_EQ(StatesOf(boss->animator).back(), Hash(Game::Text::kStompStunnedState));
        EXPECT_EQ(boss->summonCount, 0) << "the cycle stayed full";
        EXPECT_TRUE(boss->summoned == nullptr);
        EXPECT_TRUE(Logged(0).empty());
    });
}

namespace
{
class BossBombTest : public BossTest
{
protected:
    void SetUp() override
    {
        BossTest::SetUp();
        TestTime::Delta() = kStompFrame;
    }

    Ref<Game::BossBomb> NewBomb(void (*setUp)(Game::BossBomb&) = nullptr)
    {
        Ref<GameObject> go = NewBody("Bomb");
        // With a mass of 1 an impulse gives a velocity of the same size, so the launch force can
        // be read directly from the velocity.
        go->GetComponent<TolvaEngine::Rigidbody2D>()->set_mass(1.0f);
        Ref<Game::BossBomb> bomb = go->AddComponent<Game::BossBomb>();
        bomb->body = go->GetComponent<TolvaEngine::Rigidbody2D>();
        bomb->animator = go->GetComponent<TolvaEngine::Animator>();
        bomb->audioSource = go->GetComponent<TolvaEngine::AudioSource>();
        bomb->bounceSound = NewClip();
        bomb->burstEffect = NewPrefab("Puff");
        // The fifth letter of the name, A or B, picks the field. Both parts are children of the
        // bomb, as the burst removes them one by one while the bomb stays.
        for (const char* part : {"PartA", "PartB"})
        {
            Ref<GameObject> child = NewGameObject(part);
            child->get_transform()->SetParent(go->get_transform());
            (part[4] == 'A' ? bomb->partA : bomb->partB) = child->get_transform();
        }
        if (setUp != nullptr)
            setUp(*bomb);
        go->SetActive(true);
        return bomb;
    }
};
} // namespace

TEST_F(BossBombTest, TheLaunchIsAnImpulseUpAndToTheLeft)
{
    const struct
    {
        float force;
        // The force goes to the left as it is, and upward multiplied by the lift: 5 with a lift of
        // 2 gives (-5, 10), and a lift of 0 gives no upward speed at all.
        int32_t lift;
        Vector2 velocity;
    } cases[] = {{10.0f, 1, Vector2(-10.0f, 10.0f)}, {5.0f, 2, Vector2(-5.0f, 10.0f)}, {8.0f, 0, Vector2(-8.0f, 0.0f)}};
    for (const auto& c : cases)
    {
        Ref<Game::BossBomb> bomb = NewBomb();
        bomb->launchForce = c.force;
        bomb->launchLift = c.lift;
        bomb->Start();
        EXPECT_EQ(bomb->body->get_velocity(), c.velocity) << c.force;
    }
    // A bomb with neither field set must launch like the first row, with a force of 10 and a lift
    // of 1.
    Ref<Game::BossBomb> defaults = NewBomb();
    defaults->Start();
    EXPECT_EQ(defaults->body->get_velocity(), Vector2(-10.0f, 10.0f)) << "the defaults";
}

TEST_F(BossBombTest, TheBombFacesWhereItTravelsAndItsAnimatorShowsItsFall)
{
    const struct
    {
        // A scale of 1 faces -x. The bomb turns only if its scale is exactly 1 or -1 and points
        // against its travel: at no sideways speed, or at a scale of 0.5, the scale is left alone.
        float scaleX;
        Vector2 velocity;
        float after;
    } cases[] = {
        {1.0f, Vector2(5.0f, -3.0f), -1.0f},
        {-1.0f, Vector2(5.0f, 2.0f), -1.0f},
        {-1.0f, Vector2(-5.0f, 0.0f), 1.0f},
        {1.0f, Vector2(-5.0f, 1.0f), 1.0f},
        {1.0f, Vector2(0.0f, 1.0f), 1.0f},
        {0.5f, Vector2(5.0f, 1.0f), 0.5f},
    };
    Ref<Game::BossBomb> bomb = NewBomb();
    for (const auto& c : cases)
    {
        bomb->get_transform()->set_localScale(Vector3(c.scaleX, 1.0f, 1.0f));
        bomb->body->set_velocity(c.velocity);
        bomb->Update();
        EXPECT_EQ(StompScaleOf(bomb).x, c.after) << c.scaleX << " " << c.velocity.x;
        EXPECT_EQ(AnimatorRecordOf(bomb->animator.Object()).floats[Game::Text::kBombFallParameter], c.velocity.y);
    }
    // Moving right it keeps facing -1.
    bomb->get_transform()->set_localScale(Vector3(1.0f, 1.0f, 1.0f));
    bomb->body->set_velocity(Vector2(3.0f, 0.0f));
    // The turn must settle: a bomb that just negated its scale in each frame would flip back in
    // the second one.
    for (int i = 0; i < 3; ++i)
    {
        bomb->Update();
        EXPECT_EQ(StompScaleOf(bomb).x, -1.0f) << i;
    }
}

TEST_F(BossBombTest, EveryContactLeavesAPuffAndOnlyTheGroundSounds)
{
    const struct
    {
        const char* name;
        const char* tag;
        // The sound depends on the other object's tag and the puff on a contact, so ground without
        // contacts sounds and leaves no puff.
        std::vector<Vector2> normals;
        bool sound;
        int puffs;
    } cases[] = {
        {"ground", Game::Text::kGroundTag, {Vector2(0.0f, 1.0f)}, true, 1},
        {"a wall of another tag", Game::Text::kEnemyTag, {Vector2(1.0f, 0.0f)}, false, 1},
        {"ground without contacts", Game::Text::kGroundTag, {}, true, 0},
    };
    ForEachCase(cases, [&](const auto& c) {
        Ref<Game::BossBomb> bomb = NewBomb();
        OneShots().clear();
        Ref<TolvaEngine::Collision2D> collision =
            CollisionWith(NewTaggedBox("Other", c.tag, 0, Vector3(0.0f, -20.0f, 0.0f), Vector2(32.0f, 8.0f)), c.normals);
        // The contact point is set away from the bomb's centre, so the puff's place shows that it
        // comes from the contact. Without normals the collision has no contact to set.
        if (!c.normals.empty())
            (*collision->m_Contacts)[0].m_Point = Vector2(4.0f, -12.0f);
        bomb->OnCollisionEnter2D(collision);
        EXPECT_EQ(OneShots().size(), c.sound ? 1u : 0u);
        ASSERT_EQ(Clones("Puff"), c.puffs);
        if (c.puffs == 1)
        {
            EXPECT_EQ(At(Named("Puff(Clone)")->get_transform()), Vector3(4.0f, -12.0f, 0.0f));
        }
    });
}

TEST_F(BossBombTest, TheBurstStopsTheBombRemovesItsPartsAndLowersTheBossCount)
{
    // The bomb finds its boss by this object name. Only minionCount matters here, so the boss gets
    // none of its other fields and is not started.
    Ref<GameObject> bossObject = NewBody(Game::Text::kStompBossObjectName);
    Ref<Game::StompBoss> boss = bossObject->AddComponent<Game::StompBoss>();
    bossObject->SetActive(true);
    boss->minionCount = 2;
    Ref<Game::BossBomb> bomb = NewBomb();
    bomb->body->set_velocity(Vector2(4.0f, 4.0f));
    // The test holds its own references, because it has to see the parts become null after the
    // bomb's burst has destroyed them.
    Ref<TolvaEngine::Transform> partA = bomb->partA;
    Ref<TolvaEngine::Transform> partB = bomb->partB;
    bomb->Burst();
    EXPECT_EQ(boss->minionCount, 1);
    EXPECT_EQ(bomb->body->get_velocity(), Vector2(0.0f, 0.0f));
    EXPECT_FALSE(Simulated(bomb->body));
    // A puff for each part, 0.1 s after the one before (the wait ends within a frame); each part
    // goes at the end of its puff's frame.
    const float burst = CameraTestTime::Now();
    float firstPuff = -1.0f, secondPuff = -1.0f;
    while (CameraTestTime::Now() < burst + 1.0f)
    {
        Step();
        const float t = CameraTestTime::Now() - burst;
        if (firstPuff < 0.0f && Clones("Puff") == 1)
        {
            firstPuff = t;
            // At the first puff the other part is still there; the parts go one after the other
            // and not together.
            EXPECT_NE(partB, nullptr);
        }
        if (secondPuff < 0.0f && Clones("Puff") == 2)
        {
            secondPuff = t;
            EXPECT_EQ(partA, nullptr);
        }
    }
    // A wait of 0.1 s seen through frames of 0.02 s ends between 0.1 and 0.12 s, which is 0.11
    // with a tolerance of 0.01.
    EXPECT_NEAR(firstPuff, 0.1f + kStompFrame / 2.0f, kStompFrame / 2.0f + 1e-4f);
    EXPECT_NEAR(secondPuff - firstPuff, 0.1f + kStompFrame / 2.0f, kStompFrame / 2.0f + 1e-4f);
    EXPECT_EQ(partA, nullptr);
    EXPECT_EQ(partB, nullptr);
    EXPECT_NE(bomb, nullptr) << "the bomb itself stays";
}

// Without the boss (no object of its name, or no boss on it) the count cannot drop: the burst
// raises once its sequence has started, and the parts still go.
TEST_F(BossBombTest, ABurstWithoutTheBossRaisesAfterItsSequenceHasStarted)
{
    // The two cases are no object of that name at all, and an object of that name without the boss
    // on it. Both raise the same exception.
    ForEachCase({false, true}, [&](bool objectWithoutBoss) {
        if (objectWithoutBoss)
            NewGameObject(Game::Text::kStompBossObjectName);
        Ref<Game::BossBomb> bomb = NewBomb();
        Ref<TolvaEngine::Transform> partB = bomb->partB;
        EXPECT_EQ(EngineTests::Catch([&] { bomb->Burst(); }).className, "System.NullReferenceException") << objectWithoutBoss;
        EXPECT_FALSE(Simulated(bomb->body));
        // 0.5 s covers the two waits of 0.1 s, so the second part must be gone although the call
        // itself raised.
        RunUntil(CameraTestTime::Now() + 0.5f);
        EXPECT_EQ(partB, nullptr) << objectWithoutBoss << ": the sequence runs";
    });
}

namespace
{
std::string ReadDescriptionFile(const std::filesystem::path& path)
{
    // Opened as binary, so the parser gets the bytes as they are on disk, with no line ends
    // translated.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The named entry of a list of objects, or null.
const rapidjson::Value* EntryNamed(const rapidjson::Value& list, const std::string& name)
{
    // Entries that are no objects or have no name are passed over, and the first match is
    // returned. The pointer leads into the document, so it is good only as long as the document
    // is.
    for (const rapidjson::Value& entry : list.GetArray())
        if (entry.IsObject() && entry.HasMember("name") && name == entry["name"].GetString())
            return &entry;
    return nullptr;
}

// The classes of the object's script components, by their MonoScript assets.
std::vector<std::string> ScriptClassesOf(const rapidjson::Value& game, const rapidjson::Value& object)
{
    std::vector<std::string> classes;
    if (!object.HasMember("components"))
        return classes;
    for (const rapidjson::Value& component : object["components"].GetArray())
    {
        if (!component.HasMember("script"))
            continue;
        // A component names its script asset, and the class name stands in that asset's fields. A
        // script with no asset in the list is left out of the result.
        const rapidjson::Value* script = EntryNamed(game["assets"], component["script"].GetString());
        if (script != nullptr)
            classes.push_back((*script)["fields"]["m_ClassName"].GetString());
    }
    return classes;
}
} // namespace

// Each boss that summons by relay copies only prefabs that carry a MessageRelay and a script
// with a receiver of the relay's message, on the prefab or a child: an empty list, a prefab
// without the relay or a relay nobody hears fails the summon in play.
TEST_F(StompBossTest, TheGamesSummonListsHoldPrefabsWithARelayAndItsReceiver)
{
    const struct
    {
        const char* scene;
        const char* boss;
        const char* script;
        const char* list;
    } rows[] = {{"Level19", "Boss", "StompBoss Script", "summonPrefabs"}};
    const std::filesystem::path description = TOLVA_GAME_DESCRIPTION;
    const std::string text = ReadDescriptionFile(description);
    rapidjson::Document game;
    std::string error;
    DescriptionIncludes includes;
    DescriptionKinds kinds;
    // The order counts: the text is parsed, its includes are pulled in relative to the
    // description's own folder, and then the kinds are expanded. The first step that fails ends
    // the chain and leaves its message in error.
    ASSERT_TRUE(ParseDescription(text.data(), text.size(), game, error) && includes.Expand(game, description.parent_path().string(), error) &&
                kinds.Expand(game, error))
        << error;
    const rapidjson::Value* scenes = nullptr;
    for (const rapidjson::Value& manager : game["managers"].GetArray())
        if (std::string(manager["class"].GetString()) == "BuildSettings")
            scenes = &manager["fields"]["scenes"];
    ASSERT_NE(scenes, nullptr);
    for (const auto& row : rows)
    {
        SCOPED_TRACE(std::string(row.scene) + " " + row.boss);
        const rapidjson::Value* scene = nullptr;
        // The build list and game["scenes"] run in parallel: the index of the path in the first is
        // the index of the scene's objects in the second.
        for (rapidjson::SizeType i = 0; i < scenes->Size(); ++i)
            if ((*scenes)[i].GetString() == "Assets/Scenes/" + std::string(row.scene) + ".tolva")
                scene = &game["scenes"][i];
        ASSERT_NE(scene, nullptr);
        const rapidjson::Value* boss = EntryNamed((*scene)["objects"], row.boss);
        ASSERT_NE(boss, nullptr);
        const rapidjson::Value* fields = nullptr;
        for (const rapidjson::Value& component : (*boss)["components"].GetArray())
            if (component.HasMember("script") && std::string(component["script"].GetString()) == row.script)
                fields = &component["fields"];
        ASSERT_NE(fields, nullptr);
        // The member is checked before it is read, because rapidjson does not allow operator[] to
        // read a name that is absent.
        ASSERT_TRUE(fields->HasMember(row.list) && (*fields)[row.list].IsArray());
        const rapidjson::Value& list = (*fields)[row.list];
        EXPECT_FALSE(list.Empty()) << "the boss summons nothing";
        for (const rapidjson::Value& name : list.GetArray())
        {
            SCOPED_TRACE(name.GetString());
            const rapidjson::Value* prefab = EntryNamed(game["prefabs"], name.GetString());
            ASSERT_NE(prefab, nullptr) << "no prefab of that name";
            std::vector<std::string> classes = ScriptClassesOf(game, *prefab);
            EXPECT_NE(std::find(classes.begin(), classes.end(), "MessageRelay"), classes.end()) << "the prefab carries no MessageRelay";
            // A prefab's children are entries of the same list that name it as their parent. One
            // level is searched, so a receiver on a grandchild would not be found.
            for (const rapidjson::Value& child : game["prefabs"].GetArray())
                if (child.IsObject() && child.HasMember("parent") && std::string(child["parent"].GetString()) == name.GetString())
                    for (const std::string& more : ScriptClassesOf(game, child))
                        classes.push_back(more);
            bool heard = false;
            for (const std::string& className : classes)
            {
                ScriptingClassPtr klass = FindClassInAssembly(Game::kGameScriptsImageName, "", className.c_str());
                EXPECT_NE(klass, nullptr) << className;
                // The expectation above does not end the test, so a class that was not found has
                // to be kept away from the method lookup here. The receiver must take no
                // arguments, hence the 0.
                heard = heard || (klass != nullptr && ScriptingFindMethodByName(klass, Game::Text::kRelayMessage, 0) != nullptr);
            }
            EXPECT_TRUE(heard) << "no script of the prefab receives " << Game::Text::kRelayMessage;
        }
    }
}
} // namespace GameTests
