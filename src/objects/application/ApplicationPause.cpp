#include "objects/application/ApplicationPause.h"

#include <vector>

#include "core/callbacks/GlobalCallbacks.h"
#include "core/logging/Log.h"
#include "core/threads/ThreadId.h"
#include "objects/gameobject/GameObject.h"
#include "objects/managers/GameManager.h"
#include "objects/messages/MessageIdentifier.h"

MessageIdentifier kOnApplicationPause("OnApplicationPause", MessageIdentifier::kSendToScripts);
MessageIdentifier kOnApplicationFocus("OnApplicationFocus", MessageIdentifier::kSendToScripts);
MessageIdentifier kOnApplicationQuit("OnApplicationQuit", MessageIdentifier::kSendToScripts);

namespace
{
ApplicationServices gDefaultServices;
ApplicationServices* gServices = &gDefaultServices;
SendToEveryActiveGameObjectFunction gSendToActive = nullptr;
int32_t gPauseState = kPlayerRunning;
bool gFocus = false;
bool gPauseMessageAlreadySent = false;
ApplicationQuitLoadingHook gQuitLoadingHook = nullptr;

void SendBool(const MessageIdentifier& message, bool value)
{
    MessageData data;
    data.SetBool(nullptr, value);
    SendMessageToEveryActiveGameObject(message, data);
}
} // namespace

bool ApplicationServices::HasBuildSettings() { return GetGameManagerByIndex(kBuildSettingsIndex) != nullptr; }
bool ApplicationServices::HasPlayerSettings() { return GetGameManagerByIndex(kPlayerSettingsIndex) != nullptr; }

void ApplicationServices::NetworkDisconnect()
{
    if (GameManager* network = GetGameManagerByIndex(kNetworkManagerIndex))
        network->NetworkOnApplicationQuit();
    if (GameManager* masterServer = GetGameManagerByIndex(kMasterServerInterfaceIndex))
        masterServer->NetworkOnApplicationQuit();
}

void ApplicationServices::StopLoading()
{
    if (gQuitLoadingHook != nullptr)
        gQuitLoadingHook();
}

void SetApplicationQuitLoadingHook(ApplicationQuitLoadingHook hook) { gQuitLoadingHook = hook; }

ApplicationServices& GetApplicationServices() { return *gServices; }
void SetApplicationServices(ApplicationServices* services) { gServices = services != nullptr ? services : &gDefaultServices; }

void SetSendMessageToEveryActiveGameObjectFunction(SendToEveryActiveGameObjectFunction function) { gSendToActive = function; }

void SendMessageToEveryActiveGameObject(const MessageIdentifier& message, MessageData& data)
{
    if (gSendToActive != nullptr)
    {
        gSendToActive(message, data);
        return;
    }
    // A snapshot, because a receiver may create or destroy game objects.
    std::vector<Object*> objects;
    Object::FindObjectsOfType(TypeOf<GameObject>(), objects, true);
    std::vector<int32_t> ids;
    for (Object* o : objects)
        ids.push_back(o->GetInstanceID());
    for (int32_t id : ids)
    {
        GameObject* go = dynamic_instanceID_cast<GameObject>(id);
        if (go != nullptr && go->IsActive())
            go->SendMessageAny(message, data);
    }
}

int32_t GetPlayerPause() { return gPauseState; }

void SetPlayerPause(int32_t state, bool invokeCallbacks)
{
    ApplicationServices& s = GetApplicationServices();
    if (s.VRDeviceRefusesPause(gPauseState, state))
        return;
    if (state == gPauseState || (state == kPlayerPaused && gPauseState == kPlayerPausedAndSuspended))
        return;
    if (!s.HasBuildSettings())
        return;
    bool paused = state != kPlayerRunning;
    if (!paused && s.HasPauseAudioPolicy())
        paused = s.PauseAudioPolicy();
    s.AudioPauseAll(paused);
    s.PausedModulePause(paused);
    s.PlayablesPauseAll(paused);
    s.TimeSetPauseResync();
    if (state == kPlayerPausedAndSuspended)
        s.ScreenReleaseCursorLock();
    gPauseState = state;
    if (state == kPlayerRunning || state == kPlayerPausedAndSuspended)
    {
        const bool value = state == kPlayerPausedAndSuspended;
        if (invokeCallbacks)
            GlobalCallbacks::Get().pauseChanged.Invoke(value);
        s.VRDeviceNotifyPause(value);
    }
}

void SetPauseMessageAlreadySent(bool sent) { gPauseMessageAlreadySent = sent; }

void TolvaPause(bool pause)
{
    // The pause state, the messages and the preferences belong to the main thread; a call
    // from elsewhere would race the frame, so it is reported and ignored.
    if (!CurrentThreadIsMainThread())
    {
        WarningStringMsg("Warning: Calling TolvaPause functions should be done on the main thread!");
        return;
    }
    if (!gPauseMessageAlreadySent)
        SendBool(kOnApplicationPause, pause);
    gPauseMessageAlreadySent = false;
    SetPlayerPause(pause ? kPlayerPausedAndSuspended : kPlayerRunning, true);
    GetApplicationServices().WritePreferences();
}

void SendApplicationFocus(bool focused)
{
    if (!GetApplicationServices().HasBuildSettings())
        return;
    gFocus = focused;
    SendBool(kOnApplicationFocus, focused);
}

bool GetApplicationFocus() { return gFocus; }

void SendLowMemory()
{
    GlobalCallbacks::Get().lowMemory.Invoke();
    GetApplicationServices().SendLowMemoryToScripts();
}

bool SendApplicationQuit(bool force)
{
    ApplicationServices& s = GetApplicationServices();
    if (!s.HasPlayerSettings())
        return true;
    s.SetQuitFlags();
    MessageData data;
    SendMessageToEveryActiveGameObject(kOnApplicationQuit, data);
    if (!force && !s.AnyQuitFlagSet())
        return false;
    s.AudioShutdown();
    s.NetworkDisconnect();
    s.ScreenResetCursorState();
    s.StopLoading();
    return true;
}
