#pragma once
// The shell's keyboard and game controllers as the engine reaches them: the scripts' input
// devices (the keyboard's entry points and the controller names), and the platform layer's
// neighbours: the deferred keyboard show, the keyboard around rotations, the controller
// count and names, the cameras told of a new screen size or of a display's surfaces going,
// the enabled orientations and the settings the screen reads. Installed with the shell's
// platform services.
void InstallShellDevices();
// Puts the Null devices and neighbours back when these are still installed.
void RemoveShellDevices();
