#pragma once
// Touch devices have no mouse, but the immediate-mode GUI and the scripts' mouse queries
// expect one: InputManager::SimulateMouseFromTouches turns the first touches into mouse
// buttons, their average position into the mouse position, and movement and button
// changes into GUI events. This is its process-wide memory of the previous frame.

// Forgets the previous frame: no active touches, emulated position (0, 0), buttons up.
void ResetTouchMouseEmulation();
