// The charging walker on scenes built in this process: the level band that starts a charge, the
// states and sounds it plays only from the right states, the charge's end after the player has
// left, its walk by its facing, and the turn probe that works also while it is halted.
#include "EnemyTestWorld.h"

#include "game/actors/ChargingWalker.h"
#include "game/actors/Damageable.h"
#include "game/flow/LevelManager.h"

namespace GameTests
{
namespace
{
using Game::ChargingWalker;

// StatesOf reports a played state that is missing from this list as "?", so a state the walker
// gains has to be added here before a test can name it.
const std::vector<const char*> kChargingWalkerStates = {"ChargingWalkerPatrol", "ChargingWalkerCharge", "ChargingWalkerCharging",
                                                         "ChargingWalkerRecover"};

class ChargingWalkerTest : public EnemyTest
{
protected:
    // An active walker at the origin walking at 10, its player at the position, its animator in
    // the state (none when empty).
    Ref<ChargingWalker> NewWalker(Vector3 player, const char* state, const std::function<void(ChargingWalker&)>& setUp = {})
    {
        m_Player = NewPlayer(player, Vector2(1.0f, 1.0f));
        m_Player->set_isTrigger(true);
        Ref<ChargingWalker> walker = NewEnemy<ChargingWalker>("Walker", Vector3(0.0f, 0.0f, 0.0f), [&](ChargingWalker& w) {
            w.player = m_Player->get_transform();
            w.speed = 10.0f;
            // One half is exact in binary, and so is the 1/16 s frame of the test that runs the
            // timer down, so chargeTimer can be compared with EXPECT_EQ.
            w.chargeDuration = 0.5f;
            w.alertSound = NewClip();
            w.recoverSound = NewClip();
            if (setUp)
                setUp(w);
        });
        // The engine starts it at the end of the frame.
        EndFrame();
        walker->Activate();
        InState(walker, state);
        return walker;
    }
    // Writes the state straight into the animator's record instead of playing it, so States lists
    // what the walker played and not what a test set. An empty name is stored as hash 0, for no
    // state.
    static void InState(const Ref<ChargingWalker>& walker, const char* state)
    {
        AnimatorRecordOf(walker->animator.Object()).state = *state != '\0' ? TolvaEngine::Animator::StringToHash(Str(state)) : 0;
    }
    static std::vector<std::string> States(const Ref<ChargingWalker>& walker) { return StatesOf(walker, kChargingWalkerStates); }

