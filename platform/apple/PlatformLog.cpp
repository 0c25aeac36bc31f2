#include "apple/PlatformLog.h"

#include <cstdarg>
#include <string>

#include "core/logging/Log.h"

void PlatformLog(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    char buffer[2048];
    vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    PrintConsole("%s\n", buffer);
}
