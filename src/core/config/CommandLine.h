#pragma once
// The process arguments, kept as given (not copied), with the lookups start-up code and
// other subsystems use: options are written "-name", values follow their option.
#include <vector>

#include "core/strings/String.h"

// The values are engine strings (label String).
typedef core::string CommandLineString;

// Stores the argument vector (program name included) and derives the process flags. An
// exact "-stackTraceLogType None|ScriptOnly|Full" sets the stack-trace mode of every log type.
void ParseCommandLine(int argc, const char* const* argv);
int GetCommandLineArgumentCount();
const char* const* GetCommandLineArguments();

// Some argument equals "-" + name, ignoring ASCII case.
bool HasCommandLineArgument(const char* name);
// The values after the first "-" + name (ignoring case), up to the first non-value.
std::vector<CommandLineString> GetCommandLineValues(const char* name);
// The first such value, or an empty string.
CommandLineString GetFirstCommandLineValue(const char* name);
// The first value as the argument vector holds it, or null; allocates nothing, so the
// memory manager can use it during its own set-up.
const char* FindFirstCommandLineValue(const char* name);
// An argument is a value unless it is empty or starts with '-' followed by something
// other than a decimal digit ("-" alone and "-5" are values, "-x" is not).
bool IsCommandLineValue(const char* argument);

bool IsBatchMode();
void SetBatchModeFlag(bool batchMode);
bool IsTestRun();
bool IsAutomated();
// True when none of batch mode, automated and test run is set.
bool IsInteractiveSession();

// The stack-trace mode chosen with -stackTraceLogType (0 None, 1 ScriptOnly, 2 Full), or
// -1 when the option is absent or its value is not one of the three exact names.
int GetCommandLineStackTraceLogType();
