/*
 * Checks the kernels that mix, layer, subtract, copy and mask arrays of animation values. The
 * first test runs hand-computed cases on Kernels, which holds one value of each kind, so a result
 * can be followed by arithmetic. Accumulation goes through three shared objects: the weighted add
 * writes values, flags and weight sums, and the completion step then reads the flags and sums to
 * bring in defaults or rescale rotations, so it has to come last. The second test compares the
 * float kernels with a plain loop over many lengths, masks and weights, down to the bits.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "animation/controller/ControllerTestSupport.h"
#include "animation/runtime/Float4Math.h"
#include "animation/runtime/ValueArrayKernels.h"

using namespace kinetor;
using namespace kinetor::animation;
using namespace controller_test;
using math::float3;
using math::float4;

namespace
{
// One value of each kind: position 0, rotation 0, scale 0, float 0, int 0, bool 0.
class Kernels
{
public:
    // The slots are all 0 because each kind has its own array. The place in this list still
    // matters to the mapped copies, where entry 3 is the float and entry 4 the int.
    Kernels()
    {
        Fill(m_Blob, m_Constant.m_ValueArray, m_Constant.m_Count,
             {ValueConstant{1, kPositionType, 0}, ValueConstant{2, kQuaternionType, 0}, ValueConstant{3, kScaleType, 0},
              ValueConstant{4, kFloatType, 0}, ValueConstant{5, kInt32Type, 0}, ValueConstant{6, kBoolType, 0}});
    }

    // Holds pointers into the blob of its Kernels, so a copied Pose refers to the same values, and
    // none may be used after that Kernels is gone. The accessors return the single entry of each
    // kind by reference.
    struct Pose
    {
        ValueArray* values;
        ValueArrayMask* mask;
        float3& p() { return values->m_PositionValues.Get()[0]; }
        float4& q() { return values->m_QuaternionValues.Get()[0]; }
        float3& s() { return values->m_ScaleValues.Get()[0]; }
        float& f() { return values->m_FloatValues.Get()[0]; }
        int32_t& i() { return values->m_IntValues.Get()[0]; }
        bool& b() { return values->m_BoolValues.Get()[0]; }
    };

    // A pose with every value written.
    Pose Make(float x, float4 q, float f, int32_t i, bool written = true)
    {
        Pose pose{CreateValueArray(&m_Constant, m_Blob), CreateValueArrayMask(&m_Constant, m_Blob)};
        pose.p() = float3{x, 0, 0, 0};
        pose.q() = q;
        // One number fills position x, the three scale parts and usually the float as well, so a
        // single expected result serves several kinds. The bool is not set here; a case that needs
        // it writes it itself.
        pose.s() = float3{x, x, x, 0};
        pose.f() = f;
        pose.i() = i;
        // With written = false the values are stored but their flags stay clear, so a kernel
        // treats them as not yet there.
        SetValueArrayMask(*pose.mask, written);
        return pose;
    }
    // The usual start of an accumulation: zeros, an identity rotation and no flag set.
    Pose Empty() { return Make(0, float4{0, 0, 0, 1}, 0, 0, false); }
    // The weighted add sums into this object, so each output needs one of its own; sharing it
    // between two outputs would mix their totals.
    ValueArrayWeight* Weights() { return CreateValueArrayWeight(&m_Constant, m_Blob); }

    // Declared ahead of the constant so that it is destroyed after it, as the constant's array
    // lies in this blob.
    memory::ChainedAllocator m_Blob{4096, kMemAnimation};
    ValueArrayConstant m_Constant;
};

// Quaternions are stored as x, y, z, w, so the identity has its 1 at the end.
const float4 kIdentity{0, 0, 0, 1};
// 90 degrees about z, and 90 degrees about x.
const float4 kAboutZ{0, 0, std::sqrt(0.5f), std::sqrt(0.5f)};
// A quaternion holds the sine and cosine of half the angle. Half of 90 degrees is 45, where both
// are sqrt(0.5).
const float4 kAboutX{std::sqrt(0.5f), 0, 0, std::sqrt(0.5f)};

::testing::AssertionResult Near(const float4& a, const float4& b, float eps = 1e-5f)
{
    // Components are compared one by one, so q and -q count as different although they are the
    // same rotation. A NaN fails the test, and eps = 0 asks for equal components.
    if (std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps && std::fabs(a.z - b.z) <= eps && std::fabs(a.w - b.w) <= eps)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs (" << b.x << ", " << b.y << ", "
                                         << b.z << ", " << b.w << ")";
}
} // namespace

TEST(ValueArrayKernels, CasesOfEachKernel)
{
    const struct
    {
        const char* name;
        std::function<void(Kernels&)> run;
    } cases[] = {
        {"weights 0.25 and 0.75 completed give the exact sum and no default share",
         [](Kernels& k) {
             auto a = k.Make(4, kIdentity, 4, 1), b = k.Make(8, kIdentity, 8, 2), out = k.Empty(), defaults = k.Make(100, kAboutX, 100, 3);
             ValueArrayWeight* w = k.Weights();
             // 0.25 * 4 + 0.75 * 8 = 7. The weights add up to 1, so the default of 100 must get no
             // share, and each number is exact in binary, which allows EXPECT_EQ.
             ValueArrayWeightedAdd(*a.values, *a.mask, *out.values, *out.mask, *w, 0.25f);
             ValueArrayWeightedAdd(*b.values, *b.mask, *out.values, *out.mask, *w, 0.75f);
             ValueArrayCompleteWithDefaults(defaults.values, *out.mask, *w, *out.values);
             EXPECT_EQ(out.p().x, 7.0f);
             EXPECT_EQ(out.f(), 7.0f);
             EXPECT_EQ(out.s().y, 7.0f);
             EXPECT_TRUE(Near(out.q(), kIdentity));
             // Ints are not mixed: the input with weight 0.75 supplies the whole value.
             EXPECT_EQ(out.i(), 2);
             EXPECT_TRUE(out.mask->m_PositionValues.Get()[0]);
         }},
        {"one input at 0.5 completed gives half input and half default; without defaults only rotations normalise",
         [](Kernels& k) {
             auto in = k.Make(2, kAboutZ, 2, 1), defaults = k.Make(10, kIdentity, 10, 0);
             auto out = k.Empty();
             ValueArrayWeight* w = k.Weights();
             ValueArrayWeightedAdd(*in.values, *in.mask, *out.values, *out.mask, *w, 0.5f);
             ValueArrayCompleteWithDefaults(defaults.values, *out.mask, *w, *out.values);
             // The sum of weights is 0.5, so the default fills the other half: 0.5 * 2 + 0.5 * 10
             // = 6.
             EXPECT_FLOAT_EQ(out.p().x, 6.0f);
             EXPECT_FLOAT_EQ(out.f(), 6.0f);
             // The same rule for rotations: half of the input plus half of the identity, added by
             // component and brought back to unit length.
             const float4 halfway = math::QuatNormalize(float4{0, 0, 0.5f * kAboutZ.z, 0.5f * kAboutZ.w + 0.5f});
             EXPECT_TRUE(Near(out.q(), halfway));

             auto bare = k.Empty();
             ValueArrayWeight* w2 = k.Weights();
             ValueArrayWeightedAdd(*in.values, *in.mask, *bare.values, *bare.mask, *w2, 0.5f);
             ValueArrayCompleteWithDefaults(nullptr, *bare.mask, *w2, *bare.values);
             // With no defaults nothing fills the gap, and 0.5 * 2 stays 1. The rotation, also
             // halved by its weight, is rescaled to unit length and so comes out as the input.
             EXPECT_FLOAT_EQ(bare.p().x, 1.0f);
             EXPECT_FLOAT_EQ(bare.f(), 1.0f);
             EXPECT_TRUE(Near(bare.q(), kAboutZ));
         }},
        {"q and -q do not cancel",
         [](Kernels& k) {
             const float4 q{0, 0, 0.6f, 0.8f};
             // Negating the four components gives the same rotation, yet a plain sum would be 0.5
             // * q - 0.5 * q = 0. The kernel has to bring the second input to the sign of the
             // accumulated one.
             auto a = k.Make(0, q, 0, 0), b = k.Make(0, float4{-q.x, -q.y, -q.z, -q.w}, 0, 0), out = k.Empty();
             ValueArrayWeight* w = k.Weights();
             ValueArrayWeightedAdd(*a.values, *a.mask, *out.values, *out.mask, *w, 0.5f);
             ValueArrayWeightedAdd(*b.values, *b.mask, *out.values, *out.mask, *w, 0.5f);
             // Checked before completion as well, since normalising a sum that had already
             // cancelled could not bring q back.
             EXPECT_TRUE(Near(out.q(), q));
             ValueArrayCompleteWithDefaults(nullptr, *out.mask, *w, *out.values);
             EXPECT_TRUE(Near(out.q(), q));
         }},
        {"ints take the strictly larger weight, the first on a tie",
         [](Kernels& k) {
             auto a = k.Make(0, kIdentity, 0, 5), b = k.Make(0, kIdentity, 0, 9);
             auto larger = k.Empty(), tie = k.Empty();
             ValueArrayWeight* w1 = k.Weights();
             ValueArrayWeightedAdd(*a.values, *a.mask, *larger.values, *larger.mask, *w1, 0.3f);
             ValueArrayWeightedAdd(*b.values, *b.mask, *larger.values, *larger.mask, *w1, 0.6f);
             EXPECT_EQ(larger.i(), 9);
             ValueArrayWeight* w2 = k.Weights();
             ValueArrayWeightedAdd(*a.values, *a.mask, *tie.values, *tie.mask, *w2, 0.5f);
             ValueArrayWeightedAdd(*b.values, *b.mask, *tie.values, *tie.mask, *w2, 0.5f);
             // At 0.5 against 0.5 the second input is not strictly larger, so the order of the
             // calls decides and 5 stays.
             EXPECT_EQ(tie.i(), 5);
             // An input at weight 0 still beats the start value.
             auto zero = k.Empty();
             ValueArrayWeight* w3 = k.Weights();
             // The output's flag is still clear, so the first input is taken whatever its weight;
             // only later inputs have to beat a stored weight.
             ValueArrayWeightedAdd(*b.values, *b.mask, *zero.values, *zero.mask, *w3, 0.0f);
             EXPECT_EQ(zero.i(), 9);
         }},
        {"override at w = 1 copies; at 0.3 over an unwritten base the defaults are the base",
         [](Kernels& k) {
             auto defaults = k.Make(10, kIdentity, 10, 1), layer = k.Make(20, kAboutZ, 20, 7);
             auto copied = k.Make(3, kAboutX, 3, 3);
             // The target is already written with 3 and another rotation, so a full-weight
             // override must replace it without a trace. The rotation is compared with eps = 0
             // because a blend followed by a normalise could be off in the last digits.
             ValueArrayLayerBlend(*defaults.values, *layer.values, *layer.mask, false, *copied.values, *copied.mask, 1.0f);
             EXPECT_EQ(copied.p().x, 20.0f);
             EXPECT_EQ(copied.f(), 20.0f);
             EXPECT_TRUE(Near(copied.q(), kAboutZ, 0));
             EXPECT_EQ(copied.i(), 7);

             auto blended = k.Empty();
             // The target has no flag set, so its zeros are ignored and the default 10 becomes the
             // base: 10 + 0.3 * (20 - 10) = 13.
             ValueArrayLayerBlend(*defaults.values, *layer.values, *layer.mask, false, *blended.values, *blended.mask, 0.3f);
             EXPECT_FLOAT_EQ(blended.p().x, 13.0f);
             EXPECT_FLOAT_EQ(blended.f(), 13.0f);
             // The base is the identity, so z goes from 0 and w from 1 towards the layer by 0.3
             // before the result is normalised.
             EXPECT_TRUE(Near(blended.q(), math::QuatNormalize(float4{0, 0, 0.3f * kAboutZ.z, 1 + 0.3f * (kAboutZ.w - 1)})));
             EXPECT_TRUE(blended.mask->m_FloatValues.Get()[0]);
             // At 0.3 an int keeps its base and is not counted as written.
             EXPECT_EQ(blended.i(), 1);
             EXPECT_FALSE(blended.mask->m_IntValues.Get()[0]);
         }},
        {"additive layers add weighted values and rotate by the weighted rotation",
         [](Kernels& k) {
             auto defaults = k.Make(0, kIdentity, 0, 0), layer = k.Make(2, kAboutZ, 2, 0), out = k.Make(1, kAboutX, 1, 0);
             ValueArrayLayerBlend(*defaults.values, *layer.values, *layer.mask, true, *out.values, *out.mask, 0.5f);
             // 1 + 0.5 * 2 = 2; in additive mode the base is kept and not faded out.
             EXPECT_FLOAT_EQ(out.p().x, 2.0f);
             EXPECT_FLOAT_EQ(out.f(), 2.0f);
             // The weight scales x, y and z but not w, followed by a normalise. For 90 degrees at
             // 0.5 this gives about 53 degrees and not 45, so an exact half angle would be the
             // wrong expectation.
             const float4 half = math::QuatNormalize(float4{0, 0, 0.5f * kAboutZ.z, kAboutZ.w});
             // The base is on the left and the layer on the right. Rotations about different axes
             // do not commute, so swapping the factors would fail here.
             EXPECT_TRUE(Near(out.q(), math::QuatMul(kAboutX, half)));
         }},
        {"subtracting a pose from itself gives zeros and identity",
         [](Kernels& k) {
             auto reference = k.Make(5, kAboutZ, 5, 5), out = k.Make(5, kAboutZ, 5, 5);
             // Works in place: out is both the pose to subtract from and the result, with 5 - 5 =
             // 0 and a rotation that undoes itself.
             ValueArraySubtract(*reference.values, *reference.mask, *out.values);
             EXPECT_EQ(out.p().x, 0.0f);
             EXPECT_EQ(out.s().z, 0.0f);
             EXPECT_EQ(out.f(), 0.0f);
             EXPECT_TRUE(Near(out.q(), kIdentity));
             EXPECT_EQ(out.i(), 5) << "ints are not touched";
         }},
        {"adding the delta (a, b) at w = 1 to b gives a's rotation",
         [](Kernels& k) {
             auto a = k.Make(3, kAboutZ, 3, 0), b = k.Make(1, kAboutX, 1, 0), out = k.Make(1, kAboutX, 1, 0);
             // 1 + 1.0 * (3 - 1) = 3. Because out starts as b, adding the whole difference has to
             // land on a; with two different axes this also fixes the order in which the rotations
             // are multiplied.
             ValueArrayAddDelta(*a.values, *b.values, *a.mask, *out.values, 1.0f);
             EXPECT_TRUE(Near(out.q(), kAboutZ));
             EXPECT_FLOAT_EQ(out.p().x, 3.0f);
             EXPECT_FLOAT_EQ(out.f(), 3.0f);
             math::xform xa, xb;
             xa.q = kAboutZ;
             xa.t = float4{3, 0, 0, 0};
             xb.q = kAboutX;
             xb.t = float4{1, 0, 0, 0};
             auto byIndex = k.Make(1, kAboutX, 7, 0);
             TransformIndices all{0, 0, 0};
             // The by-index form takes a and b as transforms rather than as value arrays, and
             // changes only the entries that the indices name. The float starts at 7 to show that
             // it is left out.
             TransformAddDelta(all, xa, xb, *byIndex.values, 1.0f);
             EXPECT_TRUE(Near(byIndex.q(), kAboutZ));
             EXPECT_FLOAT_EQ(byIndex.p().x, 3.0f);
             EXPECT_EQ(byIndex.f(), 7.0f) << "the by-index form touches no floats";
             // The values now equal xa in position and rotation, so subtracting xa must give zero
             // and the identity.
             TransformSubtract(all, xa, *byIndex.values);
             EXPECT_TRUE(Near(byIndex.q(), kIdentity));
             EXPECT_FLOAT_EQ(byIndex.p().x, 0.0f);
         }},
        {"indices of -1 change nothing",
         [](Kernels& k) {
             auto in = k.Make(2, kAboutZ, 2, 2), out = k.Make(9, kAboutX, 9, 9), defaults = k.Make(4, kIdentity, 4, 4);
             std::vector<uint8_t> before;
             auto snapshot = [&] {
                 // The offsets 16 and 32 below rely on float3 and float4 taking 16 bytes each.
                 // After these 48 bytes comes the position flag, so a cleared flag shows up in the
                 // comparison too.
                 std::vector<uint8_t> bytes(sizeof(float3) * 2 + sizeof(float4));
                 std::memcpy(bytes.data(), &out.p(), sizeof(float3));
                 std::memcpy(bytes.data() + 16, &out.q(), sizeof(float4));
                 std::memcpy(bytes.data() + 32, &out.s(), sizeof(float3));
                 bytes.push_back(out.mask->m_PositionValues.Get()[0]);
                 return bytes;
             };
             before = snapshot();
             // An index of -1 marks a transform without that kind of value. The calls below must
             // check it before they touch an array, as there is no entry at -1.
             const TransformIndices none{-1, -1, -1};
             ValueArrayWeight* w = k.Weights();
             math::xform x;
             TransformWeightedAdd(none, *in.values, *in.mask, *out.values, *out.mask, *w, 1.0f);
             TransformCompleteWithDefaults(none, defaults.values, *out.mask, *w, *out.values);
             TransformLayerBlend(none, *defaults.values, *in.values, *in.mask, false, *out.values, *out.mask, 0.5f);
             TransformSubtract(none, x, *out.values);
             TransformAddDelta(none, x, x, *out.values, 1.0f);
             CopyTransformValues(none, *in.values, *out.values);
             ClearTransformMask(none, *out.mask);
             // One comparison after seven calls: it covers them together, so a failure does not
             // tell which kernel wrote.
             EXPECT_EQ(snapshot(), before);
             // With the indices given the same calls do act.
             const TransformIndices all{0, 0, 0};
             CopyTransformValues(all, *in.values, *out.values);
             EXPECT_EQ(out.p().x, 2.0f);
             // Clears the position, rotation and scale flags; the float flag of the same pose has
             // to survive, since floats are not addressed by transform indices.
             ClearTransformMask(all, *out.mask);
             EXPECT_FALSE(out.mask->m_QuaternionValues.Get()[0]);
             EXPECT_TRUE(out.mask->m_FloatValues.Get()[0]);
         }},
        {"a mapped entry of another type is skipped",
         [](Kernels& k) {
             memory::ChainedAllocator& a = k.m_Blob;
             ValueArrayConstant* target = Record<ValueArrayConstant>(a);
             // Entry 0 takes source entry 3 (a float), entry 1 source entry 4 (an int, but
             // this one is a float), entry 2 nothing.
             Fill(a, target->m_ValueArray, target->m_Count,
                  {ValueConstant{10, kFloatType, 0}, ValueConstant{11, kFloatType, 1}, ValueConstant{12, kFloatType, 2}});
             ValueArray* destination = CreateValueArray(target, a);
             auto source = k.Make(1, kIdentity, 42, 17);
             // Indexed by destination entry, with the source entry as the value: entry 0 reads
             // source 3, the float 42, and entry 1 reads source 4, the int 17. The second pair
             // differs in type, so the float keeps its 0 and 17 is not converted.
             const int32_t byDestination[] = {3, 4, -1};
             CopyMappedValuesByDestination(k.m_Constant, *source.values, *target, *destination, byDestination);
             EXPECT_EQ(destination->m_FloatValues.Get()[0], 42.0f);
             EXPECT_EQ(destination->m_FloatValues.Get()[1], 0.0f);
             EXPECT_EQ(destination->m_FloatValues.Get()[2], 0.0f);
             // Gives the entry a value other than 0, so that a wrong copy into the int, or a
             // missing one into the float, can be seen.
             destination->m_FloatValues.Get()[1] = 5.0f;
             auto back = k.Empty();
             // Here the index is the source entry and the value is the destination, the reverse of
             // the map above. Entry 1 is first sent to entry 4, an int, and skipped, then to entry
             // 3, a float, where the 5 arrives.
             const int32_t bySource[] = {-1, 4, -1};
             CopyMappedValuesBySource(*target, *destination, k.m_Constant, *back.values, bySource);
             EXPECT_EQ(back.i(), 0) << "float entry 1 does not go into the int";
             const int32_t floatsOnly[] = {-1, 3, -1};
             CopyMappedValuesBySource(*target, *destination, k.m_Constant, *back.values, floatsOnly);
             EXPECT_EQ(back.f(), 5.0f);
         }},
        {"a zero-length accumulated rotation completes to the identity",
         [](Kernels& k) {
             auto in = k.Make(1, float4{0, 0, 0, 0}, 1, 0), out = k.Empty();
             ValueArrayWeight* w = k.Weights();
             ValueArrayWeightedAdd(*in.values, *in.mask, *out.values, *out.mask, *w, 1.0f);
             // The flag is set and the weight is 1, but the summed rotation has length 0, so there
             // is no direction to normalise. The result is the identity and not a division by
             // zero.
             ValueArrayCompleteWithDefaults(nullptr, *out.mask, *w, *out.values);
             EXPECT_TRUE(Near(out.q(), kIdentity, 0));
             // 1e-20 squared is 1e-40, below the smallest normal float, so a length this small is
             // handled like zero. A NaN component ends at the identity too and does not spread
             // further.
             EXPECT_TRUE(Near(math::QuatNormalize(float4{1e-20f, 0, 0, 0}), kIdentity, 0));
             EXPECT_TRUE(Near(math::QuatNormalize(float4{NAN, 0, 0, 0}), kIdentity, 0));
         }},
        {"float-only members do the float part alone; by-index mask kernels the three flags alone",
         [](Kernels& k) {
             auto defaults = k.Make(10, kIdentity, 10, 1), layer = k.Make(20, kAboutZ, 20, 7);
             auto blended = k.Empty();
             // The same numbers as in the full blend, 10 + 0.3 * 10 = 13, but position, int and
             // the position flag must stay as Empty left them.
             FloatValuesLayerBlend(*defaults.values, *layer.values, *layer.mask, false, *blended.values, *blended.mask, 0.3f);
             EXPECT_FLOAT_EQ(blended.f(), 13.0f);
             EXPECT_TRUE(blended.mask->m_FloatValues.Get()[0]);
             EXPECT_EQ(blended.p().x, 0.0f);
             EXPECT_FALSE(blended.mask->m_PositionValues.Get()[0]);
             EXPECT_EQ(blended.i(), 0);
             auto added = k.Make(1, kAboutX, 1, 3);
             FloatValuesLayerBlend(*defaults.values, *layer.values, *layer.mask, true, *added.values, *added.mask, 0.5f);
             // The target was written, so its own 1 is the base: 1 + 0.5 * 20 = 11. The default of
             // 10 plays no part.
             EXPECT_FLOAT_EQ(added.f(), 11.0f);
             EXPECT_TRUE(Near(added.q(), kAboutX, 0));

             auto reference = k.Make(5, kAboutZ, 5, 5), out = k.Make(8, kAboutX, 8, 8);
             FloatValuesSubtract(*reference.values, *reference.mask, *out.values);
             // 8 - 5 = 3. The delta then adds 0.5 * (20 - 10) = 5, which brings the float back to
             // 8, while the position has been 8 all along.
             EXPECT_FLOAT_EQ(out.f(), 3.0f);
             EXPECT_EQ(out.p().x, 8.0f);
             EXPECT_TRUE(Near(out.q(), kAboutX, 0));
             FloatValuesAddDelta(*layer.values, *defaults.values, *layer.mask, *out.values, 0.5f);
             EXPECT_FLOAT_EQ(out.f(), 8.0f);
             EXPECT_EQ(out.p().x, 8.0f);

             auto copy = k.Make(2, kIdentity, 2, 2);
             CopyFloatValues(*layer.values, *copy.values);
             EXPECT_EQ(copy.f(), 20.0f);
             EXPECT_EQ(copy.p().x, 2.0f);
             ClearValueArrayMask(*layer.mask);
             // A new value of 30 separates the two masked copies: 20 remains while the flag is
             // clear, and 30 appears once it is set.
             layer.values->m_FloatValues.Get()[0] = 30.0f;
             CopyFloatValuesMasked(*layer.values, *copy.values, *layer.mask);
             EXPECT_EQ(copy.f(), 20.0f) << "an unset flag copies nothing";
             SetFloatMask(*layer.mask, true);
             CopyFloatValuesMasked(*layer.values, *copy.values, *layer.mask);
             EXPECT_EQ(copy.f(), 30.0f);
             EXPECT_EQ(copy.p().x, 2.0f);

             auto flags = k.Empty(), into = k.Empty();
             const TransformIndices all{0, 0, 0}, none{-1, -1, -1};
             // With -1 in each place no flag may change, so the check that follows must still read
             // false before the real indices are used.
             SetTransformMask(none, *flags.mask, true);
             EXPECT_FALSE(flags.mask->m_PositionValues.Get()[0]);
             SetTransformMask(all, *flags.mask, true);
             EXPECT_TRUE(flags.mask->m_PositionValues.Get()[0]);
             EXPECT_TRUE(flags.mask->m_QuaternionValues.Get()[0]);
             EXPECT_TRUE(flags.mask->m_ScaleValues.Get()[0]);
             EXPECT_FALSE(flags.mask->m_FloatValues.Get()[0]);
             EXPECT_FALSE(flags.mask->m_IntValues.Get()[0]);
             // Set on purpose, so that a copy of the transform mask that wrongly included floats
             // would show in the target.
             flags.mask->m_FloatValues.Get()[0] = true;
             CopyTransformMask(all, *flags.mask, *into.mask);
             EXPECT_TRUE(into.mask->m_QuaternionValues.Get()[0]);
             EXPECT_TRUE(into.mask->m_ScaleValues.Get()[0]);
             EXPECT_FALSE(into.mask->m_FloatValues.Get()[0]);
         }},
        {"masks set, combine and invert per kind; bools have none",
         [](Kernels& k) {
             auto a = k.Empty(), b = k.Empty();
             SetValueArrayMask(*a.mask, true);
             ClearFloatMask(*a.mask);
             EXPECT_FALSE(a.mask->m_FloatValues.Get()[0]);
             EXPECT_TRUE(a.mask->m_IntValues.Get()[0]);
             // The first mask is read and the second is written. The two are followed flag by
             // flag: a has each checked flag set but the float, and b starts clear, so b now
             // equals a.
             OrValueArrayMask(*a.mask, *b.mask);
             EXPECT_TRUE(b.mask->m_PositionValues.Get()[0]);
             EXPECT_FALSE(b.mask->m_FloatValues.Get()[0]);
             // b is now set for the float alone. Since a has exactly that flag clear, the
             // following And leaves b with none of them.
             InvertValueArrayMask(*b.mask);
             EXPECT_TRUE(b.mask->m_FloatValues.Get()[0]);
             EXPECT_FALSE(b.mask->m_ScaleValues.Get()[0]);
             AndValueArrayMask(*a.mask, *b.mask);
             EXPECT_FALSE(b.mask->m_FloatValues.Get()[0]);
             // Both float flags are clear at this point, so Or changes nothing; it is the copy two
             // lines further on that sets the flag in b.
             OrFloatMask(*a.mask, *b.mask);
             SetFloatMask(*a.mask, true);
             CopyFloatMask(*a.mask, *b.mask);
             EXPECT_TRUE(b.mask->m_FloatValues.Get()[0]);
             CopyValueArrayMask(*a.mask, *b.mask);
             EXPECT_TRUE(b.mask->m_ScaleValues.Get()[0]);
             ClearValueArrayMask(*b.mask);
             EXPECT_FALSE(b.mask->m_IntValues.Get()[0]);

             auto source = k.Make(3, kAboutZ, 3, 3), dest = k.Make(8, kIdentity, 8, 8);
             // The bool is set in the source only. It has no flag that could let it through, so
             // the masked copy leaves it behind and the full copy takes it along.
             source.b() = true;
             ClearValueArrayMask(*source.mask);
             source.mask->m_FloatValues.Get()[0] = true;
             CopyValueArrayMasked(*source.values, *dest.values, *source.mask);
             EXPECT_EQ(dest.f(), 3.0f);
             EXPECT_EQ(dest.p().x, 8.0f);
             EXPECT_FALSE(dest.b()) << "bools are not copied by mask";
             CopyValueArray(*source.values, *dest.values);
             EXPECT_EQ(dest.p().x, 3.0f);
             EXPECT_TRUE(dest.b());
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Kernels kernels;
        c.run(kernels);
    }
}

// The float kernels work four values at a time with a per-value tail: against the plain
// per-value rule, bit for bit, over every count up to past four lanes, random masks (none,
// some, all), prior accumulations and weights summing past one.
TEST(ValueArrayKernels, FloatLanesMatchThePerValueRule)
{
    // A fixed seed makes each run draw the same numbers, so a failure can be repeated.
    std::mt19937 random(127);
    std::uniform_real_distribution<float> value(-4.0f, 4.0f);
    // Up to 0.8 for a stored sum and for the new weight, so totals fall on both sides of one: 0.3
    // + 0.4 leaves room for defaults, 0.7 + 0.6 does not.
    std::uniform_real_distribution<float> weight(0.0f, 0.8f);
    // The range gives zero to four full groups of four with a tail of zero to three values; 19 is
    // four groups and three left over. At 0 the kernels must cope with an empty array.
    for (uint32_t count = 0; count <= 19; ++count)
    {
        // Even rounds use the whole-array kernels and odd rounds the float ones. Round 0, with no
        // flag set, therefore tests the former and round 1, with each flag set, the latter.
        for (int round = 0; round < 12; ++round)
        {
            SCOPED_TRACE(::testing::Message() << count << " floats, round " << round);
            memory::ChainedAllocator blob(4096, kMemAnimation);
            ValueArrayConstant* constant = CreateValueArrayConstant(kFloatType, count, blob);
            ValueArray* in = CreateValueArray(constant, blob);
            ValueArray* out = CreateValueArray(constant, blob);
            ValueArray* defaults = CreateValueArray(constant, blob);
            ValueArrayMask* inMask = CreateValueArrayMask(constant, blob);
            ValueArrayMask* outMask = CreateValueArrayMask(constant, blob);
            ValueArrayWeight* sums = CreateValueArrayWeight(constant, blob);
            // Rounds 0 and 1 take no and every value; the others a random share.
            auto flag = [&](int share) { return round == 0 ? false : round == 1 ? true : int(random() % 4) < share; };
            std::vector<float> expected(count), expectedSums(count);
            std::vector<char> expectedMask(count);
            for (uint32_t i = 0; i < count; ++i)
            {
                in->m_FloatValues.Get()[i] = value(random);
                defaults->m_FloatValues.Get()[i] = value(random);
                // In the random rounds three of four inputs are present, and two of four outputs
                // already hold something, so the combinations of the two flags mix inside a group
                // of four.
                inMask->m_FloatValues.Get()[i] = flag(3);
                outMask->m_FloatValues.Get()[i] = flag(2);
                // Negative zero equals zero under ==, but its bits differ. It reveals a kernel
                // that adds a zero to a value it should leave alone, as -0.0 + 0.0 gives +0.0.
                out->m_FloatValues.Get()[i] = i % 5 == 0 ? -0.0f : value(random);
                // A sum of exactly 1 is the edge where the default share ends. Index 0 gets both
                // special values, so with its output flag set and no input, -0.0 must come through
                // untouched.
                sums->m_FloatValues.Get()[i] = i % 7 == 0 ? 1.0f : weight(random);
                // The state before the kernels run is copied, because they change the same arrays
                // in place.
                expected[i] = out->m_FloatValues.Get()[i];
                expectedSums[i] = sums->m_FloatValues.Get()[i];
                expectedMask[i] = outMask->m_FloatValues.Get()[i];
            }
            const float w = weight(random);
            for (uint32_t i = 0; i < count; ++i)
            {
                if (!inMask->m_FloatValues.Get()[i])
                    continue;
                // An output without a flag holds leftovers: its value and sum are dropped before
                // the first input is added, not merged with it.
                if (!expectedMask[i])
                {
                    expected[i] = 0;
                    expectedSums[i] = 0;
                    expectedMask[i] = 1;
                }
                expectedSums[i] = expectedSums[i] + w;
                expected[i] = expected[i] + w * in->m_FloatValues.Get()[i];
            }
            // A default share is added only below a total of 1: a sum of 0.6 brings in 0.4 of the
            // default, while 1.3 brings in nothing and is not scaled back.
            for (uint32_t i = 0; i < count; ++i)
                if (expectedMask[i] && expectedSums[i] < 1.0f)
                    expected[i] += (1.0f - expectedSums[i]) * defaults->m_FloatValues.Get()[i];

            // The whole-array kernel on one half of the rounds, the float one on the other.
            if (round % 2 == 0)
                ValueArrayWeightedAdd(*in, *inMask, *out, *outMask, *sums, w);
            else
                FloatValuesWeightedAdd(*in, *inMask, *out, *outMask, *sums, w);
            // Flags and sums are checked between the two steps, so a fault in the weighted add is
            // told apart from one in the completion. The values are compared only after the second
            // step.
            for (uint32_t i = 0; i < count; ++i)
            {
                EXPECT_EQ(outMask->m_FloatValues.Get()[i], bool(expectedMask[i])) << i;
                EXPECT_EQ(std::memcmp(&sums->m_FloatValues.Get()[i], &expectedSums[i], sizeof(float)), 0) << i;
            }
            if (round % 2 == 0)
                ValueArrayCompleteWithDefaults(defaults, *outMask, *sums, *out);
            else
                FloatValuesCompleteWithDefaults(defaults, *outMask, *sums, *out);
            // The bytes are compared because a tolerance, or even ==, would let a last-digit error
            // or a changed sign of zero pass.
            for (uint32_t i = 0; i < count; ++i)
                EXPECT_EQ(std::memcmp(&out->m_FloatValues.Get()[i], &expected[i], sizeof(float)), 0)
                    << i << ": " << out->m_FloatValues.Get()[i] << " vs " << expected[i];

            // Set and clear reach every flag and nothing past the last.
            SetValueArrayMask(*outMask, true);
            for (uint32_t i = 0; i < count; ++i)
                EXPECT_TRUE(outMask->m_FloatValues.Get()[i]) << i;
            // Runs right after each flag was set, so a flag that the clear misses, for instance in
            // the tail, would still read true.
            ClearFloatMask(*outMask);
            for (uint32_t i = 0; i < count; ++i)
                EXPECT_FALSE(outMask->m_FloatValues.Get()[i]) << i;
        }
    }
}
