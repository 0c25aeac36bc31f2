#pragma once
// The game controller poll: each frame every connected controller's buttons, sticks and
// motion go to the input manager as that joystick's keys and axes, and the aggregated key of
// each button ("joystick button N") is pressed while any controller presses it. The Start
// button reaches the engine through the controller's pause handler, as one poll of button 0.
// Main thread only.
#include <cstddef>
#include <cstdint>

// Button numbers 0 to 16 have an aggregated key.
inline constexpr int32_t BTN_COUNT = 17;

void TolvaUpdateJoystickData();
int32_t TolvaGetJoystickCount();
// "[kind,attachment] joystick N by vendor", or "unknown" without a controller at that index;
// cut to the buffer, always terminated.
void TolvaGetJoystickName(int32_t index, char* buffer, size_t size);
// Sets "joystick j button b" and ORs the state into the aggregated entry of b.
void ReportAggregatedJoystickButton(int32_t joystick, int32_t button, bool pressed);

// The time the gravity-only controllers' rates are measured with (seconds); null restores
// the system clock (tests).
void SetGameControllerClockForTests(double (*clock)());
// Forgets the set-up, the pause flags and the last remote attitude (tests).
void ResetGameControllersForTests();
