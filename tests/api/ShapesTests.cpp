// Rect, Ray, RangeInt, Bounds, BoneWeight, Plane and Random's bindings.
#include <gtest/gtest.h>

#include <cstring>

#include "ApiTestSupport.h"
#include "TestClasses.h"
#include "api/math/Bounds.h"
#include "api/math/Plane.h"
#include "api/math/Random.h"
#include "api/math/Rect.h"
#include "api/math/Vector4.h"
#include "cilnat/System/Reflection.h"

using namespace ApiTests;
using namespace TolvaEngine;

TEST(ApiRect, EdgesContainmentAndOverlap)
{
    Rect r(1, 2, 10, 20);
    // Containment takes in the low edges and leaves out the high ones. Here xMax = 1 + 10 = 11 and
    // yMax = 2 + 20 = 22, so the corner (1, 2) is inside while x = 11 or y = 22 is already
    // outside.
    EXPECT_TRUE(r.Contains(Vector2(1, 2)));
    EXPECT_FALSE(r.Contains(Vector2(11, 2)));
    EXPECT_FALSE(r.Contains(Vector2(1, 22)));
    // The Vector3 overload ignores z, so a depth of 1000 makes no difference.
    EXPECT_TRUE(r.Contains(Vector3(5, 5, 1000)));
    EXPECT_EQ(r.get_center().x, 6.0f);
    // Moving the centre keeps the size, so x becomes 0 - 10 / 2 = -5.
    r.set_center(Vector2(0, 0));
    EXPECT_EQ(r.get_x(), -5.0f);
    EXPECT_EQ(r.get_width(), 10.0f);

    Rect inverted(10, 0, -10, 5);
    EXPECT_LT(inverted.get_xMax(), inverted.get_xMin());
    // SortEdges swaps only the pair that is out of order: x edges 10 and 0 become 0 and 10, while
    // the y edges 0 and 5 stay.
    Rect sorted = Rect::SortEdges(inverted);
    EXPECT_EQ(sorted.get_x(), 0.0f);
    EXPECT_EQ(sorted.get_width(), 10.0f);
    EXPECT_EQ(sorted.get_height(), 5.0f);
    Rect otherInverted(8, 0, -2, 5);
    // The x spans are 10 down to 0 and 8 down to 6. They share 6 to 8, but the plain comparison of
    // xMin with xMax fails on reversed edges; passing true sorts both rectangles first.
    EXPECT_FALSE(inverted.Overlaps(otherInverted));
    EXPECT_TRUE(inverted.Overlaps(otherInverted, true));

    // Touching along an edge is not overlapping.
    EXPECT_FALSE(Rect(0, 0, 1, 1).Overlaps(Rect(1, 0, 1, 1)));
    EXPECT_TRUE(Rect(0, 0, 1, 1).Overlaps(Rect(0.5f, 0.5f, 1, 1)));

    Rect moved(0, 0, 4, 4);
    // Setting one edge holds the opposite one: xMax stays 4, so the width becomes 4 - 6 = -2 and
    // is not clamped to zero.
    moved.set_xMin(6);
    EXPECT_EQ(moved.get_width(), -2.0f);
    EXPECT_EQ(moved.get_xMax(), 4.0f);
    moved.set_yMax(1);
    EXPECT_EQ(moved.get_height(), 1.0f);
    Rect made = Rect::MinMaxRect(1, 1, 3, 5);
    EXPECT_EQ(made.get_height(), 4.0f);
}

TEST(ApiRect, IdentityHashAndText)
{
    Rect r(1, 2, 3, 4);
    // The fields mix in the order x, width, y, height, with shifts 0, 2 left, 2 right and 1 right.
    // The constants are the float bits of 1, 3, 2 and 4; the left shift is done unsigned so that
    // high bits just drop off.
    EXPECT_EQ(r.GetHashCode(), int32_t(0x3F800000 ^ (0x40400000u << 2) ^ (0x40000000 >> 2) ^ (0x40800000 >> 1)));
    EXPECT_TRUE(r.Equals(Ref<System::Object>(Rect(1, 2, 3, 4))));
    // The same four floats in a boxed Vector4 are not equal, because the type is compared as well
    // as the values.
    EXPECT_FALSE(r.Equals(Ref<System::Object>(Vector4(1, 2, 3, 4))));
    EXPECT_TRUE(r == Rect(1, 2, 3, 4));
    EXPECT_TRUE(Rect::op_Inequality(r, Rect(1, 2, 3, 5)));
    EXPECT_EQ(Utf8(r.ToString()), "(x:1.00, y:2.00, width:3.00, height:4.00)");
}

