/*
 * Checks what the shell tells the engine about the device: model generation and screen density,
 * fallback fonts, names and versions, the vendor identifier and the language. The model and font
 * lookups depend only on their arguments and are tested directly with tables. The other answers
 * come from the host, the settings or the environment, and some are kept after the first read, so
 * a test must reset the shell before a changed source shows. Settings and environment variables
 * belong to the whole process, so the tests that change them put them back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/utsname.h>

#include "../ShellTestSupport.h"
#include "apple/Device.h"
#include "shell/device/DeviceInformation.h"
#include "shell/device/SystemFonts.h"
#include "shell/engine/PlatformServices.h"

TEST(DeviceInformation, GenerationAndDensityOfModels)
{
    struct Case
    {
        const char* model;
        int32_t generation;
        int32_t dpi;
    };
    // The whole model name has to match: "iPhone2,1" is generation 3, but "iPhone2,10" is an
    // unknown phone. Unknown models get a code by family, 10001 for iPhone, 10002 for iPad and
    // 10003 for iPod, and still have a density. Other names, the empty one included, give 0 for
    // both.
    const Case cases[] = {
        {"iPhone5,3", 17, 326},   {"iPhone5,2", 13, 326},   {"iPad6,5", 10002, 264}, {"x86_64", 0, 0},
        {"iPhone2,1", 3, 163},    {"iPhone2,10", 10001, 326}, {"iPhone7,1", 22, 401},  {"iPhone7,2", 21, 326},
        {"iPhone10,3", 39, 458},  {"iPhone10,6", 39, 458},  {"iPod4,1", 9, 326},     {"iPod4,2", 10003, 326},
        {"iPad2,1", 10, 132},     {"iPad2,5", 15, 163},     {"iPad4,7", 23, 326},    {"iPad4,4", 20, 326},
        {"iPad5,0", 10002, 264},  {"iPad5,4", 24, 264},     {"iPad6,7", 27, 264},    {"iPad6,11", 34, 264},
        {"iPad7,9", 10002, 264},  {"iPhone11,2", 10001, 326}, {"iPod9,1", 10003, 326}, {"", 0, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(DeviceGenerationFromModel(c.model), c.generation) << c.model;
        // Uses the expected generation and not the one just computed, so a fault in the first
        // lookup does not hide one in the second.
        EXPECT_EQ(DeviceDPIFromGeneration(c.generation), c.dpi) << c.model;
    }
    EXPECT_EQ(DeviceGenerationFromModel(nullptr), 0);
    // Codes without a known screen.
    for (int32_t code : {1, 7, 40, 9999, 10004})
        EXPECT_EQ(DeviceDPIFromGeneration(code), 0) << code;
}

TEST(SystemFonts, ChineseAndKoreanReorderTheFirstFourOthersKeepTheDefault)
{
    // One slot more than there are fonts, for the null pointer that ends the list.
    const char* fonts[kSystemFontCount + 1];
    SystemFontsForLanguage("zh-Hans", fonts);
    EXPECT_STREQ(fonts[0], "Heiti TC");
    EXPECT_STREQ(fonts[1], "Heiti SC");
    EXPECT_STREQ(fonts[2], "Hiragino Kaku Gothic ProN");
    EXPECT_STREQ(fonts[3], "Apple SD Gothic Neo");
    EXPECT_STREQ(fonts[4], ".Sukhumvit Set UI");
    EXPECT_EQ(fonts[kSystemFontCount], nullptr);

    // The region does not matter: "ko-KR" gets the Korean order. The same array is filled again,
    // so the order left by the previous call must be overwritten completely.
    SystemFontsForLanguage("ko-KR", fonts);
    EXPECT_STREQ(fonts[0], "Apple SD Gothic Neo");
    EXPECT_STREQ(fonts[1], "Hiragino Kaku Gothic ProN");

    // A null language is valid and gives the default order.
    for (const char* language : {"ja", "en-US", static_cast<const char*>(nullptr)})
    {
        SystemFontsForLanguage(language, fonts);
        EXPECT_STREQ(fonts[0], "Hiragino Kaku Gothic ProN");
        EXPECT_STREQ(fonts[3], "Apple SD Gothic Neo");
        EXPECT_STREQ(fonts[17], ".LastResort");
    }
}

class DeviceAnswersTest : public ShellFolderTest
{
};

TEST_F(DeviceAnswersTest, NamesModelAndSystemComeFromTheHost)
{
    struct utsname names;
    ASSERT_EQ(uname(&names), 0);
    EXPECT_STREQ(TolvaSystemName(), "Linux");
    EXPECT_STREQ(TolvaSystemVersion(), "11.2");
    EXPECT_STREQ(TolvaDeviceModel(), names.machine);
    EXPECT_EQ(std::string(TolvaDeviceName()), Device::GetName());
    EXPECT_GT(TolvaCPUCount(), 0);
    EXPECT_EQ(TolvaAdvertisingIdentifier(), nullptr);
    EXPECT_FALSE(TolvaAdvertisingTrackingEnabled());
    EXPECT_FALSE(TolvaDisplayWideGamut());
    // A host model has no mobile generation and no known screen density.
    if (strncmp(names.machine, "iP", 2) != 0)
    {
        EXPECT_EQ(TolvaDeviceGeneration(), 0);
        EXPECT_EQ(TolvaDeviceDPI(), 0.0f);
        EXPECT_FALSE(TolvaDeviceSupportsStylus());
    }

    // The version is a setting, read once and kept.
    Device::SetSystemVersion("12.4.1");
    EXPECT_STREQ(TolvaSystemVersion(), "11.2");
    ResetDeviceInformationForTests();
    EXPECT_STREQ(TolvaSystemVersion(), "12.4.1");
    Device::SetSystemVersion(nullptr);
}

TEST_F(DeviceAnswersTest, VendorIdentifierIsMadeOnceAndKept)
{
    // Copied into a string, so the value to compare with does not depend on the shell's own
    // storage across the reset.
    const std::string first = TolvaVendorIdentifier();
    // The text form of a UUID: 32 hex digits and four hyphens. The first hyphen is at index 8, and
    // index 14 holds the version digit, 4 for a random one.
    ASSERT_EQ(first.size(), 36u);
    EXPECT_EQ(first[8], '-');
    EXPECT_EQ(first[14], '4');
    // A new process (store read again) finds the same identifier.
    ResetShell();
    EXPECT_EQ(std::string(TolvaVendorIdentifier()), first);
    // Deleting every preference does not touch it.
    EXPECT_TRUE(std::filesystem::exists(P("Library/Preferences/.GlobalPreferences.plist")));
}

TEST_F(DeviceAnswersTest, SystemLanguageFollowsTheLocale)
{
    struct Case
    {
        const char* lang;
        const char* language;
        int32_t code;
    };
    // The encoding after the dot is dropped and the underscore becomes a hyphen. Chinese also
    // gains its script, so zh_TW turns into zh-Hant-TW. "C" counts as English, and an unknown
    // language keeps its name but gets code 42.
    const Case cases[] = {
        {"pt_BR.UTF-8", "pt-BR", 28},
        {"C", "en", 10},
        {"zh_TW.UTF-8", "zh-Hant-TW", 41},
        {"zh_CN", "zh-Hans-CN", 40},
        {"xx_YY", "xx-YY", 42},
    };
    const char* savedAll = getenv("LC_ALL");
    const char* savedMessages = getenv("LC_MESSAGES");
    const char* savedLang = getenv("LANG");
    // Copied before the environment changes, because the pointers from getenv may not survive
    // setenv or unsetenv.
    const std::string all = savedAll ? savedAll : "", messages = savedMessages ? savedMessages : "", lang = savedLang ? savedLang : "";
    // Both variables take precedence over LANG, so a value set on the host would hide the cases.
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    for (const Case& c : cases)
    {
        setenv("LANG", c.lang, 1);
        // Makes the shell read the locale again for each case.
        ResetShell();
        EXPECT_STREQ(TolvaSystemLanguage(), c.language) << c.lang;
        EXPECT_EQ(GetSystemLanguage(), c.code) << c.lang;
    }
    // Whether the variable existed is passed separately, because a variable set to an empty string
    // is not the same as an unset one.
    auto restore = [](const char* name, bool had, const std::string& value) {
        if (had)
            setenv(name, value.c_str(), 1);
        else
            unsetenv(name);
    };
    restore("LC_ALL", savedAll != nullptr, all);
    restore("LC_MESSAGES", savedMessages != nullptr, messages);
    restore("LANG", savedLang != nullptr, lang);
}
