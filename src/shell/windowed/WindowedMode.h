#pragma once
// The player's windowed mode ("-windowed"): an SDL window the size of the main screen (in
// points), whose events are pumped from the main run loop into the application, and the
// idle timer mapped to SDL's screen-saver switch. The engine's OpenGL ES contexts are made on
// the window's EGL display: the main display's presented frame is copied on the GPU into the
// window's back buffer at the window's pixel size and the buffers swapped, with nothing read
// back. Headless runs never start SDL.
#include "gfx/shell/FrameCaptureHook.h"

inline constexpr char kWindowedSwitch[] = "windowed";

// False (with SDL's reason printed) when no window can be made.
bool StartWindowedMode(const char* title);
void StopWindowedMode();
bool IsWindowedModeRunning();

// Asked before each swap, with the window's back buffer bound for reading (a test's capture of
// what the window shows). Null removes it.
void SetWindowBackBufferHook(FrameCaptureHook* hook);
// Reads the window's back buffer bound for reading (from inside the hook); false when it cannot.
bool ReadWindowBackBuffer(CapturedFramePixels& out);
