// The connect client over a real analytics handler whose endpoints are empty: events stay
// archived in the service folder, where the tests read them back in send order. The session
// service drives the client; the preferences are a map and the device facts a fixed record.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "../cloud/CloudTestSupport.h"
#include "core/jobs/BackgroundWorker.h"
#include "files/local/PlatformFolders.h"
#include "objects/base/Object.h"
#include "online/analytics/TolvaConnectClient.h"
#include "online/analytics/TolvaConnectModule.h"
#include "online/analytics/TolvaConnectService.h"
#include "online/analytics/TolvaConnectSettings.h"
#include "player/loop/PlayerLoopSlots.h"
#include "player/platform/ShellScriptServices.h"
#include "serialize/transfer/TypeTree.h"
#include "objects/transfer/ObjectTransfer.h"

using namespace TolvaEngine::Connect;

namespace
{
// Holds the string preferences alone; other calls fall through to NullShellScriptServices. As a
// fixture member it outlives Restart, so a second run finds what the first one stored, while the
// next test begins with an empty map.
class MapPreferences : public NullShellScriptServices
{
public:
    bool SetPreferenceString(const core::string& key, const core::string& value) override
    {
        values[key.c_str()] = value.c_str();
        return true;
    }
    // The default comes back just for a key that is absent; a key stored with an empty value
    // returns that empty value.
    core::string GetPreferenceString(const core::string& key, const core::string& defaultValue) override
    {
        auto found = values.find(key.c_str());
        return found != values.end() ? core::string(found->second.c_str()) : defaultValue;
    }
    std::map<std::string, std::string> values;
};

// The wall clock stands still until a test moves it, which makes pause lengths exact. The
// monotonic clock moves by itself, so two reads in a row differ.
class ManualSessionClock : public ConnectSessionClock
{
public:
    uint64_t GetWallClockMilliseconds() override { return wall; }
    // The step is added before the value is returned: the first read gives 12345 + 7919 = 20264.
    uint64_t GetMonotonicNanoseconds() override { return monotonic += 7919; }
    uint64_t wall = 1000000000;
    uint64_t monotonic = 12345;
};

// Counts the remote settings notices so that tests can compare the number; session state notices
// are dropped.
class CountingManagedCalls : public ConnectSessionManagedCalls
{
public:
    void CallSessionStateChanged(int32_t, int64_t, int64_t, bool) override {}
    void CallRemoteSettingsUpdated() override { ++remoteSettingsUpdates; }
    int remoteSettingsUpdates = 0;
};

// Globals, because the facts provider is installed as a plain function and carries no state of its
// own. They outlive a test, so SetUp puts all three back.
std::string gAppVersion = "1.0";
// The build's VR device list and the active device; empty: none.
std::vector<std::string> gVRDevices;
// This one string decides both whether there is an active device and what its name and model are.
std::string gActiveVRDevice;
// Reads the globals at the time of the call, so a test can change the version or the device
// between two runs without installing the provider again.
void TestFacts(ConnectDeviceFacts& facts)
{
    facts.osVersion = "TestOS 1.2";
    facts.appVersion = gAppVersion;
    facts.vrDevices = gVRDevices;
    facts.hasVRDevice = !gActiveVRDevice.empty();
    // Cleared first so that a record used before keeps no name, model or ratio of an earlier
    // device when none is active now.
    facts.vrDevice = ConnectVRDevice();
    if (facts.hasVRDevice)
    {
        facts.vrDevice.name = gActiveVRDevice;
        facts.vrDevice.model = "Model " + gActiveVRDevice;
        facts.vrDevice.aspectRatio = 1.5f;
        facts.vrDevice.mirrorMode = 1;
    }
}

// The "type" of an envelope text, without the "analytics." prefix and version suffix.
std::string EventName(const std::string& line)
{
    // The first "type" key in the line counts. The searched text is 8 characters long, hence the +
    // 8 that lands on the first character of the value.
    const size_t at = line.find("\"type\":\"");
    if (at == std::string::npos)
        return "?";
    // The value runs up to its closing quote; the count is that quote's position less the start at
    // + 8.
    std::string type = line.substr(at + 8, line.find('"', at + 8) - at - 8);
    // Searching backwards from position 0 can match just at the start, so this is a prefix test.
    // "analytics.appStart.v1" has its last ".v" at 18, so 18 - 10 = 8 characters from position 10
    // give "appStart". A plain name without the prefix is returned whole.
    if (type.rfind("analytics.", 0) == 0)
        type = type.substr(10, type.rfind(".v") - 10);
    return type;
}

// Runs the real service and client on top of the cloud fixture. A test typically sets facts or
// cached files, starts the session through Service(), pumps frames with ReachState, and then
// compares Archived() with the expected names.
class ConnectClientTest : public cloudtest::CloudTest
{
protected:
    void SetUp() override
    {
        CloudTest::SetUp();
        // The replacements and the settings go in before the module is initialized, so whatever it
        // reads while coming up is already the test's.
        SetShellScriptServices(&m_Prefs);
        SetConnectSessionClock(&m_SessionClock);
        SetConnectSessionManagedCalls(&m_Managed);
        SetConnectDeviceFactsProvider(&TestFacts);
        // Put back here because an earlier test may have changed them.
        gAppVersion = "1.0";
        gVRDevices.clear();
        gActiveVRDevice.clear();
        MakeSettings();
        InitializeTolvaConnectModule();
    }
    void TearDown() override
    {
        // The module goes first, while the clocks, preferences and facts it was given are still
        // installed. The pointers are taken out afterwards, since they point at members that die
        // with the fixture.
        CleanupTolvaConnectModule();
        if (m_Settings != nullptr)
            DestroySingleObject(m_Settings);
        SetConnectDeviceFactsProvider(nullptr);
        SetConnectSessionManagedCalls(nullptr);
        SetConnectSessionClock(nullptr);
        SetShellScriptServices(nullptr);
        CloudTest::TearDown();
    }

