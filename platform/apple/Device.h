#pragma once
// The device the program runs on, as the platform describes it: its name, the system's name
// and version, the machine model and the processor count, and the idle timer that lets the
// screen sleep. The system version is a setting of this stand-in (default "11.2"), since the
// shell's version checks are written against the mobile system's numbers.
#include <string>

namespace Device
{
// The host name; empty when the system gives none.
std::string GetName();
// "Linux".
std::string GetSystemName();
std::string GetSystemVersion();
// Null restores the default "11.2".
void SetSystemVersion(const char* version);
// The machine's hardware name (uname), such as "x86_64", unless a model was set: the shell
// reads mobile model names ("iPad6,7") for what the device can do.
std::string GetMachineModel();
// Null goes back to the hardware name.
void SetMachineModel(const char* model);
// Processors online; 0 when the system cannot tell.
int GetProcessorCount();

// The user-interface idiom: 0 phone (the default), 1 pad, other values other kinds.
int GetUserInterfaceIdiom();
void SetUserInterfaceIdiom(int idiom);

// The idle timer: enabled means the screen may sleep after a while without input.
bool IsIdleTimerEnabled();
void SetIdleTimerEnabled(bool enabled);
// Told of every change (the windowed mode maps it to the screen saver); null removes it.
void SetIdleTimerObserver(void (*observer)(bool enabled));

// Device-orientation notices: a desktop has no orientation sensor, so none is ever posted;
// only whether they were asked for is kept.
bool IsGeneratingDeviceOrientationNotifications();
void BeginGeneratingDeviceOrientationNotifications();
void EndGeneratingDeviceOrientationNotifications();
}