    // The box of the latest NewWalker call, kept so that a test can move the player while the
    // walker runs.
    Ref<TolvaEngine::BoxCollider2D> m_Player;
};
} // namespace

TEST_F(ChargingWalkerTest, APlayerStrictlyInsideTheLevelBandStartsACharge)
{
    const struct
    {
        const char* name;
        float playerY;
        const char* state;
        bool active, halted;
        // Two results, because the flag and the timer are set in the charging state and in no
        // state as well, while the ChargingWalkerCharge state and the alert sound come only out of
        // patrol.
        bool charges, plays;
    } cases[] = {
        {"exactly 8 above", 8.0f, "ChargingWalkerPatrol", true, false, false, false},
        {"exactly 8 below", -8.0f, "ChargingWalkerPatrol", true, false, false, false},
        {"7.99 above, patrolling", 7.99f, "ChargingWalkerPatrol", true, false, true, true},
        {"7.99 below, patrolling", -7.99f, "ChargingWalkerPatrol", true, false, true, true},
        {"level, already charging: nothing played", 0.0f, "ChargingWalkerCharging", true, false, true, false},
        {"level, in no state: nothing played", 0.0f, "", true, false, true, false},
        {"level but inactive", 0.0f, "ChargingWalkerPatrol", false, false, false, false},
        {"level but halted", 0.0f, "ChargingWalkerPatrol", true, true, false, false},
    };
    ForEachCase(cases, [&](const auto& c) {
        // The player is 300 aside in each case, so a charge depends on the height difference and
        // not on the distance in x. The band is open: 7.99 starts a charge and 8 does not.
        Ref<ChargingWalker> walker = NewWalker(Vector3(300.0f, c.playerY, 0.0f), c.state);
        walker->active = c.active;
        walker->halted = c.halted;
        walker->Update();
        EXPECT_EQ(walker->charging, c.charges);
        // The timer still holds the full 0.5 after this Update, so the frame that starts the
        // charge takes nothing off it. A refused charge leaves it at 0.
        EXPECT_EQ(walker->chargeTimer, c.charges ? 0.5f : 0.0f);
        EXPECT_EQ(States(walker), c.plays ? std::vector<std::string>{"ChargingWalkerCharge"} : std::vector<std::string>{});
        EXPECT_EQ(VolumesOf(walker->alertSound), c.plays ? std::vector<float>{0.5f} : std::vector<float>{});
    });
}

TEST_F(ChargingWalkerTest, TheChargeEndsOnceItsTimerRunsOutAfterThePlayerLeft)
{
    const struct
    {
        const char* name;
        const char* stateAtEnd;
        bool recovers;
    } cases[] = {
        {"in the charging state it recovers", "ChargingWalkerCharging", true},
        {"in another state only the flag clears", "ChargingWalkerCharge", false},
    };
    ForEachCase(cases, [&](const auto& c) {
        TestTime::Delta() = 0.0625f;
        Ref<ChargingWalker> walker = NewWalker(Vector3(300.0f, 0.0f, 0.0f), "ChargingWalkerPatrol");
        walker->Update();
        // The boost is a separate step that Update does not take by itself here. It brings the
        // speed from 10 to 30, which makes a missing reset at the end visible.
        walker->BoostSpeed();
        EXPECT_EQ(walker->speed, 30.0f);
        // 50 above is outside the band of 8, so none of the following frames can start a charge
        // again.
        m_Player->get_transform()->set_position(Vector3(300.0f, 50.0f, 0.0f));
        // The end of the charge looks at the animator's state at that moment, so the state is set
        // by hand before the countdown.
        InState(walker, c.stateAtEnd);
        // 0.5 s counted down by 1/16 s: eight frames, then the ninth ends it.
        for (int frame = 0; frame < 8; ++frame)
        {
            walker->Update();
            EXPECT_TRUE(walker->charging) << "" << frame;
        }
        // A timer at exactly 0 still counts as charging. The charge ends in the frame that finds
        // the timer used up, not in the one that brings it to 0.
        EXPECT_EQ(walker->chargeTimer, 0.0f);
        walker->Update();
        EXPECT_FALSE(walker->charging);
        // Only the recovery puts the walking speed back. Ending in another state clears the flag
        // and leaves the boosted 30.
        EXPECT_EQ(walker->speed, c.recovers ? 10.0f : 30.0f);
        // Both lists begin with the state played by the first Update, which ran from patrol.
        // InState adds no entry of its own.
        EXPECT_EQ(States(walker), c.recovers ? (std::vector<std::string>{"ChargingWalkerCharge", "ChargingWalkerRecover"})
                                             : std::vector<std::string>{"ChargingWalkerCharge"});
        EXPECT_EQ(VolumesOf(walker->recoverSound), c.recovers ? std::vector<float>{0.5f} : std::vector<float>{});
    });
}

TEST_F(ChargingWalkerTest, ItWalksTowardMinusXOnlyAtScaleExactlyOne)
{
    const struct
    {
        const char* name;
        float scaleX;
        // One frame of 0.02 s at speed 10 is 0.2. The size of the scale does not change the step,
        // and only exactly 1 gives the negative direction.
        float moved;
    } cases[] = {
        {"scale 1 walks left", 1.0f, -0.2f},
        {"scale -1 walks right", -1.0f, 0.2f},
        {"scale 2 walks right", 2.0f, 0.2f},
        {"scale 0.5 walks right", 0.5f, 0.2f},
    };
    ForEachCase(cases, [&](const auto& c) {
        // At 100 above, the player is outside the level band, so no charge mixes into the walk.
        Ref<ChargingWalker> walker = NewWalker(Vector3(300.0f, 100.0f, 0.0f), "");
        SetScaleX(walker, c.scaleX);
        walker->Update();
        EXPECT_NEAR(Position(walker).x, c.moved, 1e-6f);
        walker->Deactivate();
        walker->Update();
        EXPECT_NEAR(Position(walker).x, c.moved, 1e-6f) << "inactive, it stands";
    });
}

TEST_F(ChargingWalkerTest, EveryWallAtTheProbeTurnsItEvenWhenHaltedOrInactive)
{
    const struct
    {
        const char* name;
        std::vector<const char*> walls;
        // The turn negates the scale instead of setting it to 1 or -1, as -2 to 2 shows. Each
        // matching wall negates it once, so two walls give 1, -1, 1 and the facing ends where it
        // began.
        float scaleBefore, scaleAfter;
        bool halted, active;
    } cases[] = {
        {"one ground wall", {"Ground"}, 1.0f, -1.0f, false, true},
        {"a platform", {"Platform"}, -2.0f, 2.0f, false, true},
        {"two overlapping walls turn it twice", {"Ground", "Platform"}, 1.0f, 1.0f, false, true},
        {"another tag does not turn it", {"Enemy"}, 1.0f, 1.0f, false, true},
        {"halted, it still turns", {"Ground"}, 1.0f, -1.0f, true, true},
        {"inactive, it still turns", {"Ground"}, -1.0f, 1.0f, false, false},
        {"scale 0 stays", {"Ground"}, 0.0f, 0.0f, false, true},
    };
    ForEachCase(cases, [&](const auto& c) {
        // The probe and the walls stand 200 to the left of the walker, so it is the overlap at the
        // probe that turns it and not a touch of its own body.
        Ref<TolvaEngine::Transform> probe = NewTarget("Probe", Vector3(-200.0f, 0.0f, 0.0f));
        for (const char* tag : c.walls)
            NewGround(Vector3(-200.0f, 0.0f, 0.0f), Vector2(4.0f, 40.0f), tag);
        Ref<ChargingWalker> walker = NewWalker(Vector3(300.0f, 100.0f, 0.0f), "", [&](ChargingWalker& w) { w.turnProbe = probe; });
        // Written after NewWalker, whose EndFrame has already run, so the single Update below
        // starts from scaleBefore.
        SetScaleX(walker, c.scaleBefore);
        walker->halted = c.halted;
        walker->active = c.active;
        walker->Update();
        EXPECT_EQ(ScaleXOf(walker), c.scaleAfter);
    });
}

TEST_F(ChargingWalkerTest, WithoutAPlayerStartTakesItFromItsHealthComponentsHud)
{
    // The hero gets no Player tag. Start can reach it only by the references, from the walker's
    // Damageable to its hud and from there to the player.
    Ref<TolvaEngine::GameObject> hero = NewGameObject("Hero");
    Ref<Game::LevelManager> hud = NewInactive("Hud", 0, Vector3())->AddComponent<Game::LevelManager>();
    hud->player = hero;
    Ref<ChargingWalker> walker = NewEnemy<ChargingWalker>("Walker", Vector3(0.0f, 0.0f, 0.0f), [&](ChargingWalker& w) {
        w.speed = 4.0f;
        w.get_gameObject()->AddComponent<Game::Damageable>()->hud = hud;
    });
    // Called by hand, since no frame is ended here that would have the engine start the walker.
    walker->Start();
    EXPECT_EQ(walker->player, hero->get_transform());
    EXPECT_EQ(walker->baseSpeed, 4.0f);
    // Without a health component the look-up raises.
    Ref<ChargingWalker> lost = NewEnemy<ChargingWalker>("Lost", Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(EngineTests::Catch([&] { lost->Start(); }).className, "System.NullReferenceException");
}
} // namespace GameTests
