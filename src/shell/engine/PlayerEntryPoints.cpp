#include "shell/engine/PlayerEntryPoints.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/config/BootConfig.h"
#include "core/config/CommandLine.h"
#include "core/init/RuntimeStaticInitialize.h"
#include "core/logging/Log.h"
#include "core/paths/PathNameUtility.h"
#include "core/threads/ThreadId.h"
#include "files/local/PlatformFolders.h"
#include "files/preload/AsyncOperation.h"
#include "files/vfs/FileSystem.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/init/GfxRuntimeInitializers.h"
#include "graphics/init/GraphicsRuntimeInitializers.h"
#include "gfx/plugins/PluginInterfaceRegistry.h"
#include "graphics/renderer/GraphicsRenderBufferServices.h"
#include "camera/wind/WindManager.h"
#include "imgui/dispatch/GUIEventDispatcher.h"
#include "lighting/init/LightingRuntimeInitializers.h"
#include "objects/application/ApplicationPause.h"
#include "objects/modules/ModuleInterfaces.h"
#include "online/vr/VRDeviceRegistry.h"
#include "player/init/PlayerStartup.h"
#include "player/input/InputManager.h"
#include "player/loop/PlayerLoop.h"
#include "player/platform/ScreenManager.h"
#include "player/settings/BuildSettings.h"
#include "player/settings/PlayerSettings.h"
#include "player/time/TimeManager.h"
#include "scripting/manager/MonoManager.h"
#include "shaders/init/ShadersRuntimeInitializers.h"
#include "shell/app/ShellState.h"
#include "shell/app/TolvaAppController.h"
#include "shell/engine/AssetCatalogFileSystem.h"
#include "shell/engine/DeferredNotices.h"
#include "shell/display/DisplayManager.h"
#include "shell/engine/RenderingSurfaceBridge.h"
#include "shell/engine/ScreenManagerIPhone.h"
#include "shell/engine/ShellPlatformServices.h"
#include "shell/engine/SplashScreenServices.h"
#include "shell/engine/TouchPool.h"
#include "shell/sensors/MotionSensors.h"

namespace
{
std::string gBundlePath;
// Empty: "<bundle>/Data". gDefaultDataPath holds that join while it is handed out.
std::string gDataPath;
std::string gDefaultDataPath;
AssetCatalogFileSystemHandler* gAssetCatalog = nullptr;
AsyncOperation* gFirstSceneOperation = nullptr;
bool gShutDown = false;
// The touches of the splash's time have been dropped.
bool gTouchesResetAfterSplash = false;

// A start-up stage failed: its own line is out; this is the shell's (with a line of advice
// after it when there is one), and the process ends.
[[noreturn]] void ExitWithStartupFailure(const char* message, const std::string& advice = std::string())
{
    std::printf("   %s\n", message);
    if (!advice.empty())
        std::printf("   %s\n", advice.c_str());
    std::fflush(nullptr);
    // Engine threads may still run: leave without running static destructors under them.
    std::_Exit(1);
}

} // namespace

void SetUpScreenOrientation()
{
    ScreenManagerIPhone* screen = GetScreenManagerIPhone();
    const PlayerSettings* settings = GetPlayerSettings();
    if (screen == nullptr || settings == nullptr)
        return;
    screen->SetAllowedOrientationsFromPlayerSettings();
    if (settings->defaultScreenOrientation == 4)
        screen->SetRequestedOrientation(kAutoRotation);
    else
        screen->ApplyDefaultOrientation(settings->defaultScreenOrientation);
}

namespace
{
// The device a failed graphics start-up tried, by the rendering API the shell selected.
const char* TriedGraphicsDeviceName()
{
    switch (GetShellState().renderingAPI)
    {
        case 2: return "OpenGL ES 2.0";
        case 3: return "OpenGL ES 3";
        case 4: return "Metal";
        default: return "null";
    }
}

void ReleaseFirstSceneOperation()
{
    if (gFirstSceneOperation != nullptr)
        gFirstSceneOperation->Release();
    gFirstSceneOperation = nullptr;
}
} // namespace

const char* GetShellBundlePath()
{
    if (gBundlePath.empty())
        gBundlePath = TolvaDataBundlePath().c_str();
    return gBundlePath.c_str();
}

void SetShellBundlePath(const char* path)
{
    gBundlePath = path != nullptr ? path : "";
}

const char* GetShellDataPath()
{
    if (gDataPath.empty())
        return (gDefaultDataPath = PathJoin(GetShellBundlePath(), "Data").c_str()).c_str();
    return gDataPath.c_str();
}

void SetShellDataPath(const char* path)
{
    gDataPath = path != nullptr ? path : "";
}

