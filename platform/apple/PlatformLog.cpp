/*
 * Formats into a fixed buffer, so text beyond 2047 characters is cut before printing.
 */
#include "apple/PlatformLog.h"

#include <cstdarg>
#include <cstring>
#include <string>

#include "core/logging/Log.h"

void PlatformLog(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    char buffer[2048];
    vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    const size_t length = std::strlen(buffer);
    // The text goes through "%s" so that percent signs in it are not read as directives.
    PrintConsole(length > 0 && buffer[length - 1] == '\n' ? "%s" : "%s\n", buffer);
}
