#pragma once
// The steps the player subsystem itself supplies to the loop: time, input, GUI events,
// script passes and delayed calls, the frame's rendering and present, the screen change,
// the end-of-frame queue and the frame-end maintenance. RegisterPlayerLoopSubsystemSlots
// writes them into their slots once, before the first frame; nothing clears them.
#include <cstdint>

// Writes exactly this subsystem's slots (0, 1, 8, 12, 13, 15, 16, 17, 20, 21, 22, 25, 28,
// 30, 38, 41, 48, 49, 54, 56, 61, 63, 69, 70, 74, 75, 77, 81, 84, 85, 86, 89, 93, 94, 95,
// 96, 98, 99, 101, 102, 103, 104, 105, 108, 110, 111, 114 and sub-slot 125).
void RegisterPlayerLoopSubsystemSlots();

// A hook called once in each rendered frame before any camera renders, with the back buffer
// the active target inside the device's frame; none by default.
typedef void (*PlayerLoopFrameStartHook)();
void SetPlayerLoopFrameStartHook(PlayerLoopFrameStartHook hook);

// The frame's present state: a drawn frame waits for its present; a screen change asks the
// next present step to present even without a drawn frame.
bool IsPresentPending();
bool IsPresentRequested();
// Back to the start-up state (present pending and requested, input latch clear).
void ResetPlayerLoopFrameState();

inline constexpr char kSkippedRenderingMessage[] = "Skipped rendering frame because GfxDevice is in invalid state (device lost)";
