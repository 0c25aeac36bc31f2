/*
 * Checks how boot settings are read from a text file and from program arguments into one store of
 * keys with lists of values. Text is parsed line by line, arguments are walked option by option,
 * and where both name a key the arguments win. Lookups ignore letter case, and typed parameters
 * read the store with a default. The file tests build a small bundle folder on disk and capture
 * the log, since a missing file is reported with one warning and isn't fatal.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/config/BootConfig.h"
#include "support/LogCapture.h"

namespace
{
// Collects values until GetValue returns null past the last one. A key without values and an
// absent key both give an empty list, so tests that care about the difference also ask HasKey.
std::vector<std::string> Values(const BootConfig& config, const char* key)
{
    std::vector<std::string> values;
    for (size_t i = 0; const char* v = config.GetValue(key, i); ++i)
        values.push_back(v);
    return values;
}

// A bundle folder on disk that lives as long as the object. It has to be created inside a running
// test, because its name is taken from the current test; that name also keeps the folders of
// different tests apart.
class TempBundle
{
public:
    TempBundle()
    {
        m_Path = std::filesystem::temp_directory_path() /
                 ("bootconfig_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_Path / "Data");
    }
    ~TempBundle() { std::filesystem::remove_all(m_Path); }
    void Write(const std::string& text)
    {
        // Written in binary so that line ends reach the parser unchanged. The stream is a
        // temporary, so the file is flushed and closed at the end of the statement, before the
        // config opens it.
        std::ofstream(m_Path / "Data" / "boot.config", std::ios::binary) << text;
    }
    std::string Path() const { return m_Path.string(); }

private:
    std::filesystem::path m_Path;
};

TEST(BootConfig, ParsesKeysAndValues)
{
    BootConfig config;
    config.ParseText("alpha = 1\nwait-for-native-debugger=0\n");
    EXPECT_EQ(config.GetKeyCount(), 2u);
    EXPECT_EQ(Values(config, "alpha"), (std::vector<std::string>{"1"}));
    EXPECT_EQ(Values(config, "Wait-For-Native-Debugger"), (std::vector<std::string>{"0"}));
    EXPECT_FALSE(config.HasKey("alph"));
    EXPECT_EQ(config.GetValue("alpha", 1), nullptr);
    EXPECT_EQ(config.GetValue("missing"), nullptr);
}

TEST(BootConfig, TextEdgeCases)
{
    struct Case
    {
        const char* text;
        const char* key;
        std::vector<std::string> values;
        bool hasKey;
    };
    // Spaces around a key or value are dropped but inner ones stay, so "a b = x y" gives key "a b"
    // with value "x y". "k=" has one empty value, whereas a line without '=' has none. Repeated
    // keys collect their values in order.
    const Case cases[] = {
        {"a b = x y \t\n", "a b", {"x y"}, true},
        {"k=\nnext=1", "k", {""}, true},
        {"k=1\nk=2\r\nk = 3", "k", {"1", "2", "3"}, true},
        {"  \n\t last", "last", {}, true},
        {"=v", "", {"v"}, true},
        // A key line without '=' stands alone and does not take the next line.
        {"lonely\nother=1", "lonely", {}, true},
        {"lonely\nother=1", "other", {"1"}, true},
        {"lonely \r\nother=1", "lonely", {}, true},
        {"", "anything", {}, false},
    };
    for (const Case& c : cases)
    {
        // A new config for each case, since parsing adds to the keys already there.
        BootConfig config;
        config.ParseText(c.text);
        EXPECT_EQ(config.HasKey(c.key), c.hasKey) << c.text;
        EXPECT_EQ(Values(config, c.key), c.values) << c.text;
    }
}

TEST(BootConfig, ArgumentsReplaceFileValues)
{
    TempBundle bundle;
    bundle.Write("k=a\n");
    BootConfig config;
    // The list from the arguments replaces the one from the file and isn't appended to it: the
    // result is b, c and not a, b, c.
    const char* args[] = {"-k", "b", "c"};
    ASSERT_TRUE(config.InitFromFile(args, 3, "%s/%s/%s", bundle.Path().c_str(), "Data", "boot.config"));
    EXPECT_EQ(Values(config, "k"), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(Values(config, "K"), (std::vector<std::string>{"b", "c"}));
}

TEST(BootConfig, ArgumentWalk)
{
    BootConfig config;
    const char* args[] = {"x", "-k"};
    config.Init(args, 2);
    // A value that comes before any option is stored under the empty key.
    EXPECT_EQ(Values(config, ""), (std::vector<std::string>{"x"}));
    EXPECT_TRUE(config.HasKey("k"));
    EXPECT_EQ(config.GetValueCount("k"), 0u);
    // An option without a value counts as switched on, although the default is false. This agrees
    // with ParseBool, which gives true for null.
    EXPECT_TRUE(BootConfig::Parameter<bool>(config, "k", false)());

    BootConfig values;
    // A dash followed by a digit, or a dash alone, is a value, while "-v" starts the next option.
    // So opt gets two values and v gets one.
    const char* args2[] = {"-opt", "-5", "-", "-v", "1"};
    values.Init(args2, 5);
    EXPECT_EQ(Values(values, "opt"), (std::vector<std::string>{"-5", "-"}));
    EXPECT_EQ(Values(values, "v"), (std::vector<std::string>{"1"}));
}

TEST(BootConfig, ParseBoolTable)
{
    // Each row holds the text, the default and the expected result. Unknown text, including the
    // empty string and "truex", gives back the default; "maybe" appears with both defaults to show
    // this.
    const std::tuple<const char*, bool, bool> cases[] = {
        {nullptr, false, true}, {"true", false, true}, {"YES", false, true}, {"1", false, true},
        {"False", true, false}, {"no", true, false}, {"0", true, false},
        {"maybe", true, true}, {"maybe", false, false}, {"", true, true}, {"truex", false, false},
    };
    for (auto& [value, def, expected] : cases)
        EXPECT_EQ(BootConfig::ParseBool(value, def), expected) << (value ? value : "(null)") << def;
}

TEST(BootConfig, ParameterDefaultsAndValues)
{
    BootConfig config;
    // The parameter looks the key up each time it is called, so the later Set calls show through
    // the same object. "garbage" replaces "yes", isn't a known word and so gives the default,
    // false.
    BootConfig::Parameter<bool> p(config, "wait-for-native-debugger", false);
    EXPECT_FALSE(p());
    config.Set("Wait-For-Native-Debugger", "yes");
    EXPECT_TRUE(p());
    config.Set("wait-for-native-debugger", "garbage");
    EXPECT_FALSE(p());
    EXPECT_STREQ(GetWaitForNativeDebuggerParameter().GetName(), "wait-for-native-debugger");
    EXPECT_STREQ(GetWaitForManagedDebuggerParameter().GetName(), "wait-for-managed-debugger");
}

TEST(BootConfig, MissingFileWarnsAndUsesTheArguments)
{
    TempBundle bundle; // Data exists, boot.config does not
    BootConfig config;
    // InitializeBootConfig takes a full argument vector and skips the program name, unlike Init,
    // which starts at the first element it is given.
    const char* argv[] = {"program", "-screen", "2"};
    LogCapture capture;
    EXPECT_FALSE(InitializeBootConfig(config, bundle.Path().c_str(), 3, argv));
    ASSERT_EQ(capture.Lines().size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // that leaves out the line number.
    EXPECT_EQ(capture.Lines()[0].rfind("no boot config - using default values\n \n(Filename:  Line: ", 0), 0u);
    EXPECT_EQ(capture.Levels()[0], 2);
    EXPECT_EQ(Values(config, "screen"), (std::vector<std::string>{"2"}));
    EXPECT_FALSE(config.HasKey("program"));
}

// A "boot.config" that is a folder opens but cannot be read: it is a file that cannot be
// opened, with the same warning and no values of its own.
TEST(BootConfig, FolderInPlaceOfTheFileCountsAsMissing)
{
    TempBundle bundle;
    std::filesystem::create_directories(std::filesystem::path(bundle.Path()) / "Data" / "boot.config");
    BootConfig direct;
    EXPECT_FALSE(direct.InitFromFile(nullptr, 0, "%s/%s/%s", bundle.Path().c_str(), "Data", "boot.config"));
    EXPECT_EQ(direct.GetKeyCount(), 0u);

    BootConfig config;
    const char* argv[] = {"program", "-screen", "2"};
    LogCapture capture;
    EXPECT_FALSE(InitializeBootConfig(config, bundle.Path().c_str(), 3, argv));
    ASSERT_EQ(capture.Lines().size(), 1u) << capture.Text();
    EXPECT_EQ(capture.Lines()[0].rfind("no boot config - using default values\n", 0), 0u);
    EXPECT_EQ(capture.Levels()[0], 2);
    EXPECT_EQ(config.GetKeyCount(), 1u);
    EXPECT_EQ(Values(config, "screen"), (std::vector<std::string>{"2"}));
}

TEST(BootConfig, LargeFileIsReadWhole)
{
    TempBundle bundle;
    std::string text;
    // The lines are 12, 14 or 16 characters long, 10 * 12 + 90 * 14 + 300 * 16 = 6180 in all, well
    // over the 2000 asserted below.
    for (int i = 0; i < 400; ++i)
        text += "key" + std::to_string(i) + "=value" + std::to_string(i) + "\n";
    ASSERT_GT(text.size(), 2000u);
    bundle.Write(text);
    BootConfig config;
    LogCapture capture;
    // A count of 1 covers just the program name, so there are no arguments to read and a null
    // vector is accepted.
    EXPECT_TRUE(InitializeBootConfig(config, bundle.Path().c_str(), 1, nullptr));
    EXPECT_EQ(config.GetKeyCount(), 400u);
    // The key on the last line is present with its full value, so the end of the file was read
    // too.
    EXPECT_STREQ(config.GetValue("KEY399"), "value399");
    EXPECT_TRUE(capture.Lines().empty());
}
}
