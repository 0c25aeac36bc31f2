#include "online/analytics/TolvaConnectService.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/time.h>

#include "core/callbacks/GlobalCallbacks.h"
#include "core/handles/Identifiers.h"
#include "core/text/StringUtilities.h"
#include "files/async/AsyncReadManager.h"
#include "player/platform/ShellScriptServices.h"
#include "player/settings/PlayerSettings.h"

const char* const kPrefSessionId = "tolva.player_sessionid";
const char* const kPrefSessionElapsed = "tolva.player_session_elapsed_time";
const char* const kPrefSessionBackground = "tolva.player_session_background_time";
const char* const kPrefCloudUserId = "tolva.cloud_userid";

namespace
{
class SystemConnectSessionClock : public ConnectSessionClock
{
public:
    uint64_t GetWallClockMilliseconds() override
    {
        timeval now;
        if (gettimeofday(&now, nullptr) != 0)
            return 0;
        return uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_usec) / 1000u;
    }
    uint64_t GetMonotonicNanoseconds() override
    {
        return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
    }
};

class NullConnectSessionManagedCalls : public ConnectSessionManagedCalls
{
public:
    void CallSessionStateChanged(int32_t, int64_t, int64_t, bool) override {}
};

SystemConnectSessionClock gSystemClock;
ConnectSessionClock* gClock = &gSystemClock;
NullConnectSessionManagedCalls gNullManagedCalls;
ConnectSessionManagedCalls* gManagedCalls = &gNullManagedCalls;

// Kept across a preferences delete-all.
core::string gBackupUserId;
uint64_t gBackupSessionId = 0;
uint64_t gBackupElapsed = 0;
uint64_t gBackupBackground = 0;

const char kNoUserId[] = "00000000000000000000000000000000";
const char kUserIdKey[] = "\"userid\":\"";

// An absent key reads as 0; so does text that is not a number.
uint64_t ReadNumberPreference(const char* key)
{
    const core::string text = GetShellScriptServices().GetPreferenceString(key, "0");
    return StringToUInt64(text.c_str());
}

void WriteNumberPreference(const char* key, uint64_t value)
{
    GetShellScriptServices().SetPreferenceString(key, UInt64ToString(value).c_str());
}

bool ReadWholeFile(const std::string& path, std::string& text)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    char chunk[4096];
    size_t read;
    while ((read = std::fread(chunk, 1, sizeof(chunk), file)) > 0)
        text.append(chunk, read);
    std::fclose(file);
    return true;
}
} // namespace

void SetConnectSessionClock(ConnectSessionClock* clock)
{
    gClock = clock != nullptr ? clock : &gSystemClock;
}

void SetConnectSessionManagedCalls(ConnectSessionManagedCalls* calls)
{
    gManagedCalls = calls != nullptr ? calls : &gNullManagedCalls;
}

ConnectSessionManagedCalls& GetConnectSessionManagedCalls() { return *gManagedCalls; }


TolvaConnectService::TolvaConnectService()
{
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.pauseStateChanged.Register(&OnPause, this);
    callbacks.playerQuitting.Register(&OnStop, this);
    callbacks.exitPlayMode.Register(&OnStop, this);
    // The engine's shutdown ends a session that no quit notice ended.
    callbacks.beforeShutdownObjectDestruction.Register(&OnStop, this);
    m_HooksRegistered = true;
}

TolvaConnectService::~TolvaConnectService()
{
    if (!m_HooksRegistered)
        return;
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.pauseStateChanged.Unregister(&OnPause, this);
    callbacks.playerQuitting.Unregister(&OnStop, this);
    callbacks.exitPlayMode.Unregister(&OnStop, this);
    callbacks.beforeShutdownObjectDestruction.Unregister(&OnStop, this);
}

void TolvaConnectService::OnPause(const void* service, bool suspended)
{
    static_cast<TolvaConnectService*>(const_cast<void*>(service))->SetSessionState(suspended ? kSessionPaused : kSessionResumed);
}

void TolvaConnectService::OnStop(const void* service)
{
    static_cast<TolvaConnectService*>(const_cast<void*>(service))->SetSessionState(kSessionStopped);
}

void TolvaConnectService::OnSceneLoaded(const void* service, int32_t loadMode)
{
    if (loadMode == 2 || loadMode == 4)
        static_cast<TolvaConnectService*>(const_cast<void*>(service))->SetSessionState(kSessionStarted);
}

