// Compressed rotation curves: times, values and slopes packed and read back, and records
// whose counts disagree refused.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "core/curves/CompressedAnimationCurve.h"
#include "support/LogCapture.h"

namespace
{
// Builds a curve with one key per given time, each holding the identity rotation and zero slopes,
// so a test changes just the field it studies. No times gives a curve without keys.
QuaternionCurve Curve(const char* path, const std::vector<float>& times)
{
    QuaternionCurve curve;
    curve.path = path;
    for (float t : times)
        curve.curve.m_Curve.push_back(KeyframeTpl<Quaternionf>(t, Quaternionf(0, 0, 0, 1), Quaternionf(0, 0, 0, 0),
                                                               Quaternionf(0, 0, 0, 0)));
    // The two infinity modes differ, so a round trip that swapped them would show.
    curve.curve.m_PreInfinity = 0;
    curve.curve.m_PostInfinity = 1;
    return curve;
}

std::vector<float> Times(const QuaternionCurve& curve)
{
    std::vector<float> times;
    for (const auto& key : curve.curve.m_Curve)
        times.push_back(key.time);
    return times;
}
} // namespace

TEST(CompressedAnimationCurve, TimesAreStoredAsHundredthDifferencesFromTheEarliestNegativeKey)
{
    struct Case
    {
        std::vector<float> times;
        std::vector<uint32_t> stored;
        uint8_t bits;
        std::vector<float> back;
    };
    // Each time is stored as its distance from the start in hundredths, at the bit length of the
    // largest. For -0.5, 0 and 1 the start is -0.5, which gives 0, 50 and 100, and 100 needs 7
    // bits. The start does not come back: decoding yields 0, 0.5 and 1.5, the same spacing moved
    // to begin at zero.
    const Case cases[] = {
        {{0.0f, 0.5f, 1.25f}, {0, 50, 75}, 7, {0.0f, 0.5f, 1.25f}},
        {{-0.5f, 0.0f, 1.0f}, {0, 50, 100}, 7, {0.0f, 0.5f, 1.5f}},
        {{}, {}, 0, {}},
    };
    for (const Case& c : cases)
    {
        CompressedAnimationCurve packed;
        packed.CompressQuatCurve(Curve("a/b", c.times));
        EXPECT_EQ(packed.m_Times.m_BitSize, c.bits);
        // UnpackInts gets no buffer size, so the buffer must hold m_NumItems values beforehand.
        std::vector<uint32_t> stored(packed.m_Times.m_NumItems);
        ASSERT_TRUE(packed.m_Times.UnpackInts(stored.data()));
        EXPECT_EQ(stored, c.stored);
        QuaternionCurve back;
        packed.DecompressQuatCurve(back);
        const std::vector<float> times = Times(back);
        ASSERT_EQ(times.size(), c.back.size());
        for (size_t i = 0; i < times.size(); ++i)
            EXPECT_FLOAT_EQ(times[i], c.back[i]);
        EXPECT_EQ(std::string(back.path.c_str()), "a/b");
        EXPECT_EQ(back.curve.m_PreInfinity, 0);
        EXPECT_EQ(back.curve.m_PostInfinity, 1);
    }
}

