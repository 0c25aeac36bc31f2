#pragma once
// The process entry of the shell: the start-up clock, the shell environment, the boot
// configuration and the engine's static start-up, then the application with the
// controller the factory makes. Answers the process's exit status (0).
#include "apple/Application.h"

inline constexpr char kNoProcessRecordMessage[] = "junk == 0";

int TolvaShellMain(int argc, char** argv, Application::DelegateFactory makeController);

// Once, before anything of the engine exists: the uncaught-exception report, the
// system-version flags and the engine log's destination (the device log, unless a
// debugger is attached).
void InitShellEnvironment();
// Ends the process at once with a trap instruction; the uncaught-exception report calls it
// once the exception is written down and the handler installed before the shell's (if any)
// has returned.
[[noreturn]] void TrapProcess();

// Whether a debugger traces this process (the kernel's record of it); false with
// `ok` cleared when the record cannot be read.
bool IsDebuggerAttachedToConsole(bool& ok);
// The engine console's hook that sends every line to the device log.
int DeviceLogConsoleHook(int level, const char* format, va_list args);