TEST(ApiRect, ItsRectConstructorCopiesARect)
{
    Ref<System::Reflection::ConstructorInfo> copy =
        System::TypeOps::GetConstructor(System::TypeOps::Of(cilnat::ClassOf<Rect>()), {cilnat::ClassOf<Rect>()});
    ASSERT_NE(copy.Get(), nullptr);
    // Run as the runtime runs a value type's constructor: on the value in place.
    Rect source(1, 2, -3, 4);
    Rect copied;
    void* arguments[] = {&source};
    // The invoker takes the address of the value itself, not of a box, and an array with the
    // address of each argument. The negative width shows that the copy does not sort the edges.
    copy->m_Impl->invoker(copy->m_Impl, &copied, arguments);
    EXPECT_EQ(copied.get_x(), 1.0f);
    EXPECT_EQ(copied.get_y(), 2.0f);
    EXPECT_EQ(copied.get_width(), -3.0f);
    EXPECT_EQ(copied.get_height(), 4.0f);
}

TEST(ApiRay, DirectionIsNormalisedOrZero)
{
    // The direction (0, 0, 5) is stored as (0, 0, 1), so GetPoint(2) has z = 3 + 2 * 1 = 5;
    // unnormalised it would be 13.
    Ray ray(Vector3(1, 2, 3), Vector3(0, 0, 5));
    EXPECT_EQ(ray.get_direction().z, 1.0f);
    EXPECT_EQ(ray.GetPoint(2).z, 5.0f);
    // A zero direction stays zero instead of turning into NaN, so each distance gives back the
    // origin.
    Ray still(Vector3(1, 2, 3), Vector3(0, 0, 0));
    for (float d : {0.0f, 10.0f, -3.0f})
    {
        Vector3 p = still.GetPoint(d);
        EXPECT_EQ(p.x, 1.0f);
        EXPECT_EQ(p.y, 2.0f);
        EXPECT_EQ(p.z, 3.0f);
    }
    EXPECT_EQ(Utf8(ray.ToString()), "Origin: (1.0, 2.0, 3.0), Dir: (0.0, 0.0, 1.0)");
    // The end is start plus length and wraps around: INT32_MAX + 2 is INT32_MIN + 1.
    EXPECT_EQ(RangeInt(INT32_MAX, 2).get_end(), INT32_MIN + 1);
    EXPECT_EQ(RangeInt(3, 4).get_end(), 7);
}

TEST(ApiRandom, IntegerRangeGoesThroughItsBinding)
{
    // The log is shared by the whole process, so lines from earlier tests must go before it is
    // compared as a whole.
    NativeLog().clear();
    // The native returns its first argument. A reversed range reaches it unswapped, hence 3 and
    // the logged "3 0".
    EXPECT_EQ(Random::Range(3, 0), 3);
    EXPECT_EQ(NativeLog(), (std::vector<std::string>{"RandomRangeInt 3 0"}));
    System::Exception* e = CatchManaged([] { Random::get_value(); });
    EXPECT_EQ(ClassNameOf(e), "System.MissingMethodException");
}

