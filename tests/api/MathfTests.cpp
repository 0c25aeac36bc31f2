// Mathf: the exact rules of rounding, signs, clamping, interpolation, wrapping, smoothing
// and the approximate comparison.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "ApiTestSupport.h"
#include "TestClasses.h"
#include "api/internal/FloatLimits.h"
#include "api/math/Mathf.h"

using namespace ApiTests;
using TolvaEngine::Mathf;

namespace
{
// A row defers its call in a std::function, so calls with different argument lists fit one table
// and the failure label sits beside the numbers.
struct Case
{
    const char* what;
    // Runs once for the check and again when a failing row prints its value, so it must give the
    // same result each time. Functions that return an int are cast to float here.
    std::function<float()> compute;
    float expected;
};

// Stricter than == in one way and looser in another: two NaNs match, while +0 and -0 differ
// through their sign bits. The rows for Abs(-0) and Log(1, 0.5) need this, since the logarithm of
// 1 divided by a negative logarithm is -0 in plain float arithmetic.
bool SameFloat(float a, float b)
{
    return (std::isnan(a) && std::isnan(b)) || (a == b && std::signbit(a) == std::signbit(b));
}
} // namespace

TEST(ApiMathf, FunctionsFollowTheirExactRules)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Halves round to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. The Round(-0.5) row
    // compares with zero inside its lambda because SameFloat would otherwise demand one sign of
    // zero. A saturated 2147483647 becomes 2147483648 as a float, so those rows can't tell the two
    // apart. PingPong(4, 3) climbs to 3 and comes one back, giving 2.
    const Case cases[] = {
        {"Round(2.5)", [] { return Mathf::Round(2.5f); }, 2.0f},
        {"Round(3.5)", [] { return Mathf::Round(3.5f); }, 4.0f},
        {"Round(-2.5)", [] { return Mathf::Round(-2.5f); }, -2.0f},
        {"Round(1.5)", [] { return Mathf::Round(1.5f); }, 2.0f},
        {"Round(-1.5)", [] { return Mathf::Round(-1.5f); }, -2.0f},
        {"Round(0.49999997)", [] { return Mathf::Round(0.49999997f); }, 0.0f},
        {"Round(-0.5) is zero", [] { return Mathf::Round(-0.5f) == 0.0f ? 1.0f : 0.0f; }, 1.0f},
        {"RoundToInt(0.5)", [] { return float(Mathf::RoundToInt(0.5f)); }, 0.0f},
        {"RoundToInt(-3.5)", [] { return float(Mathf::RoundToInt(-3.5f)); }, -4.0f},
        {"CeilToInt(-1.5)", [] { return float(Mathf::CeilToInt(-1.5f)); }, -1.0f},
        {"FloorToInt(-1.5)", [] { return float(Mathf::FloorToInt(-1.5f)); }, -2.0f},
        {"FloorToInt(NaN) is 0", [=] { return float(Mathf::FloorToInt(nan)); }, 0.0f},
        {"CeilToInt(3e9) saturates", [] { return float(Mathf::CeilToInt(3e9f)); }, 2147483647.0f},
        {"RoundToInt(NaN) is 0", [=] { return float(Mathf::RoundToInt(nan)); }, 0.0f},
        {"RoundToInt(+inf) saturates", [] { return float(Mathf::RoundToInt(INFINITY)); }, 2147483647.0f},
        {"RoundToInt(-inf) saturates", [] { return float(Mathf::RoundToInt(-INFINITY)); }, -2147483648.0f},
        {"FloorToInt(-1e20) saturates", [] { return float(Mathf::FloorToInt(-1e20f)); }, -2147483648.0f},
        {"CeilToInt(NaN) is 0", [=] { return float(Mathf::CeilToInt(nan)); }, 0.0f},
        {"Sign(0)", [] { return Mathf::Sign(0.0f); }, 1.0f},
        {"Sign(-0)", [] { return Mathf::Sign(-0.0f); }, 1.0f},
        {"Sign(NaN)", [=] { return Mathf::Sign(nan); }, -1.0f},
        {"Sign(-3)", [] { return Mathf::Sign(-3.0f); }, -1.0f},
        {"Min(NaN, 1)", [=] { return Mathf::Min(nan, 1.0f); }, 1.0f},
        {"Max(1, NaN)", [=] { return Mathf::Max(1.0f, nan); }, nan},
        {"Clamp(NaN, 0, 1)", [=] { return Mathf::Clamp(nan, 0.0f, 1.0f); }, nan},
        {"Clamp01(NaN)", [=] { return Mathf::Clamp01(nan); }, nan},
        {"Clamp01(1.5)", [] { return Mathf::Clamp01(1.5f); }, 1.0f},
        {"Clamp(int)", [] { return float(Mathf::Clamp(7, 0, 5)); }, 5.0f},
        {"Lerp(1, 3, 2)", [] { return Mathf::Lerp(1.0f, 3.0f, 2.0f); }, 3.0f},
        {"MoveTowards(0, 10, 3)", [] { return Mathf::MoveTowards(0.0f, 10.0f, 3.0f); }, 3.0f},
        {"MoveTowards(0, -2, 3)", [] { return Mathf::MoveTowards(0.0f, -2.0f, 3.0f); }, -2.0f},
        {"SmoothStep(0, 10, 0.5)", [] { return Mathf::SmoothStep(0.0f, 10.0f, 0.5f); }, 5.0f},
        {"Repeat(-1, 3)", [] { return Mathf::Repeat(-1.0f, 3.0f); }, 2.0f},
        {"Repeat(7, 3)", [] { return Mathf::Repeat(7.0f, 3.0f); }, 1.0f},
        {"PingPong(4, 3)", [] { return Mathf::PingPong(4.0f, 3.0f); }, 2.0f},
        {"PingPong(1, 3)", [] { return Mathf::PingPong(1.0f, 3.0f); }, 1.0f},
        {"InverseLerp(3, 3, 9)", [] { return Mathf::InverseLerp(3.0f, 3.0f, 9.0f); }, 0.0f},
        {"InverseLerp(2, 4, 3)", [] { return Mathf::InverseLerp(2.0f, 4.0f, 3.0f); }, 0.5f},
        {"Log(8, 2)", [] { return Mathf::Log(8.0f, 2.0f); }, 3.0f},
        {"Log(1, 2) is +0", [] { return Mathf::Log(1.0f, 2.0f); }, 0.0f},
        {"Log(1, 0.5) is +0", [] { return Mathf::Log(1.0f, 0.5f); }, 0.0f},
        {"Abs(-0)", [] { return Mathf::Abs(-0.0f); }, 0.0f},
        {"Sqrt(2)", [] { return Mathf::Sqrt(2.0f); }, 1.41421354f},
        {"Atan2(1, 1)", [] { return Mathf::Atan2(1.0f, 1.0f); }, 0.785398185f},
        {"Pow(2, 10)", [] { return Mathf::Pow(2.0f, 10.0f); }, 1024.0f},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after one fails, so a single run shows
    // each broken rule.
    for (const Case& c : cases)
        EXPECT_TRUE(SameFloat(c.compute(), c.expected)) << c.what << " gave " << c.compute() << ", expected " << c.expected;
}

