// tolva-player: the player's own process without a window. It drives the engine as the
// application shell does: boot configuration, static initialisation, the scripting
// runtime, the engine without and then with graphics (over the Null graphics device), the
// first scene, a number of frames paced at the target frame rate, and the shutdown.
//
//   tolva-player [-data <Data folder>] [-frames <count>] [-batchmode]
//
// The Data folder defaults to the bundled sample the build makes (build/sample/Data, found
// from this program's own place in the build folder).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "api/modules/ScriptApiModules.h"
#include "core/config/BootConfig.h"
#include "core/config/CommandLine.h"
#include "core/logging/Log.h"
#include "files/modules/ModuleCallbacks.h"
#include "files/scenes/RuntimeSceneManager.h"
#include "objects/gameobject/GameObject.h"
#include "player/init/PlayerStartup.h"
#include "player/input/InputManager.h"
#include "player/loop/PlayerLoop.h"
#include "player/services/PlayerGfxDevice.h"
#include "scripting/bindings/BuildClassList.h"
#include "scripting/bindings/StaticModuleList.h"
#include "scriptdata/transfer/ScriptInstanceTransfer.h"
#include "scripting/init/ScriptingServices.h"
#include "scripting/manager/MonoManager.h"

namespace
{
constexpr int kDefaultFrames = 120;
constexpr int kDefaultFrameRate = 60;

// A start-up stage failed: the stage has printed its line; this is the shell's.
[[noreturn]] void FailStartup(const char* what)
{
    PrintConsole("   %s\n", what);
    std::fflush(nullptr);
    // Engine threads are still running: leave without running static destructors under them.
    std::_Exit(1);
}

std::string DefaultDataFolder(const char* argv0)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        self = fs::absolute(argv0, ec);
    // <build>/src/player/tolva-player -> <build>/sample/Data
    return (self.parent_path().parent_path().parent_path() / "sample" / "Data").string();
}

bool QuitRequested()
{
    const InputManager* input = GetInputManager();
    return input != nullptr && (input->GetShouldQuit() || input->GetShouldQuitAndExit());
}

size_t CountGameObjects()
{
    std::vector<Object*> objects;
    Object::FindObjectsOfType(TypeOf<GameObject>(), objects, false);
    return objects.size();
}
} // namespace

int main(int argc, char** argv)
{
    ParseCommandLine(argc, argv);
    std::string dataFolder = FindFirstCommandLineValue("data") != nullptr ? FindFirstCommandLineValue("data")
                                                                          : DefaultDataFolder(argv[0]);
    while (dataFolder.size() > 1 && dataFolder.back() == '/')
        dataFolder.pop_back();
    int frames = kDefaultFrames;
    if (const char* value = FindFirstCommandLineValue("frames"))
    {
        char* end = nullptr;
        const long parsed = std::strtol(value, &end, 10);
        if (end == value || *end != '\0' || parsed < 0 || parsed > 1000000)
        {
            std::fprintf(stderr, "tolva-player: -frames takes a count from 0 to 1000000, not '%s'\n", value);
            return 2;
        }
        frames = int(parsed);
    }
    if (HasCommandLineArgument("batchmode"))
        SetIsBatchMode(true);
    const std::string bundleFolder = std::filesystem::path(dataFolder).parent_path().string();
    const std::string managedFolder = dataFolder + "/Managed";

    InitializeBootConfig(GetBootConfig(), bundleFolder.c_str(), argc, argv);
    SetEngineClassList(&RegisterBuildClasses);
    SetGeneratedModuleList(&RegisterStaticModules);
    PlayerRuntimeStaticInitialize();

    // The engine script API's classes must be known before the runtime checks the metadata.
    api::InstallScriptApiImages();
    // Script fields load with their components: the tables register when the MonoManager wakes.
    InstallScriptFieldSerialization();
    if (!InitializeScriptingRuntime(managedFolder.c_str(), managedFolder.c_str(), argc, argv))
        FailStartup("CILNAT intialization failed");
    if (!PlayerInitEngineNoGraphics(dataFolder.c_str(), bundleFolder.c_str()))
        FailStartup("engine intialization failed");

    // Until a graphics back end exists, the player renders into the Null device.
    NullGfxDevice device;
    SetPlayerGfxDevice(&device);
    if (!PlayerInitEngineGraphics())
        FailStartup("gfx intialization failed");

    PlayerStartFirstScene(false);
    RuntimeScene* scene = GetRuntimeSceneManager().GetActiveScene();
    PrintConsole("First scene: %s (%zu game objects)\n", scene != nullptr ? scene->GetPath().c_str() : "none",
                 CountGameObjects());

    const auto start = std::chrono::steady_clock::now();
    auto next = start;
    int ran = 0;
    while (ran < frames)
    {
        SetPlayerLoopRendersFrame(true);
        PlayerLoop();
        ++ran;
        if (QuitRequested())
            break;
        const int rate = GetTargetFrameRate() > 0 ? GetTargetFrameRate() : kDefaultFrameRate;
        next += std::chrono::nanoseconds(1000000000LL / rate);
        std::this_thread::sleep_until(next);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    PrintConsole("Ran %d frames in %.2f s\n", ran, seconds);

    PlayerCleanup(true);
    SetPlayerGfxDevice(nullptr);
    PlayerRuntimeStaticCleanup();
    return 0;
}
