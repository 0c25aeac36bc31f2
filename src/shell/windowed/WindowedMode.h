#pragma once
// The player's windowed mode ("-windowed"): an SDL window the size of the main screen (in
// points), whose events are pumped from the main run loop into the application, and the
// idle timer mapped to SDL's screen-saver switch. The window has an OpenGL ES 3.0 context of
// its own: each frame a display layer presents is read back and drawn into it at the window's
// pixel size, then swapped. Headless runs never start SDL.
inline constexpr char kWindowedSwitch[] = "windowed";

// False (with SDL's reason printed) when no window can be made.
bool StartWindowedMode(const char* title);
void StopWindowedMode();
bool IsWindowedModeRunning();
