/*
 * Runs the analytics client as a state machine driven by session changes and by the service
 * handler's file callbacks. A session start leads from Started through ConfigFetch to Running, or
 * to Paused when the configuration disables the client; the OnEnter functions do the work of each
 * state. Configuration text goes to the listeners as it arrives, and the steps that change state
 * are queued to the main thread. Events are serialised into reference-counted envelopes, which go
 * to the handler or wait in a mutex-guarded list until Running is entered. Remembered values
 * decide whether install, update and device reports are sent.
 */
#include "online/analytics/TolvaConnectClient.h"

#include <sys/time.h>

#include <rapidjson/document.h>

#include "core/callbacks/GlobalCallbacks.h"
#include "core/config/CommandLine.h"
#include "core/handles/Identifiers.h"
#include "core/jobs/BackgroundWorker.h"
#include "core/memory/MemoryManager.h"
#include "files/async/AsyncReadManager.h"
#include "online/analytics/TolvaConnectModule.h"
#include "online/analytics/TolvaConnectService.h"
#include "online/analytics/TolvaConnectSettings.h"
#include "player/platform/PlatformClock.h"
#include "player/platform/PlatformInfo.h"
#include "player/platform/ShellScriptServices.h"
#include "player/settings/PlayerSettings.h"

using namespace TolvaEngine::Connect;
using TolvaEngine::CloudWebService::CloudServiceEvent;
using TolvaEngine::CloudWebService::EventEnvelope;

namespace
{
// Each client takes the next number, so a queued step can tell its own client from a later one,
// even if both had the same address.
std::atomic<uint64_t> gNextGeneration{1};

// 5 seconds and 250000 microseconds give 5250. A failed clock read gives 0.
uint64_t WallClockMilliseconds()
{
    timeval now;
    if (gettimeofday(&now, nullptr) != 0)
        return 0;
    return uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_usec) / 1000u;
}

// A main-thread step that runs only while the client that queued it is still the
// process's client.
struct ClientCallback
{
    uint64_t generation;
    void (*step)(BaseTolvaConnectClient& client);
};

// Looks the client up again when the step runs, since the one that queued it may be gone by then.
// The callback object is freed whether or not the step ran.
void RunClientCallback(void* data)
{
    ClientCallback* callback = static_cast<ClientCallback*>(data);
    TolvaConnectClient* client = GetTolvaConnectClient();
    if (client != nullptr && client->GetGeneration() == callback->generation)
        callback->step(*client);
    TOLVA_DELETE(callback, kMemCloudService);
}

void QueueOnMainThread(uint64_t generation, void (*step)(BaseTolvaConnectClient& client))
{
    // Without a worker nothing is allocated and the step is dropped. Otherwise RunClientCallback
    // owns the object and frees it.
    if (BackgroundWorker* worker = GetBackgroundWorker())
        worker->QueueMainThreadCallback(&RunClientCallback, TOLVA_NEW(ClientCallback, kMemCloudService){generation, step});
}

// The remembered values are loaded before the request, so the hash and install flag are in place
// before the answer can lead to Running.
void FirstConfigLoaded(BaseTolvaConnectClient& client)
{
    client.LoadValues();
    client.RequestConfig();
}

void ConfigLoaded(BaseTolvaConnectClient& client)
{
    // In any other state the step does nothing, so a late load cannot move a paused or running
    // client.
    if (client.GetState() == kConnectConfigFetch)
        client.ApplyConfig();
}

// Uses no client data and therefore needs no generation check.
void NotifyRemoteSettings(void*) { GetConnectSessionManagedCalls().CallRemoteSettingsUpdated(); }
} // namespace

// ---- Base client -------------------------------------------------------------------------------
BaseTolvaConnectClient::BaseTolvaConnectClient()
    : m_ConfigListeners(TOLVA_NEW(ConfigListenerMap, kMemCloudService)()), m_Generation(gNextGeneration.fetch_add(1))
{
    // Until the first entry into Running fills it from the configuration.
    m_DispatchConfig.mode = 1;
    m_DispatchConfig.groupSize = 1;
    m_DispatchConfig.archiveExpiry = 2592000;
    m_DispatchConfig.continuousRequestLimit = 20;
    m_DispatchConfig.continuousRequestTimeout = 60;
}