void ReadBootConfigIntoArguments(int argc, const char* const* argv)
{
    // A missing boot.config logs its line and leaves the arguments alone in the store.
    InitializeBootConfigInDataFolder(GetBootConfig(), GetShellDataPath(), argc, argv);
    ParseCommandLine(argc, argv);
    GetGfxThreadingModeFromArguments();
    // The graphics and shader registries (keywords and tags, property names, the pass
    // context) start with the runtime statics.
    RegisterGfxRuntimeInitializers();
    RegisterShadersRuntimeInitializers();
    // The renderer scene and the canvas batch renderers' pool.
    RegisterGraphicsRuntimeInitializers();
    // The VR device plug-in interface (published in the plug-in registry) and the transport
    // shutdown.
    RegisterOnlineRuntimeInitializers(&AddInterfaceByWords);
    // The wind zones' manager.
    RegisterWindRuntimeInitializers();
    // The GUI's layout-pass entry pool.
    RegisterIMGUIRuntimeInitializers();
    // The real-time GI runtime.
    RegisterLightingRuntimeInitializers();
    PlayerRuntimeStaticInitialize();
}

void PlayerLaunchInit(const char* bundlePath)
{
    const PathString dataPath = gDataPath.empty() ? PathJoin(bundlePath, "Data") : PathString(gDataPath.c_str());
    const PathString managedPath = PathJoin(dataPath, "Managed");
    const char* const arguments[] = {""};
    if (!InitializeScriptingRuntime(managedPath.c_str(), managedPath.c_str(), 1, arguments))
        ExitWithStartupFailure(kScriptingInitFailedMessage);

    InstallShellPlatformServices();
    InstallGraphicsRenderBufferServices();
    InstallEngineSplashScreenServices();
    gAssetCatalog = CreateAssetCatalogFileSystem();
    if (FileSystem* files = GetFileSystem())
        files->MountHandler(gAssetCatalog);

    if (!PlayerInitEngineNoGraphics(dataPath.c_str(), bundlePath))
        ExitWithStartupFailure(kEngineInitFailedMessage);
    SetUpScreenOrientation();
}

void PlayerGraphicsStartup()
{
    if (InitializeGfxDevice() == nullptr)
        ExitWithStartupFailure(kGfxDeviceInitFailedMessage, std::string("the ") + TriedGraphicsDeviceName() +
                                                                " graphics device was tried and could not be made; -null-gfx-device runs without graphics");
    // The screen's lower-resolution blit texture exists from the device on (kept by the
    // screen manager).
    GetScreenManager().GetLowerResBlitTexture();
    if (!PlayerInitEngineGraphics())
        ExitWithStartupFailure(kGfxInitFailedMessage);
    TolvaStartMotionUpdates();
    InitTouchInput();
    SplashScreenServices& splash = GetSplashScreenServices();
    if (splash.IsEnabled())
        splash.Begin();
}

void StartFirstSceneLoad()
{
    SplashScreenServices& splash = GetSplashScreenServices();
    if (!splash.IsEnabled() || GetIVRDevice() != nullptr)
    {
        PlayerStartFirstScene(false);
    }
    else
    {
        gFirstSceneOperation = PlayerStartFirstScene(true);
        if (gFirstSceneOperation != nullptr)
            gFirstSceneOperation->SetAllowSceneActivation(false);
    }
    if (IsGfxDevice())
        GetGfxDevice().BeginFrameStats();
}

// A shell frame renders, -batchmode or not: the frame step clears batch mode for it.
void RepaintEntry()
{
    PlayerFrameStep(false);
}

void PlayerFrameStep(bool batch)
{
    if (gShutDown)
        return;
    SetBatchModeFlag(batch);
    SetPlayerLoopRendersFrame(!batch);
    PlayerLoop();

    SplashScreenServices& splash = GetSplashScreenServices();
    if (splash.IsEnabled() && gFirstSceneOperation != nullptr && splash.GetState() > 1)
    {
        if (gFirstSceneOperation->IsDone())
        {
            // The scene is in: the fade goes on from where it was held.
            ReleaseFirstSceneOperation();
            splash.SetHold(false);
        }
        else if (!gFirstSceneOperation->GetAllowSceneActivation())
        {
            gFirstSceneOperation->SetAllowSceneActivation(true);
            splash.BeginFade(0.5f);
            splash.SetHold(true);
            // The scene starts once the logos are over: its game time starts at 0 with it,
            // as it does when the scene loads before the first frame.
            if (TimeManager* time = GetTimeManager())
                time->ResetTime(true);
        }
    }

    const InputManager* input = GetInputManager();
    if (input == nullptr)
        return;
    if (input->GetShouldQuitAndExit())
    {
        PlayerShutdown();
        TolvaQuit();
    }
    else if (input->GetShouldQuit())
    {
        PlayerShutdown();
        TolvaDestroyDisplayLink();
    }
}

