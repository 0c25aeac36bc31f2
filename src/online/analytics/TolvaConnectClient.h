#pragma once
// The engine's analytics client: follows the player's session, fetches the remote
// configuration, reports the application's life-cycle events and keeps a few values across
// runs. It does no networking itself: its CloudServiceHandler (the "Analytics" service)
// stores files, downloads the configuration and queues, archives and posts the envelopes.
//
// Main thread, except OnFileLoaded, which the handler's worker thread calls.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "core/analytics/AnalyticsClientState.h"
#include "online/analytics/ConnectConfig.h"
#include "online/analytics/ConnectEvents.h"
#include "online/analytics/PersistentValues.h"
#include "online/cloud/CloudServiceHandler.h"

enum ConnectClientState : int32_t
{
    kConnectIdle = 0,
    kConnectStarted = 1,
    kConnectConfigFetch = 2,
    kConnectRunning = 3,
    kConnectPaused = 4,
    kConnectStopped = 5,
};

// Bit 0 of SendEvent's flags: hand the event to the handler even when not running.
inline constexpr uint32_t kSendImmediate = 1u;

class BaseTolvaConnectClient : public ICloudServiceHandlerListener
{
public:
    BaseTolvaConnectClient();
    ~BaseTolvaConnectClient() override;
    BaseTolvaConnectClient(const BaseTolvaConnectClient&) = delete;
    BaseTolvaConnectClient& operator=(const BaseTolvaConnectClient&) = delete;

    void OnFileDownloaded(const std::string& fileName, const std::string& etag, bool changed, int32_t status) override;
    void OnFileLoaded(const std::string& fileName, const std::string& text, bool read) override;
    // Stops the client (Stopped) and lets the handler go; false in Idle, without a handler
    // or inside a transition.
    virtual bool Shutdown();
    virtual bool QueueEnvelope(TolvaEngine::CloudWebService::EventEnvelope* envelope, uint32_t flags);
    virtual void SendEvent(TolvaEngine::CloudWebService::CloudServiceEvent& event, uint32_t flags);

    // The session-state hook: (state, session id, elapsed milliseconds).
    void OnSessionStateChanged(int32_t state, uint64_t sessionId, uint64_t elapsed);
    // The only way the state changes; false when the rules refuse the move.
    bool RequestState(int32_t target);
    // Main thread: takes the switch, the protocol version and the schedule from the
    // configuration and, while fetching, moves on to Running (or Paused when switched off).
    void ApplyConfig();
    // Per frame: the periodic appRunning, only while the switch is on and running.
    void UpdatePeriodicReport();
    void SaveValues();
    void LoadValues();
    void RequestConfig();

    uint64_t GetGeneration() const { return m_Generation; }
    int32_t GetState() const { return m_State.load(std::memory_order_acquire); }
    int32_t GetProtocolVersion() const { return m_ProtocolVersion; }
    int32_t GetInitMode() const { return m_InitMode; }
    const std::string& GetAppId() const { return m_AppId; }
    const TolvaEngine::Connect::ConnectHeader& GetHeader() const { return m_Header; }
    TolvaEngine::Connect::ConnectConfig& GetConfig() { return m_Config; }
    TolvaEngine::Connect::ConfigListenerMap& GetConfigListeners() { return *m_ConfigListeners; }
    TolvaEngine::Connect::PersistentValues& GetValues() { return *m_Values; }
    const TolvaEngine::CloudWebService::DispatchConfig& GetDispatchConfig() const { return m_DispatchConfig; }
    CloudServiceHandler* GetHandler() const { return m_Handler; }
    size_t GetPendingCount();
    int32_t GetCurrentInterval() const { return m_CurrentInterval; }
    void SetPeriodicReport(bool on) { m_PeriodicReport = on; }

protected:
    virtual CloudServiceHandler* CreateServiceHandler() = 0;
    virtual void OnEnterStarted();
    virtual void OnEnterConfigFetch(int32_t previous);
    virtual void OnEnterRunning();
    virtual void ReportRunningAndSave();
    virtual void OnEnterPaused();
    virtual void OnEnterStopped(int32_t previous);
    virtual void SendAppRunning() = 0;
    // The advertising identifier's answer: (id, tracking enabled, error text).
    virtual void OnAdsIdRetrieved(const core::string& identifier, bool trackingEnabled, const core::string& errorText) = 0;

