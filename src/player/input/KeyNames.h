#pragma once
// Key codes and their names. A key code is an index of the 670-entry name table: mouse
// button n is 323 + n, joystick button n of any joystick 330 + n, button n of joystick j
// 350 + 20 * (j - 1) + n. Settings store keys by name; the engine holds codes.
#include <cstdint>

inline constexpr int32_t kKeyCodeCount = 670;
inline constexpr int32_t kMouseButtonKeyCode = 323;
inline constexpr int32_t kJoystickButtonKeyCode = 330;
inline constexpr int32_t kFirstJoystickKeyCode = 350;
inline constexpr int32_t kJoystickButtonsPerJoystick = 20;

// The name of a code; the empty string outside 0..669 and for codes without a name.
const char* KeyCodeToName(int32_t code);
// The code of a name; 0 (which no key sets) for the empty name and names not in the table,
// and while the name map does not exist.
int32_t KeyNameToCode(const char* name);

// The name map is built when the input manager class is initialised and destroyed when it
// is cleaned up.
void InitializeKeyNameMap();
void CleanupKeyNameMap();