    void MakeSettings(int32_t initMode = 0)
    {
        m_Settings = static_cast<TolvaConnectSettings*>(Object::Produce(TypeOf<TolvaConnectSettings>(), TypeOf<TolvaConnectSettings>(), 0,
                                                                       kMemTest, kCreateObjectDefault));
        // Reset has to come before the assignments below: it sets m_TestInitMode back to 0 and
        // would wipe out the value passed in.
        m_Settings->Reset();
        m_Settings->m_TestMode = true;
        m_Settings->m_TestInitMode = initMode;
        SetGameManagerByIndex(kTolvaConnectSettingsIndex, m_Settings);
    }

    // A new run of the player: the module again over the same preferences and folders.
    void Restart()
    {
        // Stopping the session first lets the client send its closing appRunning and appStop, so
        // the lists of a later run hold those two between the runs.
        Service().SetSessionState(kSessionStopped);
        CleanupTolvaConnectModule();
        DestroyCloudWebServicesManager();
        // One minute in milliseconds, so the new run starts at a later wall time than the old one
        // ended.
        m_SessionClock.wall += 60000;
        InitializeTolvaConnectModule();
    }

    // Both accessors dereference the module's current object. Restart replaces it, so call them
    // afresh rather than keeping a reference across a restart.
    TolvaConnectService& Service() { return *GetTolvaConnectService(); }
    TolvaConnectClient& Client() { return *GetTolvaConnectClient(); }

    // Pumps frames until the client is in the given state and reports whether it got there. States
    // that are entered directly by a call are checked without it.
    bool ReachState(int32_t state)
    {
        return Frames([&] { return Client().GetState() == state; });
    }

    // The path contains the client's app id, so ask for it once the client has one; the tests here
    // see "local.".
    std::string ArchiveFolder() { return m_Root + "/persistent/Tolva/" + Client().GetAppId() + "/Analytics/ArchivedEvents"; }

    // Every archived event in send order, as its event name.
    std::vector<std::string> Archived()
    {
        // After a stop the client has no handler; then there is nothing to flush and the folder is
        // read as it stands.
        if (CloudServiceHandler* handler = Client().GetHandler())
        {
            // Events may still sit in memory, so they are flushed and the queued jobs awaited
            // before the folder is listed.
            handler->Flush();
            handler->GetScheduler().WaitForQueuedJobs();
            handler->GetScheduler().WaitForQueuedJobs();
        }
        std::vector<std::pair<uint64_t, std::string>> blocks;
        // A folder that does not exist yields an empty range instead of an exception, so a client
        // that archived nothing gives an empty list.
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(ArchiveFolder(), ignored))
            blocks.emplace_back(std::strtoull(entry.path().filename().c_str(), nullptr, 10), entry.path().string());
        // Sorted by the number at the start of the folder name, not by its text: as text "10"
        // would come before "9". Equal numbers fall back to the path.
        std::sort(blocks.begin(), blocks.end());
        std::vector<std::string> names;
        // Rebuilt on each call, in step with the returned names: m_Lines[i] is the envelope text
        // of names[i].
        m_Lines.clear();
        for (const auto& block : blocks)
        {
            // Each block is a folder whose file "e" holds one envelope per line, in the order they
            // were sent.
            std::istringstream lines(cloudtest::ReadText(block.second + "/e"));
            for (std::string line; std::getline(lines, line);)
                if (!line.empty())
                {
                    m_Lines.push_back(line);
                    names.push_back(EventName(line));
                }
        }
        return names;
    }
    // Searches the lines of the latest Archived() call, so call that first. The first match wins,
    // which after several runs is the oldest event of that name; use m_Lines.back() for the
    // newest. An empty string means no such event.
    std::string Line(const std::string& name) const
    {
        for (const std::string& line : m_Lines)
            if (EventName(line) == name)
                return line;
        return std::string();
    }

    MapPreferences m_Prefs;
    ManualSessionClock m_SessionClock;
    CountingManagedCalls m_Managed;
    // Owned by the fixture: made in MakeSettings and destroyed in TearDown. The game manager slot
    // merely points at it.
    TolvaConnectSettings* m_Settings = nullptr;
    std::vector<std::string> m_Lines;
};

// Keeps the expected lists in the comparisons short.
typedef std::vector<std::string> Names;
} // namespace

