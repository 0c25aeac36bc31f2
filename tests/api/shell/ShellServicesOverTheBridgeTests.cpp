// The script API's preferences, screen, device and notification members over the running
// scripting bridge, the real bindings and the shell's services as its start-up installs
// them: the headless main screen, the preferences store in a temporary library folder, the
// host's device answers.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "api/display/Display.h"
#include "api/modules/ScriptApiModules.h"
#include "api/platform/Notifications.h"
#include "api/platform/Screen.h"
#include "api/prefs/PlayerPrefs.h"
#include "apple/LocalNotification.h"
#include "apple/UserDefaults.h"
#include "core/logging/Log.h"
#include "files/init/RegisterFilesClasses.h"
#include "files/local/PlatformFolders.h"
#include "scripting/init/ScriptingServices.h"
#include "shell/device/DeviceInformation.h"
#include "shell/device/ShellEnvironment.h"
#include "shell/engine/DeferredNotices.h"
#include "shell/engine/NotificationRecords.h"
#include "shell/engine/PlatformGlue.h"
#include "shell/engine/PlatformServices.h"
#include "shell/engine/PlayerPrefs.h"
#include "shell/engine/ShellPlatformServices.h"
#include "shell/view/ViewTestSupport.h"
#include "support/ScriptingTestWorld.h"
#include "support/TempFolder.h"

namespace
{
using cilnat::Ref;
using System::String;

using TolvaEngine::SystemInfo;

// Passed to the runtime's start below, which needs the engine's file and scripting classes besides
// the script images.
void RegisterShellBridgeNatives()
{
    RegisterFilesClasses();
    RegisterScriptingClasses();
}

// Starts the scripting runtime once for the whole test program and ends it after the last test.
// The tests share that one runtime, so each has to undo what it leaves in static fields, as the
// display test does at its end.
class BridgeEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(StartScriptingTestRuntime(&RegisterShellBridgeNatives, &api::RegisterScriptApiImages,
                                              "/tmp/tolva-api-shell-XXXXXX", m_DataDir));
    }
    void TearDown() override
    {
        // The runtime goes down before its data folder is deleted. The error code overload keeps a
        // failed delete from throwing, so the object model is still cleaned up.
        ShutdownScriptingRuntime();
        std::error_code ignored;
        std::filesystem::remove_all(m_DataDir, ignored);
        CleanupObjectModel();
    }

private:
    std::string m_DataDir;
};
// Initialising this variable registers the environment before main runs. GoogleTest takes
// ownership of the object and deletes it, so nothing here may.
testing::Environment* const gEnvironment = testing::AddGlobalTestEnvironment(new BridgeEnvironment());

Ref<String> Str(const char* text) { return String::New(text); }
// A null string reads as "<null>", which keeps it apart from an empty one in a failed comparison.
std::string Text(Ref<String> text) { return text.Get() != nullptr ? text->ToUtf8() : std::string("<null>"); }

// Forgets the shell's answers held in memory but does not touch the test's folder. That is why the
// tests can also call it in mid-test to act as a fresh process over the same files.
void ResetShellAnswers()
{
    ResetShellEnvironmentForTests();
    ResetDeviceInformationForTests();
    ResetPlatformServicesForTests();
}

// The callback is a plain function and cannot capture, so its calls are kept in static storage; a
// test has to clear them before use.
std::vector<bool>& DeleteAllCalls()
{
    static std::vector<bool> calls;
    return calls;
}
void RecordDeleteAll(bool after) { DeleteAllCalls().push_back(after); }

// The shell as its start-up leaves it, over a library folder of the test's own.
class ShellServicesOverTheBridge : public TempFolderFixture
{
protected:
    // The order matters: the base fixture makes the folder that m_Root names, the root is set
    // next, and only then are the services reset and installed, so what they open lies in that
    // folder.
    void SetUp() override
    {
        TempFolderFixture::SetUp();
        SetPlatformFoldersRoot(m_Root.c_str());
        ResetShellAnswers();
        ResetViewLayerForTests("11.2");
        InstallShellPlatformServices();
    }
    // Undoes SetUp from the services down to the folder. The root is cleared before the base
    // fixture runs, so the shell no longer points at the temporary folder when that goes.
    void TearDown() override
    {
        RemoveShellPlatformServices();
        ResetViewLayerForTests("11.2");
        Device::SetSystemVersion(nullptr);
        ResetShellAnswers();
        SetPlatformFoldersRoot("");
        TempFolderFixture::TearDown();
    }
};
} // namespace

