#pragma once
// An unhandled managed exception that reaches the engine: its type name, message and stack
// trace. On the main thread the game cannot go on safely, so the texts are kept for the
// crash report, printed to the console (this platform has no crash reporter to show them)
// and the process ends at once with a failure status, without unwinding. On any other
// thread the texts go to the log as one error and the thread carries on.
#include <string>

struct ManagedCrashInfo
{
    bool reporting = false; // a managed exception is being reported
    std::string typeName;
    std::string message;
    std::string stackTrace;
};

// Keeps copies of the texts (null counts as empty) and marks the report as under way.
void RecordManagedCrashInfo(const char* typeName, const char* message, const char* stackTrace);
const ManagedCrashInfo& GetManagedCrashInfo();

// The main-thread path ends through this function (std::_Exit by default), with status 1.
// Tests install one that returns; null puts the default back.
typedef void (*ProcessExitFunction)(int status);
void SetManagedCrashExitFunction(ProcessExitFunction function);

// The whole report, by the rules above.
void ReportUnhandledManagedException(const char* typeName, const char* message, const char* stackTrace);

// The one text of the report: "<type name>: <message>" then the stack trace on its own lines.
std::string FormatManagedCrashText(const char* typeName, const char* message, const char* stackTrace);
