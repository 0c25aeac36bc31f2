// The platform answers the script API and the analytics client read.
#include <gtest/gtest.h>

#include <string>

#include "player/platform/PlatformInfo.h"

TEST(PlatformInfo, ThePlayerReportsItselfAsTheIPhonePlayer)
{
    EXPECT_EQ(GetRuntimePlatform(), 8);
    EXPECT_STREQ(GetPlatformName(), "iPhonePlayer");
    EXPECT_EQ(GetOperatingSystemFamily(), 0);
    EXPECT_TRUE(DeviceCapabilityQuery1());
    EXPECT_TRUE(DeviceCapabilityQuery2());
}

TEST(PlatformInfo, SystemLanguagesMapToTheirCodesAndOthersToEmpty)
{
    const struct
    {
        int32_t language;
        const char* code;
    } cases[] = {{0, "af"}, {6, "zh"}, {10, "en"}, {26, "no"}, {31, "hr"}, {39, "vi"},
                 {40, "zh-hant"}, {41, "zh-hans"}, {42, ""}, {-1, ""}, {INT32_MIN, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(std::string(SystemLanguageToCode(c.language)), c.code) << c.language;
}
