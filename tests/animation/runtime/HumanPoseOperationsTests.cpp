/*
 * Runs the whole-pose operations on HumanPose records and compares the outcome with a plainly
 * computed expectation: masked copy and clear, mirror, weighted accumulation, blend, add,
 * subtract, weight and reset. Filled makes poses whose numbers follow from a seed, so a source and
 * a destination with different seeds show which side a value came from. Transforms are compared
 * byte for byte where an operation should be exact, and within a tolerance where rotations get
 * multiplied or normalised. Accumulation needs a fixed order: zero the sum, add the weighted
 * poses, then finish with the total weight.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "animation/runtime/Float4Math.h"
#include "animation/runtime/HumanPoseOperations.h"

using namespace kinetor;
using namespace kinetor::math;
using namespace kinetor::human;
using kinetor::animation::HumanPoseMask;

namespace human_pose_operations_test
{
namespace
{
// Compares component by component, so q and -q count as different although they are the same
// rotation. A tolerance of 0 asks for equal values, though 0 still equals -0; a NaN fails because
// its comparisons are false.
bool Near(const float4& a, const float4& b, float tolerance = 1e-5f)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance &&
           std::fabs(a.w - b.w) <= tolerance;
}
// Stricter than Near: the bytes must match, so 0 and -0 differ and the fourth components count
// too.
bool Same(const xform& a, const xform& b) { return memcmp(&a, &b, sizeof(xform)) == 0; }

typedef std::unique_ptr<HumanPose> PosePtr;

// A pose with every transform and value set to something of its own; seed varies them.
PosePtr Filled(float seed)
{
    // Initialised first, so the fields not set below hold defined values too.
    PosePtr p(new HumanPose);
    InitHumanPose(*p);
    auto transform = [seed](xform& x, int i) {
        x.t = float4{seed + float(i), -0.5f * float(i), 0.25f, 0};
        // For seeds of 0 or more, any two of these rotations have a positive dot product: w is 1
        // before normalisation and no other product is negative. The accumulation test relies on
        // that when it expects a plain weighted sum.
        x.q = QuatNormalize(float4{0.1f * float(i + 1), seed * 0.3f, -0.2f, 1});
        x.s = float4{1, 1, 1, 1};
    };
    transform(p->m_RootX, 0);
    for (int i = 0; i < kGoalCount; ++i)
    {
        transform(p->m_GoalArray[i].m_X, i + 1);
        p->m_GoalArray[i].m_WeightT = 0.5f;
        p->m_GoalArray[i].m_HintT = float3{1, 2, 3, 0};
    }
    for (int k = 0; k < kMuscleCount; ++k)
        p->m_DoFArray[k] = seed + 0.01f * float(k);
    for (int k = 0; k < kHandMuscleCount; ++k)
    {
        // The left hand falls and the right hand rises with k, so swapped hands show for k above
        // 0; at k = 0 both equal the seed.
        p->m_LeftHandPose.m_DoFArray[k] = seed - 0.02f * float(k);
        p->m_RightHandPose.m_DoFArray[k] = seed + 0.03f * float(k);
    }
    // DoF k is (seed * k, k, -k), so DoF 0 is zero for any seed and only x depends on the seed.
    for (int k = 0; k < kTDoFCount; ++k)
        p->m_TDoFArray[k] = float3{seed * float(k), float(k), -float(k), 0};
    p->m_LookAtPosition = float3{7, 8, 9, 0};
    p->m_LeftHandPose.m_GrabX.t = float4{3, 3, 3, 0};
    return p;
}

// Bit n sits in word n / 32. The tests use bit 0 for the root, 1 + k for muscle k, 56 + k for goal
// k, 61 for the right hand and 62 + k for translation DoF k, so DoF 20 is bit 82, which is bit 18
// of word2.
HumanPoseMask Mask(uint32_t word0, uint32_t word1, uint32_t word2)
{
    HumanPoseMask mask;
    mask.word0 = word0;
    mask.word1 = word1;
    mask.word2 = word2;
    return mask;
}

// Muscles must match bit for bit, while translation DoFs are compared by value and without w, a
// component that mirroring clears.
void ExpectSameValues(const HumanPose& a, const HumanPose& b)
{
    EXPECT_EQ(0, memcmp(a.m_DoFArray, b.m_DoFArray, sizeof(a.m_DoFArray)));
    EXPECT_EQ(0, memcmp(a.m_LeftHandPose.m_DoFArray, b.m_LeftHandPose.m_DoFArray, sizeof(a.m_LeftHandPose.m_DoFArray)));
    EXPECT_EQ(0, memcmp(a.m_RightHandPose.m_DoFArray, b.m_RightHandPose.m_DoFArray, sizeof(a.m_RightHandPose.m_DoFArray)));
    for (int k = 0; k < kTDoFCount; ++k)
        EXPECT_TRUE(a.m_TDoFArray[k].x == b.m_TDoFArray[k].x && a.m_TDoFArray[k].y == b.m_TDoFArray[k].y &&
                    a.m_TDoFArray[k].z == b.m_TDoFArray[k].z)
            << k;
}

void ExpectSameTransforms(const HumanPose& a, const HumanPose& b)
{
    // Covers the root and the goals; the grab transforms of the hands are not compared.
    EXPECT_TRUE(Same(a.m_RootX, b.m_RootX));
    for (int i = 0; i < kGoalCount; ++i)
        EXPECT_TRUE(Same(a.m_GoalArray[i].m_X, b.m_GoalArray[i].m_X)) << i;
}
} // namespace

TEST(HumanPoseOperations, MaskedCopies)
{
    PosePtr source = Filled(0.3f);
    PosePtr full = Filled(9), plain = Filled(9);
    CopyHumanPoseMasked(*full, *source, FullHumanPoseMask());
    CopyHumanPose(*plain, *source);
    ExpectSameTransforms(*full, *plain);
    ExpectSameValues(*full, *plain);
    EXPECT_EQ(0.5f, full->m_GoalArray[0].m_WeightT); // weights are not copied
    EXPECT_EQ(3.0f, full->m_LeftHandPose.m_GrabX.t.x);

    // The last translation DoF missing: the masked path writes 0 there.
    PosePtr almost = Filled(9);
    // 0x3FFFF sets bits 64 to 81, which ends at DoF 19. DoF 20 held (180, 20, -20) from seed 9 and
    // has to be overwritten with 0, not kept.
    CopyHumanPoseMasked(*almost, *source, Mask(0xFFFFFFFFu, 0xFFFFFFFFu, 0x3FFFFu));
    EXPECT_EQ(0.0f, almost->m_TDoFArray[20].x);
    EXPECT_EQ(0.0f, almost->m_TDoFArray[20].y);
    EXPECT_EQ(source->m_TDoFArray[19].y, almost->m_TDoFArray[19].y);
    EXPECT_EQ(source->m_DoFArray[54], almost->m_DoFArray[54]);

    // Only the root.
    PosePtr root = Filled(9);
    // What the mask leaves out is written as well: goals become the identity transform, muscles
    // and translation DoFs become 0, and none of the seed 9 values stay.
    CopyHumanPoseMasked(*root, *source, Mask(1, 0, 0));
    EXPECT_TRUE(Same(root->m_RootX, source->m_RootX));
    for (int i = 0; i < kGoalCount; ++i)
        EXPECT_TRUE(Same(root->m_GoalArray[i].m_X, xform{}));
    for (float v : root->m_DoFArray)
        EXPECT_EQ(0.0f, v);
    for (float v : root->m_RightHandPose.m_DoFArray)
        EXPECT_EQ(0.0f, v);
    for (const float3& t : root->m_TDoFArray)
        EXPECT_TRUE(t.x == 0 && t.y == 0 && t.z == 0 && t.w == 0);

    // Muscles only.
    PosePtr muscles = Filled(9);
    // With the flag set the root stays the destination's own, its x at 9 instead of 0.3, while
    // body muscles, hand muscles and translation DoFs are taken over.
    CopyHumanPose(*muscles, *source, true);
    EXPECT_TRUE(Same(muscles->m_RootX, Filled(9)->m_RootX));
    ExpectSameValues(*muscles, *source);

    // Clearing what a mask leaves out: muscle 5 (bit 6), goal 2 (bit 58), the right hand
    // (bit 61) and DoF 3 (bit 65) stay.
    PosePtr cleared = Filled(0.3f);
    HumanPoseMask mask = Mask(0, 0, 0);
    for (int bit : {6, 58, 61, 65})
        SetMaskBit(mask, bit, true);
    // Clears in place, so the parts that stay are compared with source, which was filled from the
    // same seed and is only read.
    ClearUnmaskedHumanPose(*cleared, mask);
    EXPECT_TRUE(Same(cleared->m_RootX, xform{}));
    EXPECT_TRUE(Same(cleared->m_GoalArray[2].m_X, source->m_GoalArray[2].m_X));
    EXPECT_TRUE(Same(cleared->m_GoalArray[1].m_X, xform{}));
    // Clearing goal 1 resets its transform to the identity but leaves its weight.
    EXPECT_EQ(0.5f, cleared->m_GoalArray[1].m_WeightT);
    EXPECT_EQ(source->m_DoFArray[5], cleared->m_DoFArray[5]);
    EXPECT_EQ(0.0f, cleared->m_DoFArray[4]);
    EXPECT_EQ(source->m_RightHandPose.m_DoFArray[7], cleared->m_RightHandPose.m_DoFArray[7]);
    EXPECT_EQ(0.0f, cleared->m_LeftHandPose.m_DoFArray[7]);
    EXPECT_EQ(source->m_TDoFArray[3].y, cleared->m_TDoFArray[3].y);
    EXPECT_EQ(0.0f, cleared->m_TDoFArray[4].y);
}

TEST(HumanPoseOperations, MirrorTwiceRestoresThePose)
{
    PosePtr pose = Filled(0.3f);
    // Rotations of exact unit length, so that the normalisation is exact.
    pose->m_RootX.q = float4{0.5f, 0.5f, -0.5f, 0.5f};
    for (int i = 0; i < kGoalCount; ++i)
        pose->m_GoalArray[i].m_X.q = i % 2 ? float4{-0.5f, 0.5f, 0.5f, 0.5f} : float4{0.5f, -0.5f, 0.5f, 0.5f};
    // Mirroring works in place, so the values from before are kept in a copy.
    PosePtr original(new HumanPose(*pose));
    MirrorHumanPose(*pose);
    // Some of the first 21 muscles change sign in place. Muscles 21 to 28 trade places with 29 to
    // 36, and 37 to 45 with 46 to 54, without a change of sign: muscle 28, 0.58 here, ends up in
    // 36.
    EXPECT_EQ(-original->m_DoFArray[1], pose->m_DoFArray[1]);
    EXPECT_EQ(original->m_DoFArray[0], pose->m_DoFArray[0]);
    EXPECT_EQ(original->m_DoFArray[29], pose->m_DoFArray[21]);
    EXPECT_EQ(original->m_DoFArray[37], pose->m_DoFArray[46]);
    EXPECT_EQ(original->m_LeftHandPose.m_DoFArray[4], pose->m_RightHandPose.m_DoFArray[4]);
    EXPECT_EQ(-original->m_GoalArray[kRightFootGoal].m_X.t.x, pose->m_GoalArray[kLeftFootGoal].m_X.t.x);
    // Translation DoFs 5 to 8 trade places with 9 to 12, and 13 to 16 with 17 to 20, with x
    // negated. DoF 9 has x = 0.3 * 9 = 2.7, so DoF 5 gets -2.7.
    EXPECT_EQ(-original->m_TDoFArray[9].x, pose->m_TDoFArray[5].x);
    // The last of each swapped run: DoFs 12 and 20, muscles 36 and 54.
    EXPECT_EQ(-original->m_TDoFArray[8].x, pose->m_TDoFArray[12].x);
    EXPECT_EQ(-original->m_TDoFArray[20].x, pose->m_TDoFArray[16].x);
    EXPECT_EQ(original->m_TDoFArray[20].y, pose->m_TDoFArray[16].y);
    EXPECT_EQ(original->m_DoFArray[28], pose->m_DoFArray[36]);
    EXPECT_EQ(original->m_DoFArray[45], pose->m_DoFArray[54]);
    EXPECT_EQ(-original->m_DoFArray[20], pose->m_DoFArray[20]);
    EXPECT_EQ(-original->m_RootX.t.x, pose->m_RootX.t.x);
    EXPECT_EQ(0.5f, pose->m_GoalArray[kLeftFootGoal].m_WeightT);
    MirrorHumanPose(*pose);
    // The byte comparison also fixes the sign of the quaternions. A goal's half turn h gives h * h
    // = -1, and reflecting its axis between the two mirrors gives a second -1, so q returns as q
    // and not as -q.
    ExpectSameTransforms(*pose, *original);
    ExpectSameValues(*pose, *original);
    EXPECT_EQ(7.0f, pose->m_LookAtPosition.x);
}

TEST(HumanPoseOperations, OneMirrorFlipsTheSideMusclesAndTurnsEachGoalAboutItsOwnAxis)
{
    // Front-back, nod, down-up and close keep their sign; the others of the first 21 change it.
    const float signs[21] = {1, -1, -1, 1, -1, -1, 1, -1, -1, 1, -1, -1, 1, -1, -1, 1, -1, 1, -1, 1, -1};
    PosePtr pose = Filled(0.3f);
    // Set to a nonzero value so that the clearing of w, checked at the end, can be seen.
    for (float3& t : pose->m_TDoFArray)
        t.w = 2.0f;
    PosePtr original(new HumanPose(*pose));
    MirrorHumanPose(*pose);
    for (int k = 0; k < 21; ++k)
        EXPECT_EQ(signs[k] * original->m_DoFArray[k], pose->m_DoFArray[k]) << "muscle " << k;
    // Each goal takes the other side's transform, reflected in x = 0; a foot then turns half
    // about y, a hand half about z.
    const struct
    {
        // "goal" is the slot looked at after mirroring, "from" the slot that held its value
        // before.
        int goal, from;
        // A quaternion with w = 0 is a half turn about its vector part.
        float4 turn;
    } goals[] = {
        {kLeftFootGoal, kRightFootGoal, float4{0, 1, 0, 0}},
        {kRightFootGoal, kLeftFootGoal, float4{0, 1, 0, 0}},
        {kLeftHandGoal, kRightHandGoal, float4{0, 0, 1, 0}},
        {kRightHandGoal, kLeftHandGoal, float4{0, 0, 1, 0}},
    };
    for (const auto& g : goals)
    {
        const xform& was = original->m_GoalArray[g.from].m_X;
        const xform& now = pose->m_GoalArray[g.goal].m_X;
        // Reflection in x = 0 keeps the sense of a turn about x and reverses turns about y and z,
        // so y and z of the quaternion change sign.
        const float4 reflected{was.q.x, -was.q.y, -was.q.z, was.q.w};
        // The turn is the right-hand factor, so it acts in the goal's own frame. Near rejects the
        // negated quaternion, so the sign of the result is checked too.
        EXPECT_TRUE(Near(now.q, QuatNormalize(QuatMul(reflected, g.turn)))) << "goal " << g.goal;
        EXPECT_EQ(-was.t.x, now.t.x) << "goal " << g.goal;
        EXPECT_EQ(was.t.y, now.t.y) << "goal " << g.goal;
        // Weights and hints stay with their slots.
        EXPECT_EQ(original->m_GoalArray[g.goal].m_WeightT, pose->m_GoalArray[g.goal].m_WeightT);
    }
    const float4 root = original->m_RootX.q;
    // The root gets the reflection alone, without an extra turn, and has to match with no
    // tolerance.
    EXPECT_TRUE(Near(pose->m_RootX.q, float4{root.x, -root.y, -root.z, root.w}, 0));
    // Every translation DoF is reflected and its fourth component cleared.
    for (int k = 0; k < kTDoFCount; ++k)
    {
        // Picks the partner on the other side: 7 reads 11, 11 reads 7, 14 reads 18 and 18 reads
        // 14. DoFs 0 to 4 read themselves.
        const int from = k >= 5 && k <= 8 ? k + 4 : k >= 9 && k <= 12 ? k - 4 : k >= 13 && k <= 16 ? k + 4 : k >= 17 ? k - 4 : k;
        EXPECT_EQ(-original->m_TDoFArray[from].x, pose->m_TDoFArray[k].x) << "DoF " << k;
        EXPECT_EQ(original->m_TDoFArray[from].y, pose->m_TDoFArray[k].y) << "DoF " << k;
        EXPECT_EQ(original->m_TDoFArray[from].z, pose->m_TDoFArray[k].z) << "DoF " << k;
        EXPECT_EQ(0.0f, pose->m_TDoFArray[k].w) << "DoF " << k;
    }
}

TEST(HumanPoseOperations, AccumulationAndBlends)
{
    PosePtr a = Filled(0.2f), b = Filled(0.4f);
    PosePtr sum(new HumanPose);
    // The sum starts from all-zero quaternions, since an identity would count as one more pose of
    // weight 1. Scale starts at 1.
    ZeroHumanPose(*sum);
    EXPECT_TRUE(Near(sum->m_RootX.q, float4{0, 0, 0, 0}, 0));
    EXPECT_TRUE(Near(sum->m_RootX.s, float4{1, 1, 1, 1}, 0));
    AccumulateHumanPose(*sum, *a, 0.3f);
    AccumulateHumanPose(*sum, *b, 0.3f);
    // Both root rotations lie in the same hemisphere, so neither gets negated and the plain sum is
    // the right expectation.
    const float4 accumulated = a->m_RootX.q * 0.3f + b->m_RootX.q * 0.3f;
    EXPECT_NEAR(0.3f * a->m_DoFArray[10] + 0.3f * b->m_DoFArray[10], sum->m_DoFArray[10], 1e-6f);
    // The weights add up to 0.6. The missing 0.4 goes to the identity rotation, as 0.4 added to w
    // before normalising, while translations stay as summed: the root's x is 0.3 * 0.2 + 0.3 * 0.4
    // = 0.18.
    FinishHumanPoseAccumulation(*sum, 0.6f);
    EXPECT_TRUE(Near(sum->m_RootX.q, QuatNormalize(accumulated + float4{0, 0, 0, 0.4f})));
    EXPECT_TRUE(Near(sum->m_RootX.t, a->m_RootX.t * 0.3f + b->m_RootX.t * 0.3f));

    // Opposite hemispheres accumulate the short way.
    PosePtr c = Filled(0.2f);
    // c holds a's goal rotations with the opposite sign. Summed as they are, 0.5 * q - 0.5 * q
    // would cancel and leave nothing to normalise.
    for (int i = 0; i < kGoalCount; ++i)
        c->m_GoalArray[i].m_X.q = -a->m_GoalArray[i].m_X.q;
    ZeroHumanPose(*sum);
    AccumulateHumanPose(*sum, *a, 0.5f);
    AccumulateHumanPose(*sum, *c, 0.5f);
    FinishHumanPoseAccumulation(*sum, 1.0f);
    EXPECT_TRUE(Near(sum->m_GoalArray[1].m_X.q, a->m_GoalArray[1].m_X.q));

    // Masked blend: weight 1 copies; 0 does nothing; 0.5 takes the short way.
    HumanPoseMask full = FullHumanPoseMask();
    PosePtr d = Filled(0.7f);
    BlendHumanPoseMasked(*d, *a, full, 1.0f);
    ExpectSameTransforms(*d, *a);
    ExpectSameValues(*d, *a);
    PosePtr untouched = Filled(0.7f);
    BlendHumanPoseMasked(*untouched, *a, full, 0.0f);
    ExpectSameValues(*untouched, *Filled(0.7f));
    PosePtr e = Filled(0.2f);
    e->m_RootX.q = QuatAxisAngle(0, 0, 1, 0.4f);
    PosePtr f = Filled(0.6f);
    // The turns are 0.4 and 1.0 radians about z, the second with its quaternion negated. Halfway
    // along the short way is 0.7, accepted below in either sign.
    f->m_RootX.q = -QuatAxisAngle(0, 0, 1, 1.0f);
    // Scale blends linearly: halfway from 1 to 3 is 2, and from 1 to 5 is 3.
    f->m_RootX.s = float4{3, 5, 3, 1};
    BlendHumanPoseMasked(*e, *f, full, 0.5f);
    EXPECT_TRUE(Near(e->m_RootX.s, float4{2, 3, 2, 1}));
    EXPECT_TRUE(Near(e->m_RootX.t, (Filled(0.2f)->m_RootX.t + f->m_RootX.t) * 0.5f));
    EXPECT_TRUE(Near(e->m_RootX.q, QuatAxisAngle(0, 0, 1, 0.7f), 1e-3f) || Near(e->m_RootX.q, -QuatAxisAngle(0, 0, 1, 0.7f), 1e-3f));
    EXPECT_NEAR(0.5f * 0.2f + 0.5f * 0.6f, e->m_DoFArray[0], 1e-6f);
    // Unselected parts keep their values.
    PosePtr g = Filled(0.2f);
    // This differs from the masked copy, which writes zeros to what the mask leaves out.
    BlendHumanPoseMasked(*g, *f, Mask(0, 0, 0), 0.5f);
    ExpectSameValues(*g, *Filled(0.2f));

    // Masked add: translations in the destination's frame (scaled by its scale), rotations
    // scaled by the weight; the destination keeps its scale.
    PosePtr h = Filled(0.2f);
    h->m_RootX.s = float4{2, 3, 4, 1};
    PosePtr add = Filled(0.1f);
    add->m_RootX.t = float4{1, 1, 0, 0};
    add->m_RootX.q = QuatAxisAngle(0, 1, 0, 0.5f);
    // Taken before the call because the add changes h in place.
    const xform before = h->m_RootX;
    AddHumanPoseMasked(*h, *add, full, 0.5f);
    // 0.5 * (1, 1, 0) scaled by (2, 3, 4) is (1, 1.5, 0), which is then turned by the rotation h
    // had before the add.
    EXPECT_TRUE(Near(h->m_RootX.t, before.t + QuatRotate(before.q, float4{1.0f, 1.5f, 0, 0})));
    EXPECT_TRUE(Near(h->m_RootX.s, float4{2, 3, 4, 1}, 0));
    EXPECT_TRUE(Near(h->m_RootX.q, QuatMul(before.q, QuatWeight(add->m_RootX.q, 0.5f))));
    EXPECT_NEAR(0.2f + 0.5f * 0.1f, h->m_DoFArray[0], 1e-6f);
}

TEST(HumanPoseOperations, AddSubtractWeightAndReset)
{
    PosePtr a = Filled(0.2f), b = Filled(0.5f);
    PosePtr d = Filled(0);
    // A pose minus itself gives identity rotations, not zero quaternions. Muscles and DoFs must be
    // exactly 0, since x - x has no rounding; transforms get a tolerance.
    SubtractHumanPose(*d, *a, *a);
    EXPECT_TRUE(Near(d->m_RootX.t, float4{0, 0, 0, 0}));
    EXPECT_TRUE(Near(d->m_RootX.q, float4{0, 0, 0, 1}));
    EXPECT_TRUE(Near(d->m_GoalArray[3].m_X.q, float4{0, 0, 0, 1}));
    for (float v : d->m_DoFArray)
        EXPECT_EQ(0.0f, v);
    for (const float3& t : d->m_TDoFArray)
        EXPECT_TRUE(t.x == 0 && t.y == 0 && t.z == 0);

    // Adding back what was subtracted restores the pose.
    PosePtr delta = Filled(0), restored = Filled(0);
    // The delta is a relative to b, so b has to be the base when it is added back. Muscle 30 goes
    // 0.5 - 0.8 = -0.3, then 0.8 - 0.3 = 0.5.
    SubtractHumanPose(*delta, *a, *b);
    AddHumanPose(*restored, *b, *delta);
    EXPECT_TRUE(Near(restored->m_RootX.t, a->m_RootX.t));
    EXPECT_TRUE(Near(restored->m_GoalArray[2].m_X.q, a->m_GoalArray[2].m_X.q));
    EXPECT_NEAR(a->m_DoFArray[30], restored->m_DoFArray[30], 1e-6f);
    EXPECT_NEAR(a->m_TDoFArray[6].x, restored->m_TDoFArray[6].x, 1e-5f);

    PosePtr weighted = Filled(0);
    WeightHumanPose(*weighted, *a, 0.5f);
    EXPECT_TRUE(Near(weighted->m_RootX.t, a->m_RootX.t * 0.5f));
    // The rotation is weighted as a turn, through QuatWeight, and not component by component like
    // the translation.
    EXPECT_TRUE(Near(weighted->m_RootX.q, QuatWeight(a->m_RootX.q, 0.5f)));
    EXPECT_NEAR(0.5f * a->m_DoFArray[3], weighted->m_DoFArray[3], 1e-7f);

    PosePtr reset = Filled(0.2f);
    // A reset keeps the goal weights and the grab transform, whereas InitHumanPose sets the
    // weights to 0 as well.
    ResetHumanPose(*reset);
    EXPECT_TRUE(Same(reset->m_GoalArray[0].m_X, xform{}));
    EXPECT_EQ(0.0f, reset->m_LeftHandPose.m_DoFArray[3]);
    EXPECT_EQ(0.5f, reset->m_GoalArray[0].m_WeightT);
    EXPECT_EQ(3.0f, reset->m_LeftHandPose.m_GrabX.t.x);
}
} // namespace human_pose_operations_test
