// The waypoint boss in this process: its flights between waypoints and what stops them, the phase
// changes at two thirds and one third of its health, the attack draw, the slow motion and the
// defeat's throw, at 0.02 s frames.
#include "BossTestWorld.h"

#include <functional>

#include "api/math/Random.h"
#include "api/objects/Object.h"
#include "api/transforms/Transform.h"
#include "game/actors/WaypointBoss.h"
#include "game/util/GameText.h"

namespace GameTests
{
namespace
{
using TolvaEngine::GameObject;
using Objects = Game::WaypointBoss::Objects;

// The tests share one pattern: NewBoss builds a boss that has been through its start, the test
// writes the fields that describe a moment of the fight, calls one method directly, and then runs
// frames with Step to let the coroutines go on. Update is called by hand in the tests that need
// it.
class WaypointBossTest : public BossTest
{
protected:
    // A shown boss with 100 health, three waypoints per phase (phase p's waypoint i at
    // (100 p + 10 i, 50 + i)), the floor of the count of blocks and a player below it.
    Ref<Game::WaypointBoss> NewBoss(int32_t blocks = 7, void (*setUp)(Game::WaypointBoss&) = nullptr)
    {
        Ref<GameObject> go = NewBody(Game::Text::kBossObjectName);
        Ref<Game::Damageable> health = go->AddComponent<Game::Damageable>();
        health->health = 100.0f;
        Ref<Game::WaypointBoss> boss = go->AddComponent<Game::WaypointBoss>();
        boss->phaseZeroWaypoints = Waypoints(0);
        boss->phaseOneWaypoints = Waypoints(1);
        boss->phaseTwoWaypoints = Waypoints(2);
        boss->mountAnimator = NewAnimated("Mount");
        boss->phaseOneBehaviour = NewAnimated("PhaseOnePart");
        boss->player = NewPlayer(Vector3(0.0f, -100.0f, 0.0f));
        boss->floorBlocks = Blocks("Block", blocks);
        // One position fewer than there are blocks: 7 blocks give 6 positions, 11 give 10. The
        // condition keeps the length at 0 for no blocks, where the subtraction would give -1. The
        // hazard test depends on this length for its last position.
        boss->floorPositions = cilnat::Array<Vector3>::New(blocks > 0 ? blocks - 1 : 0);
        boss->thirdAttackObjects = Blocks("Third", 2, false);
        // The lists are empty, not null, so a slam or cleanup can walk through them without
        // effect; a test that is about one of these lists replaces it after NewBoss has returned.
        for (Objects* list : {&boss->slamRowLow, &boss->slamRowHigh, &boss->phaseOneShowObjects, &boss->phaseOneRestoreObjects,
                              &boss->phaseTwoShowObjects, &boss->phaseTwoRestoreObjects})
            *list = Blocks("Listed", 0);
        // Runs before the object is activated and before the frame that brings the boss's Start,
        // so values set here are in place when Start reads them. Values set after NewBoss returns
        // come too late for that.
        if (setUp != nullptr)
            setUp(*boss);
        go->SetActive(true);
        // The health's Start is called by hand, ahead of the boss's own, which comes with EndFrame
        // below.
        health->Start();
        // The boss's Start comes with the first frame.
        EndFrame();
        EXPECT_FALSE(go->get_activeSelf()) << "hidden at start";
        // The boss has hidden itself in its Start and is shown again here, since an inactive
        // object cannot start coroutines. It is returned still waiting to start, so tests that
        // drive Update clear waitingToStart first.
        go->SetActive(true);
        return boss;
    }

    // The coordinates tell both the phase and the index: waypoint 1 of phase 2 is at (210, 51). A
    // flight that takes the wrong list or the wrong index therefore ends at a visibly different
    // place.
    Game::WaypointBoss::Points Waypoints(int32_t phase, int32_t count = 3)
    {
        auto points = cilnat::Array<Ref<TolvaEngine::Transform>>::New(count);
        for (int32_t i = 0; i < count; ++i)
            (*points)[i] = NewTarget("Waypoint", Vector3(100.0f * float(phase) + 10.0f * float(i), 50.0f + float(i), 0.0f));
        return points;
    }

    // Active objects "<name><i>" at x = 16 i.
    Objects Blocks(const std::string& name, int32_t count, bool active = true)
    {
        // The spacing of 16 lets a test work back from an x to the block's index, as the hazard
        // test does. The index in the name keeps the objects of one list apart, and a count of 0
        // gives an empty list.
        auto blocks = cilnat::Array<Ref<GameObject>>::New(count);
        for (int32_t i = 0; i < count; ++i)
        {
            (*blocks)[i] = NewGameObject((name + std::to_string(i)).c_str());
            (*blocks)[i]->get_transform()->set_position(Vector3(16.0f * float(i), 0.0f, 0.0f));
            (*blocks)[i]->SetActive(active);
        }
        return blocks;
    }

