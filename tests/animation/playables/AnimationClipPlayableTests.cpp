// Clip and mixer playables evaluated through the test driver.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "animation/AnimationTestDriver.h"
#include "animation/HumanAvatarBuilder.h"
#include "animation/playables/AnimationClipPlayable.h"
#include "animation/playables/AnimationMixerPlayable.h"
#include "animation/playables/PlayablesTestSupport.h"
#include "animation/runtime/AvatarConstant.h"
#include "animation/runtime/SkeletonPose.h"
#include "animation/runtime/ValueArrayKernels.h"
#include "support/LogCapture.h"

using namespace kinetor;
using namespace kinetor::animation;

namespace
{
// Gives each test one playable graph, two clip constants with known curves and a driver that binds
// and evaluates. A test adds a clip to the driver, makes a playable for it, binds, evaluates, and
// then reads the driver's values and written flags.
class ClipPlayableTest : public PlayablesTest
{
protected:
    void SetUp() override
    {
        // The graph comes from the inherited manager, so the base set-up has to run first.
        PlayablesTest::SetUp();
        graph = manager->CreatePlayableGraph();
        // x = 2t, y = z = 0 over curves 0 to 2; a float 3 + t on curve 0 of its own clip.
        moving.Streamed(EncodeStreamedKeys({{0, 0, 0, 0, 2, 0}, {0, 1, 0, 0, 0, 0}, {0, 2, 0, 0, 0, 0}}), 3);
        // Slope 1 and constant 3, so the float is 3.5 at 0.5 s and 3.75 at 0.75 s.
        rising.Streamed(EncodeStreamedKeys({{0, 0, 0, 0, 1, 3}}), 1);
    }
    template<class T>
    T* New()
    {
        return NewInGraph<T>(graph);
    }
    // The playable comes back unbound. The caller still binds it, either directly or through the
    // mixer it feeds.
    AnimationClipPlayable* ClipPlayable(AnimationClip* clip, double time)
    {
        AnimationClipPlayable* p = New<AnimationClipPlayable>();
        p->SetClip(clip);
        p->SetTime(time);
        return p;
    }
    PlayableGraph* graph = nullptr;
    ClipConstantBuilder moving;
    ClipConstantBuilder rising;
    AnimationTestDriver driver;
};

AnimationTestDriver::Curves PositionCurves()
{
    AnimationTestDriver::Curves c;
    // The index of the first of three consecutive curves: 0 takes x, y and z from curves 0, 1 and
    // 2.
    c.position = 0;
    return c;
}

AnimationTestDriver::Curves FloatCurves()
{
    AnimationTestDriver::Curves c;
    // Binds only float 0; the other floats stay unanimated, which the write-defaults case relies
    // on.
    c.floats[0] = 0;
    return c;
}
} // namespace

TEST_F(ClipPlayableTest, SamplesItsClipIntoTheValues)
{
    AnimationClip* clip = driver.AddClip(moving, PositionCurves());
    // At 0.25 s the x curve gives 2 * 0.25 = 0.5.
    AnimationClipPlayable* playable = ClipPlayable(clip, 0.25);
    driver.Bind(*playable);
    ASSERT_NE(playable->GetMemory().m_Constant, nullptr);
    EXPECT_TRUE(playable->HasMotionCurves() == false);
    driver.Evaluate(*playable);
    EXPECT_NEAR(driver.Position().x, 0.5f, 1e-6f);
    EXPECT_TRUE(driver.buffers->m_ValueMask->m_PositionValues.Get()[0]);
    EXPECT_FALSE(driver.FloatWritten(0)) << "write defaults: not animated, not written";
    EXPECT_EQ(driver.Float(0), 10) << "the default value";
    EXPECT_EQ(driver.Rotation().w, 1);

    // Sampling stays on the clip as time moves; a different clip rebinds.
    playable->SetTime(0.75);
    // No new Bind is needed here, because only the time changed and the binding still fits the
    // clip.
    driver.Evaluate(*playable);
    EXPECT_NEAR(driver.Position().x, 1.5f, 1e-6f);
    AnimationClip* other = driver.AddClip(rising, FloatCurves());
    playable->SetClip(other);
    // Setting another clip marks the layout as changed, and the next Evaluate binds again without
    // the test asking. The time stays at 0.75, so the new clip gives 3 + 0.75.
    EXPECT_TRUE(playable->LayoutChanged());
    driver.Evaluate(*playable);
    EXPECT_NEAR(driver.Float(0), 3.75f, 1e-6f);
}