TEST(ApiBounds, MinMaxEncapsulateAndEquality)
{
    Bounds b(Vector3(1, 2, 3), Vector3(2, 4, 6));
    // Built from a size: the extents are its half, and the size reads back as twice them.
    EXPECT_EQ(b.get_extents().y, 2.0f);
    EXPECT_EQ(b.get_size().z, 6.0f);
    // The extents are (1, 2, 3), the same as the centre, so min is the origin and max is (2, 4,
    // 6).
    Vector3 min = b.get_min(), max = b.get_max();
    EXPECT_EQ(min.x, 0.0f);
    EXPECT_EQ(min.z, 0.0f);
    EXPECT_EQ(max.y, 4.0f);
    EXPECT_EQ(max.z, 6.0f);
    // The point lies on the min planes in y and z, so only max.x grows, from 2 to 5.
    b.Encapsulate(Vector3(5, 0, 0));
    EXPECT_EQ(b.get_max().x, 5.0f);
    EXPECT_EQ(b.get_max().y, 4.0f);
    EXPECT_EQ(b.get_max().z, 6.0f);
    EXPECT_EQ(b.get_min().x, 0.0f);

    Bounds inverted;
    // SetMinMax does not order its arguments: the x extent is (0 - 2) / 2 = -1.
    inverted.SetMinMax(Vector3(2, 0, 0), Vector3(0, 1, 1));
    EXPECT_EQ(inverted.get_extents().x, -1.0f);
    EXPECT_EQ(inverted.get_size().x, -2.0f);

    // The centres differ by about 1e-6 in x. The operator allows for that much, while Equals
    // compares exactly and tells the two apart.
    Bounds a(Vector3(1, 1, 1), Vector3(1, 1, 1)), near(Vector3(1 + 1e-6f, 1, 1), Vector3(1, 1, 1));
    EXPECT_TRUE(a == near);
    EXPECT_FALSE(a.Equals(Ref<System::Object>(near)));
    EXPECT_TRUE(a.Equals(Ref<System::Object>(a)));
    EXPECT_FALSE(a.Equals(Ref<System::Object>(Vector3(1, 1, 1))));
    EXPECT_EQ(a.GetHashCode(), a.get_center().GetHashCode() ^ int32_t(uint32_t(a.get_extents().GetHashCode()) << 2));
    EXPECT_EQ(Utf8(a.ToString()), "Center: (1.0, 1.0, 1.0), Extents: (0.5, 0.5, 0.5)");
}

TEST(ApiBoneWeight, HashKeepsTheSignAndEqualsComparesIndicesThenWeights)
{
    BoneWeight w;
    w.set_boneIndex3(-1);
    EXPECT_EQ(w.GetHashCode(), -1);   // -1 >> 1 = -1; every other part is zero
    w.set_boneIndex1(1);
    w.set_weight0(1.0f);
    // boneIndex1 goes in shifted left by 2 and the bits of weight0 by 5, on top of the -1 that
    // boneIndex3 still gives.
    EXPECT_EQ(w.GetHashCode(), -1 ^ (1 << 2) ^ int32_t(0x3F800000u << 5));
    BoneWeight same = w;
    EXPECT_TRUE(w.Equals(Ref<System::Object>(same)));
    // The indices still match here, so this fails only if the weights are compared too.
    same.set_weight3(0.5f);
    EXPECT_FALSE(w.Equals(Ref<System::Object>(same)));
    EXPECT_FALSE(w.Equals(Ref<System::Object>(Vector4(1, 0, 0, 0))));
}

TEST(ApiPlane, RaycastCases)
{
    // The normal is scaled to length 1, and the distance is minus its dot product with the point:
    // -(1 * 3) = -3.
    Plane ground(Vector3(0, 2, 0), Vector3(0, 3, 0));
    EXPECT_EQ(ground.normal.y, 1.0f);
    EXPECT_EQ(ground.distance, -3.0f);
    float enter = 99.0f;
    // From y = 5 downwards the plane at y = 3 is reached after 2 units.
    EXPECT_TRUE(ground.Raycast(Ray(Vector3(0, 5, 0), Vector3(0, -1, 0)), enter));
    EXPECT_EQ(enter, 2.0f);
    // Starting on the plane and leaving it.
    EXPECT_FALSE(ground.Raycast(Ray(Vector3(1, 3, 1), Vector3(0, 1, 0)), enter));
    EXPECT_EQ(enter, 0.0f);
    // Pointing away: behind the origin.
    EXPECT_FALSE(ground.Raycast(Ray(Vector3(0, 5, 0), Vector3(0, 1, 0)), enter));
    // A miss still writes the signed distance: the plane lies 2 units behind the origin along this
    // ray.
    EXPECT_EQ(enter, -2.0f);

    // Two points and no usable direction: a zero normal stays zero, and with it the distance.
    Plane degenerate(Vector3(0, 0, 0), Vector3(1, 2, 3));
    EXPECT_EQ(degenerate.normal.x, 0.0f);
    EXPECT_EQ(degenerate.distance, 0.0f);
    for (Vector3 direction : {Vector3(1, 0, 0), Vector3(0, -1, 0), Vector3(1, 1, 1)})
    {
        // Reset on each pass, so that the 0 checked below must have been written by this Raycast.
        // A zero normal makes each ray count as parallel to the plane.
        enter = 99.0f;
        EXPECT_FALSE(degenerate.Raycast(Ray(Vector3(0, 5, 0), direction), enter));
        EXPECT_EQ(enter, 0.0f);
    }
    EXPECT_EQ(Utf8(ground.ToString()), "(normal:(0.0, 1.0, 0.0), distance:-3.0)");
}