void UpdateDeviceSensors()
{
    if (gShutDown || GetPlayerPause() != kPlayerRunning)
        return;
    SplashScreenServices& splash = GetSplashScreenServices();
    splash.Update();
    if (!splash.IsFinished())
        return;
    // Touches made while the splash showed are dropped once.
    if (!gTouchesResetAfterSplash)
    {
        gTouchesResetAfterSplash = true;
        InitTouchInput();
    }
    TolvaUpdateGyroData();
    UpdateTouchFrame();
}

void PlayerShutdown()
{
    // Once: a quit, a stop and a terminate may each ask for it.
    if (gShutDown)
        return;
    gShutDown = true;
    ReleaseFirstSceneOperation();
    if (gAssetCatalog != nullptr)
    {
        // The handler itself is kept for the life of the process (CreateAssetCatalogFileSystem).
        if (FileSystem* files = GetFileSystem())
            files->UnmountHandler(gAssetCatalog);
        gAssetCatalog = nullptr;
    }
    PlayerCleanup(true);
    RemoveEngineSplashScreenServices();
    // Every object is gone: nothing submits work any more.
    StopPlayerJobSystem();
    ShutdownTouchInput();
    // The displays' engine surfaces belong to the device: they go first.
    TolvaDestroyDisplaysEngineSurfaces();
    DestroyBlitProgramGLES();
    DestroyGfxDevice();
    RemoveGraphicsRenderBufferServices();
    RemoveShellPlatformServices();
    PlayerRuntimeStaticCleanup();
}

bool IsPlayerShutDown()
{
    return gShutDown;
}

bool TolvaIsPaused()
{
    return GetPlayerPause() == kPlayerPausedAndSuspended;
}

void CheckPauseCallOnMainThread()
{
    if (!CurrentThreadIsMainThread())
    {
        std::printf("%s", kPauseOffMainThreadMessage);
        std::fflush(stdout);
    }
}

void TolvaWillPause()
{
    CheckPauseCallOnMainThread();
    if (GetPlayerPause() == kPlayerPausedAndSuspended || DeferredNotices::IsWillResumePending())
        return;
    // The next frame delivers "OnApplicationPause" from the notice; TolvaPause then sends none.
    SetPauseMessageAlreadySent(true);
    DeferredNotices::RaiseWillPause();
}

void TolvaWillResume()
{
    CheckPauseCallOnMainThread();
    if (GetPlayerPause() != kPlayerPausedAndSuspended || DeferredNotices::IsWillPausePending())
        return;
    SetPauseMessageAlreadySent(true);
    DeferredNotices::RaiseWillResume();
}

void NotifyApplicationFocus(bool focused)
{
    SendApplicationFocus(focused);
}

void NotifyLowMemory()
{
    SendLowMemory();
}

int32_t GetRenderingAPIsFromSettings(int32_t capacity, int32_t* apis)
{
    int32_t count = 0;
    if (BuildSettings* settings = GetBuildSettings())
    {
        const dynamic_array<int32_t>& list = settings->GetGraphicsAPIs();
        const size_t looked = capacity > 0 ? std::min(list.size(), size_t(capacity)) : 0;
        for (size_t i = 0; i < looked; ++i)
        {
            switch (list[i])
            {
                case kGfxRendererOpenGLES20: apis[count++] = 2; break;
                case kGfxRendererOpenGLES3x: apis[count++] = 3; break;
                case kGfxRendererMetal: apis[count++] = 4; break;
                default: break;
            }
        }
    }
    if (count == 0 && capacity > 0)
    {
        apis[0] = 2;
        count = 1;
    }
    return count;
}

void GetRequestedRenderingSize(int32_t* width, int32_t* height)
{
    const ScreenState& state = GetScreenState();
    const bool requested = state.requestedWidth > 0 && state.requestedHeight > 0;
    *width = requested ? state.requestedWidth : state.screenWidth;
    *height = requested ? state.requestedHeight : state.screenHeight;
}

void FinishRenderingForOrientation()
{
    if (IsGfxDevice())
        GetGfxDevice().FinishRendering();
}

AsyncOperation* GetFirstSceneOperation()
{
    return gFirstSceneOperation;
}

void SetFirstSceneOperationForTests(AsyncOperation* operation)
{
    gFirstSceneOperation = operation;
}

void ResetPlayerEntryPointsForTests()
{
    gFirstSceneOperation = nullptr;
    gShutDown = false;
    gTouchesResetAfterSplash = false;
}