TEST_F(ClipPlayableTest, CasesOfTheClipPlayable)
{
    // A clip of length 0 samples at normalized time 0.
    {
        // With length 0 the normalized time cannot be found by division. The playable's 5.0 s must
        // not reach the curve either, as x would then be 10 and not 0.
        AnimationClip* clip = driver.AddClip(moving, PositionCurves(), 0.0f);
        AnimationClipPlayable* playable = ClipPlayable(clip, 5.0);
        driver.Bind(*playable);
        // Filled directly, so that the times can be checked before any sampling hides them.
        ClipMuscleInput input;
        playable->FillClipInput(driver.context, input);
        EXPECT_EQ(input.m_Time, 0);
        EXPECT_EQ(input.m_PreviousTime, 0);
        driver.Evaluate(*playable);
        EXPECT_EQ(driver.Position().x, 0);
    }
    // Write defaults off in a non-additive layer: unanimated values keep the base values and
    // count as written.
    {
        AnimationClip* clip = driver.AddClip(rising, FloatCurves());
        AnimationClipPlayable* playable = ClipPlayable(clip, 0.5);
        playable->SetWriteDefaults(false);
        // Built from the driver's own constant, so its values line up index by index with the ones
        // being evaluated.
        ValueArray* base = CreateValueArray(&driver.constant, driver.blob);
        base->m_FloatValues.Get()[1] = 7;
        base->m_IntValues.Get()[0] = 8;
        // The base goes into both parameter sets, since an evaluation is made of a root pass and
        // an animation pass.
        driver.animationParams.m_BaseValues = base;
        driver.rootParams.m_BaseValues = base;
        driver.Bind(*playable);
        driver.Evaluate(*playable);
        EXPECT_NEAR(driver.Float(0), 3.5f, 1e-6f);
        EXPECT_EQ(driver.Float(1), 7);
        EXPECT_TRUE(driver.FloatWritten(1));
        EXPECT_EQ(driver.buffers->m_Values->m_IntValues.Get()[0], 8);
        // The driver is shared with the blocks below, which expect to run without base values.
        driver.animationParams.m_BaseValues = nullptr;
        driver.rootParams.m_BaseValues = nullptr;
    }
    // A clip missing from the bindings runs the no-clip passes.
    {
        // This clip has a valid constant but never went through AddClip, so the driver's bindings
        // have no entry for it and Bind leaves m_Constant null.
        AnimationClip* stray = ProduceAnimationObject<AnimationClip>();
        stray->CreateMuscleClip(64)->m_Clip.Set(&moving.GetClip());
        AnimationClipPlayable* playable = ClipPlayable(stray, 0.5);
        driver.Bind(*playable);
        EXPECT_EQ(playable->GetMemory().m_Constant, nullptr);
        // Everything starts as written, so a false flag afterwards was put there by the no-clip
        // pass.
        SetValueArrayMask(*driver.buffers->m_ValueMask, true);
        driver.Evaluate(*playable);
        EXPECT_FALSE(driver.buffers->m_ValueMask->m_PositionValues.Get()[0]);
        EXPECT_FALSE(driver.FloatWritten(0));
        // Detached before the clip is destroyed, so the playable is not left pointing to it.
        playable->SetClip(nullptr);
        DestroySingleObject(stray);
    }
    // A sampling cache that does not fit the clip's curves: the no-clip passes instead of
    // values the buffer does not hold, and one error however many frames it plays.
    {
        AnimationClip* clip = driver.AddClip(moving, PositionCurves());
        AnimationClipPlayable* playable = ClipPlayable(clip, 0.25);
        driver.Bind(*playable);
        ClipSamplingCache* cache = playable->GetMemory().m_Cache;
        ASSERT_NE(cache, nullptr);
        const uint32_t segments = cache->m_SegmentCount;
        // One segment too few makes the cache disagree with the clip, while the clip and its
        // binding stay valid.
        cache->m_SegmentCount = segments - 1;
        LogCapture log;
        for (int frame = 0; frame < 3; ++frame)
        {
            // Raised again for each frame; without it, the cleared flag of the first frame would
            // let the later ones pass unnoticed.
            SetValueArrayMask(*driver.buffers->m_ValueMask, true);
            driver.Evaluate(*playable);
            EXPECT_FALSE(driver.buffers->m_ValueMask->m_PositionValues.Get()[0]) << frame;
        }
        EXPECT_EQ(log.Count("Clip sampling cache or buffer does not fit the clip"), 1u);
        // Putting the real count back makes the same playable sample again without a new Bind, so
        // the refusal depends on the present state of the cache and not on the earlier error.
        cache->m_SegmentCount = segments;
        driver.Evaluate(*playable);
        EXPECT_TRUE(driver.buffers->m_ValueMask->m_PositionValues.Get()[0]);
        EXPECT_NEAR(driver.Position().x, 0.5f, 1e-6f) << "a cache that fits samples again";
    }
}

TEST_F(ClipPlayableTest, AnimationPassRunsTheRootPassWhenItWasNotRun)
{
    // Length 2 and looping: 0.5 s is a cycle time of 0.25, and x is 2 * 0.5 = 1.
    AnimationClip* clip = driver.AddClip(moving, PositionCurves(), 2.0f, true);
    AnimationClipPlayable* playable = ClipPlayable(clip, 0.5);
    driver.Bind(*playable);
    EvaluationOutput output{driver.buffers, false};
    // ProcessRootMotion is deliberately not called first; the animation pass has to notice this
    // and fill in the cycle time itself.
    playable->ProcessAnimation(driver.context, driver.animationParams, output);
    EXPECT_FLOAT_EQ(playable->GetCycleTime(), 0.25f) << "sampled by the root pass it ran itself";
    EXPECT_NEAR(driver.Position().x, 1.0f, 1e-6f);
    // 2.5 s over a length of 2 is 1.25 cycles, and looping keeps the fraction 0.25.
    playable->SetTime(2.5);
    playable->ProcessAnimation(driver.context, driver.animationParams, output);
    EXPECT_FLOAT_EQ(playable->GetCycleTime(), 0.25f) << "looped";
}

