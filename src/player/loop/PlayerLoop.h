#pragma once
// PlayerLoop runs one frame of the engine on the main thread: every set slot of the
// frame-start and early-update phases in their fixed order, the fixed block repeated for as
// long as the time manager says a fixed step is due, then the remaining phases. The shell
// calls it once per display-link tick, after telling it whether the frame renders.
#include <cstdint>

void PlayerLoop();

// The game-world-running flag latched at the start of the current frame.
bool IsPlayerLoopWorldRunning();
// Whether this frame renders; the render-phase steps do nothing while it is false.
bool IsPlayerLoopRenderingFrame();
void SetPlayerLoopRendersFrame(bool renders);

// Stores the rate and hands it to the shell, which sets the display link's interval.
void SetTargetFrameRate(int32_t framesPerSecond);
// The rate last set; -1 before any.
int32_t GetTargetFrameRate();

// Sleeps 0.01 seconds: the pause between two polls of a wait for queued loads.
void WaitForPreloadPoll();
