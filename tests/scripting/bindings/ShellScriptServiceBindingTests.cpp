// The preferences, device and notification bindings over recorded shell services: what each
// binding hands the shell, what it answers, and the Null services' answers before a shell is
// installed. The screen bindings over a recorded screen manager.
#include <string>
#include <vector>

#include "player/platform/ScreenManager.h"
#include "player/platform/ShellScriptServices.h"
#include "scripting/bindings/BindingTestSupport.h"

using namespace BindingTests;
using Ptr = ScriptingObjectPtr;

namespace
{
class RecordingServices : public ShellScriptServices
{
public:
    bool SetPreferenceString(const core::string& key, const core::string& value) override
    {
        calls.push_back("set '" + key.to_std() + "' '" + value.to_std() + "'");
        return !refuse;
    }
    core::string GetPreferenceString(const core::string& key, const core::string& defaultValue) override
    {
        calls.push_back("get '" + key.to_std() + "' '" + defaultValue.to_std() + "'");
        return key.empty() ? defaultValue : core::string("stored");
    }
    int32_t GetPreferenceInt(const core::string& key, int32_t defaultValue) override
    {
        calls.push_back("get int '" + key.to_std() + "'");
        return defaultValue;
    }
    bool HasPreference(const core::string& key) override
    {
        calls.push_back("has '" + key.to_std() + "'");
        return key == "present";
    }
    void DeletePreference(const core::string& key) override { calls.push_back("delete '" + key.to_std() + "'"); }
    void DeleteAllPreferences() override { calls.push_back("delete all"); }
    void SavePreferences() override { calls.push_back("save"); }
    core::string GetDeviceName() override { return core::string("Ana's phone"); }
    core::string GetDeviceModel() override { return core::string("iPhone10,4"); }
    void DestroyLocalNotification(void* record) override { calls.push_back(record != nullptr ? "local record" : "local null"); }
    void DestroyRemoteNotification(void* record) override { calls.push_back(record != nullptr ? "remote record" : "remote null"); }
    std::vector<std::string> calls;
    bool refuse = false;
};

class RecordingScreen : public NullScreenManager
{
public:
    int32_t GetWidth() override { return 1334; }
    int32_t GetHeight() override { return 750; }
    float GetDPI() override { return 326.0f; }
    int32_t GetScreenOrientation() override { return 4; }
    bool IsFullscreen() override { return true; }
    void RequestResolution(int32_t width, int32_t height, bool fullScreen, int32_t refreshRate) override
    {
        requests.push_back(std::to_string(width) + "x" + std::to_string(height) + (fullScreen ? " full " : " window ") +
                           std::to_string(refreshRate));
    }
    std::vector<std::string> requests;
};

struct PrefsBindings
{
    bool (*trySet)(Ptr, Ptr) = Binding<bool(Ptr, Ptr)>("TolvaEngine.PlayerPrefs::TrySetSetString(System.String,System.String)");
    Ptr (*get)(Ptr, Ptr) = Binding<Ptr(Ptr, Ptr)>("TolvaEngine.PlayerPrefs::GetString(System.String,System.String)");
    bool (*has)(Ptr) = Binding<bool(Ptr)>("TolvaEngine.PlayerPrefs::HasKey(System.String)");
    void (*remove)(Ptr) = Binding<void(Ptr)>("TolvaEngine.PlayerPrefs::DeleteKey(System.String)");
    void (*removeAll)() = Binding<void()>("TolvaEngine.PlayerPrefs::DeleteAll()");
    void (*save)() = Binding<void()>("TolvaEngine.PlayerPrefs::Save()");
};
} // namespace

