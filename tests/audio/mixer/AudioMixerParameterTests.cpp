// The mixer's parameter state: decibels to gain, the transition curves, transition timing and
// restarts, and exposed values overriding the snapshots until cleared.
#include <gtest/gtest.h>

#include <cmath>

#include "audio/mixer/AudioMixerConstantBuilder.h"
#include "audio/mixer/AudioMixerMath.h"
#include "audio/mixer/AudioMixerRuntime.h"

using namespace audiomixer;

TEST(AudioMixerMath, DecibelsToGain)
{
    struct Case
    {
        float decibels;
        float gain;
    };
    // The value 6.0206 is 20 * log10(2), so it doubles the gain and its negative halves it. -20 dB
    // gives 10^(-20/20) = 0.1.
    const Case cases[] = {{-80.0f, 0.0f}, {-120.0f, 0.0f}, {-6.0206f, 0.5f}, {0.0f, 1.0f}, {6.0206f, 2.0f}, {-20.0f, 0.1f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.decibels);
        EXPECT_NEAR(DecibelsToGain(c.decibels), c.gain, 1e-3f);
    }
    // NaN has to end as silence, since a NaN gain would turn each sample it multiplies into NaN.
    EXPECT_EQ(DecibelsToGain(NAN), 0.0f);
    EXPECT_NEAR(DecibelsToGain(-6.0206f), std::pow(10.0f, -6.0206f / 20.0f), 1e-3f);
    // The quadratic stays within 0.7 % of the exact power over the whole range.
    for (float d = -79.5f; d <= 24.0f; d += 0.37f)
    {
        const float exact = std::pow(10.0f, d / 20.0f);
        // The tolerance scales with the result. At -60 dB the gain is 0.001, where a fixed
        // tolerance of 0.001 would accept even zero.
        EXPECT_NEAR(DecibelsToGain(d), exact, 7e-3f * exact) << d;
    }
}

TEST(AudioMixerMath, TheSixTransitionCurvesAtAQuarter)
{
    // Blending from 0 to 10 at t = 0.25 gives t * 10 = 2.5, the smooth step 1.5625, the square
    // 0.625 and the root 5. Type 4 has already jumped to the end value, type 5 still waits at the
    // start value, and type 6, past the last curve, gives 0.
    const float expected[] = {2.5f, 10.0f * (3 * 0.0625f - 2 * 0.015625f), 0.625f, 5.0f, 10.0f, 0.0f, 0.0f};
    for (uint32_t type = 0; type < 7; ++type)
    {
        SCOPED_TRACE(type);
        EXPECT_NEAR(EvaluateTransition(type, 0.0f, 10.0f, 0.25f), expected[type], 1e-5f);
    }
    EXPECT_EQ(EvaluateTransition(5, 0.0f, 10.0f, 1.0f), 10.0f);
    EXPECT_EQ(EvaluateTransition(4, 3.0f, 10.0f, 0.0f), 3.0f);
    // Progress past 1 is clamped. Without that the smooth step would give 10 * (3 * 4 - 2 * 8) =
    // -40.
    EXPECT_EQ(EvaluateTransition(1, 0.0f, 10.0f, 2.0f), 10.0f);
}

namespace
{
// The runtime is destroyed in the destructor's body because it needs the allocator, and members
// are destroyed only after that body has run.
struct Parameters : testing::Test
{
    Parameters()
    {
        AudioMixerConstantDescription d;
        d.groups = {{"Master", -1, 0, 1, false, false, false, GUID(1, 0, 0, 0)}};
        d.snapshots = {{"Loud", {0.0f, 1.0f, 0.0f}, {}, {}, GUID(2, 0, 0, 0)},
                       {"Soft", {-20.0f, 1.0f, 8.0f}, {3}, {2}, GUID(3, 0, 0, 0)}};
        d.exposed = {{"Volume", 0}};
        constant = BuildAudioMixerConstant(d, allocator);
        runtime = AudioMixerRuntime::Create(*constant, allocator, 0);
    }
    ~Parameters() override { AudioMixerRuntime::Destroy(runtime, nullptr, allocator); }
    AudioMixerBlobAllocator allocator{kMemTest};
    AudioMixerConstant* constant = nullptr;
    AudioMixerRuntime* runtime = nullptr;
};
} // namespace

