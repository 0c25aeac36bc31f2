/*
 * Checks the free text helpers: formatting, placeholder substitution, number and hex conversion,
 * comparison, joining, splitting, trimming and lowering. Many tests walk a table of cases and
 * stream the input into the failure message, so that a failing row can be told from the others.
 * Where a helper exists both for a caller's buffer and for a returned string, or runs once to
 * measure and once to write, the same row checks both. The clipboard test is the one with state
 * that lasts between calls, and it empties that buffer at the end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/text/StringUtilities.h"
#include "support/LogCapture.h"

TEST(FormatBytes, Thresholds)
{
    const struct
    {
        int64_t bytes;
        const char* text;
    } cases[] = {
        {-1, "Unknown"}, {0, "0 B"}, {511, "511 B"}, {512, "0.5 KB"}, {1536, "1.5 KB"},
        {524287, "512.0 KB"}, {524288, "0.5 MB"}, {536870911, "512.0 MB"},
        {536870912, "0.50 GB"}, {3LL * 1024 * 1024 * 1024, "3.00 GB"}, {268435456, "256.0 MB"},
        {4294967295LL, "4.00 GB"}, {4294967296LL, "4.00 GB"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.text, FormatBytes(c.bytes)) << c.bytes;
        char buffer[kFormatBytesBufferSize];
        FormatBytesToBuffer(buffer, sizeof(buffer), c.bytes);
        EXPECT_STREQ(c.text, buffer) << c.bytes;
    }
}

TEST(FormatToString, FormatsAndCutsLongResults)
{
    EXPECT_EQ("7-x", FormatToString("%d-%s", 7, "x"));
    const std::string big(20000, 'q');
    // The result is cut to 10239 characters; a longer text is shortened without an error.
    EXPECT_EQ(10239u, FormatToString("%s", big.c_str()).size());
    char buf[4];
    // Returns the full length, 5, although only three characters and the NUL fit. A result not
    // below the buffer size tells the caller that the text was cut.
    EXPECT_EQ(5, FormatToBuffer(buf, sizeof(buf), "%s", "hello"));
    EXPECT_STREQ("hel", buf);
}

TEST(NumberToString, Formats)
{
    EXPECT_EQ("-5", IntToString(-5));
    EXPECT_EQ("4294967295", UnsignedIntToString(0xFFFFFFFFu));
    // The lowest value has no positive counterpart in 64 bits, so a conversion that negates first
    // would overflow.
    EXPECT_EQ("-9223372036854775808", Int64ToString(INT64_MIN));
    EXPECT_EQ("18446744073709551615", UInt64ToString(UINT64_MAX));
    EXPECT_EQ("1.500000", DoubleToString(1.5));
}

// Only argument 0 exists here. In the first row {0} becomes X, the doubled braces turn into single
// ones, and {5} is copied as it stands because there is no such argument.
TEST(Placeholders, Substitution)
{
    PlaceholderArguments args{};
    args.strings[0] = "X";
    args.lengths[0] = 1;
    args.count = 1;
    const struct
    {
        const char* message;
        const char* expected;
    } cases[] = {
        {"a{0}b{{c}}{5}", "aXb{c}{5}"},
        {"{02}", "X"},          // only the first digit is the index
        {"{12}", "{12}"},       // argument 1 is missing
        {"p{x}q", "pq"},        // non-digit placeholder dropped
        {"p{0", "p"},           // unterminated ends the output
        {"}x}", "}x}"},
        {"{0}{0}", "XX"},
    };
    for (const auto& c : cases)
    {
        // The first pass has no output buffer and only measures. The size it returns includes the
        // terminator, hence the + 1 on the expected length.
        const size_t needed = SubstitutePlaceholders(c.message, args, nullptr, 0);
        EXPECT_EQ(strlen(c.expected) + 1, needed) << c.message;
        char out[64];
        SubstitutePlaceholders(c.message, args, out, sizeof(out));
        EXPECT_STREQ(c.expected, out) << c.message;
    }
}

TEST(Placeholders, FormatPlaceholdersArgumentsAndLongResults)
{
    // The nullptr ends the variable argument list, and the arguments are counted up to it.
    EXPECT_EQ("Hello Ann and Bob", FormatPlaceholders("Hello {0} and {1}", "Ann", "Bob", nullptr));
    EXPECT_EQ("keep {{0}}", FormatPlaceholders("keep {{0}}", nullptr)); // no arguments: unchanged
    EXPECT_EQ("{1}", FormatPlaceholders("{1}", "a", nullptr));
    // Only the digit 1 counts, so this is argument 1, "b"; the 2 is skipped.
    EXPECT_EQ("b", FormatPlaceholders("{12}", "a", "b", nullptr));
    // Far longer than any other result here, so a fixed buffer that fits the short ones would cut
    // it.
    const std::string big(3000, 'z');
    const TextString result = FormatPlaceholders("<{0}>", big.c_str(), nullptr);
    EXPECT_EQ("<" + big + ">", std::string(result.c_str(), result.size()));
}

// The count covers the characters used, sign and point included: "-12.5e3" stops before the 'e'
// after 5. Exponents are not read, so "1e5" is 1 with one character used. A lone "-" or "." is
// consumed yet gives 0.
TEST(StringToFloat, ConsumptionCounts)
{
    const struct
    {
        const char* text;
        float value;
        int consumed;
    } cases[] = {
        {"-12.5e3", -12.5f, 5}, {".", 0.0f, 1}, {"+3", 3.0f, 2}, {"42.", 42.0f, 3},
        {"0.25xyz", 0.25f, 4}, {"abc", 0.0f, 0}, {"-", 0.0f, 1}, {"1e5", 1.0f, 1},
    };
    for (const auto& c : cases)
    {
        // No row expects -1, so a count that was never written cannot pass for the 0 of "abc".
        int consumed = -1;
        EXPECT_FLOAT_EQ(c.value, StringToFloat(c.text, &consumed)) << c.text;
        EXPECT_EQ(c.consumed, consumed) << c.text;
    }
}

TEST(Parsing, IntegersFollowTheLibrary)
{
    EXPECT_EQ(-17, StringToInt("-17abc"));
    EXPECT_EQ(18446744073709551615ULL, StringToUInt64("18446744073709551615"));
    EXPECT_EQ(12u, StringToUInt64("12x"));
}

TEST(HexText, RoundTripAndValidation)
{
    // The fill value makes an untouched byte visible: three bytes are converted, and the fourth
    // must still be 0xAA.
    uint8_t bytes[4] = {0xAA, 0xAA, 0xAA, 0xAA};
    EXPECT_TRUE(HexStringToBytes("00fF7a", 3, bytes));
    EXPECT_EQ(0x00, bytes[0]);
    EXPECT_EQ(0xFF, bytes[1]);
    EXPECT_EQ(0x7A, bytes[2]);
    EXPECT_EQ(0xAA, bytes[3]);
    // Both cases of digit are accepted as input, but the output is lower case.
    EXPECT_EQ("00ff7a", BytesToHexString(bytes, 3));

    LogCapture log;
    uint8_t out[2] = {0x11, 0x22};
    EXPECT_FALSE(HexStringToBytes("GG00", 2, out)); // not a digit
    // "12" alone would give a valid first byte, yet out[0] keeps 0x11 below: nothing is stored
    // unless all the digits are there.
    EXPECT_FALSE(HexStringToBytes("12", 2, out));   // too short: stops at the NUL
    EXPECT_EQ(0x11, out[0]);
    EXPECT_EQ(0x22, out[1]);
    EXPECT_EQ(2u, log.Count("Invalid hexadecimal string: expected 4 hexadecimal digits"));
}

TEST(Compare, CaseFoldingIsAsciiOnly)
{
    EXPECT_EQ(0, CompareStringsIgnoreCase("HeLLo", "hello"));
    EXPECT_LT(CompareStrings("abc", "abd"), 0);
    EXPECT_GT(CompareStrings("\xC3", "a"), 0); // unsigned bytes
    // The second bytes, 0x89 and 0xA9, differ by 0x20 just as 'A' and 'a' do, so folding that bit
    // in every byte would wrongly make them equal.
    EXPECT_NE(0, CompareStringsIgnoreCase("\xC3\x89", "\xC3\xA9"));
    EXPECT_LT(CompareStringsIgnoreCase("ab", "ABC"), 0);
    // The limit of 4 leaves the differing fifth characters out.
    EXPECT_EQ(0, CompareMemoryIgnoreCase("ABcdX", "abCDy", 4));
    EXPECT_EQ(0, CompareMemoryIgnoreCase("a\0x", "A\0y", 3)); // stops after NUL
    EXPECT_EQ(0, CompareBytesN("ab\0c", "ab\0d", 4));
    EXPECT_NE(0, CompareBytesN("abc", "abd", 3));
    // Whole-text equality: lengths must match, only 'A'-'Z' fold.
    EXPECT_TRUE(EqualsIgnoreCase("Wait-For-Native-Debugger", "wait-for-native-debugger"));
    EXPECT_TRUE(EqualsIgnoreCase("", ""));
    EXPECT_FALSE(EqualsIgnoreCase("true", "truex"));
    EXPECT_FALSE(EqualsIgnoreCase("\xC3\x89", "\xC3\xA9"));
    EXPECT_FALSE(EqualsIgnoreCase("[", "{")); // not folded: only letters
    // The view has an explicit length, so the text behind the NUL counts; CompareMemoryIgnoreCase
    // above stops at the NUL instead.
    EXPECT_FALSE(EqualsIgnoreCase(std::string_view("a\0b", 3), "a"));
}

TEST(Compare, PrefixesAndSuffixes)
{
    EXPECT_TRUE(StartsWith("Assets/x", "Assets/"));
    EXPECT_FALSE(StartsWith("Ass", "Assets/"));
    EXPECT_TRUE(StartsWithIgnoreCase("ASSETS/x", "assets/"));
    EXPECT_TRUE(EndsWith("scene.tolva", 11, ".tolva", 6));
    // The suffix is longer than the text, which has to be ruled out before the lengths are
    // subtracted to find where to compare.
    EXPECT_FALSE(EndsWith("a", 1, ".tolva", 6));
    EXPECT_TRUE(EndsWithIgnoreCase("scene.TOLVA", 11, ".tolva", 6));
    EXPECT_FALSE(EndsWith("scene.TOLVA", 11, ".tolva", 6));
}

TEST(Building, JoinAndConcat)
{
    EXPECT_EQ("ab", JoinCStrings("a", "b"));
    EXPECT_EQ("xy", ConcatToNewString("x", "y"));
    EXPECT_EQ("xy", ConcatCStringWithString("x", "y"));
    EXPECT_EQ("a/b", JoinWithSeparator("a", "/", "b"));
    // The separator goes in only between two non-empty parts.
    EXPECT_EQ("b", JoinWithSeparator("", "/", "b"));
    EXPECT_EQ("a", JoinWithSeparator("a", "/", ""));

    const TextString labelled("abc", kMemTempAlloc);
    EXPECT_EQ(kMemTempAlloc, ConcatCStringWithString("x", labelled).get_memory_label());
    EXPECT_EQ(kMemTempAlloc, JoinWithSeparator(labelled, "/", "y").get_memory_label());
    // Unlike the two calls above, this one does not take over the label of its argument.
    EXPECT_EQ(kMemString, ConcatToNewString(labelled, "y").get_memory_label());
    EXPECT_EQ(kMemString, FormatBytes(1).get_memory_label());
}

TEST(Splitting, SplitStringSkipsEmptyPieces)
{
    const std::string text = ",a,,b,";
    EXPECT_EQ((TextStringList{"a", "b"}), SplitString(text.data(), text.size(), ','));
    EXPECT_TRUE(SplitString("", 0, ',').empty());
}

// The maximum limits the number of pieces, and the last piece takes the rest unsplit: "a,,b,c"
// with 2 gives "a" and ",b,c". Empty pieces before that are skipped and not counted, so ",x,y"
// still gives both names. Zero and negative values mean no limit.
TEST(Splitting, SplitStringMaxCases)
{
    const struct
    {
        const char* text;
        int maximum;
        TextStringList expected;
    } cases[] = {
        {"a,b,c", 2, {"a", "b,c"}},
        {"a,,b,c", 2, {"a", ",b,c"}},
        {"a,,b", 0, {"a", "b"}},
        {"a,b,c", 1, {"a,b,c"}},
        {"a,b,c", 3, {"a", "b", "c"}},
        {"a,b,c", -1, {"a", "b", "c"}},
        {",x,y", 2, {"x", "y"}},
        {"a,", 2, {"a"}},
    };
    for (const auto& c : cases)
    {
        TextStringList out;
        SplitStringMax(c.text, ',', out, c.maximum);
        EXPECT_EQ(c.expected, out) << c.text << " max " << c.maximum;
    }
}

TEST(Trimming, TrimString)
{
    EXPECT_EQ("x y", TrimString("  x y  ", " "));
    EXPECT_EQ("", TrimString("   ", " "));
    // The second argument is a set of characters, stripped in any order from both ends.
    EXPECT_EQ("a", TrimString("\t\na\r", " \t\r\n"));
}

TEST(Clipboard, GetterReturnsCopyOfWhatWasSet)
{
    SetCopyBuffer("copied");
    TextString c = GetCopyBuffer();
    // Changes only the returned copy; the comparison below would fail if the getter handed out the
    // buffer itself.
    c += "!";
    EXPECT_EQ("copied", GetCopyBuffer());
    SetCopyBuffer("");
    EXPECT_EQ("", GetCopyBuffer());
}

TEST(ToLower, LowersOnlyAsciiLettersAndKeepsTheLabel)
{
    const core::string upper("HELLO WORLD", kMemTempAlloc);
    const core::string lowered = ToLower(upper);
    EXPECT_STREQ(lowered.c_str(), "hello world");
    EXPECT_EQ(lowered.get_memory_label(), kMemTempAlloc);
    // '@' and '[' enclose 'A' to 'Z', and '`' and '{' enclose 'a' to 'z', so a range that is off
    // by one shows up. The bytes above 0x7F must pass through unchanged.
    const core::string mixed("Az\xC4@[`{\xE9Z");
    EXPECT_EQ(std::string(ToLower(mixed).c_str()), std::string("az\xC4@[`{\xE9z"));
}