// Three runs share one set of preferences and folders, so each run compares its facts with what
// the one before it stored.
TEST_F(ConnectClientTest, FirstRunSecondRunAndAVersionChange)
{
    Service().SetSessionState(kSessionStarted);
    ASSERT_TRUE(ReachState(kConnectRunning));
    // The order matters as much as the content: the start comes first, then the install, then the
    // device record.
    EXPECT_EQ(Archived(), (Names{"appStart", "appInstall", "deviceInfo"}));
    EXPECT_NE(Line("appInstall").find(R"("tolva_ver":"2017.3.1f1","app_ver":"1.0")"), std::string::npos) << Line("appInstall");
    EXPECT_NE(Line("deviceInfo").find(R"("os_ver":"TestOS 1.2","app_ver":"1.0","debug_build":false)"), std::string::npos);
    EXPECT_EQ(Client().GetHeader().sessionid, Service().GetSessionId());
    EXPECT_EQ(Client().GetValues().engineVersion, "2017.3.1f1");
    EXPECT_EQ(Client().GetValues().appVersion, "1.0");
    EXPECT_TRUE(Client().GetValues().appInstalled);

    // A second run with nothing changed: appStart only (after the first run's appRunning and
    // appStop).
    Restart();
    Service().SetSessionState(kSessionStarted);
    ASSERT_TRUE(ReachState(kConnectRunning));
    // The archive grows from run to run because nothing is delivered, so the full list still
    // begins with the first run's events.
    EXPECT_EQ(Archived(), (Names{"appStart", "appInstall", "deviceInfo", "appRunning", "appStop", "appStart"}));

    // The application version changed: appUpdate with only "app_ver", then deviceInfo.
    gAppVersion = "1.1";
    Restart();
    Service().SetSessionState(kSessionStarted);
    ASSERT_TRUE(ReachState(kConnectRunning));
    // By now there are eleven names: six from before, appRunning and appStop from the second
    // restart, and the three of this run. Just the tail is compared.
    const Names names = Archived();
    // Guards the end() - 3 below, which would be out of range on a shorter list.
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(Names(names.end() - 3, names.end()), (Names{"appStart", "appUpdate", "deviceInfo"}));
    EXPECT_NE(Line("appUpdate").find(R"("msg":{"ts":)"), std::string::npos);
    // The engine version is the stored one, so appUpdate leaves it out.
    EXPECT_EQ(Line("appUpdate").find("tolva_ver"), std::string::npos);
    EXPECT_NE(Line("appUpdate").find(R"("app_ver":"1.1")"), std::string::npos);
    EXPECT_EQ(Client().GetValues().appVersion, "1.1");
}

// Follows one hash through four situations: a first run with a device, a device change inside the
// run, the same change seen by a new run, and no active device.
TEST_F(ConnectClientTest, TheVRDeviceEntersTheHashButOnlyANewRunReportsItsChange)
{
    // The list and the active device are separate facts: the list appears as "vr_devices", the
    // active one as name and model.
    gVRDevices = {"visor"};
    gActiveVRDevice = "VisorA";
    Service().SetSessionState(kSessionStarted);
    ASSERT_TRUE(ReachState(kConnectRunning));
    EXPECT_EQ(Archived(), (Names{"appStart", "appInstall", "deviceInfo", "xrDeviceInfo"}));
    EXPECT_NE(Line("deviceInfo").find(R"("vr_device_name":"VisorA","vr_device_model":"Model VisorA","vr_devices":["visor"])"),
              std::string::npos)
        << Line("deviceInfo");
    EXPECT_NE(Line("xrDeviceInfo").find(R"("xr_device_name":"VisorA","xr_device_model":"Model VisorA","vr_aspectratio":1.5,)"
                                        R"("vr_device_mirror_mode":1)"),
              std::string::npos)
        << Line("xrDeviceInfo");
    // Kept to compare with the value after the device change and after the restart.
    const uint32_t firstHash = Client().GetValues().appInfoHash;
    // The name and model of the active device go into the hash; the list of devices does not.
    EXPECT_EQ(firstHash, ComputeDeviceInfoHash("TestOS 1.2", "1.0", kConnectEngineVersion, false, "VisorA", "Model VisorA"));

    // Within the run the check looks at the versions and the debug flag only: another VR
    // device sends nothing on the way back to Running.
    gActiveVRDevice = "VisorB";
    m_SessionClock.wall += 5000;
    Service().SetSessionState(kSessionPaused);
    m_SessionClock.wall += 1000;
    Service().SetSessionState(kSessionResumed);
    // A pause of one second keeps the session, so the resume is back in Running at once and no
    // frames are pumped.
    ASSERT_EQ(Client().GetState(), kConnectRunning);
    EXPECT_EQ(Archived(), (Names{"appStart", "appInstall", "deviceInfo", "xrDeviceInfo", "appRunning"}));
    // The stored hash still describes VisorA. This is what lets the next run notice the
    // difference.
    EXPECT_EQ(Client().GetValues().appInfoHash, firstHash);

    // A new run: the new device changes the hash, so deviceInfo and xrDeviceInfo go out, but
    // no appUpdate (the versions are the stored ones).
    Restart();
    Service().SetSessionState(kSessionStarted);
    ASSERT_TRUE(ReachState(kConnectRunning));
    Names names = Archived();
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(Names(names.end() - 3, names.end()), (Names{"appStart", "deviceInfo", "xrDeviceInfo"}));
    // Counted over the whole archive, so it covers the earlier run as well.
    EXPECT_EQ(std::count(names.begin(), names.end(), std::string("appUpdate")), 0);
    EXPECT_NE(Client().GetValues().appInfoHash, firstHash);

    // Listed but not active: xrDeviceInfo holds nothing beyond its time stamp.
    gActiveVRDevice.clear();
    Restart();
    Service().SetSessionState(kSessionStarted);
    ASSERT_TRUE(ReachState(kConnectRunning));
    names = Archived();
    EXPECT_EQ(Names(names.end() - 3, names.end()), (Names{"appStart", "deviceInfo", "xrDeviceInfo"}));
    // The newest line is taken directly: Line("xrDeviceInfo") would return the first run's event,
    // which does hold VisorA's values.
    const std::string xr = m_Lines.back();
    EXPECT_EQ(xr.find("xr_device_name"), std::string::npos) << xr;
    EXPECT_EQ(xr.find("vr_aspectratio"), std::string::npos) << xr;
    EXPECT_EQ(xr.find("vr_device_mirror_mode"), std::string::npos) << xr;
    EXPECT_NE(xr.find(R"("msg":{"ts":)"), std::string::npos) << xr;
}

