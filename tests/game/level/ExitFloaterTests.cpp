// The level exit floater in this process on the flow manager's world: its drift and sway, the
// timeout, the dip and climb after a tap, its stillness while the game is paused, and the level's
// end once it has flown out of view.
#include "flow/FlowTestWorld.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "api/audio/AudioSource.h"
#include "api/scenes/SceneManager.h"
#include "api/transforms/Transform.h"
#include "game/flow/LevelManager.h"
#include "game/level/LevelExitFloater.h"

namespace GameTests
{
namespace
{
using Game::GameFlowManager;
using Game::LevelExitFloater;

// The movement tests below call Update() by hand with TestTime::Delta() as the length of the
// frame, so each position can be worked out exactly. Step() is used only where the engine has to
// finish a frame itself, as when an object is removed.
class ExitFloaterTest : public FlowTest
{
protected:
    // A woken floater at the origin with its source, animator and sounds; started.
    Ref<LevelExitFloater> NewFloater()
    {
        // The object stays inactive until its parts and clips are in place, so the floater wakes
        // with all of them present. Start() is then called by hand, because the tests go straight
        // on to Update() without running an engine frame first.
        Ref<TolvaEngine::GameObject> go = NewInactive("Floater", 0, Vector3(0, 0, 0));
        go->AddComponent<TolvaEngine::AudioSource>();
        GiveAnimator(go);
        Ref<LevelExitFloater> floater = go->AddComponent<LevelExitFloater>();
        // Each field gets a clip of its own, since Plays() tells the sounds apart by the clip's
        // pointer.
        for (Ref<TolvaEngine::AudioClip>* clip : {&floater->cueSound, &floater->tapSound, &floater->timeoutSound})
            *clip = cilnat::NewObject<TolvaEngine::AudioClip>();
        go->SetActive(true);
        floater->Start();
        return floater;
    }
    static int Plays(const Ref<TolvaEngine::AudioClip>& clip)
    {
        int plays = 0;
        // The comparison adds 1 or 0 for each shot. A shot of the right clip at a volume other
        // than 0.5 is not counted, so a wrong volume shows up as a missing play.
        for (const OneShot& shot : OneShots())
            plays += shot.clip == clip.Get() && shot.volumeScale == 0.5f;
        return plays;
    }
    static float Y(const Ref<LevelExitFloater>& floater) { return floater->get_transform()->get_position().y; }
};
} // namespace

TEST_F(ExitFloaterTest, ATappedFloaterDipsForAboutASixthOfASecondThenClimbsFasterAndFaster)
{
    // The tap sets the speed to -0.5 and each frame of 0.02 s adds 0.06 before the move, so the
    // first step is -0.44. A step is the speed itself, not the speed times the frame time.
    TestTime::Delta() = 0.02f;
    Ref<LevelExitFloater> floater = NewFloater();
    floater->OnMouseDown();
    EXPECT_EQ(floater->floatState, LevelExitFloater::kFlyingAway);
    EXPECT_EQ(floater->riseSpeed, -0.5f);
    EXPECT_EQ(Plays(floater->tapSound), 1);
    int downFrames = 0;
    float lastY = Y(floater);
    // This lies below the first step of -0.44, so the first comparison in the loop holds.
    float lastStep = -1.0f;
    for (int frame = 0; frame < 60; ++frame)
    {
        floater->Update();
        const float step = Y(floater) - lastY;
        downFrames += step < 0.0f;
        // Steps are compared with their sign. During the dip they shrink towards zero, -0.44,
        // -0.38 and so on to -0.02 in the eighth frame; from the ninth they grow upwards, 0.04,
        // 0.10 and on.
        EXPECT_GT(step, lastStep) << "each step is longer than the one before " << frame;
        EXPECT_NEAR(step, -0.5f + 0.06f * float(frame + 1), 1e-4f) << frame;
        lastStep = step;
        lastY = Y(floater);
    }
    // -0.5 + 0.06 n stays below zero for n up to 8: 0.16 s of 0.02 s frames.
    EXPECT_EQ(downFrames, 8);
    EXPECT_EQ(floater->get_transform()->get_position().x, 0.0f) << "no sway while flying off";
}

TEST_F(ExitFloaterTest, TheTimeoutFiresOnceExactlyAtTheLimitAndOnlyFromDrifting)
{
    // With a limit of 1 s, four frames of 0.25 s or eight of 0.125 s add up to the limit without
    // rounding, so the timeout must fire on reaching it, not on passing it. A tap in frame 2
    // prevents the timeout; a tap in frame 6 comes after it and must not bring a second one.
    const struct
    {
        float frameTime;
        int tapFrame;  // 0: never
        int timeoutFrame;  // 0: never
    } rows[] = {{0.25f, 0, 4}, {0.125f, 0, 8}, {0.25f, 2, 0}, {0.25f, 6, 4}};
    ForEachCase(rows, [&](const auto& row) {
        TestTime::Delta() = row.frameTime;
        Ref<LevelExitFloater> floater = NewFloater();
        floater->timeLimit = 1.0f;
        int timedOut = 0;
        for (int frame = 1; frame <= 12; ++frame)
        {
            // The tap comes before that frame's Update(), so with a tap in frame 2 just one frame
            // of 0.25 s has been spent drifting.
            if (frame == row.tapFrame)
                floater->FlyAway();
            const int before = Plays(floater->timeoutSound);
            floater->Update();
            if (Plays(floater->timeoutSound) > before)
            {
                EXPECT_EQ(timedOut, 0) << "once";
                timedOut = frame;
            }
        }
        EXPECT_EQ(timedOut, row.timeoutFrame) << row.frameTime << " tap " << row.tapFrame;
        // The played states are reduced to their hashes so that the timeout state can be counted.
        // The count is expected to be 1 in several rows, which relies on every row starting with
        // an empty record.
        const std::vector<int32_t> states = [&] {
            std::vector<int32_t> hashes;
            for (const PlayedState& played : PlayedStates())
                hashes.push_back(played.stateHash);
            return hashes;
        }();
        const int32_t timeoutHash = TolvaEngine::Animator::StringToHash(Str("FloaterTimeout"));
        EXPECT_EQ(std::count(states.begin(), states.end(), timeoutHash), row.timeoutFrame > 0 ? 1 : 0);
        // The row tapped in frame 6 is left out: its floater is flying off by now and would move
        // in the extra Update().
        if (row.timeoutFrame > 0 && row.tapFrame == 0)
        {
            EXPECT_EQ(floater->riseSpeed, 0.0f);
            const Vector3 held = floater->get_transform()->get_position();
            floater->Update();
            EXPECT_EQ(floater->get_transform()->get_position().y, held.y) << "timed out, it holds still";
        }
    });
}

TEST_F(ExitFloaterTest, ADriftingFloaterRisesAStepAFrameAndSwaysBySineOverTheDivisor)
{
    TestTime::Delta() = 0.25f;
    Ref<LevelExitFloater> floater = NewFloater();
    floater->riseSpeed = 2.0f;
    floater->swayDivisor = 4.0f;
    // The sway uses the angle from before the frame's advance of 0.5. So x is 0 after the first
    // frame, -sin(0.5)/4 or about -0.120 after the second, and about -0.330 after the third, when
    // sin(1)/4 is taken off as well.
    float x = 0.0f, angle = 0.0f;
    for (int frame = 1; frame <= 3; ++frame)
    {
        floater->Update();
        x -= std::sin(angle) / 4.0f;
        angle += 0.5f;
        EXPECT_NEAR(Y(floater), 2.0f * float(frame), 1e-5f);
        EXPECT_NEAR(floater->get_transform()->get_position().x, x, 1e-5f);
    }
}

TEST_F(ExitFloaterTest, WhileNoTimePassesTheFloaterHoldsStillDriftingOrFlyingOff)
{
    for (const bool tapped : {false, true})
    {
        // A step is not scaled by the frame time, so standing still at a delta of zero does not
        // follow from the arithmetic and has to be checked for both kinds of movement.
        TestTime::Delta() = 0.0f;
        Ref<LevelExitFloater> floater = NewFloater();
        floater->riseSpeed = 2.0f;
        // At an angle of zero the sine is zero too, and a sway during the pause would not show in
        // the position.
        floater->swayAngle = 1.0f;
        if (tapped)
            floater->FlyAway();
        for (int frame = 0; frame < 50; ++frame)
            floater->Update();
        EXPECT_EQ(floater->get_transform()->get_position(), Vector3(0, 0, 0)) << "tapped " << tapped;
        TestTime::Delta() = 0.25f;
        floater->Update();
        EXPECT_NE(Y(floater), 0.0f) << "it goes on once time passes, tapped " << tapped;
    }
}

TEST_F(ExitFloaterTest, LeavingTheViewEndsTheLevelOnlyWhenFlyingAway)
{
    Ref<GameFlowManager> flow = NewFlowManager();
    flow->levelManager = NewGameObject("HUD")->AddComponent<Game::LevelManager>();
    // Switched off so that the level manager's own per-frame work does not run during Step().
    flow->levelManager->set_enabled(false);
    ActiveSceneName() = "Level4";
    flow->currentScene = TolvaEngine::SceneManagement::SceneManager::GetActiveScene();
    for (const int32_t state : {LevelExitFloater::kDrifting, LevelExitFloater::kTimedOut, LevelExitFloater::kFlyingAway})
    {
        Ref<LevelExitFloater> floater = NewFloater();
        // The state is written straight into the field, so the three passes differ in nothing else
        // and need no tap or elapsed time.
        floater->floatState = state;
        floater->OnBecameVisible();
        floater->PlayIfVisible();
        EXPECT_EQ(Plays(floater->cueSound), 1) << "the cue plays while visible";
        // Read again in each pass, as the check below is on the change made by this one floater:
        // one level more when flying away, none otherwise.
        const int32_t progress = flow->progressLevel;
        floater->OnBecameInvisible();
        EXPECT_FALSE(floater->visible);
        floater->PlayIfVisible();
        EXPECT_EQ(Plays(floater->cueSound), 1) << "and not once out of view";
        const bool ends = state == LevelExitFloater::kFlyingAway;
        EXPECT_EQ(flow->progressLevel, progress + (ends ? 1 : 0)) << state;
        // Removal takes effect when the frame is finished, so the reference is compared with null
        // only after a step.
        Step();
        EXPECT_EQ(floater == nullptr, ends) << state;
        OneShots().clear();
    }
}

TEST_F(ExitFloaterTest, WithoutAFlowManagerTheFlyingFloaterStays)
{
    // No flow manager is created here, so ending the level raises. The step afterwards would carry
    // out a pending removal, which shows that the exception came before the floater was given up.
    Ref<LevelExitFloater> floater = NewFloater();
    floater->FlyAway();
    EXPECT_EQ(EngineTests::Catch([&] { floater->OnBecameInvisible(); }).className, "System.NullReferenceException");
    Step();
    EXPECT_NE(floater.Get(), nullptr);
    EXPECT_TRUE(floater->get_gameObject()->get_activeSelf());
}
} // namespace GameTests