TEST_F(Parameters, TheStartSnapshotAppliesAtOnceAndTransitionsAdvanceWithTime)
{
    ASSERT_NE(runtime, nullptr);
    runtime->UpdateParameters(0.0f);
    EXPECT_EQ(runtime->GetCurrentValue(0), 0.0f);
    EXPECT_TRUE(runtime->HasChanged(0) && runtime->HasChanged(1));
    // Changes are measured against the last commit, so without this call the next update would
    // still report parameter 0 as changed.
    runtime->CommitParameters();
    runtime->UpdateParameters(0.0f);
    EXPECT_FALSE(runtime->HasChanged(0));

    // A transition of 0 s lands at the next update.
    runtime->BeginTransition(runtime->FindSnapshot("Soft"), 0.0f);
    runtime->UpdateParameters(1.0f / 60.0f);
    EXPECT_EQ(runtime->GetCurrentValue(0), -20.0f);
    EXPECT_EQ(runtime->GetCurrentValue(2), 8.0f);
    // Parameter 1 is 1.0 in both snapshots, so a finished transition does not mark it as changed.
    EXPECT_FALSE(runtime->HasChanged(1));

    // 2 s at 60 updates per second: 1/120 per update; square root for the override.
    runtime->BeginTransition(0, 2.0f);
    runtime->UpdateParameters(1.0f / 60.0f);
    EXPECT_NEAR(runtime->GetTransitionProgress(), 0.0083f, 1e-4f);
    runtime->UpdateParameters(1.0f / 60.0f);
    runtime->UpdateParameters(1.0f / 60.0f);
    const float t = runtime->GetTransitionProgress();
    // Three updates add 3 * (1/60) / 2 = 0.025. Parameter 0 is then at -19.5 and parameter 2 at
    // 7.8. The root curve belongs to "Soft" and does not apply on the way to "Loud"; with it,
    // parameter 2 would be near 6.74.
    EXPECT_NEAR(t, 0.025f, 1e-5f);
    EXPECT_NEAR(runtime->GetCurrentValue(0), -20.0f + t * 20.0f, 1e-4f);
    EXPECT_NEAR(runtime->GetCurrentValue(2), 8.0f - 8.0f * t, 1e-4f); // snapshot 0 blends linearly

    // Asking again for the snapshot being approached keeps the progress, changes the time.
    runtime->BeginTransition(0, 4.0f);
    EXPECT_EQ(runtime->GetTransitionProgress(), t);
    EXPECT_EQ(runtime->GetTransitionTime(), 4.0f);
    runtime->UpdateParameters(1.0f);
    // One second of the new four adds 0.25 to the 0.025 already reached.
    EXPECT_NEAR(runtime->GetTransitionProgress(), t + 0.25f, 1e-5f);
}

TEST_F(Parameters, AnExposedValueWinsUntilCleared)
{
    ASSERT_NE(runtime, nullptr);
    EXPECT_EQ(runtime->FindExposedParameter("Missing"), -1);
    const int32_t volume = runtime->FindExposedParameter("Volume");
    ASSERT_EQ(volume, 0);
    runtime->SetExposedValue(volume, -12.0f);
    runtime->UpdateParameters(0.0f);
    EXPECT_EQ(runtime->GetCurrentValue(0), -12.0f);
    runtime->CommitParameters();
    runtime->BeginTransition(1, 0.0f);
    runtime->UpdateParameters(0.0f);
    EXPECT_EQ(runtime->GetCurrentValue(0), -12.0f);
    // The snapshot underneath moved from 0 to -20, but the value in effect stayed at -12, so there
    // is nothing to report.
    EXPECT_FALSE(runtime->HasChanged(0));
    runtime->ClearExposedValue(volume);
    runtime->UpdateParameters(0.0f);
    // Clearing gives the value of the snapshot now targeted, -20, not the one that applied when
    // the value was set.
    EXPECT_EQ(runtime->GetCurrentValue(0), -20.0f);
    EXPECT_TRUE(runtime->HasChanged(0));
    EXPECT_EQ(runtime->FindSnapshot("Nothing"), -1);
}

TEST(AudioMixerParameters, NoSnapshotsGiveAnEmptyParameterSpace)
{
    AudioMixerBlobAllocator allocator(kMemTest);
    AudioMixerConstantDescription d;
    AudioMixerConstant* constant = BuildAudioMixerConstant(d, allocator);
    ASSERT_NE(constant, nullptr);
    AudioMixerRuntime* runtime = AudioMixerRuntime::Create(*constant, allocator, 3);
    ASSERT_NE(runtime, nullptr);
    EXPECT_EQ(runtime->GetParameterCount(), 0u);
    // Start snapshot 3 does not exist and falls back to 0, even though there is no snapshot 0
    // either. Update and commit then have to cope with zero parameters.
    EXPECT_EQ(runtime->GetTargetSnapshot(), 0);
    runtime->UpdateParameters(0.1f);
    runtime->CommitParameters();
    AudioMixerRuntime::Destroy(runtime, nullptr, allocator);
}