// The handler part matters only if Shutdown did not run, since Shutdown leaves m_Handler null.
// Detaching comes before the release so that the handler stops reporting to an object being
// destroyed.
BaseTolvaConnectClient::~BaseTolvaConnectClient()
{
    DropPending();
    if (m_Handler != nullptr)
    {
        m_Handler->DetachListener(this);
        m_Handler->Release();
        m_Handler = nullptr;
    }
    m_ConfigListeners->Release();
}

// Takes m_Mutex, which is not recursive, so it must not be called with that lock held.
size_t BaseTolvaConnectClient::GetPendingCount()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Pending.size();
}

// Swaps the list out under the lock and releases the envelopes after it, so no Release runs while
// m_Mutex is held. Each waiting envelope carries one reference, handed over by QueueEnvelope.
void BaseTolvaConnectClient::DropPending()
{
    std::vector<EventEnvelope*> dropped;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        dropped.swap(m_Pending);
    }
    for (EventEnvelope* envelope : dropped)
        envelope->Release();
}

void BaseTolvaConnectClient::OnSessionStateChanged(int32_t state, uint64_t sessionId, uint64_t)
{
    // Must be compared before the next line overwrites the old id. OnEnterRunning and the way out
    // of Paused both depend on this flag.
    m_NewSession = sessionId != m_Header.sessionid;
    m_Header.sessionid = sessionId;
    if (state == kSessionPaused)
    {
        RequestState(kConnectPaused);
        return;
    }
    // Goes through Shutdown and not only a state request, because the handler and the
    // configuration listener are given up too.
    if (state == kSessionStopped)
    {
        Shutdown();
        return;
    }
    const int32_t current = GetState();
    // An idle or stopped client accepts no state but Started, so Initialise has to come before any
    // request for Running.
    if ((current == kConnectIdle || current == kConnectStopped) && !Initialise())
        return;
    if (state == kSessionStarted || m_NewSession)
    {
        // True already when the client has only moved on to ConfigFetch; the advertising
        // identifier is asked for without waiting for Running.
        if (RequestState(kConnectRunning))
            if (TolvaConnectClient* self = dynamic_cast<TolvaConnectClient*>(this))
            {
                const TolvaConnectSettings* settings = GetTolvaConnectSettings();
                // Platform 11 asks whatever the ads setting says; other platforms need it enabled.
                const bool ads = GetRuntimePlatform() == 11 || (settings != nullptr && settings->m_TolvaAdsSettings.m_Enabled);
                if (ads && IsInteractiveSession())
                    if (AdvertisingIdentifierState* provider = GetAdvertisingIdentifierState())
                        provider->Request(self);
            }
        return;
    }
    // Reached when the same session resumes: a paused client can go straight back to Running if
    // its configuration was applied.
    RequestState(kConnectRunning);
}

// Takes test overrides and project identifiers from the settings, then enters Started. Without
// settings, or outside an interactive session when test mode is off, it answers false and the
// state stays as it was.
bool BaseTolvaConnectClient::Initialise()
{
    const TolvaConnectSettings* settings = GetTolvaConnectSettings();
    if (settings == nullptr)
        return false;
    if (settings->m_TestMode)
    {
        if (!settings->m_TestConfigUrl.empty())
            m_ConfigUrlOverride = settings->m_TestConfigUrl.c_str();
        // One test address replaces both event endpoints.
        if (!settings->m_TestEventUrl.empty())
            m_EventsUrlOverride = m_NewEventsUrlOverride = settings->m_TestEventUrl.c_str();
        // Modes 0 to 2 are accepted; 3 or -1, for example, becomes 0.
        m_InitMode = (settings->m_TestInitMode >= 0 && settings->m_TestInitMode <= 2) ? settings->m_TestInitMode : 0;
    }
    else
    {
        if (!IsInteractiveSession())
            return false;
        m_InitMode = 0;
    }
    const PlayerSettings* player = GetPlayerSettings();
    m_CloudProjectId = player != nullptr ? player->cloudProjectId.c_str() : "";
    // The text is copied into the member before the temporary returned by GUIDToString is
    // destroyed at the end of the statement.
    m_LocalProjectId = player != nullptr ? GUIDToString(player->productGUID).c_str() : "";
    // Without a cloud project the id is built from the product GUID: a local id of "ab12" gives
    // "local.ab12".
    m_AppId = !m_CloudProjectId.empty() ? m_CloudProjectId : "local." + m_LocalProjectId;
    RequestState(kConnectStarted);
    return true;
}