TEST(ApiMathf, ApproximatelyUsesTheRelativeToleranceAndTheEpsilonFloor)
{
    struct Pair
    {
        float a, b;
        bool expected;
    };
    // The rows near 1 and 1000 bracket a tolerance of about one millionth of the larger value. The
    // literal 1.0000011f is stored about 1.07e-6 above 1 and fails, while 1.0000009f is stored
    // about 9.5e-7 above it and passes. At 1000 a gap of about 9.2e-4 is still close enough. Near
    // zero that relative part shrinks to nothing, so the fixed floor decides, and NaN is close to
    // nothing.
    const Pair pairs[] = {
        {0.0f, 5e-38f, true},           // below 8 Epsilon (9.40395481e-38)
        {0.0f, 1e-37f, false},
        {1.0f, 1.0000011f, false},
        {1.0f, 1.0000009f, true},
        {-1000.0f, -1000.0009f, true},
        {std::numeric_limits<float>::quiet_NaN(), 0.0f, false},
    };
    for (const Pair& p : pairs)
        EXPECT_EQ(Mathf::Approximately(p.a, p.b), p.expected) << p.a << " ~ " << p.b;
}

TEST(ApiMathf, EpsilonIsTheSmallestNormalFloat)
{
    using TolvaEngineInternal::FloatLimits;
    EXPECT_EQ(FloatLimits::MinNormal.Get(), 1.17549435e-38f);
    EXPECT_EQ(FloatLimits::MinNormal.Get(), std::numeric_limits<float>::min());
    EXPECT_EQ(FloatLimits::MinDenormal.Get(), std::numeric_limits<float>::denorm_min());
    EXPECT_TRUE(FloatLimits::DenormalsFlushToZero.Get());
    // Epsilon must match MinNormal, not MinDenormal, in line with the flush flag checked above:
    // where denormals flush to zero, a denormal Epsilon would itself act as zero.
    EXPECT_EQ(Mathf::Epsilon.Get(), 1.17549435e-38f);
}

TEST(ApiMathf, MinAndMaxOfArrays)
{
    auto values = cilnat::Array<float>::New(3);
    (*values)[0] = 2.0f;
    (*values)[1] = -1.0f;
    (*values)[2] = 5.0f;
    EXPECT_EQ(Mathf::Min(values), -1.0f);
    EXPECT_EQ(Mathf::Max(values), 5.0f);
    // An empty array is a valid argument and gives 0, unlike the null reference below, which
    // raises.
    EXPECT_EQ(Mathf::Min(cilnat::Array<float>::New(0)), 0.0f);
    EXPECT_EQ(Mathf::Max(cilnat::Array<float>::New(0)), 0.0f);
    // CatchManaged hands back the managed exception that the call raised, so its class can be
    // compared by name.
    EXPECT_EQ(ClassNameOf(CatchManaged([] { Mathf::Min(cilnat::Ref<cilnat::Array<float>>()); })), "System.NullReferenceException");
}

