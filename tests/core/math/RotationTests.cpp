#include <gtest/gtest.h>

#include <cmath>

#include "core/math/Matrix3x3f.h"
#include "core/math/Matrix4x4f.h"
#include "core/math/Quaternionf.h"

namespace
{
constexpr float kPi = 3.14159265358979f;

void ExpectQuatNear(const Quaternionf& a, const Quaternionf& b, float eps = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
    EXPECT_NEAR(a.w, b.w, eps);
}

void ExpectVecNear(const Vector3f& a, const Vector3f& b, float eps = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// The middle axis of each order (the asin angle): 0 Y, 1 Z, 2 Z, 3 X, 4 X, 5 Y.
const int kMiddleAxis[6] = {1, 2, 2, 0, 0, 1};
} // namespace

TEST(EulerToQuaternion, ProductOrdersAndApplication)
{
    // Order 0 applies X first: rotating +X by 90 about X keeps it, then 90 about Y sends it to -Z.
    const Quaternionf q0 = EulerToQuaternion(Vector3f(kPi / 2, kPi / 2, 0), kOrderXYZ);
    ExpectVecNear(Vector3f(0, 0, -1), RotateVectorByQuat(q0, Vector3f(1, 0, 0)));
    // Order 5 applies Z, then Y, then X: this is qX·qY·qZ.
    const Vector3f e(0.3f, -0.7f, 1.1f);
    const Quaternionf qx = EulerToQuaternion(Vector3f(e.x, 0, 0), kOrderXYZ);
    const Quaternionf qy = EulerToQuaternion(Vector3f(0, e.y, 0), kOrderXYZ);
    const Quaternionf qz = EulerToQuaternion(Vector3f(0, 0, e.z), kOrderXYZ);
    ExpectQuatNear(qx * qy * qz, EulerToQuaternion(e, kOrderZYX));
    ExpectQuatNear(qy * qx * qz, EulerToQuaternion(e, kOrderZXY));
    ExpectQuatNear(qz * qx * qy, EulerToQuaternion(e, kOrderYXZ));
    ExpectQuatNear(Quaternionf(0, 0, 0, 0), EulerToQuaternion(e, 6));
}

TEST(RotateVectorByQuat, MatchesTheHamiltonProductAndTheRotationMatrix)
{
    // One rotation formula serves the math library and the transform queries: it has to agree
    // with q v q^-1 written as quaternion products and with the matrix the same rotation gives.
    const Quaternionf rotations[] = {
        Quaternionf::identity(),
        AxisAngleToQuaternion(Vector3f(0, 1, 0), kPi / 2),
        AxisAngleToQuaternion(Normalize(Vector3f(1, -2, 0.5f)), 2.3f),
        EulerToQuaternion(Vector3f(0.3f, -0.7f, 1.1f), kOrderZXY),
        Quaternionf(0.0f, 0.2f, 0.0f, 0.98f) * (1.0f / std::sqrt(0.04f + 0.98f * 0.98f)),
        Quaternionf(0, 0, 1, 0),
    };
    const Vector3f vectors[] = {{1, 0, 0}, {0, 0, 1}, {-3.5f, 2.0f, 0.25f}, {0, 0, 0}};
    for (const Quaternionf& q : rotations)
    {
        Matrix3x3f m;
        QuaternionToMatrix(q, m);
        for (const Vector3f& v : vectors)
        {
            const Quaternionf sandwich = q * Quaternionf(v.x, v.y, v.z, 0.0f) * Conjugate(q);
            const Vector3f r = RotateVectorByQuat(q, v);
            ExpectVecNear(Vector3f(sandwich.x, sandwich.y, sandwich.z), r);
            ExpectVecNear(m.MultiplyVector3(v), r);
        }
    }
}

TEST(QuaternionToEuler, RoundTripsInAllSixOrders)
{
    const Vector3f samples[] = {
        {0.3f, -0.7f, 1.1f}, {-2.5f, 1.2f, 2.9f}, {3.0f, -1.5f, -3.0f}, {0.0f, 0.0f, 0.0f}, {-0.1f, 0.05f, 0.2f},
    };
    for (int order = 0; order < 6; ++order)
    {
        for (Vector3f s : samples)
        {
            // Keep the middle angle inside (-pi/2, pi/2), the others inside (-pi, pi).
            Vector3f e = s;
            const int mid = kMiddleAxis[order];
            const int other = (mid + 1) % 3;
            std::swap(e[mid], e[other]);
            if (std::fabs(e[mid]) >= kPi / 2)
                e[mid] *= 0.4f;
            const Vector3f back = QuaternionToEuler(EulerToQuaternion(e, order), order);
            ExpectVecNear(e, back, 2e-4f);
        }
    }
}

TEST(QuaternionToEuler, GimbalBranches)
{
    // Order 4: +90 degrees about X takes the gimbal branch and reports (pi/2, 0, 0).
    const Quaternionf q = EulerToQuaternion(Vector3f(kPi / 2, 0, 0), kOrderZXY);
    const Vector3f e = QuaternionToEuler(q, kOrderZXY);
    EXPECT_NEAR(kPi / 2, e.x, 1e-3f); // asin near 1 magnifies the float error of the test term
    EXPECT_EQ(0.0f, e.z);
    EXPECT_NEAR(0.0f, e.y, 1e-6f);

    // In every order, a middle angle of +-90 degrees: the angle that the branch sets to 0 is 0
    // and the resulting rotation is the same.
    const int zeroed[6] = {0, 0, 1, 1, 2, 2};
    for (int order = 0; order < 6; ++order)
    {
        for (float sign : {1.0f, -1.0f})
        {
            Vector3f e(0.4f, 0.4f, 0.4f);
            e[kMiddleAxis[order]] = sign * kPi / 2;
            const Quaternionf source = EulerToQuaternion(e, order);
            const Vector3f back = QuaternionToEuler(source, order);
            EXPECT_EQ(0.0f, back[zeroed[order]]) << "order " << order;
            EXPECT_NEAR(sign * kPi / 2, back[kMiddleAxis[order]], 2e-3f) << "order " << order;
            const Quaternionf again = EulerToQuaternion(back, order);
            EXPECT_NEAR(1.0f, std::fabs(Dot(source, again)), 1e-5f) << "order " << order;
        }
    }
}

TEST(Slerp, ShorterArcAndThresholds)
{
    const Quaternionf q = Normalize(Quaternionf(0.1f, 0.2f, 0.3f, 0.9f));
    ExpectQuatNear(q, Slerp(q, -q, 0.5f));

    // Rotations about Z with dot exactly 0.95 in float take the normalised-lerp branch.
    const float c = 0.95f;
    const Quaternionf a(0, 0, 0, 1);
    const Quaternionf b(0, 0, std::sqrt(1.0f - c * c), c);
    ASSERT_EQ(0.95f, Dot(a, b));
    const Quaternionf nlerp = Normalize(a + (b - a) * 0.3f);
    EXPECT_EQ(nlerp, Slerp(a, b, 0.3f));

    // Below 0.95 it is the true slerp: half-way is exactly the half angle.
    const Quaternionf wide = AxisAngleToQuaternion(Vector3f(0, 0, 1), 1.2f);
    ExpectQuatNear(AxisAngleToQuaternion(Vector3f(0, 0, 1), 0.3f), Slerp(a, wide, 0.25f));
}

TEST(FromToRotation, HalfTurnAxisChoiceAndGeneralCase)
{
    Matrix3x3f m;
    FromToRotation3x3(Vector3f(1, 0, 0), Vector3f(-1, 0, 0), m);
    const float expected[9] = {-1, 0, 0, 0, 1, 0, 0, 0, -1}; // half-turn about y
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(expected[i], m.m_Data[i], 1e-6f) << i;

    FromToRotation3x3(Vector3f(0, 1, 0), Vector3f(0, -1, 0), m); // u = (0, z, -y)
    ExpectVecNear(Vector3f(0, -1, 0), m.MultiplyVector3(Vector3f(0, 1, 0)));
    ExpectVecNear(Vector3f(1, 0, 0), m.MultiplyVector3(Vector3f(1, 0, 0)));

    const Vector3f from = Normalize(Vector3f(1, 2, 3));
    const Vector3f to = Normalize(Vector3f(-2, 0.5f, 1));
    FromToRotation3x3(from, to, m);
    ExpectVecNear(to, m.MultiplyVector3(from));
    ExpectVecNear(to, RotateVectorByQuat(FromToQuaternion(from, to), from));

    FromToRotation3x3(from, from, m);
    EXPECT_EQ(1.0f, m.Get(0, 0));
    EXPECT_EQ(0.0f, m.Get(1, 0));
}

TEST(MatrixToQuaternion, AllBranchesRoundTrip)
{
    const Quaternionf samples[] = {
        Normalize(Quaternionf(0.1f, 0.2f, 0.3f, 0.9f)), // trace > 0
        Normalize(Quaternionf(0.9f, 0.1f, 0.2f, 0.05f)), // x largest
        Normalize(Quaternionf(0.1f, 0.9f, 0.2f, 0.05f)), // y largest
        Normalize(Quaternionf(0.1f, 0.2f, 0.9f, 0.05f)), // z largest
    };
    for (const Quaternionf& q : samples)
    {
        const Quaternionf back = MatrixToQuaternion(Matrix3x3f(QuaternionToMatrix(q)));
        EXPECT_NEAR(1.0f, std::fabs(Dot(q, back)), 1e-5f);
    }
}

TEST(LookRotation, ParallelUpFailsWithIdentity)
{
    Matrix3x3f m;
    m.SetZero();
    EXPECT_FALSE(LookRotationToMatrix(Vector3f(0, 1, 0), Vector3f(0, 1, 0), &m));
    EXPECT_EQ(1.0f, m.Get(0, 0));
    EXPECT_EQ(1.0f, m.Get(2, 2));
    m.SetZero();
    EXPECT_FALSE(LookRotationToMatrix(Vector3f(0, 0, 0), Vector3f(0, 1, 0), &m));
    EXPECT_EQ(1.0f, m.Get(1, 1));

    Quaternionf q;
    ASSERT_TRUE(LookRotationToQuaternion(Vector3f(1, 0, 0), Vector3f(0, 1, 0), &q));
    ExpectVecNear(Vector3f(1, 0, 0), RotateVectorByQuat(q, Vector3f(0, 0, 1)));
    ExpectVecNear(Vector3f(0, 1, 0), RotateVectorByQuat(q, Vector3f(0, 1, 0)));
}

TEST(VectorHelpers, OrthoNormalNormalizeRobustAndSlerp)
{
    for (Vector3f n : {Vector3f(0, 0, 1), Vector3f(1, 0, 0), Normalize(Vector3f(1, 2, 3))})
    {
        const Vector3f o = OrthoNormalVector(n);
        EXPECT_NEAR(0.0f, Dot(o, n), 1e-6f);
        EXPECT_NEAR(1.0f, Magnitude(o), 1e-6f);
    }
    float length = -1;
    ExpectVecNear(Vector3f(0, 1, 0), NormalizeRobust(Vector3f(1e-6f, 0, -1e-6f), length));
    EXPECT_EQ(0.0f, length);
    ExpectVecNear(Vector3f(0.6f, 0.8f, 0), NormalizeRobust(Vector3f(3e30f, 4e30f, 1e-7f), length));
    EXPECT_FLOAT_EQ(5e30f, length);

    ExpectVecNear(Normalize(Vector3f(1, 1, 0)) * 1.5f, SlerpVector3(Vector3f(1, 0, 0), Vector3f(0, 2, 0), 0.5f));
    const Vector3f opposite = SlerpVector3(Vector3f(1, 0, 0), Vector3f(-1, 0, 0), 0.5f);
    EXPECT_NEAR(0.0f, opposite.x, 1e-5f);
    EXPECT_NEAR(1.0f, Magnitude(opposite), 1e-5f);
    ExpectVecNear(Vector3f(0.5f, 0, 0), SlerpVector3(Vector3f(0, 0, 0), Vector3f(1, 0, 0), 0.5f));
}
