/*
 * Joins an exception's texts into one report, then logs it or ends the process, depending on the
 * calling thread. The report path fills the shared s_CrashInfo only on the main thread, and
 * neither it nor the exit function is guarded by a lock.
 */
#include "scripting/calls/ManagedCrashReport.h"

#include <cstdio>
#include <cstdlib>

#include "core/logging/Log.h"
#include "core/threads/ThreadId.h"

namespace
{
ManagedCrashInfo s_CrashInfo;
ProcessExitFunction s_ExitFunction = nullptr;

constexpr int kManagedCrashExitStatus = 1;

const char* OrEmpty(const char* text) { return text != nullptr ? text : ""; }
} // namespace

void RecordManagedCrashInfo(const char* typeName, const char* message, const char* stackTrace)
{
    s_CrashInfo.reporting = true;
    s_CrashInfo.typeName = OrEmpty(typeName);
    s_CrashInfo.message = OrEmpty(message);
    s_CrashInfo.stackTrace = OrEmpty(stackTrace);
}

const ManagedCrashInfo& GetManagedCrashInfo() { return s_CrashInfo; }

void SetManagedCrashExitFunction(ProcessExitFunction function) { s_ExitFunction = function; }

std::string FormatManagedCrashText(const char* typeName, const char* message, const char* stackTrace)
{
    std::string text = OrEmpty(typeName);
    text += ": ";
    text += OrEmpty(message);
    // Type "E" and message "m" with a null or empty trace give "E: m", with no newline after it.
    if (stackTrace != nullptr && stackTrace[0] != '\0')
    {
        text += '\n';
        text += stackTrace;
    }
    return text;
}

void ReportUnhandledManagedException(const char* typeName, const char* message, const char* stackTrace)
{
    const std::string text = FormatManagedCrashText(typeName, message, stackTrace);
    if (!CurrentThreadIsMainThread())
    {
        ErrorString(text.c_str());
        return;
    }
    // Recorded before the exit call, so an installed exit function can already read the texts.
    RecordManagedCrashInfo(typeName, message, stackTrace);
    PrintConsoleError("Unhandled managed exception on the main thread; the player stops.\n%s\n", text.c_str());
    // Nothing unwinds past here: flush what the console wrote before the process goes.
    fflush(nullptr);
    // std::_Exit runs no atexit handlers or static destructors.
    if (s_ExitFunction != nullptr)
        s_ExitFunction(kManagedCrashExitStatus);
    else
        std::_Exit(kManagedCrashExitStatus);
}
