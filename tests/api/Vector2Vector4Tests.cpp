// Vector2 and Vector4: where they follow Vector3 and where they differ.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ApiTestSupport.h"
#include "api/math/Vector2.h"
#include "api/math/Vector4.h"

using namespace ApiTests;
using cilnat::Ref;
using TolvaEngine::Vector2;
using TolvaEngine::Vector3;
using TolvaEngine::Vector4;

TEST(ApiVector2, NormalisationMovementAndConversions)
{
    // A length of 1e-5 is too small to divide by, so the result is zero and not (1, 0).
    Vector2 tiny(1e-5f, 0);
    tiny.Normalize();
    EXPECT_EQ(tiny.x, 0.0f);
    EXPECT_EQ(tiny.y, 0.0f);
    Vector2 up = Vector2(0, 3).get_normalized();
    EXPECT_EQ(up.x, 0.0f);
    EXPECT_EQ(up.y, 1.0f);
    // Start and target coincide, so the distance is 0. The point must come back unchanged for a
    // negative, zero or positive step, without a division by that distance.
    for (float step : {-5.0f, 0.0f, 5.0f})
    {
        Vector2 moved = Vector2::MoveTowards(Vector2(2, 3), Vector2(2, 3), step);
        EXPECT_EQ(moved.x, 2.0f);
        EXPECT_EQ(moved.y, 3.0f);
    }
    // The step is shorter than the distance of 10, so the point moves 4 units along y.
    Vector2 moved = Vector2::MoveTowards(Vector2(0, 0), Vector2(0, 10), 4);
    EXPECT_EQ(moved.y, 4.0f);
    Vector2 scaled = Vector2::get_up() * 3.0f;
    EXPECT_EQ(scaled.x, 0.0f);
    EXPECT_EQ(scaled.y, 3.0f);
    Vector3 lifted = Vector2::op_Implicit(Vector2(-1.5f, 2));
    EXPECT_EQ(lifted.x, -1.5f);
    EXPECT_EQ(lifted.y, 2.0f);
    EXPECT_EQ(lifted.z, 0.0f);

    // Vector3 (1, 2, 3) -> Vector2 -> Vector3 keeps x and y and drops z.
    Vector3 back = Vector2::op_Implicit(Vector2::op_Implicit(Vector3(1, 2, 3)));
    EXPECT_EQ(back.x, 1.0f);
    EXPECT_EQ(back.y, 2.0f);
    EXPECT_EQ(back.z, 0.0f);
    // The C++ conversions follow the same path as op_Implicit: z is lost on the way to Vector2 and
    // comes back as 0.
    Vector3 viaCpp = Vector2(Vector3(1, 2, 3));
    EXPECT_EQ(viaCpp.z, 0.0f);

    // The angle has no sign: turning clockwise still gives 90 and not -90. The tolerance allows
    // for rounding in the arc cosine.
    EXPECT_NEAR(Vector2::Angle(Vector2(1, 0), Vector2(0, -3)), 90.0f, 1e-4f);
    EXPECT_EQ(Vector2::Distance(Vector2(0, 0), Vector2(3, 4)), 5.0f);
    // The length is 50, so the vector shrinks to (30, 40) / 50 * 5 = (3, 4).
    Vector2 clamped = Vector2::ClampMagnitude(Vector2(30, 40), 5);
    EXPECT_EQ(clamped.x, 3.0f);
    EXPECT_EQ(clamped.y, 4.0f);
}

TEST(ApiVector2, EqualityIdentityAndIndexer)
{
    // dx is one float step below 1e-5f and dy about 3.7e-9, so the length stays just under the
    // limit. 1e-5f by itself, on the next line but one, is already too far from zero.
    const float dx = 0x1.4f8b56p-17f, dy = 0x1.fffffap-29f;
    EXPECT_TRUE(Vector2(dx, dy) == Vector2(0, 0));
    EXPECT_FALSE(Vector2(1e-5f, 0) == Vector2(0, 0));
    // A boxed Vector3 with the same x and y is another type.
    EXPECT_FALSE(Vector2(1, 2).Equals(Ref<System::Object>(Vector3(1, 2, 0))));
    EXPECT_TRUE(Vector2(1, 2).Equals(Ref<System::Object>(Vector2(1, 2))));
    // The hash is the bits of x combined with the bits of y shifted left by 2.
    EXPECT_EQ(Vector2(1, 2).GetHashCode(), int32_t(0x3F800000 ^ (0x40000000u << 2)));
    Vector2 v(5, 6);
    EXPECT_EQ(v.get_Item(1), 6.0f);
    System::Exception* e = CatchManaged([&] { v.get_Item(2); });
    EXPECT_EQ(ClassNameOf(e), "System.IndexOutOfRangeException");
    EXPECT_EQ(MessageOf(e), "Invalid Vector2 index!");
    // One decimal, with the half rounded away from zero: 0.25 prints as 0.3, not 0.2.
    EXPECT_EQ(Utf8(Vector2(0.25f, -1).ToString()), "(0.3, -1.0)");
}

