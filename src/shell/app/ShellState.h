#pragma once
// The shell's process-wide state: plain globals of the main thread, all clear at start.
// The controller and the frame loop read and write them; the engine's entry points read the
// ones that decide whether the shell renders.
#include <atomic>
#include <cstdint>

struct ShellState
{
    // System-version flags: the running system is at least that version.
    bool systemAtLeast8_0 = false, systemAtLeast8_1 = false, systemAtLeast8_2 = false, systemAtLeast8_3 = false;
    bool systemAtLeast9_0 = false, systemAtLeast9_1 = false;
    bool systemAtLeast10_0 = false, systemAtLeast10_1 = false, systemAtLeast10_2 = false, systemAtLeast10_3 = false;
    bool systemAtLeast11_0 = false, systemAtLeast11_1 = false, systemAtLeast11_2 = false;
    // The engine runs frames (set by showGameUI).
    bool engineStarted = false;
    // callbackGfxInited has run.
    bool renderingInitialized = false;
    // The shell forces an extra frame and presents nothing of it. Read by the presenting
    // thread too.
    std::atomic<bool> presentationSuppressed{false};
    // Between applicationWillResignActive: and the next applicationDidBecomeActive: (or a
    // quit). Read by the presenting thread too.
    std::atomic<bool> resignedActive{false};
    bool pausedBeforeResign = false;
    // The deferred startTolva: has been scheduled.
    bool startScheduled = false;

    // Rendering: the selected API (0 none, 2, 3 or 4) and whether the frame loop lets input
    // through between frames.
    int32_t renderingAPI = 0;
    bool inputDuringFrame = false;
};

ShellState& GetShellState();
// Everything back to the start-up state (tests).
void ResetShellStateForTests();

// Fills the system-version flags from a version text ("11.2"), each flag set when the text
// compares numerically at least equal to its version.
void FillSystemVersionFlags(const char* systemVersion);
// Numeric comparison of dotted versions: -1, 0 or 1.
int CompareSystemVersions(const char* a, const char* b);
