// Quaternion: comparison, products, vector rotation, Euler wrapping, identity and the
// engine's conversions reached through their bindings.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ApiTestSupport.h"
#include "TestClasses.h"
#include "api/math/Quaternion.h"
#include "api/math/Vector4.h"
#include "cilnat/RuntimeApi.h"
#include "cilnat/System/Reflection.h"

using namespace ApiTests;
using TolvaEngine::Quaternion;
using TolvaEngine::Vector3;

namespace
{
// Compares exactly, so it suits values that are passed through or built from small integers. A NaN
// component would fail even against NaN.
void ExpectQuaternion(Quaternion q, float x, float y, float z, float w)
{
    EXPECT_EQ(q.x, x);
    EXPECT_EQ(q.y, y);
    EXPECT_EQ(q.z, z);
    EXPECT_EQ(q.w, w);
}
} // namespace

TEST(ApiQuaternion, ComparisonIsAStrictThresholdOnTheDotProduct)
{
    Quaternion q(0.5f, 0.5f, 0.5f, 0.5f);
    // The dot product of q with itself is 4 * 0.25 = 1, above the threshold of 0.999999.
    EXPECT_TRUE(q == q);
    EXPECT_FALSE(q == Quaternion(-0.5f, -0.5f, -0.5f, -0.5f));   // the same rotation, dot -1
    // A dot product of 0 makes the zero quaternion unequal even to itself. The next line gives 4,
    // which passes because there is no upper limit.
    EXPECT_FALSE(Quaternion(0, 0, 0, 0) == Quaternion(0, 0, 0, 0));
    EXPECT_TRUE(Quaternion(2, 0, 0, 0) == Quaternion(2, 0, 0, 0));
    const Quaternion identity = Quaternion::get_identity();
    // Against the identity the dot product is just the other w, so this row sits exactly on the
    // threshold and fails. The next representable float above it, on the following line, passes.
    EXPECT_FALSE(identity == Quaternion(0, 0, 0, 0.999999f));
    EXPECT_TRUE(identity == Quaternion(0, 0, 0, std::nextafter(0.999999f, 2.0f)));
    EXPECT_TRUE(Quaternion::op_Inequality(identity, Quaternion(0, 0, 0, 0.999999f)));
}

TEST(ApiQuaternion, ProductAndVectorRotationAgainstHandWorkedValues)
{
    // 90 degrees about z, then 90 degrees about x: (x, y, z, w) = (0.5, 0.5, 0.5, 0.5).
    const float h = std::sqrt(0.5f);
    Quaternion aboutZ(0, 0, h, h), aboutX(h, 0, 0, h);
    // The right-hand factor turns first. Each component of the product is a single h * h = 0.5,
    // and y is the one with a minus sign because it comes from -(x * z).
    Quaternion both = aboutX * aboutZ;
    EXPECT_FLOAT_EQ(both.x, 0.5f);
    EXPECT_FLOAT_EQ(both.y, -0.5f);
    EXPECT_FLOAT_EQ(both.z, 0.5f);
    EXPECT_FLOAT_EQ(both.w, 0.5f);
    // Small integers keep the arithmetic exact, so the order of the factors can be checked without
    // tolerance: w is 4 * 8 - 1 * 5 - 2 * 6 - 3 * 7 = -6, and x is 20 + 8 + 14 - 18 = 24.
    ExpectQuaternion(Quaternion(1, 2, 3, 4) * Quaternion(5, 6, 7, 8), 24, 48, 48, -6);

    Vector3 turned = aboutZ * Vector3(1, 0, 0);
    EXPECT_NEAR(turned.x, 0.0f, 1e-6f);
    EXPECT_NEAR(turned.y, 1.0f, 1e-6f);
    EXPECT_NEAR(turned.z, 0.0f, 1e-6f);
    Vector3 unchanged = Quaternion::get_identity() * Vector3(1, 2, 3);
    EXPECT_EQ(unchanged.x, 1.0f);
    EXPECT_EQ(unchanged.z, 3.0f);
    // A non-unit quaternion scales as well as rotates.
    Vector3 stretched = Quaternion(2, 0, 0, 0) * Vector3(0, 1, 0);
    // Rotation computes y as 1 - 2 * (x * x + z * z), here 1 - 2 * 4 = -7. The formula takes a
    // unit length for granted and does not normalise.
    EXPECT_EQ(stretched.y, 1.0f - 8.0f);
    EXPECT_EQ(Quaternion::Dot(Quaternion(1, 2, 3, 4), Quaternion(5, 6, 7, 8)), 70.0f);
}

