// The windowed player's frame against the same frame headless, on Mesa: a scene of 200 sprites
// under one orthographic camera (splash off), run by the player program with a fixed frame
// time once in a window (under Xvfb when it is installed, which this bench starts on a free
// display and stops; else on SDL's offscreen video driver) and once on the surfaceless display.
// Per side: the summary's CPU per frame over 520 frames, and the wall time per frame from the
// difference of a 520-frame and a 20-frame run (start-up and shutdown cancel out). Reported:
// both sides' figures and the windowed / surfaceless ratios.
#include <benchmark/benchmark.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ProgramRuns.h"

namespace
{
using bench::ReadWholeFile;
using bench::SpawnProgram;
using bench::WaitForProgram;
// Measure divides by the gap between the two run lengths, 520 - 20 = 500 frames, so the lengths
// must differ and the long one must be larger.
constexpr int kShortRun = 20;
constexpr int kLongRun = 520;
// Laid out as 10 rows of 20 by SceneDescription.
constexpr int kSprites = 200;

// An Xvfb server this bench started, on the first free display from :91.
class VirtualScreen
{
public:
    // Tries :91 to :119 until a server has its socket up. If none does, Display() stays empty,
    // which the benchmark takes as the sign to use the offscreen driver.
    explicit VirtualScreen(const std::string& folder)
    {
        for (int display = 91; display < 120 && m_Pid <= 0; ++display)
        {
            // An X server holds this lock file for its display number, so the number is taken.
            if (std::filesystem::exists("/tmp/.X" + std::to_string(display) + "-lock"))
                continue;
            const std::string name = ":" + std::to_string(display);
            const pid_t pid = SpawnProgram({"Xvfb", name, "-screen", "0", "1600x900x24", "-nolisten", "tcp"}, folder + "/xvfb.err", {});
            if (pid <= 0)
                return;
            // Waits for the server's socket, since a client started earlier would find nothing to
            // connect to. The limit is 100 * 50 ms = 5 s per display.
            for (int i = 0; i < 100 && !std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(display)); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(display)))
            {
                m_Pid = pid;
                m_Display = name;
            }
            else
            {
                // A server that did not come up in time is stopped and reaped before the next
                // number is tried, so the destructor has at most one to stop.
                kill(pid, SIGTERM);
                WaitForProgram(pid);
            }
        }
    }
    ~VirtualScreen()
    {
        // The guard matters: kill with pid -1 would signal every process this user may signal.
        if (m_Pid > 0)
        {
            kill(m_Pid, SIGTERM);
            WaitForProgram(m_Pid);
        }
    }
    const std::string& Display() const { return m_Display; }

private:
    pid_t m_Pid = -1;
    std::string m_Display;
};

