#pragma once
// The player program's command line: its own options, the options for test runs, and the
// engine switches it passes on (the engine reads those itself from the stored arguments).
// Anything else, an option without its value or a value out of range refuses the run.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr char kPlayerUsageLine[] =
    "usage: tolva-player [-data <Data folder>] [-frames <count>] [-batchmode] [-null-gfx-device] [-windowed]"
    " [-fixed-frame-time <seconds>] [-random-seed <n>] [-input-script <file>] [-trace <file>] [-trace-objects <name,...>]"
    " [-capture-frames <dir>] [-capture-window <dir>] [-capture-frame-list <n,a-b,...>] [-capture-audio <file.wav>]"
    " [-clear-color <r,g,b>]";

// Frames first to last, both counted in.
struct FrameRange
{
    uint64_t first = 0;
    uint64_t last = 0;
};

// Options of test runs; none is set in an ordinary run.
struct PlayerTestOptions
{
    // Seconds the clock advances per frame; 0 keeps the real clock.
    double fixedFrameTime = 0;
    // The seed the random numbers start from; without it a fixed clock starts them from one
    // seed of its own and the real clock from the second it reads.
    bool hasRandomSeed = false;
    uint32_t randomSeed = 0;
    std::string inputScript;
    std::string trace;
    std::vector<std::string> traceObjects;
    std::string captureFrames;
    // With -windowed: the window's back buffer just before each swap.
    std::string captureWindow;
    // The frames those two write; empty: every frame. A run that looks at a few frames
    // encodes only those.
    std::vector<FrameRange> captureFrameList;
    std::string captureAudio;
    // The back buffer is cleared to this colour (0 to 255 a channel) before each present.
    bool hasClearColor = false;
    std::array<int32_t, 3> clearColor = {0, 0, 0};
};

struct PlayerOptions
{
    // Empty: the bundled sample.
    std::string dataFolder;
    // -1: not given.
    int32_t frames = -1;
    bool batchmode = false;
    bool nullGfxDevice = false;
    bool windowed = false;
    PlayerTestOptions test;
};

enum PlayerOptionsStatus
{
    kPlayerOptionsRun,
    // -h or --help: the usage line for standard output.
    kPlayerOptionsHelp,
    // The lines for standard error (the problem, then the usage line).
    kPlayerOptionsRefused,
};

// argv[0] is the program. `message` gets the text to print when the run does not go ahead.
PlayerOptionsStatus ParsePlayerOptions(int argc, const char* const* argv, PlayerOptions& out, std::string& message);