void TolvaConnectService::SetSessionState(int32_t state)
{
    if (state == m_State || (m_State == kSessionStopped && state != kSessionStarted))
        return;
    const uint64_t now = gClock->GetWallClockMilliseconds();
    m_State = state;
    bool newSession = false;
    if (state == kSessionStarted || state == kSessionResumed)
    {
        if (state == kSessionStarted)
        {
            m_SessionId = ReadNumberPreference(kPrefSessionId);
            m_Elapsed = ReadNumberPreference(kPrefSessionElapsed);
            m_BackgroundTime = ReadNumberPreference(kPrefSessionBackground);
        }
        m_ResumeTime = now;
        if (m_SessionId == 0 || int64_t(now - m_BackgroundTime) > kNewSessionAfterMilliseconds || m_Elapsed == 0)
        {
            newSession = true;
            m_Elapsed = 0;
            m_SessionId = MakeSessionId(uint32_t(gClock->GetMonotonicNanoseconds()));
            WriteNumberPreference(kPrefSessionId, m_SessionId);
            WriteNumberPreference(kPrefSessionElapsed, m_Elapsed);
        }
    }
    else
    {
        m_Elapsed += m_ResumeTime != 0 ? now - m_ResumeTime : 0;
        m_BackgroundTime = now;
        WriteNumberPreference(kPrefSessionElapsed, m_Elapsed);
        WriteNumberPreference(kPrefSessionBackground, m_BackgroundTime);
    }
    GlobalCallbacks::Get().analyticsSessionStateChanged.Invoke(m_State, m_SessionId, m_Elapsed);
    gManagedCalls->CallSessionStateChanged(m_State, int64_t(m_SessionId), int64_t(m_Elapsed), newSession);
}

uint64_t TolvaConnectService::GetSessionElapsed() const
{
    if ((m_State == kSessionStarted || m_State == kSessionResumed) && m_ResumeTime != 0)
        return m_Elapsed + (gClock->GetWallClockMilliseconds() - m_ResumeTime);
    return m_Elapsed;
}

uint64_t TolvaConnectService::MakeSessionId(uint32_t seed)
{
    const uint32_t w = seed * 1790253981u + 1900727103u;
    const uint32_t t = seed ^ (seed << 11);
    const uint32_t r = w ^ (w >> 19) ^ t ^ (t >> 8);
    return (uint64_t(r & 0x7FFFFFFFu) << 32) | r;
}

std::string TolvaConnectService::ScanEarlierUserId(const std::string& text)
{
    const size_t key = text.find(kUserIdKey);
    if (key == std::string::npos)
        return std::string();
    const size_t start = key + sizeof(kUserIdKey) - 1;
    const size_t end = text.find('"', start);
    if (end == std::string::npos)
        return std::string();
    return text.substr(start, end - start);
}

std::string TolvaConnectService::FindEarlierUserId(const std::string& dataPath, const std::string& projectId)
{
    const char* const folders[] = {"/Tolva/%s/Analytics", "/Tolva/%s/Cloud/Analytics"};
    for (const char* folder : folders)
    {
        char relative[512];
        std::snprintf(relative, sizeof(relative), folder, projectId.c_str());
        std::string text;
        if (ReadWholeFile(dataPath + relative + "/values", text))
            return ScanEarlierUserId(text);
    }
    return std::string();
}

core::string TolvaConnectService::GetCloudUserId()
{
    if (!m_CloudUserId.empty())
        return m_CloudUserId;
    ShellScriptServices& prefs = GetShellScriptServices();
    const core::string stored = prefs.GetPreferenceString(kPrefCloudUserId, "");
    if (!stored.empty() && stored != kNoUserId)
    {
        m_CloudUserId = stored;
        return m_CloudUserId;
    }
    const PlayerSettings* settings = GetPlayerSettings();
    const std::string earlier = FindEarlierUserId(GetPersistentDataPath().c_str(), settings != nullptr ? settings->cloudProjectId.c_str() : "");
    if (!earlier.empty())
    {
        m_CloudUserId = earlier.c_str();
        prefs.SetPreferenceString(kPrefCloudUserId, m_CloudUserId);
        return m_CloudUserId;
    }
    uint8_t uuid[16];
    CreateUUID(uuid);
    char hex[33];
    for (int i = 0; i < 16; ++i)
        std::snprintf(hex + 2 * i, 3, "%02x", uuid[i]);
    m_CloudUserId = hex;
    prefs.SetPreferenceString(kPrefCloudUserId, m_CloudUserId);
    prefs.SavePreferences();
    return m_CloudUserId;
}

void TolvaConnectService::OnPreferencesDeleteAll(bool after)
{
    ShellScriptServices& prefs = GetShellScriptServices();
    if (!after)
    {
        gBackupUserId = prefs.GetPreferenceString(kPrefCloudUserId, "");
        gBackupSessionId = ReadNumberPreference(kPrefSessionId);
        gBackupElapsed = ReadNumberPreference(kPrefSessionElapsed);
        gBackupBackground = ReadNumberPreference(kPrefSessionBackground);
        return;
    }
    if (!gBackupUserId.empty())
        prefs.SetPreferenceString(kPrefCloudUserId, gBackupUserId);
    if (gBackupSessionId != 0)
        WriteNumberPreference(kPrefSessionId, gBackupSessionId);
    if (gBackupElapsed != 0)
        WriteNumberPreference(kPrefSessionElapsed, gBackupElapsed);
    if (gBackupBackground != 0)
        WriteNumberPreference(kPrefSessionBackground, gBackupBackground);
}