// Events handed over during the fetch wait in the pending list and go out after the start events,
// in the order they were sent.
TEST_F(ConnectClientTest, EventsSentBeforeRunningFollowTheStartEventsInOrder)
{
    Service().SetSessionState(kSessionStarted);
    // The start enters the fetch within the call; Running needs frames, which leaves room to send
    // events in between.
    EXPECT_EQ(Client().GetState(), kConnectConfigFetch);
    CloudServiceEvent first("first", 0);
    CloudServiceEvent second("second", 0);
    Client().SendEvent(first, 0);
    Client().SendEvent(second, 0);
    // Both wait, as the client is not running yet; the count falls to zero once it is.
    EXPECT_EQ(Client().GetPendingCount(), 2u);
    ASSERT_TRUE(ReachState(kConnectRunning));
    EXPECT_EQ(Client().GetPendingCount(), 0u);
    EXPECT_EQ(Archived(), (Names{"appStart", "appInstall", "deviceInfo", "first", "second"}));

    // appInstall only once, even on a new session.
    Service().SetSessionState(kSessionPaused);
    EXPECT_EQ(Client().GetState(), kConnectPaused);
    // Thirty minutes and one millisecond. The resume then opens a new session and fetches the
    // configuration again, whereas the one-second pauses in the other tests keep the session.
    m_SessionClock.wall += 1800001;
    Service().SetSessionState(kSessionResumed);
    EXPECT_EQ(Client().GetState(), kConnectConfigFetch);
    ASSERT_TRUE(ReachState(kConnectRunning));
    // The pause adds appRunning and the new session adds appStart; the device record is not
    // repeated, since nothing in it changed.
    EXPECT_EQ(Archived(), (Names{"appStart", "appInstall", "deviceInfo", "first", "second", "appRunning", "appStart"}));
}

// An answer is sent on when it has an id and no error; whether tracking is allowed is passed along
// but does not decide it.
TEST_F(ConnectClientTest, TheAdvertisingIdentifierAnswerSendsAnAdsDeviceInfoOnlyWhenItHoldsAnId)
{
    Service().SetSessionState(kSessionStarted);
    ASSERT_TRUE(ReachState(kConnectRunning));
    struct Case
    {
        const char* id;
        bool tracking;
        const char* error;
        const char* expected; // the ads part of the new deviceInfo line; null: none sent
    };
    // The last two rows each fail for one reason: an empty id without an error, and a present id
    // with one.
    const Case cases[] = {
        {"ad-1", true, "", R"("adsid":"ad-1","ads_tracking":true)"},
        {"ad-2", false, "", R"("adsid":"ad-2","ads_tracking":false)"},
        {"", true, "", nullptr},
        {"ad-3", true, "not available", nullptr},
    };
    for (const Case& c : cases)
    {
        // Archived() flushes as well, so this count includes the events of the earlier rows and
        // the difference belongs to this row alone.
        const size_t before = Archived().size();
        // Through the provider's listener interface, as the provider calls it.
        static_cast<AdvertisingIdentifierListener&>(Client()).OnAdvertisingIdentifier(c.id, c.tracking, c.error);
        const Names names = Archived();
        if (c.expected == nullptr)
        {
            EXPECT_EQ(names.size(), before) << c.id << " / " << c.error;
            continue;
        }
        ASSERT_EQ(names.size(), before + 1) << c.id;
        EXPECT_EQ(names.back(), "deviceInfo");
        EXPECT_NE(m_Lines.back().find(c.expected), std::string::npos) << m_Lines.back();
        // This deviceInfo carries the advertising part by itself, not the full record sent at the
        // start.
        EXPECT_EQ(m_Lines.back().find("os_ver"), std::string::npos) << m_Lines.back();
    }
}

