// The preferences, device and notification bindings over recorded shell services: what each
// binding hands the shell, what it answers, and the Null services' answers before a shell is
// installed. The screen bindings over a recorded screen manager. The Game Center bindings
// over a recorded bridge: the arguments each hands on and the leaderboard's record field.
#include <optional>
#include <string>
#include <vector>

#include "player/platform/ScreenManager.h"
#include "player/platform/ShellGameCenter.h"
#include "player/platform/ShellScriptServices.h"
#include "scripting/bindings/BindingChecks.h"
#include "scripting/bindings/BindingTestSupport.h"

using namespace BindingTests;
using Ptr = ScriptingObjectPtr;

namespace
{
// Calls script bindings by their managed signatures and checks what arrives at three replaceable
// services: shell services, the screen manager and the Game Center bridge. Each test puts a local
// recorder in the global slot, calls bindings, then sets the slot back to null before the recorder
// goes out of scope. The recorders turn requests into short texts in call order, so one list
// comparison covers arguments, order and the absence of extra calls. With a null pointer
// installed, the same bindings are answered by the Null implementations, which two of the tests
// check as well.
class RecordingServices : public ShellScriptServices
{
public:
    bool SetPreferenceString(const core::string& key, const core::string& value) override
    {
        calls.push_back("set '" + key.to_std() + "' '" + value.to_std() + "'");
        // The call is noted before the refusal, so a refused write still appears in the list while
        // the binding answers false.
        return !refuse;
    }
    core::string GetPreferenceString(const core::string& key, const core::string& defaultValue) override
    {
        calls.push_back("get '" + key.to_std() + "' '" + defaultValue.to_std() + "'");
        // Only an empty key counts as missing here. Key "k" gives "stored" whatever the default
        // is, while a null managed key arrives empty and gives back "fallback".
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
        // One fixed key exists, which lets the test see both answers without storing anything.
        return key == "present";
    }
    void DeletePreference(const core::string& key) override { calls.push_back("delete '" + key.to_std() + "'"); }
    void DeleteAllPreferences() override { calls.push_back("delete all"); }
    void SavePreferences() override { calls.push_back("save"); }
    core::string GetDeviceName() override { return core::string("Ana's phone"); }
    core::string GetDeviceModel() override { return core::string("iPhone10,4"); }
    // Notes only whether the pointer is null and never reads through it, so a test may pass the
    // address of any local variable.
    void DestroyLocalNotification(void* record) override { calls.push_back(record != nullptr ? "local record" : "local null"); }
    void DestroyRemoteNotification(void* record) override { calls.push_back(record != nullptr ? "remote record" : "remote null"); }
    std::vector<std::string> calls;
    bool refuse = false;
};

// Overrides the queries the test makes and inherits the rest from the Null manager. Full screen,
// cursor visibility and lock state differ from what the Null manager answers, so the test can tell
// which of the two replied.
class RecordingScreen : public NullScreenManager
{
public:
    int32_t GetWidth() override { return 1334; }
    int32_t GetHeight() override { return 750; }
    float GetDPI() override { return 326.0f; }
    int32_t GetScreenOrientation() override { return 4; }
    bool IsFullscreen() override { return true; }
    bool GetCursorVisible() override { return false; }
    int32_t GetCursorLockState() override { return 2; }
    void RequestResolution(int32_t width, int32_t height, bool fullScreen, int32_t refreshRate) override
    {
        // Puts all four arguments into one text: 1280, 720, true, 60 becomes "1280x720 full 60",
        // so a swapped width and height or a lost flag changes the result.
        requests.push_back(std::to_string(width) + "x" + std::to_string(height) + (fullScreen ? " full " : " window ") +
                           std::to_string(refreshRate));
    }
    std::vector<std::string> requests;
};

// Looks up the preference bindings once, when an object of this type is created, through the
// default member initialisers. Each member is a plain function pointer whose C++ signature must
// agree with the managed signature in its text, since the call goes straight through it.
struct PrefsBindings
{
    bool (*trySet)(Ptr, Ptr) = Binding<bool(Ptr, Ptr)>("TolvaEngine.PlayerPrefs::TrySetSetString(System.String,System.String)");
    Ptr (*get)(Ptr, Ptr) = Binding<Ptr(Ptr, Ptr)>("TolvaEngine.PlayerPrefs::GetString(System.String,System.String)");
    bool (*has)(Ptr) = Binding<bool(Ptr)>("TolvaEngine.PlayerPrefs::HasKey(System.String)");
    void (*remove)(Ptr) = Binding<void(Ptr)>("TolvaEngine.PlayerPrefs::DeleteKey(System.String)");
    void (*removeAll)() = Binding<void()>("TolvaEngine.PlayerPrefs::DeleteAll()");
    void (*save)() = Binding<void()>("TolvaEngine.PlayerPrefs::Save()");
};

// Notes each request with the arguments as the bridge receives them; callbacks by their text.
class RecordingGameCenter : public NullShellGameCenter
{
public:
    // The tests pass a managed string where a callback object is expected, so its text can
    // identify it in the list. Any other kind of object would not suit the Text call; null is
    // handled apart.
    static std::string Of(ScriptingObjectPtr callback) { return callback != nullptr ? Text(callback) : "no callback"; }
    // Brackets around each id keep empty ones visible and countable: "G:1" followed by an empty id
    // gives "[G:1][]", and an empty list gives an empty text.
    static std::string Joined(const std::vector<std::string>& ids)
    {
        std::string joined;
        for (const std::string& id : ids)
            joined += "[" + id + "]";
        return joined;
    }
    void Authenticate() override { calls.push_back("authenticate"); }
    bool IsAuthenticated() override { return true; }
    std::string GetUserName() override { return "Zo\xC3\xAB"; }
    std::string GetUserID() override { return "G:42"; }
    bool IsUnderage() override { return true; }
    void LoadFriends(ScriptingObjectPtr callback) override { calls.push_back("friends " + Of(callback)); }
    void LoadUsers(const std::vector<std::string>& ids, ScriptingObjectPtr callback) override
    {
        calls.push_back("users " + Joined(ids) + " " + Of(callback));
    }
    void LoadAchievementDescriptions(ScriptingObjectPtr callback) override { calls.push_back("descriptions " + Of(callback)); }
    void LoadAchievements(ScriptingObjectPtr callback) override { calls.push_back("achievements " + Of(callback)); }
    void ReportProgress(const std::string& id, double progress, ScriptingObjectPtr callback) override
    {
        // std::to_string writes a double with six decimals, which is why 12.5 is expected as
        // "12.500000".
        calls.push_back("progress '" + id + "' " + std::to_string(progress) + " " + Of(callback));
    }
    void ReportScore(int64_t score, const std::string& board, ScriptingObjectPtr callback) override
    {
        calls.push_back("score " + std::to_string(score) + " '" + board + "' " + Of(callback));
    }
    void LoadScores(const std::string& board, ScriptingObjectPtr callback) override { calls.push_back("scores '" + board + "' " + Of(callback)); }
    void ShowAchievementsUI() override { calls.push_back("show achievements"); }
    void ShowLeaderboardUI() override { calls.push_back("show leaderboards"); }
    void ShowSpecificLeaderboardUI(const std::string& board, int32_t scope) override
    {
        calls.push_back("show '" + board + "' " + std::to_string(scope));
    }
    void ResetAllAchievements() override { calls.push_back("reset"); }
    void SetShowDefaultAchievementBanner(bool show) override { calls.push_back(show ? "banner on" : "banner off"); }
    // The record is passed by reference, so the assignment at the end lands in the caller's
    // storage, which the test then reads from the managed object's first field. An absent id list
    // is noted as "everyone" and is distinct from a list that is present but empty.
    void LoadLeaderboardScores(void*& record, ScriptingObjectPtr board, const std::string& id, int32_t from, int32_t count,
                               const std::optional<std::vector<std::string>>& ids, int32_t playerScope, int32_t timeScope,
                               ScriptingObjectPtr callback) override
    {
        // From 1, count 10, no ids, player scope 0 and time scope 2 give "board 'top' 1+10
        // everyone 0 2 callback". A missing board object would add " no board" at the end, so the
        // expected texts also prove that the object was passed.
        calls.push_back("board '" + id + "' " + std::to_string(from) + "+" + std::to_string(count) + " " +
                        (ids ? Joined(*ids) : std::string("everyone")) + " " + std::to_string(playerScope) + " " +
                        std::to_string(timeScope) + " " + Of(callback) + (board != nullptr ? "" : " no board"));
        record = &held;
    }
    // Compares identity with the address handed out by the load, so a null record, before a load
    // or after a dispose, answers false.
    bool IsLeaderboardLoading(const void* record) override { return record == &held; }
    // Notes the state on entry and then clears the caller's field. A second dispose therefore
    // still arrives here, but with null, and is noted as "dispose nothing".
    void DisposeLeaderboard(void*& record) override
    {
        calls.push_back(record != nullptr ? "dispose" : "dispose nothing");
        record = nullptr;
    }
    std::vector<std::string> calls;
    // Only its address is used, as the record of a load; the value is never read.
    int held = 0;
};
} // namespace

