/*
 * Gives the shell one replaceable object through which it reaches the engine. Each default method
 * forwards to a free function, and callers get the current object from GetShellEngine, so a
 * subclass installed with SetShellEngine takes over every later call made that way.
 */
#include "shell/app/ShellEngine.h"

#include "objects/application/ApplicationPause.h"
#include "shell/device/DeviceInformation.h"
#include "shell/engine/DeferredNotices.h"
#include "shell/engine/PlatformGlue.h"
#include "shell/engine/PlayerEntryPoints.h"
#include "shell/video/FullScreenMovie.h"

namespace
{
ShellEngine gPlayerEngine;
// Never null, which lets GetShellEngine dereference it unchecked.
ShellEngine* gEngine = &gPlayerEngine;
}

void ShellEngine::LaunchInit(const char* bundlePath) { PlayerLaunchInit(bundlePath); }
void ShellEngine::GraphicsStartup() { PlayerGraphicsStartup(); }
// The leading :: matters: without it the name would find this method again and recurse without
// end. The same holds for the other methods named like their target.
void ShellEngine::StartFirstSceneLoad() { ::StartFirstSceneLoad(); }
void ShellEngine::RunFrame()
{
    // Runs before the repaint, so sensor state is updated ahead of the frame.
    UpdateDeviceSensors();
    RepaintEntry();
}
void ShellEngine::RunDeferredShellNotices() { DeferredNotices::RunDeferredShellNotices(); }
void ShellEngine::Shutdown() { PlayerShutdown(); }
bool ShellEngine::IsShutDown() { return IsPlayerShutDown(); }
bool ShellEngine::IsPaused() { return TolvaIsPaused(); }
void ShellEngine::Pause(bool pause) { TolvaPause(pause); }
void ShellEngine::WillPause() { TolvaWillPause(); }
void ShellEngine::WillResume() { TolvaWillResume(); }
void ShellEngine::NotifyFocus(bool focused) { NotifyApplicationFocus(focused); }
void ShellEngine::NotifyLowMemory() { ::NotifyLowMemory(); }
int32_t ShellEngine::GetRenderingAPIs(int32_t capacity, int32_t* apis) { return GetRenderingAPIsFromSettings(capacity, apis); }
int32_t ShellEngine::BackgroundBehavior() { return TolvaBackgroundBehavior(); }
int32_t ShellEngine::TargetFrameRate() { return TolvaTargetFrameRate(); }
int32_t ShellEngine::ProcessorCount() { return TolvaCPUCount(); }

ShellEngine& GetShellEngine()
{
    return *gEngine;
}

void SetShellEngine(ShellEngine* engine)
{
    // Only the pointer is kept, so an installed engine must outlive its use here.
    gEngine = engine != nullptr ? engine : &gPlayerEngine;
}

bool ShellEngine::IsFullScreenMovieActive()
{
    return ::IsFullScreenMovieActive();
}

void ShellEngine::TryResumeFullScreenMovie()
{
    ::TryResumeFullScreenMovie();
}