TEST_F(ConnectClientTest, StartsPausesAndResumes)
{
    Service().SetSessionState(kSessionStarted);
    ASSERT_TRUE(ReachState(kConnectRunning));
    // The same start again changes nothing.
    Client().OnSessionStateChanged(kSessionStarted, Service().GetSessionId(), 0);
    EXPECT_EQ(Client().GetState(), kConnectRunning);
    // Asking for the current state is refused, as the transition test checks for other states too.
    EXPECT_FALSE(Client().RequestState(kConnectRunning));

    // Same session: straight back to Running, no fetch and no appStart.
    m_SessionClock.wall += 5000;
    Service().SetSessionState(kSessionPaused);
    m_SessionClock.wall += 1000;
    Service().SetSessionState(kSessionResumed);
    EXPECT_EQ(Client().GetState(), kConnectRunning);
    EXPECT_EQ(Archived(), (Names{"appStart", "appInstall", "deviceInfo", "appRunning"}));

    // A new session id while paused: the configuration again, and a new appStart.
    Client().OnSessionStateChanged(kSessionPaused, Service().GetSessionId(), 0);
    // The client is called directly, past the service, so the service's own session id stays the
    // same. Any id that differs from the current one will do; + 1 is the simplest.
    Client().OnSessionStateChanged(kSessionResumed, Service().GetSessionId() + 1, 0);
    EXPECT_EQ(Client().GetState(), kConnectConfigFetch);
    ASSERT_TRUE(ReachState(kConnectRunning));
    EXPECT_EQ(Archived().back(), "appStart");

    // Stop: appRunning and appStop; listener calls are ignored afterwards.
    Service().SetSessionState(kSessionStopped);
    EXPECT_EQ(Client().GetState(), kConnectStopped);
    // The stop lets go of the handler, so Archived() after this point could just read the folder.
    EXPECT_EQ(Client().GetHandler(), nullptr);
    Client().OnFileDownloaded("config", "etag", true, 200);
    EXPECT_TRUE(Client().GetValues().configETag.empty());
}

// The moves form a chain: each starts from the state the previous one left, so rows cannot be
// reordered or removed on their own.
TEST_F(ConnectClientTest, TheTransitionRulesRefuseOrRedirectMoves)
{
    struct Move
    {
        int32_t target;
        // The return value of RequestState. True means the request was accepted, not that the
        // target was reached: Running from Paused returns true here and enters the fetch.
        bool allowed;
        int32_t entered;  // the state afterwards
    };
    auto walk = [&](std::initializer_list<Move> moves) {
        for (const Move& move : moves)
        {
            // Read before the request, since the failure messages show where the move started.
            const int32_t before = Client().GetState();
            EXPECT_EQ(Client().RequestState(move.target), move.allowed) << before << " -> " << move.target;
            EXPECT_EQ(Client().GetState(), move.entered) << before << " -> " << move.target;
        }
    };
    // Idle starts only; the current state is always refused.
    walk({{kConnectIdle, false, kConnectIdle},
          {kConnectRunning, false, kConnectIdle},
          {kConnectPaused, false, kConnectIdle},
          {kConnectConfigFetch, false, kConnectIdle},
          {kConnectStopped, false, kConnectIdle}});
    // A start lands in the fetch; no configuration arrives while nothing pumps the main thread.
    Service().SetSessionState(kSessionStarted);
    ASSERT_EQ(Client().GetState(), kConnectConfigFetch);
    // From the fetch Running is entered as asked, yet from Paused and from Started the same
    // request leads to the fetch. After a stop, of the three states tried only Started is
    // accepted.
    walk({{kConnectConfigFetch, false, kConnectConfigFetch},
          {kConnectRunning, true, kConnectRunning},
          {kConnectRunning, false, kConnectRunning},
          {kConnectPaused, true, kConnectPaused},
          // No configuration applied yet: back to the fetch instead of running.
          {kConnectRunning, true, kConnectConfigFetch},
          {kConnectStopped, true, kConnectStopped},
          {kConnectRunning, false, kConnectStopped},
          {kConnectPaused, false, kConnectStopped},
          {kConnectStarted, true, kConnectStarted},
          {kConnectPaused, false, kConnectStarted},
          {kConnectStarted, false, kConnectStarted},
          {kConnectRunning, true, kConnectConfigFetch}});
}

TEST_F(ConnectClientTest, WithoutSettingsTheClientNeverStartsAndShutdownInIdleDoesNothing)
{
    // Idle has nothing to shut down, so the call reports false; the end of the test checks the
    // same with an event waiting.
    EXPECT_FALSE(Client().Shutdown());
    // The dispatch record holds its first values until the client runs.
    const TolvaEngine::CloudWebService::DispatchConfig& dispatch = Client().GetDispatchConfig();
    EXPECT_EQ(dispatch.mode, 1);
    EXPECT_EQ(dispatch.groupSize, 1);
    EXPECT_EQ(dispatch.archiveExpiry, 2592000);
    EXPECT_EQ(dispatch.continuousRequestLimit, 20);
    EXPECT_EQ(dispatch.continuousRequestTimeout, 60);
    EXPECT_TRUE(dispatch.retryIntervals.empty());
    // Empties the slot only. The settings object stays alive in m_Settings, and TearDown destroys
    // it.
    SetGameManagerByIndex(kTolvaConnectSettingsIndex, nullptr);
    Service().SetSessionState(kSessionStarted);
    EXPECT_EQ(Client().GetState(), kConnectIdle);
    CloudServiceEvent waiting("waiting", 0);
    Client().SendEvent(waiting, kSendImmediate);
    // Even an event marked for immediate sending waits while the client is idle.
    EXPECT_EQ(Client().GetPendingCount(), 1u);
    EXPECT_FALSE(Client().Shutdown());
}