TEST_F(ClipPlayableTest, EulerAndQuaternionCurves)
{
    // Three Euler curves of (0, 0, 0) give the identity in every order; (90, 0, 0) in order 0
    // a quarter turn about x; a quaternion curve of zeros the identity.
    ClipBindingEntry entry;
    // The entry holds the addresses of these locals, so changing one later changes the binding
    // without touching the entry. An index of -1 means no curve.
    int16_t none = -1, first = 0;
    int16_t order = 0;
    // Positions, quaternions, floats and ints are all switched off, leaving the Euler curves as
    // the only source of the rotation.
    entry.m_PositionCurves = &none;
    entry.m_RotationCurves = &none;
    entry.m_EulerCurves = &first;
    entry.m_EulerOrders = &order;
    int16_t noFloats[2] = {-1, -1};
    entry.m_FloatCurves = noFloats;
    entry.m_IntCurves = &none;
    ValueArray* values = CreateValueArray(&driver.constant, driver.blob);
    ValueArrayMask* mask = CreateValueArrayMask(&driver.constant, driver.blob);
    // Four zeros serve both uses below: the first three as Euler angles and all four as quaternion
    // components.
    const float zero[4] = {0, 0, 0, 0};
    // The loop variable is the very value m_EulerOrders points to, so each turn tests another
    // order.
    for (order = 0; order < 6; ++order)
    {
        ProjectClipValues(*driver.defaults, zero, entry, 4, *values, *mask, false, nullptr);
        const math::float4 q = values->m_QuaternionValues.Get()[0];
        EXPECT_NEAR(q.w, 1, 1e-6f) << order;
        EXPECT_TRUE(mask->m_QuaternionValues.Get()[0]);
    }
    // The loop left order at 6, past the last one tested, so it has to be reset before the next
    // projection.
    order = 0;
    // Angles are in degrees. A quarter turn has a half angle of 45 degrees, whose sine and cosine
    // are both 0.7071068, hence equal x and w.
    const float quarter[3] = {90, 0, 0};
    ProjectClipValues(*driver.defaults, quarter, entry, 4, *values, *mask, false, nullptr);
    EXPECT_NEAR(values->m_QuaternionValues.Get()[0].x, 0.7071068f, 1e-5f);
    EXPECT_NEAR(values->m_QuaternionValues.Get()[0].w, 0.7071068f, 1e-5f);
    entry.m_EulerCurves = &none;
    entry.m_RotationCurves = &first;
    // A quaternion of zeros has no length to normalize by, so the projection must give the
    // identity instead of dividing by zero.
    ProjectClipValues(*driver.defaults, zero, entry, 4, *values, *mask, false, nullptr);
    EXPECT_EQ(values->m_QuaternionValues.Get()[0].w, 1);

    // Ints: plain values, and object references looked up in the table (past it: 0).
    const int32_t table[2] = {111, 222};
    // With the flag set, the sampled number is an index into the table and not the value itself.
    uint16_t isReference = 1;
    entry.m_RotationCurves = &none;
    entry.m_IntCurves = &first;
    entry.m_ObjectReferenceFlags = &isReference;
    entry.m_ObjectReferenceTable = table;
    entry.m_ObjectReferenceCount = 2;
    // Sampled 1 picks table[1], which is 222. The 5 used next is not below the count of 2 and must
    // give 0 without reading past the table.
    const float slot[1] = {1};
    ProjectClipValues(*driver.defaults, slot, entry, 4, *values, *mask, false, nullptr);
    EXPECT_EQ(values->m_IntValues.Get()[0], 222);
    const float past[1] = {5};
    ProjectClipValues(*driver.defaults, past, entry, 4, *values, *mask, false, nullptr);
    EXPECT_EQ(values->m_IntValues.Get()[0], 0);
    // Clearing the flag through the pointer turns the same curve into a plain int; the table is
    // still set but no longer used.
    isReference = 0;
    const struct
    {
        float value;
        int32_t stored;
    } plain[] = {{-3.7f, -3}, {std::nanf(""), 0}, {3e9f, INT32_MAX}, {-INFINITY, INT32_MIN}};
    for (const auto& p : plain)
    {
        // A single float is enough as curve data, because curve 0 is the only one still bound.
        ProjectClipValues(*driver.defaults, &p.value, entry, 4, *values, *mask, false, nullptr);
        EXPECT_EQ(values->m_IntValues.Get()[0], p.stored) << p.value;
    }
}

TEST_F(ClipPlayableTest, EventRanges)
{
    // Length 1 makes seconds and cycles the same number, which keeps the expected ranges easy to
    // read.
    AnimationClip* clip = driver.AddClip(moving, PositionCurves(), 1.0f, true);
    clip->GetEvents().push_back(AnimationEvent());
    AnimationClipPlayable* playable = New<AnimationClipPlayable>();
    playable->SetClip(clip);
    dynamic_array<ClipEventInfo> infos(kMemTest);
    playable->CollectClipEventInfos(infos, 1);
    EXPECT_TRUE(infos.empty()) << "no range before the first moving frame";

    // The first moving frame includes an event exactly at the start.
    playable->AdvanceLocalTime(0.1);
    EXPECT_EQ(playable->GetEventFlags(), AnimationClipPlayable::kEventIncludeStart);
    playable->CollectClipEventInfos(infos, 1);
    ASSERT_EQ(infos.size(), 1u);
    // The tolerance has to be far below 1e-6, or a start left at 0 would pass as well.
    EXPECT_NEAR(infos[0].m_PreviousTime, -1e-6f, 1e-9f);
    EXPECT_NEAR(infos[0].m_Time, 0.1f, 1e-6f);
    EXPECT_EQ(infos[0].m_ClipInstanceID, clip->GetInstanceID());
    // From the second moving frame on, the range is an ordinary one and the start gets no special
    // treatment.
    playable->AdvanceLocalTime(0.1);
    EXPECT_EQ(playable->GetEventFlags(), AnimationClipPlayable::kEventPlainFrame);
    EXPECT_EQ(playable->GetEventState(), 2);

    // A reverse looped clip that wrapped once reports a time one length below.
    playable->SetClipSpeed(-1);
    // The value 1.1 wraps to 0.1 and is then lowered by one length, giving -0.9. The value 0.9
    // lies in the first cycle and is reported as the previous time.
    playable->SetTimeParameter(1.1f, 0.9f);
    // Emptied before collecting, so the size check counts the entries of this call alone.
    infos.clear();
    playable->CollectClipEventInfos(infos, 0.5f);
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_NEAR(infos[0].m_PreviousTime, 0.9f, 1e-5f);
    EXPECT_NEAR(infos[0].m_Time, 0.1f - 1.0f, 1e-5f);
    // The weight given to the collecting call is handed on unchanged.
    EXPECT_EQ(infos[0].m_Weight, 0.5f);

    // Weight 0 on a plain frame reports nothing.
    infos.clear();
    playable->CollectClipEventInfos(infos, 0);
    EXPECT_TRUE(infos.empty());
}

