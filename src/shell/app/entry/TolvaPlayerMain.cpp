// tolva-player: the player's process, started through the application shell. Headless by
// default: the application launches, becomes active, starts the engine on the next run-loop
// turn and runs frames from the display link until the frame count is reached, which ends
// the run as a terminate does (showing the game runs two frames at once, so a count below 2
// still runs those). With -windowed the player opens a window instead (its input
// and life-cycle events reach the application) and runs until the window closes, or for
// -frames frames when that is given.
//
//   tolva-player [-data <Data folder>] [-frames <count>] [-batchmode] [-null-gfx-device] [-windowed]
//                [-fixed-frame-time <seconds>] [-input-script <file>] [-trace <file>]
//                [-trace-objects <name,...>] [-capture-frames <dir>] [-capture-audio <file.wav>]
//                [-clear-color <r,g,b>]
//
// The second line's options are for test runs (shell/testdriver). -h, --help, an unknown
// option or a missing or bad value print the usage line and end with status 2; a test
// option that cannot be honoured (an input script that does not read, a trace file that
// cannot be written) ends start-up with its line and status 1.
//
// The Data folder defaults to the bundled sample the build makes (build/sample/Data, found
// from this program's own place in the build folder); a folder given with -data is used as
// it is, whatever its name. The folder holding it is the bundle.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "api/imgui/layout/GUILayoutUtility.h"
#include "apple/Application.h"
#include "audio/manager/AudioManager.h"
#include "core/config/CommandLine.h"
#include "core/logging/Log.h"
#include "core/memory/LeakCheckerOptions.h"
#include "files/modules/ModuleCallbacks.h"
#include "files/persistent/PersistentManager.h"
#include "files/scenes/LoadSceneOperation.h"
#include "files/scenes/RuntimeSceneManager.h"
#include "objects/base/Object.h"
#include "objects/gameobject/GameObject.h"
#include "player/init/PlayerStartup.h"
#include "scriptdata/transfer/ScriptInstanceTransfer.h"
#include "scripting/bindings/BuildClassList.h"
#include "scripting/bindings/StaticModuleList.h"
#include "scripting/init/ScriptingServices.h"
#include "shell/app/PlayerOptions.h"
#include "shell/app/ShellMain.h"
#include "shell/app/entry/PlayerScriptImages.h"
#include "shell/app/TolvaAppController.h"
#include "shell/plugins/TouchFix.h"
#include "shell/engine/PlayerEntryPoints.h"
#include "shell/testdriver/PlayerTestDriver.h"
#include "shell/windowed/WindowedMode.h"

namespace
{
constexpr int kDefaultFrames = 120;
// -1: no limit (the windowed mode without -frames).
int gFrameLimit = kDefaultFrames;
PlayerTestDriver gTestDriver;
// The first scene's file could not be loaded: the run ends with status 1.
bool gFirstSceneFailed = false;

// The GUI layout drops the records of behaviours that no longer exist.
bool GUILayoutOwnerExists(int32_t instanceID) { return InstanceIDToLoadedObject(instanceID) != nullptr; }

std::string DefaultDataFolder()
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    // <build>/src/player/tolva-player -> <build>/sample/Data
    return (self.parent_path().parent_path().parent_path() / "sample" / "Data").string();
}

// The Data folder is used as given, whatever its name; one line naming it when it is missing
// or not a folder.
bool UseDataFolder(const std::string& given)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (given.empty() || !fs::is_directory(given, ec))
    {
        std::fprintf(stderr, "tolva-player: the Data folder '%s' does not exist or is not a folder\n", given.c_str());
        return false;
    }
    std::string folder = fs::absolute(given, ec).lexically_normal().string();
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    SetShellDataPath(folder.c_str());
    SetShellBundlePath(fs::path(folder).parent_path().string().c_str());
    return true;
}

// The scene's own game objects (engine objects outside every scene, such as the renderers'
// hidden identity transform, are not counted).
size_t CountGameObjects(const RuntimeScene* scene)
{
    if (scene == nullptr)
        return 0;
    std::vector<Object*> objects;
    Object::FindObjectsOfType(TypeOf<GameObject>(), objects, false);
    size_t count = 0;
    for (const Object* object : objects)
        count += static_cast<const GameObject*>(object)->GetSceneHandle() == scene->GetHandle() ? 1 : 0;
    return count;
}

// The program's controller: reports the first scene (or that it could not be loaded) once it
// is in, which behind the splash is some frames after the start, and the frames it ran, and
// ends the run after the frame count. The game ships the touch-fix plug-in, so the program's
// controller is the plug-in's: its rendering view takes force-touch devices' touches on older
// systems as well.
class PlayerProgramController : public TouchFixAppController
{
public:
    void StartTolva() override
    {
        TolvaAppController::StartTolva();
        gTestDriver.DidStartEngine();
        m_Start = std::chrono::steady_clock::now();
        if (gFrameLimit == 0)
            Application::Post(Application::kWillTerminate);
    }

    void WillRunEngineFrame() override { gTestDriver.WillRunFrame(GetEngineFrameCount() + 1); }