// Calls the platform bindings first and the leaderboard bindings second, all against one bridge,
// and compares the complete list at the end. The order of the calls here must therefore match the
// order of the expected texts.
TEST(ShellScriptServiceBindings, GameCenterBindingsHandTheirArgumentsToTheBridge)
{
    RecordingGameCenter bridge;
    SetShellGameCenter(&bridge);
#define GAME_CENTER "TolvaEngine.SocialPlatforms.GameCenter.GameCenterPlatform::"
    Binding<void()>(GAME_CENTER "Internal_Authenticate()")();
    EXPECT_TRUE(Binding<bool()>(GAME_CENTER "Internal_Authenticated()")());
    // The name holds a two-byte UTF-8 sequence, so this checks the conversion to a managed string
    // and back, not just the copying of ASCII.
    EXPECT_EQ(Text(Binding<Ptr()>(GAME_CENTER "Internal_UserName()")()), "Zo\xC3\xAB");
    EXPECT_EQ(Text(Binding<Ptr()>(GAME_CENTER "Internal_UserID()")()), "G:42");
    EXPECT_TRUE(Binding<bool()>(GAME_CENTER "Internal_Underage()")());
    const Ptr callback = NewString("callback");
    Binding<void(Ptr)>(GAME_CENTER "Internal_LoadFriends(System.Object)")(callback);
    // Two slots with only the first one filled. The second stays null and must reach the bridge as
    // an empty id, giving "[G:1][]".
    Ptr ids = ScriptingArrayNew(ScriptingClassFromName(ScriptingGetCorlib(), "System", "String"), sizeof(Ptr), 2);
    ScriptingArraySetObject(ids, 0, NewString("G:1"));
    Binding<void(Ptr, Ptr)>(GAME_CENTER "Internal_LoadUsers(System.String[],System.Object)")(ids, callback);
    // A null callback is allowed and must be passed on as null, which the bridge notes as "no
    // callback".
    Binding<void(Ptr)>(GAME_CENTER "Internal_LoadAchievementDescriptions(System.Object)")(nullptr);
    Binding<void(Ptr)>(GAME_CENTER "Internal_LoadAchievements(System.Object)")(callback);
    Binding<void(Ptr, double, Ptr)>(GAME_CENTER "Internal_ReportProgress(System.String,System.Double,System.Object)")(
        NewString("first"), 12.5, callback);
    // The score does not fit in 32 bits, so a binding that narrowed it would produce a different
    // number. The null board name arrives as an empty text.
    Binding<void(int64_t, Ptr, Ptr)>(GAME_CENTER "Internal_ReportScore(System.Int64,System.String,System.Object)")(
        int64_t(5000000000), nullptr, callback);
    Binding<void(Ptr, Ptr)>(GAME_CENTER "Internal_LoadScores(System.String,System.Object)")(NewString("top"), callback);
    Binding<void()>(GAME_CENTER "Internal_ShowAchievementsUI()")();
    Binding<void()>(GAME_CENTER "Internal_ShowLeaderboardUI()")();
    Binding<void(Ptr, int32_t)>(GAME_CENTER "Internal_ShowSpecificLeaderboardUI(System.String,System.Int32)")(NewString("top"), 1);
    Binding<void()>(GAME_CENTER "Internal_ResetAllAchievements()")();
    Binding<void(bool)>(GAME_CENTER "Internal_ShowDefaultAchievementBanner(System.Boolean)")(true);
#undef GAME_CENTER

    // A leaderboard keeps the record of its load in its first field; a null one raises the
    // empty NullReferenceException and reaches nothing.
#define LEADERBOARD "TolvaEngine.SocialPlatforms.GameCenter.GcLeaderboard::"
    auto load = Binding<void(Ptr, Ptr, int32_t, int32_t, Ptr, int32_t, int32_t, Ptr)>(
        LEADERBOARD "Internal_LoadScores(System.String,System.Int32,System.Int32,System.String[],System.Int32,System.Int32,System.Object)");
    auto loading = Binding<bool(Ptr)>(LEADERBOARD "Loading()");
    auto dispose = Binding<void(Ptr)>(LEADERBOARD "Dispose()");
#undef LEADERBOARD
    // The object is an AsyncOperation although the bindings are declared on GcLeaderboard; the
    // test relies only on its first field, which holds the record.
    Ptr board = ScriptingObjectNew(ManagedClassOf("TolvaEngine", "AsyncOperation"));
    // A new object has a null record, so it is not loading. This query leaves no entry in the
    // list.
    EXPECT_FALSE(loading(board));
    load(board, NewString("top"), 1, 10, nullptr, 0, 2, callback);
    // The address the bridge wrote through its reference must be the very value stored in the
    // managed object, not a copy held elsewhere.
    EXPECT_EQ(NativeRecordField(board), &bridge.held);
    EXPECT_TRUE(loading(board));
    // Loads again into an object that already holds a record. The expected list has no "dispose"
    // between the two loads, so the binding itself releases nothing first. This call also covers
    // an id list and a null callback.
    load(board, NewString("top"), 11, 5, ids, 1, 0, nullptr);
    dispose(board);
    EXPECT_EQ(NativeRecordField(board), nullptr);
    dispose(board);
    // The count is taken before the calls on null leaderboards, so any entry they added would be
    // noticed below.
    const size_t reached = bridge.calls.size();
    // All three calls run while the list is being built, before the first pass of the loop, and
    // Catch turns each exception into its class name and message.
    for (const Raised& raised : {Catch([&] { load(nullptr, NewString("top"), 1, 10, nullptr, 0, 2, callback); }),
                                 Catch([&] { loading(nullptr); }), Catch([&] { dispose(nullptr); })})
    {
        EXPECT_EQ(raised.className, "System.NullReferenceException");
        EXPECT_EQ(raised.message, "");
    }
    EXPECT_EQ(bridge.calls.size(), reached);
    // The bridge is a local object, so the global pointer must be cleared before the test returns;
    // its list can still be read afterwards.
    SetShellGameCenter(nullptr);

    // Null strings reach the bridge as empty texts, a null array element too.
    EXPECT_EQ(bridge.calls, (std::vector<std::string>{"authenticate", "friends callback", "users [G:1][] callback",
                                                      "descriptions no callback", "achievements callback",
                                                      "progress 'first' 12.500000 callback", "score 5000000000 '' callback",
                                                      "scores 'top' callback", "show achievements", "show leaderboards",
                                                      "show 'top' 1", "reset", "banner on",
                                                      "board 'top' 1+10 everyone 0 2 callback",
                                                      "board 'top' 11+5 [G:1][] 1 0 no callback", "dispose", "dispose nothing"}));
}

