/*
 * Checks colour parsing, the conversion from float to byte channels, the colour temperature curve
 * and the key storage of Gradient. The gradient tests read the stored members directly, because
 * what matters is the state after the setters have clamped, sorted and repaired the keys. Colour
 * and alpha keys have their own counts and times but share the records in m_Keys, so the order of
 * the two setter calls must not matter to the other set's channels. Times are stored as 16-bit
 * values, with 65535 for time 1.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/math/Color.h"
#include "core/math/Gradient.h"
#include "support/LogCapture.h"

TEST(ParseColorString, HexForms)
{
    // Short forms double each digit, so F80 becomes ff, 88, 00 and a fourth digit c becomes alpha
    // cc. Without alpha digits the alpha is ff.
    const struct
    {
        const char* text;
        ColorRGBA32 value;
    } cases[] = {
        {"#F80", {0xff, 0x88, 0x00, 0xff}},
        {"#f80c", {0xff, 0x88, 0x00, 0xcc}},
        {"#FF8800", {0xff, 0x88, 0x00, 0xff}},
        {"#FF8800CC", {0xff, 0x88, 0x00, 0xcc}},
        {"#00000000", {0x00, 0x00, 0x00, 0x00}},
    };
    for (const auto& c : cases)
    {
        ColorRGBA32 out;
        EXPECT_TRUE(ParseColorString(c.text, out)) << c.text;
        EXPECT_EQ(c.value, out) << c.text;
    }
}

TEST(ParseColorString, FailuresLeaveWhite)
{
    LogCapture log;
    // Covers wrong digit counts, letters that are not hex digits, and names that do not match in
    // full: "redd" is not accepted as "red", and "gray" fails although "grey" is known.
    for (const char* text : {"#F8800", "#FF88000", "#", "#FF8800CC00", "#GG0000", "#12", "gray", "", "re d", "redd"})
    {
        // Starts from a colour that is not white, so the check below shows that the failing call
        // itself wrote white.
        ColorRGBA32 out(1, 2, 3, 4);
        EXPECT_FALSE(ParseColorString(text, out)) << text;
        EXPECT_EQ(ColorRGBA32(0xff, 0xff, 0xff, 0xff), out) << text;
    }
    EXPECT_TRUE(log.Lines().empty()); // rich text with a bad colour is not an engine error
}

TEST(ParseColorString, NamesIgnoreCase)
{
    // aqua and cyan are two names for one value, while darkblue has blue 0xa0 and not the 0x8b of
    // CSS.
    const struct
    {
        const char* name;
        ColorRGBA32 value;
    } cases[] = {
        {"red", {0xff, 0, 0, 0xff}}, {"RED", {0xff, 0, 0, 0xff}}, {"Red", {0xff, 0, 0, 0xff}},
        {"aqua", {0, 0xff, 0xff, 0xff}}, {"cyan", {0, 0xff, 0xff, 0xff}}, {"grey", {0x80, 0x80, 0x80, 0xff}},
        {"lightblue", {0xad, 0xd8, 0xe6, 0xff}}, {"brown", {0xa5, 0x2a, 0x2a, 0xff}},
        {"magenta", {0xff, 0, 0xff, 0xff}}, {"darkblue", {0, 0, 0xa0, 0xff}}, {"orange", {0xff, 0xa5, 0, 0xff}},
    };
    for (const auto& c : cases)
    {
        ColorRGBA32 out;
        EXPECT_TRUE(ParseColorString(c.name, out)) << c.name;
        EXPECT_EQ(c.value, out) << c.name;
    }
}

TEST(ColorRGBA32, FromFloatsClampsAndRounds)
{
    // 0.5 * 255 = 127.5 rounds up to 128; values outside 0 to 1 are clamped and NaN becomes 0.
    EXPECT_EQ(ColorRGBA32(0, 255, 128, 0), ColorRGBA32::FromColorRGBAf(ColorRGBAf(-1.0f, 2.0f, 0.5f, NAN)));
    // The scaled values are 0.5 and 0.49, giving 1 and 0. Halves go up; rounding to even would
    // turn 0.5 into 0.
    EXPECT_EQ(ColorRGBA32(1, 0, 255, 255), ColorRGBA32::FromColorRGBAf(ColorRGBAf(0.5f / 255.0f, 0.49f / 255.0f, 1.0f, 1.0f)));
    // Each channel on its own: -0, the infinities, NaN in another lane, just below 1.
    EXPECT_EQ(ColorRGBA32(0, 255, 0, 255),
              ColorRGBA32::FromColorRGBAf(ColorRGBAf(-0.0f, INFINITY, -INFINITY, std::nextafter(1.0f, 0.0f))));
    // 63.75 rounds to 64 and 191.25 to 191, and NaN gives 0 with either sign.
    EXPECT_EQ(ColorRGBA32(0, 64, 191, 0), ColorRGBA32::FromColorRGBAf(ColorRGBAf(NAN, 0.25f, 0.75f, -NAN)));
}

TEST(ColorTemperature, BranchesAndClamping)
{
    const ColorRGBAf c6500 = CorrelatedColorTemperatureToRGB(6500.0f);
    // The polynomials take the temperature in thousands, so 6500 becomes 6.5.
    const float x = 6.5f;
    EXPECT_EQ(1.0f, c6500.r);
    EXPECT_NEAR((348.963f - 523.53f * x + 183.62f * x * x) / (2848.82f - 214.52f * x + 78.8614f * x * x), c6500.b, 1e-6f);
    EXPECT_EQ(1.0f, c6500.a);

    const ColorRGBAf low = CorrelatedColorTemperatureToRGB(500.0f);
    const ColorRGBAf at1000 = CorrelatedColorTemperatureToRGB(1000.0f);
    EXPECT_EQ(at1000, low);
    // At x = 1 the polynomials reduce to the sums of their coefficients: 348.963 - 523.53 + 183.62
    // = 9.053 over 2713.1614.
    EXPECT_NEAR(9.053f / 2713.1614f, low.b, 1e-5f);
    EXPECT_EQ(0.0f, CorrelatedColorTemperatureToRGB(1500.0f).b); // negative polynomial clamps to 0

    EXPECT_EQ(CorrelatedColorTemperatureToRGB(40000.0f), CorrelatedColorTemperatureToRGB(50000.0f));
    const ColorRGBAf hot = CorrelatedColorTemperatureToRGB(10000.0f);
    // On the hot side the roles change: blue is full and red drops below 1.
    EXPECT_EQ(1.0f, hot.b);
    EXPECT_LT(hot.r, 1.0f);
}

TEST(Gradient, DefaultsAndKeyTiming)
{
    Gradient g;
    EXPECT_EQ(2, g.m_NumColorKeys);
    EXPECT_EQ(2, g.m_NumAlphaKeys);
    EXPECT_EQ(65535, g.m_ColorTimes[1]);
    EXPECT_EQ(ColorRGBAf(1, 1, 1, 1), g.m_Keys[1]);
    EXPECT_EQ(0, g.m_Mode);

    const Gradient::ColorKey three[3] = {
        {ColorRGBAf(0.75f, 0, 0, 1), 0.75f}, {ColorRGBAf(0.25f, 0, 0, 1), 0.25f}, {ColorRGBAf(0.5f, 0, 0, 1), 0.5f}};
    g.SetColorKeys(three, 3);
    ASSERT_EQ(3, g.m_NumColorKeys);
    // The keys are sorted by time and the colours move with them. 0.25 * 65535 = 16383.75 is
    // stored as 16384, and 0.75 gives 49151.25, stored as 49151.
    EXPECT_EQ(16384, g.m_ColorTimes[0]);
    EXPECT_EQ(32768, g.m_ColorTimes[1]);
    EXPECT_EQ(49151, g.m_ColorTimes[2]);
    EXPECT_EQ(0.25f, g.m_Keys[0].r);
    EXPECT_EQ(0.5f, g.m_Keys[1].r);
    EXPECT_EQ(0.75f, g.m_Keys[2].r);
}

TEST(Gradient, OneKeyBecomesTwoAndNineKeepEight)
{
    Gradient g;
    const Gradient::ColorKey one = {ColorRGBAf(0.1f, 0.2f, 0.3f, 1), 0.4f};
    g.SetColorKeys(&one, 1);
    ASSERT_EQ(2, g.m_NumColorKeys);
    // A single key is copied to both ends, so its own time of 0.4 is lost.
    EXPECT_EQ(0, g.m_ColorTimes[0]);
    EXPECT_EQ(65535, g.m_ColorTimes[1]);
    EXPECT_EQ(g.m_Keys[0].g, g.m_Keys[1].g);
    EXPECT_EQ(0.2f, g.m_Keys[1].g);

    Gradient::AlphaKey nine[9];
    for (int i = 0; i < 9; ++i)
        nine[i] = {i / 10.0f, 1.0f - i / 10.0f}; // descending times, clamped
    nine[0].time = 2.0f;
    // The cut to eight happens before the sort: the ninth key has the earliest time, 0.2, and
    // would otherwise come first.
    g.SetAlphaKeys(nine, 9);
    ASSERT_EQ(8, g.m_NumAlphaKeys);
    for (int i = 0; i + 1 < 8; ++i)
        EXPECT_LE(g.m_AlphaTimes[i], g.m_AlphaTimes[i + 1]);
    EXPECT_EQ(65535, g.m_AlphaTimes[7]);
    EXPECT_EQ(0.0f, g.m_Keys[7].a); // the key with time 2 clamped to 1 sorts last
    EXPECT_EQ(0.7f, g.m_Keys[0].a); // the eighth key (time 0.3) sorts first; the ninth was dropped
}

TEST(Gradient, NoColourKeysKeepTheFirstColourAndTimesClampBelowZero)
{
    Gradient g;
    const Gradient::ColorKey two[2] = {{ColorRGBAf(0.2f, 0.4f, 0.6f, 1), -1.0f}, {ColorRGBAf(0, 0, 0, 1), 1.5f}};
    g.SetColorKeys(two, 2);
    EXPECT_EQ(0, g.m_ColorTimes[0]);
    EXPECT_EQ(65535, g.m_ColorTimes[1]);
    // With no keys, the colour of the old first key fills both ends, so the black second key
    // disappears.
    g.SetColorKeys(nullptr, 0);
    ASSERT_EQ(2, g.m_NumColorKeys);
    EXPECT_EQ(0, g.m_ColorTimes[0]);
    EXPECT_EQ(65535, g.m_ColorTimes[1]);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(0.2f, g.m_Keys[i].r) << i;
        EXPECT_EQ(0.4f, g.m_Keys[i].g) << i;
        EXPECT_EQ(0.6f, g.m_Keys[i].b) << i;
    }
}

TEST(Gradient, EqualTimesKeepTheirOrder)
{
    Gradient g;
    const Gradient::AlphaKey keys[3] = {{0.1f, 0.5f}, {0.2f, 0.5f}, {0.3f, 0.0f}};
    // The key at time 0 moves to the front; the two at 0.5 must keep their input order, which
    // needs a stable sort.
    g.SetAlphaKeys(keys, 3);
    EXPECT_EQ(0.3f, g.m_Keys[0].a);
    EXPECT_EQ(0.1f, g.m_Keys[1].a);
    EXPECT_EQ(0.2f, g.m_Keys[2].a);
}

// The two key sets share the colour records: repairing one set never touches the other.
TEST(Gradient, ValidationRepairsOnlyItsOwnChannels)
{
    Gradient g;
    const Gradient::AlphaKey alphas[3] = {{0.1f, 0.0f}, {0.6f, 0.5f}, {0.9f, 1.0f}};
    g.SetAlphaKeys(alphas, 3);
    const Gradient::ColorKey one = {ColorRGBAf(0.1f, 0.2f, 0.3f, 0.0f), 0.5f};
    // The single colour is spread over keys 0 and 1. Its alpha of 0 must not reach the records,
    // where the alpha keys have already stored 0.1 and 0.6.
    g.SetColorKeys(&one, 1);
    ASSERT_EQ(2, g.m_NumColorKeys);
    EXPECT_EQ(ColorRGBAf(0.1f, 0.2f, 0.3f, 0.6f), g.m_Keys[1]); // alpha key 1 kept
    EXPECT_EQ(3, g.m_NumAlphaKeys);
    EXPECT_EQ(32768, g.m_AlphaTimes[1]);

    Gradient h;
    const Gradient::ColorKey colours[2] = {{ColorRGBAf(1, 0, 0, 0), 0.0f}, {ColorRGBAf(0, 0, 1, 0), 1.0f}};
    h.SetColorKeys(colours, 2);
    const Gradient::AlphaKey alpha = {0.25f, 0.5f};
    // The same in the other order: alpha 0.25 is spread over both ends while the red and blue set
    // before stay.
    h.SetAlphaKeys(&alpha, 1);
    EXPECT_EQ(ColorRGBAf(0, 0, 1, 0.25f), h.m_Keys[1]); // colour key 1 kept
    EXPECT_EQ(0, h.m_AlphaTimes[0]);
    EXPECT_EQ(65535, h.m_AlphaTimes[1]);
}