// Writes a range of texts, reads them through the script API and through the platform's store,
// then saves and reads them again after a reset.
TEST_F(ShellServicesOverTheBridge, PreferencesKeepTheirTextAcrossASave)
{
    using TolvaEngine::PlayerPrefs;
    // Numbers are kept as the text the script makes of them.
    struct Case
    {
        const char* key;
        const char* value;
    };
    // The rows cover the largest 32-bit integer, a negative number, a fraction, an exponent, a
    // two-byte UTF-8 character, an empty key and an empty value. The last must come back as empty
    // text and not as the default.
    const Case cases[] = {
        {"coins", "2147483647"}, {"debt", "-12"},      {"volume", "0.75"}, {"ratio", "1E-07"},
        {"name", "Zo\xC3\xAB"},  {"", "an empty key"}, {"blank", ""},
    };
    for (const Case& c : cases)
        PlayerPrefs::SetString(Str(c.key), Str(c.value));
    // A null key is the empty key.
    EXPECT_EQ(Text(PlayerPrefs::GetString(Ref<String>(), Str("none"))), "an empty key");
    // The store escapes "@", so both spellings name one entry.
    PlayerPrefs::SetString(Str("player@id"), Str("7"));
    // Stored as "player@id" and found as "player_id": the "@" becomes an underscore on the way in.
    EXPECT_TRUE(PlayerPrefs::HasKey(Str("player_id")));
    EXPECT_EQ(GetStandardUserDefaults().GetObject("player_id").AsString(), "7");
    // Missing keys and values that are not text answer the default.
    GetStandardUserDefaults().SetObject("real", PropertyList::Real(2.5));
    // HasKey is true for a value of any kind, while GetString answers the default when that value
    // is not text. A true HasKey therefore does not promise that the stored value will be
    // returned.
    EXPECT_TRUE(PlayerPrefs::HasKey(Str("real")));
    EXPECT_EQ(Text(PlayerPrefs::GetString(Str("real"), Str("default"))), "default");
    EXPECT_FALSE(PlayerPrefs::HasKey(Str("missing")));
    EXPECT_EQ(Text(PlayerPrefs::GetString(Str("missing"), Str("fallback"))), "fallback");
    // Without a default argument, a missing key gives an empty string and not null.
    EXPECT_EQ(Text(PlayerPrefs::GetString(Str("missing"))), "");

    PlayerPrefs::Save();
    ResetShellAnswers(); // the next process
    for (const Case& c : cases)
    {
        EXPECT_TRUE(PlayerPrefs::HasKey(Str(c.key))) << c.key;
        // The default differs from all the stored values, so an entry lost in the save cannot
        // pass, not even the blank one.
        EXPECT_EQ(Text(PlayerPrefs::GetString(Str(c.key), Str("default"))), c.value) << c.key;
    }
    EXPECT_EQ(Text(PlayerPrefs::GetString(Str("player@id"))), "7");
}

TEST_F(ShellServicesOverTheBridge, DeleteKeyAndDeleteAllRemoveWhatTheScriptsStored)
{
    using TolvaEngine::PlayerPrefs;
    PlayerPrefs::SetString(Str("a"), Str("1"));
    PlayerPrefs::SetString(Str("b"), Str("2"));
    PlayerPrefs::DeleteKey(Str("a"));
    // Deleting a key that does not exist is accepted and leaves the other entries alone.
    PlayerPrefs::DeleteKey(Str("never stored"));
    EXPECT_FALSE(PlayerPrefs::HasKey(Str("a")));
    EXPECT_EQ(Text(PlayerPrefs::GetString(Str("b"))), "2");
    // Puts "b" on disk, which the last check of this test relies on.
    PlayerPrefs::Save();

    DeleteAllCalls().clear();
    PlayerPrefsDeleteAllCallbacks().Register(&RecordDeleteAll);
    PlayerPrefs::DeleteAll();
    // Unregistered at once, because the callback list is shared by the whole program.
    PlayerPrefsDeleteAllCallbacks().Unregister(&RecordDeleteAll);
    // The callback runs twice, with false before the deletion and true after it.
    EXPECT_EQ(DeleteAllCalls(), (std::vector<bool>{false, true}));
    EXPECT_FALSE(PlayerPrefs::HasKey(Str("b")));
    // The platform's own values of its other domains stay.
    EXPECT_TRUE(PlayerPrefs::HasKey(Str("AppleLanguages")));
    // Delete-all saved the store.
    ResetShellAnswers();
    // "b" was saved to disk earlier and there is no Save after DeleteAll, so it would reappear
    // here if DeleteAll had only cleared the memory.
    EXPECT_FALSE(PlayerPrefs::HasKey(Str("b")));
}