// Runs each preference binding against the recorder and compares the texts in order. Every call is
// noted, even the refused write, so a binding that skipped the shell or called it twice would
// break the list.
TEST(ShellScriptServiceBindings, PreferencesReachTheStoreAsUtf8)
{
    RecordingServices services;
    SetShellScriptServices(&services);
    const PrefsBindings prefs;
    EXPECT_TRUE(prefs.trySet(NewString("name"), NewString("Zo\xC3\xAB")));
    EXPECT_TRUE(prefs.trySet(nullptr, nullptr)); // null strings are empty
    // From here on the recorder answers false to writes, which shows that the binding passes on
    // the shell's own answer and not a fixed true.
    services.refuse = true;
    EXPECT_FALSE(prefs.trySet(NewString("k"), NewString("v")));
    EXPECT_EQ(Text(prefs.get(NewString("k"), NewString("fallback"))), "stored");
    // The null key arrives as an empty one, for which the recorder returns the default it was
    // given; this shows that the default crosses to the shell and back unchanged.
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
    // Installing null selects the Null services, whatever an earlier test had installed.
    SetShellScriptServices(nullptr);
    const PrefsBindings prefs;
    EXPECT_FALSE(prefs.trySet(NewString("k"), NewString("v")));
    EXPECT_FALSE(prefs.has(NewString("k")));
    // The caller's default comes back when nothing can be stored, so scripts see a value and not a
    // null string.
    EXPECT_EQ(Text(prefs.get(NewString("k"), NewString("default"))), "default");
    // These two have no result to check; the test only needs them to return without a shell.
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
    // The address serves as a non-null record. Passing it and then null shows that the local
    // binding forwards both to the shell and does not drop the null one.
    int record = 0;
    Binding<void(void*)>("TolvaEngine.iOS.NotificationHelper::DestroyLocal(System.IntPtr)")(&record);
    Binding<void(void*)>("TolvaEngine.iOS.NotificationHelper::DestroyLocal(System.IntPtr)")(nullptr);
    Binding<void(void*)>("TolvaEngine.iOS.NotificationHelper::DestroyRemote(System.IntPtr)")(&record);
    SetShellScriptServices(nullptr);
    EXPECT_EQ(services.calls, (std::vector<std::string>{"local record", "local null", "remote record"}));
}