TEST(CompressedAnimationCurve, SlopesStoreFourPerKeyUnlessAnOutSlopeDiffers)
{
    QuaternionCurve curve = Curve("", {0.0f, 1.0f});
    // Equal in and out slopes on both keys let one quaternion per key serve for both, so two keys
    // give 2 * 4 = 8 floats.
    curve.curve.m_Curve[0].inSlope = curve.curve.m_Curve[0].outSlope = Quaternionf(0.5f, -0.5f, 0, 1);
    CompressedAnimationCurve packed;
    packed.CompressQuatCurve(curve);
    EXPECT_EQ(packed.m_Slopes.m_NumItems, 8u);
    EXPECT_EQ(packed.m_Slopes.m_BitSize, 6);
    QuaternionCurve back;
    packed.DecompressQuatCurve(back);
    ASSERT_EQ(back.curve.m_Curve.size(), 2u);
    // The slopes run from -0.5 to 1, so a 6-bit step is 1.5 / 63, about 0.024, and rounding errs
    // by at most half of that, inside the 0.02 allowed.
    EXPECT_NEAR(back.curve.m_Curve[0].outSlope.x, 0.5f, 0.02f);
    EXPECT_NEAR(back.curve.m_Curve[0].outSlope.w, 1.0f, 0.02f);

    // One differing out slope on one key makes the whole curve store both slopes, 2 * 8 = 16
    // floats. The range grows to 2, whose half step of about 0.016 still fits the tolerance.
    curve.curve.m_Curve[1].outSlope = Quaternionf(0, 0, 0, -1);
    packed.CompressQuatCurve(curve);
    EXPECT_EQ(packed.m_Slopes.m_NumItems, 16u);
    packed.DecompressQuatCurve(back);
    // Both objects are used again here, so a count of 2 also shows that decoding replaces the
    // earlier keys and does not append to them.
    ASSERT_EQ(back.curve.m_Curve.size(), 2u);
    EXPECT_NEAR(back.curve.m_Curve[1].outSlope.w, -1.0f, 0.02f);
    EXPECT_NEAR(back.curve.m_Curve[1].inSlope.w, 0.0f, 0.02f);
    EXPECT_NEAR(back.curve.m_Curve[0].inSlope.x, 0.5f, 0.02f);

    // No keys: 0 items everywhere, the slopes keeping their requested size and extremes.
    packed.CompressQuatCurve(Curve("", {}));
    EXPECT_EQ(packed.m_Values.m_NumItems, 0u);
    EXPECT_EQ(packed.m_Slopes.m_NumItems, 0u);
    EXPECT_EQ(packed.m_Slopes.m_BitSize, 6);
    // With no item to narrow them, the minimum is still +infinity and the maximum -infinity, and
    // their difference is -infinity.
    EXPECT_EQ(packed.m_Slopes.m_Range, -std::numeric_limits<float>::infinity());
    EXPECT_EQ(packed.m_Slopes.m_Start, std::numeric_limits<float>::infinity());
}

TEST(CompressedAnimationCurve, DisagreeingCountsOrShortDataGiveAnErrorAndNoKeys)
{
    struct Case
    {
        const char* what;
        // Damages one aspect of a valid packed record; lambdas without captures convert to this
        // pointer type.
        void (*spoil)(CompressedAnimationCurve&);
    };
    // The intact record has 2 times, 2 values in 8 bytes and 8 slopes at 6 bits in 6 bytes, so
    // each edit breaks a count or cuts an array below its need.
    const Case cases[] = {
        {"values not one per time", [](CompressedAnimationCurve& c) { c.m_Values.m_NumItems = 5; }},
        {"slopes neither 4 nor 8 per key", [](CompressedAnimationCurve& c) { c.m_Slopes.m_NumItems = 7; }},
        {"short time data", [](CompressedAnimationCurve& c) { c.m_Times.m_Data.clear(); }},
        {"short value data", [](CompressedAnimationCurve& c) { c.m_Values.m_Data.resize_uninitialized(7); }},
        {"short slope data", [](CompressedAnimationCurve& c) { c.m_Slopes.m_Data.resize_uninitialized(1); }},
        {"huge counts", [](CompressedAnimationCurve& c) {
             // These counts agree with each other, one value and four slopes per time, so
             // comparing counts is not enough: the refusal has to come from the length of the
             // data.
             c.m_Times.m_NumItems = c.m_Values.m_NumItems = 0x10000000u;
             c.m_Slopes.m_NumItems = 0x40000000u;
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        QuaternionCurve curve = Curve("bad", {0.0f, 1.0f});
        // A slope other than zero is needed because equal floats pack to 0 bits and no bytes,
        // which would leave the short slope case nothing to cut.
        curve.curve.m_Curve[0].inSlope = Quaternionf(0.25f, 0, 0, 0);
        curve.curve.m_Curve[0].outSlope = curve.curve.m_Curve[0].inSlope;
        CompressedAnimationCurve packed;
        packed.CompressQuatCurve(curve);
        c.spoil(packed);
        // The target starts with a key of its own, so an empty result proves that a refusal clears
        // old keys.
        QuaternionCurve back = Curve("", {3.0f});
        LogCapture log;
        packed.DecompressQuatCurve(back);
        EXPECT_TRUE(back.curve.m_Curve.empty());
        EXPECT_TRUE(log.Contains("Compressed rotation curve 'bad' is corrupt")) << log.Text();
        // The path is filled in even when the keys are refused.
        EXPECT_EQ(std::string(back.path.c_str()), "bad");
    }
}