TEST_F(ConnectClientTest, TheClientHoldsTheEarlyLoopSlotWhileItExistsAndTheAnalyticsSlotStaysEmpty)
{
    // The slots are not part of the module, so this reference stays good across the cleanup below.
    PlayerLoopSlots& slots = GetPlayerLoopSlots();
    EXPECT_NE(slots.steps[kPlayerLoopSlotConnectClientUpdate], nullptr);
    EXPECT_EQ(slots.steps[kPlayerLoopSlotAnalyticsStep], nullptr);
    CleanupTolvaConnectModule();
    EXPECT_EQ(slots.steps[kPlayerLoopSlotConnectClientUpdate], nullptr);
    EXPECT_EQ(slots.steps[kPlayerLoopSlotAnalyticsStep], nullptr);
    // Puts back what SetUp made, so that TearDown finds the module as it does in the other tests.
    InitializeTolvaConnectModule();
}

// Values on both sides of the range are tried along with its upper end: 3 and -1 become 0, while 2
// is kept.
TEST_F(ConnectClientTest, InitModeOutsideTheRangeCountsAsZero)
{
    for (const int32_t mode : {3, -1, 2})
    {
        // The client takes the mode when a session starts, so it is set before the start, and the
        // stop at the end of the loop makes the next start a real one.
        m_Settings->m_TestInitMode = mode;
        Service().SetSessionState(kSessionStarted);
        EXPECT_EQ(Client().GetInitMode(), mode == 2 ? 2 : 0) << mode;
        Service().SetSessionState(kSessionStopped);
    }
}

TEST_F(ConnectClientTest, WithoutAPersistentDataPathTheValuesLiveInThePreferences)
{
    // A root under a plain file cannot hold the documents folder: the persistent data path is empty.
    const std::string blocker = m_Root + "/blocker";
    // The temporary stream creates an empty plain file and closes it at the end of the statement.
    // No folder can be created beneath a file, which is what makes the path fail.
    std::ofstream(blocker) << "";
    SetPlatformFoldersRoot(blocker.c_str());
    // Stored as if by an earlier run: app_installed makes the client send appUpdate instead of
    // appInstall, and custom_event_time must come through unchanged.
    m_Prefs.values[kPrefAnalyticsValues] = R"({"app_installed": true, "custom_event_time": 42})";
    Service().SetSessionState(kSessionStarted);
    // Held in a variable so that the folder root is set again before the assertion, which leaves
    // the test at once when it fails.
    const bool running = ReachState(kConnectRunning);
    SetPlatformFoldersRoot("");
    ASSERT_TRUE(running);
    // Installed before, no versions stored: appUpdate with both versions.
    EXPECT_EQ(Archived(), (Names{"appStart", "appUpdate", "deviceInfo"}));
    const std::string saved = m_Prefs.values[kPrefAnalyticsValues];
    // The two versions were added between the values that were already there.
    EXPECT_NE(saved.find(R"("app_installed":true,"engine_ver":"2017.3.1f1","app_ver":"1.0","custom_event_time":42)"),
              std::string::npos)
        << saved;
    EXPECT_FALSE(std::filesystem::exists(m_Root + "/persistent/Tolva/local./Analytics/values"));
}

TEST_F(ConnectClientTest, TheCachedConfigurationSteersTheClient)
{
    // Written before the session starts, so the client finds a configuration and values as though
    // an earlier run had left them.
    const std::string folder = m_Root + "/persistent/Tolva/local./Analytics";
    std::filesystem::create_directories(folder);
    {
        // The inner block closes both streams; without it the text could still sit in their
        // buffers when the client reads the files.
        std::ofstream config(folder + "/config");
        config << R"({"connect": {"protocol_version": 0, "app_running_timeout_in_sec": [0, 45],
                     "session": {"grouping": {"max_num_in_group": 7}}},
                     "prefs": {"level": 3, "speed": 1.5}})";
        std::ofstream values(folder + "/values");
        // The largest unsigned 64-bit value. A signed integer or a double on the way through load
        // and save could not hold it exactly, so the check further down would notice.
        values << R"({"app_installed": true, "custom_event_time": 18446744073709551615})";
    }
    Service().SetSessionState(kSessionStarted);
    ASSERT_TRUE(ReachState(kConnectRunning));
    // Without player settings the local project id is empty.
    EXPECT_EQ(Client().GetAppId(), "local.");
    EXPECT_EQ(Client().GetProtocolVersion(), 0);
    // The schedule is [0, 45]: the leading 0 does not serve as an interval and 45 is the current
    // one.
    EXPECT_EQ(Client().GetCurrentInterval(), 45);
    EXPECT_EQ(Client().GetDispatchConfig().groupSize, 7);
    // Installed before, no versions stored: appUpdate with both versions, then deviceInfo;
    // the plain envelopes name the event at the top level.
    EXPECT_EQ(Archived(), (Names{"appStart", "appUpdate", "deviceInfo"}));
    // Tests the start of the line, including the "(1)" that stands before the JSON text.
    EXPECT_EQ(m_Lines[0].rfind(R"((1){"type":"appStart","ts":)", 0), 0u) << m_Lines[0];
    EXPECT_NE(Line("appUpdate").find(R"("tolva_ver":"2017.3.1f1","app_ver":"1.0")"), std::string::npos);
    // The custom value went through the load and the save unchanged.
    EXPECT_NE(cloudtest::ReadText(folder + "/values").find(R"("custom_event_time":18446744073709551615)"), std::string::npos);
    // The remote settings were read (twice: the cached text and the answer) and scripts told.
    Frames([&] { return m_Managed.remoteSettingsUpdates == 2; });
    EXPECT_EQ(m_Managed.remoteSettingsUpdates, 2);
    RemoteSettingsStore::Value value;
    // Asserted rather than expected, because the value's type is looked at next and means nothing
    // unless it was found.
    ASSERT_TRUE(Client().GetRemoteSettings().Get("speed", value));
    EXPECT_EQ(value.type, RemoteSettingsStore::kFloat);

    // A protocol version of -1 keeps the current one; an empty schedule means an hour.
    Client().GetConfig().protocolVersion = -1;
    // The parsed configuration is changed in place and has no effect until ApplyConfig runs.
    Client().GetConfig().appRunningTimeouts.clear();
    Client().ApplyConfig();
    // Still the 0 that came from the cached file.
    EXPECT_EQ(Client().GetProtocolVersion(), 0);
    EXPECT_EQ(Client().GetCurrentInterval(), 3600);
}

