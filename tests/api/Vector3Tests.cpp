// Vector3: equality threshold, normalisation cut-off, angles, movement, smoothing, identity
// and text.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ApiTestSupport.h"
#include "TestClasses.h"
#include "api/math/Vector3.h"

using namespace ApiTests;
using TolvaEngine::Vector3;

namespace
{
// Compares with EXPECT_EQ rather than a tolerance, so an expected value has to be the exact float.
// Under these rules 0 matches -0, an infinity matches itself, and a NaN component would always
// fail.
void ExpectVector(Vector3 v, float x, float y, float z)
{
    EXPECT_EQ(v.x, x);
    EXPECT_EQ(v.y, y);
    EXPECT_EQ(v.z, z);
}
} // namespace

TEST(ApiVector3, EqualityIsAStrictThresholdOnTheSquaredDistance)
{
    // 1e-5 squared is exactly the threshold: not below it.
    EXPECT_EQ(1e-5f * 1e-5f, 9.99999944e-11f);
    EXPECT_FALSE(Vector3(1e-5f, 0, 0) == Vector3(0, 0, 0));
    // The inequality operator has to be the exact opposite of equality, so the pair that was just
    // found unequal is asked again.
    EXPECT_TRUE(Vector3::op_Inequality(Vector3(1e-5f, 0, 0), Vector3(0, 0, 0)));
    // These two differences square and sum to the float just below the threshold.
    const float dx = 0x1.4f8b56p-17f, dy = 0x1.fffffap-29f;
    // Guards the two constants: unless their squares sum to the float right below the threshold,
    // the next check would no longer test the edge. ASSERT stops the test in that case.
    ASSERT_EQ(dx * dx + dy * dy, std::nextafter(9.99999944e-11f, 0.0f));
    EXPECT_TRUE(Vector3(dx, dy, 0) == Vector3(0, 0, 0));
    EXPECT_TRUE(Vector3(1, 2, 3) == Vector3(1, 2, 3));
}

TEST(ApiVector3, NormalisationCutsOffAtOneHundredThousandth)
{
    // A length of exactly 1e-5 still counts as too short and gives the zero vector. Twice that
    // length gives a true unit vector, so the cut-off lies between the two.
    ExpectVector(Vector3(1e-5f, 0, 0).get_normalized(), 0, 0, 0);
    ExpectVector(Vector3(2e-5f, 0, 0).get_normalized(), 1, 0, 0);
    Vector3 v(0, 3, 4);
    // The member form changes the vector in place, while the static form used below returns its
    // result. The length of (0, 3, 4) is 5, which gives 0, 3/5 and 4/5.
    v.Normalize();
    ExpectVector(v, 0, 0.6f, 0.8f);
    ExpectVector(Vector3::Normalize(Vector3(0, 0, -7)), 0, 0, -1);
    // 4 + 9 + 36 is 49, whose root is 7, so these results are exact. The distance check below uses
    // points that differ by the same (2, 3, 6).
    EXPECT_EQ(Vector3(2, 3, 6).get_magnitude(), 7.0f);
    EXPECT_EQ(Vector3::SqrMagnitude(Vector3(2, 3, 6)), 49.0f);
    EXPECT_EQ(Vector3::Distance(Vector3(1, 1, 1), Vector3(3, 4, 7)), 7.0f);
}

TEST(ApiVector3, AnglesInDegrees)
{
    // A zero vector has no direction. The expected answer is 90 degrees, the same as for
    // perpendicular vectors, and not a NaN.
    EXPECT_NEAR(Vector3::Angle(Vector3::get_zero(), Vector3(1, 2, 3)), 90.0f, 1e-4f);
    EXPECT_NEAR(Vector3::Angle(Vector3(1, 0, 0), Vector3(0, 5, 0)), 90.0f, 1e-4f);
    // Vectors of different lengths show that the length has no influence. The parallel case must
    // give exactly 0, while the others are allowed a small rounding error.
    EXPECT_EQ(Vector3::Angle(Vector3(1, 0, 0), Vector3(3, 0, 0)), 0.0f);
    EXPECT_NEAR(Vector3::Angle(Vector3(1, 0, 0), Vector3(-2, 0, 0)), 180.0f, 1e-4f);
}

TEST(ApiVector3, MoveTowardsStopsAtTheTargetAndMovesAwayForNegativeSteps)
{
    // The third argument is the longest step: 3 of the 10 units are covered here. In the next call
    // the target is 2 away, less than the step, so the result is the target itself.
    ExpectVector(Vector3::MoveTowards(Vector3(0, 0, 0), Vector3(10, 0, 0), 3), 3, 0, 0);
    ExpectVector(Vector3::MoveTowards(Vector3(0, 0, 0), Vector3(2, 0, 0), 3), 2, 0, 0);
    ExpectVector(Vector3::MoveTowards(Vector3(0, 0, 0), Vector3(10, 0, 0), -1), -1, 0, 0);
    // With both points equal there is no direction to move away in. The point must come back
    // unchanged even for a negative step, and not as NaN from a division by a zero distance.
    ExpectVector(Vector3::MoveTowards(Vector3(4, 5, 6), Vector3(4, 5, 6), -1), 4, 5, 6);
}

