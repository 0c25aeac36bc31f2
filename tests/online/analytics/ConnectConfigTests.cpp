// The configuration document: the "connect" record with its special list and timeout rules,
// the listener map, the remote settings of "prefs", and the event and header texts.
#include <gtest/gtest.h>

#include <xxhash.h>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "core/memory/MemoryManager.h"
#include "online/analytics/ConnectConfig.h"
#include "online/analytics/ConnectEvents.h"
#include "support/LogCapture.h"

using namespace TolvaEngine::Connect;

namespace
{
// A default-constructed configuration goes into every read, so a field the text doesn't set comes
// back with its default. The parse result is not checked here; the text is expected to be valid
// JSON.
ConnectConfig ReadConfig(const char* text)
{
    ConnectConfig config;
    rapidjson::Document document;
    document.Parse(text);
    config.Read(document);
    return config;
}

// WriteFields writes only the members, not the braces around them, so the object must be opened
// before the call and closed after it. The result is compared as exact text, which makes the
// member order part of what the tests check.
std::string FieldsOf(const CloudServiceEvent& event)
{
    TolvaEngine::CloudWebService::JSONBuffer buffer;
    JSONWriter writer(buffer);
    writer.StartObject();
    event.WriteFields(writer);
    writer.EndObject();
    return buffer.GetString();
}
} // namespace

TEST(ConnectConfig, DefaultsStayWithoutConnectAndSpecialRulesApply)
{
    // "connect" is present here but is a number, not an object. It counts as absent, and the
    // values below are the plain defaults.
    const ConnectConfig defaults = ReadConfig(R"({"other": 1, "connect": 5})");
    EXPECT_TRUE(defaults.enabled);
    EXPECT_EQ(defaults.protocolVersion, -1);
    EXPECT_EQ(defaults.appRunningTimeouts, (std::vector<int32_t>{60, 120, 120, 300, 600, 900}));
    EXPECT_EQ(defaults.dispatchRetries, (std::vector<int32_t>{1, 2, 30, 60, 120, 300}));
    EXPECT_EQ(defaults.resumeTimeout, 1800);
    EXPECT_EQ(defaults.maxNumInQueue, 300u);
    EXPECT_EQ(defaults.maxNumInGroup, 30u);
    EXPECT_EQ(defaults.maxTimeout, 300u);
    EXPECT_EQ(defaults.archivedSessionExpiry, 2592000u);
    EXPECT_EQ(defaults.maxContinuousRequest, 20u);
    EXPECT_EQ(defaults.maxContinuousRequestTimeout, 60u);
    EXPECT_TRUE(defaults.eventsEndPoint.empty());

    // Zeros are dropped from a list, so [0, 45] gives {45}. When nothing is left, as with [0, 0]
    // or null, the default list stays. A list of 25 entries is cut to its first 20.
    struct Case
    {
        const char* list;
        std::vector<int32_t> expected;
    } cases[] = {
        {"[0, 0]", {60, 120, 120, 300, 600, 900}},
        {"[0, 45]", {45}},
        {"[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25]",
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
        {"null", {60, 120, 120, 300, 600, 900}},
    };
    for (const Case& c : cases)
    {
        // The same list text goes into "app_running_timeout_in_sec" directly below "connect" and
        // into "dispatch_retry_in_sec" below "session", so one table checks the rules for both
        // lists.
        const std::string text = std::string(R"({"connect": {"app_running_timeout_in_sec": )") + c.list +
                                 R"(, "session": {"dispatch_retry_in_sec": )" + c.list + "}}}";
        const ConnectConfig config = ReadConfig(text.c_str());
        EXPECT_EQ(config.appRunningTimeouts, c.expected) << c.list;
        // Six expected entries mean that the running timeouts kept their defaults. The retry list
        // has other defaults (1, 2, 30, 60, 120, 300), so comparing it with the same expectation
        // would fail.
        if (c.expected.size() != 6)
        {
            EXPECT_EQ(config.dispatchRetries, c.expected) << c.list;
        }
    }

    // The capture has to exist before the read, because the message is logged while the list is
    // being read. A number in place of a list leaves the six default entries.
    LogCapture log;
    const ConnectConfig notList = ReadConfig(R"({"connect": {"app_running_timeout_in_sec": 7}})");
    EXPECT_EQ(notList.appRunningTimeouts.size(), 6u);
    EXPECT_TRUE(log.Contains("Unexpected node type."));

    // Values of other kinds are converted: the string "3" becomes 3, the number 12 becomes the
    // text "12", and 5.9 is cut to 5 rather than rounded.
    const ConnectConfig read = ReadConfig(R"({"connect": {"enabled": "TRUE", "protocol_version": "3", "events_end_point": 12, "events_new_end_point": 2.5,
        "session": {"resume_timeout_in_sec": 0, "grouping": {"max_num_in_queue": 5.9, "max_num_in_group": "7",
        "archived_session_expiry_time_in_sec": 9}}}})");
    EXPECT_TRUE(read.enabled);
    EXPECT_EQ(read.protocolVersion, 3);
    EXPECT_EQ(read.eventsEndPoint, "12");
    EXPECT_EQ(read.eventsNewEndPoint, "2.500000") << "other numbers in the engine's double-to-text form";
    EXPECT_EQ(ReadConfig(R"({"connect": {"events_end_point": true}})").eventsEndPoint, "true");
    // The document gives 0 here, and zero does not replace the default of 1800. The 9 given for
    // the expiry below is taken as it stands.
    EXPECT_EQ(read.resumeTimeout, 1800);
    EXPECT_EQ(read.maxNumInQueue, 5u);
    EXPECT_EQ(read.maxNumInGroup, 7u);
    EXPECT_EQ(read.archivedSessionExpiry, 9u);
    EXPECT_FALSE(ReadConfig(R"({"connect": {"enabled": 0}})").enabled);
}