TEST(ApiQuaternion, EulerAnglesCrossInRadiansAndComeBackWrapped)
{
    NativeLog().clear();
    // The recording native returns this fixed value whatever the angles are, so the conversion to
    // radians is checked through the log below and not through the result.
    Natives().quaternion = Quaternion(0.1f, 0.2f, 0.3f, 0.9f);
    ExpectQuaternion(Quaternion::Euler(90, 0, 0), 0.1f, 0.2f, 0.3f, 0.9f);
    Quaternion::Euler(Vector3(0, 180, -45));
    // Degrees times 0.0174532924, then the engine's conversion.
    Natives().eulerRadians = Vector3(-0.001f * 0.0174532924f, -10.0f * 0.0174532924f, 370.0f * 0.0174532924f);
    Vector3 degrees = Quaternion(1, 2, 3, 4).get_eulerDegrees();
    EXPECT_EQ(NativeLog(), (std::vector<std::string>{"FromEulerRad (1.5708, 0, 0)", "FromEulerRad (0, 3.14159, -0.785398)",
                                                     "ToEulerRad (1, 2, 3, 4)"}));
    // Just below zero stays negative; -10 becomes 350; 370 becomes 10.
    EXPECT_NEAR(degrees.x, -0.001f, 1e-6f);
    EXPECT_NEAR(degrees.y, 350.0f, 1e-3f);
    EXPECT_NEAR(degrees.z, 10.0f, 1e-3f);
}

TEST(ApiQuaternion, WrapAnglesAddsOrRemovesOneTurnOutsideItsBounds)
{
    // WrapAngles isn't public, so it is found by name through reflection and then run through the
    // runtime's invoke call.
    const cilnat::MethodInfo* wrap = System::TypeOps::FindMethod(
        cilnat::ClassOf<Quaternion>(), "WrapAngles",
        System::Reflection::BindingFlags::Static | System::Reflection::BindingFlags::NonPublic);
    ASSERT_NE(wrap, nullptr);
    struct Case
    {
        float in, out;
    };
    // The bounds are -0.005729578 and 360 minus the same amount, 359.99426. A value on a bound
    // stays as it is, and the next float beyond it moves by 360. Only one turn is added or
    // removed, so -725 becomes -365 and is still out of range.
    const Case cases[] = {
        {-0.001f, -0.001f},
        {-10.0f, 350.0f},
        {-0.005729578f, -0.005729578f},
        {std::nextafter(-0.005729578f, -1.0f), std::nextafter(-0.005729578f, -1.0f) + 360.0f},
        {359.99426f, 359.99426f},
        {std::nextafter(359.99426f, 400.0f), std::nextafter(359.99426f, 400.0f) - 360.0f},
        {370.0f, 10.0f},
        {-725.0f, -365.0f},
    };
    for (const Case& c : cases)
    {
        // x and z carry the same input with 0 between them, which shows that the components are
        // wrapped independently.
        Vector3 angles(c.in, 0.0f, c.in);
        void* args[] = {&angles};
        RuntimeException* exception = nullptr;
        RuntimeObject* result = RuntimeApiInvoke(wrap, nullptr, args, &exception);
        // The exception comes back through the out pointer and not as a C++ throw. It must be
        // checked before the result is unboxed.
        ASSERT_EQ(exception, nullptr);
        // The returned vector is boxed, and unboxing gives a pointer to the value inside that box.
        const Vector3& wrapped = *static_cast<Vector3*>(RuntimeApiValueUnbox(result));
        EXPECT_EQ(wrapped.x, c.out) << c.in;
        EXPECT_EQ(wrapped.y, 0.0f);
        EXPECT_EQ(wrapped.z, c.out) << c.in;
    }
}

