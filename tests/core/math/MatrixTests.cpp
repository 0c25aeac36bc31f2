/*
 * Checks matrices, number conversions, a four-wide box test, spherical harmonics and the random
 * generator against values worked out by hand or by a second route. The matrix tests fix the
 * element layout, the multiplication order and what a failed inversion leaves behind. The
 * conversion tests are tables of edge cases around rounding, overflow and NaN. Several tests share
 * one matrix with rotation, translation and unequal scale, so no special case hides an error.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/math/AABB.h"
#include "core/math/FloatToHalf.h"
#include "core/math/FloatToInt32.h"
#include "core/math/Matrix3x3f.h"
#include "core/math/Matrix4x4f.h"
#include "core/math/Random.h"
#include "core/math/SphericalHarmonicsL2.h"

namespace
{
// Builds the shared general matrix. Later checks depend on its scale (2, 0.5, 3): the determinant
// is expected to be 3 and the scale class 2. The quaternion is normalized because a rotation needs
// unit length.
Matrix4x4f MakeTRS()
{
    Matrix4x4f m;
    m.SetTRS(Vector3f(1, -2, 3), Normalize(Quaternionf(0.2f, 0.3f, -0.1f, 0.9f)), Vector3f(2, 0.5f, 3));
    return m;
}
} // namespace

TEST(Matrix4x4f, LayoutAndBuilders)
{
    Matrix4x4f t;
    t.SetTranslate(Vector3f(4, 5, 6));
    // Storage is column by column, so the translation sits in elements 12 to 14. Get takes the row
    // first, then the column.
    EXPECT_EQ(4.0f, t[12]);
    EXPECT_EQ(6.0f, t.Get(2, 3));
    Matrix4x4f b;
    b.SetBasis(Vector3f(1, 2, 3), Vector3f(4, 5, 6), Vector3f(7, 8, 9));
    // SetBasis writes its vectors as columns, while SetAxes below writes them as rows. The 2 from
    // the first vector thus lands at (1, 0) here and at (0, 1) there.
    EXPECT_EQ(2.0f, b.Get(1, 0));
    Matrix4x4f a;
    a.SetAxes(Vector3f(1, 2, 3), Vector3f(4, 5, 6), Vector3f(7, 8, 9));
    EXPECT_EQ(2.0f, a.Get(0, 1));
    EXPECT_EQ(1.0f, a[15]);

    // Translate composes this x translation.
    Matrix4x4f s;
    s.SetScale(Vector3f(2, 3, 4));
    // The new translation applies before the existing scale, so (1, 1, 1) is stretched to (2, 3,
    // 4).
    s.Translate(Vector3f(1, 1, 1));
    EXPECT_EQ(Vector3f(2, 3, 4), s.GetPosition());
    Matrix4x4f sc;
    sc.SetTranslate(Vector3f(1, 2, 3));
    sc.Scale(Vector3f(2, 2, 2));
    // The point is scaled first to (2, 2, 2) and then moved by (1, 2, 3). The opposite order would
    // give (4, 6, 8).
    EXPECT_EQ(Vector3f(3, 4, 5), sc.MultiplyPoint3(Vector3f(1, 1, 1)));
}

TEST(Matrix4x4f, ProductsAndTransforms)
{
    const Matrix4x4f m = MakeTRS();
    Matrix4x4f t;
    t.SetTranslate(Vector3f(1, 2, 3));
    Matrix4x4f full = m;
    full *= t;
    Matrix4x4f affine;
    // Both factors are affine, so the shorter product must match the full one.
    MultiplyMatrices3x4(m, t, affine);
    EXPECT_TRUE(full.CompareApproximately(affine, 1e-5f));
    const Vector3f p(0.5f, -1, 2);
    const Vector3f viaProduct = full.MultiplyPoint3(p);
    // In m * t the right-hand matrix acts on the point first.
    const Vector3f stepwise = m.MultiplyPoint3(t.MultiplyPoint3(p));
    EXPECT_NEAR(stepwise.x, viaProduct.x, 1e-4f);
    EXPECT_NEAR(stepwise.z, viaProduct.z, 1e-4f);

    // Points embedded in a larger struct, to exercise the byte strides. The pad field is a guard:
    // it is 9 in the input and 0 in the output, and must stay 0.
    struct Padded
    {
        Vector3f v;
        float pad;
    } in[2] = {{Vector3f(1, 0, 0), 9}, {Vector3f(0, 1, 0), 9}}, out[2] = {};
    TransformPoints3x4(m, &in[0].v, sizeof(Padded), &out[0].v, sizeof(Padded), 2);
    // Looks at the second element because a wrong stride would not show in the first.
    EXPECT_EQ(m.MultiplyPoint3(in[1].v), out[1].v);
    EXPECT_EQ(0.0f, out[1].pad);
    TransformDirections3x3(m, &in[0].v, sizeof(Padded), &out[0].v, sizeof(Padded), 2);
    EXPECT_EQ(m.MultiplyVector3(in[0].v), out[0].v);
}

TEST(Matrix4x4f, InversesAndSingularCases)
{
    const Matrix4x4f m = MakeTRS();
    Matrix4x4f inv, product;
    ASSERT_TRUE(InvertMatrix4x4Affine(m, inv));
    MultiplyMatrices4x4(m, inv, product);
    EXPECT_TRUE(product.CompareApproximately(Matrix4x4f::identity, 1e-5f));
    ASSERT_TRUE(InvertMatrix4x4Full(m, inv));
    // Multiplies in the other order than above, so the inverse is checked from the left as well as
    // from the right.
    MultiplyMatrices4x4(inv, m, product);
    EXPECT_TRUE(product.CompareApproximately(kIdentityMatrix4x4f, 1e-5f));

    Matrix4x4f flat;
    // Zero scale on y makes the determinant 0, so no inverse exists. Both functions then return
    // false and leave a matrix of zeros; the first call has to overwrite the valid inverse still
    // held in inv.
    flat.SetScale(Vector3f(1, 0, 1));
    EXPECT_FALSE(InvertMatrix4x4Affine(flat, inv));
    for (float v : inv.m_Data)
        EXPECT_EQ(0.0f, v);
    EXPECT_FALSE(InvertMatrix4x4Full(flat, inv));
    for (float v : inv.m_Data)
        EXPECT_EQ(0.0f, v);

    // A projection's last row is not (0, 0, 0, 1), so it needs the full inversion. The tolerance
    // is wider because near and far planes of 0.3 and 1000 mix very different magnitudes.
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 1.5f, 0.3f, 1000.0f);
    ASSERT_TRUE(InvertMatrix4x4Full(projection, inv));
    MultiplyMatrices4x4(projection, inv, product);
    EXPECT_TRUE(product.CompareApproximately(Matrix4x4f::identity, 1e-4f));
}

TEST(Matrix4x4f, ProjectionsDeterminantAndScaleClasses)
{
    Matrix4x4f p;
    // With near n = 1 and far f = 3, the depth terms are -(f + n) / (f - n) = -2 and -2fn / (f -
    // n) = -3. Half of 90 degrees has cotangent 1, which is divided by the aspect ratio 2 for x.
    p.SetPerspective(90.0f, 2.0f, 1.0f, 3.0f);
    EXPECT_NEAR(0.5f, p.Get(0, 0), 1e-6f);
    EXPECT_NEAR(1.0f, p.Get(1, 1), 1e-6f);
    EXPECT_NEAR(-2.0f, p.Get(2, 2), 1e-6f);
    EXPECT_NEAR(-3.0f, p.Get(2, 3), 1e-6f);
    EXPECT_EQ(-1.0f, p.Get(3, 2));
    EXPECT_EQ(0.0f, p.Get(3, 3));
    // Replaces the depth terms for a new near and far: -(4 + 2) / 2 = -3 and -2 * 4 * 2 / 2 = -8.
    // The orthographic matrix below goes through the same method but needs other formulas: -2 / (5
    // - 1) = -0.5 and -(5 + 1) / 4 = -1.5.
    p.AdjustDepthRange(2.0f, 4.0f);
    EXPECT_NEAR(-3.0f, p.Get(2, 2), 1e-6f);
    EXPECT_NEAR(-8.0f, p.Get(2, 3), 1e-6f);

    Matrix4x4f o;
    o.SetOrtho(-2, 2, -1, 1, 0, 10);
    EXPECT_NEAR(0.5f, o.Get(0, 0), 1e-6f);
    EXPECT_NEAR(-0.2f, o.Get(2, 2), 1e-6f);
    EXPECT_NEAR(-1.0f, o.Get(2, 3), 1e-6f);
    o.AdjustDepthRange(1, 5);
    EXPECT_NEAR(-0.5f, o.Get(2, 2), 1e-6f);
    EXPECT_NEAR(-1.5f, o.Get(2, 3), 1e-6f);

    // Rotation and translation do not change the determinant, so it is the product of the three
    // scales.
    EXPECT_NEAR(2.0f * 0.5f * 3.0f, MakeTRS().GetDeterminant(), 1e-4f);
    Matrix4x4f tr = MakeTRS();
    tr.Transpose();
    EXPECT_EQ(MakeTRS().Get(1, 2), tr.Get(2, 1));

    Matrix4x4f r;
    r.SetTR(Vector3f(5, 5, 5), Normalize(Quaternionf(0.3f, 0.1f, 0.2f, 0.9f)));
    // Class 0 means no scale, 1 the same scale on all axes, 2 unequal scale.
    EXPECT_EQ(0, r.ClassifyScale());
    Matrix4x4f u;
    u.SetTRS(Vector3f(), Quaternionf(), Vector3f(2, 2, 2));
    EXPECT_EQ(1, u.ClassifyScale());
    EXPECT_EQ(2, MakeTRS().ClassifyScale());
}

TEST(Matrix3x3f, AxisAngleInvertAndTranspose)
{
    Matrix3x3f m;
    m.SetAxisAngle(Vector3f(0, 0, 1), 3.14159265f / 2);
    const Vector3f v = m.MultiplyVector3(Vector3f(1, 0, 0));
    EXPECT_NEAR(0.0f, v.x, 1e-6f);
    EXPECT_NEAR(1.0f, v.y, 1e-6f);
    // Invert and InvertTranspose work in place and return whether they succeeded, hence the copies
    // of m.
    Matrix3x3f inv = m;
    ASSERT_TRUE(inv.Invert());
    EXPECT_NEAR(1.0f, inv.MultiplyVector3(Vector3f(0, 1, 0)).x, 1e-6f);
    Matrix3x3f it = m;
    ASSERT_TRUE(it.InvertTranspose());
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(m.m_Data[i], it.m_Data[i], 1e-6f); // rotations: inverse transpose is itself
}

// Truncation toward zero inside the range; NaN is 0 and everything beyond an end is that end.
TEST(FloatToInt32, Cases)
{
    const struct
    {
        // A double, because near 2^31 neighbouring floats are 128 apart and could not express a
        // value such as 2147483647.9. That value still truncates to the largest int, while
        // 2147483648.0 is already out of range and must be clamped: a plain cast would be
        // undefined there.
        double value;
        int32_t result;
    } cases[] = {
        {2.9, 2}, {-2.9, -2}, {-0.5, 0}, {0.0, 0},
        {NAN, 0}, {-NAN, 0}, {INFINITY, INT32_MAX}, {-INFINITY, INT32_MIN},
        {1e20, INT32_MAX}, {-1e20, INT32_MIN}, {3e9, INT32_MAX}, {-3e9, INT32_MIN},
        {2147483647.0, INT32_MAX}, {2147483647.9, INT32_MAX}, {2147483648.0, INT32_MAX},
        {-2147483648.0, INT32_MIN}, {-2147483648.9, INT32_MIN}, {-2147483649.0, INT32_MIN},
        // A float of the largest int rounds up to 2^31, beyond the range.
        {double(float(INT32_MAX)), INT32_MAX},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.result, FloatToInt32(c.value)) << c.value;
}

TEST(FloatToHalf, Cases)
{
    const struct
    {
        float value;
        // Expected bits: one sign bit, five exponent bits, ten mantissa bits. 0x7BFF is the
        // largest finite value, 65504; 65520 lies halfway to the next step, 65536, and so becomes
        // infinity, 0x7C00. At the small end 0x0400 is the smallest normal value, 2^-14, and
        // 0x0001 the smallest subnormal, 2^-24.
        uint16_t half;
    } cases[] = {
        {1.0f, 0x3C00}, {-2.0f, 0xC000}, {0.0f, 0x0000}, {-0.0f, 0x8000}, {65504.0f, 0x7BFF},
        {65520.0f, 0x7C00}, {1e10f, 0x7C00}, {INFINITY, 0x7C00}, {-INFINITY, 0xFC00},
        {std::ldexp(1.0f, -24), 0x0001}, {std::ldexp(1.0f, -14), 0x0400}, {1e-10f, 0x0000},
        {1.0f + std::ldexp(1.0f, -11), 0x3C01}, // exactly half an ulp rounds up
        {0.33325195f, 0x3555},
        // Below the smallest subnormal: 2^-25 is half of it and rounds away from zero, anything
        // smaller becomes a zero of the same sign.
        {std::ldexp(1.0f, -25), 0x0001}, {std::nextafter(std::ldexp(1.0f, -25), 0.0f), 0x0000},
        {-std::ldexp(1.0f, -26), 0x8000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.half, FloatToHalf(c.value)) << c.value;

    const uint16_t nan = FloatToHalf(NAN);
    // A NaN has every exponent bit set and a nonzero mantissa; with a zero mantissa it would read
    // as infinity.
    EXPECT_EQ(0x7C00, nan & 0x7C00);
    EXPECT_NE(0, nan & 0x03FF);
    EXPECT_TRUE(std::isnan(HalfToFloat(nan)));
    // A NaN keeps the top ten bits of its mantissa and gets bit 0x100, so even one whose top
    // bits are all clear stays a NaN.
    const struct
    {
        uint32_t bits;
        // For 0x7FC00001 the top ten mantissa bits are 0x200; adding 0x100 and the exponent 0x7C00
        // gives 0x7F00. For 0x7F800001 they are 0, and the added bit alone gives 0x7D00.
        uint16_t half;
    } nans[] = {{0x7FC00001u, 0x7F00}, {0x7F800001u, 0x7D00}, {0xFFFFFFFFu, 0xFFFF}, {0x7F802000u, 0x7D01}};
    for (const auto& n : nans)
    {
        float value;
        // Copies the bit pattern, since converting the integer to float would change it.
        std::memcpy(&value, &n.bits, 4);
        EXPECT_EQ(n.half, FloatToHalf(value)) << std::hex << n.bits;
    }
    // Every half value is exactly representable as a float, so the round trip must return the same
    // bits. The samples include the smallest and largest subnormal and the largest finite value.
    for (uint16_t h : {uint16_t(0x0001), uint16_t(0x03FF), uint16_t(0x3C00), uint16_t(0x7BFF), uint16_t(0xBC01)})
        EXPECT_EQ(h, FloatToHalf(HalfToFloat(h))) << h;
}

TEST(IntersectAABBs, TouchingCountsAndEmptyArrayIsFalse)
{
    // The four boxes are stored by component: element i of the six arrays together describes box
    // i. They stand 10 apart on x, each with half size 1.
    const float cx[4] = {0, 10, 20, 30}, cy[4] = {0, 0, 0, 0}, cz[4] = {0, 0, 0, 0};
    const float ex[4] = {1, 1, 1, 1}, ey[4] = {1, 1, 1, 1}, ez[4] = {1, 1, 1, 1};
    const AABB far(Vector3f(5, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
    const AABB touching(Vector3f(12, 0, 0), Vector3f(1, 1, 1)); // face on face with box 1
    const AABB boxes[2] = {far, touching};
    // With a count of 1 just the box spanning 4.5 to 5.5 is tested, and it falls in the gap
    // between boxes 0 and 1. The second box touches box 1 at x = 11, and one such pair is enough
    // for true.
    EXPECT_FALSE(IntersectAABBsWithFourAABBs(cx, cy, cz, ex, ey, ez, boxes, 1));
    EXPECT_TRUE(IntersectAABBsWithFourAABBs(cx, cy, cz, ex, ey, ez, boxes, 2));
    EXPECT_FALSE(IntersectAABBsWithFourAABBs(cx, cy, cz, ex, ey, ez, boxes, 0));
    // Lines up with box 3 on x and z but starts at y = 1.01, just above its top at 1. Overlap is
    // needed on all three axes.
    const AABB offY(Vector3f(30, 2.01f, 0), Vector3f(1, 1, 1));
    EXPECT_FALSE(IntersectAABBsWithFourAABBs(cx, cy, cz, ex, ey, ez, &offY, 1));
}

TEST(SphericalHarmonics, AmbientDirectionalAndConstants)
{
    SphericalHarmonicsL2 sh;
    sh.AddAmbient(ColorRGBAf(1, 2, 3, 1));
    // Get takes the colour channel first and the coefficient second, so this is green's constant
    // term.
    EXPECT_EQ(2.0f, sh.Get(1, 0));
    SphericalHarmonicsL2 d;
    // A red light along z: in red the constant and the z coefficient (2) are filled, coefficient 1
    // stays 0, and green receives nothing.
    d.AddDirectionalLight(Vector3f(0, 0, 1), ColorRGBAf(1, 0, 0, 1));
    EXPECT_NEAR(2.956793f * 0.2820948f * 0.28209478f, d.Get(0, 0), 1e-6f);
    EXPECT_NEAR(2.956793f * 0.48860252f * 0.32573497f, d.Get(0, 2), 1e-6f);
    EXPECT_EQ(0.0f, d.Get(0, 1));
    EXPECT_EQ(0.0f, d.Get(1, 2));
    // Adds to what is already there: the ambient 1 remains and twice the light's coefficient is
    // put on top.
    sh.AddWeighted(d, 2.0f);
    EXPECT_NEAR(1.0f + 2.0f * d.Get(0, 0), sh.Get(0, 0), 1e-6f);

    Vector4f c[7];
    d.GetShaderConstants(c);
    EXPECT_EQ(d.Get(0, 2), c[0].z);
    // Coefficient 6 belongs to a term of the form 3z^2 - 1. Its -1 part is folded into the
    // constant here, and its 3z^2 part appears as the factor 3 in c[3].z, so both must change
    // together.
    EXPECT_EQ(d.Get(0, 0) - d.Get(0, 6), c[0].w);
    EXPECT_EQ(3.0f * d.Get(0, 6), c[3].z);
    EXPECT_EQ(1.0f, c[6].w);
}

TEST(RandomState, SeedingAndSequence)
{
    RandomState r;
    r.SetSeed(1);
    EXPECT_EQ(1u, r.x);
    // Each state word is the previous one times 1812433253 plus 1, so seed 1 gives 1812433254. The
    // next product overflows, and unsigned arithmetic wraps it modulo 2^32 by definition.
    EXPECT_EQ(1812433254u, r.y);
    EXPECT_EQ(1812433254u * 1812433253u + 1u, r.z);
    const uint32_t first = r.Next();
    RandomState again;
    again.SetSeed(1);
    // Equal seeds must give equal sequences, while a second draw from r shows that Next advances
    // the state.
    EXPECT_EQ(first, again.Next());
    EXPECT_NE(first, r.Next());
}