// Under a state machine the event range takes the state's speed multiplier, and a state
// left this frame (event code 26) reports nothing past the end of the transition that left
// it; an end on a whole cycle is then exclusive.
TEST_F(ClipPlayableTest, EventRangesUnderAStateMachine)
{
    AnimationClip* clip = driver.AddClip(moving, PositionCurves(), 1.0f, true);
    clip->GetEvents().push_back(AnimationEvent());
    AnimationClipPlayable* playable = New<AnimationClipPlayable>();
    playable->SetClip(clip);
    // State 2 is what EventRanges sees after its second advance, so the playable acts here as one
    // that is already playing.
    playable->SetEventState(2);
    playable->SetClipSpeed(2);
    AnimatorStateInfo info;
    // With clip speed 2 the product would be 1, so the reported 2 proves that the multiplier is
    // left out until state memory is set.
    info.m_SpeedMultiplier = 0.5f;
    playable->SetStateInfo(info);
    dynamic_array<ClipEventInfo> infos(kMemTest);
    playable->SetTimeParameter(0.2f, 0.4f);
    playable->CollectClipEventInfos(infos, 1);
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0].m_Speed, 2.0f) << "no state memory: the clip's own speed";

    kinetor::animation::StateMachineMemory memory;
    // The playable keeps the address and not a copy: the loop below changes memory afterwards, and
    // the results follow.
    playable->SetStateMemory(&memory);
    // Speed 1 times the multiplier 0.5 is the 0.5 expected in every case.
    playable->SetClipSpeed(1);
    struct Case
    {
        const char* what;
        float start, duration;
        bool fixed;
        float previous, time;
        float expectedTime, expectedPrevious;
        bool inclusive;
    };
    // The end is start plus duration. 0.5 + 0.25 = 0.75 cuts the time 0.9 back to 0.75; 0.25 s on
    // a 1 s clip ends at 0.5; 0.75 + 0.25 = 1.0 cuts 1.1 back and excludes the end. In the last
    // case 0.95 lies beyond 0.8, so nothing is cut. The previous time never changes.
    const Case cases[] = {
        {"clamped at the end of a normalized transition", 0.5f, 0.25f, false, 0.7f, 0.9f, 0.75f, 0.7f, true},
        {"a fixed duration is in seconds", 0.25f, 0.25f, true, 0.3f, 0.9f, 0.5f, 0.3f, true},
        {"an end on a whole cycle is exclusive", 0.75f, 0.25f, false, 0.9f, 1.1f, 1.0f, 0.9f, false},
        {"a range before the end is left alone", 0.5f, 0.45f, false, 0.6f, 0.8f, 0.8f, 0.6f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        memory.m_TransitionStartTime = c.start;
        memory.m_TransitionDuration = c.duration;
        memory.m_FixedTransition = c.fixed;
        playable->SetEventFlags(26);
        // The previous time comes first, then the current one.
        playable->SetTimeParameter(c.previous, c.time);
        infos.clear();
        playable->CollectClipEventInfos(infos, 1);
        ASSERT_EQ(infos.size(), 1u);
        EXPECT_NEAR(infos[0].m_Time, c.expectedTime, 1e-5f);
        EXPECT_NEAR(infos[0].m_PreviousTime, c.expectedPrevious, 1e-5f);
        EXPECT_EQ(infos[0].m_EndInclusive, c.inclusive);
        EXPECT_EQ(infos[0].m_Speed, 0.5f) << "speed times the state's multiplier";
    }
}