TEST(ApiQuaternion, EngineOperationsPassTheirValuesByAddress)
{
    NativeLog().clear();
    Natives().quaternion = Quaternion(0, 0, 0, 1);
    // The angle is logged as 90, so AngleAxis hands degrees to the engine unconverted, unlike
    // Euler, whose angles are logged in radians.
    ExpectQuaternion(Quaternion::AngleAxis(90, Vector3(1, 0, 0)), 0, 0, 0, 1);
    Quaternion::Lerp(Quaternion(1, 0, 0, 0), Quaternion(0, 1, 0, 0), 0.25f);
    // The expected value differs from the fixed identity set above, so this native works out its
    // own answer: x, y and z negated, w kept.
    ExpectQuaternion(Quaternion::Inverse(Quaternion(1, 2, 3, 4)), -1, -2, -3, 4);
    EXPECT_EQ(NativeLog(), (std::vector<std::string>{"AngleAxis 90 (1, 0, 0)", "Lerp (1, 0, 0, 0) (0, 1, 0, 0) 0.25",
                                                     "Inverse (1, 2, 3, 4)"}));
}

TEST(ApiQuaternion, IdentityIsTheClassConstructorsStaticField)
{
    const cilnat::FieldInfo* identityField = nullptr;
    // The loop keeps the last static field it meets, so a second static field declared after the
    // identity would be the one tested below.
    for (const cilnat::FieldInfo* field : cilnat::ClassOf<Quaternion>()->fields)
        if ((field->flags & cilnat::kFieldAttrStatic) != 0)
            identityField = field;
    ASSERT_NE(identityField, nullptr) << "Quaternion keeps its identity in a static field";
    // The field's metadata must point at the very storage that the C++ code uses, or reflection
    // and get_identity would read different values.
    EXPECT_EQ(identityField->staticAddress, static_cast<void*>(&TolvaEngine::QuaternionStatics::identityQuaternion));
    EXPECT_EQ(identityField->flags & cilnat::kFieldAttrInitOnly, cilnat::kFieldAttrInitOnly);

    // get_identity reads the field, and the class constructor writes the identity into it.
    TolvaEngine::QuaternionStatics::identityQuaternion = Quaternion(1, 2, 3, 4);
    ExpectQuaternion(Quaternion::get_identity(), 1, 2, 3, 4);
    Quaternion::ClassConstructor();
    ExpectQuaternion(Quaternion::get_identity(), 0, 0, 0, 1);
}

TEST(ApiQuaternion, IdentityIndexerAndText)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Quaternion q(nan, 1, 2, nan);
    // Equals treats NaN as equal to NaN, so a value equals its own boxed copy. The operator works
    // on the dot product, which is NaN here, and a comparison with NaN is false.
    EXPECT_TRUE(q.Equals(Ref<System::Object>(Quaternion(nan, 1, 2, nan))));
    EXPECT_FALSE(q == q);
    EXPECT_FALSE(q.Equals(Ref<System::Object>(TolvaEngine::Vector4(nan, 1, 2, nan))));
    // The constants are the float bits of 1, 2, -3 and -4. The unsigned left shift pushes the only
    // set bit of 2.0 out, so y adds nothing here, and the signed right shifts carry the sign bit
    // of the negative values down.
    EXPECT_EQ(Quaternion(1, 2, -3, -4).GetHashCode(),
              int32_t(0x3F800000 ^ (0x40000000u << 2) ^ (int32_t(0xC0400000) >> 2) ^ (int32_t(0xC0800000) >> 1)));
    EXPECT_EQ(Quaternion(1, 2, 3, 4).get_Item(3), 4.0f);
    // 4 and -1 lie just outside the valid indices 0 to 3, where 3 is w.
    for (int32_t index : {4, -1})
    {
        System::Exception* e = CatchManaged([&] { Quaternion::get_identity().get_Item(index); });
        EXPECT_EQ(ClassNameOf(e), "System.IndexOutOfRangeException");
        EXPECT_EQ(MessageOf(e), "Invalid Quaternion index!");
    }
    EXPECT_EQ(Utf8(Quaternion::get_identity().ToString()), "(0.0, 0.0, 0.0, 1.0)");
}
