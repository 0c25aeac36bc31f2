/*
 * Keeps the player's pause and focus state in file-level variables and passes changes on to audio,
 * playables, the VR device, registered callbacks and scripts. Subsystems are reached through a
 * replaceable ApplicationServices object, whose default methods skip a module, manager or hook
 * that is absent. TolvaPause messages the scripts first, then SetPlayerPause switches the
 * subsystems and stores the state, and the preferences are written last. A quit sets flags, sends
 * the scripts the quit message, and shuts down audio, networking and loading only if it goes
 * ahead.
 */
#include "objects/application/ApplicationPause.h"

#include "core/callbacks/GlobalCallbacks.h"
#include "core/logging/Log.h"
#include "core/threads/ThreadId.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/managers/GameManager.h"
#include "objects/messages/MessageIdentifier.h"
#include "objects/modules/ModuleInterfaces.h"

void ApplicationServices::AudioPauseAll(bool paused)
{
    if (IAudio* audio = GetIAudio())
        audio->SetPausedByPlayer(paused);
}

bool ApplicationServices::VRDeviceRefusesPause(int32_t currentState, int32_t newState)
{
    IVRDevice* device = GetIVRDevice();
    return device != nullptr && device->RefusesPauseChange(currentState, newState);
}

void ApplicationServices::VRDeviceNotifyPause(bool suspended)
{
    if (IVRDevice* device = GetIVRDevice())
        device->PauseChanged(suspended);
}

void ApplicationServices::AudioShutdown()
{
    if (IAudio* audio = GetIAudio())
        audio->VideoPlaybackQuit();
}

MessageIdentifier kOnApplicationPause("OnApplicationPause", MessageIdentifier::kSendToScripts, TypeOf<bool>());
MessageIdentifier kOnApplicationFocus("OnApplicationFocus", MessageIdentifier::kSendToScripts, TypeOf<bool>());
MessageIdentifier kOnApplicationQuit("OnApplicationQuit", MessageIdentifier::kSendToScripts);

namespace
{
ApplicationServices gDefaultServices;
ApplicationServices* gServices = &gDefaultServices;
ApplicationMessageSender gSendToActive = nullptr;
int32_t gPauseState = kPlayerRunning;
bool gFocus = false;
bool gPauseMessageAlreadySent = false;
ApplicationQuitLoadingHook gQuitLoadingHook = nullptr;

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

namespace
{
PlayablesPauseHandler gPlayablesPauseHandler = nullptr;
}

void SetPlayablesPauseHandler(PlayablesPauseHandler handler) { gPlayablesPauseHandler = handler; }

void ApplicationServices::PlayablesPauseAll(bool paused)
{
    if (gPlayablesPauseHandler != nullptr)
        gPlayablesPauseHandler(paused);
}

void SetApplicationMessageSender(ApplicationMessageSender sender) { gSendToActive = sender; }

namespace
{
// An installed sender replaces the broadcast completely; the active game objects are not messaged
// as well.
void SendToScripts(const MessageIdentifier& message, MessageData& data)
{
    if (gSendToActive != nullptr)
        gSendToActive(message, data);
    else
        SendMessageToEveryActiveGameObject(message, data);
}

void SendBool(const MessageIdentifier& message, bool value)
{
    MessageData data;
    // The data's type is what lets a script's handler that takes the bool be called.
    data.SetBool(TypeOf<bool>(), value);
    SendToScripts(message, data);
}
} // namespace

int32_t GetPlayerPause() { return gPauseState; }

void SetPlayerPause(int32_t state, bool invokeCallbacks)
{
    ApplicationServices& s = GetApplicationServices();
    // The device is asked before anything changes, so a refusal leaves the state, the audio and
    // the callbacks untouched.
    if (s.VRDeviceRefusesPause(gPauseState, state))
        return;
    // Repeating the current state does nothing, and a plain pause cannot lower a suspended player:
    // in state 2 a request for 1 returns here, while a request for 0 goes on. From 1 to 2 also
    // goes on, adding the cursor release and the callback.
    if (state == gPauseState || (state == kPlayerPaused && gPauseState == kPlayerPausedAndSuspended))
        return;
    if (!s.HasBuildSettings())
        return;
    bool paused = state != kPlayerRunning;
    // Only a resume consults the policy. If it answers true, audio, the paused module and the
    // playables are told to pause although the state becomes kPlayerRunning; the callback value
    // below is taken from the state and is still false.
    if (!paused && s.HasPauseAudioPolicy())
        paused = s.PauseAudioPolicy();
    s.AudioPauseAll(paused);
    s.PausedModulePause(paused);
    s.PlayablesPauseAll(paused);
    s.TimeSetPauseResync();
    if (state == kPlayerPausedAndSuspended)
        s.ScreenReleaseCursorLock();
    // Stored before the callbacks run, so a callback that reads GetPlayerPause sees the new state.
    gPauseState = state;
    // Entering kPlayerPaused notifies nobody here, but leaving it for kPlayerRunning does, with
    // false.
    if (state == kPlayerRunning || state == kPlayerPausedAndSuspended)
    {
        const bool value = state == kPlayerPausedAndSuspended;
        // The argument silences only the registered callbacks; the VR device is told either way.
        if (invokeCallbacks)
            GlobalCallbacks::Get().pauseStateChanged.Invoke(value);
        s.VRDeviceNotifyPause(value);
    }
}

void SetPauseMessageAlreadySent(bool sent) { gPauseMessageAlreadySent = sent; }

void SendApplicationPauseMessage(bool paused) { SendBool(kOnApplicationPause, paused); }

void TolvaPause(bool pause)
{
    // The pause state, the messages and the preferences belong to the main thread; a call
    // from elsewhere would race the frame, so it is reported and ignored.
    if (!CurrentThreadIsMainThread())
    {
        WarningStringMsg("Warning: Calling TolvaPause functions should be done on the main thread!");
        return;
    }
    // The flag suppresses the message of one call only, whichever way that call switches; it is
    // cleared right after, so the next call sends again.
    if (!gPauseMessageAlreadySent)
        SendBool(kOnApplicationPause, pause);
    gPauseMessageAlreadySent = false;
    SetPlayerPause(pause ? kPlayerPausedAndSuspended : kPlayerRunning, true);
    GetApplicationServices().WritePreferences();
}

void SendApplicationFocus(bool focused)
{
    // Without build settings the new focus is not stored either, and GetApplicationFocus keeps its
    // earlier answer.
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
    // Without player settings the quit is granted at once: no flags, no message and no shutdown
    // steps.
    if (!s.HasPlayerSettings())
        return true;
    s.SetQuitFlags();
    MessageData data;
    SendToScripts(kOnApplicationQuit, data);
    // A false result means the quit was cancelled, with nothing shut down yet. One flag still set
    // is enough to go on, so with the base class's flags both must be cleared to cancel. A forced
    // quit skips this test, but the scripts have had the message by then.
    if (!force && !s.AnyQuitFlagSet())
        return false;
    s.AudioShutdown();
    s.NetworkDisconnect();
    s.ScreenResetCursorState();
    s.StopLoading();
    return true;
}