TEST(ApiVector2, StaticVectorsComeFromTheClassConstructorInOrder)
{
    const float inf = std::numeric_limits<float>::infinity();
    const Vector2 expected[] = {Vector2(0, 0),  Vector2(1, 1), Vector2(0, 1),     Vector2(0, -1),
                                Vector2(-1, 0), Vector2(1, 0), Vector2(inf, inf), Vector2(-inf, -inf)};
    // Spoils one value first, so the comparison passes only if ClassConstructor really writes it
    // again.
    TolvaEngine::Vector2Statics::oneVector = Vector2(7, 7);
    Vector2::ClassConstructor();
    const std::vector<Vector2> values = StaticValuesOf<Vector2>(cilnat::ClassOf<Vector2>());
    // Stops the test on a different count, since the loop uses the index from values to read
    // expected.
    ASSERT_EQ(values.size(), std::size(expected));
    for (size_t i = 0; i < values.size(); ++i)
    {
        EXPECT_EQ(values[i].x, expected[i].x) << i;
        EXPECT_EQ(values[i].y, expected[i].y) << i;
    }
    // The getter must read the static field at each call; a built-in constant would still give 0
    // for y.
    TolvaEngine::Vector2Statics::rightVector = Vector2(5, 6);
    EXPECT_EQ(Vector2::get_right().y, 6.0f);
    // Puts the changed field back before the getters are compared, and for later tests, as the
    // statics belong to the whole process.
    Vector2::ClassConstructor();
    const std::pair<Vector2, Vector2> getters[] = {{Vector2::get_zero(), expected[0]}, {Vector2::get_one(), expected[1]},
                                                   {Vector2::get_up(), expected[2]},   {Vector2::get_left(), expected[4]},
                                                   {Vector2::get_right(), expected[5]}};
    for (const auto& [got, want] : getters)
    {
        EXPECT_EQ(got.x, want.x);
        EXPECT_EQ(got.y, want.y);
    }
}

TEST(ApiVector4, StaticVectorsComeFromTheClassConstructorInOrder)
{
    const float inf = std::numeric_limits<float>::infinity();
    const Vector4 expected[] = {Vector4(0, 0, 0, 0), Vector4(1, 1, 1, 1), Vector4(inf, inf, inf, inf), Vector4(-inf, -inf, -inf, -inf)};
    TolvaEngine::Vector4Statics::zeroVector = Vector4(7, 7, 7, 7);
    Vector4::ClassConstructor();
    const std::vector<Vector4> values = StaticValuesOf<Vector4>(cilnat::ClassOf<Vector4>());
    ASSERT_EQ(values.size(), std::size(expected));
    // Equals is needed for the infinite vectors: the operator works on differences, and infinity
    // minus infinity is NaN, which is never below a limit.
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_TRUE(values[i].Equals(Ref<System::Object>(expected[i]))) << i;
    TolvaEngine::Vector4Statics::oneVector = Vector4(5, 6, 7, 8);
    EXPECT_EQ(Vector4::get_one().w, 8.0f);
    // Restores oneVector after the change above, so that later users of get_one see ones again.
    Vector4::ClassConstructor();
    EXPECT_TRUE(Vector4::get_zero().Equals(Ref<System::Object>(expected[0])));
    EXPECT_TRUE(Vector4::get_one().Equals(Ref<System::Object>(expected[1])));
}

TEST(ApiVector4, EqualityIdentityAndIndexer)
{
    // (0, 0, 0, 1e-5) is exactly the threshold away from zero; 9e-6 is nearer.
    EXPECT_FALSE(Vector4(0, 0, 0, 0) == Vector4(0, 0, 0, 1e-5f));
    // The squared distance is 8.1e-11, below the limit of 1e-10 that the line above just reaches.
    EXPECT_TRUE(Vector4(0, 0, 0, 0) == Vector4(0, 0, 0, 9e-6f));
    EXPECT_EQ(Vector4::Dot(Vector4(1, 2, 3, 4), Vector4(5, 6, 7, 8)), 70.0f);
    EXPECT_EQ(Vector4(1, 2, 3, 4).get_sqrMagnitude(), 30.0f);
    // For w the steps are 8 - 1 = 7, then 3.5, then 14.
    Vector4 v = (Vector4(2, 4, 6, 8) - Vector4::get_one()) / 2.0f * 4.0f;
    EXPECT_EQ(v.w, 14.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Equals treats NaN as equal to NaN, unlike the C++ operator on floats. The next line changes
    // w to show that the remaining components still count.
    EXPECT_TRUE(Vector4(nan, 1, 2, 3).Equals(Ref<System::Object>(Vector4(nan, 1, 2, 3))));
    EXPECT_FALSE(Vector4(nan, 1, 2, 3).Equals(Ref<System::Object>(Vector4(nan, 1, 2, 4))));
    // The shifts are 0, 2 left, 2 right and 1 right for x, y, z and w. The right shifts work on
    // signed values, so the sign bit of -3 and -4 is copied down; unsigned shifts would give
    // another hash.
    EXPECT_EQ(Vector4(1, 2, -3, -4).GetHashCode(),
              int32_t(0x3F800000 ^ (0x40000000u << 2) ^ (int32_t(0xC0400000) >> 2) ^ (int32_t(0xC0800000) >> 1)));
    EXPECT_EQ(v.get_Item(3), 14.0f);
    // The index comes first and the value second: this sets z to 1.
    v.set_Item(2, 1);
    EXPECT_EQ(v.z, 1.0f);
    System::Exception* e = CatchManaged([&] { v.get_Item(4); });
    EXPECT_EQ(MessageOf(e), "Invalid Vector4 index!");
    EXPECT_EQ(Utf8(Vector4(1, 2, 3, 4).ToString()), "(1.0, 2.0, 3.0, 4.0)");
}
