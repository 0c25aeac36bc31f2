#pragma once
// The player's windowed mode ("-windowed"): an SDL window the size of the main screen (in
// points), whose events are pumped from the main run loop into the application, and the
// idle timer mapped to SDL's screen-saver switch. Nothing is drawn into the window until the
// rendering surfaces reach it. Headless runs never start SDL.
inline constexpr char kWindowedSwitch[] = "windowed";

// False (with SDL's reason printed) when no window can be made.
bool StartWindowedMode(const char* title);
void StopWindowedMode();
bool IsWindowedModeRunning();