TEST(ShellScriptServiceBindings, PreferencesReachTheStoreAsUtf8)
{
    RecordingServices services;
    SetShellScriptServices(&services);
    const PrefsBindings prefs;
    EXPECT_TRUE(prefs.trySet(NewString("name"), NewString("Zo\xC3\xAB")));
    EXPECT_TRUE(prefs.trySet(nullptr, nullptr)); // null strings are empty
    services.refuse = true;
    EXPECT_FALSE(prefs.trySet(NewString("k"), NewString("v")));
    EXPECT_EQ(Text(prefs.get(NewString("k"), NewString("fallback"))), "stored");
    EXPECT_EQ(Text(prefs.get(nullptr, NewString("fallback"))), "fallback");
    EXPECT_TRUE(prefs.has(NewString("present")));
    EXPECT_FALSE(prefs.has(NewString("absent")));
    prefs.remove(NewString("old"));
    prefs.removeAll();
    prefs.save();
    SetShellScriptServices(nullptr);
    EXPECT_EQ(services.calls, (std::vector<std::string>{"set 'name' 'Zo\xC3\xAB'", "set '' ''", "set 'k' 'v'", "get 'k' 'fallback'",
                                                        "get '' 'fallback'", "has 'present'", "has 'absent'", "delete 'old'",
                                                        "delete all", "save"}));
}

TEST(ShellScriptServiceBindings, WithoutAShellNothingIsStoredAndNoDeviceIsNamed)
{
    SetShellScriptServices(nullptr);
    const PrefsBindings prefs;
    EXPECT_FALSE(prefs.trySet(NewString("k"), NewString("v")));
    EXPECT_FALSE(prefs.has(NewString("k")));
    EXPECT_EQ(Text(prefs.get(NewString("k"), NewString("default"))), "default");
    prefs.removeAll();
    prefs.save();
    EXPECT_EQ(Text(Binding<Ptr()>("TolvaEngine.SystemInfo::get_deviceName()")()), "");
    EXPECT_EQ(Text(Binding<Ptr()>("TolvaEngine.SystemInfo::get_deviceModel()")()), "");
}

TEST(ShellScriptServiceBindings, DeviceNameModelAndNotificationRecordsGoToTheShell)
{
    RecordingServices services;
    SetShellScriptServices(&services);
    EXPECT_EQ(Text(Binding<Ptr()>("TolvaEngine.SystemInfo::get_deviceName()")()), "Ana's phone");
    EXPECT_EQ(Text(Binding<Ptr()>("TolvaEngine.SystemInfo::get_deviceModel()")()), "iPhone10,4");
    int record = 0;
    Binding<void(void*)>("TolvaEngine.iOS.NotificationHelper::DestroyLocal(System.IntPtr)")(&record);
    Binding<void(void*)>("TolvaEngine.iOS.NotificationHelper::DestroyLocal(System.IntPtr)")(nullptr);
    Binding<void(void*)>("TolvaEngine.iOS.NotificationHelper::DestroyRemote(System.IntPtr)")(&record);
    SetShellScriptServices(nullptr);
    EXPECT_EQ(services.calls, (std::vector<std::string>{"local record", "local null", "remote record"}));
}

TEST(ShellScriptServiceBindings, ScreenBindingsAnswerFromTheScreenManager)
{
    RecordingScreen screen;
    SetScreenManager(&screen);
    EXPECT_EQ(Binding<int32_t()>("TolvaEngine.Screen::get_width()")(), 1334);
    EXPECT_EQ(Binding<int32_t()>("TolvaEngine.Screen::get_height()")(), 750);
    EXPECT_EQ(Binding<float()>("TolvaEngine.Screen::get_dpi()")(), 326.0f);
    EXPECT_EQ(Binding<int32_t()>("TolvaEngine.Screen::get_orientation()")(), 4);
    EXPECT_TRUE(Binding<bool()>("TolvaEngine.Screen::get_fullScreen()")());
    auto setResolution = Binding<void(int32_t, int32_t, bool, int32_t)>(
        "TolvaEngine.Screen::SetResolution(System.Int32,System.Int32,System.Boolean,System.Int32)");
    setResolution(640, 480, false, 0);
    setResolution(1280, 720, true, 60);
    SetScreenManager(nullptr);
    EXPECT_EQ(screen.requests, (std::vector<std::string>{"640x480 window 0", "1280x720 full 60"}));
    // The Null screen manager: an empty screen.
    EXPECT_EQ(Binding<int32_t()>("TolvaEngine.Screen::get_width()")(), 0);
    EXPECT_FALSE(Binding<bool()>("TolvaEngine.Screen::get_fullScreen()")());
}