// Translates the wanted state into the one actually entered and runs its entry function. True
// means a state was entered, not that it was the one asked for.
bool BaseTolvaConnectClient::RequestState(int32_t target)
{
    // Entry functions cannot start another transition: a request made while one runs is refused,
    // not queued.
    if (m_InTransition)
        return false;
    const int32_t current = GetState();
    if (target == current)
        return false;
    // Running is reached in steps. From Started it becomes ConfigFetch; from ConfigFetch it
    // becomes Running or Paused by the enabled flag; from Paused it is direct only if the
    // configuration was applied and the session is not new, otherwise it is ConfigFetch again.
    // Other targets stay as asked.
    int32_t entered = target;
    if (current == kConnectIdle || current == kConnectStopped)
    {
        if (target != kConnectStarted)
            return false;
    }
    else if (current == kConnectStarted && target == kConnectPaused)
        return false;
    else if (current == kConnectStarted && target == kConnectRunning)
        entered = kConnectConfigFetch;
    else if (current == kConnectConfigFetch && target == kConnectRunning)
        entered = m_EnabledByConfig ? kConnectRunning : kConnectPaused;
    else if (current == kConnectPaused && target == kConnectRunning)
        entered = (m_ConfigApplied.load() && !m_NewSession) ? kConnectRunning : kConnectConfigFetch;
    // Covers a request whose translated state is the present one.
    if (entered == current)
        return false;
    m_InTransition = true;
    switch (entered)
    {
        case kConnectStarted:
            OnEnterStarted();
            break;
        case kConnectConfigFetch:
            OnEnterConfigFetch(current);
            break;
        case kConnectRunning:
            OnEnterRunning();
            break;
        case kConnectPaused:
            OnEnterPaused();
            break;
        case kConnectStopped:
            OnEnterStopped(current);
            break;
        default:
            m_State.store(entered, std::memory_order_release);
            break;
    }
    m_InTransition = false;
    return true;
}

// Fills the common header and connects the client to its handler and configuration listener. It
// can run again after a shutdown, which is why the handler and the listener are each set up only
// when absent.
void BaseTolvaConnectClient::OnEnterStarted()
{
    m_State.store(kConnectStarted, std::memory_order_release);
    m_ConfigApplied = false;
    m_Header.appid = m_AppId;
    char version[64];
    // Gives "u2017.3.1f1" for the present engine version.
    snprintf(version, sizeof(version), "u%s", kConnectEngineVersion);
    m_Header.sdkVersion = version;
    m_Header.platform = GetPlatformName();
    m_Header.platformid = uint32_t(GetRuntimePlatform());
    m_Header.localprojectid = m_LocalProjectId;
    // Also makes OnEnterRunning add a "debug_device" header for the dispatcher.
    m_Header.debugDevice = GetConnectDeviceFacts().debugBuild;
    TolvaConnectService* service = GetTolvaConnectService();
    m_Header.userid = (service != nullptr && GetTolvaConnectSettings() != nullptr) ? service->GetCloudUserId().c_str() : "";
    // Without a persistent data path the values are kept in the preferences; SaveValues and
    // LoadValues both follow this flag.
    m_UseFiles = !GetPersistentDataPath().empty();
    if (m_Handler == nullptr)
    {
        // The reference added here is the client's own and is given back in Shutdown or in the
        // destructor.
        m_Handler = CreateServiceHandler();
        if (m_Handler != nullptr)
            m_Handler->AddRef();
    }
    if (!m_ConnectListenerRegistered)
        m_ConnectListenerRegistered = m_ConfigListeners->RegisterConfigListener("connect", &ReadConnectConfig, this);
    if (m_Handler != nullptr)
    {
        // The handler is initialised before the client becomes its listener.
        m_Handler->Initialize(m_AppId, uint32_t(m_InitMode));
        m_Handler->SetListener(this);
    }
}