TEST(ApiVector3, SmoothDamp)
{
    // A step that would pass the target lands on it; the velocity is zero over the frame time.
    Vector3 velocity(500, 0, 0);
    // The velocity is passed by reference and rewritten by the call. At 500 units a second the 1
    // unit left would be overshot, so the result is clamped to 10.
    ExpectVector(Vector3::SmoothDamp(Vector3(9, 0, 0), Vector3(10, 0, 0), velocity, 0.3f, INFINITY, 0.02f), 10, 0, 0);
    ExpectVector(velocity, 0, 0, 0);
    // No speed and no velocity: the output stays where it is.
    velocity = Vector3(0, 0, 0);
    // The fifth argument is the speed limit. A limit of 0 allows no movement, although the target
    // is far away and the smoothing time is the same as before.
    ExpectVector(Vector3::SmoothDamp(Vector3(1, 2, 3), Vector3(10, 0, 0), velocity, 0.3f, 0.0f, 0.02f), 1, 2, 3);
    // Four arguments: no speed limit, the frame's delta time.
    NativeLog().clear();
    // The log is emptied and the native delta time set before the short form runs, so the last
    // check sees just the reads made by these two calls.
    Natives().deltaTime = 0.05f;
    Vector3 v1, v2;
    Vector3 a = Vector3::SmoothDamp(Vector3(0, 0, 0), Vector3(10, 5, 0), v1, 0.3f);
    Vector3 b = Vector3::SmoothDamp(Vector3(0, 0, 0), Vector3(10, 5, 0), v2, 0.3f, INFINITY, 0.05f);
    // Both calls must give bit-equal results and velocities, since they work with the same inputs:
    // the short form takes 0.05 from the native, the long form is handed it.
    ExpectVector(a, b.x, b.y, b.z);
    ExpectVector(v1, v2.x, v2.y, v2.z);
    // One entry proves that the short form reads the delta time once and that the long form does
    // not read it.
    EXPECT_EQ(NativeLog(), std::vector<std::string>{"deltaTime"});
}

TEST(ApiVector3, ComponentWiseArithmetic)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A NaN in the first operand loses to the second operand in both Min and Max, as it does in a
    // comparison of the form a < b ? a : b, where a NaN makes the test false.
    ExpectVector(Vector3::Min(Vector3(nan, 1, 5), Vector3(2, 3, 4)), 2, 1, 4);
    ExpectVector(Vector3::Max(Vector3(nan, 1, 5), Vector3(2, 3, 4)), 2, 3, 5);
    ExpectVector(Vector3::Cross(Vector3(1, 0, 0), Vector3(0, 1, 0)), 0, 0, 1);
    ExpectVector(Vector3::Scale(Vector3(1, 2, 3), Vector3(4, 5, 6)), 4, 10, 18);
    // The factor 1.5 is clamped to 1, so the result is the end point and not (15, 30, 45).
    ExpectVector(Vector3::Lerp(Vector3(0, 0, 0), Vector3(10, 20, 30), 1.5f), 10, 20, 30);
    // The length of (0, 30, 40) is 50, so it is scaled by a tenth to reach the limit of 5.
    ExpectVector(Vector3::ClampMagnitude(Vector3(0, 30, 40), 5), 0, 3, 4);
    // Dividing by zero follows float rules and gives infinities; nothing is raised.
    ExpectVector(Vector3(1, 2, 3) / 0.0f, INFINITY, INFINITY, INFINITY);
    ExpectVector(-Vector3(1, -2, 3) * 2.0f, -2, 4, -6);
    EXPECT_EQ(Vector3::Dot(Vector3(1, 2, 3), Vector3(4, 5, 6)), 32.0f);
    ExpectVector(Vector3::get_forward(), 0, 0, 1);
    ExpectVector(Vector3::get_left(), -1, 0, 0);
    ExpectVector(Vector3::get_up(), 0, 1, 0);
    ExpectVector(Vector3(1, 2, 3) + Vector3(4, 5, 6) - Vector3(0.5f, 0, 10), 4.5f, 7, -1);
    ExpectVector(Vector3(2, -4, 6) / 2.0f, 1, -2, 3);
}

