#pragma once
// What a player session is: the service follows the player's start, pause, resume and quit,
// keeps the session id and its elapsed time in the preferences across pauses and runs,
// begins a new session after 30 minutes in the background, and tells native listeners and
// scripts of every change. It also owns the cloud user id, one per installation.
//
// Main thread only; one instance per process.
#include <cstdint>
#include <string>

#include "core/callbacks/CallbackArray.h"
#include "core/strings/String.h"

enum AnalyticsSessionState : int32_t
{
    kSessionStopped = 0,
    kSessionStarted = 1,
    kSessionPaused = 2,
    kSessionResumed = 3,
};

// Wall-clock milliseconds (the time of day) and the monotonic clock that seeds session ids.
class ConnectSessionClock
{
public:
    virtual ~ConnectSessionClock() = default;
    virtual uint64_t GetWallClockMilliseconds() = 0;
    virtual uint64_t GetMonotonicNanoseconds() = 0;
};
// Null restores the system clocks.
void SetConnectSessionClock(ConnectSessionClock* clock);

// The managed side's session notification; installed by the scripting layer. The Null
// default tells nobody.
class ConnectSessionManagedCalls
{
public:
    virtual ~ConnectSessionManagedCalls() = default;
    virtual void CallSessionStateChanged(int32_t state, int64_t sessionId, int64_t elapsed, bool newSession) = 0;
    // RemoteSettings.CallOnUpdate: the remote settings were refilled.
    virtual void CallRemoteSettingsUpdated() {}
};
ConnectSessionManagedCalls& GetConnectSessionManagedCalls();
void SetConnectSessionManagedCalls(ConnectSessionManagedCalls* calls);


extern const char* const kPrefSessionId;          // "tolva.player_sessionid"
extern const char* const kPrefSessionElapsed;     // "tolva.player_session_elapsed_time"
extern const char* const kPrefSessionBackground;  // "tolva.player_session_background_time"
extern const char* const kPrefCloudUserId;        // "tolva.cloud_userid"

class TolvaConnectService
{
public:
    // A background stretch longer than this begins a new session.
    static const int64_t kNewSessionAfterMilliseconds = 1800000;

    // Registers the pause, quit and play-mode-exit hooks; the destructor removes them.
    TolvaConnectService();
    virtual ~TolvaConnectService();
    TolvaConnectService(const TolvaConnectService&) = delete;
    TolvaConnectService& operator=(const TolvaConnectService&) = delete;

    void SetSessionState(int32_t state);
    int32_t GetSessionState() const { return m_State; }
    uint64_t GetSessionId() const { return m_SessionId; }
    // In the started and resumed states, the stored elapsed time plus the current stretch.
    uint64_t GetSessionElapsed() const;
    core::string GetCloudUserId();

    // The hooks' entries, public so the owner of each notification can be driven directly.
    static void OnPause(const void* service, bool suspended);
    static void OnStop(const void* service);
    // Scene-loaded notification: a new session state 1 after the load modes that run the
    // after-load initialisers (2 and 4).
    static void OnSceneLoaded(const void* service, int32_t loadMode);
    // The preferences' delete-all notification, before (false) and after (true) the deletion:
    // the analytics keys survive it.
    static void OnPreferencesDeleteAll(bool after);

    // One xorshift step over the seed; the high half has bit 31 cleared.
    static uint64_t MakeSessionId(uint32_t seed);
    // The user id an earlier analytics data file holds after "userid":"; empty when none.
    static std::string ScanEarlierUserId(const std::string& text);
    // The user id of the earlier data files under the data folder for the project; empty
    // when neither file opens or it holds none.
    static std::string FindEarlierUserId(const std::string& dataPath, const std::string& projectId);

private:
    bool m_HooksRegistered = false;
    int32_t m_State = kSessionStopped;
    uint64_t m_SessionId = 0;
    uint64_t m_Elapsed = 0;
    uint64_t m_ResumeTime = 0;
    uint64_t m_BackgroundTime = 0;
    core::string m_CloudUserId;
};