// The pointer was registered as a BaseTolvaConnectClient pointer, so it must be cast back to
// exactly that type. This only fills m_Config; ApplyConfig later carries the enabled flag,
// protocol version and schedule over into the client.
void BaseTolvaConnectClient::ReadConnectConfig(const void* client, const std::string&, const rapidjson::Value& root)
{
    static_cast<BaseTolvaConnectClient*>(const_cast<void*>(client))->m_Config.Read(root);
}

void BaseTolvaConnectClient::OnEnterConfigFetch(int32_t previous)
{
    m_State.store(kConnectConfigFetch, std::memory_order_release);
    // The configuration was still being fetched when the client was paused, so no second request
    // is started.
    if (previous == kConnectPaused && !m_ConfigApplied.load())
        return;
    m_ConfigApplied = false;
    // The first time, the cached file is loaded and FirstConfigLoaded then sends the request.
    // Later fetches, as for a new session, skip the cached copy and ask at once.
    if (m_CachedConfigLoaded.load())
        RequestConfig();
    else if (m_Handler != nullptr)
        m_Handler->LoadFileAsync("config");
}

// Each path that has a handler either starts a download or loads the cached file, so the client
// does not depend on the network to leave ConfigFetch.
void BaseTolvaConnectClient::RequestConfig()
{
    if (m_Handler == nullptr)
        return;
    // A test address wins over the endpoint from the configuration.
    const std::string url = !m_ConfigUrlOverride.empty() ? m_ConfigUrlOverride : m_Config.configEndPoint;
    // Without an endpoint there is nothing to ask: the cached configuration is taken as
    // the answer, so the client still reaches its running state.
    if (url.empty())
    {
        m_Handler->LoadFileAsync("config");
        return;
    }
    const std::vector<std::pair<std::string, std::string>> headers = {{"Accept", "*/*"}, {"Content-Type", "application/json"}};
    TolvaEngine::CloudWebService::JSONBuffer buffer;
    TolvaEngine::CloudWebService::JSONWriter writer(buffer);
    writer.StartObject();
    // The body is an object with a single member, named by commonKey, that holds the common
    // header.
    writer.Key(m_DispatchConfig.commonKey.c_str());
    m_Header.Write(writer);
    writer.EndObject();
    // If the download cannot be started, the cached configuration takes its place.
    if (!m_Handler->DownloadFile("config", url, headers, std::string(buffer.GetString(), buffer.GetSize())))
        m_Handler->LoadFileAsync("config");
}

// The order matters: producer and dispatcher are configured before an event is sent, start and
// install events go before the device check, and events that waited follow last. Without a handler
// the state still changes, but nothing is sent.
void BaseTolvaConnectClient::OnEnterRunning()
{
    m_State.store(kConnectRunning, std::memory_order_release);
    if (m_Handler == nullptr)
        return;
    if (m_NewSession)
        m_Handler->NotifyNewSession();
    // The header is passed as finished text, so it must already carry the new session id.
    m_Handler->ConfigureDataProducer(m_Header.ToJSON(), int32_t(m_Config.maxNumInQueue), int32_t(m_Config.maxTimeout));
    m_DispatchConfig.mode = 1;
    m_DispatchConfig.groupSize = int32_t(m_Config.maxNumInGroup);
    m_DispatchConfig.archiveExpiry = int32_t(m_Config.archivedSessionExpiry);
    m_DispatchConfig.continuousRequestLimit = int32_t(m_Config.maxContinuousRequest);
    m_DispatchConfig.continuousRequestTimeout = int32_t(m_Config.maxContinuousRequestTimeout);
    // Test addresses take precedence over the configured ones, as in RequestConfig.
    m_DispatchConfig.eventsUrl = !m_EventsUrlOverride.empty() ? m_EventsUrlOverride : m_Config.eventsEndPoint;
    m_DispatchConfig.secondEventsUrl = !m_NewEventsUrlOverride.empty() ? m_NewEventsUrlOverride : m_Config.eventsNewEndPoint;
    m_DispatchConfig.retryIntervals = m_Config.dispatchRetries;
    std::vector<std::pair<std::string, std::string>> extraHeaders;
    if (m_Header.debugDevice)
        extraHeaders.emplace_back("debug_device", "true");
    m_Handler->StartDispatcher(m_DispatchConfig, extraHeaders);
    // Read before the install branch sets the flag. DeviceCheck would otherwise take a first run
    // for an existing install and look for an update.
    const bool installedBefore = m_Values->appInstalled;
    if (m_NewSession)
    {
        AppStartEvent start;
        SendEvent(start, kSendImmediate);
        // The flag is set at once and saved below, so later runs that load it do not report the
        // install again.
        if (!m_Values->appInstalled)
        {
            const ConnectDeviceFacts facts = GetConnectDeviceFacts();
            AppInstallEvent install;
            install.engineVersion = kConnectEngineVersion;
            install.appVersion = facts.appVersion;
            SendEvent(install, kSendImmediate);
            m_Values->appInstalled = true;
        }
    }
    DeviceCheck(installedBefore);
    // Saved after the device check, so the install flag, the new hash and the versions are stored
    // together.
    SaveValues();
    std::vector<EventEnvelope*> pending;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Swapped out so that the handler is called without m_Mutex held; the list's reference to
        // each envelope is given back after queuing.
        pending.swap(m_Pending);
    }
    for (EventEnvelope* envelope : pending)
    {
        m_Handler->QueueEvent(envelope);
        envelope->Release();
    }
    // Cleared last, because the steps above still read it. A later resume in the same session then
    // sends no second start event.
    m_NewSession = false;
}

