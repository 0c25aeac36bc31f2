// The slow-motion entrance and the staged boss with its hit relay in this process: the eased
// move and the time scale, the trail and the debris rain, the landing; the hazard timers, the
// attack pauses, the stages, the shield and the end of the fight.
#include "BossTestWorld.h"

#include <cmath>
#include <ranges>
#include <set>

#include "api/math/Random.h"
#include "api/objects/Object.h"
#include "api/rendering/Renderer.h"
#include "api/transforms/Transform.h"
#include "game/actors/PlayerController.h"
#include "game/actors/SlowMotionEntrance.h"
#include "game/actors/StagedBoss.h"
#include "game/util/GameText.h"

namespace GameTests
{
namespace
{
using TolvaEngine::GameObject;

// Drives the slow-motion entrance and the staged boss through a controlled clock and compares
// positions, time scale, played states, sounds and clones with numbers worked out by hand. Each
// fixture builds its object on a new body, fills in the parts and activates it last. Entrance
// tests either let the engine start the component and step frames, or leave it disabled and run a
// single coroutine. Boss tests mostly call Update, AdvanceStage or the relay's methods directly,
// so a count of calls stands for a count of frames or hits. Cases in a table rely on ForEachCase
// giving each one a fresh world and clock.
class EntranceTest : public BossTest
{
protected:
    // From (9, 151) toward (609, -49): 600 across, 200 down. The engine starts it at the end of
    // the next frame; one left disabled is never started.
    Ref<Game::SlowMotionEntrance> NewEntrance(bool started = true)
    {
        // The parts are assigned between NewBody and SetActive, so the component wakes with all of
        // them in place. A part a test wants missing is cleared afterwards.
        Ref<GameObject> go = NewBody("Heavy");
        go->get_transform()->set_position(Vector3(9.0f, 151.0f, 0.0f));
        Ref<Game::SlowMotionEntrance> entrance = go->AddComponent<Game::SlowMotionEntrance>();
        entrance->trailEffect = NewPrefab("Trail");
        entrance->landingEffect = NewPrefab("LandingDust");
        entrance->afterLandingPrefab = NewPrefab("AfterLanding");
        // One slot means that the rain's choice of prefab cannot vary: each drop is a "Debris", or
        // whatever a test puts in slot 0 instead.
        auto debris = cilnat::Array<Ref<GameObject>>::New(1);
        (*debris)[0] = NewPrefab("Debris");
        entrance->debrisPrefabs = debris;
        entrance->animator = go->GetComponent<TolvaEngine::Animator>();
        entrance->audioSource = go->GetComponent<TolvaEngine::AudioSource>();
        // Set before activation, so a disabled entrance never gets its Start. Its coroutines can
        // still be started by hand, and they then run without the move or the trail beside them.
        entrance->set_enabled(started);
        go->SetActive(true);
        return entrance;
    }
};

// Gives each test a woken boss with every part its fight uses. Tests write stage directly to jump
// to a phase; this skips AdvanceStage, so the intervals keep their starting values.
class StagedBossTest : public BossTest
{
protected:
    Ref<Game::StagedBoss> NewStaged()
    {
        Ref<GameObject> go = NewBody("Staged");
        Ref<Game::StagedBoss> boss = go->AddComponent<Game::StagedBoss>();
        boss->hazardA = NewPrefab("HazardA");
        boss->hazardB = NewPrefab("HazardB");
        boss->animator = go->GetComponent<TolvaEngine::Animator>();
        // The end of the fight reaches through the HUD for the music source and the player
        // controller, so a boss that is to finish needs this set.
        boss->hud = NewHud();
        boss->burstEffect = NewPrefab("Burst");
        boss->flashRenderer = go->GetComponent<TolvaEngine::SpriteRenderer>();
        go->SetActive(true);
        return boss;
    }
};
} // namespace

// ---- SlowMotionEntrance ---------------------------------------------------------------------------
TEST_F(EntranceTest, HalfwayXIsHalfCoveredYAnEighthAndTimeRunsAtFiveEighths)
{
    // A quarter per frame gives the move four steps, at t = 0.25, 0.5, 0.75 and 1. These fractions
    // are exact in binary, which lets the time scale be compared with EXPECT_EQ.
    CameraTestTime::Smooth() = 0.25f;
    Ref<Game::SlowMotionEntrance> entrance = NewEntrance();
    Step();
    // Start moves a first step, then sets the slow motion.
    EXPECT_EQ(TestTime::Scale(), 0.25f);
    // x is linear in t: 9 + 600 * 0.25 = 159 after the step made by Start.
    EXPECT_FLOAT_EQ(At(entrance).x, 9.0f + 600.0f * 0.25f);
    Step();
    // At t = 0.5, x has covered 300 of 600, while y follows the cube: 200 * 0.125 = 25 down, from
    // 151 to 126. The scale is midway between 0.25 and 1, which is 0.625.
    const Vector3 half = At(entrance);
    EXPECT_FLOAT_EQ(half.x, 9.0f + 300.0f);
    EXPECT_FLOAT_EQ(half.y, 151.0f - 200.0f / 8.0f);
    EXPECT_EQ(TestTime::Scale(), 0.625f);
    // These two steps take t through 0.75 to 1.
    Step();
    Step();
    // t = 1 is still a step of the move; the landing comes the frame after.
    EXPECT_EQ(At(entrance), Vector3(609.0f, -49.0f, 0.0f));
    EXPECT_EQ(TestTime::Scale(), 1.0f);
    EXPECT_FALSE(MainShake()->Shaking());
    EXPECT_EQ(Clones("LandingDust"), 0);
    // The fifth frame finds the move complete and does the landing: shake, state, sound and dust
    // all appear in this one step.
    Step();
    EXPECT_TRUE(MainShake()->Shaking());
    EXPECT_EQ(MainShake()->Magnitude(), 2.0f);
    EXPECT_EQ(StatesOf(entrance->animator), std::vector<int32_t>{Hash(Game::Text::kEntranceLandingState)});
    ASSERT_EQ(OneShots().size(), 1u);
    EXPECT_EQ(OneShots()[0].volumeScale, 0.5f);
    EXPECT_EQ(Clones("LandingDust"), 1);
    EXPECT_EQ(Clones("Trail"), 0) << "the trail is stopped before its first effect";
    // The follow-up prefab is timed from this frame, so the two RunUntil calls bracket landed + 1
    // second from below and above.
    const float landed = CameraTestTime::Now();
    RunUntil(landed + 0.98f);
    EXPECT_EQ(Clones("AfterLanding"), 0);
    // The wait ends at the first frame past the second.
    RunUntil(landed + 1.02f);
    ASSERT_EQ(Clones("AfterLanding"), 1);
    // The prefab appears 64 units below the landing point: -49 - 64 = -113.
    EXPECT_EQ(At(Named("AfterLanding(Clone)")->get_transform()), Vector3(609.0f, -113.0f, 0.0f));
}

TEST_F(EntranceTest, TheTrailSpawnsSevenEffects)
{
    // A long move: the trail runs to its end.
    CameraTestTime::Smooth() = 0.001f;
    // At 0.001 per frame the move needs about a thousand frames, so the landing cannot cut the
    // trail short before its seventh effect.
    NewEntrance();
    Step();
    const float started = CameraTestTime::Now();
    std::vector<float> spawned;
    while (CameraTestTime::Now() < 3.0f)
    {
        // Counting clones on both sides of a step dates each effect to the frame that made it. Two
        // effects in one frame would be recorded once, and the size check below would then fail.
        const int before = Clones("Trail");
        Step();
        if (Clones("Trail") > before)
            spawned.push_back(CameraTestTime::Now());
    }
    ASSERT_EQ(spawned.size(), 7u);
    // Effects are due every 0.12 s, with the first one a full pause after the start: 0.12, 0.24
    // and so on up to 0.84. The tolerance allows for a pause ending on the next frame rather than
    // on the exact time.
    for (size_t i = 0; i < spawned.size(); ++i)
        EXPECT_NEAR(spawned[i], started + 0.12f * float(i + 1), 0.0201f) << i;
}

TEST_F(EntranceTest, TheRainDropsThirtyWithPausesDownToTheirFloor)
{
    // Short frames keep the rounding of each pause to a whole frame well below the 0.05 s by which
    // successive pauses differ.
    TestTime::Delta() = 0.01f;
    Ref<Game::SlowMotionEntrance> entrance = NewEntrance(false);
    // Started by method name on a disabled entrance, so the rain is the one coroutine running and
    // its waits are counted from time zero.
    entrance->StartCoroutine(Str(Game::Text::kDebrisRainMethod));
    std::vector<float> drops;
    // The last drop is due near 21.5 s: 6 s of waiting, 8.7 s for the twelve shrinking pauses and
    // 17 * 0.4 = 6.8 s at the floor. The remaining seconds would expose a thirty-first drop.
    while (CameraTestTime::Now() < 30.0f)
    {
        const int before = Clones("Debris");
        Step();
        if (Clones("Debris") > before)
            drops.push_back(CameraTestTime::Now());
    }
    ASSERT_EQ(drops.size(), 30u);
    EXPECT_NEAR(drops[0], 6.0f, 0.0101f);
    for (size_t count = 0; count + 1 < drops.size(); ++count)
    {
        // The pause after a drop is 1 s less 0.05 s for each earlier drop: 1.0 after the first,
        // 0.95 after the second, and not below 0.4.
        const float pause = std::fmax(1.0f - 0.05f * float(count), 0.4f);
        EXPECT_NEAR(drops[count + 1] - drops[count], pause, 0.0201f) << "after drop with count " << count;
    }
    // 0.45 at count 11, the floor from count 12 on.
    EXPECT_NEAR(drops[12] - drops[11], 0.45f, 0.0201f);
    EXPECT_NEAR(drops[13] - drops[12], 0.4f, 0.0201f);
}

TEST_F(EntranceTest, OnlyTheLooseDebrisKindsFallFree)
{
    const struct
    {
        const char* prefab;
        bool loose;
    } cases[] = {{"Boulder", true}, {"Plank", true}, {"Brick", false}};
    ForEachCase(cases, [&](const auto& c) {
        Ref<Game::SlowMotionEntrance> entrance = NewEntrance(false);
        Ref<GameObject> prefab = NewPrefab(c.prefab);
        // The prefab starts kinematic, so a copy that is not kinematic was released by the rain
        // itself. Brick shows that other names keep the prefab's setting.
        prefab->GetComponent<TolvaEngine::Rigidbody2D>()->set_isKinematic(true);
        (*entrance->debrisPrefabs)[0] = prefab;
        entrance->StartCoroutine(Str(Game::Text::kDebrisRainMethod));
        // Just past the six-second wait and well before the second drop at about 7 s, so exactly
        // one clone is there to be found by name.
        RunUntil(6.02f);
        Ref<GameObject> drop = Named(std::string(c.prefab) + "(Clone)");
        ASSERT_NE(drop, nullptr) << c.prefab;
        EXPECT_EQ(drop->GetComponent<TolvaEngine::Rigidbody2D>()->get_isKinematic(), !c.loose) << c.prefab;
        // Drops start 110 above the character and 1 to 170 units to its left. x is random within
        // that span, hence bounds instead of a single value.
        const Vector3 at = At(drop->get_transform());
        EXPECT_EQ(at.y, 151.0f + 110.0f);
        EXPECT_GE(at.x, 9.0f - 170.0f);
        EXPECT_LE(at.x, 9.0f - 1.0f);
    });
}

TEST_F(EntranceTest, OnlyAGroundContactPlaysItsState)
{
    ForEachCase({"Ground", "Platform", "Enemy"}, [&](const char* tag) {
        Ref<Game::SlowMotionEntrance> entrance = NewEntrance(false);
        Ref<TolvaEngine::BoxCollider2D> other = NewTaggedBox("Other", tag, 0, Vector3(9.0f, 100.0f, 0.0f), Vector2(64.0f, 16.0f));
        // The handler is called directly with no contact points, so the outcome rests on the other
        // collider's tag.
        entrance->OnCollisionEnter2D(CollisionWith(other, {}));
        const std::vector<int32_t> expected =
            std::string(tag) == "Ground" ? std::vector<int32_t>{Hash(Game::Text::kGroundContactState)} : std::vector<int32_t>{};
        EXPECT_EQ(StatesOf(entrance->animator), expected) << tag;
    });
}

TEST_F(EntranceTest, TheTrailSpawnsBesideAndAboveTheCharacter)
{
    Ref<Game::SlowMotionEntrance> entrance = NewEntrance(false);
    // The trail runs without the move, so the character stays at (9, 151) and the offsets can be
    // found by plain subtraction. Two seconds are ample for seven effects ending near 0.84 s.
    entrance->StartCoroutine(entrance->EntranceTrail());
    RunUntil(2.0f);
    const std::vector<Vector3> spawned = ClonesMadeAt("Trail");
    ASSERT_EQ(spawned.size(), 7u);
    for (const Vector3& at : spawned)
    {
        const float i = at.x - 9.0f;
        const float j = at.y - 151.0f;
        // Offsets are whole units: 32 possible values on each axis, from -16 to 15 across and from
        // 0 to 31 up.
        EXPECT_EQ(i, std::floor(i));
        EXPECT_EQ(j, std::floor(j));
        EXPECT_GE(i, -16.0f);
        EXPECT_LE(i, 15.0f);
        EXPECT_GE(j, 0.0f);
        EXPECT_LE(j, 31.0f);
        EXPECT_EQ(at.z, 0.0f);
    }
}

// The landing works in a fixed order: time scale, shake, animator state, sound, dust. A missing
// part raises at its own step, so what came before it has happened and what follows has not.
TEST_F(EntranceTest, ALandingMissingAPartStopsAtThatStep)
{
    // What is missing; whether the camera shook, the landing state and sound played, the dust came.
    const struct
    {
        const char* missing;
        bool shaken;
        bool landingState;
        size_t sounds;
    } cases[] = {
        {"camera shake", false, false, 0},
        {"animator", true, false, 0},
        {"audio source", true, true, 0},
    };
    ForEachCase(cases, [&](const auto& c) {
        Ref<Game::SlowMotionEntrance> entrance = NewEntrance(false);
        const std::string missing = c.missing;
        // Held separately because one case clears the field, and the played states must still be
        // read from this animator afterwards.
        Ref<TolvaEngine::Animator> animator = entrance->animator;
        if (missing == "camera shake")
            TolvaEngine::Object::DestroyImmediate(MainShake());
        else if (missing == "animator")
            entrance->animator = nullptr;
        else
            entrance->audioSource = nullptr;
        // The disabled entrance has no Start to slow time, so the test does it. A smooth delta of
        // 1 then finishes the whole move in the first MoveNext, and the second MoveNext is the
        // landing.
        TestTime::Scale() = 0.25f;
        CameraTestTime::Smooth() = 1.0f;
        Ref<System::Collections::IEnumerator> move = entrance->EntranceMove(609.0f, -49.0f);
        ASSERT_TRUE(move->MoveNext());
        // Something else slowed time after the last step: the landing puts it back first.
        TestTime::Scale() = 0.5f;
        EXPECT_EQ(EngineTests::Catch([&] { move->MoveNext(); }).className, "System.NullReferenceException") << missing;
        // Holds in every case, the missing shake included, because the time scale is restored
        // before any part is touched. Otherwise a failed landing would leave the game slowed.
        EXPECT_EQ(TestTime::Scale(), 1.0f) << missing;
        // Asked only where the shake still exists; in the first case the component has been
        // destroyed and there is nothing to query.
        if (c.shaken)
        {
            EXPECT_TRUE(MainShake()->Shaking()) << missing;
        }
        const std::vector<int32_t> states =
            c.landingState ? std::vector<int32_t>{Hash(Game::Text::kEntranceLandingState)} : std::vector<int32_t>{};
        EXPECT_EQ(StatesOf(animator), states) << missing;
        EXPECT_EQ(OneShots().size(), c.sounds) << missing;
        EXPECT_EQ(Clones("LandingDust"), 0) << missing;
    });
}

TEST_F(EntranceTest, AnEmptyDebrisListRaisesAtTheFirstDrop)
{
    Ref<Game::SlowMotionEntrance> entrance = NewEntrance(false);
    entrance->debrisPrefabs = cilnat::Array<Ref<GameObject>>::New(0);
    // Stepping the enumerator by hand skips the real wait: the first MoveNext returns at the
    // six-second pause, and the second goes straight to picking a prefab from the empty array.
    Ref<System::Collections::IEnumerator> rain = entrance->DebrisRain();
    ASSERT_TRUE(rain->MoveNext()) << "the six-second wait";
    EXPECT_EQ(EngineTests::Catch([&] { rain->MoveNext(); }).className, "System.IndexOutOfRangeException");
}

// ---- StagedBoss -----------------------------------------------------------------------------------
TEST_F(StagedBossTest, HazardADropsAtTheFirstFrameThenEveryIntervalAndBJoinsAtStageTwo)
{
    // With frames of 0.5 s, hazard A's 2 s interval is four frames (1, 5, 9) and hazard B's 2.5 s
    // is five (1, 6). Both timers start expired, so the first frame already drops.
    const struct
    {
        int32_t stage;
        std::vector<int> dropsA, dropsB;  // frames with a drop, from 1
    } cases[] = {
        {0, {1, 5, 9}, {}},
        {1, {1, 5, 9}, {}},
        {2, {1, 5, 9}, {1, 6}},
    };
    ForEachCase(cases, [&](const auto& c) {
        TestTime::Delta() = 0.5f;
        Ref<Game::StagedBoss> boss = NewStaged();
        // Set directly, so stage 2 is tested with the unshortened intervals; reaching it through
        // AdvanceStage would give 1.8 and 2.0.
        boss->stage = c.stage;
        std::vector<int> a, b;
        for (int frame = 1; frame <= 10; ++frame)
        {
            const int beforeA = Clones("HazardA"), beforeB = Clones("HazardB");
            boss->Update();
            if (Clones("HazardA") > beforeA)
                a.push_back(frame);
            if (Clones("HazardB") > beforeB)
                b.push_back(frame);
        }
        EXPECT_EQ(a, c.dropsA) << c.stage;
        EXPECT_EQ(b, c.dropsB) << c.stage;
    });
}

TEST_F(StagedBossTest, AttackPausesRunFromTwoToFiveSeconds)
{
    std::set<float> pauses;
    // The upper bound of iota is exclusive, so this runs seeds 1 to 60, enough draws for each of
    // the four possible pauses to turn up.
    ForEachCase(std::views::iota(uint32_t{1}, uint32_t{61}), [&](uint32_t seed) {
        Seed(seed);
        Ref<Game::StagedBoss> boss = NewStaged();
        // At stage 4 the first Update attacks at once and leaves the next pause in attackTimer,
        // which is read before any time is taken off it.
        boss->stage = 4;
        PlayedStates().clear();
        boss->Update();
        EXPECT_EQ(StatesOf(boss->animator), std::vector<int32_t>{Hash(Game::Text::kStagedAttackState)});
        pauses.insert(boss->attackTimer);
    });
    // Comparing the whole set shows both that the two ends are reachable and that no fractional
    // pause occurs.
    EXPECT_EQ(pauses, (std::set<float>{2.0f, 3.0f, 4.0f, 5.0f}));
}

TEST_F(StagedBossTest, StagesShortenTheIntervalsAndTheNinthEndsTheFight)
{
    Ref<Game::StagedBoss> boss = NewStaged();
    // All three objects carry the hazard tag, but the end of the fight pops by name as well: the
    // two named ones go, each with a burst, and the ember stays.
    NewGameObject(Game::Text::kPoppedHazardFirst)->set_tag(Str(Game::Text::kHazardTag));
    NewGameObject(Game::Text::kPoppedHazardThird)->set_tag(Str(Game::Text::kHazardTag));
    NewGameObject("Ember(Clone)")->set_tag(Str(Game::Text::kHazardTag));
    const struct
    {
        // The intervals expected after each stage. A loses 0.2 at stages 2, 3 and 4 and then stays
        // at 1.4; B drops once, from 2.5 to 2.0, at stage 2.
        float intervalA, intervalB;
    } after[] = {{2.0f, 2.5f}, {1.8f, 2.0f}, {1.6f, 2.0f}, {1.4f, 2.0f}, {1.4f, 2.0f}, {1.4f, 2.0f}, {1.4f, 2.0f}, {1.4f, 2.0f}, {1.4f, 2.0f}};
    for (int32_t stage = 1; stage <= 9; ++stage)
    {
        EXPECT_FALSE(boss->finished);
        boss->AdvanceStage();
        EXPECT_EQ(boss->stage, stage);
        // Compared with a tolerance because repeated subtraction of 0.2 is not exact in float; B's
        // values are exact and need none.
        EXPECT_FLOAT_EQ(boss->intervalA, after[stage - 1].intervalA) << stage;
        EXPECT_EQ(boss->intervalB, after[stage - 1].intervalB) << stage;
    }
    EXPECT_TRUE(boss->finished);
    ASSERT_EQ(SourceCalls().size(), 1u) << "the level music pauses";
    EXPECT_EQ(SourceCalls()[0].source, boss->hud->musicSource.Object());
    EXPECT_EQ(SourceCalls()[0].call, "Pause");
    EXPECT_FALSE(boss->hud->playerController->vulnerable);
    EXPECT_EQ(Clones("Burst"), 2);
    // Destroyed objects remain until the frame ends, so looking for them by name must wait for
    // this.
    EndFrame();
    EXPECT_EQ(Named(Game::Text::kPoppedHazardFirst), nullptr);
    EXPECT_NE(Named("Ember(Clone)"), nullptr);
    // Finished, it drops nothing more.
    boss->Update();
    // A new boss drops hazard A on its first Update, and this is that first Update, so zero clones
    // shows that the finished flag stops the timers.
    EXPECT_EQ(Clones("HazardA"), 0);
}

// A boss missing a part raises at the step that needs it: the end of the fight is already
// marked without a HUD, and the drop comes before the attack without an animator.
TEST_F(StagedBossTest, AMissingPartRaisesAtTheStepThatNeedsIt)
{
    const struct
    {
        const char* missing;
        bool finished;
        int dropsA;
    } cases[] = {{"hud", true, 0}, {"music", true, 0}, {"player", true, 0}, {"animator", false, 1}};
    ForEachCase(cases, [&](const auto& c) {
        Ref<Game::StagedBoss> boss = NewStaged();
        const std::string missing = c.missing;
        if (missing == "hud")
            boss->hud = nullptr;
        else if (missing == "music")
            boss->hud->musicSource = nullptr;
        else if (missing == "player")
            boss->hud->playerController = nullptr;
        else
            boss->animator = nullptr;
        std::string raised;
        if (missing == "animator")
        {
            boss->stage = 4;
            raised = EngineTests::Catch([&] { boss->Update(); }).className;
        }
        else
        {
            // One short of the last stage, so a single AdvanceStage runs the end of the fight.
            // Both the stage and the finished flag are set before the HUD is used and stay set
            // when it raises.
            boss->stage = 8;
            raised = EngineTests::Catch([&] { boss->AdvanceStage(); }).className;
            EXPECT_EQ(boss->stage, 9) << missing;
        }
        EXPECT_EQ(raised, "System.NullReferenceException") << missing;
        EXPECT_EQ(boss->finished, c.finished) << missing;
        EXPECT_EQ(Clones("HazardA"), c.dropsA) << missing;
    });
}

TEST_F(StagedBossTest, TheVictoryFlashFlickersTenTimesAndEndsHidden)
{
    Ref<Game::StagedBoss> boss = NewStaged();
    Ref<TolvaEngine::Renderer> flash = boss->flashRenderer;
    // Hidden beforehand, so being shown right after StartCoroutine proves that the coroutine turns
    // the flash on itself, before its first wait.
    flash->set_enabled(false);
    TestTime::Delta() = 0.01f;
    boss->StartCoroutine(Str(Game::Text::kVictoryFlashMethod));
    EXPECT_TRUE(Shown(flash));
    int offs = 0;
    bool shown = true;
    while (CameraTestTime::Now() < 2.0f)
    {
        Step();
        const bool now = Shown(flash);
        // Counts changes from shown to hidden, not hidden frames, so the length of each dark phase
        // does not matter.
        if (shown && !now)
            ++offs;
        shown = now;
        // The flash holds steady for its first half second; the limit stops just short of 0.5 so
        // that rounding of the clock cannot fail the check.
        if (CameraTestTime::Now() < 0.495f)
        {
            ASSERT_TRUE(now) << CameraTestTime::Now();
        }
    }
    EXPECT_EQ(offs, 10);
    EXPECT_FALSE(Shown(flash));
}

TEST_F(StagedBossTest, TheShieldLiftsAtOneChildLeft)
{
    const struct
    {
        // The shield holds at two children and lifts at one, so the last child does not have to be
        // destroyed. Having no children at all counts as lifted too.
        int children;
        bool invulnerable;
    } cases[] = {{3, true}, {2, true}, {1, false}, {0, false}};
    ForEachCase(cases, [&](const auto& c) {
        Ref<Game::Damageable> health = NewDamageable();
        health->invulnerable = true;
        Ref<GameObject> part = NewGameObject("Hittable");
        for (int i = 0; i < c.children; ++i)
            NewGameObject("Shield")->get_transform()->set_parent(part->get_transform());
        Ref<Game::BossHitRelay> relay = part->AddComponent<Game::BossHitRelay>();
        relay->bossHealth = health;
        relay->Update();
        EXPECT_EQ(health->invulnerable, c.invulnerable) << c.children;
    });
}

TEST_F(StagedBossTest, AHitAdvancesTheStageAndHurtsUnlessTheBossIsAttacking)
{
    const struct
    {
        const char* playing;  // null: nothing played yet
        bool hurts;
    } cases[] = {{Game::Text::kStagedAttackState, false}, {"Idle", true}, {Game::Text::kStagedHurtState, true}, {nullptr, true}};
    ForEachCase(cases, [&](const auto& c) {
        Ref<Game::StagedBoss> boss = NewStaged();
        // The state is put on the animator first and the record cleared after, so the list holds
        // only what the hit itself plays.
        if (c.playing != nullptr)
            boss->animator->Play(Hash(c.playing));
        Ref<Game::BossHitRelay> relay = NewGameObject("Hittable")->AddComponent<Game::BossHitRelay>();
        relay->boss = boss;
        PlayedStates().clear();
        relay->OnBossHit();
        // The stage advances in every case; an attack in progress suppresses the hurt animation,
        // not the hit.
        EXPECT_EQ(boss->stage, 1);
        EXPECT_EQ(StatesOf(boss->animator), c.hurts ? std::vector<int32_t>{Hash(Game::Text::kStagedHurtState)} : std::vector<int32_t>{})
            << (c.playing != nullptr ? c.playing : "nothing");
    });
}

// The relay sits beside the boss's health component and answers its hit message (the player
// runs carry the message itself): each hit is a stage, and the ninth ends the fight.
TEST_F(StagedBossTest, EachHitOnTheHealthBesideTheRelayIsAStage)
{
    Ref<Game::StagedBoss> boss = NewStaged();
    Ref<Game::BossHitRelay> relay = boss->get_gameObject()->AddComponent<Game::BossHitRelay>();
    relay->boss = boss;
    for (int32_t hit = 1; hit <= 9; ++hit)
    {
        // The relay's handler is called as the health component's message would call it, with no
        // damage dealt, so the ninth call finishes the fight whatever health is left.
        relay->OnHit();
        EXPECT_EQ(boss->stage, hit);
        EXPECT_EQ(boss->finished, hit == 9) << hit;
    }
}

TEST_F(StagedBossTest, DropBelowSpawnsFiveUnitsDown)
{
    Ref<GameObject> part = NewGameObject("Hittable");
    part->get_transform()->set_position(Vector3(40.0f, 30.0f, 0.0f));
    Ref<Game::BossHitRelay> relay = part->AddComponent<Game::BossHitRelay>();
    relay->dropPrefab = NewPrefab("Drop");
    relay->DropBelow();
    ASSERT_EQ(Clones("Drop"), 1);
    // x and z are kept and y falls by five: 30 - 5 = 25.
    EXPECT_EQ(At(Named("Drop(Clone)")->get_transform()), Vector3(40.0f, 25.0f, 0.0f));
}
} // namespace GameTests