TEST_F(ShellServicesOverTheBridge, TheScreenIsTheHeadlessMainScreenAndTakesResolutionRequests)
{
    Retained<TolvaView> view = TolvaView::CreateFromMainScreen();
    // Turned to landscape before the surface size is reported, so that the long side, 1334, is the
    // width.
    view->WillRotateToOrientation(kLandscapeLeft, kOrientationUnknown);
    view->OnUpdateSurfaceSize(view->GetBounds().size);
    EXPECT_EQ(TolvaEngine::Screen::get_width(), 1334);
    EXPECT_EQ(TolvaEngine::Screen::get_height(), 750);
    EXPECT_EQ(TolvaEngine::Screen::get_orientation(), TolvaEngine::ScreenOrientation::LandscapeLeft);
    EXPECT_EQ(TolvaEngine::Screen::get_dpi(), TolvaDeviceDPI());
    EXPECT_FALSE(TolvaEngine::Screen::get_fullScreen());

    // A request takes effect when the surface is next made.
    TolvaEngine::Screen::SetResolution(1000, 600, true, 30);
    // The request is only noted so far: the script still reads the old width, while the requested
    // values already hold the new size.
    EXPECT_EQ(TolvaEngine::Screen::get_width(), 1334);
    EXPECT_EQ(GetScreenState().requestedWidth, 1000);
    EXPECT_EQ(GetScreenState().requestedHeight, 600);
    // True means that a request was waiting. The size the script reads is checked only after the
    // next surface update below.
    EXPECT_TRUE(GetScreenManager().ApplyPendingScreenChange());
    EXPECT_TRUE(TolvaEngine::Screen::get_fullScreen());
    view->OnUpdateSurfaceSize(view->GetBounds().size);
    EXPECT_EQ(TolvaEngine::Screen::get_width(), 1000);
    EXPECT_EQ(TolvaEngine::Screen::get_height(), 600);
    // A portrait request on a landscape screen is turned to fit it.
    TolvaEngine::Screen::SetResolution(300, 500, false);
    // The screen is now 1000 by 600, wider than tall, and 300 by 500 is taller than wide, so the
    // two numbers change places.
    EXPECT_EQ(GetScreenState().requestedWidth, 500);
    EXPECT_EQ(GetScreenState().requestedHeight, 300);
}

TEST_F(ShellServicesOverTheBridge, DeviceNameAndModelAreTheShellsDeviceInformation)
{
    // These checks have to stop the test, since comparing a string with a null character pointer
    // below is undefined.
    ASSERT_NE(TolvaDeviceName(), nullptr);
    ASSERT_NE(TolvaDeviceModel(), nullptr);
    EXPECT_EQ(Text(SystemInfo::get_deviceName()), TolvaDeviceName());
    EXPECT_EQ(Text(SystemInfo::get_deviceModel()), TolvaDeviceModel());
    // Two empty strings would pass the comparison above, so the model must also hold some text.
    EXPECT_FALSE(Text(SystemInfo::get_deviceModel()).empty());
    EXPECT_EQ(SystemInfo::get_deviceType(), TolvaEngine::DeviceType::Handheld);
}

// Checks ownership by counting references: destroying a record must give back the one reference it
// holds and no more.
TEST_F(ShellServicesOverTheBridge, NotificationHelperReleasesAndFreesTheRecordsItIsHanded)
{
    using TolvaEngine::iOS::NotificationHelper;
    Retained<LocalNotification> received = MakeRetained<LocalNotification>();
    LocalNotificationRecord* local = NewLocalNotificationRecord(*received);
    LocalNotification* copy = local->notification;
    // Without this extra reference the count could not be read after the record is gone, since the
    // object might be gone too.
    copy->Retain(); // watch the record's reference go
    // One reference is the record's, the other the test's.
    ASSERT_EQ(copy->GetRetainCount(), 2);
    NotificationHelper::DestroyLocal(local);
    EXPECT_EQ(copy->GetRetainCount(), 1);
    // Gives back the test's own reference. The raw pointer must not be used after this.
    copy->Release();

    Retained<LocalNotification> platformObject = MakeRetained<LocalNotification>();
    // The record takes over a reference and does not add one. The count is 1 from MakeRetained and
    // 2 after this line, and it is still 2 once the record is made.
    platformObject->Retain(); // the record's reference
    RemoteNotificationRecord* remote = NewRemoteNotificationRecord("a long alert text past the inline size", "payload",
                                                                   platformObject.Get());
    ASSERT_EQ(platformObject->GetRetainCount(), 2);
    NotificationHelper::DestroyRemote(remote);
    // What remains belongs to platformObject, which releases it at the end of the test.
    EXPECT_EQ(platformObject->GetRetainCount(), 1);

    // Handles without a record pass null.
    NotificationHelper::DestroyLocal(nullptr);
    NotificationHelper::DestroyRemote(nullptr);
}

