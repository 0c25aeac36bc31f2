#pragma once
// The player's pause state and the messages scripts receive when the application pauses,
// gains or loses focus, runs low on memory or quits.
#include <cstdint>

class MessageIdentifier;
struct MessageData;

enum PlayerPauseState : int32_t
{
    kPlayerRunning = 0,
    kPlayerPaused = 1,
    kPlayerPausedAndSuspended = 2,
};

// What pause, focus and quit ask of the player, audio, playables, screen, networking and
// loading. Every operation has a harmless default until its subsystem installs itself.
class ApplicationServices
{
public:
    virtual ~ApplicationServices() = default;
    // The build settings (manager slot 10) and player settings (slot 0) exist.
    virtual bool HasBuildSettings();
    virtual bool HasPlayerSettings();
    // A registered VR device may refuse a pause change; told the pause-callback value.
    virtual bool VRDeviceRefusesPause(int32_t currentState, int32_t newState);
    virtual void VRDeviceNotifyPause(bool suspended);
    // An answer replacing "paused" on resume, when a pause-audio policy is registered.
    virtual bool HasPauseAudioPolicy() { return false; }
    virtual bool PauseAudioPolicy() { return false; }
    // Pauses every sound through the audio module, when there is one.
    virtual void AudioPauseAll(bool paused);
    virtual void PausedModulePause(bool) {}
    // The playable graph manager's pause, installed by its module (SetPlayablesPauseHandler).
    virtual void PlayablesPauseAll(bool paused);
    virtual void TimeSetPauseResync() {}
    virtual void ScreenReleaseCursorLock() {}
    virtual void ScreenResetCursorState() {}
    virtual void WritePreferences() {}
    // Tells the audio module, when there is one, that the application quits (its video
    // players' quit).
    virtual void AudioShutdown();
    // The network manager and the master-server interface (manager slots 13 and 14).
    virtual void NetworkDisconnect();
    // The input manager's two quit flags; scripts clear one to cancel a quit.
    virtual void SetQuitFlags() { m_QuitFlags[0] = m_QuitFlags[1] = true; }
    virtual bool AnyQuitFlagSet() { return m_QuitFlags[0] || m_QuitFlags[1]; }
    virtual void ClearQuitFlags() { m_QuitFlags[0] = m_QuitFlags[1] = false; }
    // Loading: stop the preload manager and unload the scenes still loading.
    virtual void StopLoading();
    virtual void SendLowMemoryToScripts() {}

protected:
    bool m_QuitFlags[2] = {false, false};
};
ApplicationServices& GetApplicationServices();
// Null restores the defaults.
void SetApplicationServices(ApplicationServices* services);
// What ApplicationServices::PlayablesPauseAll calls (null: nothing).
typedef void (*PlayablesPauseHandler)(bool paused);
void SetPlayablesPauseHandler(PlayablesPauseHandler handler);

// How pause, focus and quit reach the scripts: every active game object by default; tools
// and tests may route the messages elsewhere (null restores the default).
typedef void (*ApplicationMessageSender)(const MessageIdentifier& message, MessageData& data);
void SetApplicationMessageSender(ApplicationMessageSender sender);

// The loading layer's part of a quit (stop the preload manager, unload the scenes still
// loading), installed by that layer.
typedef void (*ApplicationQuitLoadingHook)();
void SetApplicationQuitLoadingHook(ApplicationQuitLoadingHook hook);

void SetPlayerPause(int32_t state, bool invokeCallbacks);
int32_t GetPlayerPause();
void TolvaPause(bool pause);
// The shell's will-pause step already sent "OnApplicationPause".
void SetPauseMessageAlreadySent(bool sent);
// Sends "OnApplicationPause" with the value to the scripts (the shell's deferred pause and
// resume notices), without changing the pause state.
void SendApplicationPauseMessage(bool paused);
void SendApplicationFocus(bool focused);
bool GetApplicationFocus();
void SendLowMemory();
bool SendApplicationQuit(bool force);

extern MessageIdentifier kOnApplicationPause;
extern MessageIdentifier kOnApplicationFocus;
extern MessageIdentifier kOnApplicationQuit;