TEST(ApiVector3, StaticVectorsComeFromTheClassConstructorInOrder)
{
    const float inf = std::numeric_limits<float>::infinity();
    // The order matters: the values read back from the class are compared by position. The first
    // eight also serve as the expected results of the getters below, and the two infinite vectors
    // come last.
    const Vector3 expected[] = {Vector3(0, 0, 0),   Vector3(1, 1, 1),  Vector3(0, 1, 0),     Vector3(0, -1, 0),
                                Vector3(-1, 0, 0),  Vector3(1, 0, 0),  Vector3(0, 0, 1),     Vector3(0, 0, -1),
                                Vector3(inf, inf, inf), Vector3(-inf, -inf, -inf)};
    // Scribbled over first: the class constructor writes every one of them.
    TolvaEngine::Vector3Statics::upVector = Vector3(7, 7, 7);
    Vector3::ClassConstructor();
    const std::vector<Vector3> values = StaticValuesOf<Vector3>(cilnat::ClassOf<Vector3>());
    // The loop indexes both lists with the same counter, so a difference in size must end the test
    // here.
    ASSERT_EQ(values.size(), std::size(expected));
    for (size_t i = 0; i < values.size(); ++i)
        ExpectVector(values[i], expected[i].x, expected[i].y, expected[i].z);

    // The getters read the fields.
    TolvaEngine::Vector3Statics::leftVector = Vector3(5, 6, 7);
    ExpectVector(Vector3::get_left(), 5, 6, 7);
    // The static fields are shared by the whole process. Running the class constructor again
    // restores leftVector for the getter checks and for later tests.
    Vector3::ClassConstructor();
    const std::pair<Vector3, Vector3> getters[] = {
        {Vector3::get_zero(), expected[0]},    {Vector3::get_one(), expected[1]},  {Vector3::get_up(), expected[2]},
        {Vector3::get_down(), expected[3]},    {Vector3::get_left(), expected[4]}, {Vector3::get_right(), expected[5]},
        {Vector3::get_forward(), expected[6]}, {Vector3::get_back(), expected[7]},
    };
    for (const auto& [got, want] : getters)
        ExpectVector(got, want.x, want.y, want.z);
}

TEST(ApiVector3, IdentityIndexerAndText)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Vector3 v(nan, nan, 1);
    Ref<System::Object> boxed = Vector3(nan, nan, 1);
    // Equals compares component by component and takes NaN as equal to NaN, so the boxed copy
    // matches. The == operator works on the squared distance, which is NaN here, and a NaN is
    // never below the threshold.
    EXPECT_TRUE(v.Equals(boxed));
    EXPECT_TRUE(boxed->Equals(Ref<System::Object>(v)));
    EXPECT_FALSE(v == v);
    // The z components differ, which makes this pair unequal. The next line has the same -0.0
    // without that difference and is equal, so the sign of zero does not count.
    EXPECT_FALSE(Vector3(0, 0, 0).Equals(Ref<System::Object>(Vector3(-0.0f, 0, 1))));
    EXPECT_TRUE(Vector3(0, 0, 0).Equals(Ref<System::Object>(Vector3(-0.0f, 0, 0))));
    // Null and a boxed value of another type answer false; neither raises.
    EXPECT_FALSE(v.Equals(nullptr));
    EXPECT_FALSE(Vector3(1, 2, 0).Equals(Ref<System::Object>(1.0f)));

    // h(x) ^ (h(y) << 2) ^ (h(z) >> 2), arithmetic shifts on the bit patterns.
    EXPECT_EQ(Vector3(1, 2, -3).GetHashCode(), int32_t(0x3F800000 ^ (0x40000000u << 2) ^ (int32_t(0xC0400000) >> 2)));

    EXPECT_EQ(v.get_Item(2), 1.0f);
    v.set_Item(0, 7);
    EXPECT_EQ(v.x, 7.0f);
    // The two indices just outside the valid range of 0 to 2.
    for (int32_t index : {3, -1})
    {
        System::Exception* e = CatchManaged([&] { v.get_Item(index); });
        EXPECT_EQ(ClassNameOf(e), "System.IndexOutOfRangeException");
        EXPECT_EQ(MessageOf(e), "Invalid Vector3 index!");
        e = CatchManaged([&] { v.set_Item(index, 9); });
        EXPECT_EQ(ClassNameOf(e), "System.IndexOutOfRangeException");
    }
    // The refused writes must not have touched the vector: x still has the 7 set before the loop.
    EXPECT_EQ(v.x, 7.0f);
    // One decimal, with halves rounded away from zero: -2.25 gives -2.3. The float nearest to 3.05
    // lies slightly below it, so 3.1 also requires rounding from the decimal digits and not from
    // the exact binary value.
    EXPECT_EQ(Utf8(Vector3(1, -2.25f, 3.05f).ToString()), "(1.0, -2.3, 3.1)");
}