// Reports the device only when something changed. The m_Seen members filter out repeats within
// this process, and the stored hash filters out what an earlier run already reported.
void BaseTolvaConnectClient::DeviceCheck(bool installedBefore)
{
    ConnectDeviceFacts facts = GetConnectDeviceFacts();
    DeviceInfoEvent info;
    info.osVersion = facts.osVersion;
    info.appVersion = facts.appVersion;
    info.debugBuild = facts.debugBuild;
    if (facts.hasVRDevice)
    {
        info.vrDeviceName = facts.vrDevice.name;
        info.vrDeviceModel = facts.vrDevice.model;
    }
    info.deviceInfoHash = ComputeDeviceInfoHash(info.osVersion, info.appVersion, info.engineVersion, info.debugBuild,
                                                info.vrDeviceName, info.vrDeviceModel);
    const bool sameAsSeen = info.osVersion == m_SeenOsVersion && info.appVersion == m_SeenAppVersion &&
                            info.engineVersion == m_SeenEngineVersion && info.debugBuild == m_SeenDebugBuild;
    // Remembered before the early return, so an unchanged device is recognised the next time
    // Running is entered.
    m_SeenOsVersion = info.osVersion;
    m_SeenAppVersion = info.appVersion;
    m_SeenEngineVersion = info.engineVersion;
    m_SeenDebugBuild = info.debugBuild;
    if (sameAsSeen || info.deviceInfoHash == m_Values->appInfoHash)
        return;
    info.facts = facts;
    // Stored ahead of sending; the caller's SaveValues then writes it out.
    m_Values->appInfoHash = info.deviceInfoHash;
    bool updateSent = false;
    // An update carries only what changed: stored application version "1.0", current "1.1" and the
    // same engine give an event with "app_ver" alone. A first run sends no update because the
    // install event covers it.
    if (installedBefore)
    {
        AppUpdateEvent update;
        if (m_Values->engineVersion != info.engineVersion)
            update.engineVersion = info.engineVersion;
        if (m_Values->appVersion != info.appVersion)
            update.appVersion = info.appVersion;
        if (!update.engineVersion.empty() || !update.appVersion.empty())
        {
            SendEvent(update, kSendImmediate);
            updateSent = true;
        }
    }
    SendEvent(info, kSendImmediate);
    // Skipped for an existing install without an update: the stored versions then match already,
    // or the current application version is empty and the old one is kept.
    if (updateSent || !installedBefore)
    {
        m_Values->engineVersion = info.engineVersion;
        m_Values->appVersion = info.appVersion;
    }
    // Depends on the devices enabled in the build, not on one being present. Without a present
    // device the event goes out with the default device values.
    if (!facts.vrDevices.empty())
    {
        XRDeviceInfoEvent xr;
        if (facts.hasVRDevice)
            xr.device = facts.vrDevice;
        SendEvent(xr, kSendImmediate);
    }
}

