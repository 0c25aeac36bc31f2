// Matrix4x4 and the colour types: element order, exact arithmetic order, the engine's TRS,
// identity, byte conversions, hue conversion and the two equalities.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "ApiTestSupport.h"
#include "TestClasses.h"
#include "api/math/Color.h"
#include "api/math/Matrix4x4.h"

using namespace ApiTests;
using TolvaEngine::Color;
using TolvaEngine::Color32;
using TolvaEngine::Matrix4x4;
using TolvaEngine::Vector3;
using TolvaEngine::Vector4;

namespace
{
// Fills the sixteen elements with distinct non-zero values, from 0.37 at index 0 to 5.92 at index
// 15. A swapped or skipped element therefore shows up, and so does rounding, since multiples of
// 0.37 are mostly inexact in binary.
Matrix4x4 Counting()
{
    Matrix4x4 m;
    for (int32_t i = 0; i < 16; ++i)
        m.set_Item(i, float(i + 1) * 0.37f);
    return m;
}
} // namespace

TEST(ApiMatrix4x4, ElementsSitColumnByColumnAndBadIndicesRaise)
{
    Matrix4x4 m = Counting();
    // The two-index form must agree with the flat index r + 4 * c, so a column is four
    // neighbouring elements.
    for (int32_t r = 0; r < 4; ++r)
        for (int32_t c = 0; c < 4; ++c)
            EXPECT_EQ(m.get_Item(r, c), m.get_Item(r + 4 * c)) << r << "," << c;
    // Row 1, column 2 is flat index 1 + 4 * 2 = 9 and the field e12: the digits in the field names
    // are row, then column.
    m.set_Item(1, 2, 42.0f);
    EXPECT_EQ(m.e12, 42.0f);
    EXPECT_EQ(m.get_Item(9), 42.0f);
    Vector4 column = m.GetColumn(2);
    EXPECT_EQ(column.y, 42.0f);
    m.SetColumn(3, Vector4(1, 2, 3, 4));
    EXPECT_EQ(m.e03, 1.0f);
    EXPECT_EQ(m.e33, 4.0f);

    // Kept so that the memcmp below can prove the refused writes changed no element.
    Matrix4x4 before = m;
    // The explicit std::function gives the four lambdas one common type, which the braced list
    // needs. Column 4 in row 0 maps to flat index 16, one past the end.
    for (auto raise : {std::function<void()>([&] { m.set_Item(16, 1.0f); }), std::function<void()>([&] { m.set_Item(-1, 1.0f); }),
                       std::function<void()>([&] { m.set_Item(0, 4, 1.0f); }), std::function<void()>([&] { m.get_Item(16); })})
    {
        System::Exception* e = CatchManaged(raise);
        EXPECT_EQ(ClassNameOf(e), "System.IndexOutOfRangeException");
        EXPECT_EQ(MessageOf(e), "Invalid matrix index!");
    }
    EXPECT_EQ(std::memcmp(&m, &before, sizeof(m)), 0);
    System::Exception* e = CatchManaged([&] { m.GetColumn(4); });
    EXPECT_EQ(ClassNameOf(e), "System.IndexOutOfRangeException");
    // GetColumn reports a bad index in its own words, while SetColumn raises the same text as the
    // element setter. Callers may see either message, so both are pinned.
    EXPECT_EQ(MessageOf(e), "Invalid column index!");
    e = CatchManaged([&] { m.SetColumn(-1, Vector4(1, 2, 3, 4)); });
    EXPECT_EQ(MessageOf(e), "Invalid matrix index!");
}

