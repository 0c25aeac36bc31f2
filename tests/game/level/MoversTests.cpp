// Objects that follow, slide, drift or jump once, in this process: the smooth follower, the
// timed slide, the drifting riser and the step blast, stepped frame by frame.
#include "actors/ShotTestWorld.h"

#include <cmath>
#include <vector>

#include "api/math/Quaternion.h"
#include "api/objects/Object.h"
#include "api/transforms/Transform.h"
#include "game/actors/CharacterController2D.h"
#include "game/level/DriftingRiser.h"
#include "game/level/SmoothFollower.h"
#include "game/level/StepBlast.h"
#include "game/level/TimedSlide.h"
#include "support/LogCapture.h"

namespace GameTests
{
namespace
{
using TolvaEngine::GameObject;

// The builders fill in a component's fields before the object wakes or before the first frame
// runs, because the components read them at that point. Keep that order when adding a field.
class MoverTest : public ShotTest
{
protected:
    // A woken follower at the position after the target, with an offset of (10, 4, 0).
    Ref<Game::SmoothFollower> NewFollower(const Ref<TolvaEngine::Transform>& target, Vector3 at, bool fixed)
    {
        // Created asleep so that the target, offset and message choice are set before waking. The
        // settling test reads targetController as soon as this returns, without running a frame
        // first.
        Ref<GameObject> go = NewInactive("Follower", 0, at);
        Ref<Game::SmoothFollower> follower = go->AddComponent<Game::SmoothFollower>();
        follower->target = target;
        follower->followOffset = Vector3(10.0f, 4.0f, 0.0f);
        follower->followInFixedUpdate = fixed;
        go->SetActive(true);
        return follower;
    }
    // A target at (100, 50), walking with a controller when asked.
    Ref<TolvaEngine::Transform> NewWalker(bool controller)
    {
        Ref<GameObject> go = NewInactive("Walker", 0, Vector3(100.0f, 50.0f, 0.0f));
        if (controller)
        {
            // The box and the controller are added while the walker sleeps, so both are present
            // when it wakes.
            go->AddComponent<TolvaEngine::BoxCollider2D>()->set_size(Vector2(1.0f, 1.0f));
            go->AddComponent<Game::CharacterController2D>();
        }
        go->SetActive(true);
        return go->get_transform();
    }
    // A blast at (20, 5) turned by the angles, with its effects and sound, started by the frame
    // that follows.
    Ref<Game::StepBlast> NewBlast(int32_t direction, Vector3 angles, bool withSource = true)
    {
        // This object is active from the start, so it is the frame run at the end that starts the
        // blast. Whatever the blast uses must be assigned before that Step.
        Ref<GameObject> go = NewGameObject("Blast");
        go->get_transform()->set_position(Vector3(20.0f, 5.0f, 0.0f));
        go->get_transform()->set_rotation(TolvaEngine::Quaternion::Euler(angles.x, angles.y, angles.z));
        Ref<Game::StepBlast> blast = go->AddComponent<Game::StepBlast>();
        blast->firstEffectPrefab = NewPrefab("Flash");
        blast->secondEffectPrefab = NewPrefab("Smoke");
        blast->fireClip = NewClip();
        // Leaving the source out makes the blast fail part way through its start, which the last
        // test uses to see which effects come before the sound.
        if (withSource)
            blast->audioSource = go->AddComponent<TolvaEngine::AudioSource>();
        blast->stepDirection = direction;
        Step();
        return blast;
    }
};
} // namespace

// ---- Smooth follower --------------------------------------------------------------------------
TEST_F(MoverTest, TheFollowerSettlesBehindTheTargetOnTheSideItCameFrom)
{
    // The target stands at x = 100 and the offset is 10, so the follower settles at 90 or 110.
    // Without a controller it stays on the left, where it came from. With one, the velocity
    // decides: above zero, even 1e-6, gives 90, while zero or less gives 110.
    const struct
    {
        bool controller;
        float velocityX;
        float settledX;
    } rows[] = {{false, 0.0f, 90.0f}, {true, 0.0f, 110.0f}, {true, -3.0f, 110.0f}, {true, 2.0f, 90.0f}, {true, 1e-6f, 90.0f}};
    ForEachCase(rows, [&](const auto& row) {
        Ref<TolvaEngine::Transform> target = NewWalker(row.controller);
        Ref<Game::SmoothFollower> follower = NewFollower(target, Vector3(0.0f, 0.0f, 0.0f), false);
        EXPECT_EQ(follower->targetController.Get() != nullptr, row.controller);
        if (row.controller)
            target->GetComponent<Game::CharacterController2D>()->velocity = Vector3(row.velocityX, 0.0f, 0.0f);
        // About twenty smoothing times at 0.02 s frames.
        float lastX = follower->get_transform()->get_position().x;
        for (int frame = 0; frame < 200; ++frame)
        {
            // Both messages are sent each frame, as a running game would. The follower was built
            // for Update, so the FixedUpdate call must not add a second step.
            follower->FixedUpdate();
            follower->Update();
            const float x = follower->get_transform()->get_position().x;
            // The start at 0 lies left of both settling points, so x may only grow. The 1e-3 slack
            // absorbs rounding close to the end.
            ASSERT_GE(x, lastX - 1e-3f) << "it closes in without turning back";
            lastX = x;
        }
        const Vector3 at = follower->get_transform()->get_position();
        EXPECT_NEAR(at.x, row.settledX, 0.01f) << row.controller << " " << row.velocityX;
        // The vertical offset is subtracted whichever side is chosen: 50 - 4 = 46.
        EXPECT_NEAR(at.y, 46.0f, 0.01f);
    });
}

TEST_F(MoverTest, TheFollowerStepsOnlyInItsChosenMessage)
{
    // Runs the same steps for both settings: three calls of the wrong message, then one of the
    // right one.
    ForEachCase({false, true}, [&](const bool fixed) {
        Ref<Game::SmoothFollower> follower = NewFollower(NewWalker(false), Vector3(0.0f, 0.0f, 0.0f), fixed);
        // The message that is not chosen leaves it where it is.
        for (int frame = 0; frame < 3; ++frame)
            fixed ? follower->Update() : follower->FixedUpdate();
        EXPECT_EQ(follower->get_transform()->get_position().x, 0.0f) << fixed;
        fixed ? follower->FixedUpdate() : follower->Update();
        const float once = follower->get_transform()->get_position().x;
        EXPECT_GT(once, 0.0f) << fixed;
        // A single smoothed step must land strictly between the start at 0 and the goal at 90;
        // reaching 90 at once would mean there is no smoothing.
        EXPECT_LT(once, 90.0f) << fixed;
    });
    // Without a target each follow step fails.
    Ref<Game::SmoothFollower> lost = NewFollower(NewWalker(false), Vector3(0.0f, 0.0f, 0.0f), false);
    // Cleared after waking, so the failure comes from the follow step itself and not from the
    // set-up.
    lost->target = nullptr;
    EXPECT_EQ(EngineTests::Catch([&] { lost->Update(); }).className, "System.NullReferenceException");
}

// ---- Timed slide ------------------------------------------------------------------------------
TEST_F(MoverTest, TheSlideStepsOnceAFrameClampsItsLastStepAndEndsOnTheEndPoint)
{
    // Each frame covers frameTime / duration of the 10 units. At 0.1 s that is 2 units a frame: 1,
    // 3, 5 up to 11. At 0.05 s it is 4 units: 1, 5, 9, and then 13 is held at 11. A duration of
    // zero or less jumps to the end in one step.
    const struct
    {
        float duration, frameTime;
        std::vector<float> xs;  // before the start, then as it changes frame by frame
    } rows[] = {{0.1f, 0.02f, {1, 3, 5, 7, 9, 11}},
                {0.05f, 0.02f, {1, 5, 9, 11}},
                {0.0f, 0.02f, {1, 11}},
                {-1.0f, 0.02f, {1, 11}}};
    for (const auto& row : rows)
    {
        TestTime::Delta() = row.frameTime;
        Ref<GameObject> moved = NewGameObject("Moved");
        moved->get_transform()->set_position(Vector3(1.0f, 2.0f, 3.0f));
        Ref<Game::TimedSlide> slide = NewGameObject("Slide")->AddComponent<Game::TimedSlide>();
        slide->slideTarget = moved;
        slide->slideOffset = Vector3(10.0f, 0.0f, -1.0f);
        slide->slideDuration = row.duration;
        // The frame that follows starts it.
        std::vector<float> xs{moved->get_transform()->get_position().x};
        // The float sum of the frame times may need one more frame to reach the duration; a
        // factor past 1 holds the end point. No step is left out or repeated.
        for (int frame = 0; frame < 10; ++frame)
        {
            // Ten frames are twice what the longest row needs, so a slide that runs past its end
            // would show up as extra values.
            Step();
            const float x = moved->get_transform()->get_position().x;
            // Frames without movement are dropped, which lets one spare frame at the end pass
            // while a skipped or doubled step still changes the list.
            if (std::fabs(x - xs.back()) > 1e-4f)
                xs.push_back(x);
        }
        // The sizes must match before the loop below indexes both lists.
        ASSERT_EQ(xs.size(), row.xs.size()) << row.duration << ": " << ::testing::PrintToString(xs);
        for (size_t i = 0; i < xs.size(); ++i)
            EXPECT_NEAR(xs[i], row.xs[i], 1e-4f) << row.duration << " step " << i;
        const Vector3 end = moved->get_transform()->get_position();
        // Compared exactly, unlike the steps: the last step has to land on start plus offset, (1,
        // 2, 3) + (10, 0, -1) = (11, 2, 2), with no rounding left over.
        EXPECT_EQ(end.x, 11.0f) << "exactly the end point";
        EXPECT_EQ(end.y, 2.0f);
        EXPECT_EQ(end.z, 2.0f);
        // Moved elsewhere after the end, it stays there: the slide is over.
        moved->get_transform()->set_position(Vector3(-5.0f, 0.0f, 0.0f));
        // One more frame shows that nothing writes the position any longer; a slide still running
        // would pull the object back to 11.
        Step();
        EXPECT_EQ(moved->get_transform()->get_position().x, -5.0f) << row.duration;
    }
}

TEST_F(MoverTest, ATimeScaleOfZeroHoldsTheSlideWhereItIs)
{
    // The offset and duration keep their defaults here, so the test also pins the default offset's
    // z of -1.
    TestTime::Delta() = 0.0f;
    Ref<GameObject> moved = NewGameObject("Moved");
    Ref<Game::TimedSlide> slide = NewGameObject("Slide")->AddComponent<Game::TimedSlide>();
    slide->slideTarget = moved;
    for (int frame = 0; frame < 100; ++frame)
        Step();
    EXPECT_EQ(moved->get_transform()->get_position().z, 0.0f) << "held at the start";
    // Time going on again finishes it along the default offset.
    TestTime::Delta() = 0.5f;
    // Five frames of 0.5 s give 2.5 s of game time, enough for the default duration to run out.
    for (int frame = 0; frame < 5; ++frame)
        Step();
    EXPECT_EQ(moved->get_transform()->get_position().z, -1.0f);

    NewGameObject("Lost")->AddComponent<Game::TimedSlide>();
    // Opened before the frame, since the exception is thrown while the frame runs and reaches the
    // test as a log entry, not as a throw.
    LogCapture log;
    Step();
    EXPECT_EQ(log.Count("NullReferenceException"), 1u) << "without a target the first step fails and is reported";
}

// ---- Drifting riser ---------------------------------------------------------------------------
TEST_F(MoverTest, TheRiserSwaysOnlyWithGateAndDivisorAndRisesAStepAFrame)
{
    // Sway needs both gate and divisor to be nonzero; the sign does not matter, as the row with
    // gate -1 shows. The rise depends on neither, just on the frame having some time in it.
    const struct
    {
        float gate, divisor, frameTime;
        bool sways, phaseMoves, rises;
    } rows[] = {{3.0f, 3.0f, 0.02f, true, true, true},
                {0.0f, 3.0f, 0.02f, false, false, true},
                {3.0f, 0.0f, 0.02f, false, false, true},
                {-1.0f, 2.0f, 0.02f, true, true, true},
                // A frame with no time in it (the game paused) leaves the riser where it is.
                {3.0f, 3.0f, 0.0f, false, false, false}};
    for (const auto& row : rows)
    {
        TestTime::Delta() = row.frameTime;
        Ref<Game::DriftingRiser> riser = NewGameObject("Bubble")->AddComponent<Game::DriftingRiser>();
        // Start picks a phase from 0 up to but not including 3. The test checks that range and
        // then sets the phase to 1, so the path can be computed.
        riser->Start();
        EXPECT_GE(riser->swayPhase, 0.0f);
        EXPECT_LT(riser->swayPhase, 3.0f);
        riser->swayPhase = 1.0f;
        riser->swayGate = row.gate;
        riser->swayDivisor = row.divisor;
        float x = 0.0f;
        for (int frame = 1; frame <= 10; ++frame)
        {
            // Taken before Update, because the sway uses the old phase and advances it afterwards.
            // In the first row x gains sin(1) / 3, about 0.2805, and in the next frame sin(1.06) /
            // 3, about 0.2908.
            const float phase = riser->swayPhase;
            riser->Update();
            if (row.sways)
                x += std::sin(phase) / row.divisor;
            const Vector3 at = riser->get_transform()->get_position();
            // A divisor of zero would make the position infinite or not a number; the assert stops
            // at the first such frame.
            ASSERT_TRUE(std::isfinite(at.x));
            EXPECT_NEAR(at.x, x, 1e-4f) << row.gate << " " << row.divisor << " frame " << frame;
            // The rise is a fixed 5 units a frame, so ten frames give 50 whatever the frame
            // length, except that a frame of zero length gives nothing.
            EXPECT_NEAR(at.y, row.rises ? 5.0f * float(frame) : 0.0f, 1e-4f) << "not scaled by the frame time";
            // The phase, unlike the rise, follows time: 3 per second, or 0.06 for a 0.02 s frame.
            // It stands still when the riser does not sway.
            EXPECT_NEAR(riser->swayPhase, phase + (row.sways ? row.frameTime * 3.0f : 0.0f), 1e-6f);
        }
        EXPECT_EQ(riser->swayPhase != 1.0f, row.phaseMoves);
    }
}

TEST_F(MoverTest, TheRiserStopsWithItsSoundSwaysInPlaceAndPopsAtTheEndOfTheFrame)
{
    Ref<GameObject> go = NewGameObject("Bubble");
    Ref<Game::DriftingRiser> riser = go->AddComponent<Game::DriftingRiser>();
    riser->settleClip = NewClip();
    // There is no audio source yet, so the call throws. The check after it shows that the rising
    // flag is cleared before the sound is played.
    EXPECT_EQ(EngineTests::Catch([&] { riser->StopRising(); }).className, "System.NullReferenceException");
    EXPECT_FALSE(riser->rising) << "cleared before the missing source";
    riser->audioSource = go->AddComponent<TolvaEngine::AudioSource>();
    // Set again by hand, so the second stop has something to clear. The height after the Update
    // below would be 5 if it were not cleared.
    riser->rising = true;
    riser->StopRising();
    ASSERT_EQ(OneShots().size(), 1u);
    EXPECT_EQ(OneShots()[0].clip, riser->settleClip.Get());
    EXPECT_EQ(OneShots()[0].volumeScale, 0.5f);
    riser->Update();
    EXPECT_EQ(riser->get_transform()->get_position().y, 0.0f);

    // The id is read while the object still exists, because the object itself cannot be asked once
    // it is destroyed.
    const int32_t id = go->GetInstanceID();
    // Popping switches rising back on and sets gate and divisor to 6 at once. The object is still
    // there to read right after the call and is gone once the frame has run.
    riser->PopAndDestroy();
    EXPECT_TRUE(riser->rising);
    EXPECT_EQ(riser->swayGate, 6.0f);
    EXPECT_EQ(riser->swayDivisor, 6.0f);
    Step();
    EXPECT_TRUE(Gone(id));
}

// ---- Step blast -------------------------------------------------------------------------------
TEST_F(MoverTest, TheBlastJumpsAlongItsOwnRightAxisAfterLeavingItsEffects)
{
    // The jump is 14 units times the direction along the blast's own right axis, from x = 20: 1
    // gives 34, -1 gives 6, 2 gives 48 and 0 stays. A half turn about y or z flips that axis, so 1
    // then lands on 6.
    const struct
    {
        int32_t direction;
        Vector3 angles;
        float x;
    } rows[] = {{0, Vector3(0, 0, 0), 20.0f},    {1, Vector3(0, 0, 0), 34.0f},  {-1, Vector3(0, 0, 0), 6.0f},
                {1, Vector3(0, 180, 0), 6.0f},   {1, Vector3(0, 0, 180), 6.0f}, {-1, Vector3(0, 0, 180), 34.0f},
                {2, Vector3(0, 0, 0), 48.0f}};
    ForEachCase(rows, [&](const auto& row) {
        Ref<Game::StepBlast> blast = NewBlast(row.direction, row.angles);
        const Vector3 at = blast->get_transform()->get_position();
        EXPECT_NEAR(at.x, row.x, 1e-3f) << row.direction << " " << row.angles.y << " " << row.angles.z;
        // The half turns must leave the height alone; the jump has no part along y in these rows.
        EXPECT_NEAR(at.y, 5.0f, 1e-3f);
        EXPECT_EQ(Clones("Flash"), 1);
        EXPECT_EQ(Clones("Smoke"), 1);
        ASSERT_EQ(OneShots().size(), 1u);
        EXPECT_EQ(OneShots()[0].clip, blast->fireClip.Get());
        EXPECT_EQ(OneShots()[0].volumeScale, 0.5f);
    });
}

TEST_F(MoverTest, TheBlastDestroysItselfAfterItsLifeTimeAndStaysWithoutASource)
{
    // Fourteen frames of 0.02 s make 0.28 s, still inside a life time of 0.3 s. With a life time
    // of zero no further frame is promised.
    const struct
    {
        float lifeTime;
        int framesKept;  // at 0.02 s frames
    } rows[] = {{0.3f, 14}, {0.0f, 0}};
    for (const auto& row : rows)
    {
        // Built by hand and not with NewBlast, since lifeTime has to be set before the first
        // frame, which NewBlast already runs.
        Ref<Game::StepBlast> blast = NewGameObject("Blast")->AddComponent<Game::StepBlast>();
        blast->firstEffectPrefab = NewPrefab("Flash");
        blast->secondEffectPrefab = NewPrefab("Smoke");
        blast->lifeTime = row.lifeTime;
        blast->audioSource = blast->get_gameObject()->AddComponent<TolvaEngine::AudioSource>();
        const int32_t id = blast->get_gameObject()->GetInstanceID();
        Step();
        ASSERT_EQ(OneShots().size(), 1u) << "fired";
        // Emptied so that the next row counts its own shot alone.
        OneShots().clear();
        for (int frame = 0; frame < row.framesKept; ++frame)
        {
            Step();
            ASSERT_FALSE(Gone(id)) << row.lifeTime << " frame " << frame;
        }
        // Three spare frames cover the one that reaches the life time, with room for rounding in
        // the summed frame times.
        for (int frame = 0; frame < 3; ++frame)
            Step();
        EXPECT_TRUE(Gone(id)) << row.lifeTime;
    }

    // Swaps in a fresh world, so that the clone counts and the search for Blast below cannot meet
    // leftovers of the rows above. The calls stay paired, as the test runner makes the final
    // TearDown itself.
    TearDown();
    SetUp();
    LogCapture log;
    NewBlast(1, Vector3(0, 0, 0), false);
    // The missing source ends the start after both effects were made but before the jump and the
    // destruction, so the blast stays at x = 20.
    EXPECT_EQ(log.Count("NullReferenceException"), 1u);
    EXPECT_EQ(Clones("Flash"), 1) << "both effects came first";
    EXPECT_EQ(Clones("Smoke"), 1);
    Ref<GameObject> stays = TolvaEngine::GameObject::Find(Str("Blast"));
    ASSERT_NE(stays.Get(), nullptr);
    EXPECT_EQ(stays->get_transform()->get_position().x, 20.0f) << "no jump";
    // Runs a further second of frames, to tell a blast that is never destroyed from one that is
    // merely late.
    RunUntil(CameraTestTime::Now() + 1.0f);
    EXPECT_NE(TolvaEngine::GameObject::Find(Str("Blast")).Get(), nullptr) << "and no destruction";
}
} // namespace GameTests