void BaseTolvaConnectClient::ReportRunningAndSave()
{
    SendAppRunning();
    SaveValues();
}

void BaseTolvaConnectClient::OnEnterPaused()
{
    // Must run before the state changes: the running event is sent without the immediate flag, so
    // once the state is Paused it would wait in the pending list instead of reaching the handler.
    ReportRunningAndSave();
    m_State.store(kConnectPaused, std::memory_order_release);
    if (m_Handler != nullptr)
    {
        // Flushed before the producer is paused, so the report just queued is included.
        m_Handler->Flush();
        m_Handler->PauseDataProducer(true);
    }
}

void BaseTolvaConnectClient::OnEnterStopped(int32_t previous)
{
    // The dispatcher stops first: the last blocks (appRunning, appStop and whatever was still
    // open) go to the archive for the next run. A post begun now would be cut off by the
    // shutdown after the server took it, and the next run would post the same block again.
    if (m_Handler != nullptr)
        m_Handler->StopDispatcher();
    // A paused client sent this report when it entered Paused, and one that was not running has
    // none to make here.
    if (previous == kConnectRunning)
        ReportRunningAndSave();
    AppStopEvent stop;
    // Immediate, since the client may be stopped from a state other than Running, where the event
    // would be left waiting.
    SendEvent(stop, kSendImmediate);
    if (m_Handler != nullptr)
        m_Handler->Flush();
    // From here on the file callbacks return early. The producer stops last, after the stop event
    // has been queued and flushed.
    m_State.store(kConnectStopped, std::memory_order_release);
    if (m_Handler != nullptr)
        m_Handler->StopDataProducer();
}

// Stops the client and gives up its listener and handler. A second call finds no handler and
// answers false, as does a call during a transition or before the first start.
bool BaseTolvaConnectClient::Shutdown()
{
    if (GetState() == kConnectIdle || m_Handler == nullptr || m_InTransition)
        return false;
    RequestState(kConnectStopped);
    if (m_ConnectListenerRegistered)
    {
        m_ConfigListeners->UnregisterConfigListener("connect", &ReadConnectConfig, this);
        m_ConnectListenerRegistered = false;
    }
    // Detached before the reference is given back, so the handler keeps no pointer to this client.
    m_Handler->DetachListener(this);
    m_Handler->Release();
    m_Handler = nullptr;
    return true;
}

// Takes over the caller's reference: it is released after the handler has been given the envelope,
// or kept with the envelope in the waiting list. True therefore means accepted or parked, not
// sent.
bool BaseTolvaConnectClient::QueueEnvelope(EventEnvelope* envelope, uint32_t flags)
{
    // The immediate flag skips the state check but not the need for a handler; without one even an
    // immediate event waits.
    if (m_Handler != nullptr && ((flags & kSendImmediate) != 0 || GetState() == kConnectRunning))
    {
        const bool queued = m_Handler->QueueEvent(envelope);
        envelope->Release();
        return queued;
    }
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Pending.push_back(envelope);
    return true;
}

// The time is stamped before the event is serialised, so an envelope that waits keeps the moment
// of the event and not that of its dispatch.
void BaseTolvaConnectClient::SendEvent(CloudServiceEvent& event, uint32_t flags)
{
    event.SetTimeStamp(WallClockMilliseconds());
    std::string text;
    TolvaEngine::CloudWebService::WriteEventEnvelope(event, text, uint32_t(m_ProtocolVersion), m_ServiceName);
    // The text is moved into the envelope and must not be used afterwards.
    EventEnvelope* envelope = EventEnvelope::Create(std::move(text), uint32_t(event.GetPriority()), m_ProtocolVersion != 0 ? 2 : 0);
    QueueEnvelope(envelope, flags);
}

void BaseTolvaConnectClient::OnFileDownloaded(const std::string&, const std::string& etag, bool, int32_t)
{
    if (GetState() == kConnectStopped)
        return;
    // An empty ETag leaves the remembered one in place.
    if (!etag.empty())
        m_Values->configETag = etag;
    // The last two arguments are not consulted: the file is loaded either way, and OnFileLoaded
    // carries on from there.
    if (m_Handler != nullptr)
        m_Handler->LoadFileAsync("config");
}

