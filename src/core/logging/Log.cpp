// Interim reporting path: formats a report and prints it through the console sink. The
// full logger (stack traces, callbacks, listeners, depth guard) replaces it.
#include "core/logging/Log.h"

#include <cstdio>
#include <string>

namespace
{
ConsoleOutputHook gConsoleHook = nullptr;
}

LogType LogTypeFromMode(int mode)
{
    if (mode & 0x20000) return LogType_Exception;
    if (mode & 0x102951) return LogType_Error;
    if (mode & 0x200002) return LogType_Assert;
    if (mode & 0x1280) return LogType_Warning;
    return LogType_Log;
}

void LogMessage(const char* message, int errorNum, const char* file, int line, int mode, int, int, Object*)
{
    if (mode & 0x404)
        PrintConsole("%s\n", message);
    else
        PrintConsole("%s \n(%sFilename: %s Line: %i)\n\n", message, errorNum ? "Error " : "", file ? file : "", line);
}

void LogMessageFormatVA(int mode, int line, const char* format, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    int n = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(n > 0 ? size_t(n) : 0, '\0');
    if (n > 0)
        vsnprintf(text.data(), size_t(n) + 1, format, args);
    LogMessage(text.c_str(), 0, "", line, mode);
}

void LogMessageFormat(int mode, int line, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    LogMessageFormatVA(mode, line, format, args);
    va_end(args);
}

void SetConsoleOutputHook(ConsoleOutputHook hook) { gConsoleHook = hook; }
ConsoleOutputHook GetConsoleOutputHook() { return gConsoleHook; }

void PrintConsoleVA(int level, const char* format, va_list args)
{
    if (gConsoleHook)
    {
        va_list copy;
        va_copy(copy, args);
        int r = gConsoleHook(level, format, copy);
        va_end(copy);
        if ((r & 1) == 0)
            return;
    }
    vfprintf(stdout, format, args);
    fflush(stdout);
}

void PrintConsole(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    PrintConsoleVA(5, format, args);
    va_end(args);
}
