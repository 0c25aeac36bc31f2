#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "gfx/shaderprops/ShaderKeywordMap.h"
#include "support/LogCapture.h"

namespace
{
class ShaderKeywordMapTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ShaderKeywordMap::Destroy();
        ShaderKeywordMap::Create();
    }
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
    EXPECT_STREQ(GetKeywordName(200), "");
    EXPECT_EQ(ShaderKeywordMap::GetKeywordCount(), 35);

    ShaderKeywordSet set;
    EXPECT_TRUE(set.IsEmpty());
    set.Enable(17);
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

TEST_F(ShaderKeywordMapTest, ThreadsRegisteringOneNewNameGetOneIndex)
{
    std::vector<int32_t> indices(8);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < indices.size(); ++t)
        threads.emplace_back([&indices, t] { indices[t] = ShaderKeywordMap::GetOrCreateKeyword("RACED"); });
    for (std::thread& thread : threads)
        thread.join();
    for (int32_t index : indices)
        EXPECT_EQ(index, 33);
    EXPECT_EQ(ShaderKeywordMap::GetKeywordCount(), 34);
}

TEST_F(ShaderKeywordMapTest, TheKeywordPastTheLimitIsRefusedWithOneErrorListingEveryKeyword)
{
    std::vector<std::string> names;
    for (int i = 33; i < 256; ++i)
        names.push_back("KW_" + std::to_string(i));
    for (const std::string& name : names)
        ShaderKeywordMap::GetOrCreateKeyword(name.c_str());
    EXPECT_EQ(ShaderKeywordMap::GetKeywordCount(), 256);
    EXPECT_EQ(ShaderKeywordMap::GetOrCreateKeyword("KW_255"), 255);

    InitializeLogMessageOnceSet();
    LogCapture capture;
    EXPECT_EQ(ShaderKeywordMap::GetOrCreateKeyword("ONE_TOO_MANY"), 255);
    EXPECT_EQ(ShaderKeywordMap::GetOrCreateKeyword("ONE_TOO_MANY"), 255);
    CleanupLogMessageOnceSet();
    EXPECT_EQ(ShaderKeywordMap::GetKeywordCount(), 256);
    std::vector<std::string> all;
    for (int32_t i = 0; i < 256; ++i)
        all.push_back(GetKeywordName(i));
    std::sort(all.begin(), all.end());
    std::string expected = "Maximum number (256) of shader keywords exceeded, keyword ONE_TOO_MANY will be ignored.\n"
                           "You will have to delete some shaders or make them use less keywords.\n"
                           "Keywords used in project now:";
    for (const std::string& name : all)
        expected += " " + name;
    EXPECT_EQ(capture.Count(expected), 1u);
}