// Only input 1 of two is connected, so the mixer also has to cope with an empty input 0. The
// second half compares two kinds of input that cannot be sampled and expects the same mix from
// both.
TEST_F(ClipPlayableTest, MixerCases)
{
    AnimationClip* clip = driver.AddClip(rising, FloatCurves());
    struct Case
    {
        const char* what;
        float weight;
        double delay;
        float value;
        bool written;
    };
    // The clip's float is 3.5 at 0.5 s; the default is 10.
    const Case cases[] = {
        {"one input at 0.5 plus half the defaults", 0.5f, 0, 0.5f * 3.5f + 0.5f * 10, true},
        {"at 1.0 a pass-through", 1.0f, 0, 3.5f, true},
        {"a still-delayed only input gives the empty result", 1.0f, 1.0, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AnimationMixerPlayable* mixer = New<AnimationMixerPlayable>();
        mixer->SetInputCount(2);
        AnimationClipPlayable* playable = ClipPlayable(clip, 0.5);
        playable->SetDelay(c.delay);
        // Output 0 of the clip playable goes to input 1 of the mixer, the same index that gets the
        // weight below.
        ASSERT_TRUE(ConnectAnimationPlayables(playable, mixer, 0, 1));
        mixer->SetInputWeight(1, c.weight);
        driver.Bind(*mixer);
        // The flags start raised and the value at 0, so an unwritten result has to be cleared by
        // the evaluation itself.
        SetValueArrayMask(*driver.buffers->m_ValueMask, true);
        driver.buffers->m_Values->m_FloatValues.Get()[0] = 0;
        driver.Evaluate(*mixer);
        EXPECT_EQ(driver.FloatWritten(0), c.written);
        // When nothing was written the buffer's content has no meaning, so the value is checked
        // only for written cases.
        if (c.written)
        {
            EXPECT_NEAR(driver.Float(0), c.value, 1e-5f);
        }
    }

    // An input whose sampling cache does not fit its clip mixes, frame after frame, like an
    // input whose clip is missing from the bindings.
    AnimationClip* stray = ProduceAnimationObject<AnimationClip>();
    // Uses the same curves as the bound clip, so the two differ only in having a binding.
    stray->CreateMuscleClip(64)->m_Clip.Set(&rising.GetClip());
    struct Mixed
    {
        float value;
        bool written;
    };
    // Lives outside the lambda so that the test can still reach the playable made by the last call
    // and detach its clip.
    AnimationClipPlayable* playable = nullptr;
    // Builds a new mixer and clip playable, plays two frames and returns value and flag of float 0
    // for each. With misfit set, the cache claims one segment too many for as long as the frames
    // run.
    const auto mixTwoFrames = [&](AnimationClip* input, bool misfit) {
        AnimationMixerPlayable* mixer = New<AnimationMixerPlayable>();
        mixer->SetInputCount(2);
        playable = ClipPlayable(input, 0.5);
        EXPECT_TRUE(ConnectAnimationPlayables(playable, mixer, 0, 1));
        mixer->SetInputWeight(1, 0.5f);
        driver.Bind(*mixer);
        ClipSamplingCache* cache = playable->GetMemory().m_Cache;
        // An input without a binding may have no cache, so each use of the cache below is guarded.
        const uint32_t segments = cache != nullptr ? cache->m_SegmentCount : 0;
        if (misfit && cache != nullptr)
            cache->m_SegmentCount = segments + 1;
        std::vector<Mixed> frames;
        for (int frame = 0; frame < 2; ++frame)
        {
            SetValueArrayMask(*driver.buffers->m_ValueMask, true);
            driver.buffers->m_Values->m_FloatValues.Get()[0] = 0;
            driver.Evaluate(*mixer);
            frames.push_back(Mixed{driver.Float(0), driver.FloatWritten(0)});
        }
        // The true count is restored before returning, as the cache belongs to the playable, which
        // lives on in the graph.
        if (cache != nullptr)
            cache->m_SegmentCount = segments;
        return frames;
    };
    const std::vector<Mixed> unbound = mixTwoFrames(stray, false);
    // Must come before the next mixTwoFrames call, which overwrites playable and would lose the
    // one still holding stray.
    playable->SetClip(nullptr);
    // Created after the unbound run, so the single error counted below comes from the two misfit
    // frames alone.
    LogCapture log;
    const std::vector<Mixed> misfit = mixTwoFrames(clip, true);
    EXPECT_EQ(log.Count("Clip sampling cache or buffer does not fit the clip"), 1u);
    ASSERT_EQ(misfit.size(), unbound.size());
    for (size_t frame = 0; frame < misfit.size(); ++frame)
    {
        EXPECT_EQ(misfit[frame].written, unbound[frame].written) << frame;
        // Exact equality is intended: both inputs should take the same no-clip route, leaving no
        // rounding difference to allow for.
        EXPECT_EQ(misfit[frame].value, unbound[frame].value) << frame;
    }
    DestroySingleObject(stray);
}

// Generic root motion with a looping, loop-blended clip whose root moves x = 2t: the root motion
// node's start and stop are re-expressed under the motion at the clip's start and stop before
// the loop correction, so the node keeps its sampled place relative to the motion; without an
// avatar naming the node the correction pulls it back by the whole start-to-stop distance.
TEST_F(ClipPlayableTest, GenericRootMotionExpressesTheRootNodeUnderTheMotion)
{
    // The deltas give each curve's start and stop value: x goes from 0 to 2 over the one-second
    // clip, while y and z stay at 0.
    ClipConstantBuilder walking;
    walking.Streamed(EncodeStreamedKeys({{0, 0, 0, 0, 2, 0}, {0, 1, 0, 0, 0, 0}, {0, 2, 0, 0, 0, 0}}), 3)
        .Index(7, 0)
        .Index(8, 1)
        .Index(9, 2)
        .Deltas({{0, 2}, {0, 0}, {0, 0}});
    // The driver's own buffers are freed and replaced, since this test reads m_Motion and needs
    // buffers made for root motion. Both steps use the driver's allocator.
    FreeEvaluationBuffers(driver.buffers, driver.allocator);
    driver.buffers = CreateEvaluationBuffers(&driver.constant, true, false, true, driver.allocator);
    driver.context.m_HasRootMotion = true;
    AnimationClip* clip = driver.AddClip(walking, PositionCurves(), 1.0f, true, true);

    // Two nodes: the motion node (1) is bound to position value 0.
    skeleton::Skeleton* avatarSkeleton = avatar_test::BuildSkeleton(driver.blob, {-1, 0}, {10, 11});
    skeleton::Skeleton* motionSkeleton = avatar_test::BuildSkeleton(driver.blob, {-1, 0}, {10, 11});
    skeleton::SkeletonPose* avatarPose = skeleton::CreatePose(2, driver.blob);
    skeleton::SkeletonPose* defaultPose = skeleton::CreatePose(2, driver.blob);
    AvatarConstant* avatar =
        CreateAvatarConstant(avatarSkeleton, avatarPose, defaultPose, nullptr, motionSkeleton, 1, math::xform{}, driver.allocator);
    ASSERT_NE(avatar, nullptr);
    TransformBinding skeletonValues[2];
    // Ties node 1, the motion node, to position value 0, the one the clip's curves write. Node 0
    // keeps its default binding.
    skeletonValues[1].m_Position = 0;
    driver.context.m_SkeletonValueIndices = skeletonValues;

    struct Case
    {
        const char* what;
        const AvatarConstant* avatar;
        float x;
    };
    // At 0.5 s the sampled x is 1. Under the motion, start and stop both become 0, so the node
    // stays at 1. Otherwise they are 0 and 2, and half of that distance is taken off at mid-cycle:
    // 1 - 1 = 0.
    const Case cases[] = {
        {"the avatar names the node: start and stop are both at the motion, no correction", avatar, 1.0f},
        {"no avatar: half the start-to-stop distance taken off at the half cycle", nullptr, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Set before the playable is made and bound, so binding and evaluation both see the avatar
        // of this case.
        driver.context.m_Avatar = c.avatar;
        AnimationClipPlayable* playable = ClipPlayable(clip, 0.5);
        driver.Bind(*playable);
        driver.Evaluate(*playable);
        EXPECT_NEAR(driver.buffers->m_Motion->m_MotionStopX.t.x, 2.0f, 1e-5f) << "the motion at the stop is the root's";
        EXPECT_NEAR(driver.Position().x, c.x, 1e-5f);
    }
    // The context drops both pointers before the avatar is destroyed and before skeletonValues
    // goes out of scope.
    driver.context.m_Avatar = nullptr;
    driver.context.m_SkeletonValueIndices = nullptr;
    DestroyAvatarConstant(avatar, driver.allocator);
}

// The run form of a clip's float bindings writes what the per-value map writes, bit for bit:
// random maps of bound runs (curves in value order from a random start), unbound runs and
// scattered single values, with and without the unbound flag. Maps whose runs average fewer
// than four values, or that hold an index below -1, get no runs.
TEST(ClipFloatRuns, ProjectLikeThePerValueMap)
{
    // The seed is fixed, so a failing round can be run again with the same maps.
    std::mt19937 random(127);
    memory::KinetorAllocator allocator(kMemAnimation);
    // Large enough for every index made below: a run starts at 47 at most and goes up by at most
    // 11, and single values stop at 95.
    float curves[96];
    for (float& c : curves)
        c = std::uniform_real_distribution<float>(-5.0f, 5.0f)(random);
    int built = 0;
    for (int round = 0; round < 400; ++round)
    {
        // From 0 to 40 values, so empty maps and counts off a multiple of four both turn up.
        const uint32_t count = uint32_t(random() % 41);
        std::vector<int16_t> map;
        while (map.size() < count)
        {
            // Every third round uses stretches of one to three values, which tend to miss the
            // average of four; the others go up to twelve. The last stretch is cut off at count.
            const uint32_t length = 1 + uint32_t(random() % (round % 3 == 0 ? 3 : 12));
            const int kind = int(random() % 3);
            const int16_t start = int16_t(random() % 48);
            // Kind 0 is unbound, kind 1 counts upward from start, and kind 2 jumps about at
            // random.
            for (uint32_t k = 0; k < length && map.size() < count; ++k)
                map.push_back(kind == 0 ? int16_t(-1) : kind == 1 ? int16_t(start + k) : int16_t(random() % 96));
        }
        SCOPED_TRACE(::testing::Message() << "round " << round << ", " << count << " floats");
        FloatCurveRuns* runs = CreateFloatCurveRuns(map.data(), count, allocator);
        // Null is a valid answer for a map that does not suit runs, and there is then nothing to
        // compare.
        if (runs == nullptr)
            continue;
        ++built;
        uint32_t covered = 0;
        for (uint32_t r = 0; r < runs->m_RunCount; ++r)
        {
            // Each run has to begin where the one before it ended. With the total checked below,
            // this proves that the runs cover every value once, without gaps or overlaps.
            EXPECT_EQ(runs->m_Runs[r].m_FirstValue, covered);
            covered += runs->m_Runs[r].m_Length;
        }
        EXPECT_EQ(covered, count);
        // The limit of four values per run on average, written without a division.
        EXPECT_LE(runs->m_RunCount * 4, count);

        memory::ChainedAllocator blob(4096, kMemAnimation);
        ValueArrayConstant* constant = CreateValueArrayConstant(kFloatType, count, blob);
        ValueArray* defaults = CreateValueArray(constant, blob);
        // Every default is different, so a value taken from the wrong index shows up in the
        // comparison.
        for (uint32_t i = 0; i < count; ++i)
            defaults->m_FloatValues.Get()[i] = float(i) + 0.5f;
        ClipBindingEntry entry;
        entry.m_FloatCurves = map.data();
        const bool unbound = round % 2 == 1;
        ValueArray* expected = CreateValueArray(constant, blob);
        ValueArray* actual = CreateValueArray(constant, blob);
        ValueArrayMask* expectedMask = CreateValueArrayMask(constant, blob);
        ValueArrayMask* actualMask = CreateValueArrayMask(constant, blob);
        // Pre-filled with true in even rounds and false in odd ones, so that an entry the run form
        // fails to write can show up against the expected mask.
        SetValueArrayMask(*actualMask, !unbound);
        ProjectClipValues(*defaults, curves, entry, 4, *expected, *expectedMask, unbound, nullptr);
        // The same inputs as the line above; the added runs argument is what selects the run form.
        ProjectClipValues(*defaults, curves, entry, 4, *actual, *actualMask, unbound, nullptr, runs);
        // Compared as bytes, which also tells 0 from -0, as a float comparison would not.
        EXPECT_EQ(std::memcmp(actual->m_FloatValues.Get(), expected->m_FloatValues.Get(), sizeof(float) * count), 0);
        EXPECT_EQ(std::memcmp(actualMask->m_FloatValues.Get(), expectedMask->m_FloatValues.Get(), count), 0);
        // The runs come from the allocator and not from the round's blob, so they are destroyed by
        // hand.
        DestroyFloatCurveRuns(runs, allocator);
    }
    EXPECT_GT(built, 50) << "the run form is taken often enough to be compared";

    // No value is one above its left neighbour, so this would be eight runs of one value each.
    const int16_t scattered[8] = {5, 1, 7, 3, 0, 6, 2, 4};
    EXPECT_EQ(CreateFloatCurveRuns(scattered, 8, allocator), nullptr);
    // The -2 is below -1, the only negative index with a meaning, and one such entry is enough to
    // refuse the whole map.
    const int16_t invalid[8] = {0, 1, 2, 3, -2, 5, 6, 7};
    EXPECT_EQ(CreateFloatCurveRuns(invalid, 8, allocator), nullptr);
    EXPECT_EQ(CreateFloatCurveRuns(nullptr, 8, allocator), nullptr);
    // Two runs of four, exactly the lowest average accepted: curves 10 to 13, then an unbound run
    // marked by first curve -1.
    const int16_t inOrder[8] = {10, 11, 12, 13, -1, -1, -1, -1};
    FloatCurveRuns* two = CreateFloatCurveRuns(inOrder, 8, allocator);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->m_RunCount, 2u);
    EXPECT_EQ(two->m_Runs[1].m_FirstCurve, -1);
    DestroyFloatCurveRuns(two, allocator);
}

// A clip's one-walk accumulation into a mixer's sum leaves its scratch buffers, the sum, its
// flags and its weights bit for bit as the pass followed by the weighted add does: random
// float-only value arrays (counts off the four-value lanes too), binding maps in runs or
// scattered, prior accumulations, write defaults on and off with base values, and the cases
// the one walk leaves to the plain form (additive, loop blending).
TEST_F(ClipPlayableTest, OneWalkAccumulationMatchesThePassAndAdd)
{
    std::mt19937 random(1270);
    std::uniform_real_distribution<float> value(-3.0f, 3.0f);
    constexpr uint32_t kCurves = 24;
    std::vector<std::vector<float>> frames(8, std::vector<float>(kCurves));
    for (auto& frame : frames)
        for (float& v : frame)
            v = value(random);
    ClipConstantBuilder builder;
    builder.Dense(frames, 30, 0);
    AnimationClip* clip = ProduceAnimationObject<AnimationClip>();
    ClipMuscleConstant* muscle = clip->CreateMuscleClip(64);
    muscle->m_Clip.Set(&builder.GetClip());
    // Playable times below go up to 0.39, past this stop, so with looping on some rounds sample
    // after a wrap.
    muscle->m_StopTime = 0.25f;
    muscle->m_LoopTime = true;

    // Only 16 is a multiple of four; the others leave one or three values over after the full
    // lanes.
    const uint32_t counts[] = {5, 11, 16, 23};
    for (int round = 0; round < 48; ++round)
    {
        const uint32_t count = counts[round % 4];
        SCOPED_TRACE(::testing::Message() << "round " << round << ", " << count << " floats");
        // The clip is shared by all rounds, so this is set anew each time; rounds 5, 16, 27 and 38
        // use loop blending.
        muscle->m_LoopBlend = round % 11 == 5;
        memory::ChainedAllocator blob(8192, kMemAnimation);
        ValueArrayConstant* constant = CreateValueArrayConstant(kFloatType, count, blob);
        ValueArray* defaults = CreateValueArray(constant, blob);
        ValueArray* base = CreateValueArray(constant, blob);
        for (uint32_t i = 0; i < count; ++i)
        {
            defaults->m_FloatValues.Get()[i] = value(random);
            base->m_FloatValues.Get()[i] = value(random);
        }
        std::vector<int16_t> map;
        const bool scattered = round % 6 == 1;
        while (map.size() < count)
        {
            // Stretches of four to nine values starting at 13 at most, so the highest curve is 21
            // and stays within the 24.
            const uint32_t length = 4 + uint32_t(random() % 6);
            const bool bound = random() % 3 != 0;
            const int16_t start = int16_t(random() % (kCurves - 10));
            for (uint32_t k = 0; k < length && map.size() < count; ++k)
                map.push_back(scattered ? int16_t(random() % kCurves) : bound ? int16_t(start + k) : int16_t(-1));
        }
        // Entry and context are set up by hand rather than through the driver, because the number
        // of floats changes from round to round.
        ClipBindingEntry entry;
        entry.m_Clip = clip;
        entry.m_FloatCurves = map.data();
        EvaluationContext context;
        context.m_ValueConstant = constant;
        context.m_DefaultValues = defaults;
        context.m_ClipBindings = &entry;
        context.m_ClipBindingCount = 1;
        EvaluationParams rootParams;
        EvaluationParams params;
        // The flags repeat at different intervals, so they meet in many combinations. In round 0,
        // for instance, base values are given while write defaults are off.
        params.m_Additive = round % 7 == 3;
        params.m_BaseValues = round % 2 == 0 ? base : nullptr;

        AnimationClipPlayable* playable = New<AnimationClipPlayable>();
        playable->SetClip(clip);
        playable->SetWriteDefaults(round % 3 != 0);
        playable->SetTime(0.01 * double(random() % 40));
        // Binds against this round's context, which is why every round makes a new playable.
        AllocateAnimationBindings(*playable, context);

        memory::KinetorAllocator allocator(kMemAnimation);
        EvaluationBuffers* scratch[2];
        EvaluationBuffers* sums[2];
        ValueArrayWeight* weights[2];
        // Index 0 holds the buffers of the one-walk form, index 1 those of the pass and add.
        for (int k = 0; k < 2; ++k)
        {
            scratch[k] = CreateEvaluationBuffers(constant, false, false, true, allocator);
            sums[k] = CreateEvaluationBuffers(constant, false, false, true, allocator);
            weights[k] = CreateValueArrayWeight(constant, allocator);
            ASSERT_TRUE(scratch[k] != nullptr && sums[k] != nullptr && weights[k] != nullptr);
        }
        // The same prior accumulation in both sums, and the same stale scratch.
        for (uint32_t i = 0; i < count; ++i)
        {
            // Drawn once per value, outside the inner loop, so both sides start from identical
            // content. Stale scratch data exposes a form that leaves an entry unwritten.
            const float prior = value(random), share = 0.5f * std::fabs(value(random)), stale = value(random);
            const bool started = random() % 2 == 0, staleFlag = random() % 2 == 0;
            for (int k = 0; k < 2; ++k)
            {
                sums[k]->m_Values->m_FloatValues.Get()[i] = prior;
                sums[k]->m_ValueMask->m_FloatValues.Get()[i] = started;
                weights[k]->m_FloatValues.Get()[i] = share;
                scratch[k]->m_Values->m_FloatValues.Get()[i] = stale;
                scratch[k]->m_ValueMask->m_FloatValues.Get()[i] = staleFlag;
            }
        }
        // The random value is at most 3 in size, so the weight lies between 0.05 and 0.95 and is
        // never a plain 0 or 1.
        const float w = 0.05f + 0.9f * std::fabs(value(random)) / 3.0f;

        EvaluationOutput one{scratch[0], false};
        // The root pass runs first on both sides, so the comparison is about the animation pass
        // and the accumulation alone.
        playable->ProcessRootMotion(context, rootParams, one);
        playable->AccumulateAnimation(context, params, one, *sums[0], *weights[0], w);
        // The same playable runs again at an unchanged time, so both forms sample the same moment
        // of the clip.
        EvaluationOutput plain{scratch[1], false};
        playable->ProcessRootMotion(context, rootParams, plain);
        playable->ProcessAnimation(context, params, plain);
        ValueArrayWeightedAdd(*scratch[1]->m_Values, *scratch[1]->m_ValueMask, *sums[1]->m_Values, *sums[1]->m_ValueMask, *weights[1], w);

        // Takes the element size from the pointer, so one helper compares floats as well as flags,
        // bit for bit.
        auto same = [count](const auto* a, const auto* b) { return std::memcmp(a, b, sizeof(*a) * count) == 0; };
        EXPECT_TRUE(same(scratch[0]->m_Values->m_FloatValues.Get(), scratch[1]->m_Values->m_FloatValues.Get()));
        EXPECT_TRUE(same(scratch[0]->m_ValueMask->m_FloatValues.Get(), scratch[1]->m_ValueMask->m_FloatValues.Get()));
        EXPECT_TRUE(same(sums[0]->m_Values->m_FloatValues.Get(), sums[1]->m_Values->m_FloatValues.Get()));
        EXPECT_TRUE(same(sums[0]->m_ValueMask->m_FloatValues.Get(), sums[1]->m_ValueMask->m_FloatValues.Get()));
        EXPECT_TRUE(same(weights[0]->m_FloatValues.Get(), weights[1]->m_FloatValues.Get()));
        // These buffers come from the allocator and not from the round's blob, so each side is
        // freed by hand.
        for (int k = 0; k < 2; ++k)
        {
            FreeEvaluationBuffers(scratch[k], allocator);
            FreeEvaluationBuffers(sums[k], allocator);
            DestroyValueArrayWeight(weights[k], allocator);
        }
        // Releases the bindings while the context they were made for still exists.
        playable->DeallocateBindings();
    }
    DestroySingleObject(clip);
}