namespace
{
// The script manager's tables report the classes these images miss; that is not tested here.
int QuietConsole(int, const char*, va_list) { return 0; }

// Makes a recognisable handle from a small number. It points at no object; the test compares such
// handles and never follows them.
void* Key(uintptr_t value) { return reinterpret_cast<void*>(value); }

// The handles of the scripts' display list, and whether mainDisplay is its first display.
std::vector<void*> ScriptDisplayHandles(bool& mainIsFirst)
{
    using TolvaEngine::Display;
    std::vector<void*> handles;
    // Fetched from the static field on each call, so a list replaced by an update is seen.
    Ref<cilnat::Array<Ref<Display>>> list = Display::displayList.Get();
    for (int32_t i = 0; i < list->Length(); ++i)
        handles.push_back((*list)[i]->nativeDisplay);
    // The length is checked first so that an empty list is not indexed. The comparison is by
    // identity: mainDisplay must be the very object in the first entry, not another one with the
    // same handle.
    mainIsFirst = list->Length() > 0 && Display::mainDisplay.Get().Get() == (*list)[0].Get();
    return handles;
}
} // namespace

// Follows a display change from the shell's table through the deferred notices to the script's
// list and its callback. The script classes have to be loaded first, which is what the manager is
// for.
TEST_F(ShellServicesOverTheBridge, ADisplayListChangeReachesTheScriptsAtTheNextDeferredNotices)
{
    using TolvaEngine::Display;
    MonoManager* manager = NewTestMonoManager({"TolvaEngine.dll", "TolvaEngine.CoreModule.dll"});
    const ConsoleOutputHook previous = GetConsoleOutputHook();
    SetConsoleOutputHook(&QuietConsole);
    manager->AwakeAfterLoad(kDidLoadFromDisk);
    // The console is quiet for the loading alone; the earlier hook is back before the checks
    // begin.
    SetConsoleOutputHook(previous);
    ResetDisplayListForTests();
    int updates = 0;
    // Captures a local variable by reference, so the field must be cleared before this test
    // returns.
    Display::displaysUpdated = Display::DisplaysUpdatedCallback::New([&updates] { ++updates; });

    struct Case
    {
        const char* name;
        std::vector<void*> shellKeys;
        std::vector<void*> scriptHandles; // the table's keys, a removed display's entry empty
    };
    // The rows build on each other and must run in this order. The second screen takes entry 1,
    // its removal empties that entry without shortening the list, and the third screen then fills
    // it, so the list still has two entries.
    const Case cases[] = {
        {"main screen", {Key(0x10)}, {Key(0x10)}},
        {"a second screen joins", {Key(0x10), Key(0x20)}, {Key(0x10), Key(0x20)}},
        {"the second screen goes", {Key(0x10)}, {Key(0x10), nullptr}},
        {"a third takes the free entry", {Key(0x10), Key(0x30)}, {Key(0x10), Key(0x30)}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Read again for each row, so the row checks its own step and not a running total.
        const int before = updates;
        SetDisplayListFromShell(c.shellKeys.data(), uint32_t(c.shellKeys.size()));
        EXPECT_EQ(updates, before); // deferred to the frame's notices
        DeferredNotices::RunDeferredNotices();
        bool mainIsFirst = false;
        EXPECT_EQ(ScriptDisplayHandles(mainIsFirst), c.scriptHandles);
        EXPECT_TRUE(mainIsFirst);
        // One callback for the change, even when the change is a removal.
        EXPECT_EQ(updates, before + 1);
        // Once per change.
        DeferredNotices::RunDeferredNotices();
        EXPECT_EQ(updates, before + 1);
    }

    // An empty table hands nothing over.
    ResetDisplayListForTests();
    const int before = updates;
    FireDisplayListChanged();
    bool mainIsFirst = false;
    // The script list still has the two entries of the last row: an empty table neither clears it
    // nor raises the callback.
    EXPECT_EQ(ScriptDisplayHandles(mainIsFirst).size(), 2u);
    EXPECT_EQ(updates, before);

    // The callback refers to the local counter, so it goes first, before the cleanup below can
    // cause another update.
    Display::displaysUpdated = nullptr;
    ResetDisplayListForTests();
    DestroyLeftoverScriptObjects();
    // The slot is emptied before the manager is destroyed, so the table of managers never holds a
    // pointer to a destroyed object.
    SetGameManagerByIndex(kScriptManagerIndex, nullptr);
    DestroySingleObject(manager);
}
