#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "apple/UserDefaults.h"
#include "support/TempFolder.h"
#include "support/LogCapture.h"

TEST(UserDefaults, LanguagesFromTheLocaleVariables)
{
    struct Case
    {
        const char* all;
        const char* messages;
        const char* lang;
        const char* language;
    };
    const Case cases[] = {
        {nullptr, nullptr, "pt_BR.UTF-8", "pt-BR"},
        {nullptr, nullptr, "C", "en"},
        {nullptr, nullptr, "POSIX", "en"},
        {nullptr, nullptr, nullptr, "en"},
        {"", "", "", "en"},
        {"de_DE@euro", nullptr, "fr_FR", "de-DE"},
        {nullptr, "ja_JP.eucJP", "fr_FR", "ja-JP"},
        {nullptr, nullptr, "zh_HK.UTF-8", "zh-Hant-HK"},
        {nullptr, nullptr, "zh_SG", "zh-Hans-SG"},
        {nullptr, nullptr, "sr_RS@latin", "sr-RS"},
        {nullptr, nullptr, "C.UTF-8", "en"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UserDefaults::PreferredLanguagesFromLocale(c.all, c.messages, c.lang), std::vector<std::string>{c.language})
            << (c.lang ? c.lang : "(none)");
}

class UserDefaultsTest : public TempFolderFixture
{
};

TEST_F(UserDefaultsTest, DomainsAreSearchedInOrderAndOnlyTheApplicationsIsWritten)
{
    UserDefaults defaults(P("Preferences/app.plist"), P("Preferences/.GlobalPreferences.plist"));
    EXPECT_TRUE(defaults.GetObject("AppleLanguages").Is(PropertyList::kArray));
    EXPECT_TRUE(defaults.SetGlobalObject("shared", PropertyList::String("device")));
    EXPECT_EQ(defaults.GetObject("shared").AsString(), "device");
    defaults.SetObject("shared", PropertyList::String("app"));
    EXPECT_EQ(defaults.GetObject("shared").AsString(), "app");
    EXPECT_EQ(defaults.GetGlobalObject("shared").AsString(), "device");
    defaults.RemoveObject("shared");
    EXPECT_EQ(defaults.GetObject("shared").AsString(), "device");
    defaults.RemoveObject("AppleLanguages"); // not the application's: stays
    EXPECT_TRUE(defaults.GetObject("AppleLanguages").Is(PropertyList::kArray));

    defaults.SetObject("mine", PropertyList::Integer(1));
    const PropertyList::Dictionary all = defaults.GetDictionaryRepresentation();
    EXPECT_EQ(all.size(), 3u);
    EXPECT_EQ(all.count("mine"), 1u);
    EXPECT_EQ(all.count("shared"), 1u);

    EXPECT_TRUE(defaults.Synchronize());
    UserDefaults again(P("Preferences/app.plist"), P("Preferences/.GlobalPreferences.plist"));
    EXPECT_EQ(again.GetObject("mine").AsInteger(), 1);
    EXPECT_EQ(again.GetGlobalObject("shared").AsString(), "device");
}

TEST_F(UserDefaultsTest, SynchronizeWritesOnlyChangesAndReportsFailures)
{
    UserDefaults unchanged(P("a/store.plist"), "");
    EXPECT_TRUE(unchanged.Synchronize());
    EXPECT_FALSE(std::filesystem::exists(P("a/store.plist")));

    WriteFile("blocker", "a file where a folder should be");
    UserDefaults blocked(P("blocker/store.plist"), "");
    blocked.SetObject("k", PropertyList::String("v"));
    LogCapture capture;
    EXPECT_FALSE(blocked.Synchronize());
    EXPECT_TRUE(capture.Contains("Could not create the preferences folder " + P("blocker")));

    UserDefaults memoryOnly("", "");
    memoryOnly.SetObject("k", PropertyList::String("v"));
    EXPECT_EQ(memoryOnly.GetObject("k").AsString(), "v");
    EXPECT_FALSE(memoryOnly.Synchronize());
    EXPECT_TRUE(capture.Contains("Preferences cannot be saved: no library folder is known"));
    EXPECT_FALSE(memoryOnly.SetGlobalObject("k", PropertyList::String("v")));
}

TEST_F(UserDefaultsTest, AStoreThatIsNotADictionaryIsKeptAside)
{
    std::filesystem::create_directories(P("Preferences"));
    const PropertyList list = PropertyList::MakeArray({PropertyList::String("x")});
    WriteFile("Preferences/app.plist", list.ToXML());
    LogCapture capture;
    UserDefaults defaults(P("Preferences/app.plist"), "");
    EXPECT_TRUE(defaults.GetObject("x").Is(PropertyList::kNone));
    EXPECT_EQ(capture.Count("could not be read"), 1u);
    EXPECT_FALSE(std::filesystem::exists(P("Preferences/app.plist")));
    EXPECT_EQ(ReadFile("Preferences/app.plist.corrupt"), list.ToXML());
}
