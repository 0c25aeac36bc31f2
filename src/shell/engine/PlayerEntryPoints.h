#pragma once
// The functions through which the application shell starts, drives, pauses and ends the
// engine: plain functions with plain arguments, on the main thread. Start-up runs
// ReadBootConfigIntoArguments, PlayerLaunchInit, PlayerGraphicsStartup and
// StartFirstSceneLoad once each, in that order; each shell frame runs UpdateDeviceSensors
// and RepaintEntry; PlayerShutdown ends the engine once. A fatal start-up failure prints
// its line ("   " and the message) and ends the process with status 1.
#include <cstdint>

class AsyncOperation;

inline constexpr char kScriptingInitFailedMessage[] = "CILNAT intialization failed";
inline constexpr char kEngineInitFailedMessage[] = "engine intialization failed";
inline constexpr char kGfxDeviceInitFailedMessage[] = "gfx device intialization failed";
inline constexpr char kGfxInitFailedMessage[] = "gfx intialization failed";
inline constexpr char kPauseOffMainThreadMessage[] = "Warning: Calling TolvaPause functions should be done on the main thread!";

// The folder holding "Data": the executable's folder unless the program chose another
// (SetShellBundlePath, before start-up).
const char* GetShellBundlePath();
void SetShellBundlePath(const char* path);

// The Data folder: "<bundle>/Data" unless the program named another (SetShellDataPath,
// before start-up), which is then used as given, whatever its name.
const char* GetShellDataPath();
void SetShellDataPath(const char* path);

// Boot configuration ("boot.config" in the Data folder with the arguments after the program
// name), the command line, the graphics threading mode and the engine's static start-up.
void ReadBootConfigIntoArguments(int argc, const char* const* argv);
// The scripting runtime, the "res:" file system and the engine without graphics, over the
// Data folder (GetShellDataPath when the program named one, else "<bundlePath>/Data"); then
// the screen's enabled and requested orientations from the player settings.
void PlayerLaunchInit(const char* bundlePath);
// The launch's orientation set-up: the four autorotation settings give the enabled mask
// (bits 1, 2, 8, 4), and "defaultScreenOrientation" the first request (4 auto-rotation,
// 0 to 3 the orientations 1, 2, 4, 3, others none).
void SetUpScreenOrientation();
// The graphics device and the engine's graphics; touch input reset; the splash begins.
void PlayerGraphicsStartup();
// The first scene: at once without a splash (or with a VR device), else behind the splash.
void StartFirstSceneLoad();
// One engine frame of the shell: PlayerFrameStep(batch), where batch is the command line's
// "-batchmode" (false unless given).
void RepaintEntry();
// One player loop, the splash's hand-over to the first scene and the quit check: the quit
// flag shuts the engine down and quits (TolvaQuit); the stop flag shuts it down and ends
// the display link, leaving the process alive.
void PlayerFrameStep(bool batch);
// Before each engine frame: the splash advances; input refresh once it has finished.
void UpdateDeviceSensors();
// The engine's end; runs once, later calls do nothing.
void PlayerShutdown();
bool IsPlayerShutDown();

// Pause: TolvaPause (objects/application) pauses and resumes; these announce it.
bool TolvaIsPaused();
void TolvaWillPause();
void TolvaWillResume();
// Prints the warning (no line end) off the main thread and goes on.
void CheckPauseCallOnMainThread();
void NotifyApplicationFocus(bool focused);
void NotifyLowMemory();

// The build's graphics APIs as shell API codes (8 -> 2, 11 -> 3, 16 -> 4, others
// skipped), at most `capacity` entries of the list looked at; a single 2 when none.
int32_t GetRenderingAPIsFromSettings(int32_t capacity, int32_t* apis);
// The size scripts requested when above 0, else the screen's.
void GetRequestedRenderingSize(int32_t* width, int32_t* height);
void FinishRenderingForOrientation();

// The first scene's load operation while the splash hides it (tests).
AsyncOperation* GetFirstSceneOperation();
void SetFirstSceneOperationForTests(AsyncOperation* operation);
// Start-up state for the next test: no first-scene operation, not shut down.
void ResetPlayerEntryPointsForTests();