TEST(ConnectConfig, ListenersAreCalledInKeyOrderAndTheSixtySixthIsRefused)
{
    // The map comes from the engine's allocator and is given up with Release at the end, not with
    // delete.
    ConfigListenerMap* map = TOLVA_NEW(ConfigListenerMap, kMemCloudService)();
    // The lambda captures nothing and can reach this list only because it is static. Being static,
    // it also outlives a run of the test, hence the clear that follows.
    static std::vector<std::string> calls;
    calls.clear();
    auto listener = [](const void* data, const std::string& key, const rapidjson::Value& root) {
        calls.push_back(key + ":" + static_cast<const char*>(data) + ":" + (root.IsObject() ? "root" : "?"));
    };
    map->RegisterConfigListener("prefs", listener, "a");
    map->RegisterConfigListener("connect", listener, "b");
    map->RegisterConfigListener("connect", listener, "c");
    map->RegisterConfigListener("absent", listener, "d");
    // "prefs" was registered first and also stands first in the text, yet the "connect" listeners
    // run before it because the keys are walked in sorted order. Within one key the order of
    // registration holds, b before c. "absent" is not in the document, so its listener is not
    // called.
    map->OfferConfigText(R"({"prefs": {}, "connect": {}})");
    EXPECT_EQ(calls, (std::vector<std::string>{"connect:b:root", "connect:c:root", "prefs:a:root"}));
    calls.clear();
    map->OfferConfigText("not json");
    EXPECT_TRUE(calls.empty());
    // A registration is identified by its user data as well as by key and function. Only "b" goes,
    // and "c", with the same function, stays.
    map->UnregisterConfigListener("connect", listener, "b");
    EXPECT_EQ(map->GetCount("connect"), 1u);

    LogCapture log;
    // The listener "c" is still registered, so 64 more make 65, and the next one is the
    // sixty-sixth. The refused call leaves the count at 65. The entries under "prefs" and "absent"
    // do not use up places of "connect".
    for (int i = 0; i < 64; ++i)
        EXPECT_TRUE(map->RegisterConfigListener("connect", listener, "x"));
    EXPECT_FALSE(map->RegisterConfigListener("connect", listener, "y"));
    EXPECT_TRUE(log.Contains("Callback registration failed. Increase kMaxCallback."));
    EXPECT_EQ(map->GetCount("connect"), 65u);
    map->Release();
}

