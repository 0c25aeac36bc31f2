// Legacy animation states: the wrap function, time steps by wrap mode with their event
// firing, fades, stopping and the final-frame sample.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "animation/legacy/LegacyAnimationTestSupport.h"
#include "objects/transform/Transform.h"
#include "support/LogCapture.h"

namespace legacy_state_test
{
TEST(AnimationStateWrapTime, ModesBeforeInsideAndAfterTheRange)
{
    struct Case
    {
        int32_t mode;
        float start, stop, t, expected;
    };
    // Each row is mode, start, stop, time and expected result. Looping 0.5 over 1..3 lies 0.5
    // before the start, so it lands 0.5 before the end, at 2.5; the end itself wraps to the start.
    // Ping-pong has a period of twice the length, here 4: 5.5 is 4.5 past the start, which leaves
    // 0.5 and gives 1.5. The last row has its stop before its start and is treated as an empty
    // range.
    const Case cases[] = {
        // once and clamp forever clamp to the range
        {1, 1, 3, 0.5f, 1}, {1, 1, 3, 2, 2}, {1, 1, 3, 3.5f, 3},
        {8, 1, 3, 0.5f, 1}, {8, 1, 3, 2, 2}, {8, 1, 3, 3.5f, 3},
        // loop
        {2, 1, 3, 0.5f, 2.5f}, {2, 1, 3, 2, 2}, {2, 1, 3, 3.5f, 1.5f}, {2, 1, 3, 3, 1},
        // ping-pong runs back from the end
        {4, 1, 3, 0.5f, 1.5f}, {4, 1, 3, 2, 2}, {4, 1, 3, 3.5f, 2.5f}, {4, 1, 3, 5.5f, 1.5f},
        // the default and unknown modes leave the time alone
        {0, 1, 3, 3.5f, 3.5f}, {3, 1, 3, 0.5f, 0.5f},
        // an empty range (a single key) wraps to its start instead of dividing by zero
        {2, 1, 1, 7.25f, 1}, {4, 1, 1, 7.25f, 1}, {2, 1, 0.5f, 7.25f, 1},
    };
    for (const Case& c : cases)
    {
        const float result = AnimationState::WrapTime(c.start, c.stop, c.mode, c.t);
        EXPECT_FALSE(std::isnan(result));
        EXPECT_NEAR(result, c.expected, 1e-5f) << "mode " << c.mode << " t " << c.t << " range " << c.start << ".." << c.stop;
    }
}

// One clip [0, 1] animating the root's x, with events; its state in an Animation component.
struct StateScene
{
    // Curves and events go in before Finish, and the component is added only after that, so its
    // state is made from a complete clip. The receiver on the root is what the fired events are
    // delivered to.
    explicit StateScene(int32_t wrapMode, const std::vector<float>& events = {}, const char* clipName = "Clip")
        : root(world.Make("Root")), clip(world.Clip(clipName, wrapMode))
    {
        LegacyWorld::AddPositionCurve(clip, "", {{0.0f, Vector3f(0, 0, 0)}, {1.0f, Vector3f(2, 0, 0)}});
        for (float e : events)
            LegacyWorld::AddEvent(clip, e, "OnEvent");
        LegacyWorld::Finish(clip);
        world.Add<TestEventReceiver>(root);
        animation = &world.AddAnimation(root, {&clip});
        state = animation->FindStateByName(clipName);
        t0 = world.Now();
    }
    // Gives the recorded event times in the order they fired, which lets a test check order and
    // count in one comparison.
    std::vector<float> FiredTimes() const
    {
        std::vector<float> times;
        for (const RecordedEventCall& call : world.scripts.calls)
            times.push_back(call.time);
        return times;
    }
    // Must stay declared before root and clip: members are initialised in declaration order and
    // both references are obtained from the world.
    LegacyWorld world;
    Transform& root;
    AnimationClip& clip;
    Animation* animation = nullptr;
    AnimationState* state = nullptr;
    double t0 = 0; // the engine time the test starts at
};

TEST(AnimationStateStep, SpeedZeroMovesNoTimeAndFiresNothingWhileFadesRun)
{
    StateScene scene(kWrapLoop, {0.0f, 0.5f});
    ASSERT_NE(scene.state, nullptr);
    scene.animation->Play(*scene.state, Animation::kStopSameLayer);
    scene.state->SetSpeed(0.0f);
    // The fade runs on elapsed time, not on the state's speed. From weight 1 to 0.5 over one
    // second, half a second gives 0.75.
    scene.state->Fade(false, 0.5f, 1.0f);
    EXPECT_FALSE(scene.state->UpdateTime(*scene.animation, scene.t0 + 0.5));
    EXPECT_EQ(scene.state->GetTime(), 0.0);
    // The state stands exactly on the event at 0, yet a step that does not move must not fire it.
    EXPECT_TRUE(scene.world.scripts.calls.empty());
    EXPECT_NEAR(scene.state->GetWeight(), 0.75f, 1e-5f);
    EXPECT_TRUE(scene.state->IsFading());
}

TEST(AnimationStateStep, StopRewindsAndDisablesButKeepsTheWeight)
{
    StateScene scene(kWrapLoop);
    scene.animation->Play(*scene.state, Animation::kStopSameLayer);
    scene.state->SetWeightImmediate(false, 0.7f);
    scene.state->SetTime(0.4f);
    scene.state->Stop();
    EXPECT_FALSE(scene.state->GetEnabled());
    EXPECT_EQ(scene.state->GetTime(), 0.0);
    // Unlike a state that runs out by itself and ends at weight 0, a stopped one keeps what it
    // had.
    EXPECT_FLOAT_EQ(scene.state->GetWeight(), 0.7f);
}

TEST(AnimationStateStep, OnceWithoutFadeOutStopsInTheStepPastItsEndAndRestsOnTheLastFrame)
{
    StateScene scene(kWrapOnce);
    scene.animation->Play(*scene.state, Animation::kStopSameLayer);
    // Half of the one-second clip, which moves x from 0 to 2, puts the root at 1.
    scene.animation->UpdateAnimation(scene.t0 + 0.5);
    EXPECT_NEAR(scene.root.GetLocalPosition().x, 1.0f, 1e-4f);
    EXPECT_TRUE(scene.state->GetEnabled());
    scene.animation->UpdateAnimation(scene.t0 + 1.25);
    // Stopped in this step: disabled, weight 0, and yet its last frame was applied.
    EXPECT_FALSE(scene.state->GetEnabled());
    EXPECT_EQ(scene.state->GetWeight(), 0.0f);
    EXPECT_NEAR(scene.root.GetLocalPosition().x, 2.0f, 1e-4f);
    // The final-frame sample is one at the weight just above the sampler's threshold.
    scene.state->SetWeight(0.3f);
    // For the length of the sample the state is enabled, given a tiny weight and placed at its
    // end. The matching EndFinalSample puts back the weight, the disabled flag and the time, so
    // the two calls must stay paired.
    scene.state->BeginFinalSample();
    EXPECT_FLOAT_EQ(scene.state->GetWeight(), 0.0001001f);
    EXPECT_TRUE(scene.state->GetEnabled());
    EXPECT_NEAR(scene.state->GetWrappedTime(), 1.0f, 1e-6f);
    scene.state->EndFinalSample();
    EXPECT_FLOAT_EQ(scene.state->GetWeight(), 0.3f);
    EXPECT_FALSE(scene.state->GetEnabled());
    // Stopping had already rewound the state, so 0 is the time to return to, not the end of the
    // clip.
    EXPECT_EQ(scene.state->GetWrappedTime(), 0.0f);
    // A later update leaves the object where it rests.
    scene.root.SetLocalPosition(Vector3f(5, 0, 0));
    // A disabled state no longer writes its curves, so a position set from elsewhere must survive
    // the update.
    scene.animation->UpdateAnimation(scene.t0 + 1.5);
    EXPECT_EQ(scene.root.GetLocalPosition().x, 5.0f);
}

TEST(AnimationStateEvents, LoopStepLongerThanACycleFiresOnlyTheLeftCycleEndAndTheNewCycleStart)
{
    StateScene scene(kWrapLoop, {0.25f, 0.75f});
    scene.animation->Play(*scene.state, Animation::kStopSameLayer);
    scene.state->SetTime(0.5f);
    // The time goes from 0.5 to 2.5 and wraps to 0.5. Events after 0.5 fire for the cycle being
    // left and events up to 0.5 for the one entered; the full cycle between them fires nothing.
    scene.state->UpdateTime(*scene.animation, scene.t0 + 2.0);
    EXPECT_EQ(scene.FiredTimes(), (std::vector<float>{0.75f, 0.25f}));
    EXPECT_NEAR(scene.state->GetWrappedTime(), 0.5f, 1e-5f);
    ASSERT_EQ(scene.world.scripts.calls.size(), 2u);
    EXPECT_EQ(scene.world.scripts.calls[0].sender, scene.state);
}

TEST(AnimationStateEvents, PingPongFiresAnEventOnATurningPointOncePerTurn)
{
    StateScene scene(kWrapPingPong, {0.0f, 1.0f});
    scene.animation->Play(*scene.state, Animation::kStopSameLayer);
    // Sixteen steps of 0.25 cover four seconds, or two trips there and back. Each turning point
    // ends one step and begins the next, so firing at both would double the events. The first 0
    // comes from leaving the start.
    for (int step = 1; step <= 16; ++step)
        scene.state->UpdateTime(*scene.animation, scene.t0 + step * 0.25);
    EXPECT_EQ(scene.FiredTimes(), (std::vector<float>{0.0f, 1.0f, 0.0f, 1.0f, 0.0f}));
}

TEST(AnimationStateEvents, AHandlerThatPlaysItsOwnStateEndsTheFiring)
{
    StateScene scene(kWrapDefault, {0.2f, 0.4f, 0.6f});
    scene.animation->Play(*scene.state, Animation::kStopSameLayer);
    // The handler runs in the middle of UpdateTime, so the state it rewinds and plays again is the
    // one still being stepped.
    scene.world.scripts.onCall = [&](Tolva::Component&, AnimationEvent&) {
        scene.state->Stop();
        scene.animation->Play(*scene.state, Animation::kStopSameLayer);
    };
    // The step would reach 0.7 and pass all three events. After the restart, the remaining events
    // are dropped and the time stays at the handler's 0 instead of being overwritten with 0.7.
    scene.state->UpdateTime(*scene.animation, scene.t0 + 0.7);
    EXPECT_EQ(scene.FiredTimes(), (std::vector<float>{0.2f}));
    EXPECT_EQ(scene.state->GetTime(), 0.0);
}

TEST(AnimationStateEvents, AHandlerThatReversesTheSpeedContinuesFromTheEventsTime)
{
    StateScene scene(kWrapDefault, {0.2f, 0.4f, 0.6f});
    scene.animation->Play(*scene.state, Animation::kStopSameLayer);
    scene.world.scripts.onCall = [&](Tolva::Component&, AnimationEvent& event) {
        if (event.time == 0.4f)
            scene.state->SetSpeed(-1.0f);
    };
    // The step aims for 0.7 but ends at 0.4, where the speed changed. The rest of it is neither
    // played forward nor turned into backward time, and the event at 0.6 does not fire.
    scene.state->UpdateTime(*scene.animation, scene.t0 + 0.7);
    EXPECT_EQ(scene.FiredTimes(), (std::vector<float>{0.2f, 0.4f}));
    EXPECT_NEAR(scene.state->GetTime(), 0.4, 1e-6);
    EXPECT_NEAR(scene.state->GetWrappedTime(), 0.4f, 1e-6f);
    // From 0.4, 0.3 seconds backward lead to 0.1. Only 0.2 is passed; the event at 0.4, where the
    // state already stands, does not fire again.
    scene.state->UpdateTime(*scene.animation, scene.t0 + 1.0);
    EXPECT_EQ(scene.FiredTimes(), (std::vector<float>{0.2f, 0.4f, 0.2f}));
    EXPECT_NEAR(scene.state->GetWrappedTime(), 0.1f, 1e-5f);
}

TEST(AnimationStateEvents, EachModeFiresThePassedEventsInItsPlayingDirection)
{
    struct Case
    {
        const char* what;
        int32_t mode;
        float speed, from;
        double dt;
        std::vector<float> fired;
        float wrapped;
    };
    // Start and end times avoid the event times, so no row depends on whether a step's own limits
    // are included. In the backward loop 0.3 - 0.5 = -0.2 wraps to 0.8: 0.25 and 0 fire on the way
    // down, then 1 after the jump to the end. In the forward ping-pong 0.6 + 0.7 = 1.3 folds back
    // to 0.7, so 0.75 is passed twice but the turning point at 1 fires once.
    const Case cases[] = {
        {"default, forward", kWrapDefault, 1.0f, 0.1f, 0.5, {0.25f, 0.5f}, 0.6f},
        {"clamp forever, forward past its end", kWrapClampForever, 1.0f, 0.6f, 0.7, {0.75f, 1.0f}, 1.0f},
        {"clamp forever, backward", kWrapClampForever, -1.0f, 0.6f, 0.5, {0.5f, 0.25f}, 0.1f},
        {"loop, backward across the start: down to it, then from the last event", kWrapLoop, -1.0f, 0.3f, 0.5, {0.25f, 0.0f, 1.0f}, 0.8f},
        {"loop, inside one cycle", kWrapLoop, 1.0f, 0.3f, 0.3, {0.5f}, 0.6f},
        {"ping-pong crossing the end skips an event lying on it the second time", kWrapPingPong, 1.0f, 0.6f, 0.7, {0.75f, 1.0f, 0.75f}, 0.7f},
        {"ping-pong crossing the start from the backward half", kWrapPingPong, -1.0f, 0.2f, 0.5, {0.0f, 0.25f}, 0.3f},
    };
    for (const Case& c : cases)
    {
        StateScene scene(c.mode, {0.0f, 0.25f, 0.5f, 0.75f, 1.0f});
        scene.animation->Play(*scene.state, Animation::kStopSameLayer);
        scene.state->SetSpeed(c.speed);
        scene.state->SetTime(c.from);
        scene.state->UpdateTime(*scene.animation, scene.t0 + c.dt);
        const std::vector<float> fired = scene.FiredTimes();
        // Has to be fatal, because the loop below indexes both lists by the same position.
        ASSERT_EQ(fired.size(), c.fired.size()) << c.what;
        for (size_t i = 0; i < fired.size(); ++i)
            EXPECT_NEAR(fired[i], c.fired[i], 1e-6f) << c.what << " event " << i;
        EXPECT_NEAR(scene.state->GetWrappedTime(), c.wrapped, 1e-5f) << c.what;
    }
}

TEST(AnimationStateStep, FadeSpeedStopTimeAndEnablingFollowTheirRules)
{
    StateScene scene(kWrapOnce);
    AnimationState& state = *scene.state;
    // A new fade to the same target does not slow a faster one already running.
    scene.animation->Play(state, Animation::kStopSameLayer);
    state.SetWeightImmediate(false, 0.0f);
    // Weight 0 to 1 in 0.1 seconds is a speed of 10 per second, while the next call asks for only
    // 0.5 per second. After 0.05 seconds the first gives 0.5 and the second would give 0.025.
    state.Fade(false, 1.0f, 0.1f);
    state.Fade(false, 1.0f, 2.0f);
    // Steps are measured from the state's own clock, so each one has a known length whatever the
    // earlier calls did.
    state.UpdateTime(*scene.animation, state.GetLastGlobalTime() + 0.05);
    EXPECT_NEAR(state.GetWeight(), 0.5f, 1e-4f) << "the faster running fade is kept";
    // A fade to another target takes its own speed.
    state.Fade(false, 0.0f, 1.0f);
    state.UpdateTime(*scene.animation, state.GetLastGlobalTime() + 0.25);
    EXPECT_NEAR(state.GetWeight(), 0.375f, 1e-4f);
    // A fade that barely moves the weight finishes at once.
    state.SetWeightImmediate(false, 0.5f);
    // At its plain speed this fade would have covered only a thousandth of its distance after the
    // next step.
    state.Fade(false, 0.50001f, 1.0f);
    state.UpdateTime(*scene.animation, state.GetLastGlobalTime() + 0.001);
    EXPECT_FALSE(state.IsFading());
    EXPECT_FLOAT_EQ(state.GetWeight(), 0.50001f);

    struct StopCase
    {
        int32_t mode;
        float speed, stopTime;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // Only default and once have a finite stop time, and for once it is the end the state is
    // moving towards: 1 forward, 0 backward. The other modes run without end, and the sign of the
    // infinity follows the speed.
    const StopCase stops[] = {{kWrapDefault, 1, 1}, {kWrapOnce, 1, 1},          {kWrapOnce, -1, 0},
                              {kWrapLoop, 1, inf},  {kWrapPingPong, -1, -inf}, {kWrapClampForever, 1, inf}};
    for (const StopCase& c : stops)
    {
        state.SetSpeed(c.speed);
        state.SetWrapMode(c.mode);
        EXPECT_EQ(state.GetStopTime(), c.stopTime) << "mode " << c.mode << " speed " << c.speed;
    }

    // Enabling a disabled state restarts its clock from now: the first step does not jump.
    state.SetSpeed(1.0f);
    state.Stop();
    const double before = state.GetLastGlobalTime();
    // The steps above pushed the state's clock about 0.3 seconds ahead of the world's. One frame
    // of 0.25 would not catch up, so two are needed before the restart can be seen as a later
    // time.
    scene.world.AdvanceFrame(0.25);
    scene.world.AdvanceFrame(0.25);
    const double enabledAt = scene.world.Now();
    ASSERT_GT(enabledAt, before);
    state.SetEnabled(true);
    EXPECT_EQ(state.GetLastGlobalTime(), enabledAt);
    scene.world.AdvanceFrame(0.25);
    state.SetEnabled(true);
    EXPECT_EQ(state.GetLastGlobalTime(), enabledAt) << "enabling an enabled state keeps its clock";
}

TEST(AnimationStateStep, UnknownWrapModesLogOnEveryMovingStep)
{
    // None of these values is a mode that WrapTime handles; those are 0, 1, 2, 4 and 8.
    for (int32_t mode : {3, 5, 6, 7, 9})
    {
        StateScene scene(mode);
        scene.animation->Play(*scene.state, Animation::kStopSameLayer);
        // Capturing starts after Play, so the counts cover the steps alone.
        LogCapture log;
        scene.state->UpdateTime(*scene.animation, scene.t0 + 0.5);
        // The clip is one second long, but without a known mode the time is neither wrapped nor
        // clamped, and runs on to 3.
        scene.state->UpdateTime(*scene.animation, scene.t0 + 3.0);
        EXPECT_EQ(log.Count("Unknown wrapMode"), 2u) << "mode " << mode;
        EXPECT_NEAR(scene.state->GetWrappedTime(), 3.0f, 1e-5f) << "the time stays unwrapped";
        scene.state->SetSpeed(0.0f);
        scene.state->UpdateTime(*scene.animation, scene.t0 + 4.0);
        EXPECT_EQ(log.Count("Unknown wrapMode"), 2u) << "a step that does not move logs nothing";
    }
}

TEST(AnimationStateStep, VeryShortFadesReachTheirTargetAtTheNextAdvance)
{
    StateScene scene(kWrapLoop);
    scene.animation->Play(*scene.state, Animation::kStopSameLayer);
    // A speed computed plainly from these lengths would reach only 0.1 in the step below for the
    // first, divide by zero for the second and point away from the target for the third. Each has
    // to land exactly on the target instead.
    for (float length : {0.001f, 0.0f, -1.0f})
    {
        scene.state->SetWeightImmediate(false, 0.0f);
        scene.state->Fade(false, 1.0f, length);
        scene.state->UpdateTime(*scene.animation, scene.state->GetLastGlobalTime() + 0.0001);
        EXPECT_FALSE(scene.state->IsFading()) << length;
        EXPECT_EQ(scene.state->GetWeight(), 1.0f) << length;
    }
}

TEST(AnimationStateStep, LoopingAClipWithAnEmptyRangeStaysAtItsStart)
{
    // StateScene's clip has keys at 0 and 1, so a clip with a single key has to be built by hand.
    LegacyWorld world;
    Transform& root = world.Make("Root");
    AnimationClip& clip = world.Clip("Single", kWrapLoop);
    // One key at 0.5 makes a range that starts and stops there. Its start is not 0, so a time
    // wrongly reset to zero would show.
    LegacyWorld::AddPositionCurve(clip, "", {{0.5f, Vector3f(3, 0, 0)}});
    LegacyWorld::Finish(clip);
    Animation& animation = world.AddAnimation(root, {&clip});
    AnimationState* state = animation.FindStateByName("Single");
    ASSERT_NE(state, nullptr);
    for (int32_t mode : {kWrapLoop, kWrapPingPong})
    {
        state->SetWrapMode(mode);
        animation.Play(*state, Animation::kStopSameLayer);
        // The step moves time well past the single key, so both modes have to wrap over a length
        // of 0.
        animation.UpdateAnimation(state->GetLastGlobalTime() + 0.75);
        EXPECT_EQ(state->GetWrappedTime(), 0.5f);
        // The pose comes from the only key, which shows that the wrapped time was also usable for
        // sampling.
        EXPECT_EQ(root.GetLocalPosition().x, 3.0f);
    }
}
} // namespace legacy_state_test
