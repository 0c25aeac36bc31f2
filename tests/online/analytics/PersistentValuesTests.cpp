#include <gtest/gtest.h>

#include <string>

#include "online/analytics/PersistentValues.h"

using TolvaEngine::Connect::PersistentValues;

namespace
{
PersistentValues Filled()
{
    PersistentValues values;
    values.configETag = "etag-1";
    values.appInfoHash = 77;
    values.engineVersion = "2017.3.1f1";
    values.appVersion = "1.0";
    values.customEventTime = 18446744073709551615u;
    values.customEventCount = 5;
    return values;
}
} // namespace

TEST(PersistentValues, WritesTheKeysInOrderAndReadsThemBack)
{
    const PersistentValues values = Filled();
    const std::string text = values.WriteText();
    EXPECT_EQ(text, "{\"config_etag\":\"etag-1\",\"app_info_hash\":77,\"app_installed\":false,\"engine_ver\":\"2017.3.1f1\","
                    "\"app_ver\":\"1.0\",\"custom_event_time\":18446744073709551615,\"custom_event_count\":5}");
    PersistentValues loaded;
    ASSERT_TRUE(loaded.ReadText(text));
    EXPECT_EQ(loaded.WriteText(), text); // the custom values survive a load and save
}

// Absent keys, wrongly typed values and text that does not parse leave the fields as they are.
TEST(PersistentValues, ReadsOnlyWhatIsThereWithTheRightKind)
{
    struct Case
    {
        const char* text;
        bool parsed;
        const char* changed; // the one field expected to change, or ""
    } cases[] = {
        {"{\"app_installed\": true}", true, "installed"},
        {"{\"app_installed\": 1, \"app_info_hash\": \"9\", \"app_ver\": 2, \"custom_event_time\": -1}", true, ""},
        {"{\"app_info_hash\": 4294967296}", true, ""},
        {"{\"app_ver\": \"2.0\"}", true, "app_ver"},
        {"", false, ""},
        {"{\"app_installed\": tr", false, ""},
        {"[true]", false, ""},
    };
    const PersistentValues before = Filled();
    for (const Case& c : cases)
    {
        PersistentValues values = Filled();
        EXPECT_EQ(values.ReadText(c.text), c.parsed) << c.text;
        EXPECT_EQ(values.appInstalled, std::string(c.changed) == "installed") << c.text;
        EXPECT_EQ(values.appVersion, std::string(c.changed) == "app_ver" ? "2.0" : before.appVersion) << c.text;
        EXPECT_EQ(values.appInfoHash, before.appInfoHash) << c.text;
        EXPECT_EQ(values.engineVersion, before.engineVersion) << c.text;
        EXPECT_EQ(values.configETag, before.configETag) << c.text;
        EXPECT_EQ(values.customEventTime, before.customEventTime) << c.text;
    }
}

TEST(PersistentValues, ClearKeepsTheVersions)
{
    PersistentValues values = Filled();
    values.appInstalled = true;
    values.Clear();
    EXPECT_EQ(values.configETag, "");
    EXPECT_EQ(values.appInfoHash, 0u);
    EXPECT_FALSE(values.appInstalled);
    EXPECT_EQ(values.customEventTime, 0u);
    EXPECT_EQ(values.customEventCount, 0u);
    EXPECT_EQ(values.engineVersion, "2017.3.1f1");
    EXPECT_EQ(values.appVersion, "1.0");
}