TEST(RemoteSettings, PrefsMembersGetTheirTypesAndOtherKindsAreSkipped)
{
    RemoteSettingsStore store;
    rapidjson::Document document;
    // The name "i" appears twice, and the first value, 1, is the one kept. "big" is 2 to the power
    // of 32, one more than 32 bits can hold, so it is skipped like the array, the object and the
    // null.
    document.Parse(R"({"prefs": {"i": 1, "f": 1.5, "b": true, "s": "text", "big": 4294967296, "arr": [1],
                       "obj": {}, "nul": null, "i": 9}})");
    LogCapture log;
    ASSERT_TRUE(store.ReadPrefs(document));
    RemoteSettingsStore::Value v;
    ASSERT_TRUE(store.Get("i", v));
    EXPECT_EQ(v.type, RemoteSettingsStore::kInt);
    EXPECT_EQ(v.integer, 1);
    ASSERT_TRUE(store.Get("f", v));
    EXPECT_EQ(v.type, RemoteSettingsStore::kFloat);
    EXPECT_EQ(v.number, 1.5);
    ASSERT_TRUE(store.Get("b", v));
    // A flag has no field of its own in the value: true is stored as 1 in the integer field, and
    // only the type tells it from a number.
    EXPECT_EQ(v.type, RemoteSettingsStore::kBool);
    EXPECT_EQ(v.integer, 1);
    ASSERT_TRUE(store.Get("s", v));
    EXPECT_EQ(v.type, RemoteSettingsStore::kString);
    EXPECT_EQ(v.text, "text");
    for (const char* skipped : {"big", "arr", "obj", "nul"})
    {
        EXPECT_FALSE(store.Get(skipped, v)) << skipped;
        EXPECT_TRUE(log.Contains(std::string("'") + skipped + "'")) << skipped;
    }
    // The text has eight different names; four are kept and four are skipped with a message that
    // quotes the name.
    EXPECT_EQ(store.Size(), 4u);

    // "prefs" that is not an object leaves the store as it was.
    document.Parse(R"({"prefs": [1, 2]})");
    EXPECT_FALSE(store.ReadPrefs(document));
    EXPECT_EQ(store.Size(), 4u);
}

TEST(ConnectEvents, MembersAreWrittenOnlyWhenTheyHoldAValue)
{
    AppRunningEvent running;
    running.SetTimeStamp(5);
    running.duration = 12;
    running.localTimeOffset = -3600000;
    // Without a play duration its member is left out altogether. Once set, it appears between
    // "duration" and "local_time_offset", so the place depends on the writer and not on when the
    // field was assigned.
    EXPECT_EQ(FieldsOf(running), R"({"ts":5,"duration":12,"local_time_offset":-3600000})");
    running.playDuration = 3;
    EXPECT_EQ(FieldsOf(running), R"({"ts":5,"duration":12,"play_duration":3,"local_time_offset":-3600000})");

    XRDeviceInfoEvent xr;
    EXPECT_EQ(FieldsOf(xr), R"({"ts":0})");
    xr.device.name = "Visor";
    // An aspect ratio of 0 is still written, while the untouched event above writes only its time
    // stamp. Zero therefore counts as a value here and must not be used as the mark for "not set".
    xr.device.aspectRatio = 0.0f;
    xr.device.mirrorMode = 2;
    EXPECT_EQ(FieldsOf(xr), R"({"ts":0,"xr_device_name":"Visor","vr_aspectratio":0.0,"vr_device_mirror_mode":2})");

    AppUpdateEvent update;
    update.appVersion = "1.1";
    EXPECT_EQ(update.GetName(), "appUpdate");
    EXPECT_EQ(FieldsOf(update), R"({"ts":0,"app_ver":"1.1"})");

    // The header follows a different rule: "userid" is written even when empty. Only the debug
    // flag and the local project id are left out until they are set, and they then follow
    // "sdk_ver" directly.
    ConnectHeader header;
    header.appid = "app";
    header.sessionid = 42;
    header.platform = "iPhonePlayer";
    header.platformid = 8;
    header.sdkVersion = "u2017.3.1f1";
    header.deviceid = "dev";
    EXPECT_EQ(header.ToJSON(),
              R"({"appid":"app","userid":"","sessionid":42,"platform":"iPhonePlayer","platformid":8,"sdk_ver":"u2017.3.1f1","deviceid":"dev"})");
    header.debugDevice = true;
    header.localprojectid = "p";
    EXPECT_NE(header.ToJSON().find(R"("sdk_ver":"u2017.3.1f1","debug_device":true,"localprojectid":"p")"), std::string::npos);
}

