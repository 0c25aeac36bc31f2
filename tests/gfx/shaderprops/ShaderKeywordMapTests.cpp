/*
 * Checks the process-wide map from shader keyword names to small indices, and the sets built on
 * those indices. The fixture recreates the map around each test, so the 33 built-in keywords hold
 * 0 to 32 and the first new name gets 33. The tests cover the numbering of new names, threads
 * asking for the same name, the limit of 256 keywords, and the parsing and printing of keyword
 * texts. Parsing registers names it doesn't know, so it uses up indices just as a direct request
 * does.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "core/strings/String.h"
#include "gfx/shaderprops/ShaderKeywordMap.h"
#include "support/LogCapture.h"

namespace
{
class ShaderKeywordMapTest : public testing::Test
{
protected:
    // The map outlives a test, and names left in it by another one would shift every number
    // expected here.
    void SetUp() override
    {
        ShaderKeywordMap::Destroy();
        ShaderKeywordMap::Create();
    }
    // Drops this test's keywords too, so tests outside the fixture don't meet a map that is full
    // or numbered differently.
    void TearDown() override
    {
        ShaderKeywordMap::Destroy();
        ShaderKeywordMap::Create();
    }
};
}

TEST_F(ShaderKeywordMapTest, BuiltinKeywordsHaveFixedIndicesAndNewOnesFollow)
{
    EXPECT_EQ(ShaderKeywordMap::GetOrCreateKeyword("SPOT"), 0);
    EXPECT_EQ(ShaderKeywordMap::GetOrCreateKeyword("FOG_LINEAR"), 17);
    EXPECT_EQ(ShaderKeywordMap::GetOrCreateKeyword("EDITOR_VISUALIZATION"), 32);
    EXPECT_EQ(ShaderKeywordMap::GetOrCreateKeyword("MY_KEYWORD"), 33);
    EXPECT_EQ(ShaderKeywordMap::GetOrCreateKeyword("MY_KEYWORD"), 33);
    EXPECT_EQ(ShaderKeywordMap::GetOrCreateKeyword("my_keyword"), 34);
    EXPECT_STREQ(GetKeywordName(33), "MY_KEYWORD");
    EXPECT_STREQ(GetKeywordName(20), "_EMISSION");
    // An index that no keyword has yields an empty string, not null.
    EXPECT_STREQ(GetKeywordName(200), "");
    EXPECT_EQ(ShaderKeywordMap::GetKeywordCount(), 35);

    ShaderKeywordSet set;
    EXPECT_TRUE(set.IsEmpty());
    set.Enable(17);
    // 200 and 136 are 64 apart, so they share a bit position in 32-bit and 64-bit words alike; a
    // set that mixed up its words would report an overlap below. The set accepts an index whether
    // or not a keyword has it.
    set.Enable(200);
    EXPECT_TRUE(set.IsEnabled(200));
    EXPECT_FALSE(set.IsEnabled(136));
    ShaderKeywordSet other;
    other.Enable(136);
    EXPECT_FALSE(set.Intersects(other));
    other.Enable(200);
    EXPECT_TRUE(set.Intersects(other));
    set.Disable(200);
    EXPECT_FALSE(set.Intersects(other));
}

// Lighting, fog, instancing and stereo code test these keywords by index, so the built-in
// order is fixed.
TEST_F(ShaderKeywordMapTest, TheLightingAndStereoKeywordsKeepTheirBuiltinIndices)
{
    struct Case
    {
        const char* name;
        int32_t index;
    };
    // Not the whole list: indices 20 and 32, for example, are checked by the test above.
    const Case cases[] = {
        {"SPOT", 0},
        {"DIRECTIONAL", 1},
        {"DIRECTIONAL_COOKIE", 2},
        {"POINT", 3},
        {"POINT_COOKIE", 4},
        {"SHADOWS_DEPTH", 5},
        {"SHADOWS_SCREEN", 6},
        {"SHADOWS_CUBE", 7},
        {"SHADOWS_SOFT", 8},
        {"SHADOWS_SPLIT_SPHERES", 9},
        {"SHADOWS_SINGLE_CASCADE", 10},
        {"LIGHTMAP_ON", 11},
        {"DIRLIGHTMAP_COMBINED", 12},
        {"DYNAMICLIGHTMAP_ON", 13},
        {"LIGHTMAP_SHADOW_MIXING", 14},
        {"SHADOWS_SHADOWMASK", 15},
        {"LIGHTPROBE_SH", 16},
        {"FOG_LINEAR", 17},
        {"FOG_EXP", 18},
        {"FOG_EXP2", 19},
        {"VERTEXLIGHT_ON", 21},
        {"INSTANCING_ON", 26},
        {"TOLVA_SINGLE_PASS_STEREO", 28},
        {"STEREO_INSTANCING_ON", 30},
        {"STEREO_MULTIVIEW_ON", 31},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ShaderKeywordMap::GetOrCreateKeyword(c.name), c.index) << c.name;
        EXPECT_STREQ(GetKeywordName(c.index), c.name);
    }
    // Asking for the built-ins registers nothing new.
    EXPECT_EQ(ShaderKeywordMap::GetKeywordCount(), 33);
}

TEST_F(ShaderKeywordMapTest, ThreadsRegisteringOneNewNameGetOneIndex)
{
    // Sized up front, so each thread writes an element of its own and nothing moves while they
    // run.
    std::vector<int32_t> indices(8);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < indices.size(); ++t)
        threads.emplace_back([&indices, t] { indices[t] = ShaderKeywordMap::GetOrCreateKeyword("RACED"); });
    for (std::thread& thread : threads)
        thread.join();
    for (int32_t index : indices)
        EXPECT_EQ(index, 33);
    // Eight requests add a single entry to the 33 built-ins.
    EXPECT_EQ(ShaderKeywordMap::GetKeywordCount(), 34);
}

TEST_F(ShaderKeywordMapTest, TheKeywordPastTheLimitIsRefusedWithOneErrorListingEveryKeyword)
{
    std::vector<std::string> names;
    // 33 to 255 makes 223 names, which with the built-ins fill the map to exactly 256.
    for (int i = 33; i < 256; ++i)
        names.push_back("KW_" + std::to_string(i));
    for (const std::string& name : names)
        ShaderKeywordMap::GetOrCreateKeyword(name.c_str());
    EXPECT_EQ(ShaderKeywordMap::GetKeywordCount(), 256);
    EXPECT_EQ(ShaderKeywordMap::GetOrCreateKeyword("KW_255"), 255);

    // Sets up the record of messages already logged; with it, the second refusal below adds no
    // second message.
    InitializeLogMessageOnceSet();
    LogCapture capture;
    // A refused name gets 255, the index KW_255 already has, rather than a negative value, and the
    // count stays at 256.
    EXPECT_EQ(ShaderKeywordMap::GetOrCreateKeyword("ONE_TOO_MANY"), 255);
    EXPECT_EQ(ShaderKeywordMap::GetOrCreateKeyword("ONE_TOO_MANY"), 255);
    CleanupLogMessageOnceSet();
    EXPECT_EQ(ShaderKeywordMap::GetKeywordCount(), 256);
    std::vector<std::string> all;
    for (int32_t i = 0; i < 256; ++i)
        all.push_back(GetKeywordName(i));
    // The message lists the keywords by name and not by index, so the expected text has to be
    // sorted the same way.
    std::sort(all.begin(), all.end());
    std::string expected = "Maximum number (256) of shader keywords exceeded, keyword ONE_TOO_MANY will be ignored.\n"
                           "You will have to delete some shaders or make them use less keywords.\n"
                           "Keywords used in project now:";
    for (const std::string& name : all)
        expected += " " + name;
    EXPECT_EQ(capture.Count(expected), 1u);
}

TEST_F(ShaderKeywordMapTest, KeywordTextsSplitAtSpacesAndComeBackSortedByName)
{
    // Spaces at either end, or several in a row, yield no empty keywords.
    const ShaderKeywordSet set = ShaderKeywordSet::FromString(core::string("  FOG_LINEAR   _EMISSION "));
    EXPECT_EQ(set.Count(), 2);
    EXPECT_TRUE(set.IsEnabled(17));
    EXPECT_TRUE(set.IsEnabled(20));
    EXPECT_EQ(ShaderKeywordSet::ToString(set), "FOG_LINEAR _EMISSION");

    ShaderKeywordSet lights;
    lights.Enable(3);
    lights.Enable(11);
    // By index POINT (3) would come before LIGHTMAP_ON (11); the text goes by name.
    EXPECT_EQ(ShaderKeywordSet::ToString(lights), "LIGHTMAP_ON POINT");
    std::vector<const char*> names;
    ShaderKeywordSet::ToNames(lights, names);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_STREQ(names[0], "LIGHTMAP_ON");

    EXPECT_EQ(ShaderKeywordSet::ToString(ShaderKeywordSet()), "");
    EXPECT_TRUE(ShaderKeywordSet::FromString(core::string("")).IsEmpty());
    EXPECT_TRUE(ShaderKeywordSet::FromString(core::string("   ")).IsEmpty());
    // A text ends at its first zero byte: nothing after it, and never an empty keyword.
    const char withZero[] = {'S', 'P', 'O', 'T', ' ', '\0', 'P', 'O', 'I', 'N', 'T'};
    // The length is passed because the array has no terminator. Of its 11 bytes the first five
    // count, SPOT and a space; POINT after the zero byte is ignored.
    const ShaderKeywordSet cut = ShaderKeywordSet::FromString(withZero, sizeof(withZero));
    EXPECT_EQ(cut.Count(), 1);
    EXPECT_TRUE(cut.IsEnabled(0));
    EXPECT_TRUE(ShaderKeywordSet::FromString("\0SPOT", 5).IsEmpty());

    // Longer than the stack scratch: the pieces still split.
    std::string text;
    int pieces = 0;
    // Stops after 154 pieces at 2508 characters: with their space, ten of 15, ninety of 16 and 54
    // of 17. That stays below the keyword limit too, as the last piece gets index 33 + 153 = 186.
    while (text.size() < 2500)
    {
        text += "LONG_KEYWORD_" + std::to_string(pieces++) + " ";
    }
    text += "SPOT";
    const ShaderKeywordSet many = ShaderKeywordSet::FromString(text.c_str(), text.size());
    // The one extra is SPOT, a built-in that takes no new index.
    EXPECT_EQ(many.Count(), pieces + 1);
    EXPECT_TRUE(many.IsEnabled(0));
    EXPECT_EQ(ShaderKeywordMap::GetOrCreateKeyword("LONG_KEYWORD_0"), 33);
    EXPECT_EQ(ShaderKeywordMap::GetOrCreateKeyword(("LONG_KEYWORD_" + std::to_string(pieces - 1)).c_str()), 33 + pieces - 1);
}