// Reads each property from the recorder, sends two resolution requests, then removes the recorder
// and reads some of the properties again, so both managers are seen through the same bindings.
TEST(ShellScriptServiceBindings, ScreenBindingsAnswerFromTheScreenManager)
{
    RecordingScreen screen;
    SetScreenManager(&screen);
    EXPECT_EQ(Binding<int32_t()>("TolvaEngine.Screen::get_width()")(), 1334);
    EXPECT_EQ(Binding<int32_t()>("TolvaEngine.Screen::get_height()")(), 750);
    EXPECT_EQ(Binding<float()>("TolvaEngine.Screen::get_dpi()")(), 326.0f);
    EXPECT_EQ(Binding<int32_t()>("TolvaEngine.Screen::get_orientation()")(), 4);
    EXPECT_TRUE(Binding<bool()>("TolvaEngine.Screen::get_fullScreen()")());
    EXPECT_FALSE(Binding<bool()>("TolvaEngine.Cursor::get_visible()")());
    EXPECT_EQ(Binding<int32_t()>("TolvaEngine.Cursor::get_lockState()")(), 2);
    auto setResolution = Binding<void(int32_t, int32_t, bool, int32_t)>(
        "TolvaEngine.Screen::SetResolution(System.Int32,System.Int32,System.Boolean,System.Int32)");
    // Two requests with opposite full-screen flags and different refresh rates, so a fixed or
    // misplaced argument could not match both texts.
    setResolution(640, 480, false, 0);
    setResolution(1280, 720, true, 60);
    SetScreenManager(nullptr);
    EXPECT_EQ(screen.requests, (std::vector<std::string>{"640x480 window 0", "1280x720 full 60"}));
    // The Null screen manager: an empty screen.
    EXPECT_EQ(Binding<int32_t()>("TolvaEngine.Screen::get_width()")(), 0);
    EXPECT_FALSE(Binding<bool()>("TolvaEngine.Screen::get_fullScreen()")());
    // The opposite of the recorder's answer: with no manager installed the cursor counts as
    // visible and, below, its lock state is 0.
    EXPECT_TRUE(Binding<bool()>("TolvaEngine.Cursor::get_visible()")());
    EXPECT_EQ(Binding<int32_t()>("TolvaEngine.Cursor::get_lockState()")(), 0);
}