// The configuration is asked for with the common header; the answer steers the client.
TEST_F(ConnectClientTest, TheConfigurationIsRequestedWithTheCommonHeaderAndItsAnswerApplied)
{
    // Answers each request with the same small configuration, whatever its path, and keeps the
    // requests for the checks below.
    LoopbackHTTPServer server([](const LoopbackHTTPServer::Request&) {
        return LoopbackHTTPServer::Plain(200, "OK", R"({"connect": {"session": {"grouping": {"max_num_in_group": 9}}}})");
    });
    // The server has to exist first to supply the address, and the address has to be set before
    // the session starts the fetch.
    m_Settings->m_TestConfigUrl = server.URL("/config").c_str();
    Service().SetSessionState(kSessionStarted);
    ASSERT_TRUE(ReachState(kConnectRunning));
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/config");
    const std::string* accept = requests[0].Header("Accept");
    const std::string* type = requests[0].Header("Content-Type");
    EXPECT_EQ(accept != nullptr ? *accept : "<none>", "*/*");
    EXPECT_EQ(type != nullptr ? *type : "<none>", "application/json");
    EXPECT_EQ(requests[0].body.rfind(R"({"common":{"appid":"local.","userid":)", 0), 0u) << requests[0].body;
    EXPECT_NE(requests[0].body.find(R"("platform":"iPhonePlayer")"), std::string::npos) << requests[0].body;
    EXPECT_EQ(requests[0].body.back(), '}');
    // The group size starts at 1, so 9 can only have come from the server's answer.
    EXPECT_EQ(Client().GetDispatchConfig().groupSize, 9);
}

// The configuration is applied at the end of the fetch, and with "enabled" false the client goes
// to Paused where it would otherwise go to Running.
TEST_F(ConnectClientTest, AnalyticsSwitchedOffParksTheClientAndDropsPendingEvents)
{
    const std::string folder = m_Root + "/persistent/Tolva/local./Analytics";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/config") << R"({"connect": {"enabled": false}, "prefs": 5})";
    Service().SetSessionState(kSessionStarted);
    CloudServiceEvent dropped("dropped", 0);
    // Sent while the fetch is under way, so it is in the pending list when the configuration
    // switches the client off.
    Client().SendEvent(dropped, 0);
    ASSERT_TRUE(ReachState(kConnectPaused));
    // "dropped" is gone; the pause's own appRunning waits, as later events will.
    EXPECT_EQ(Client().GetPendingCount(), 1u);
    // Not even appStart was sent.
    EXPECT_TRUE(Archived().empty());
    // "prefs" that is not an object tells scripts nothing.
    for (int i = 0; i < 3; ++i)
        GetBackgroundWorker()->RunMainThreadCallbacks();
    // The main thread callbacks have just been run, so a notice that was merely waiting would have
    // been counted by now.
    EXPECT_EQ(m_Managed.remoteSettingsUpdates, 0);
}

TEST_F(ConnectClientTest, ThePeriodicAppRunningFollowsTheScheduleOnlyWhileSwitchedOnAndRunning)
{
    const std::string folder = m_Root + "/persistent/Tolva/local./Analytics";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/config") << R"({"connect": {"app_running_timeout_in_sec": [10, 20]}})";
    ManualPlatformClock& clock = m_Clock; // the fixture's platform clock
    Service().SetSessionState(kSessionStarted);
    ASSERT_TRUE(ReachState(kConnectRunning));
    EXPECT_EQ(Client().GetCurrentInterval(), 10);
    // The baseline leaves out the start events, so the count below covers what came after them.
    const size_t before = Archived().size();
    auto countRunning = [&] {
        const Names names = Archived();
        return std::count(names.begin() + std::ptrdiff_t(before), names.end(), std::string("appRunning"));
    };
    // The per-frame step the player loop runs.
    void (*step)() = GetPlayerLoopSlots().steps[kPlayerLoopSlotConnectClientUpdate];
    ASSERT_NE(step, nullptr);

    // Switched off (the default): nothing, however long the wait.
    clock.Set(5000.0);
    step();
    // With the report off, the step sends nothing.
    EXPECT_EQ(countRunning(), 0);

    Client().SetPeriodicReport(true);
    struct Row
    {
        double now;
        long sentSoFar;
        int32_t interval;
    };
    // The rows are one timeline and must run in order. 5010 is 10 after the first look, so one
    // event goes out and the interval becomes 20. 5029 is 19 after that, too early; 5030 is
    // exactly 20 and sends. 5050 sends again. A wait equal to the interval is enough.
    const Row rows[] = {
        {5000.0, 0, 10},  // the first look only takes the time
        {5009.0, 0, 10},  // not yet
        {5010.0, 1, 20},  // the schedule moves to its second entry
        {5029.0, 1, 20},
        {5030.0, 2, 20},  // the last entry repeats
        {5050.0, 3, 20},
    };
    for (const Row& row : rows)
    {
        clock.Set(row.now);
        step();
        EXPECT_EQ(countRunning(), row.sentSoFar) << row.now;
        EXPECT_EQ(Client().GetCurrentInterval(), row.interval) << row.now;
    }

    // Paused: the step sends nothing of its own (the pause sends its one appRunning).
    Service().SetSessionState(kSessionPaused);
    ASSERT_EQ(Client().GetState(), kConnectPaused);
    // Taken after the pause, so the appRunning that the pause itself sends is already part of it.
    const size_t pendingBefore = Client().GetPendingCount();
    // 3950 past the last report, far beyond the interval of 20, so it is the paused state that
    // holds the event back.
    clock.Set(9000.0);
    step();
    // The pending list is compared here, as events sent in Paused wait there rather than reach the
    // archive.
    EXPECT_EQ(Client().GetPendingCount(), pendingBefore);
}

