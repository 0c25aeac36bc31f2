#include "shell/app/ShellMain.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <string>
#include <typeinfo>

#include <execinfo.h>

#include "apple/Device.h"
#include "apple/DeviceLog.h"
#include "apple/ObjectFormat.h"
#include "core/logging/Log.h"
#include "shell/app/ShellState.h"
#include "shell/engine/BootClock.h"
#include "shell/engine/PlayerEntryPoints.h"
#include "shell/engine/TouchPool.h"

namespace
{
// The handler that was in place before the shell's own: it still sees every uncaught
// exception, after the report.
std::terminate_handler gPreviousTerminateHandler = nullptr;

// The calling thread's stack, one frame a line.
std::string CallStackSymbols()
{
    void* frames[64];
    const int count = backtrace(frames, 64);
    std::string text;
    if (char** symbols = backtrace_symbols(frames, count))
    {
        for (int i = 0; i < count; ++i)
            text += std::string(symbols[i]) + "\n";
        std::free(symbols);
    }
    return text;
}

// The uncaught-exception report, then the end of the process.
[[noreturn]] void ReportUncaughtException()
{
    const char* name = "unknown";
    std::string reason;
    if (std::exception_ptr current = std::current_exception())
    {
        try
        {
            std::rethrow_exception(current);
        }
        catch (const std::exception& e)
        {
            name = typeid(e).name();
            reason = e.what();
        }
        catch (...)
        {
        }
    }
    DeviceLog("%s", FormatObjects("Uncaught exception: %@: %@\n%@", {name, reason, CallStackSymbols()}).c_str());
    if (gPreviousTerminateHandler != nullptr)
        gPreviousTerminateHandler();
    TrapProcess();
}

// The address of the script module table: there are no precompiled script modules here.
const void* const kScriptModuleTable[1] = {nullptr};
} // namespace

void TrapProcess() { __builtin_trap(); }

bool IsDebuggerAttachedToConsole(bool& ok)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
    {
        if (line.rfind("TracerPid:", 0) == 0)
        {
            ok = true;
            return std::stol(line.substr(10)) != 0;
        }
    }
    ok = false;
    return false;
}

int DeviceLogConsoleHook(int, const char* format, va_list args)
{
    DeviceLogV(format, args);
    return 0; // handled: not to the console file as well
}

void InitShellEnvironment()
{
    const std::terminate_handler previous = std::set_terminate(&ReportUncaughtException);
    // A second preparation keeps the first one's predecessor rather than chaining to itself.
    if (previous != &ReportUncaughtException)
        gPreviousTerminateHandler = previous;
    FillSystemVersionFlags(Device::GetSystemVersion().c_str());
    bool ok = false;
    const bool traced = IsDebuggerAttachedToConsole(ok);
    if (!ok)
        ErrorString(kNoProcessRecordMessage);
    else if (!traced)
        SetConsoleOutputHook(&DeviceLogConsoleHook);
}

int TolvaShellMain(int argc, char** argv, Application::DelegateFactory makeController)
{
    StartStartupClock();
    InitShellEnvironment();
    ReadBootConfigIntoArguments(argc, argv);
    DeviceLog("-> registered mono modules %p\n", static_cast<const void*>(kScriptModuleTable));
    // Off whatever a plug-in's load step chose: stylus touches keep their plain locations.
    // (The gyroscope is never enabled here.)
    SetStylusAnglesEnabled(false);
    std::signal(SIGPIPE, SIG_IGN);
    return Application::UIApplicationMain(argc, argv, makeController);
}