    // Frames until the flight in progress reaches its waypoint and starts the next one.
    int FramesToNextFlight(const Ref<Game::WaypointBoss>& boss, int limit = 400)
    {
        // A change of waypointIndex is the sign of arrival, as it moves on when the next flight
        // starts. The list needs at least two waypoints for this, because with one the index wraps
        // to itself. If the flight is stopped instead, the loop gives up and returns the limit.
        const int32_t index = boss->waypointIndex;
        int frames = 0;
        while (boss->waypointIndex == index && frames < limit)
        {
            Step();
            ++frames;
        }
        return frames;
    }
};

Vector3 WaypointAt(const Game::WaypointBoss::Points& list, int32_t i) { return (*list)[i]->get_position(); }
} // namespace

TEST_F(WaypointBossTest, FlightsGoToTheNextWaypointAndWrapAfterTheLast)
{
    // With three waypoints per list, index 2 wraps to 0 in phase 0 as well as in phase 1. The
    // expected index is the one set by NextWaypoint itself, at the start of the flight and not on
    // arrival.
    const struct
    {
        int32_t phase;
        int32_t index;
        int32_t next;
    } cases[] = {
        {0, 0, 1}, // the first flight of a scene
        {0, 1, 2},
        {0, 2, 0},
        {1, 2, 0},
        {2, 0, 1},
    };
    ForEachCase(cases, [&](const auto& c) {
        Ref<Game::WaypointBoss> boss = NewBoss();
        boss->phase = c.phase;
        boss->waypointIndex = c.index;
        boss->NextWaypoint();
        EXPECT_EQ(boss->waypointIndex, c.next) << c.phase << " " << c.index;
        // NextWaypoint ends the wait that NewBoss leaves on, without a call to Activate; a flight
        // would otherwise stop at its next step, as the test of the flags shows.
        EXPECT_FALSE(boss->waitingToStart);
        Game::WaypointBoss::Points list =
            c.phase == 0 ? boss->phaseZeroWaypoints : c.phase == 1 ? boss->phaseOneWaypoints : boss->phaseTwoWaypoints;
        // Arrived: the next flight has begun from the waypoint.
        FramesToNextFlight(boss);
        // By now the index has moved on and the next flight has started, so the position is
        // compared to within 0.01 and not exactly.
        const Vector3 at = At(boss);
        const Vector3 target = WaypointAt(list, c.next);
        EXPECT_NEAR(at.x, target.x, 0.01f) << c.phase << " " << c.index;
        EXPECT_NEAR(at.y, target.y, 0.01f) << c.phase << " " << c.index;
    });
}

TEST_F(WaypointBossTest, AFlightTakesFourSecondsOfSmoothedFrameTime)
{
    // The frame counts are 4 s divided by the smoothed frame time: 4 / 0.02 = 200, 4 / 0.04 = 100
    // and 4 / 0.01 = 400. The length in frames follows the smoothed value and not the frame's own
    // time.
    const struct
    {
        float smoothed;
        int frames;
    } cases[] = {{0.02f, 200}, {0.04f, 100}, {0.01f, 400}};
    ForEachCase(cases, [&](const auto& c) {
        CameraTestTime::Smooth() = c.smoothed;
        Ref<Game::WaypointBoss> boss = NewBoss();
        boss->NextWaypoint();
        // The limit is raised because the longest case takes 400 frames, which is also the default
        // limit; a flight that never arrived would then look like one that took the right time.
        const int frames = FramesToNextFlight(boss, 1000);
        // The first step runs as the flight starts; float sums may need one step more.
        EXPECT_GE(frames, c.frames - 1) << c.smoothed;
        EXPECT_LE(frames, c.frames + 1) << c.smoothed;
    });
}

TEST_F(WaypointBossTest, AFlagEndsTheFlightAfterTheCurrentStep)
{
    const std::function<void(Game::WaypointBoss&)> flags[] = {
        [](Game::WaypointBoss& b) { b.busy = true; },
        [](Game::WaypointBoss& b) { b.waitingToStart = true; },
        [](Game::WaypointBoss& b) { b.defeated = true; },
    };
    for (size_t i = 0; i < std::size(flags); ++i)
    {
        Ref<Game::WaypointBoss> boss = NewBoss();
        boss->NextWaypoint();
        // Fifty frames are a quarter of a flight of 200, so the boss is well on its way when the
        // flag is set and cannot arrive by itself in the next step.
        for (int frame = 0; frame < 50; ++frame)
            Step();
        const Vector3 before = At(boss);
        flags[i](*boss);
        Step();
        const Vector3 moved = At(boss);
        EXPECT_GT(moved.x, before.x) << "the step under way still moves, case " << i;
        // The flight had about 150 frames left. After 300 an unstopped boss would have arrived and
        // started for waypoint 2, which both the position and the index would show.
        for (int frame = 0; frame < 300; ++frame)
            Step();
        EXPECT_EQ(At(boss), moved) << "then the flight has ended, case " << i;
        EXPECT_EQ(boss->waypointIndex, 1) << "no further flight, case " << i;
        // This loop does not go through ForEachCase, so it resets the world itself between the
        // flags. The last SetUp leaves a fresh world for the TearDown that the test framework runs
        // at the end.
        TearDown();
        SetUp();
    }
}

TEST_F(WaypointBossTest, PhasesChangeOnlyStrictlyBelowTheirSharesAndOneAtATime)
{
    // With 100 health the limits are 66 and 33, and a value equal to the limit keeps the phase:
    // 66.0 stays in phase 0 and 65.9 leaves it, 33.0 stays in phase 1 and 32.9 leaves it. One
    // check moves on by one phase at most, so 20 health needs two checks to get from 0 to 2.
    const struct
    {
        float health;
        int32_t phase;
        int checks;
        int32_t expected;
    } cases[] = {
        {66.0f, 0, 1, 0}, {65.9f, 0, 1, 1}, {33.0f, 1, 1, 1}, {32.9f, 1, 1, 2},
        {20.0f, 0, 1, 1}, // one hit past both shares
        {20.0f, 0, 2, 2}, // a further check for the second
        {10.0f, 2, 1, 2}, {80.0f, 0, 3, 0},
    };
    ForEachCase(cases, [&](const auto& c) {
        Ref<Game::WaypointBoss> boss = NewBoss();
        boss->phase = c.phase;
        // Waypoint 2 of the first list is at x = 20. With index 0 the waypoint would be at x = 0,
        // and the check below that the boss has moved to a positive x could not hold.
        boss->waypointIndex = 2;
        boss->damageable->health = c.health;
        // Clears what was played while the boss was set up, so that the count below holds the
        // states of the checks alone.
        PlayedStates().clear();
        for (int i = 0; i < c.checks; ++i)
            boss->CheckPhase();
        EXPECT_EQ(boss->phase, c.expected) << c.health << " " << c.phase;
        const bool changed = c.expected != c.phase;
        EXPECT_EQ(boss->busy, changed) << c.health;
        EXPECT_EQ(boss->damageable->invulnerable, changed) << c.health;
        // Leaving phase 0 is what turns knockback on and the phase-one behaviour off. The change
        // from 1 to 2 touches neither, so the behaviour is still enabled in the 32.9 case.
        EXPECT_EQ(boss->damageable->knockbackOnHit, c.phase == 0 && changed) << c.health;
        EXPECT_EQ(boss->phaseOneBehaviour->get_enabled(), !(c.phase == 0 && changed)) << c.health;
        // One state is played for each phase gone up: two for 20 health with two checks, none
        // where the phase stays.
        EXPECT_EQ(StatesOf(boss->animator).size(), size_t(c.expected - c.phase)) << c.health;
        if (changed)
        {
            // The flight back over the first list's waypoint moved one step and stops there.
            const Vector3 first = At(boss);
            EXPECT_GT(first.x, 0.0f) << c.health;
            for (int frame = 0; frame < 10; ++frame)
                Step();
            EXPECT_EQ(At(boss), first) << c.health;
        }
    });
}

// A phase change flies back over the waypoint the boss was last sent to, in the list of the phase
// it leaves: phase one's list may be longer than the first phase's.
TEST_F(WaypointBossTest, APhaseChangeFliesBackOverTheWaypointOfTheListItLeaves)
{
    // Index 3 exists in phase one's list of four but not in the first phase's list of three, so
    // looking it up in the wrong list would fail. In the second case the boss must head for (130,
    // 53).
    const struct
    {
        int32_t phase;
        int32_t index;
        float health;
    } cases[] = {{0, 2, 60.0f}, {1, 3, 30.0f}, {1, 0, 30.0f}};
    ForEachCase(cases, [&](const auto& c) {
        Ref<Game::WaypointBoss> boss = NewBoss();
        boss->phaseOneWaypoints = Waypoints(1, 4);
        boss->phase = c.phase;
        boss->waypointIndex = c.index;
        boss->damageable->health = c.health;
        // Taken before CheckPhase, because the first step of the flight back already runs inside
        // that call.
        const Vector3 from = At(boss);
        boss->CheckPhase();
        EXPECT_EQ(boss->phase, c.phase + 1);
        EXPECT_TRUE(Logged(4).empty()) << "no exception";
        const Vector3 target = WaypointAt(c.phase == 0 ? boss->phaseZeroWaypoints : boss->phaseOneWaypoints, c.index);
        const Vector3 moved = At(boss) - from;
        const Vector3 way = target - from;
        // The boss must have moved at all: with a movement of zero the cross product below would
        // be zero too and would prove nothing about the direction.
        ASSERT_GT(moved.get_magnitude(), 0.0f);
        // One step of the flight, along the line to that waypoint.
        EXPECT_NEAR(moved.x * way.y - moved.y * way.x, 0.0f, 1e-3f * moved.get_magnitude() * way.get_magnitude());
        // The cross product above is also zero for a step straight away from the waypoint. The
        // positive dot product rules that out.
        EXPECT_GT(moved.x * way.x + moved.y * way.y, 0.0f);
    });
}

TEST_F(WaypointBossTest, TheAttackDrawKeepsToThePhasesAttacksAndRepeatsAtMostTwice)
{
    ForEachCase({0, 1, 2}, [&](int32_t phase) {
        // A fixed seed for each phase, 7, 8 and 9, makes the draws repeatable; the checks below
        // that each allowed attack and a repeated pair occur depend on the sequence drawn.
        Seed(uint32_t(7 + phase));
        Ref<Game::WaypointBoss> boss = NewBoss();
        boss->waitingToStart = false;
        boss->phase = phase;
        PlayedStates().clear();
        int frames = 0;
        // 150 frames of 0.02 s make 3 s, so 9000 frames hold 60 draws. If rounding makes the timer
        // a frame late now and then, the last draw falls outside the loop, hence the lower bound
        // of 59.
        for (; frames < 150 * 60; ++frames)
        {
            boss->Update();
            Step();
        }
        const std::vector<int32_t> states = StatesOf(boss->animator);
        // One draw each 3 s of frames (to within the float sums of the timer).
        EXPECT_GE(states.size(), 59u) << phase;
        EXPECT_LE(states.size(), 60u) << phase;
        int counts[3] = {0, 0, 0};
        int longestRun = 0;
        int run = 0;
        bool pairSeen = false;
        for (size_t i = 0; i < states.size(); ++i)
        {
            const int32_t hash = states[i];
            // Turns the state's hash into an attack number. Any other state gives -1 and ends the
            // case at the assertion below, before the number is used as an index into counts.
            const int kind = hash == Hash(Game::Text::kFlyingFirstAttackState)    ? 0
                             : hash == Hash(Game::Text::kFlyingSecondAttackState) ? 1
                             : hash == Hash(Game::Text::kFlyingThirdAttackState)  ? 2
                                                                                   : -1;
            ASSERT_GE(kind, 0) << phase;
            ++counts[kind];
            // The length of the current run of equal attacks: the draws first, first, second,
            // second, second would give 1, 2, 1, 2, 3, and the 3 would break the limit.
            run = i > 0 && states[i - 1] == hash ? run + 1 : 1;
            longestRun = std::max(longestRun, run);
            // A draw that never repeated an attack would also keep to the limit of two, so the
            // test asks for at least one pair as well.
            pairSeen = pairSeen || run == 2;
        }
        EXPECT_LE(longestRun, 2) << phase;
        EXPECT_TRUE(pairSeen) << phase;
        EXPECT_GT(counts[0], 0) << phase;
        EXPECT_GT(counts[1], 0) << phase;
        if (phase == 0)
        {
            EXPECT_EQ(counts[2], 0);
        }
        else
        {
            EXPECT_GT(counts[2], 0) << phase;
        }
        // The third attack shows its objects.
        EXPECT_EQ((*boss->thirdAttackObjects)[0]->get_activeSelf(), counts[2] > 0) << phase;
    });
}

TEST_F(WaypointBossTest, SlowMotionLeftByTheDefeatIsRecoveredByUpdate)
{
    ForEachCase({false, true}, [&](bool interrupted) {
        Ref<Game::WaypointBoss> boss = NewBoss();
        boss->musicSource = boss->GetComponent<TolvaEngine::AudioSource>();
        boss->waitingToStart = false;
        boss->bodyCollider->set_enabled(false);
        boss->StartCoroutine(boss->SlowMotion());
        // StartCoroutine runs the coroutine up to its first yield, so time is already slowed
        // before any frame has passed.
        EXPECT_EQ(TestTime::Scale(), 0.1f);
        int frames = 0;
        // Waits until time has begun to speed up, so that the defeat comes in the middle of the
        // recovery. The limit keeps a scale that never rises from hanging the test; the assertion
        // below then reports it.
        while (TestTime::Scale() < 0.2f && frames++ < 300)
            Step();
        ASSERT_LT(frames, 300) << "time speeds up again";
        if (interrupted)
            boss->defeated = true;
        // One step for the coroutine to see the defeat. The scale it leaves behind is the one that
        // must no longer change in the 300 frames that follow.
        Step();
        const float left = TestTime::Scale();
        for (int i = 0; i < 300; ++i)
            Step();
        // Without a defeat the coroutine brings the scale back to 1 by itself: no Update has been
        // called up to here.
        if (!interrupted)
        {
            EXPECT_EQ(TestTime::Scale(), 1.0f);
            return;
        }
        EXPECT_LT(left, 1.0f);
        EXPECT_EQ(TestTime::Scale(), left) << "the slow motion has ended";
        // The frames above ran without Update and left the scale as it was. With Update called in
        // each frame it climbs back to 1, so the recovery comes from there and not from the
        // stopped coroutine.
        for (int i = 0; i < 300 && TestTime::Scale() != 1.0f; ++i)
        {
            boss->Update();
            Step();
        }
        EXPECT_EQ(TestTime::Scale(), 1.0f);
    });
}

TEST_F(WaypointBossTest, TheDefeatThrowsTheBossAwayFromThePlayer)
{
    // The boss stands at x = 400. A player at 400 or further right sends it left at -50 with scale
    // -1, a player at 399.5 sends it right at 50 with scale 1; being level counts as the player on
    // the right.
    const struct
    {
        float playerX;
        Vector3 scale;
        Vector2 velocity;
        float pieceScaleX;
    } cases[] = {
        {400.0f, Vector3(-1.0f, 1.0f, 0.0f), Vector2(-50.0f, 80.0f), -1.0f}, // level in x
        {399.5f, Vector3(1.0f, 1.0f, 0.0f), Vector2(50.0f, 80.0f), 1.0f},
        {500.0f, Vector3(-1.0f, 1.0f, 0.0f), Vector2(-50.0f, 80.0f), -1.0f},
    };
    ForEachCase(cases, [&](const auto& c) {
        Ref<Game::LevelManager> hud = NewHud();
        Ref<GameObject> overlay = NewBody("Overlay");
        overlay->SetActive(true);
        // Switched off beforehand, so that the overlay being shown at the end is the work of the
        // defeat.
        overlay->GetComponent<TolvaEngine::SpriteRenderer>()->set_enabled(false);
        Ref<Game::WaypointBoss> boss = NewBoss();
        boss->damageable->hud = hud;
        boss->blastPrefab = NewPrefab("Blast");
        boss->puffPrefab = NewPrefab("Puff");
        boss->defeatPiecePrefab = NewPrefab("DefeatPiece");
        boss->rewardPrefab = NewPrefab("Reward");
        boss->rewardPoint = NewTarget("RewardPoint", Vector3(300.0f, 10.0f, 0.0f));
        boss->defeatOverlay = overlay;
        // The boss and the player are placed after NewBoss and before Defeat, which compares their
        // x to choose the side.
        boss->get_transform()->set_position(Vector3(400.0f, 60.0f, 0.0f));
        boss->player->get_transform()->set_position(Vector3(c.playerX, 0.0f, 0.0f));
        NewGameObject(Game::Text::kFlyingHazardFirst)->set_tag(Str(Game::Text::kHazardTag));
        NewGameObject(Game::Text::kFlyingMinionName)->set_tag(Str(Game::Text::kEnemyTag));
        NewGameObject(Game::Text::kFlyingGateName)->set_tag(Str(Game::Text::kEnemyTag));
        // Carries the same tag as the minion and the gate but another name. It must survive, so
        // the tag alone is not enough for the defeat to remove an object.
        NewGameObject("Bystander(Clone)")->set_tag(Str(Game::Text::kEnemyTag));
        boss->Defeat();
        // Destroyed objects go at the end of the frame, so the gate could still be found by its
        // name without this.
        EndFrame();
        EXPECT_EQ(boss->get_transform()->get_localScale(), c.scale) << c.playerX;
        const Vector2 v = boss->GetComponent<TolvaEngine::Rigidbody2D>()->get_velocity();
        EXPECT_EQ(v.x, c.velocity.x) << c.playerX;
        EXPECT_EQ(v.y, c.velocity.y) << c.playerX;
        Ref<GameObject> piece = Named("DefeatPiece(Clone)");
        ASSERT_NE(piece, nullptr);
        EXPECT_EQ(piece->get_transform()->get_localScale().x, c.pieceScaleX) << c.playerX;
        // The piece appears 24 above the boss, 60 + 24 = 84, and takes the boss's new facing as
        // its x scale. The reward below goes to its own point instead, wherever the boss is.
        EXPECT_EQ(At(piece->get_transform()), Vector3(400.0f, 84.0f, 0.0f));
        ASSERT_NE(Named("Reward(Clone)"), nullptr);
        EXPECT_EQ(At(Named("Reward(Clone)")->get_transform()), Vector3(300.0f, 10.0f, 0.0f));
        EXPECT_EQ(TestTime::Scale(), 0.25f);
        EXPECT_TRUE(boss->defeated);
        EXPECT_FALSE(boss->mountAnimator->get_gameObject()->get_activeSelf());
        // The defeat makes one call to an audio source, and it goes to the music source of the
        // HUD, not to one of the boss's own.
        ASSERT_EQ(SourceCalls().size(), 1u);
        EXPECT_EQ(SourceCalls()[0].source, hud->musicSource.Object());
        EXPECT_EQ(Text(boss->get_gameObject()->get_tag()), Game::Text::kDefeatedTag);
        // Hazard, minion and gate blasted; the puff at the mount.
        EXPECT_EQ(Clones("Blast"), 3);
        EXPECT_EQ(Clones("Puff"), 1);
        EXPECT_EQ(Named(Game::Text::kFlyingGateName), nullptr);
        EXPECT_NE(Named("Bystander(Clone)"), nullptr);
        EXPECT_TRUE(Shown(overlay->GetComponent<TolvaEngine::SpriteRenderer>()));
    });
}

// Nothing of the fight goes on past the defeat: a slam under way leaves no minion, a pending
// follow-up does not run, and the side objects go with the boss's end.
TEST_F(WaypointBossTest, TheDefeatEndsTheSlamUnderWayThePendingFollowUpAndTheSideObjects)
{
    Ref<Game::WaypointBoss> boss = NewBoss();
    boss->damageable->hud = NewHud();
    boss->blastPrefab = NewPrefab("Blast");
    boss->puffPrefab = NewPrefab("Puff");
    boss->defeatPiecePrefab = NewPrefab("DefeatPiece");
    boss->rewardPrefab = NewPrefab("Reward");
    boss->rewardPoint = NewTarget("RewardPoint", Vector3(300.0f, 10.0f, 0.0f));
    boss->defeatOverlay = NewBody("Overlay");
    boss->debrisPrefab = NewPrefab("Debris");
    boss->minionPrefab = NewPrefab("Minion");
    boss->minionPoint = NewTarget("MinionPoint", Vector3(5.0f, 6.0f, 0.0f));
    boss->sideEffectPrefab = NewPrefab("SideEffect");
    boss->sideObjectA = NewGameObject("SideA");
    boss->sideObjectB = NewGameObject("SideB");
    boss->StartCoroutine(boss->SlamFloor());
    // The call is due after 0.5 s, or 25 frames. The defeat comes one step later, while the slam
    // is running and this call is still pending.
    boss->Invoke(Str(Game::Text::kFlyingPhaseOneFollowUp), 0.5f);
    Step();
    boss->Defeat();
    // Long enough for the follow-up to have come due: 200 frames of 0.02 s are 4 s, and still 1 s
    // at the defeat's time scale of 0.25.
    for (int frame = 0; frame < 200; ++frame)
        Step();
    EXPECT_EQ(Clones("Minion"), 0) << "the slam went on after the defeat";
    // The pending follow-up would show the side objects again with their effects.
    EXPECT_EQ(Clones("SideEffect"), 0) << "the follow-up ran after the defeat";
    // Both side objects were created active and never hidden by the test, so the defeat is what
    // switches them off.
    EXPECT_FALSE(boss->sideObjectA->get_activeSelf());
    EXPECT_FALSE(boss->sideObjectB->get_activeSelf());
    // Guards the checks above: they would also hold if the defeat had broken off early and nothing
    // at all had run afterwards.
    EXPECT_NE(Named("Reward(Clone)"), nullptr) << "the defeat itself ran on";
}

// The phase-one behaviour's object (the familiar) may be beaten before the phase changes: the
// change goes on without it, and the attacks' call to switch it on does nothing.
TEST_F(WaypointBossTest, APhaseChangeAfterThePhaseOneBehavioursObjectWentStillChangesThePhase)
{
    Ref<Game::WaypointBoss> boss = NewBoss();
    // Destroyed at once and not at the end of the frame, so the object is already gone when
    // CheckPhase runs in this same frame. The component reference stays in the boss's field.
    TolvaEngine::Object::DestroyImmediate(boss->phaseOneBehaviour->get_gameObject());
    boss->damageable->health = 50.0f;
    // Catch gives an empty class name when nothing was raised. With 50 health the check leaves
    // phase 0, the change that switches this behaviour off and so meets the destroyed component.
    EXPECT_EQ(EngineTests::Catch([&] { boss->CheckPhase(); }).className, "");
    EXPECT_EQ(boss->phase, 1);
    EXPECT_TRUE(boss->busy);
    EXPECT_EQ(EngineTests::Catch([&] { boss->EnablePhaseOneBehaviour(); }).className, "");
}

TEST_F(WaypointBossTest, TheDeathExplosionsBurstFourteenTimesThenTheBossFliesOffTheWayItFaces)
{
    // The boss flies right at 100 for a facing of exactly 1. A facing of 0.5 goes left like -1, so
    // the sign of the scale does not decide.
    const struct
    {
        float facing;
        float velocityX;
    } cases[] = {{1.0f, 100.0f}, {-1.0f, -100.0f}, {0.5f, -100.0f}};
    ForEachCase(cases, [&](const auto& c) {
        Ref<Game::WaypointBoss> boss = NewBoss();
        // Active pieces with sprites, so that their clones' tints can be read.
        boss->blastPrefab = NewBody("Blast");
        boss->puffPrefab = NewBody("Puff");
        boss->sparkPrefab = NewPrefab("Spark");
        boss->blastTint = TolvaEngine::Color(0.5f, 0.25f, 1.0f, 1.0f);
        boss->get_transform()->set_localScale(Vector3(c.facing, 1.0f, 1.0f));
        PlayedStates().clear();
        // Started by its method name and not from a routine object, so the name in the text
        // constants has to match the method.
        boss->StartCoroutine(Str(Game::Text::kDeathExplosionsMethod));
        for (int frame = 0; frame < 100; ++frame)
            Step();
        EXPECT_EQ(Clones("Blast"), 14) << c.facing;
        EXPECT_EQ(Clones("Puff"), 14) << c.facing;
        // Sparks do not come with each burst: there are fewer of them than the fourteen blasts and
        // puffs.
        EXPECT_LT(Clones("Spark"), 14) << c.facing;
        // The puffs take the tint set on the boss. Their number has been checked above, so this
        // loop does not pass merely because the list is empty.
        for (const Ref<GameObject>& puff : AllNamed("Puff(Clone)"))
            EXPECT_EQ(puff->GetComponent<TolvaEngine::SpriteRenderer>()->get_color(), boss->blastTint);
        // Compared with the whole list, so the final state must be played once and no other state
        // of the boss beside it.
        EXPECT_EQ(StatesOf(boss->animator), std::vector<int32_t>{Hash(Game::Text::kBossFinalState)}) << c.facing;
        EXPECT_FALSE(boss->bodyCollider->get_enabled()) << c.facing;
        Ref<TolvaEngine::Rigidbody2D> body = boss->GetComponent<TolvaEngine::Rigidbody2D>();
        EXPECT_EQ(body->get_gravityScale(), 10.0f);
        EXPECT_EQ(body->get_velocity().x, c.velocityX) << c.facing;
        EXPECT_EQ(body->get_velocity().y, 80.0f) << c.facing;
    });
}

TEST_F(WaypointBossTest, AfterASlamTheCleanupWaitsUntilTheBossIsNearAboveThePlayer)
{
    // The height is the boss's y less the player's. The limit of 48 is itself still too high, 47.9
    // is near enough, and there is no lower bound: a boss 10 below the player clears as well.
    const struct
    {
        float height;
        bool cleared;
    } cases[] = {{48.0f, false}, {47.9f, true}, {100.0f, false}, {-10.0f, true}};
    ForEachCase(cases, [&](const auto& c) {
        Ref<Game::WaypointBoss> boss = NewBoss();
        boss->puffPrefab = NewPrefab("Puff");
        boss->phaseOneShowObjects = Blocks("Shown", 2);
        boss->phaseOneRestoreObjects = Blocks("Restored", 2);
        NewGameObject(Game::Text::kFlyingGateName);
        // Sets up the moment after a slam: the boss is busy, cannot be hurt, has its collider off,
        // and the cleanup is outstanding. No slam has to run for this test.
        boss->busy = true;
        boss->slamCleared = false;
        boss->damageable->invulnerable = true;
        boss->bodyCollider->set_enabled(false);
        // NewBoss puts the player at y = -100, so a height of 48 places the boss at -52. Both have
        // x = 0.
        boss->get_transform()->set_position(Vector3(0.0f, -100.0f + c.height, 0.0f));
        boss->Update();
        EndFrame();
        EXPECT_EQ(boss->slamCleared, c.cleared) << c.height;
        EXPECT_EQ(boss->busy, !c.cleared) << c.height;
        EXPECT_EQ(boss->damageable->invulnerable, !c.cleared) << c.height;
        // The cleanup sends the boss to its next waypoint, which moves the index from 0 to 1.
        // Where the boss is still too high, the index and all the flags stay as they were.
        EXPECT_EQ(boss->waypointIndex, c.cleared ? 1 : 0) << "the flight resumes, " << c.height;
        EXPECT_EQ((*boss->phaseOneShowObjects)[1]->get_activeSelf(), !c.cleared) << c.height;
        EXPECT_EQ((*boss->phaseOneRestoreObjects)[0]->get_activeSelf(), !c.cleared) << c.height;
        EXPECT_EQ(Named(Game::Text::kFlyingGateName) == nullptr, c.cleared) << c.height;
        EXPECT_EQ(Clones("Puff"), c.cleared ? 1 : 0) << c.height;
    });
}

// ---- Attacks -------------------------------------------------------------------------------------
TEST_F(WaypointBossTest, TheSlamVisitsTheFloorBlocksFiveOnAndWrapsByTheBlockCount)
{
    // The visits start from 0 and add 5, wrapped by the block count: for 7 blocks 5, then 10 - 7 =
    // 3, then 8 - 7 = 1, and so on back to 0. There are as many visits as blocks, so a count
    // divisible by 5 repeats itself: 10 blocks see 5 and 0 in turn, and 5 blocks see 0 alone.
    const struct
    {
        int32_t blocks;
        std::vector<int32_t> visits;
    } cases[] = {
        {7, {5, 3, 1, 6, 4, 2, 0}},
        {10, {5, 0, 5, 0, 5, 0, 5, 0, 5, 0}},
        {5, {0, 0, 0, 0, 0}},
        {4, {1, 2, 3, 0}},
        {3, {2, 1, 0}},
        {2, {1, 0}},
    };
    ForEachCase(cases, [&](const auto& c) {
        Ref<Game::WaypointBoss> boss = NewBoss(c.blocks);
        boss->debrisPrefab = NewPrefab("Debris");
        boss->minionPrefab = NewPrefab("Minion");
        boss->minionPoint = NewTarget("MinionPoint", Vector3(5.0f, 6.0f, 0.0f));
        boss->StartCoroutine(boss->SlamFloor());
        EXPECT_TRUE(boss->slamming);
        EXPECT_TRUE(MainShake()->Shaking());
        // Each knocked-out block is put back once seen, so that repeated visits show.
        std::vector<int32_t> visits;
        // The blocks are looked at before the step, so one knocked out as the coroutine started is
        // also recorded. The frame limit ends the loop if the slam never finishes.
        for (int frame = 0; frame < 400 && boss->slamming; ++frame)
        {
            for (int32_t i = 0; i < c.blocks; ++i)
                if (!(*boss->floorBlocks)[i]->get_activeSelf())
                {
                    visits.push_back(i);
                    (*boss->floorBlocks)[i]->SetActive(true);
                }
            Step();
        }
        EXPECT_EQ(visits, c.visits) << c.blocks;
        // Debris comes with each visit, not with each different block: ten for 10 blocks although
        // two of them take turns. The slam rows are empty here and add nothing.
        EXPECT_EQ(Clones("Debris"), c.blocks) << c.blocks;
        // The slam ran to its end: a minion, and the cleanup is awaited.
        EXPECT_FALSE(boss->slamming) << c.blocks;
        EXPECT_FALSE(boss->slamCleared) << c.blocks;
        EXPECT_EQ(Clones("Minion"), 1) << c.blocks;
    });
}

TEST_F(WaypointBossTest, HazardsRainAtEveryThirdFloorPositionAfterTheFirst)
{
    // The positions i hit are those from 1 to 9 where i + h is divisible by 3. For h = 1 that is
    // 2, 5 and 8; h = -1 and h = 2 give the same three. Position 0 is not hit.
    const struct
    {
        int32_t h;
        std::vector<int32_t> at;
    } cases[] = {{-1, {1, 4, 7}}, {0, {3, 6, 9}}, {1, {2, 5, 8}}, {2, {1, 4, 7}}};
    ForEachCase(cases, [&](const auto& c) {
        // Looks for a seed whose first draw from -1 to 2 is the h of the case; the upper bound 3
        // is excluded for integers. This assumes that RainHazards makes the same draw first, so a
        // further draw placed before it would break the cases.
        uint32_t seed = 1;
        for (;; ++seed)
        {
            Seed(seed);
            if (TolvaEngine::Random::Range(-1, 3) == c.h)
                break;
        }
        // Eleven blocks give ten floor positions, 0 to 9. That is why the rows starting at 1 stop
        // at 7: position 10 would be next but does not exist.
        Ref<Game::WaypointBoss> boss = NewBoss(11);
        boss->warningPrefab = NewPrefab("Warning");
        boss->hazardPrefab = NewPrefab("Hazard");
        boss->damageable->audioSource = boss->GetComponent<TolvaEngine::AudioSource>();
        // Seeded again after the boss is built, so that draws made during the setup cannot shift
        // the sequence.
        Seed(seed);
        boss->RainHazards();
        std::vector<int32_t> at;
        // Finds the index from the hazard's x, exactly 16 i. The outer loop runs over the indices,
        // so the result is in ascending order whatever the order of spawning, and two hazards at
        // one place would show as a repeated index.
        for (int32_t i = 0; i < 11; ++i)
            for (const Ref<GameObject>& hazard : AllNamed("Hazard(Clone)"))
                if (At(hazard->get_transform()).x == 16.0f * float(i))
                    at.push_back(i);
        EXPECT_EQ(at, c.at) << c.h;
        Ref<GameObject> warning = Named("Warning(Clone)");
        ASSERT_NE(warning, nullptr);
        EXPECT_EQ(warning->get_transform()->get_parent(), boss->get_transform());
        EXPECT_EQ(At(warning->get_transform()).y, 40.0f);
    });
}

TEST_F(WaypointBossTest, TheSmallerAttacksSpawnByTheirRules)
{
    // The drops stop at three however often DropItem is called. SummonMinion depends on
    // slamCleared, which is true on a new boss, so no minion comes until the slam has left its
    // cleanup open.
    const struct
    {
        const char* name;
        std::function<void(Game::WaypointBoss&)> run;
        const char* clone;
        int clones;
    } cases[] = {
        {"three drops of five", [](Game::WaypointBoss& b) { for (int i = 0; i < 5; ++i) b.DropItem(); }, "Drop", 3},
        {"two drops", [](Game::WaypointBoss& b) { b.DropItem(); b.DropItem(); }, "Drop", 2},
        {"no minion while cleared", [](Game::WaypointBoss& b) { b.SummonMinion(); }, "Minion", 0},
        {"a minion after a slam", [](Game::WaypointBoss& b) { b.slamCleared = false; b.SummonMinion(); }, "Minion", 1},
        {"the strike", [](Game::WaypointBoss& b) { b.Strike(); }, "Strike", 1},
        {"the volley", [](Game::WaypointBoss& b) { b.StartCoroutine(b.FireVolley()); }, "Volley", 1},
    };
    ForEachCase(cases, [&](const auto& c) {
        Ref<Game::WaypointBoss> boss = NewBoss();
        boss->damageable->audioSource = boss->GetComponent<TolvaEngine::AudioSource>();
        boss->dropPrefab = NewPrefab("Drop");
        boss->minionPrefab = NewPrefab("Minion");
        boss->minionPoint = NewTarget("MinionPoint", Vector3(5.0f, 6.0f, 0.0f));
        boss->strikePrefab = NewPrefab("Strike");
        boss->strikePoint = NewTarget("StrikePoint", Vector3(1.0f, 2.0f, 0.0f));
        boss->volleyPrefab = NewPrefab("Volley");
        boss->volleyPoint = boss->strikePoint;
        // Three shots are asked for, yet the case expects one clone: no frame is run after
        // StartCoroutine, so the volley has gone no further than its first wait.
        boss->volleyCount = 3;
        c.run(*boss);
        EXPECT_EQ(Clones(c.clone), c.clones);
    });
}

TEST_F(WaypointBossTest, ShotsLeaveAheadOfTheWayTheBossFaces)
{
    ForEachCase({1.0f, -1.0f}, [&](float facing) {
        Ref<Game::WaypointBoss> boss = NewBoss();
        boss->frontShotPrefab = NewPrefab("Front");
        boss->backShotPrefab = NewPrefab("Back");
        // The shots start 18 above the boss, 20 + 18 = 38, and 8 to either side. Facing 1 puts the
        // front shot at 108 and the back shot at 92; facing -1 swaps them.
        boss->get_transform()->set_position(Vector3(100.0f, 20.0f, 0.0f));
        boss->get_transform()->set_localScale(Vector3(facing, 1.0f, 1.0f));
        boss->FireShots();
        ASSERT_NE(Named("Front(Clone)"), nullptr);
        ASSERT_NE(Named("Back(Clone)"), nullptr);
        EXPECT_EQ(At(Named("Front(Clone)")->get_transform()), Vector3(100.0f + 8.0f * facing, 38.0f, 0.0f)) << facing;
        EXPECT_EQ(At(Named("Back(Clone)")->get_transform()), Vector3(100.0f - 8.0f * facing, 38.0f, 0.0f)) << facing;
    });
}

TEST_F(WaypointBossTest, HurtSoundsPlayOneOfTheListAndAnEmptyListRaises)
{
    ForEachCase({0, 1, 3}, [&](int32_t count) {
        Ref<Game::WaypointBoss> boss = NewBoss();
        boss->damageable->audioSource = boss->GetComponent<TolvaEngine::AudioSource>();
        boss->hurtSounds = cilnat::Array<Ref<TolvaEngine::AudioClip>>::New(count);
        for (int32_t i = 0; i < count; ++i)
            (*boss->hurtSounds)[i] = NewClip();
        // Drops sounds recorded while the boss was set up, because the number of sounds and the
        // first entry are checked below.
        OneShots().clear();
        const std::string raised = EngineTests::Catch([&] { boss->PlayHurtSound(); }).className;
        if (count == 0)
        {
            // The empty list is not skipped: picking from it raises, and it does so before a sound
            // is played. Callers need at least one hurt sound in the list.
            EXPECT_EQ(raised, "System.IndexOutOfRangeException");
            EXPECT_TRUE(OneShots().empty());
        }
        else
        {
            EXPECT_EQ(raised, "") << count;
            ASSERT_EQ(OneShots().size(), 1u) << count;
            // The pick is random, so the test accepts any clip of the list rather than a certain
            // one; with a single clip there is no choice.
            bool listed = false;
            for (int32_t i = 0; i < count; ++i)
                listed = listed || OneShots()[0].clip == (*boss->hurtSounds)[i].Object();
            EXPECT_TRUE(listed) << count;
            EXPECT_EQ(OneShots()[0].volumeScale, 0.5f);
        }
    });
}

TEST_F(WaypointBossTest, TheSideObjectsShowWithDebrisAndEffectsAndCallTheArmsFollowUp)
{
    Ref<Game::WaypointBoss> boss = NewBoss();
    boss->debrisPrefab = NewPrefab("Debris");
    boss->sideEffectPrefab = NewPrefab("SideEffect");
    boss->sideObjectA = NewGameObject("SideA");
    boss->sideObjectB = NewGameObject("SideB");
    boss->sideObjectA->get_transform()->set_position(Vector3(-40.0f, 10.0f, 0.0f));
    boss->sideObjectB->get_transform()->set_position(Vector3(40.0f, 10.0f, 0.0f));
    // Hidden first, because new objects are active and the checks below could not tell whether
    // ShowSideObjects had switched them on.
    boss->sideObjectA->SetActive(false);
    boss->sideObjectB->SetActive(false);
    boss->ShowSideObjects();
    EXPECT_TRUE(boss->sideObjectA->get_activeSelf());
    EXPECT_TRUE(boss->sideObjectB->get_activeSelf());
    EXPECT_EQ(Clones("Debris"), 2);
    EXPECT_EQ(Clones("SideEffect"), 2);
    // The order counts here as well as the places: debris at the first side object, then at the
    // second.
    EXPECT_EQ(ClonesMadeAt("Debris"), (std::vector<Vector3>{Vector3(-40.0f, 10.0f, 0.0f), Vector3(40.0f, 10.0f, 0.0f)}));
    // The follow-up is pending and has not run, as no frame passes in this test.
    EXPECT_TRUE(boss->IsInvoking(System::String::New(Game::Text::kFlyingArmsFollowUp)));
}

// A flight that ends while a phase change holds the boss (busy set after its last step) clears the
// invulnerability and flies on no further; phase 1 puts warnings at the side objects and calls its
// follow-up, phase 2 the arms follow-up, phase 0 nothing.
TEST_F(WaypointBossTest, AFlightEndingWhileBusyLeavesThePhasesFollowUp)
{
    ForEachCase({0, 1, 2}, [&](int32_t phase) {
        // A step of the flight a quarter of its progress: four steps reach the waypoint.
        CameraTestTime::Smooth() = 1.0f;
        Ref<Game::WaypointBoss> boss = NewBoss();
        boss->waitingToStart = false;
        boss->phase = phase;
        boss->get_transform()->set_position(Vector3(0.0f, 0.0f, 0.0f));
        boss->warningPrefab = NewPrefab("Warning");
        boss->sideObjectA = NewGameObject("SideA");
        boss->sideObjectB = NewGameObject("SideB");
        boss->sideObjectA->get_transform()->set_position(Vector3(-40.0f, 10.0f, 0.0f));
        boss->sideObjectB->get_transform()->set_position(Vector3(40.0f, 10.0f, 0.0f));
        boss->StartCoroutine(boss->MoveTo(30.0f, 60.0f, 0.0f));
        // StartCoroutine has already taken the first of the four steps; these three complete the
        // way. The boss is then exactly at its waypoint, but the coroutine has yet to do what
        // follows the arrival.
        for (int step = 0; step < 3; ++step)
            Step();
        EXPECT_EQ(At(boss), Vector3(30.0f, 60.0f, 0.0f)) << phase;
        // Set after the last movement and before the coroutine goes on. Set any earlier, it would
        // end the flight on the way, as the test of the flags shows.
        boss->busy = true;
        boss->damageable->invulnerable = true;
        Step();
        EXPECT_FALSE(boss->damageable->invulnerable) << phase;
        EXPECT_EQ(boss->waypointIndex, 0) << "no next flight, phase " << phase;
        // The places are compared in order, first the one at -40, then the one at 40. The other
        // two phases must make no warning at all, hence the empty list.
        EXPECT_EQ(ClonesMadeAt("Warning"),
                  phase == 1 ? (std::vector<Vector3>{Vector3(-40.0f, 10.0f, 0.0f), Vector3(40.0f, 10.0f, 0.0f)}) : std::vector<Vector3>{})
            << phase;
        EXPECT_EQ(boss->IsInvoking(System::String::New(Game::Text::kFlyingPhaseOneFollowUp)), phase == 1) << phase;
        EXPECT_EQ(boss->IsInvoking(System::String::New(Game::Text::kFlyingArmsFollowUp)), phase == 2) << phase;
    });
}

// The slam's second pass knocks out the low row before phase 2 and the high row from it; phase 0
// leaves the floor out, phases 1 and 2 show their objects, then rebuild the floor, the high row
// and their restore objects (in phase 1 the low row stays out).
TEST_F(WaypointBossTest, TheSlamRebuildsTheFloorWithThePhasesObjectsInTheLaterPhasesOnly)
{
    ForEachCase({0, 1, 2}, [&](int32_t phase) {
        Ref<Game::WaypointBoss> boss = NewBoss();
        // Both rows are given two active blocks, so a row that is out at the end was knocked out
        // by the slam. The show and restore lists start inactive for the opposite reason: what is
        // active in them was switched on.
        boss->slamRowLow = Blocks("Low", 2);
        boss->slamRowHigh = Blocks("High", 2);
        boss->phaseOneShowObjects = Blocks("OneShow", 1, false);
        boss->phaseOneRestoreObjects = Blocks("OneRestore", 1, false);
        boss->phaseTwoShowObjects = Blocks("TwoShow", 1, false);
        boss->phaseTwoRestoreObjects = Blocks("TwoRestore", 1, false);
        boss->phase = phase;
        boss->debrisPrefab = NewPrefab("Debris");
        boss->minionPrefab = NewPrefab("Minion");
        boss->minionPoint = NewTarget("MinionPoint", Vector3(5.0f, 6.0f, 0.0f));
        boss->StartCoroutine(boss->SlamFloor());
        for (int frame = 0; frame < 400 && boss->slamming; ++frame)
            Step();
        ASSERT_FALSE(boss->slamming) << phase;
        // Reads a list as one flag per object, so that a failure shows which of them is wrong.
        const auto active = [](const Objects& list) {
            std::vector<bool> shown;
            for (int32_t i = 0; i < list->Length(); ++i)
                shown.push_back((*list)[i]->get_activeSelf());
            return shown;
        };
        const std::vector<bool> all(2, true), none(2, false);
        // Seven floor blocks and one row of two. Were both rows knocked out in the same slam, it
        // would be eleven.
        EXPECT_EQ(Clones("Debris"), 9) << "seven blocks and a row of two, phase " << phase;
        EXPECT_EQ(active(boss->floorBlocks), std::vector<bool>(7, phase >= 1)) << phase;
        // In phase 2 the low row is never touched. In phases 0 and 1 it is knocked out and not put
        // back, so the slam leaves it hidden.
        EXPECT_EQ(active(boss->slamRowLow), phase == 2 ? all : none) << phase;
        // Active in all three phases for different reasons: phases 0 and 1 do not knock this row
        // out, and phase 2 does but rebuilds it.
        EXPECT_EQ(active(boss->slamRowHigh), all) << phase;
        EXPECT_EQ(active(boss->phaseOneShowObjects), std::vector<bool>{phase == 1}) << phase;
        EXPECT_EQ(active(boss->phaseOneRestoreObjects), std::vector<bool>{phase == 1}) << phase;
        EXPECT_EQ(active(boss->phaseTwoShowObjects), std::vector<bool>{phase == 2}) << phase;
        EXPECT_EQ(active(boss->phaseTwoRestoreObjects), std::vector<bool>{phase == 2}) << phase;
        EXPECT_EQ(Clones("Minion"), 1) << phase;
        EXPECT_FALSE(boss->slamCleared) << phase;
    });
}

// The entrance shows the parts one by one, a tenth of a second apart; the activation ends the
// wait and switches the collider and the mount's component on.
TEST_F(WaypointBossTest, TheEntranceShowsThePartsInTurnAndTheActivationStartsTheFight)
{
    Ref<Game::WaypointBoss> boss = NewBoss();
    auto parts = cilnat::Array<Ref<GameObject>>::New(3);
    for (int32_t i = 0; i < 3; ++i)
    {
        (*parts)[i] = NewGameObject(("Part" + std::to_string(i)).c_str());
        (*parts)[i]->SetActive(false);
    }
    boss->revealedParts = parts;
    const auto shown = [&] {
        int count = 0;
        for (int32_t i = 0; i < 3; ++i)
            count += (*parts)[i]->get_activeSelf() ? 1 : 0;
        return count;
    };
    boss->BeginEntrance(boss->damageable);
    // The first part shows within the call itself, before any time has passed.
    EXPECT_EQ(shown(), 1);
    // The checks stay clear of the exact tenths, where a frame more or less would decide: 0.08 s
    // is before the second part, 0.12 s after it, and 0.26 s is after the third one due at about
    // 0.2 s.
    RunUntil(CameraTestTime::Now() + 0.08f);
    EXPECT_EQ(shown(), 1);
    RunUntil(CameraTestTime::Now() + 0.04f);
    EXPECT_EQ(shown(), 2);
    RunUntil(CameraTestTime::Now() + 0.14f);
    EXPECT_EQ(shown(), 3);

    // The mount's animator stands in as the component to be switched on. It and the collider are
    // disabled first, so that Activate has something to change.
    boss->mountComponent = boss->mountAnimator;
    boss->mountComponent->set_enabled(false);
    boss->bodyCollider->set_enabled(false);
    EXPECT_TRUE(boss->waitingToStart);
    boss->Activate();
    EXPECT_FALSE(boss->waitingToStart);
    EXPECT_TRUE(boss->bodyCollider->get_enabled());
    EXPECT_TRUE(boss->mountComponent->get_enabled());
}

TEST_F(WaypointBossTest, ARandomBlastLandsWithinEightOfAPointAboveTheBossAndShakesTheCamera)
{
    ForEachCase({0u, 1u, 2u, 3u, 4u, 5u}, [&](uint32_t seed) {
        Seed(seed);
        Ref<Game::WaypointBoss> boss = NewBoss();
        // Clones are found by the name of the object copied, so "Blast" here means copies of
        // debrisPrefab, the field RandomBlast uses. The blastPrefab of the other tests is not set.
        boss->debrisPrefab = NewPrefab("Blast");
        boss->get_transform()->set_position(Vector3(100.0f, 20.0f, 0.0f));
        boss->RandomBlast();
        const std::vector<Vector3> at = ClonesMadeAt("Blast");
        ASSERT_EQ(at.size(), 1u) << seed;
        // The centre is 16 above the boss at (100, 20), so at (100, 36). Eight to each side gives
        // x from 92 to 108 and y from 28 to 44, with the upper ends excluded.
        EXPECT_GE(at[0].x, 92.0f) << seed;
        EXPECT_LT(at[0].x, 108.0f) << seed;
        EXPECT_GE(at[0].y, 28.0f) << seed;
        EXPECT_LT(at[0].y, 44.0f) << seed;
        EXPECT_EQ(MainShake()->Magnitude(), 1.0f) << seed;
    });
}

TEST_F(WaypointBossTest, TheSoundPairPlaysTheFourthSoundThenTheThirdOnTheHealthsSource)
{
    Ref<Game::WaypointBoss> boss = NewBoss();
    boss->damageable->audioSource = boss->GetComponent<TolvaEngine::AudioSource>();
    boss->soundC = NewClip();
    boss->soundD = NewClip();
    OneShots().clear();
    boss->PlaySoundPair();
    ASSERT_EQ(OneShots().size(), 2u);
    // The order is the reverse of the fields' order: soundD first, then soundC. Two different
    // clips are needed to see it.
    EXPECT_EQ(OneShots()[0].clip, boss->soundD.Object());
    EXPECT_EQ(OneShots()[1].clip, boss->soundC.Object());
    EXPECT_EQ(OneShots()[0].volumeScale, 0.5f);
    EXPECT_EQ(OneShots()[1].volumeScale, 0.5f);
}

TEST_F(WaypointBossTest, AMissingHudIsReportedOnlyWhileDefeatedAndClearDefeatedEndsTheDefeat)
{
    Ref<Game::WaypointBoss> boss = NewBoss();
    // The HUD is missing from the start, so the first call shows that the defeated flag, and not
    // the HUD alone, decides whether anything is logged.
    boss->damageable->hud = nullptr;
    boss->ReportMissingHud();
    EXPECT_TRUE(Logged(3).empty()) << "not defeated";
    boss->defeated = true;
    boss->ReportMissingHud();
    EXPECT_EQ(Logged(3), std::vector<std::string>{Game::Text::kMissingBossHudText});
    // Without the health there is no HUD to ask for, and the report names the health instead of
    // failing on the null. The log keeps earlier entries, so the list below holds the first
    // message and then the new one, each once.
    boss->damageable = nullptr;
    boss->ReportMissingHud();
    EXPECT_EQ(Logged(3), (std::vector<std::string>{Game::Text::kMissingBossHudText, Game::Text::kMissingBossHealthText}));
    boss->ClearDefeated();
    EXPECT_FALSE(boss->defeated);
}
} // namespace GameTests