// Needs neither module nor fixture: the object is made, looked at and destroyed by hand.
TEST(ConnectSettings, SerializedFieldsAndReset)
{
    TolvaConnectSettings* settings = static_cast<TolvaConnectSettings*>(
        Object::Produce(TypeOf<TolvaConnectSettings>(), TypeOf<TolvaConnectSettings>(), 0, kMemTest, kCreateObjectDefault));
    // Each of the three assignments differs from the value after Reset or shows that Reset leaves
    // the field alone.
    settings->m_TolvaAdsSettings.m_GameId = "game";
    settings->m_TolvaAnalyticsSettings.m_TestEventUrl = "url";
    settings->m_TestInitMode = 2;
    settings->Reset();
    EXPECT_EQ(settings->m_TestInitMode, 0);
    EXPECT_TRUE(settings->m_TolvaAdsSettings.m_GameId.empty());
    EXPECT_TRUE(settings->m_TolvaAdsSettings.m_InitializeOnStartup);
    // Reset clears the ads game id but does not touch this nested field, so a caller cannot count
    // on it for a blank analytics record.
    EXPECT_EQ(settings->m_TolvaAnalyticsSettings.m_TestEventUrl, "url");
    TypeTree tree;
    GenerateObjectTypeTree(*settings, tree, 0);
    std::vector<std::string> topLevel;
    // Level 1 is directly below the root, so fields inside the nested settings are left out.
    for (const TypeTreeNode& node : tree.m_Nodes)
        if (node.m_Level == 1)
            topLevel.push_back(tree.GetString(node.m_NameStrOffset));
    // Names and order are both compared, so renaming, moving or adding a serialized field shows up
    // here.
    EXPECT_EQ(topLevel, (std::vector<std::string>{"m_Enabled", "m_TestMode", "m_TestEventUrl", "m_TestConfigUrl", "m_TestInitMode",
                                                  "CrashReportingSettings", "TolvaPurchasingSettings", "TolvaAnalyticsSettings",
                                                  "TolvaAdsSettings", "PerformanceReportingSettings"}));
    EXPECT_EQ(TypeOf<TolvaConnectSettings>()->persistentTypeID, 310);
    DestroySingleObject(settings);
}

TEST(CloudWebServicesManagerObject, IsTheManagerOfEntryNineteenWithoutFields)
{
    EXPECT_EQ(TypeOf<CloudWebServicesManager>()->persistentTypeID, 301);
    // The pointer accessor does not create the manager, whereas the reference accessor on the next
    // line does. The check relies on earlier tests having destroyed theirs.
    EXPECT_EQ(GetCloudWebServicesManagerPtr(), nullptr);
    CloudWebServicesManager& manager = GetCloudWebServicesManager();
    EXPECT_EQ(GetGameManagerByIndex(kCloudWebServicesManagerIndex), &manager);
    EXPECT_STREQ(GetGameManagerSlotName(kCloudWebServicesManagerIndex), "CloudWebServicesManager");
    TypeTree tree;
    GenerateObjectTypeTree(manager, tree, 0);
    // A single node is the root alone, which means that the object serializes no fields.
    ASSERT_EQ(tree.m_Nodes.size(), 1u);
    EXPECT_STREQ(tree.GetString(tree.m_Nodes[0].m_NameStrOffset), "Base");
    EXPECT_EQ(GetPlayerLoopSlots().steps[kPlayerLoopSlotCloudWebServices] != nullptr, true);
    // Destroying the manager also empties its game manager slot and its loop step, as the checks
    // below show. The reference above must not be used from here on.
    DestroyCloudWebServicesManager();
    EXPECT_EQ(GetCloudWebServicesManagerPtr(), nullptr);
    EXPECT_EQ(GetGameManagerByIndex(kCloudWebServicesManagerIndex), nullptr);
    EXPECT_EQ(GetPlayerLoopSlots().steps[kPlayerLoopSlotCloudWebServices], nullptr);
}
