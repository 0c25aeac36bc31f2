#pragma once
// The shell's keyboard and game controllers as the engine reaches them: the scripts' input
// devices (the keyboard's entry points and the controller names) and the platform layer's
// neighbours for the deferred keyboard show, the keyboard around rotations and the
// controller count and names. Installed with the shell's platform services.
void InstallShellDevices();
// Puts the Null devices and neighbours back when these are still installed.
void RemoveShellDevices();
