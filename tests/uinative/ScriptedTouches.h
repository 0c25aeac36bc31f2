#pragma once
// The player's touch input for the UI tests: one scripted touch the test moves through its
// phases, read by the script API's Input touches as the shell's touch pool would publish it. A
// header of its own, so test files need not include the engine's touch record (whose name would
// meet the script API's Touch in a jumbo batch).
#include <cstdint>

namespace UITests
{
// Installs the scripted input (no touch yet); Uninstall restores the Null touch input.
void InstallScriptedTouches();
void UninstallScriptedTouches();
// One touch at engine screen pixel (x, y) with the phase (0 began, 1 moved, 2 stationary,
// 3 ended, 4 cancelled); ClearTouch leaves no touch.
void SetScriptedTouch(float x, float y, int32_t phase);
void ClearScriptedTouch();
} // namespace UITests