TEST(ApiMathf, SmoothDampStepsOvershootsAndPauses)
{
    // smoothTime 0 (or below) uses 0.0001.
    for (float smoothTime : {0.0f, -5.0f})
    {
        // SmoothDamp reads and rewrites the velocity it is given, so the two calls need separate
        // variables. Sharing one would start the second call from the first call's result.
        float velocity = 0.0f, expectedVelocity = 0.0f;
        EXPECT_EQ(Mathf::SmoothDamp(0.0f, 10.0f, velocity, smoothTime, INFINITY, 0.02f),
                  Mathf::SmoothDamp(0.0f, 10.0f, expectedVelocity, 0.0001f, INFINITY, 0.02f));
        EXPECT_EQ(velocity, expectedVelocity);
    }
    // A step that would pass the target lands exactly on it and stops.
    float velocity = 1000.0f;
    // With the formula used further down, the unchecked step would reach about 26.5: temp is (1000
    // - 6.667) * 0.02 = 19.87, and 10 + 0.875 * (-1 + 19.87) is far past 10. The result must
    // therefore be exactly the target, with the velocity cleared.
    EXPECT_EQ(Mathf::SmoothDamp(9.0f, 10.0f, velocity, 0.3f, INFINITY, 0.02f), 10.0f);
    EXPECT_EQ(velocity, 0.0f);

    // An ordinary step, against the formula worked by hand in single precision.
    velocity = 0.0f;
    float output = Mathf::SmoothDamp(0.0f, 10.0f, velocity, 0.3f, INFINITY, 0.02f);
    // These lines repeat the arithmetic in a fixed order because the results are compared with
    // EXPECT_EQ, and another grouping could round differently. In round numbers omega is 6.667, x
    // is 0.1333, e is 0.875 and temp is -1.333, which gives an output near 0.08 and a velocity
    // near 7.78.
    const float omega = 2.0f / 0.3f;
    const float x = omega * 0.02f;
    const float e = 1.0f / (x + 1.0f + x * (x * 0.48f) + x * (x * (x * 0.235f)));
    // The -10 is current minus target (0 - 10), and the leading 0 is the starting velocity.
    const float temp = (0.0f + omega * -10.0f) * 0.02f;
    EXPECT_EQ(output, 10.0f + e * (-10.0f + temp));
    EXPECT_EQ(velocity, e * (0.0f - omega * temp));
    EXPECT_GT(output, 0.0f);
    EXPECT_LT(output, 10.0f);

    // The speed limit: one frame moves at most maxSpeed * smoothTime of the distance.
    velocity = 0.0f;
    // The distance of 100 is cut to 2 * 1 = 2 before smoothing. With omega 2 and x 1, e is about
    // 0.368, so the step ends near 0.53, below the bound of 2.
    float limited = Mathf::SmoothDamp(0.0f, 100.0f, velocity, 1.0f, 2.0f, 0.5f);
    EXPECT_LT(limited, 2.0f);

    // A paused frame at the target leaves a usable velocity (0), not NaN.
    velocity = 3.0f;
    // With a delta time of 0, a velocity worked out as distance over time would be 0 / 0. The
    // caller passes the velocity back in on the next frame, so one NaN would spoil the frames
    // after it. Starting from 3 shows that the call really writes the 0.
    EXPECT_EQ(Mathf::SmoothDamp(5.0f, 5.0f, velocity, 0.3f, INFINITY, 0.0f), 5.0f);
    EXPECT_EQ(velocity, 0.0f);
}

TEST(ApiMathf, SmoothDampWithoutADeltaTimeReadsTheFrames)
{
    // NativeLog is shared between tests, so it is emptied before the calls whose entries are
    // compared below.
    NativeLog().clear();
    Natives().deltaTime = 0.02f;
    float velocity = 0.0f, expectedVelocity = 0.0f;
    float output = Mathf::SmoothDamp(0.0f, 10.0f, velocity, 0.3f);
    // Leaving out the maximum speed must match passing INFINITY, and leaving out the delta time
    // must match passing the 0.02 set above.
    EXPECT_EQ(output, Mathf::SmoothDamp(0.0f, 10.0f, expectedVelocity, 0.3f, INFINITY, 0.02f));
    EXPECT_EQ(velocity, expectedVelocity);
    // Both velocities were changed by the first pair of calls and must start equal again for the
    // second.
    velocity = expectedVelocity = 0.0f;
    EXPECT_EQ(Mathf::SmoothDamp(0.0f, 10.0f, velocity, 0.3f, 5.0f), Mathf::SmoothDamp(0.0f, 10.0f, expectedVelocity, 0.3f, 5.0f, 0.02f));
    // Two entries for four calls: each short overload asks the engine for the frame time once, and
    // the calls given an explicit delta time don't ask at all.
    EXPECT_EQ(NativeLog(), (std::vector<std::string>{"deltaTime", "deltaTime"}));
}