// A failed read offers no text but still queues the next step, so a first run without a cached
// file goes on to request its configuration.
void BaseTolvaConnectClient::OnFileLoaded(const std::string&, const std::string& text, bool read)
{
    if (GetState() == kConnectStopped)
        return;
    if (read)
        m_ConfigListeners->OfferConfigText(text);
    // The values, the download queue and the state belong to the main thread: the rest of
    // the step runs there.
    bool expected = false;
    // The exchange succeeds for exactly one load, even if two callbacks overlap. That first load
    // leads to the request; the load after the download takes the other branch and applies the
    // configuration.
    if (m_CachedConfigLoaded.compare_exchange_strong(expected, true))
        QueueOnMainThread(m_Generation, &FirstConfigLoaded);
    else
        QueueOnMainThread(m_Generation, &ConfigLoaded);
}

// The enabled flag has to be set before Running is requested, because RequestState uses it to
// choose between Running and Paused. When disabled, events that were waiting are discarded.
void BaseTolvaConnectClient::ApplyConfig()
{
    m_EnabledByConfig = m_Config.enabled;
    if (!m_EnabledByConfig)
        DropPending();
    // A negative version keeps the one in use.
    if (m_Config.protocolVersion >= 0)
        m_ProtocolVersion = m_Config.protocolVersion;
    // The report schedule starts again at its first interval, or at 3600 when the configuration
    // gives none.
    m_ScheduleIndex = 0;
    m_CurrentInterval = m_Config.appRunningTimeouts.empty() ? 3600 : m_Config.appRunningTimeouts.front();
    m_ConfigApplied = true;
    if (GetState() == kConnectConfigFetch)
        RequestState(kConnectRunning);
}

// With intervals 60 and 300 and a first call at 10, reports go out at 70 and 370, then every 300.
// The caller must keep calling it; there is no timer here.
void BaseTolvaConnectClient::UpdatePeriodicReport()
{
    if (!m_PeriodicReport || GetState() != kConnectRunning)
        return;
    const uint32_t now = uint32_t(GetTimeSinceStartup());
    // Zero means not started: the first call in Running only records the time.
    if (m_LastReportTime == 0)
    {
        m_LastReportTime = now;
        return;
    }
    // Subtracted as signed 64-bit values, so a last time later than now gives a negative
    // difference and not a huge one.
    if (int64_t(now) - int64_t(m_LastReportTime) < int64_t(m_CurrentInterval))
        return;
    const std::vector<int32_t>& schedule = m_Config.appRunningTimeouts;
    // Stops at the last entry, which is then repeated.
    if (m_ScheduleIndex + 1 < schedule.size())
        ++m_ScheduleIndex;
    m_CurrentInterval = schedule.empty() ? 3600 : schedule[m_ScheduleIndex];
    m_LastReportTime = now;
    SendAppRunning();
}

// With files in use but no handler, nothing is saved; the preferences are not a fallback for that
// case.
void BaseTolvaConnectClient::SaveValues()
{
    const std::string text = m_Values->WriteText();
    if (m_UseFiles && m_Handler != nullptr)
        m_Handler->SaveFile("values", text);
    else if (!m_UseFiles)
        GetShellScriptServices().SetPreferenceString(kPrefAnalyticsValues, text.c_str());
}

void BaseTolvaConnectClient::LoadValues()
{
    std::string text;
    if (m_UseFiles)
    {
        if (m_Handler == nullptr || !m_Handler->ReadFile("values", text))
            return;
    }
    else
        text = GetShellScriptServices().GetPreferenceString(kPrefAnalyticsValues, "").c_str();
    // The result is ignored on purpose of the flow: missing or unreadable text simply leaves the
    // present values.
    m_Values->ReadText(text);
}

// ---- Client ------------------------------------------------------------------------------------
namespace
{
// A plain pointer that owns nothing; setting another client does not delete the previous one.
TolvaConnectClient* gClient = nullptr;
}

TolvaConnectClient* GetTolvaConnectClient() { return gClient; }
void SetTolvaConnectClient(TolvaConnectClient* client) { gClient = client; }

// The base class works on the values through this pointer, so it must be set before any state is
// entered.
TolvaConnectClient::TolvaConnectClient() { m_Values = &m_OwnValues; }

