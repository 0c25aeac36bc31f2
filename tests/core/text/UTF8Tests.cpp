/*
 * Checks the conversions between UTF-8 and UTF-16, then the wide array conversion and the
 * UTF16String class built around such text. The two helpers wrap the whole-buffer converters, so
 * that the tables can compare vectors and strings. The core converters are called directly
 * instead, because they advance the caller's source and target pointers, and where these stop is
 * part of the result.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/text/UTF16String.h"
#include "core/text/UTF8.h"

namespace
{
std::vector<uint16_t> ToUTF16(const std::string& s, bool* ok = nullptr)
{
    // A UTF-8 byte yields at most one unit here, so the byte count is always enough room; the
    // extra unit keeps the buffer non-empty for empty text.
    std::vector<uint16_t> out(s.size() + 1);
    // If the converter left this unset, the resize below would be asked for an enormous size and
    // throw.
    int32_t count = -1;
    const bool r = ConvertUTF8ToUTF16(s.data(), static_cast<int32_t>(s.size()), out.data(), &count);
    if (ok)
        *ok = r;
    out.resize(static_cast<size_t>(count));
    return out;
}

std::string ToUTF8(const std::vector<uint16_t>& u, bool* ok = nullptr)
{
    // A unit needs at most three bytes, and a surrogate pair four for its two units, so four per
    // unit cannot overflow.
    std::string out(u.size() * 4, '\0');
    int32_t length = -1;
    const bool r = ConvertUTF16ToUTF8(u.data(), static_cast<int32_t>(u.size()), out.data(), &length);
    if (ok)
        *ok = r;
    out.resize(static_cast<size_t>(length));
    return out;
}
} // namespace

// A character above U+FFFF becomes a single 0xFFFD, not a surrogate pair. Malformed input reports
// failure with a count of 0, even when good characters came before it, as in "a\x80". A sequence
// cut off by the end of the text is no failure: the part is dropped.
TEST(UTF8ToUTF16, Cases)
{
    struct Case
    {
        const char* text;
        bool ok;
        std::vector<uint16_t> units;
    };
    const Case cases[] = {
        {"abc", true, {'a', 'b', 'c'}},
        {"\xC3\xA9", true, {0x00E9}},
        {"\xE2\x82\xAC", true, {0x20AC}},
        {"\xF0\x9F\x98\x80", true, {0xFFFD}},       // supplementary character
        {"a\xF4\x8F\xBF\xBFz", true, {'a', 0xFFFD, 'z'}},
        {"\xED\xA0\x80", false, {}},                 // encoded surrogate
        {"\xC0\xAF", false, {}},                     // overlong
        {"\xE0\x80\x80", false, {}},                 // overlong 3-byte
        {"\xF4\x90\x80\x80", false, {}},             // above U+10FFFF
        {"\xF8\x88\x80\x80\x80", false, {}},         // 5-byte form
        {"a\x80", false, {}},                        // stray continuation
        {"ab\xE2\x82", true, {'a', 'b'}},            // cut off at the end: dropped
        {"", true, {}},
    };
    for (const Case& c : cases)
    {
        bool ok = false;
        const std::vector<uint16_t> u = ToUTF16(c.text, &ok);
        EXPECT_EQ(c.ok, ok) << c.text;
        EXPECT_EQ(c.units, u) << c.text;
    }
}

TEST(UTF8ToUTF16, CoreReportsResultAndPosition)
{
    const uint8_t text[] = {'a', 0xE2, 0x82};
    const uint8_t* src = text;
    uint16_t out[4];
    uint16_t* dst = out;
    // 0xE2 announces three bytes and only two are there. The source pointer stays on the 0xE2, so
    // a caller can go on from there once more bytes have arrived.
    EXPECT_EQ(kUTFSourceExhausted, ConvertUTF8ToUTF16Core(&src, text + 3, &dst, out + 4, false));
    EXPECT_EQ(text + 1, src);
    EXPECT_EQ(out + 1, dst);

    const uint8_t bad[] = {'x', 0xC0, 0xAF};
    src = bad;
    dst = out;
    EXPECT_EQ(kUTFSourceIllegal, ConvertUTF8ToUTF16Core(&src, bad + 3, &dst, out + 4, true));
    EXPECT_EQ(bad + 1, src);

    const uint8_t two[] = {'x', 'y'};
    src = two;
    dst = out;
    // The target has room for one unit: 'x' is written, and the source stops at the unread 'y'.
    EXPECT_EQ(kUTFTargetExhausted, ConvertUTF8ToUTF16Core(&src, two + 2, &dst, out + 1, false));
    EXPECT_EQ(two + 1, src);
}

// The second byte has a narrower range after some lead bytes: at least 0xA0 after 0xE0 and 0x90
// after 0xF0, which bars overlong forms, and at most 0x9F after 0xED, which bars surrogates, and
// 0x8F after 0xF4, which bars values above U+10FFFF.
TEST(UTF8ToUTF16, LegalityTable)
{
    struct Case
    {
        std::vector<uint8_t> bytes;
        bool legal;
    };
    const Case cases[] = {
        {{0x41}, true},       {{0x80}, false},       {{0xC1, 0x80}, false}, {{0xC2, 0x80}, true},
        {{0xE0, 0x9F, 0x80}, false}, {{0xE0, 0xA0, 0x80}, true}, {{0xED, 0x9F, 0xBF}, true},
        {{0xED, 0xA0, 0x80}, false}, {{0xF0, 0x8F, 0x80, 0x80}, false}, {{0xF0, 0x90, 0x80, 0x80}, true},
        {{0xF4, 0x8F, 0xBF, 0xBF}, true}, {{0xF4, 0x90, 0x80, 0x80}, false}, {{0xF5, 0x80, 0x80, 0x80}, false},
        {{0xE2, 0x82, 0x41}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.legal, IsLegalUTF8Sequence(c.bytes.data(), static_cast<int>(c.bytes.size()))) << int(c.bytes[0]);
    const uint8_t five[] = {0xF8, 0x80, 0x80, 0x80, 0x80};
    EXPECT_FALSE(IsLegalUTF8Sequence(five, 5));
}

TEST(UTF16ToUTF8, Cases)
{
    // 0x10000 + (0x3D << 10) + 0x200 is U+1F600, four bytes. The way back would give 0xFFFD, so
    // such characters do not survive a round trip.
    EXPECT_EQ("\xF0\x9F\x98\x80", ToUTF8({0xD83D, 0xDE00}));
    EXPECT_EQ("\xED\xB0\x80", ToUTF8({0xDC00}));          // lone low surrogate, lenient
    EXPECT_EQ("a\xED\xA0\xBD", ToUTF8({'a', 0xD83D}));    // high surrogate last
    EXPECT_EQ("\xED\xA0\xBDx", ToUTF8({0xD83D, 'x'}));    // high surrogate then other
    EXPECT_EQ("A\xC3\xA9\xE2\x82\xAC", ToUTF8({'A', 0xE9, 0x20AC}));
}

TEST(UTF16ToUTF8, StrictCoreRejectsBrokenPairsAndStopsBeforeFullTarget)
{
    const uint16_t lone[] = {'a', 0xDC00};
    const uint16_t* src = lone;
    uint8_t out[8];
    uint8_t* dst = out;
    EXPECT_EQ(kUTFSourceIllegal, ConvertUTF16ToUTF8Core(&src, lone + 2, &dst, out + 8, false));
    EXPECT_EQ(lone + 1, src);
    EXPECT_EQ(out + 1, dst);

    const uint16_t broken[] = {0xD800, 'x'};
    src = broken;
    dst = out;
    EXPECT_EQ(kUTFSourceIllegal, ConvertUTF16ToUTF8Core(&src, broken + 2, &dst, out + 8, false));
    // The high surrogate is not consumed when its partner is wrong, so the source still points at
    // the start of the pair.
    EXPECT_EQ(broken, src);

    const uint16_t euro[] = {'a', 0x20AC};
    src = euro;
    dst = out;
    // After 'a' two bytes are left, but the euro sign needs three. No part of it is written, and
    // both pointers stay behind the 'a'.
    EXPECT_EQ(kUTFTargetExhausted, ConvertUTF16ToUTF8Core(&src, euro + 2, &dst, out + 3, false));
    EXPECT_EQ(euro + 1, src);
    EXPECT_EQ(out + 1, dst);
}

TEST(UTF8ToWide, KeepsLow16BitsAndSizesTheArray)
{
    dynamic_array<uint32_t> wide(kMemTempAlloc);
    EXPECT_TRUE(ConvertUTF8ToWide(core::string("a\xF0\x9F\x98\x80"), wide));
    ASSERT_EQ(2u, wide.size()); // sized to the 5 bytes, then trimmed to the units written
    EXPECT_EQ(uint32_t('a'), wide[0]);
    // U+1F600 cut to its low 16 bits; the elements are 32 bits wide, but the upper half is not
    // kept.
    EXPECT_EQ(0xF600u, wide[1]);
    // Failure empties the array, so neither the earlier content nor the converted 'a' is left
    // behind.
    EXPECT_FALSE(ConvertUTF8ToWide(core::string("a\xC0\xAF"), wide));
    EXPECT_TRUE(wide.empty());
}

TEST(UTF16String, OwnsConvertedTextAndCopies)
{
    UTF16String s("h\xC3\xA9", kMemUTF16String);
    ASSERT_EQ(2, s.length());
    EXPECT_TRUE(s.owns_data());
    EXPECT_EQ(0xE9, s.data()[1]);

    UTF16String copy(s, kMemTempAlloc);
    EXPECT_EQ(kMemTempAlloc, copy.label());
    EXPECT_NE(s.data(), copy.data());
    // Two units of two bytes each.
    EXPECT_EQ(0, memcmp(s.data(), copy.data(), 4));

    UTF16String empty("", kMemUTF16String);
    EXPECT_EQ(0, empty.length());
    EXPECT_FALSE(empty.owns_data());
    // Assigning an empty string drops the text held before, leaving a null pointer and not an
    // empty buffer.
    copy = empty;
    EXPECT_EQ(0, copy.length());
    EXPECT_EQ(nullptr, copy.data());
}

TEST(UTF16String, BorrowsWithoutCopyAndAssignmentCopiesBorrowed)
{
    const uint16_t chars[] = {'x', 'y'};
    UTF16String s("abc", kMemUTF16String);
    // Replaces the converted text with a bare pointer to the array, which must stay alive as long
    // as s uses it.
    s.BorrowScriptingString(chars, 2);
    EXPECT_EQ(chars, s.data());
    EXPECT_FALSE(s.owns_data());

    UTF16String t(kMemUTF16String);
    // Assignment turns the borrowed text into an owned copy, so t does not depend on the array.
    t = s;
    EXPECT_TRUE(t.owns_data());
    EXPECT_NE(chars, t.data());
    EXPECT_EQ('y', t.data()[1]);

    // A null pointer gives an empty string whatever count is passed.
    s.BorrowScriptingString(nullptr, 5);
    EXPECT_EQ(0, s.length());
    EXPECT_EQ(nullptr, s.data());
}