TEST(ApiMatrix4x4, ProductsAndPointsFollowTheWrittenOrder)
{
    Matrix4x4 m = Counting();
    // Each element of the product is one value times 1 plus three zero terms, so it must come back
    // bit for bit. The byte comparison relies on Counting holding no negative zero, because adding
    // +0 to -0 would change the sign bit.
    Matrix4x4 product = Matrix4x4::get_identity() * m;
    EXPECT_EQ(std::memcmp(&product, &m, sizeof(m)), 0);
    product = m * Matrix4x4::get_identity();
    EXPECT_EQ(std::memcmp(&product, &m, sizeof(m)), 0);
    Matrix4x4 zero = TolvaEngine::Matrix4x4Statics::zeroMatrix.Get();
    EXPECT_EQ((m * zero).e21, 0.0f);

    // (1 + 2^-12)^2 rounds to 1 + 2^-11 as a product; a fused multiply-add would keep the
    // 2^-24 that the following subtraction then leaves behind.
    Matrix4x4 t = Matrix4x4::get_identity();
    const float a = 1.0f + std::ldexp(1.0f, -12);
    t.e00 = a;
    t.e01 = -(1.0f + std::ldexp(1.0f, -11));
    t.e02 = 0.0f;
    t.e03 = 0.0f;
    // Here x is a * a + e01, with the other two terms zero. The bottom row is still that of the
    // identity, so w is 1 and the division in MultiplyPoint leaves x alone.
    Vector3 p = t.MultiplyPoint(Vector3(a, 1.0f, 0.0f));
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(t.MultiplyPoint3x4(Vector3(a, 1.0f, 0.0f)).x, 0.0f);

    Matrix4x4 translate = Matrix4x4::get_identity();
    // The last component puts 2 in e33, which makes w equal 2. MultiplyPoint divides by it, so z
    // is (1 + 3) / 2 = 2, while MultiplyPoint3x4 ignores the bottom row and gives 1 + 3 = 4.
    translate.SetColumn(3, Vector4(1, 2, 3, 2));
    Vector3 moved = translate.MultiplyPoint(Vector3(1, 1, 1));
    EXPECT_EQ(moved.x, 1.0f);   // (1 + 1) / 2
    EXPECT_EQ(moved.z, 2.0f);
    EXPECT_EQ(translate.MultiplyPoint3x4(Vector3(1, 1, 1)).z, 4.0f);
    // w = 0 divides anyway.
    Vector3 projected = zero.MultiplyPoint(Vector3(1, 1, 1));
    // The zero matrix makes both x and w zero, and 0 / 0 is NaN. No exception or substitute value
    // steps in.
    EXPECT_TRUE(std::isnan(projected.x));
}

TEST(ApiMatrix4x4, TrsPassesCopiesAndIdentityHoldsForComparisons)
{
    NativeLog().clear();
    Vector3 position(1, 2, 3), scale(2, 2, 2);
    TolvaEngine::Quaternion rotation(0, 0, 0, 1);
    Matrix4x4 trs = Matrix4x4::TRS(position, rotation, scale);
    // The log holds the values that reached the recording native, in the order position, rotation,
    // scale.
    EXPECT_EQ(NativeLog(), (std::vector<std::string>{"TRS (1, 2, 3) (0, 0, 0, 1) (2, 2, 2)"}));
    EXPECT_EQ(position.x, 1.0f);
    // The 7 comes from the recording native and not from position.x, which is 1, so the returned
    // matrix is the one the native filled.
    EXPECT_EQ(trs.e03, 7.0f);
    EXPECT_EQ(trs.e00, 0.0f);   // the cleared result, where the native wrote nothing

    Matrix4x4 m = Counting();
    EXPECT_TRUE(m.Equals(Ref<System::Object>(Counting())));
    // The vector holds the same four values as column 0 of the matrix, but a boxed value of
    // another type is never equal to it here.
    EXPECT_FALSE(m.Equals(Ref<System::Object>(Vector4(0.37f, 0.74f, 1.11f, 1.48f))));
    EXPECT_FALSE(m.Equals(Ref<System::Object>()));
    Matrix4x4 other = m;
    // Changing only the last element shows that the comparison reaches the end of the matrix.
    other.e33 = 0.0f;
    EXPECT_FALSE(m.Equals(Ref<System::Object>(other)));
    int32_t h[4];
    for (int32_t c = 0; c < 4; ++c)
        h[c] = m.GetColumn(c).GetHashCode();
    // The column hashes are mixed with shifts, so swapping columns generally changes the result.
    // The left shift is done unsigned so that high bits simply drop off, and the right shifts stay
    // signed so that a negative hash keeps its sign bits.
    EXPECT_EQ(m.GetHashCode(), h[0] ^ int32_t(uint32_t(h[1]) << 2) ^ (h[2] >> 2) ^ (h[3] >> 1));
    // Five decimals, tabs between elements and a newline after each row, the last one included.
    EXPECT_EQ(Utf8(Matrix4x4::get_identity().ToString()),
              "1.00000\t0.00000\t0.00000\t0.00000\n0.00000\t1.00000\t0.00000\t0.00000\n"
              "0.00000\t0.00000\t1.00000\t0.00000\n0.00000\t0.00000\t0.00000\t1.00000\n");
}