    bool Initialise();
    void DeviceCheck(bool installedBefore);
    void DropPending();
    static void ReadConnectConfig(const void* client, const std::string& key, const rapidjson::Value& root);

    std::atomic<int32_t> m_State{kConnectIdle};
    int32_t m_ProtocolVersion = 1;
    const char* m_ServiceName = "analytics";
    std::string m_AppId;
    std::string m_CloudProjectId;
    std::string m_LocalProjectId;
    int32_t m_InitMode = 0;
    std::string m_ConfigUrlOverride;
    std::string m_EventsUrlOverride;
    std::string m_NewEventsUrlOverride;
    uint32_t m_LastReportTime = 0;
    uint32_t m_ScheduleIndex = 0;
    int32_t m_CurrentInterval = 3600;
    bool m_PeriodicReport = false;
    bool m_NewSession = false;
    bool m_UseFiles = false;
    std::atomic<bool> m_ConfigApplied{false};
    std::atomic<bool> m_CachedConfigLoaded{false};
    bool m_EnabledByConfig = true;
    bool m_InTransition = false;
    bool m_ConnectListenerRegistered = false;
    TolvaEngine::CloudWebService::DispatchConfig m_DispatchConfig;
    CloudServiceHandler* m_Handler = nullptr;
    std::mutex m_Mutex;
    std::vector<TolvaEngine::CloudWebService::EventEnvelope*> m_Pending;
    // The device-info cache: what the last check saw.
    std::string m_SeenOsVersion;
    std::string m_SeenAppVersion;
    std::string m_SeenEngineVersion;
    bool m_SeenDebugBuild = false;
    TolvaEngine::Connect::ConnectHeader m_Header;
    TolvaEngine::Connect::ConfigListenerMap* m_ConfigListeners;
    TolvaEngine::Connect::ConnectConfig m_Config;
    TolvaEngine::Connect::PersistentValues* m_Values = nullptr;
    // Main-thread callbacks queued by this client find it again through this number.
    uint64_t m_Generation;
};

class TolvaConnectClient : public BaseTolvaConnectClient, public AdvertisingIdentifierListener
{
public:
    TolvaConnectClient();
    ~TolvaConnectClient() override;

    // The session hook, the "prefs" listener and the per-frame step; once.
    void RegisterHooks();
    void UnregisterHooks();
    // The provider's listener call; forwards to OnAdsIdRetrieved.
    void OnAdvertisingIdentifier(const core::string& identifier, bool trackingEnabled, const core::string& errorText) override;
    const TolvaEngine::Connect::RemoteSettingsStore& GetRemoteSettings() const { return m_RemoteSettings; }

protected:
    CloudServiceHandler* CreateServiceHandler() override;
    void OnEnterStarted() override;
    void SendAppRunning() override;
    void OnAdsIdRetrieved(const core::string& identifier, bool trackingEnabled, const core::string& errorText) override;

private:
    static void OnSessionHook(const void* client, int32_t state, uint64_t sessionId, uint64_t elapsed);
    static void ReadPrefs(const void* client, const std::string& key, const rapidjson::Value& root);

    TolvaEngine::Connect::PersistentValues m_OwnValues;
    TolvaEngine::Connect::RemoteSettingsStore m_RemoteSettings;
    bool m_HooksRegistered = false;
};

// The process-wide client; null before the module starts and after it ends.
TolvaConnectClient* GetTolvaConnectClient();