// The literal ends inside the open "objects" array, after the camera. The loop appends the sprites
// there and the last line closes the array, the scene and the document.
std::string SceneDescription()
{
    std::ostringstream out;
    out << R"({
  "managers": [
    {"class": "PlayerSettings", "fields": {"m_ShowTolvaSplashScreen": false}},
    {"class": "BuildSettings", "fields": {"scenes": ["Assets/Scenes/Sprites.tolva"], "m_Version": "2017.3.1f1", "m_GraphicsAPIs": [11]}},
    {"class": "InputManager"}, {"class": "TagManager"},
    {"class": "GraphicsSettings", "fields": {"m_SpritesDefaultMaterial": {"builtin": "Sprites-Default.mat"}}},
    {"class": "TimeManager"}, {"class": "DelayedCallManager"}, {"class": "QualitySettings"},
    {"class": "ResourceManager"}, {"class": "RuntimeInitializeOnLoadManager"}
  ],
  "assets": [
    {"name": "Tiles", "class": "Texture2D", "fields": {"m_TextureSettings": {"m_FilterMode": 0}},
     "image": {"width": 16, "height": 16, "checker": 4, "colors": [[240, 200, 60, 255], [60, 120, 220, 255]]}},
    {"name": "Tile", "class": "Sprite", "fields": {"m_RD": {"texture": "Tiles"}},
     "sprite": {"rect": [0, 0, 16, 16], "pivot": [0.5, 0.5], "pixelsPerUnit": 32}}
  ],
  "scenes": [{"objects": [
    {"name": "Main Camera", "tag": "MainCamera", "transform": {"m_LocalPosition": [0, 0, -10]},
     "components": [{"class": "Camera", "fields": {"m_ClearFlags": 2, "orthographic": true, "orthographic size": 3}}]})";
    // Each entry brings its own leading comma, which is valid because the camera already stands
    // first in the array.
    for (int i = 0; i < kSprites; ++i)
    {
        // Columns come from i % 20 and rows from the integer quotient: sprite 47 is column 7, row
        // 2, at x = -1.5, y = -1.5. A tile is 16 pixels at 32 per unit, so the 0.5 step sets tiles
        // edge to edge, and the rows stay within the camera's half height of 3.
        const double x = -5.0 + 0.5 * (i % 20), y = -2.5 + 0.5 * (i / 20);
        out << ",\n    {\"name\": \"Sprite" << i << "\", \"transform\": {\"m_LocalPosition\": [" << x << ", " << y << ", 0]},"
            << " \"components\": [{\"class\": \"SpriteRenderer\", \"fields\": {\"m_Sprite\": \"Tile\","
            << " \"m_Materials\": [{\"builtin\": \"Sprites-Default.mat\"}], \"m_SortingOrder\": " << (i % 7) << "}}]}";
    }
    out << "\n  ]}]\n}\n";
    return out.str();
}

// Negative values mean "not measured". Measure returns them untouched when either run fails, and
// the benchmark tests cpuMs for that.
struct FrameCost
{
    double cpuMs = -1;
    double wallMs = -1;
};

// Wall seconds of one run, and its summary's CPU per frame; false when the run fails.
bool RunOnce(const std::string& data, int frames, const std::vector<std::string>& extra, const std::vector<std::string>& environment,
             const std::string& folder, double& wallSeconds, double& cpuMs)
{
    std::vector<std::string> arguments = {TOLVA_PLAYER, "-data", data, "-fixed-frame-time", "0.02", "-frames", std::to_string(frames)};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    const std::string errors = folder + "/player.err";
    const auto start = std::chrono::steady_clock::now();
    // The clock covers process start, all frames and exit, because the wait returns only once the
    // player has ended. Measure removes the fixed part.
    const int status = WaitForProgram(SpawnProgram(arguments, errors, environment));
    wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::string log = ReadWholeFile(errors);
    const size_t at = log.find("CPU per frame: mean ");
    // The position is tested before it is added to the pointer, and sscanf must convert the
    // number: "CPU per frame: mean 1.25 ms" gives 1.25.
    return status == 0 && at != std::string::npos && std::sscanf(log.c_str() + at, "CPU per frame: mean %lf ms", &cpuMs) == 1;
}

FrameCost Measure(const std::string& data, const std::vector<std::string>& extra, const std::vector<std::string>& environment,
                  const std::string& folder)
{
    FrameCost cost;
    double shortWall = 0, longWall = 0, shortCpu = 0, longCpu = 0;
    if (!RunOnce(data, kShortRun, extra, environment, folder, shortWall, shortCpu) ||
        !RunOnce(data, kLongRun, extra, environment, folder, longWall, longCpu))
        return cost;
    // The short run's CPU figure is dropped; that run serves only the wall-time difference.
    cost.cpuMs = longCpu;
    // With 1.2 s for the short run and 3.7 s for the long one, 2.5 s over 500 frames gives 5 ms
    // per frame.
    cost.wallMs = (longWall - shortWall) * 1000.0 / double(kLongRun - kShortRun);
    return cost;
}

void BM_WindowedSpriteFrameAgainstSurfaceless(benchmark::State& state)
{
    // mkdtemp replaces the X's in place, so this must be a writable array and not a string
    // literal.
    char pattern[] = "/tmp/tolva-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
    {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string folder = pattern;
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the data build reads it.
    std::ofstream(folder + "/sprites.json") << SceneDescription();
    const std::string data = folder + "/Data";
    if (WaitForProgram(SpawnProgram({TOLVA_DATABUILD, "--metadata-tool", TOLVA_METADATA_TOOL, folder + "/sprites.json", data}, folder + "/build.err", {})) != 0)
    {
        state.SkipWithError("the sprite scene could not be built");
        std::filesystem::remove_all(folder);
        return;
    }
    // Declared outside the loop so that one server serves all rounds; the destructor stops it when
    // the function returns.
    VirtualScreen screen(folder);
    const std::vector<std::string> windowEnvironment =
        screen.Display().empty() ? std::vector<std::string>{"SDL_VIDEODRIVER=offscreen"}
                                 : std::vector<std::string>{"SDL_VIDEODRIVER=x11", "DISPLAY=" + screen.Display()};
    state.SetLabel(screen.Display().empty() ? "window on SDL's offscreen driver" : "window under Xvfb " + screen.Display());
    // Both sides get the same software renderer, so the ratios compare the way of presenting and
    // not two drivers.
    const std::vector<std::string> llvmpipe = {"GALLIUM_DRIVER=llvmpipe"};
    std::vector<std::string> windowed = windowEnvironment;
    windowed.insert(windowed.end(), llvmpipe.begin(), llvmpipe.end());

    double windowCpu = 0, windowWall = 0, surfacelessCpu = 0, surfacelessWall = 0;
    long rounds = 0;
    for (auto _ : state)
    {
        // Alternate which side runs first.
        FrameCost window, surfaceless;
        // With two iterations each side goes first once, which evens out warm caches and drift in
        // machine load.
        if (rounds % 2 == 0)
        {
            window = Measure(data, {"-windowed"}, windowed, folder);
            surfaceless = Measure(data, {}, llvmpipe, folder);
        }
        else
        {
            surfaceless = Measure(data, {}, llvmpipe, folder);
            window = Measure(data, {"-windowed"}, windowed, folder);
        }
        // Checked before the sums so that a -1 never enters the averages. SkipWithError does not
        // leave the loop by itself, hence the break.
        if (window.cpuMs < 0 || surfaceless.cpuMs < 0)
        {
            state.SkipWithError(("a player run failed: " + ReadWholeFile(folder + "/player.err")).c_str());
            break;
        }
        windowCpu += window.cpuMs;
        windowWall += window.wallMs;
        surfacelessCpu += surfaceless.cpuMs;
        surfacelessWall += surfaceless.wallMs;
        ++rounds;
    }
    // Zero when the first round failed; the divisions below need at least one complete round.
    if (rounds > 0)
    {
        // The sums are in milliseconds per frame: 1.5 and 2.5 over two rounds report as 2000
        // microseconds.
        state.counters["window_cpu_us"] = windowCpu * 1000.0 / double(rounds);
        state.counters["surfaceless_cpu_us"] = surfacelessCpu * 1000.0 / double(rounds);
        state.counters["window_wall_us"] = windowWall * 1000.0 / double(rounds);
        state.counters["surfaceless_wall_us"] = surfacelessWall * 1000.0 / double(rounds);
        // A ratio of sums equals the ratio of the means, as both sides have the same number of
        // rounds. Zero stands for a denominator that is not positive.
        state.counters["cpu_ratio"] = surfacelessCpu > 0 ? windowCpu / surfacelessCpu : 0;
        state.counters["wall_ratio"] = surfacelessWall > 0 ? windowWall / surfacelessWall : 0;
    }
    std::filesystem::remove_all(folder);
}
// The count is fixed because each iteration starts four player processes. Keep it even, or one
// side goes first more often.
BENCHMARK(BM_WindowedSpriteFrameAgainstSurfaceless)->Iterations(2)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
