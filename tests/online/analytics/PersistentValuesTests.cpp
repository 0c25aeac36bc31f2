/*
 * Checks how a small record of values is written as JSON text, read back and cleared. Each case
 * begins with the same filled record, so a field that a read or a clear should leave alone has a
 * known value other than its default, except for the install flag, which starts as false.
 * WriteText and ReadText are checked against each other and against fixed text, which also pins
 * the key names and their order.
 */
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
    // This is the largest 64-bit unsigned value. It would not survive a detour through a double,
    // so the round trip shows that it is written and read as an integer.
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

// Absent keys and text that does not parse leave the fields as they are; a present key takes
// its value converted as the engine's JSON reader converts it.
TEST(PersistentValues, PresentKeysConvertAsTheJSONReaderDoesAndAbsentOnesStay)
{
    const PersistentValues before = Filled();
    // A null, array or object under a present key does not count as absent: the field becomes
    // false, 0 or empty. "[true]" is valid JSON, but its root is not an object, so ReadText
    // returns false and changes nothing.
    struct Case
    {
        const char* text;
        bool parsed;
        bool installed;
        uint32_t hash;
        const char* appVersion;
        uint64_t customTime;
    } cases[] = {
        {"{\"app_installed\": true}", true, true, before.appInfoHash, "1.0", before.customEventTime},
        {"{\"app_ver\": \"2.0\"}", true, false, before.appInfoHash, "2.0", before.customEventTime},
        // Other kinds convert: a non-zero number sets the flag, a numeric string is a number,
        // a number in a string field is its text.
        {"{\"app_installed\": 1, \"app_info_hash\": \"9\", \"app_ver\": 2, \"custom_event_time\": \"12\"}", true, true, 9u, "2", 12u},
        {"{\"app_installed\": \"TRUE\", \"app_info_hash\": 7.9}", true, true, 7u, "1.0", before.customEventTime},
        {"{\"app_installed\": null, \"app_info_hash\": [1], \"app_ver\": {}}", true, false, 0u, "", before.customEventTime},
        {"", false, false, before.appInfoHash, "1.0", before.customEventTime},
        {"{\"app_installed\": tr", false, false, before.appInfoHash, "1.0", before.customEventTime},
        {"[true]", false, false, before.appInfoHash, "1.0", before.customEventTime},
    };
    for (const Case& c : cases)
    {
        // A new record for each case keeps the conversions of one text from showing up in the
        // next.
        PersistentValues values = Filled();
        EXPECT_EQ(values.ReadText(c.text), c.parsed) << c.text;
        EXPECT_EQ(values.appInstalled, c.installed) << c.text;
        EXPECT_EQ(values.appInfoHash, c.hash) << c.text;
        EXPECT_EQ(values.appVersion, c.appVersion) << c.text;
        EXPECT_EQ(values.customEventTime, c.customTime) << c.text;
        EXPECT_EQ(values.engineVersion, before.engineVersion) << c.text;
        EXPECT_EQ(values.configETag, before.configETag) << c.text;
        EXPECT_EQ(values.customEventCount, before.customEventCount) << c.text;
    }
}

TEST(PersistentValues, ClearKeepsTheVersions)
{
    PersistentValues values = Filled();
    // The filled record leaves this flag false, so it has to be set here for the check after Clear
    // to mean anything.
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