    void DidRunEngineFrame() override
    {
        // Without the splash the scene was in before the first frame; behind it, the frame step
        // lets the operation go once the scene is in.
        if (!m_FirstSceneReported && GetFirstSceneOperation() == nullptr && !IsPlayerShutDown())
            ReportFirstScene();
        gTestDriver.DidRunFrame(GetEngineFrameCount(), GetLastPlayerCpuTime());
        if (gFrameLimit >= 0 && GetEngineFrameCount() == uint64_t(gFrameLimit))
            Application::Post(Application::kWillTerminate);
    }

    void WillTerminate() override
    {
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_Start).count();
        if (!m_FirstSceneReported && !IsPlayerShutDown())
        {
            // Behind the splash the scene's file may already have failed to read: the run still
            // ends with a failure status.
            if (const std::string error = FirstSceneLoadError(); !error.empty())
            {
                gFirstSceneFailed = true;
                PrintConsole("First scene: not started; the run ended while the splash showed, and the scene could not be loaded\n");
            }
            else
                PrintConsole("First scene: not started; the run ended while the splash showed\n");
        }
        gTestDriver.Finish();
        if (!IsPlayerShutDown())
            PrintConsole("Ran %llu frames in %.2f s%s\n", static_cast<unsigned long long>(GetEngineFrameCount()), seconds,
                         gTestDriver.GetSummaryAddition().c_str());
        TolvaAppController::WillTerminate();
    }

private:
    // The first scene's load error, else empty. A run that ends behind the splash may end while
    // the loading thread still reads the file: it is given a few seconds to finish reading.
    static std::string FirstSceneLoadError()
    {
        const auto* load = dynamic_cast<const LoadSceneOperation*>(GetFirstSceneOperation());
        if (load == nullptr)
            return std::string();
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (load->GetState() < kAsyncOperationPerformed && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (load->GetState() < kAsyncOperationPerformed || load->GetScene() == nullptr)
            return std::string();
        return load->GetScene()->GetLoadError().c_str();
    }

    void ReportFirstScene()
    {
        m_FirstSceneReported = true;
        RuntimeScene* scene = GetRuntimeSceneManager().GetActiveScene();
        // A scene whose file could not be read runs on empty (its error is in the log), but
        // the run is not reported as a loaded scene and ends with a failure status.
        if (scene != nullptr && !scene->GetLoadError().empty())
        {
            gFirstSceneFailed = true;
            PrintConsole("First scene: %s could not be loaded\n", scene->GetPath().c_str());
        }
        else
            PrintConsole("First scene: %s (%zu game objects)\n", scene != nullptr ? scene->GetPath().c_str() : "none",
                         CountGameObjects(scene));
        gTestDriver.DidLoadFirstScene();
    }

    std::chrono::steady_clock::time_point m_Start = std::chrono::steady_clock::now();
    bool m_FirstSceneReported = false;
};

ApplicationDelegate* MakeController()
{
    return new PlayerProgramController();
}
} // namespace

// Mesa's software rasteriser synchronises its own worker threads inside the driver, which the
// thread checker does not see (the driver is not instrumented): what it reports there is the
// driver's own business. Only a thread-checked build of the player asks for this.
extern "C" const char* __tsan_default_suppressions()
{
    return "called_from_lib:swrast_dri.so\nrace:swrast_dri.so\n";
}

// The leak checker of an address-checked build (LeakCheckerOptions.h says why).
extern "C" const char* __lsan_default_options()
{
    return kLeakCheckerOptions;
}

int main(int argc, char** argv)
{
    // The plug-ins' load steps run before anything else of the program.
    LoadTouchFixPlugin();
    PlayerOptions options;
    std::string message;
    switch (ParsePlayerOptions(argc, argv, options, message))
    {
    case kPlayerOptionsRun: break;
    case kPlayerOptionsHelp: std::fputs(message.c_str(), stdout); return 2;
    case kPlayerOptionsRefused: std::fputs(message.c_str(), stderr); return 2;
    }
    ParseCommandLine(argc, argv);
    if (options.windowed)
        gFrameLimit = -1;
    if (options.frames >= 0)
        gFrameLimit = options.frames;
    if (!UseDataFolder(!options.dataFolder.empty() ? options.dataFolder : DefaultDataFolder()))
        return 1;
    // The headless player mixes into no output; the window plays through SDL's audio (none
    // when there is no device). -capture-audio chooses a file output instead.
    AudioOutputChoice audioOutput;
    audioOutput.output = options.windowed ? sound::kOutputSDL : sound::kOutputNoSound;
    SetAudioOutputChoice(audioOutput);
    if (!gTestDriver.Start(options.test, message))
    {
        std::fprintf(stderr, "tolva-player: %s\n", message.c_str());
        return 1;
    }
    SetEngineClassList(&RegisterBuildClasses);
    SetGeneratedModuleList(&RegisterStaticModules);
    TolvaEngine::SetGUILayoutOwnerCheck(&GUILayoutOwnerExists);
    // The script classes must be known before the runtime checks the metadata.
    InstallPlayerScriptImages();
    // Script fields load with their components: the tables register when the MonoManager wakes.
    InstallScriptFieldSerialization();
    if (options.windowed && !StartWindowedMode("tolva-player"))
        return 1;
    const int status = TolvaShellMain(argc, argv, &MakeController);
    StopWindowedMode();
    // A run that met a damaged or missing file of its Data folder went on without it, if it
    // could; it ends with a failure status all the same.
    return status == 0 && (gFirstSceneFailed || WasDataFileUnreadable()) ? 1 : status;
}