// The hooks go first, so no session change arrives during the shutdown. Shutdown is called here
// and not left to the base destructor because it needs SendAppRunning and m_OwnValues, which are
// gone by then.
TolvaConnectClient::~TolvaConnectClient()
{
    UnregisterHooks();
    Shutdown();
}

// Can be called repeatedly; only the first call registers until UnregisterHooks clears the flag.
void TolvaConnectClient::RegisterHooks()
{
    if (m_HooksRegistered)
        return;
    GlobalCallbacks::Get().analyticsSessionStateChanged.Register(&OnSessionHook, this);
    m_RemoteSettings.listenerRegistered = m_ConfigListeners->RegisterConfigListener("prefs", &ReadPrefs, this);
    m_HooksRegistered = true;
}

// Uses the same function and pointer pairs as RegisterHooks, as these identify the registrations.
void TolvaConnectClient::UnregisterHooks()
{
    if (!m_HooksRegistered)
        return;
    if (m_RemoteSettings.listenerRegistered)
        m_ConfigListeners->UnregisterConfigListener("prefs", &ReadPrefs, this);
    m_RemoteSettings.listenerRegistered = false;
    GlobalCallbacks::Get().analyticsSessionStateChanged.Unregister(&OnSessionHook, this);
    m_HooksRegistered = false;
}

void TolvaConnectClient::OnSessionHook(const void* client, int32_t state, uint64_t sessionId, uint64_t elapsed)
{
    static_cast<TolvaConnectClient*>(const_cast<void*>(client))->OnSessionStateChanged(state, sessionId, elapsed);
}

void TolvaConnectClient::ReadPrefs(const void* client, const std::string&, const rapidjson::Value& root)
{
    TolvaConnectClient* self = static_cast<TolvaConnectClient*>(const_cast<void*>(client));
    // No notification is queued when the settings object answers false.
    if (!self->m_RemoteSettings.ReadPrefs(root))
        return;
    // The managed code is told from the main thread, not from within the listener.
    if (BackgroundWorker* worker = GetBackgroundWorker())
        worker->QueueMainThreadCallback(&NotifyRemoteSettings, nullptr);
}

CloudServiceHandler* TolvaConnectClient::CreateServiceHandler()
{
    return GetCloudWebServicesManager().GetCloudServiceHandler(TolvaEngine::CloudWebService::kCloudServiceAnalytics);
}

// Adds the header fields the base class does not set, before the base attaches the handler.
void TolvaConnectClient::OnEnterStarted()
{
    const ConnectDeviceFacts facts = GetConnectDeviceFacts();
    m_Header.deviceid = facts.vendorIdentifier;
    m_Header.buildGUID = facts.buildGUID;
    BaseTolvaConnectClient::OnEnterStarted();
}

void TolvaConnectClient::SendAppRunning()
{
    TolvaConnectService* service = GetTolvaConnectService();
    AppRunningEvent running;
    // Whole units after dividing by 1000: 125900 gives 125. Without a service the duration is 0.
    // The other durations stay 0 and are left out of the report.
    running.duration = uint32_t((service != nullptr ? service->GetSessionElapsed() : 0) / 1000u);
    running.localTimeOffset = LocalTimeOffsetMilliseconds();
    // Sent without the immediate flag, so it reaches the handler directly only while Running and
    // waits otherwise.
    SendEvent(running, 0);
}

void TolvaConnectClient::OnAdvertisingIdentifier(const core::string& identifier, bool trackingEnabled, const core::string& errorText)
{
    OnAdsIdRetrieved(identifier, trackingEnabled, errorText);
}

// An error or an empty identifier sends nothing. A disabled tracking flag does not hold the event
// back; it is reported with the identifier.
void TolvaConnectClient::OnAdsIdRetrieved(const core::string& identifier, bool trackingEnabled, const core::string& errorText)
{
    if (!errorText.empty() || identifier.empty())
        return;
    DeviceInfoEvent info;
    // Set so that only the advertising members are written. The stored hash is not touched, so
    // DeviceCheck is unaffected.
    info.advertisingForm = true;
    info.adsId = identifier.c_str();
    info.adsTracking = trackingEnabled;
    SendEvent(info, 0);
}