TEST(ApiColor, ConversionsInterpolationAndHue)
{
    struct ToBytes
    {
        Color in;
        Color32 out;
    };
    // Components are clamped to 0..1, scaled by 255 and truncated, not rounded: 0.5 gives 127.5
    // and then 127, and 0.999 gives 254.7 and then 254. The alpha of 2 clamps to 255 and the blue
    // of -0.2 to 0.
    const ToBytes toBytes[] = {
        {Color(1, 0.5f, -0.2f, 2), Color32(255, 127, 0, 255)},
        {Color(0.999f, 0, 1e-9f, 1), Color32(254, 0, 0, 255)},
    };
    for (const ToBytes& c : toBytes)
    {
        Color32 bytes = Color32::op_Implicit(c.in);
        EXPECT_EQ(std::memcmp(&bytes, &c.out, 4), 0) << int(bytes.r) << " " << int(bytes.g) << " " << int(bytes.b);
    }
    // The way back divides by 255: 128 / 255 = 0.50196 and 64 / 255 = 0.25098. A byte of 127 made
    // from 0.5 therefore doesn't return to exactly 0.5.
    Color back = Color32::op_Implicit(Color32(255, 0, 128, 64));
    EXPECT_EQ(back.r, 1.0f);
    EXPECT_EQ(back.g, 0.0f);
    EXPECT_EQ(back.b, 0.50196081f);
    EXPECT_EQ(back.a, 0.25098041f);

    struct Expected
    {
        Color actual;
        float r, g, b, a;
    };
    const Color a(0.1f, 0.2f, 0.3f, 0.4f), b(0.9f, 0.8f, 0.7f, 0.6f);
    // Lerp clamps its factor, so 1.5 yields b and -3 yields a. A hue of 1.3 is not wrapped and
    // comes out black, yet -0.1 still works: -0.6 sixths leaves a fraction of 0.4, and 1 - 0.4
    // gives the blue of 0.6. The last FromHsv argument decides whether a brightness of 2 is cut to
    // 1, but with zero saturation the value passes through uncut either way. Scaling a colour
    // scales its alpha too.
    const Expected cases[] = {
        {Color::get_yellow(), 1, 0.92156863f, 0.015686275f, 1},
        {Color::get_gray(), 0.5f, 0.5f, 0.5f, 1},
        {Color::get_clear(), 0, 0, 0, 0},
        {Color::get_cyan(), 0, 1, 1, 1},
        {Color::get_white(), 1, 1, 1, 1},
        {Color(0.1f, 0.2f, 0.3f, 0.4f), 0.1f, 0.2f, 0.3f, 0.4f},
        {Color::Lerp(a, b, 0.5f), 0.5f, 0.5f, 0.5f, 0.5f},
        {Color(0.25f, 0.5f, 1), 0.25f, 0.5f, 1, 1},
        {Color::Lerp(a, b, 1.5f), b.r, b.g, b.b, b.a},
        {Color::Lerp(a, b, -3.0f), a.r, a.g, a.b, a.a},
        {Color::FromHsv(0, 1, 1), 1, 0, 0, 1},
        {Color::FromHsv(0.5f, 1, 1), 0, 1, 1, 1},
        {Color::FromHsv(1.3f, 1, 1), 0, 0, 0, 1},
        {Color::FromHsv(0.3f, 0, 2), 2, 2, 2, 1},
        {Color::FromHsv(0.3f, 0, 2, false), 2, 2, 2, 1},
        {Color::FromHsv(0, 1, 2, false), 1, 0, 0, 1},
        {Color::FromHsv(0, 1, 2, true), 2, 0, 0, 1},
        {Color::FromHsv(-0.1f, 1, 1), 1, 0, 0.6f, 1},
        {Color::get_red() * 0.5f, 0.5f, 0, 0, 0.5f},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Expected& c = cases[i];
        // EXPECT_FLOAT_EQ allows a few units in the last place, which the interpolated and hue
        // rows need. The index is printed because the rows have no label.
        EXPECT_FLOAT_EQ(c.actual.r, c.r) << i;
        EXPECT_FLOAT_EQ(c.actual.g, c.g) << i;
        EXPECT_FLOAT_EQ(c.actual.b, c.b) << i;
        EXPECT_FLOAT_EQ(c.actual.a, c.a) << i;
    }
    EXPECT_EQ(Color::get_yellow().g, 0.92156863f);
}

TEST(ApiColor, NearColoursAreEqualButNotEquals)
{
    Color c(0.5f, 0.5f, 0.5f, 1), near(0.5f + 1e-6f, 0.5f, 0.5f, 1);
    // The operator forgives a difference of about 1e-6 in red, while Equals below compares the
    // components exactly. Code that uses colours as keys gets the exact form.
    EXPECT_TRUE(c == near);
    EXPECT_FALSE(c.Equals(Ref<System::Object>(near)));
    EXPECT_TRUE(c.Equals(Ref<System::Object>(c)));
    EXPECT_FALSE(c.Equals(Ref<System::Object>(Vector4(0.5f, 0.5f, 0.5f, 1))));
    // The hash is the same as that of a Vector4 with the same components, even though Equals keeps
    // the two types apart.
    EXPECT_EQ(c.GetHashCode(), Vector4(0.5f, 0.5f, 0.5f, 1).GetHashCode());
    EXPECT_EQ(Utf8(Color(1, 0.5f, 0, 1).ToString()), "RGBA(1.000, 0.500, 0.000, 1.000)");
    EXPECT_EQ(Utf8(Color32(255, 0, 128, 64).ToString()), "RGBA(255, 0, 128, 64)");
}
