/*
 * Runs the connect service through its session states and its choice of a cloud user id, with
 * preferences, clock and managed calls replaced by objects the tests control. The fixture installs
 * these globally before a test creates its service and takes them out again afterwards. A test
 * moves the clock by hand, changes the state directly or through the global callbacks, and then
 * checks the state, the stored strings and the announcements. The preferences outlive a service,
 * so what one service stored is seen by the next one in the same test unless the map is cleared.
 * The tests for earlier analytics data use real files in temporary folders.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/callbacks/GlobalCallbacks.h"
#include "files/async/AsyncReadManager.h"
#include "files/local/PlatformFolders.h"
#include "files/vfs/FileSystem.h"
#include "objects/managers/GameManager.h"
#include "online/analytics/TolvaConnectService.h"
#include "player/settings/PlayerSettings.h"
#include "player/platform/ShellScriptServices.h"

namespace
{
// Keeps the preferences in memory, so nothing reaches the real preferences of the machine. Setting
// a value and writing the preferences out are separate here: only SavePreferences raises the
// counter, which lets a test tell whether a write was asked for.
class MapPreferences : public NullShellScriptServices
{
public:
    bool SetPreferenceString(const core::string& key, const core::string& value) override
    {
        values[key.c_str()] = value.c_str();
        return true;
    }
    // The default is returned only for a missing key. A key stored with an empty string gives that
    // empty string.
    core::string GetPreferenceString(const core::string& key, const core::string& defaultValue) override
    {
        auto found = values.find(key.c_str());
        return found != values.end() ? core::string(found->second.c_str()) : defaultValue;
    }
    bool HasPreference(const core::string& key) override { return values.count(key.c_str()) != 0; }
    // The service is told twice, with false while the old values can still be read and with true
    // once the map is empty. Both calls and their places around the clear matter: values that are
    // to survive must be read before it and stored again after it.
    void DeleteAllPreferences() override
    {
        TolvaConnectService::OnPreferencesDeleteAll(false);
        values.clear();
        TolvaConnectService::OnPreferencesDeleteAll(true);
    }
    void SavePreferences() override { ++saves; }
    std::map<std::string, std::string> values;
    int saves = 0;
};

// Wall time stands still until a test adds to it, which makes elapsed times exact. The monotonic
// time grows by one at each reading, so two readings are never equal.
class ManualClock : public ConnectSessionClock
{
public:
    uint64_t GetWallClockMilliseconds() override { return wall; }
    uint64_t GetMonotonicNanoseconds() override { return ++monotonic; }
    uint64_t wall = 1000000000;
    uint64_t monotonic = 12345;
};

struct Announcement
{
    int32_t state;
    int64_t id;
    int64_t elapsed;
    bool newSession;
};

// Keeps the announcements in the order of the calls, so the last entry belongs to the latest
// change of state and the size shows whether a change was announced at all.
class RecordingManagedCalls : public ConnectSessionManagedCalls
{
public:
    void CallSessionStateChanged(int32_t state, int64_t id, int64_t elapsed, bool newSession) override
    {
        calls.push_back({state, id, elapsed, newSession});
    }
    std::vector<Announcement> calls;
};

// The replacements are members of the fixture, and only their addresses are handed to the engine.
// TearDown must therefore reset those pointers before the members are destroyed.
class ConnectServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetShellScriptServices(&m_Prefs);
        SetConnectSessionClock(&m_Clock);
        SetConnectSessionManagedCalls(&m_Managed);
        // The persistent data path, where earlier analytics files are looked for, lies in a
        // folder of the test's own (never the user's home).
        char root[] = "/tmp/tolva-connect-root-XXXXXX";
        // mkdtemp writes the final name over the X characters, so the template has to be a
        // writable array. From here on it holds the path of the new folder.
        ASSERT_NE(mkdtemp(root), nullptr);
        m_Root = root;
        // A file system that already exists belongs to someone else and is left alone. TearDown
        // destroys only one that was created here.
        m_OwnsFileSystem = GetFileSystem() == nullptr;
        if (m_OwnsFileSystem)
            CreateFileSystem();
        SetPlatformFoldersRoot(root);
    }
    void TearDown() override
    {
        SetPlatformFoldersRoot(nullptr);
        if (m_OwnsFileSystem)
            DestroyFileSystem();
        // With an error code passed in, remove_all reports a failure there instead of throwing out
        // of TearDown.
        std::error_code ignored;
        std::filesystem::remove_all(m_Root, ignored);
        SetConnectSessionManagedCalls(nullptr);
        SetConnectSessionClock(nullptr);
        SetShellScriptServices(nullptr);
    }
    std::string m_Root;
    bool m_OwnsFileSystem = false;
    MapPreferences m_Prefs;
    ManualClock m_Clock;
    RecordingManagedCalls m_Managed;
};
} // namespace

TEST_F(ConnectServiceTest, NotificationsBeforeAStartAreIgnored)
{
    TolvaConnectService service;
    GlobalCallbacks::Get().pauseStateChanged.Invoke(true);
    GlobalCallbacks::Get().playerQuitting.Invoke();
    // Resuming is accepted only after a start. From the stopped state it changes nothing,
    // announces nothing and stores nothing.
    service.SetSessionState(kSessionResumed);
    EXPECT_EQ(service.GetSessionState(), kSessionStopped);
    EXPECT_TRUE(m_Managed.calls.empty());
    EXPECT_TRUE(m_Prefs.values.empty());

    service.SetSessionState(kSessionStarted);
    service.SetSessionState(kSessionStarted); // a second start while started
    ASSERT_EQ(m_Managed.calls.size(), 1u);
    EXPECT_TRUE(m_Managed.calls[0].newSession);
    EXPECT_NE(service.GetSessionId(), 0u);
    EXPECT_EQ(m_Prefs.values[kPrefSessionId], std::to_string(service.GetSessionId()));
}

// The hooks drive the states; the elapsed time grows only while running and is stored at
// every pause and stop.
TEST_F(ConnectServiceTest, PauseAndQuitHooksKeepTheElapsedTime)
{
    {
        TolvaConnectService service;
        TolvaConnectService::OnSceneLoaded(&service, 1); // no after-load initialisers: ignored
        EXPECT_EQ(service.GetSessionState(), kSessionStopped);
        TolvaConnectService::OnSceneLoaded(&service, 2);
        // Running time adds up over the pause: 5000 before it and 2000 after it give the stored
        // 7000. The 60000 in the background are not counted, and being under thirty minutes they
        // do not begin a new session.
        m_Clock.wall += 5000;
        EXPECT_EQ(service.GetSessionElapsed(), 5000u);
        GlobalCallbacks::Get().pauseStateChanged.Invoke(true);
        EXPECT_EQ(service.GetSessionState(), kSessionPaused);
        m_Clock.wall += 60000;
        EXPECT_EQ(service.GetSessionElapsed(), 5000u);
        GlobalCallbacks::Get().pauseStateChanged.Invoke(false);
        EXPECT_EQ(service.GetSessionState(), kSessionResumed);
        EXPECT_FALSE(m_Managed.calls.back().newSession);
        m_Clock.wall += 2000;
        GlobalCallbacks::Get().playerQuitting.Invoke();
        EXPECT_EQ(service.GetSessionState(), kSessionStopped);
        EXPECT_EQ(m_Prefs.values[kPrefSessionElapsed], "7000");
        // The wall time of the stop is stored as well; a later start or resume needs it to tell
        // how long the session was away.
        EXPECT_EQ(m_Prefs.values[kPrefSessionBackground], std::to_string(m_Clock.wall));
    }
    // Destroyed: its hooks are gone.
    GlobalCallbacks::Get().playerQuitting.Invoke();
    // Start, pause, resume and stop make four announcements. A fifth would mean that the destroyed
    // service still received the quit notice.
    EXPECT_EQ(m_Managed.calls.size(), 4u);
}

// Only the load modes after which the engine runs its after-load initialisers start a session.
TEST_F(ConnectServiceTest, OnlyLoadModesTwoAndFourStartASessionTable)
{
    const struct
    {
        int32_t mode;
        bool starts;
    } rows[] = {{0, false}, {1, false}, {2, true}, {3, false}, {4, true}, {5, false}};
    for (const auto& row : rows)
    {
        // Each row gets a service of its own, which begins stopped. The preferences carry over
        // from row to row, but only the state is checked, and that is "started" for a new and for
        // a continued session.
        TolvaConnectService service;
        TolvaConnectService::OnSceneLoaded(&service, row.mode);
        EXPECT_EQ(service.GetSessionState(), row.starts ? kSessionStarted : kSessionStopped) << row.mode;
    }
}

// Quitting, leaving play mode and the engine's shutdown each end a running session.
TEST_F(ConnectServiceTest, EveryStopNoticeEndsTheSession)
{
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    CallbackArray* const lists[] = {&callbacks.playerQuitting, &callbacks.exitPlayMode, &callbacks.beforeShutdownObjectDestruction};
    for (CallbackArray* list : lists)
    {
        m_Prefs.values.clear(); // each run begins a session of its own
        TolvaConnectService service;
        service.SetSessionState(kSessionStarted);
        m_Clock.wall += 3000;
        list->Invoke();
        EXPECT_EQ(service.GetSessionState(), kSessionStopped);
        // If the preferences were not cleared, the second run would continue the stored session
        // and end at 6000 instead of 3000.
        EXPECT_EQ(m_Prefs.values[kPrefSessionElapsed], "3000");
        EXPECT_EQ(m_Managed.calls.back().state, kSessionStopped);
    }
    // The destroyed services left no hooks behind.
    const size_t announced = m_Managed.calls.size();
    for (CallbackArray* list : lists)
        list->Invoke();
    EXPECT_EQ(m_Managed.calls.size(), announced);
}

TEST_F(ConnectServiceTest, ABackgroundStretchOverThirtyMinutesBeginsANewSession)
{
    // The limit is 30 * 60 * 1000 = 1800000 milliseconds. A stretch of exactly that length still
    // continues the session, and one millisecond more begins a new one.
    struct Case
    {
        uint64_t away;
        bool newSession;
    } cases[] = {{1800000, false}, {1800001, true}};
    for (const Case& c : cases)
    {
        m_Prefs.values.clear();
        TolvaConnectService service;
        service.SetSessionState(kSessionStarted);
        const uint64_t first = service.GetSessionId();
        // This second of running time separates the two outcomes: a continued session still shows
        // 1000 after the resume, a new one begins at 0.
        m_Clock.wall += 1000;
        service.SetSessionState(kSessionPaused);
        m_Clock.wall += c.away;
        service.SetSessionState(kSessionResumed);
        EXPECT_EQ(m_Managed.calls.back().newSession, c.newSession) << c.away;
        EXPECT_EQ(service.GetSessionId() != first, c.newSession) << c.away;
        EXPECT_EQ(service.GetSessionElapsed(), c.newSession ? 0u : 1000u) << c.away;
    }
}

// A stored session continues on start unless it has no elapsed time.
TEST_F(ConnectServiceTest, AStoredSessionWithoutElapsedTimeStartsAnew)
{
    for (const char* elapsed : {"0", "4000"})
    {
        m_Prefs.values[kPrefSessionId] = "777";
        m_Prefs.values[kPrefSessionElapsed] = elapsed;
        // The session was left only ten milliseconds ago, far below the thirty minute limit, so
        // the stored elapsed time alone decides whether id 777 is taken over.
        m_Prefs.values[kPrefSessionBackground] = std::to_string(m_Clock.wall - 10);
        TolvaConnectService service;
        service.SetSessionState(kSessionStarted);
        const bool continued = std::string(elapsed) != "0";
        EXPECT_EQ(service.GetSessionId() == 777u, continued) << elapsed;
        EXPECT_EQ(m_Managed.calls.back().elapsed, continued ? 4000 : 0) << elapsed;
    }
}

// Both halves of the id come from the same 32-bit value r, and the high half loses its top bit.
// With r = 0x80000001 the id is 0x0000000180000001. Bit 63 is therefore clear, and the id stays
// non-negative in the signed 64-bit field of the announcements.
TEST_F(ConnectServiceTest, SessionIdsClearBitThirtyOneOfTheHighHalf)
{
    for (uint32_t seed : {0u, 1u, 0xFFFFFFFFu, 123456789u})
    {
        const uint64_t id = TolvaConnectService::MakeSessionId(seed);
        // The arithmetic is unsigned and wraps at 32 bits, which the result relies on. For seed 0,
        // t is 0 and r is simply w ^ (w >> 19) with w = 1900727103.
        const uint32_t w = seed * 1790253981u + 1900727103u, t = seed ^ (seed << 11);
        const uint32_t r = w ^ (w >> 19) ^ t ^ (t >> 8);
        EXPECT_EQ(uint32_t(id), r);
        EXPECT_EQ(uint32_t(id >> 32), r & 0x7FFFFFFFu);
    }
}

TEST_F(ConnectServiceTest, EarlierDataScan)
{
    // The scan looks for the exact characters of the key, colon and opening quote and does not
    // parse JSON. Text in front does no harm, but a blank after the colon hides the value, and
    // without a closing quote the result is empty.
    struct Case
    {
        const char* text;
        const char* id;
    } cases[] = {{"{\"userid\":\"abc\"}", "abc"},   {"x\"userid\":\"abc\"", "abc"}, {"\"userid\":\"abc", ""},
                 {"\"userid\": \"abc\"", ""},       {"", ""},                      {"\"userid\":\"\"", ""}};
    for (const Case& c : cases)
        EXPECT_EQ(TolvaConnectService::ScanEarlierUserId(c.text), c.id) << c.text;

    char folder[] = "/tmp/tolva-connect-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string base = std::string(folder) + "/Tolva";
    const std::string cloud = base + "/proj/Cloud/Analytics";
    // mkdir creates one level at a time, so each parent has to come before its child.
    mkdir(base.c_str(), 0700);
    mkdir((base + "/proj").c_str(), 0700);
    mkdir((base + "/proj/Cloud").c_str(), 0700);
    mkdir(cloud.c_str(), 0700);
    EXPECT_EQ(TolvaConnectService::FindEarlierUserId(folder, "proj"), "");
    FILE* file = fopen((cloud + "/values").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    fputs("{\"userid\":\"abc\"}", file);
    fclose(file);
    EXPECT_EQ(TolvaConnectService::FindEarlierUserId(folder, "proj"), "abc");
    // The project id is part of the path, so the file of "proj" is not found for another project.
    EXPECT_EQ(TolvaConnectService::FindEarlierUserId(folder, "other"), "");
    unlink((cloud + "/values").c_str());
    // rmdir removes only empty folders. The file therefore goes first and the folders follow from
    // the innermost outwards.
    for (const std::string& path : {cloud, base + "/proj/Cloud", base + "/proj", base, std::string(folder)})
        rmdir(path.c_str());
}

TEST_F(ConnectServiceTest, CloudUserIdIsKeptAndAllZerosReplaced)
{
    // An id of 32 zeros counts as no id. It is replaced by a new one of the same length, which is
    // stored and written out once.
    m_Prefs.values[kPrefCloudUserId] = "00000000000000000000000000000000";
    TolvaConnectService service;
    const core::string made = service.GetCloudUserId();
    EXPECT_EQ(made.size(), 32u);
    EXPECT_NE(made, "00000000000000000000000000000000");
    EXPECT_EQ(m_Prefs.values[kPrefCloudUserId], made.c_str());
    EXPECT_EQ(m_Prefs.saves, 1);
    m_Prefs.values[kPrefCloudUserId] = "changed";
    EXPECT_EQ(service.GetCloudUserId(), made); // cached

    // A second service has nothing cached and reads the preference. It takes "changed" as it
    // stands, although that is not 32 characters long.
    TolvaConnectService other;
    EXPECT_EQ(other.GetCloudUserId(), "changed");
}

TEST_F(ConnectServiceTest, DeleteAllKeepsTheAnalyticsKeys)
{
    // No service exists in this test, so keeping the keys cannot depend on one. The user id,
    // session id and elapsed time survive; the background time goes along with the game's own key.
    m_Prefs.values = {{kPrefCloudUserId, "user"}, {kPrefSessionId, "42"}, {kPrefSessionElapsed, "9"},
                      {kPrefSessionBackground, "0"}, {"game.score", "100"}};
    m_Prefs.DeleteAllPreferences();
    const std::map<std::string, std::string> expected = {{kPrefCloudUserId, "user"}, {kPrefSessionId, "42"}, {kPrefSessionElapsed, "9"}};
    EXPECT_EQ(m_Prefs.values, expected);
}

// The user id of an earlier analytics installation is found below the persistent data path
// for the player settings' cloud project; without one, or when the first file found holds none, a new id is
// made and the preferences are written out.
TEST_F(ConnectServiceTest, TheCloudUserIdIsPickedUpFromEarlierAnalyticsFiles)
{
    const std::string data = GetPersistentDataPath().c_str();
    // The cases below delete a whole folder under this path. The assertion stops the test before
    // that if the path is not inside the temporary root.
    ASSERT_EQ(data, m_Root + "/Documents");
    PlayerSettings* settings = static_cast<PlayerSettings*>(
        Object::Produce(TypeOf<PlayerSettings>(), TypeOf<PlayerSettings>(), 0, kMemTest, kCreateObjectDefault));
    settings->Reset();
    settings->cloudProjectId = "proj";
    // The project id is looked up through the registered player settings, so they must be in place
    // before a service asks for its user id.
    SetGameManagerByIndex(kPlayerSettingsIndex, settings);

    const std::string analytics = data + "/Tolva/proj/Analytics";
    const std::string cloud = data + "/Tolva/proj/Cloud/Analytics";
    const std::string otherProject = data + "/Tolva/other/Analytics";
    struct Case
    {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;  // folder, text of its "values"
        const char* stored;                                       // the preference before, or null
        const char* id;                                           // the id taken, or null for a new one
    };
    // The plain analytics folder is searched before the one below "Cloud", and the first file
    // found settles the matter even when no id can be read from it. A usable stored id comes
    // before both.
    const Case cases[] = {
        {"the analytics folder", {{analytics, "{\"userid\":\"abc\",\"x\":1}"}}, nullptr, "abc"},
        {"the cloud analytics folder", {{cloud, "{\"userid\":\"def\"}"}}, nullptr, "def"},
        {"the first folder before the second", {{analytics, "\"userid\":\"first\""}, {cloud, "\"userid\":\"second\""}}, nullptr, "first"},
        {"a stored id of zeros is replaced", {{cloud, "\"userid\":\"def\""}}, "00000000000000000000000000000000", "def"},
        {"a stored id is kept", {{analytics, "\"userid\":\"abc\""}}, "kept", "kept"},
        {"no file", {}, nullptr, nullptr},
        {"another project's file", {{otherProject, "\"userid\":\"abc\""}}, nullptr, nullptr},
        {"a file without the key", {{analytics, "{\"user\":\"abc\"}"}}, nullptr, nullptr},
        {"a value cut short", {{analytics, "{\"userid\":\"abc"}}, nullptr, nullptr},
        {"a damaged first file hides the second", {{analytics, "\x01\x02garbage"}, {cloud, "\"userid\":\"def\""}}, nullptr, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::error_code ignored;
        // Files, stored values and the save counter are all reset for each case; otherwise a file
        // or id of an earlier case could be picked up.
        std::filesystem::remove_all(data + "/Tolva", ignored);
        for (const auto& [folder, text] : c.files)
        {
            std::filesystem::create_directories(folder);
            // The temporary stream is closed at the end of this statement, so the file is complete
            // before the service reads it.
            std::ofstream(folder + "/values", std::ios::binary) << text;
        }
        m_Prefs.values.clear();
        m_Prefs.saves = 0;
        if (c.stored != nullptr)
            m_Prefs.values[kPrefCloudUserId] = c.stored;
        TolvaConnectService service;
        const std::string id = service.GetCloudUserId().c_str();
        if (c.id != nullptr)
        {
            EXPECT_EQ(id, c.id);
            // An id that was kept or taken from a file does not cause the preferences to be
            // written out, though it is in them afterwards, as the last check of the loop shows.
            EXPECT_EQ(m_Prefs.saves, 0);
        }
        else
        {
            EXPECT_EQ(id.size(), 32u);
            EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
            EXPECT_EQ(m_Prefs.saves, 1) << "a new id is written out at once";
        }
        EXPECT_EQ(m_Prefs.values[kPrefCloudUserId], id);
    }

    // The settings are taken out of the manager table before they are destroyed, so the table does
    // not keep a pointer to a dead object.
    SetGameManagerByIndex(kPlayerSettingsIndex, nullptr);
    DestroySingleObject(settings);
}