TEST(ConnectEvents, GfxVersionLosesTheDriverTextOnlyFromPositionTwo)
{
    // The driver text begins at position 14 and is removed with the blank before it. At position 0
    // or 1, as in the next two calls, the version stays whole. Text after the match is kept, so
    // "ab Mesa tail" becomes "ab tail".
    EXPECT_EQ(CutGfxVersion("OpenGL ES 3.2 Mesa 23.2", "Mesa 23.2"), "OpenGL ES 3.2");
    EXPECT_EQ(CutGfxVersion("Mesa 23.2", "Mesa 23.2"), "Mesa 23.2");
    EXPECT_EQ(CutGfxVersion("xMesa", "Mesa"), "xMesa");
    EXPECT_EQ(CutGfxVersion("ab Mesa tail", "Mesa"), "ab tail");
    EXPECT_EQ(CutGfxVersion("OpenGL ES 3.2", "none"), "OpenGL ES 3.2");
    EXPECT_EQ(CutGfxVersion("OpenGL ES 3.2", ""), "OpenGL ES 3.2");

    const uint32_t hash = ComputeDeviceInfoHash("Linux 6", "1.0", "2017.3.1f1", false, "", "");
    EXPECT_EQ(hash, ComputeDeviceInfoHash("Linux 6", "1.0", "2017.3.1f1", false, "", ""));
    // The six values run together without separators, the flag as one digit.
    const std::string joined = "Linux 61.02017.3.1f11VisorModel X";
    // This pins the hash function, its seed and the order of the values. A change to any of them
    // would give the same device a different hash.
    EXPECT_EQ(ComputeDeviceInfoHash("Linux 6", "1.0", "2017.3.1f1", true, "Visor", "Model X"),
              XXH32(joined.data(), joined.size(), 0x8F37154Bu));
    EXPECT_NE(hash, ComputeDeviceInfoHash("Linux 6", "1.0", "2017.3.1f1", true, "", ""));
    EXPECT_NE(hash, ComputeDeviceInfoHash("Linux 6", "1.0", "2017.3.1f1", false, "Visor", ""));
}

TEST(ConnectEvents, TheFullDeviceInfoWritesEveryMemberInItsOrder)
{
    DeviceInfoEvent info;
    info.osVersion = "TestOS 1";
    info.facts.vrDevices = {"Visor"};
    info.facts.buildTags = {"beta"};
    info.facts.screenWidth = 640;
    info.facts.screenHeight = 480;
    info.facts.installMode = 3;
    rapidjson::Document document;
    // Parse copies the strings into the document, so the temporary text may go away at the end of
    // this statement.
    document.Parse(FieldsOf(info).c_str());
    ASSERT_TRUE(document.IsObject());
    std::vector<std::string> keys;
    // RapidJSON keeps members in the order of the text, so the collected names show the order of
    // writing and would also reveal a name written twice.
    for (const auto& member : document.GetObject())
        keys.emplace_back(member.name.GetString());
    const std::vector<std::string> expected = {
        "ts", "os_ver", "app_ver", "debug_build", "vr_devices", "build_tags", "ar_plugin_loaded", "device_info_hash", "make",
        "model", "device_name", "cpu", "cpu_count", "cpu_freq", "ram", "vram", "screen", "dpi", "lang", "sensors", "flags",
        "app_name", "app_install_mode", "app_install_store", "app_build_ver", "gfx_device_id", "gfx_device_vendor_id",
        "gfx_name", "gfx_vendor", "gfx_ver", "gfx_driver", "gfx_shader", "gfx_api", "gfx_tex", "gfx_rt", "gfx_flags",
        "max_texture_size", "copy_texture_support", "max_cubemap_size", "render_target_count"};
    EXPECT_EQ(keys, expected);
    EXPECT_STREQ(document["make"].GetString(), "iPhonePlayer");
    // The test sets no processor name, and the member is then written as "UNKNOWN" instead of
    // being left out. The frequency below likewise appears as 0.
    EXPECT_STREQ(document["cpu"].GetString(), "UNKNOWN");
    EXPECT_STREQ(document["screen"].GetString(), "640 x 480");
    EXPECT_STREQ(document["app_install_mode"].GetString(), "adhoc");
    EXPECT_EQ(document["cpu_freq"].GetUint(), 0u);
    // Bits 1, 2 and 7 of "sensors" and 0x840 | 0xC0000000 of "flags" are always set.
    EXPECT_EQ(document["sensors"].GetUint() & 0x86u, 0x86u);
    // The mask looks at the fixed bits alone, so the test does not depend on the remaining flags.
    EXPECT_EQ(document["flags"].GetUint() & 0xC0000840u, 0xC0000840u);
}
