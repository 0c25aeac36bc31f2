/*
 * Checks the kernels that reset, copy, add up, normalise and blend motion records, and those that
 * turn the transform of one time step into velocities and back. Filled builds a record whose
 * values follow from one seed, so expected results can be worked out by hand. A weighted blend
 * runs in a fixed order: ClearMotionOutputForBlend empties the accumulator,
 * AddMotionOutputWeighted is called once per input, and NormalizeMotionOutput finishes with the
 * total weight. The two flags passed to the kernels select the root-motion and the human groups,
 * in that order, and the pose mask narrows the human part further.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "animation/runtime/Float4Math.h"
#include "animation/runtime/HumanPose.h"
#include "animation/runtime/MotionOutput.h"

using namespace kinetor;
using namespace kinetor::math;
using namespace kinetor::animation;

namespace motion_output_test
{
namespace
{
// A NaN on either side fails, because a comparison with NaN is false. A tolerance of 0 asks for
// equal values, though -0 and 0 still count as equal.
bool Near(const float4& a, const float4& b, float tolerance = 1e-5f)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance &&
           std::fabs(a.w - b.w) <= tolerance;
}
// Goes through float4, so the fourth slot is compared as well; expected values write it out, as in
// float3{2, 4, 6, 0}.
bool Near(const float3& a, const float3& b, float tolerance = 1e-5f) { return Near(SlotCast<float4>(a), SlotCast<float4>(b), tolerance); }

const float4 kQ = QuatNormalize(float4{0.2f, 0.4f, -0.1f, 0.8f});

// Some fields rise with the seed and others fall: 0.2 gives a left T speed of 0.2 but a Q speed of
// 0.8. Two records therefore disagree about which speed is larger, which tells a maximum per field
// from picking one record as a whole.
MotionOutput Filled(float seed)
{
    MotionOutput m;
    ResetMotionOutput(m);
    m.m_DeltaTime = 0.5f;
    m.m_Velocity = float3{seed, 1, 2, 0};
    m.m_AngularVelocity = float3{0, seed, 0, 0};
    for (xform* x : {&m.m_RootX, &m.m_MotionX, &m.m_MotionStartX, &m.m_MotionStopX, &m.m_LeftFootX, &m.m_RightFootX,
                     &m.m_LeftFootDeltaX, &m.m_RightFootDeltaX, &m.m_ExtraX})
    {
        x->t = float4{seed, 2 * seed, 3, 0};
        x->q = QuatNormalize(float4{seed, 0.1f, 0.2f, 1});
        x->s = float4{1 + seed, 1, 1, 1};
    }
    m.m_LeftFootSpeedT = seed;
    m.m_LeftFootSpeedQ = 1 - seed;
    m.m_RightFootSpeedT = 2 * seed;
    m.m_RightFootSpeedQ = 0.5f;
    m.m_GravityWeight = seed;
    m.m_MotionXZWeight = 1 - seed;
    return m;
}

const HumanPoseMask kFull = human::FullHumanPoseMask();
} // namespace

TEST(MotionOutputKernels, AccumulateAndNormalize)
{
    // q and -q add up to 2q, not zero.
    MotionOutput sum, a = Filled(0.3f), b = Filled(0.3f);
    // Both quaternions stand for the same rotation, so the add has to turn the second one over
    // before summing.
    b.m_RootX.q = -a.m_RootX.q;
    ClearMotionOutputForBlend(sum);
    EXPECT_TRUE(Near(sum.m_MotionX.q, float4{0, 0, 0, 0}, 0));
    AddMotionOutputWeighted(sum, a, true, false, kFull, 1);
    AddMotionOutputWeighted(sum, b, true, false, kFull, 1);
    EXPECT_TRUE(Near(sum.m_RootX.q, a.m_RootX.q * 2));

    // One input of 0.4 normalised with 0.4.
    MotionOutput one = Filled(0.6f);
    one.m_RootX.q = kQ;
    ClearMotionOutputForBlend(sum);
    // Set after the clear, so 9 survives only if neither the add nor the normalise touches the
    // delta time.
    sum.m_DeltaTime = 9;
    AddMotionOutputWeighted(sum, one, true, true, kFull, 0.4f);
    const float total = 0.4f;
    NormalizeMotionOutput(sum, true, true, kFull, total);
    // The rotation is not divided by the total: the weight missing from 1, here 0.6, is filled
    // with identity and the sum is normalised. Velocities and translations stay scaled, so a
    // velocity x of 0.6 ends at 0.24, while the gravity weight is divided back: 0.6 * 0.4 / 0.4 =
    // 0.6.
    EXPECT_TRUE(Near(sum.m_RootX.q, QuatNormalize(kQ * 0.4f + float4{0, 0, 0, 0.6f})));
    EXPECT_NEAR(one.m_GravityWeight, sum.m_GravityWeight, 1e-6f);
    EXPECT_NEAR(one.m_MotionXZWeight, sum.m_MotionXZWeight, 1e-6f);
    EXPECT_TRUE(Near(sum.m_Velocity, one.m_Velocity * 0.4f));
    EXPECT_TRUE(Near(sum.m_LeftFootX.t, one.m_LeftFootX.t * 0.4f));
    EXPECT_EQ(9.0f, sum.m_DeltaTime);

    // A first rotation with no positive component meets the empty accumulator with a dot
    // product of -0: it is turned over, so the missing weight fills towards the same rotation.
    const float4 negative = QuatNormalize(float4{-0.2f, -0.4f, -0.1f, -0.8f});
    one.m_RootX.q = negative;
    ClearMotionOutputForBlend(sum);
    AddMotionOutputWeighted(sum, one, true, false, kFull, 0.4f);
    NormalizeMotionOutput(sum, true, false, kFull, total);
    // The w of negative is about -0.868. Turned over and scaled it gives 0.347, and the fill
    // brings it to 0.947. Without the turn it would be -0.347 + 0.6 = 0.253, a much larger
    // rotation after normalising.
    EXPECT_TRUE(Near(sum.m_RootX.q, QuatNormalize(-negative * 0.4f + float4{0, 0, 0, 0.6f})));

    // Foot speeds take the larger value; zero total weight leaves weights undivided and
    // rotations identity.
    MotionOutput fast = Filled(0.9f), slow = Filled(0.1f);
    ClearMotionOutputForBlend(sum);
    AddMotionOutputWeighted(sum, fast, false, true, kFull, 0.5f);
    AddMotionOutputWeighted(sum, slow, false, true, kFull, 0.5f);
    // The weights of 0.5 do not scale the speeds, and each field takes its own maximum: T comes
    // from fast (0.9 against 0.1), Q from slow (1 - 0.1 against 1 - 0.9).
    EXPECT_EQ(0.9f, sum.m_LeftFootSpeedT);
    EXPECT_EQ(0.9f, sum.m_LeftFootSpeedQ);
    EXPECT_EQ(1.8f, sum.m_RightFootSpeedT);
    ClearMotionOutputForBlend(sum);
    NormalizeMotionOutput(sum, true, true, kFull, 0.0f);
    // With nothing added the missing weight is the full 1, so the fill alone gives the identity.
    // Dividing the gravity weight here would be 0 / 0 and leave NaN.
    EXPECT_TRUE(Near(sum.m_RootX.q, float4{0, 0, 0, 1}, 0));
    EXPECT_EQ(0.0f, sum.m_GravityWeight);
}

TEST(MotionOutputKernels, CopyBlendAndEnabledGroups)
{
    // Weight 1 copies the enabled groups and leaves the delta time.
    MotionOutput a = Filled(0.2f), b = Filled(0.7f);
    a.m_DeltaTime = 3;
    BlendMotionOutput(a, b, true, true, kFull, 1.0f);
    EXPECT_EQ(3.0f, a.m_DeltaTime);
    // Equal bytes show a real copy; interpolating at weight 1 could round differently.
    EXPECT_EQ(0, memcmp(&a.m_RootX, &b.m_RootX, sizeof(xform)));
    EXPECT_EQ(0, memcmp(&a.m_RightFootDeltaX, &b.m_RightFootDeltaX, sizeof(xform)));
    EXPECT_EQ(b.m_GravityWeight, a.m_GravityWeight);
    MotionOutput n = Filled(0.2f);
    // A NaN weight has to end in the copy as well. Interpolating with it would put NaN into the
    // velocity, which never compares equal.
    BlendMotionOutput(n, b, true, false, kFull, NAN);
    EXPECT_EQ(b.m_Velocity.x, n.m_Velocity.x);

    // Human flag with bit 56 clear: the left foot is left alone by every kernel.
    HumanPoseMask noLeft = kFull;
    human::SetMaskBit(noLeft, 56, false);
    const MotionOutput original = Filled(0.2f);
    MotionOutput c = original;
    CopyMotionOutput(c, b, false, true, noLeft);
    BlendMotionOutput(c, b, false, true, noLeft, 0.5f);
    AddMotionOutputWeighted(c, b, false, true, noLeft, 0.5f);
    NormalizeMotionOutput(c, false, true, noLeft, 0.5f);
    EXPECT_EQ(0, memcmp(&c.m_LeftFootX, &original.m_LeftFootX, sizeof(xform)));
    EXPECT_EQ(0, memcmp(&c.m_LeftFootDeltaX, &original.m_LeftFootDeltaX, sizeof(xform)));
    EXPECT_EQ(original.m_LeftFootSpeedT, c.m_LeftFootSpeedT);
    // The right foot must change, which shows that the kernels did run and that clearing bit 56
    // does not hold it back.
    EXPECT_NE(original.m_RightFootX.t.x, c.m_RightFootX.t.x);
    // Without the root-motion flag and without mask bit 0 the root group stays too.
    HumanPoseMask noRoot = kFull;
    human::SetMaskBit(noRoot, 0, false);
    MotionOutput r = original;
    CopyMotionOutput(r, b, false, true, noRoot);
    // The two weights are gated differently. With bit 0 clear the gravity weight keeps 0.2, while
    // the XZ weight still comes over as 1 - 0.7 = 0.3.
    EXPECT_EQ(original.m_GravityWeight, r.m_GravityWeight);
    EXPECT_EQ(b.m_MotionXZWeight, r.m_MotionXZWeight);
    // Neither flag: nothing.
    MotionOutput none = original;
    BlendMotionOutput(none, b, false, false, kFull, 0.5f);
    EXPECT_EQ(0, memcmp(&none, &original, sizeof(MotionOutput)));

    // A half blend interpolates, takes the short way for rotations and the larger speed.
    MotionOutput h = Filled(0.2f), k = Filled(0.6f);
    k.m_MotionX.q = -k.m_MotionX.q;
    // The blend writes into h, so its start values are saved for the expected results.
    const MotionOutput before = h;
    BlendMotionOutput(h, k, true, true, kFull, 0.5f);
    EXPECT_TRUE(Near(h.m_MotionX.t, (before.m_MotionX.t + k.m_MotionX.t) * 0.5f));
    EXPECT_TRUE(Near(h.m_MotionX.s, (before.m_MotionX.s + k.m_MotionX.s) * 0.5f));
    // k holds the negated rotation, so -k.m_MotionX.q lies on the same side as the start value,
    // and the blend has to head there and normalise again.
    EXPECT_TRUE(Near(h.m_MotionX.q, QuatNormalize(before.m_MotionX.q + (-k.m_MotionX.q - before.m_MotionX.q) * 0.5f)));
    // Speeds are not interpolated: the maximum of 0.4 and 1.2 comes from k, that of 0.8 and 0.4
    // from the start values.
    EXPECT_EQ(k.m_RightFootSpeedT, h.m_RightFootSpeedT);
    EXPECT_EQ(before.m_LeftFootSpeedQ, h.m_LeftFootSpeedQ);

    MotionOutput kept = Filled(0.4f);
    // The root transform and the XZ weight (1 - 0.4 = 0.6) survive, while the velocity, the left
    // foot and the delta time go back to zero.
    ResetMotionOutputKeepRoot(kept);
    EXPECT_EQ(0.4f, kept.m_RootX.t.x);
    EXPECT_EQ(0.6f, kept.m_MotionXZWeight);
    EXPECT_EQ(0.0f, kept.m_Velocity.x);
    EXPECT_EQ(0.0f, kept.m_LeftFootX.t.x);
    EXPECT_EQ(0.0f, kept.m_DeltaTime);
}

TEST(MotionOutputKernels, ResetGivesIdentitiesAndTheBlendStartGivesEmptyRotations)
{
    struct Case
    {
        bool forBlend;
        float4 rotation;
        float deltaTime;
    };
    // A plain reset also zeroes the delta time, while the blend start keeps the 0.5 written by
    // Filled. The blend start uses zero rotations because an identity would count as an extra
    // input in the sum.
    const Case cases[] = {{false, float4{0, 0, 0, 1}, 0.0f}, {true, float4{0, 0, 0, 0}, 0.5f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.forBlend ? "blend start" : "reset");
        MotionOutput m = Filled(0.3f);
        if (c.forBlend)
            ClearMotionOutputForBlend(m);
        else
            ResetMotionOutput(m);
        EXPECT_EQ(c.deltaTime, m.m_DeltaTime);
        EXPECT_TRUE(Near(m.m_Velocity, float3{}, 0));
        EXPECT_TRUE(Near(m.m_AngularVelocity, float3{}, 0));
        for (const xform* x : {&m.m_RootX, &m.m_MotionX, &m.m_MotionStartX, &m.m_MotionStopX, &m.m_LeftFootX, &m.m_RightFootX,
                               &m.m_LeftFootDeltaX, &m.m_RightFootDeltaX, &m.m_ExtraX})
        {
            // Passing the translation's own w as the expected value leaves that slot out of the
            // check. The scale check below does the same by putting 1 there.
            EXPECT_TRUE(Near(x->t, float4{0, 0, 0, x->t.w}, 0));
            EXPECT_TRUE(Near(x->q, c.rotation, 0));
            EXPECT_TRUE(Near(float4{x->s.x, x->s.y, x->s.z, 1}, float4{1, 1, 1, 1}, 0));
        }
        for (float f : {m.m_LeftFootSpeedT, m.m_LeftFootSpeedQ, m.m_RightFootSpeedT, m.m_RightFootSpeedQ, m.m_GravityWeight,
                        m.m_MotionXZWeight})
            EXPECT_EQ(0.0f, f);
    }
}

TEST(MotionOutputKernels, VelocitiesAndTransforms)
{
    MotionOutput m;
    ResetMotionOutput(m);
    m.m_DeltaTime = 0.5f;
    // The axis has unit length. A turn of 0.9 radians in a step of 0.5 is a rate of 1.8, so the
    // angular velocity is (0, 1.08, 1.44).
    const float4 q = QuatAxisAngle(0, 0.6f, 0.8f, 0.9f);
    RotationToAngularVelocity(m, q);
    EXPECT_TRUE(Near(m.m_AngularVelocity, float3{0, 0.6f * 1.8f, 0.8f * 1.8f, 0}));
    EXPECT_TRUE(Near(AngularVelocityToRotation(m), q));
    // A rotation with w < 0 gives the angular velocity of (v, |w|).
    const float4 negative{q.x, q.y, q.z, -q.w};
    MotionOutput n = m;
    RotationToAngularVelocity(n, negative);
    EXPECT_TRUE(Near(n.m_AngularVelocity, m.m_AngularVelocity));

    xform x;
    x.t = float4{1, 2, 3, 0};
    x.q = q;
    XformToVelocities(m, x);
    EXPECT_TRUE(Near(m.m_Velocity, float3{2, 4, 6, 0}));
    // The translation is divided by the delta time (a reciprocal would round 5 / 3 and 10 / 3
    // one step off).
    MotionOutput thirds;
    // Only the delta time is set, since the velocity is all that is read afterwards. EXPECT_EQ
    // compares floats exactly and so catches a rounding step that Near would let through.
    thirds.m_DeltaTime = 3;
    TranslationToVelocity(thirds, float4{5, 10, 0.3f, 0});
    EXPECT_EQ(thirds.m_Velocity.x, 5.0f / 3.0f);
    EXPECT_EQ(thirds.m_Velocity.y, 10.0f / 3.0f);
    EXPECT_EQ(thirds.m_Velocity.z, 0.3f / 3.0f);
    // Undoes the division: 2 * 0.5 = 1 for the translation x and 1.8 * 0.5 = 0.9 radians for the
    // rotation. Velocities carry no scale, so it comes back as 1.
    const xform back = VelocitiesToXform(m);
    EXPECT_TRUE(Near(back.t, x.t));
    EXPECT_TRUE(Near(back.q, q));
    EXPECT_TRUE(Near(back.s, float4{1, 1, 1, 1}, 0));

    // Zero delta time gives zero velocities; zero angular velocity the identity.
    m.m_DeltaTime = 0;
    XformToVelocities(m, x);
    EXPECT_TRUE(Near(m.m_Velocity, float3{}, 0));
    EXPECT_TRUE(Near(m.m_AngularVelocity, float3{}, 0));
    EXPECT_TRUE(Near(AngularVelocityToRotation(m), float4{0, 0, 0, 1}, 0));
    m.m_DeltaTime = 1;
    // The identity has a zero vector part and so no axis to normalise; the result must be zero,
    // not NaN.
    RotationToAngularVelocity(m, float4{0, 0, 0, 1});
    EXPECT_TRUE(Near(m.m_AngularVelocity, float3{}, 0));
}
} // namespace motion_output_test
